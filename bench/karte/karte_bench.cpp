// The OpenStreetMap map's times: tiles fetched side by side from a tile server on
// 127.0.0.1 (1 and 24 tiles, answering at once or after 20 ms as a server on the internet
// would), a whole map online, and a whole map from the cache with the services stopped.

#include "kartenserver.h"
#include "map/httpabruf.h"
#include "map/osmkarte.h"

#include <QGuiApplication>
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <filesystem>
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
    for (auto _ : State)
        benchmark::DoNotOptimize(OsmKarteHolen(dienst, {}, "Markt 1, Neuhof", 1));
}
BENCHMARK(KarteOnline)->Arg(0)->Arg(20)->ArgName("ServerMs")->Unit(benchmark::kMillisecond);

// Fills the cache once, untimed, while a server is running, then times the same map with that
// server gone.
void KarteAusDemSpeicher(benchmark::State& State)
{
    // mkdtemp writes the final name into this array, so it cannot be a string literal.
    char vorlage[] = "/tmp/karte_bench.XXXXXX";
    const std::string verzeichnis = mkdtemp(vorlage);
    const std::string speicher = verzeichnis + "/Kartenspeicher.mbtiles";
    // Declared outside the block because the loop asks for the same addresses after the server is
    // destroyed.
    std::string host;
    {
        TKartenServer dienst(OsmAntwort);
        host = dienst.Host();
        OsmKarteHolen(Dienst(host, speicher), {}, "Markt 1, Neuhof", 1);
    } // both services stopped
    for (auto _ : State) {
        const TKartenAntwort antwort =
            OsmKarteHolen(Dienst(host, speicher), {}, "Markt 1, Neuhof", 1);
        // Checked in every pass, so that a quick failure or a map with remarks is not reported as
        // a fast cache.
        if (antwort.Karte.isNull() || antwort.Fehler || !antwort.Hinweise.empty())
            State.SkipWithError("keine Karte aus dem Kartenspeicher");
    }
    std::filesystem::remove_all(verzeichnis);
}
BENCHMARK(KarteAusDemSpeicher)->Unit(benchmark::kMillisecond);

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
