#pragma once
// The alarm journal: every accepted telegram is written to "Alarmjournal.dat" in the program
// directory, with the progress of its evaluation, so that a crash, a kill or a power cut costs
// no alarm its page: at the next start the journal hands back every alarm not yet done. All
// file work runs on one writer thread of the journal's own; the public calls only queue a
// record, so neither the output command nor the user interface ever waits for the disk.
//
// The file is text, one record a line, each line ending in a blank and its CRC-32 (8 hex
// digits) over the bytes before that blank, so a torn or damaged line is recognised:
//   MELVORAD-ALARMJOURNAL 1 <next id>                           the header, the first line
//   ALARM <id> <accepted, ns since 1970> <parse time> <repeated 0|1> <by hand 0|1> <telegram>
//   BEFEHL <id>                                                 the output command went out
//   JOB <id> <entry number> <begun, ns since 1970> <queue>      a hand-over to a printer began
//   UEBERGEBEN <id> <entry number>                              ... the printer took the job
//   AUFGEGEBEN <id> <entry number>                              ... it was given up
//   ARCHIVIERT <id>
//   ERLEDIGT <id>                                               nothing left to do
// The parse time is the TDateTime in the shortest form that reads back exactly; telegram and
// queue keep the bytes 0x21 to 0x7E but "%" as they are, every other byte as "%XX". When the
// file passes its bound it is replaced at once by one that holds only the open alarms; the
// header's next id keeps the ids increasing across that and across restarts.

#include "common/melder.h"
#include "common/zeit.h"

#include <chrono>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// One accepted alarm as the journal keeps it.
struct TJournalAlarm {
    using time_point = std::chrono::system_clock::time_point;

    std::uint64_t Id = 0;    // unique and increasing across restarts
    time_point Angenommen;   // when it was accepted
    std::string Telegramm;   // Windows-1252 bytes as received (any byte but NUL)
    TDateTime Zeitpunkt = 0; // the record's parse time (the printed date)
    bool Erneut = false;     // a repetition by hand (F3)
    bool VonHand = false;    // typed in the entry dialog
    bool BefehlGesendet = false;
    // One printer job: the entry number in the printer list (from 1), the queue, when its
    // hand-over began and whether it was handed over or given up.
    struct TJob {
        int Nummer = 0;
        std::string Queue;
        time_point Begonnen;
        bool Uebergeben = false;
        bool Aufgegeben = false;
    };
    std::vector<TJob> Jobs; // in the order their hand-overs first began
    bool Archiviert = false;
    bool Erledigt = false; // every page handed over or given up: nothing left to do
};

class TJournal {
public:
    using time_point = std::chrono::system_clock::time_point;
    // Reports of the writer thread (a write that failed, and when it works again), called on
    // that thread: the receiver hands them on to its own. It and the Durables are to be quick
    // (the journal's end waits for one that runs).
    using TBericht = std::function<void(const std::string&)>;

    explicit TJournal(std::filesystem::path Datei, TBericht Bericht = {},
                      std::size_t GrenzeBytes = 1 << 20);
    // Waits at most AbschlussGrenze for the records given so far, then leaves the writer to
    // finish on its own (a hung disk must not hold the program's end); from then on neither
    // the report nor a Durable is called.
    ~TJournal();
    TJournal(const TJournal&) = delete;
    TJournal& operator=(const TJournal&) = delete;

    static constexpr std::chrono::milliseconds AbschlussGrenze{2000};

    // Reads the file, once, before anything is recorded: the alarms not done, oldest first,
    // with their progress. A torn end (a crash in the middle of a write) is dropped, a file
    // of another format version or no journal at all is moved aside to "<file>.alt" and a new
    // one begun; each is reported once through Melder, naming the file, and the program goes
    // on. The file is then rewritten on the writer thread without what was dropped. A record
    // given before Lesen reads the file first, its reports going to the writer's report.
    std::vector<TJournalAlarm> Lesen(TMelder& Melder);

    // Records the accepted alarm (its Id, Erledigt and the progress fields are not read) and
    // returns its Id. Durable is called on the writer thread once the record is on disk
    // (written and fsync'd), or with the error (EInOutError) when it could not be written; an
    // Id whose record never reached the disk (a crash before its Durable) may be given again
    // after the restart, so work that names the Id outside (a job title) waits for Durable.
    std::uint64_t Annehmen(const TJournalAlarm& Alarm,
                           std::function<void(std::exception_ptr)> Durable = {});
    // Progress, recorded in order; never blocks the caller. Records of an unknown Id change
    // nothing.
    void BefehlGesendet(std::uint64_t Id);
    void JobBegonnen(std::uint64_t Id, int Nummer, const std::string& Queue, time_point Wann);
    void JobUebergeben(std::uint64_t Id, int Nummer);
    void JobAufgegeben(std::uint64_t Id, int Nummer);
    void Archiviert(std::uint64_t Id);
    void Erledigt(std::uint64_t Id);

    // Waits at most Grenze for every record given so far to be on disk; false when the bound
    // ran out or the writer could not write them.
    bool Abwarten(std::chrono::milliseconds Grenze);

    const std::filesystem::path& Datei() const;

    struct TZustand;

private:
    void GelesenSein();
    void Geben(std::string Inhalt, std::function<void(std::exception_ptr)> Durable = {});

    std::shared_ptr<TZustand> m_zustand; // shared with the writer thread, which may outlive us
};
