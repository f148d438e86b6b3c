// What the alarm journal costs: the caller's part of a record (it only queues), one record
// until it is on disk (a write and an fdatasync on the disk under MELVORAD_BENCH_DIR, else the
// temporary directory), a storm of records that share their fsyncs, and reading a journal of
// many open alarms at start-up. With the tests' cupsd also one Get-Jobs over a queue of held
// jobs, as the periodic check asks it.

#include "auswertungsteile/tjournal.h"

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <unistd.h>

#ifdef MIT_CUPSD
#include "drucker/cupsauftraege.h"
#include "tprivatercupsd.h"
#endif

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// A fresh directory on the disk to measure, removed with the object.
struct TBenchOrdner {
    fs::path Pfad;
    TBenchOrdner()
    {
        const char* basis = std::getenv("MELVORAD_BENCH_DIR");
        std::string vorlage =
            ((basis && *basis) ? fs::path(basis) : fs::temp_directory_path()) / "journal-XXXXXX";
        if (!mkdtemp(vorlage.data()))
            throw std::runtime_error("mkdtemp " + vorlage);
        Pfad = vorlage;
    }
    ~TBenchOrdner()
    {
        std::error_code fehler;
        fs::remove_all(Pfad, fehler);
    }
};

class TStill : public TMelder {
public:
    void Melden(const std::string&) override {}
};

TJournalAlarm Alarm()
{
    TJournalAlarm a;
    a.Angenommen = std::chrono::system_clock::now();
    a.Telegramm = "Wache / Toralarm:12:34*B 2*Brand*Schule*Hauptstra\xDF"
                  "e 5*Schule*1-19*Nordstadt*Meier*ZO 7*4711*SR";
    a.Zeitpunkt = 47000.5;
    return a;
}

// The caller's part: the output command's thread must never wait for the disk.
void JournalAnnehmen(benchmark::State& State)
{
    TBenchOrdner ordner;
    TJournal journal(ordner.Pfad / "Alarmjournal.dat");
    TStill still;
    journal.Lesen(still);
    for (auto _ : State)
        benchmark::DoNotOptimize(journal.Annehmen(Alarm()));
    journal.Abwarten(60s);
}
BENCHMARK(JournalAnnehmen)->Unit(benchmark::kMicrosecond);

// One record until it is on disk: the time from an accepted alarm to its Durable.
void JournalBisAufDerPlatte(benchmark::State& State)
{
    TBenchOrdner ordner;
    TJournal journal(ordner.Pfad / "Alarmjournal.dat");
    TStill still;
    journal.Lesen(still);
    for (auto _ : State) {
        journal.Annehmen(Alarm());
        if (!journal.Abwarten(10s))
            State.SkipWithError("nicht geschrieben");
    }
}
BENCHMARK(JournalBisAufDerPlatte)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// A storm: an alarm with its command, three jobs begun and handed over, archived, done; all
// given at once, then waited for. Per iteration one alarm's nine records.
void JournalSturm(benchmark::State& State)
{
    TBenchOrdner ordner;
    TJournal journal(ordner.Pfad / "Alarmjournal.dat");
    TStill still;
    journal.Lesen(still);
    const auto jetzt = std::chrono::system_clock::now();
    for (auto _ : State) {
        for (int i = 0; i < State.range(0); ++i) {
            const std::uint64_t id = journal.Annehmen(Alarm());
            journal.BefehlGesendet(id);
            for (int nummer = 1; nummer <= 3; ++nummer) {
                journal.JobBegonnen(id, nummer, "Halle", jetzt);
                journal.JobUebergeben(id, nummer);
            }
            journal.Archiviert(id);
            journal.Erledigt(id);
        }
        if (!journal.Abwarten(60s))
            State.SkipWithError("nicht geschrieben");
    }
    State.SetItemsProcessed(State.iterations() * State.range(0));
}
BENCHMARK(JournalSturm)->Arg(20)->Unit(benchmark::kMillisecond);

// Start-up with a journal of many open alarms (more than any station keeps).
void JournalLesen(benchmark::State& State)
{
    TBenchOrdner ordner;
    const fs::path datei = ordner.Pfad / "Alarmjournal.dat";
    {
        TJournal journal(datei, {}, std::size_t(1) << 30);
        TStill still;
        journal.Lesen(still);
        for (int i = 0; i < State.range(0); ++i) {
            const std::uint64_t id = journal.Annehmen(Alarm());
            journal.BefehlGesendet(id);
            journal.JobBegonnen(id, 1, "Halle", std::chrono::system_clock::now());
        }
        journal.Abwarten(60s);
    }
    for (auto _ : State) {
        TJournal journal(datei, {}, std::size_t(1) << 30);
        TStill still;
        benchmark::DoNotOptimize(journal.Lesen(still));
        journal.Abwarten(60s); // the rewrite after reading, part of a start
    }
    State.counters["Bytes"] = double(fs::file_size(datei));
}
BENCHMARK(JournalLesen)->Arg(1000)->Unit(benchmark::kMillisecond);

#ifdef MIT_CUPSD
// Get-Jobs of every queue while Anzahl jobs are held there.
void CupsAuftraegeLesen(benchmark::State& State)
{
    static TPrivaterCupsd cupsd;
    if (!cupsd.Laeuft()) {
        State.SkipWithError(cupsd.Grund().c_str());
        return;
    }
    static const bool angelegt = [] {
        cupsd.QueueAnlegen("Bench");
        return true;
    }();
    (void)angelegt;
    static long gehalten = 0;
    for (; gehalten < State.range(0); ++gehalten)
        Befehl({"lp", "-d", "Bench", "-H", "hold", "-t", "Alarm " + std::to_string(gehalten),
                "/etc/hostname"});
    for (auto _ : State)
        benchmark::DoNotOptimize(CupsAuftraege("", 5s));
}
BENCHMARK(CupsAuftraegeLesen)->Arg(10)->Arg(200)->Unit(benchmark::kMillisecond);
#endif

} // namespace

BENCHMARK_MAIN();
