#pragma once
// What CUPS holds of the station's print jobs, asked through libcups with a bound on every
// call: the jobs and their states, whether CUPS answers at all, the queues whose jobs hang,
// and the job a hand-over made before a crash. Each request opens a connection of its own
// whose every wait ends at the caller's bound, so a stopped or hung cupsd never holds the
// caller longer; any thread may ask (libcups keeps its state per thread).

#include "seite/tdrucksystem.h"

#include <chrono>
#include <optional>
#include <set>
#include <string>
#include <vector>

struct TCupsAuftrag {
    enum TZustand { Wartend, Gehalten, Laeuft, Angehalten, Abgebrochen, Storniert, Fertig };

    int Id = 0;
    std::string Queue;                              // the printer's name, Windows-1252
    std::string Name;                               // job-name, Windows-1252
    std::string Benutzer;                           // job-originating-user-name, Windows-1252
    std::chrono::system_clock::time_point Erstellt; // time-at-creation, to the second
    TZustand Zustand = Wartend;
    // job-printer-state-message, else the job-state-reasons but "none" (Windows-1252).
    std::string Grund;
};

// The jobs of Queue (empty: of every queue) that CUPS still lists, whatever their state, in
// the order of their ids. Raises EDruckFehler (German) when CUPS is not reachable, refuses
// the request or does not answer within Grenze.
std::vector<TCupsAuftrag> CupsAuftraege(const std::string& Queue, std::chrono::milliseconds Grenze);

// Whether CUPS answers a cheap request within Grenze.
bool CupsAntwortet(std::chrono::milliseconds Grenze);

// The user name CUPS gets with this program's jobs, to tell its own jobs among all.
std::string CupsBenutzer();

// The queues whose oldest job still to print (waiting, printing or stopped; not held) was
// created more than Grenze before Jetzt, while another queue of Auftraege has none that old:
// a hung backend, a printer out of paper. A queue alone in Auftraege counts as compared
// with none. Auftraege are the jobs the caller looks after (its own); the names in the order
// of their first job.
std::vector<std::string> HaengendeQueues(const std::vector<TCupsAuftrag>& Auftraege,
                                         std::chrono::system_clock::time_point Jetzt,
                                         std::chrono::minutes Grenze);

// The job CUPS holds for a hand-over to Queue begun at Begonnen with the job name Titel: the
// first one created at or after Begonnen - 1 s (CUPS counts whole seconds) that is not among
// Vergeben (jobs already matched to other alarms) and that CUPS did not abort; none when there
// is none. So a page handed over just before a crash is not printed a second time.
std::optional<int> AuftragFinden(const std::vector<TCupsAuftrag>& Auftraege,
                                 const std::string& Queue, const std::string& Titel,
                                 std::chrono::system_clock::time_point Begonnen,
                                 const std::set<int>& Vergeben);
