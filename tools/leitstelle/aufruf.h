#pragma once
// The simulator's command line: which telegrams, to which device, at what pace.

#include "intake/tdepesche.h"
#include "telegramme.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

// A command line that does not say what to do; the message is German, Windows-1252.
MELVORAD_EXCEPTION(EAufrufFehler, Exception);

struct TAuftrag {
    enum TArt { artFelder, artDatei, artBeispiele, artProbealarm };

    TArt Art = artFelder;
    bool Hilfe = false;
    bool Anzeigen = false; // show the telegrams instead of sending them
    std::string Geraet;    // as given, for opening
    int Baud = 9600;
    std::chrono::nanoseconds Abstand = std::chrono::seconds(5);
    std::filesystem::path Datei;             // as given, for opening
    int Beispiel = 0;                        // 1-based; 0 sends every sample alarm
    TDepesche Felder;                        // the fields given as options
    std::vector<std::string> GegebeneFelder; // their option names
    std::optional<std::uint32_t> Nummer;     // the first dispatch number
    std::filesystem::path Verzeichnis;       // a station's program directory, as given
    // The unit of --probealarm, of the sample alarms and of composed records without
    // --einheit: the key EigeneEinheit of the station named by --verzeichnis.
    std::string EigeneEinheit = TEinstellungen::VorgabeEigeneEinheit;
};

// Raises EAufrufFehler for options that are unknown, malformed or do not fit together.
TAuftrag AufrufLesen(int Anzahl, char** Argumente);

// The telegrams the command line asks for, in sending order.
std::vector<TSendung> Sendungen(const TAuftrag& Auftrag);

// The finished text of one telegram, without its NUL; alarm time and numbers are filled into
// composed records here, the number counting up from Nummer.
std::string Telegramm(const TAuftrag& Auftrag, const TSendung& Sendung, std::uint32_t& Nummer);

// The help text, UTF-8.
std::string HilfeText();
