#pragma once
// A flat JSON object for the check tool's --json output, built in Windows-1252 like every
// text of the system; Ausgeben turns it into the terminal's UTF-8.

#include <string>

class TJson {
public:
    TJson& Text(const std::string& Schluessel, const std::string& Ansi);
    TJson& Wahr(const std::string& Schluessel, bool Wert);
    TJson& Zahl(const std::string& Schluessel, long long Wert);
    TJson& Roh(const std::string& Schluessel, const std::string& Json);
    std::string Ergebnis() const { return "{" + m_inhalt + "}"; }

    static std::string Zeichenkette(const std::string& Ansi);

private:
    TJson& Eintrag(const std::string& Schluessel, const std::string& Json);
    std::string m_inhalt;
};
