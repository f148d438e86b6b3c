#pragma once
// Output shared by the verbs: a dispatch record for a person or as JSON, terminal text.

#include "common/melder.h"
#include "intake/tdepesche.h"
#include "settings/teinstellungen.h"

#include <filesystem>
#include <string>

// A Windows-1252 text to standard output / standard error in the terminal's encoding.
void Ausgeben(const std::string& Ansi);
void FehlerAusgeben(const std::string& Ansi);
// The same for a text with one path in it where "%p" stands: the path's bytes go out as the
// system gave them, converted nowhere.
void Ausgeben(const std::string& Ansi, const std::filesystem::path& Pfad);
void FehlerAusgeben(const std::string& Ansi, const std::filesystem::path& Pfad);

// JSON, which is UTF-8 already, to standard output.
void JsonAusgeben(const std::string& Utf8);

// The record's fields, one German line each, or one JSON object, and which page the
// station's settings give it, to standard output.
void DepescheAusgeben(const TDepesche& Depesche, const TEinstellungen& Einstellungen, bool Json);

// Reports go to the terminal as the program would show them; Anzahl counts them.
class TTerminalMelder : public TMelder {
public:
    int Anzahl = 0;
    void Melden(const std::string& Text) override
    {
        ++Anzahl;
        FehlerAusgeben(Text + "\n");
    }
};
