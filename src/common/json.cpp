/*
 * Builds JSON by appending to strings, taking plain text as Windows-1252 and giving UTF-8.
 * JsonText quotes and escapes keys and text values. The adding methods of TJsonObjekt all end in
 * Eintrag, which places the separators in m_inhalt and returns the object for chaining.
 */
#include "json.h"

#include "text.h"

#include <cstdio>

namespace {

const char* Komma(TJsonForm Form)
{
    return Form == TJsonForm::Lesbar ? ", " : ",";
}

// The escape of a byte below 0x20, a quote or a backslash; none for any other.
std::string_view Ersatz(unsigned char Zeichen, char (&Puffer)[8])
{
    switch (Zeichen) {
    case '"':
        return "\\\"";
    case '\\':
        return "\\\\";
    case '\b':
        return "\\b";
    case '\f':
        return "\\f";
    case '\n':
        return "\\n";
    case '\r':
        return "\\r";
    case '\t':
        return "\\t";
    default:
        // Zeichen is unsigned, so a byte such as 0xFC counts as 252 and is left for AnsiZuUtf8 to
        // convert.
        if (Zeichen >= 0x20)
            return {};
        std::snprintf(Puffer, sizeof Puffer, "\\u%04x", unsigned(Zeichen));
        return Puffer;
    }
}

} // namespace

std::string JsonText(std::string_view Ansi)
{
    std::string json = "\"";
    char puffer[8];
    for (const char c : Ansi) {
        const std::string_view ersatz = Ersatz(static_cast<unsigned char>(c), puffer);
        if (ersatz.empty())
            json += c;
        else
            json += ersatz;
    }
    return AnsiZuUtf8(json + "\""); // the escapes are ASCII and stay as they are
}

std::string JsonListe(const std::vector<std::string>& Werte, TJsonForm Form)
{
    std::string liste = "[";
    // The elements must be JSON already: "1" and "2" give [1, 2] when Lesbar, and an empty list
    // gives [].
    for (std::size_t i = 0; i < Werte.size(); ++i)
        liste += (i ? Komma(Form) : "") + Werte[i];
    return liste + "]";
}

TJsonObjekt& TJsonObjekt::Eintrag(std::string_view Schluessel, std::string_view Json)
{
    // Empty content marks the first entry; afterwards at least the quoted key is there. A repeated
    // key is added again, not replaced.
    if (!m_inhalt.empty())
        m_inhalt += Komma(m_form);
    m_inhalt += JsonText(Schluessel);
    m_inhalt += m_form == TJsonForm::Lesbar ? ": " : ":";
    m_inhalt += Json;
    return *this;
}

TJsonObjekt& TJsonObjekt::Text(std::string_view Schluessel, std::string_view Ansi)
{
    return Eintrag(Schluessel, JsonText(Ansi));
}

TJsonObjekt& TJsonObjekt::Wahr(std::string_view Schluessel, bool Wert)
{
    return Eintrag(Schluessel, Wert ? "true" : "false");
}

TJsonObjekt& TJsonObjekt::Zahl(std::string_view Schluessel, long long Wert)
{
    return Eintrag(Schluessel, std::to_string(Wert));
}

TJsonObjekt& TJsonObjekt::Null(std::string_view Schluessel)
{
    return Eintrag(Schluessel, "null");
}

TJsonObjekt& TJsonObjekt::Roh(std::string_view Schluessel, std::string_view Json)
{
    // Json goes in unchanged, without escaping or conversion, so it must be complete JSON in
    // UTF-8.
    return Eintrag(Schluessel, Json);
}
