#pragma once
// The one JSON writer: an object built member by member in the order given, from the
// system's Windows-1252 texts, as UTF-8. Compact for the alarm's consumers on the network,
// with a blank after each comma and colon for a person reading the check tool's --json.

#include <string>
#include <string_view>
#include <vector>

enum class TJsonForm { Kompakt, Lesbar };

class TJsonObjekt {
public:
    explicit TJsonObjekt(TJsonForm Form = TJsonForm::Kompakt) : m_form(Form) {}

    TJsonObjekt& Text(std::string_view Schluessel, std::string_view Ansi);
    TJsonObjekt& Wahr(std::string_view Schluessel, bool Wert);
    TJsonObjekt& Zahl(std::string_view Schluessel, long long Wert);
    TJsonObjekt& Null(std::string_view Schluessel);
    // A value that is JSON already (an object, a list, null), UTF-8, taken as it is.
    TJsonObjekt& Roh(std::string_view Schluessel, std::string_view Json);
    std::string Ergebnis() const { return "{" + m_inhalt + "}"; }

private:
    TJsonObjekt& Eintrag(std::string_view Schluessel, std::string_view Json);
    TJsonForm m_form;
    std::string m_inhalt;
};

// A JSON string literal of a Windows-1252 text, UTF-8. Control characters are escaped, with
// the short forms where JSON has them (\b \f \n \r \t), the rest as \u00xx.
std::string JsonText(std::string_view Ansi);
// A JSON list of values that are JSON already, in the form given.
std::string JsonListe(const std::vector<std::string>& Werte, TJsonForm Form = TJsonForm::Kompakt);
