// The OpenStreetMap map's times: tiles fetched side by side from a tile server on
// 127.0.0.1 (1 and 24 tiles, answering at once or after 20 ms as a server on the internet
// would), a whole map online, a whole map from the cache with the services stopped, and a
// whole map online while another process holds the cache's write lock or the cache is full
// (50 and 500 MB), with the time the writing thread needed afterwards as "Nacharbeit_ms". The
// search queue's second between two searches is left out: each map is timed on its own.

#include "kartenserver.h"
#include "map/anfrageplan.h"
#include "map/httpabruf.h"
#include "map/kartenschreiber.h"
#include "map/kartenspeicher.h"
#include "map/osmkarte.h"

#include <QGuiApplication>
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <filesystem>
#include <sqlite3.h>
#include <unistd.h>

namespace {

// Both servers are built on the first call and live until the program ends, so the benchmarks
// share them and their start is not repeated. The argument only chooses between them: 0 gives the
// immediate one, any other value the one with the fixed 20 ms.
TKartenServer& Kachelserver(int VerzoegerungMs)
{
    static TKartenServer sofort(OsmAntwort);
    static TKartenServer langsam([](const std::string& Ziel) {
        TServerAntwort antwort = OsmAntwort(Ziel);
        antwort.Verzoegerung = std::chrono::milliseconds(20);
        return antwort;
    });
    return VerzoegerungMs ? langsam : sofort;
}

// Lays the tiles out in rows of six: 24 tiles cover x 34000 to 34005 and y 21000 to 21003, each
// with its own address. The timed loop includes decoding each tile, not just the transfer.
void KachelnOnline(benchmark::State& State)
{
    const int anzahl = int(State.range(0));
    const std::string host = Kachelserver(int(State.range(1))).Host();
    std::vector<std::string> urls;
    for (int i = 0; i < anzahl; ++i)
        urls.push_back("http://" + host + "/16/" + std::to_string(34000 + i % 6) + "/" +
                       std::to_string(21000 + i / 6) + ".png");
    THttpGrenzen grenzen;
    grenzen.Kennung = "Melvorad-Bench";
    for (auto _ : State) {
        for (const THttpErgebnis& e : HttpHolenAlle(urls, grenzen, "Kachel"))
            benchmark::DoNotOptimize(KachelLesen(e.Koerper));
    }
}
// Four runs, each tile count with each delay. Fetched one after another, 24 tiles at 20 ms would
// take at least 480 ms; a time well below that shows the fetches overlapping.
BENCHMARK(KachelnOnline)
    ->ArgsProduct({{1, 24}, {0, 20}})
    ->ArgNames({"Kacheln", "ServerMs"})
    ->Unit(benchmark::kMillisecond);

// Search and tiles point to the same host, so a single TKartenServer answers both.
TOsmDienst Dienst(const std::string& Host, const std::string& Speicher)
{
    TOsmDienst dienst;
    dienst.Suche = "http://" + Host + "/search";
    dienst.Kacheln = "http://" + Host + "/{z}/{x}/{y}.png";
    dienst.Kontakt = "bench@example.org";
    dienst.Speicher = Speicher;
    return dienst;
}

void KarteOnline(benchmark::State& State)
{
    const TOsmDienst dienst = Dienst(Kachelserver(int(State.range(0))).Host(), "");
    for (auto _ : State) {
        State.PauseTiming();
        AnfrageplanZuruecksetzen();
        State.ResumeTiming();
        benchmark::DoNotOptimize(OsmKarteHolen(dienst, {}, "Markt 1, Neuhof", 1));
    }
}
BENCHMARK(KarteOnline)->Arg(0)->Arg(20)->ArgName("ServerMs")->Unit(benchmark::kMillisecond);

void KarteAusDemSpeicher(benchmark::State& State)
{
    char vorlage[] = "/tmp/karte_bench.XXXXXX";
    const std::string verzeichnis = mkdtemp(vorlage);
    const std::string speicher = verzeichnis + "/Kartenspeicher.mbtiles";
    std::string host;
    {
        TKartenServer dienst(OsmAntwort);
        host = dienst.Host();
        OsmKarteHolen(Dienst(host, speicher), {}, "Markt 1, Neuhof", 1);
        KartenspeicherAbwarten(std::chrono::seconds(20));
    } // both services stopped
    for (auto _ : State) {
        const TKartenAntwort antwort =
            OsmKarteHolen(Dienst(host, speicher), {}, "Markt 1, Neuhof", 1);
        if (antwort.Karte.isNull() || antwort.Fehler || !antwort.Hinweise.empty()) {
            State.SkipWithError("keine Karte aus dem Kartenspeicher");
            break;
        }
    }
    std::filesystem::remove_all(verzeichnis);
}
BENCHMARK(KarteAusDemSpeicher)->Unit(benchmark::kMillisecond);

// Search and tiles on one server; "Weg N" lies N kilometres north, so each map has new tiles.
TKartenServer& WegServer()
{
    static TKartenServer server([](const std::string& Ziel) {
        const auto stelle = Ziel.find("Weg%20");
        if (Ziel.starts_with("/search?") && stelle != std::string::npos)
            return Inhalt(NominatimListe(TestBreite + std::atoi(Ziel.c_str() + stelle + 6) * 0.01,
                                         TestLaenge),
                          "application/json");
        return OsmAntwort(Ziel);
    });
    return server;
}

void Sql(sqlite3* Db, const std::string& Text)
{
    sqlite3_exec(Db, Text.c_str(), nullptr, nullptr, nullptr);
}

// Range 0: the cache's bound in MB, filled to it with old tiles (0: a small cache);
// range 1: 1 while another process holds the write lock during the map.
void KarteSpeicherBelastet(benchmark::State& State)
{
    const int mb = int(State.range(0));
    const bool gesperrt = State.range(1) != 0;
    char vorlage[] = "/tmp/karte_bench.XXXXXX";
    const std::string verzeichnis = mkdtemp(vorlage);
    TOsmDienst dienst = Dienst(WegServer().Host(), verzeichnis + "/Kartenspeicher.mbtiles");
    dienst.SpeicherBytes = std::int64_t(mb ? mb : 500) * 1024 * 1024;
    {
        std::vector<std::exception_ptr> hinweise;
        TKartenspeicher(dienst.Speicher, dienst.SpeicherBytes, hinweise); // the layout
    }
    sqlite3* fremd = nullptr;
    sqlite3_open(dienst.Speicher.c_str(), &fremd);
    if (mb)
        Sql(fremd, "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < " +
                       std::to_string(mb * 1024 / 32 - 1) +
                       ") INSERT INTO tiles SELECT 10, i, 1, randomblob(32768), 1, 1 FROM n");
    double nacharbeit = 0;
    int nummer = 0;
    for (auto _ : State) {
        State.PauseTiming();
        AnfrageplanZuruecksetzen();
        if (gesperrt)
            Sql(fremd, "BEGIN IMMEDIATE");
        const std::string adresse = "Weg " + std::to_string(++nummer) + ", Neuhof";
        State.ResumeTiming();
        const TKartenAntwort antwort = OsmKarteHolen(dienst, {}, adresse, 1);
        State.PauseTiming();
        if (antwort.Karte.isNull() || antwort.Fehler)
            State.SkipWithError("keine Karte");
        const auto start = std::chrono::steady_clock::now();
        if (gesperrt)
            Sql(fremd, "ROLLBACK");
        KartenspeicherAbwarten(std::chrono::seconds(60));
        nacharbeit +=
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count();
        State.ResumeTiming();
    }
    State.counters["Nacharbeit_ms"] = nacharbeit / double(State.iterations());
    sqlite3_close(fremd);
    std::filesystem::remove_all(verzeichnis);
}
BENCHMARK(KarteSpeicherBelastet)
    ->Args({0, 0})
    ->Args({0, 1})
    ->Args({50, 0})
    ->Args({500, 0})
    ->Args({500, 1})
    ->ArgNames({"VollMB", "Gesperrt"})
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // Must precede QGuiApplication, which picks its platform while being constructed. The 0 keeps
    // a value already set in the environment.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QGuiApplication app(argc, argv); // the attribution is drawn text
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
