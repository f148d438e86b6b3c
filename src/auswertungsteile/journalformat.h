#pragma once
// The alarm journal's lines (the format is described in tjournal.h) and the state they build:
// the open alarms with their progress and the next id. The journal's writer keeps the same
// state from the lines it writes as a start-up builds from the lines it reads, so a rewritten
// file holds exactly what the old one said.

#include "tjournal.h"

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

namespace journal {

inline constexpr const char* Kennung = "MELVORAD-ALARMJOURNAL";
inline constexpr const char* Version = "1";

// What a record line says, without its checksum; the line itself is Zeile(Inhalt).
std::string Alarm(const TJournalAlarm& A);
std::string Befehl(std::uint64_t Id);
std::string JobBegonnen(std::uint64_t Id, int Nummer, const std::string& Queue,
                        TJournalAlarm::time_point Wann);
std::string JobUebergeben(std::uint64_t Id, int Nummer);
std::string JobAufgegeben(std::uint64_t Id, int Nummer);
std::string Archiviert(std::uint64_t Id);
std::string Erledigt(std::uint64_t Id);

// Inhalt, a blank, its CRC-32 in hex and the line's end.
std::string Zeile(std::string_view Inhalt);

struct TStand {
    std::uint64_t NaechsteId = 1;
    std::map<std::uint64_t, TJournalAlarm> Offen; // the alarms not done, by id

    // Applies one record; false when Inhalt is no record.
    bool Anwenden(std::string_view Inhalt);
    // The whole file for this state: the header, then each open alarm's records.
    std::string AlsDatei() const;
};

// A file's content as read at start-up.
struct TInhalt {
    enum TArt { Leer, Journal, AndereVersion, KeinJournal } Art = Leer;
    std::string GefundeneVersion; // for AndereVersion
    TStand Stand;
    bool Abgerissen = false; // the end was torn: bad lines after the last good one
    int Beschaedigt = 0;     // bad lines before good ones
};
TInhalt Zerlegen(std::string_view Datei);

} // namespace journal
