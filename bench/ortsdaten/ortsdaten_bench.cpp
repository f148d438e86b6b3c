// The offline data's figures: the import of a generated extract (500,000 addresses in 200
// towns, 20,000 water points; as PBF by osmium-tool when it is there, else as XML) with its
// time and the database's size, then the look-ups a map fetch makes: opening the file and
// finding an address (known and unknown house numbers), and the water points of a map.
//
//   ortsdaten_bench [--adressen N] [benchmark options]

#include "common/text.h"
#include "map/ortsdaten.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

constexpr int Orte = 200, Strassen = 50;
long g_adressen = 500000;
fs::path g_datei;

int Nummern()
{
    return int(std::max(1L, g_adressen / (Orte * Strassen)));
}

// Town t's street s, number n: a grid of 20 m steps around a town's own corner.
void Schreiben(const fs::path& Xml)
{
    std::ofstream aus(Xml);
    aus << "<?xml version='1.0' encoding='UTF-8'?>\n<osm version=\"0.6\" generator=\"bench\">\n";
    long id = 1;
    char zeile[512];
    const int nummern = Nummern();
    for (int t = 0; t < Orte; ++t) {
        const double b0 = 51.0 + (t / 20) * 0.05, l0 = 8.0 + (t % 20) * 0.08;
        for (int s = 0; s < Strassen; ++s)
            for (int n = 1; n <= nummern; ++n) {
                std::snprintf(zeile, sizeof zeile,
                              "<node id=\"%ld\" version=\"1\" lat=\"%.7f\" lon=\"%.7f\"><tag "
                              "k=\"addr:street\" v=\"Straße %d\"/><tag k=\"addr:housenumber\" "
                              "v=\"%d%s\"/><tag k=\"addr:city\" v=\"Ort %d\"/><tag "
                              "k=\"addr:postcode\" v=\"%05d\"/></node>\n",
                              id++, b0 + s * 0.0009, l0 + n * 0.0003, s, n, n % 7 ? "" : "a", t,
                              30000 + t);
                aus << zeile;
            }
        for (int w = 0; w < 100; ++w) {
            std::snprintf(zeile, sizeof zeile,
                          "<node id=\"%ld\" version=\"1\" lat=\"%.7f\" lon=\"%.7f\"><tag "
                          "k=\"emergency\" v=\"fire_hydrant\"/><tag k=\"fire_hydrant:type\" "
                          "v=\"%s\"/><tag k=\"fire_hydrant:diameter\" v=\"100\"/></node>\n",
                          id++, b0 + (w / 10) * 0.0045, l0 + (w % 10) * 0.0015,
                          w % 3 ? "underground" : "pillar");
            aus << zeile;
        }
    }
    aus << "</osm>\n";
}

void Einlesen(const fs::path& Verzeichnis)
{
    const fs::path xml = Verzeichnis / "bench.osm", pbf = Verzeichnis / "bench.osm.pbf";
    Schreiben(xml);
    fs::path auszug = xml;
    const std::string befehl =
        "osmium cat --overwrite -o '" + pbf.native() + "' '" + xml.native() + "' 2>/dev/null";
    if (std::system(befehl.c_str()) == 0)
        auszug = pbf;
    const TEinleseBilanz bilanz = OsmEinlesen(auszug, g_datei);
    std::printf("Einlesen: %s, %.1f MB, %lld Adressen, %lld Wasserstellen: %.2f s, Datenbank "
                "%.1f MB\n",
                auszug.filename().c_str(), double(fs::file_size(auszug)) / 1048576.0,
                static_cast<long long>(bilanz.Adressen),
                static_cast<long long>(bilanz.Wasserstellen[0] + bilanz.Wasserstellen[1]),
                bilanz.Sekunden, double(bilanz.Bytes) / 1048576.0);
    std::fflush(stdout);
}

// An address of the generated data; Unbekannt asks for a number past the street's end.
std::pair<std::string, std::string> Adresse(std::mt19937& Zufall, bool Unbekannt)
{
    const int t = int(Zufall() % Orte), s = int(Zufall() % Strassen);
    const int n = Unbekannt ? Nummern() + 5 : 1 + int(Zufall() % unsigned(Nummern()));
    return {
        Utf8ZuAnsi("Straße " + std::to_string(s) + " " + std::to_string(n) + (n % 7 ? "" : "a")),
        "Ort " + std::to_string(t)};
}

void Suchen(benchmark::State& State)
{
    TOrtsdaten daten(g_datei);
    std::mt19937 zufall(7);
    for (auto _ : State) {
        const auto [strasse, ort] = Adresse(zufall, State.range(0) != 0);
        benchmark::DoNotOptimize(daten.Abdeckt(ort));
        benchmark::DoNotOptimize(daten.Suchen(strasse, ort));
    }
}
BENCHMARK(Suchen)->Arg(0)->Arg(1)->ArgName("unbekannte_Nummer")->Unit(benchmark::kMicrosecond);

// What a fetch does: open the file, ask, close.
void OeffnenUndSuchen(benchmark::State& State)
{
    std::mt19937 zufall(11);
    for (auto _ : State) {
        TOrtsdaten daten(g_datei);
        const auto [strasse, ort] = Adresse(zufall, false);
        benchmark::DoNotOptimize(daten.Abdeckt(ort));
        benchmark::DoNotOptimize(daten.Suchen(strasse, ort));
    }
}
BENCHMARK(OeffnenUndSuchen)->Unit(benchmark::kMicrosecond);

// The water points of a map at level 16 (about 1.4 by 0.9 km), sorted by distance.
void WasserDerKarte(benchmark::State& State)
{
    TOrtsdaten daten(g_datei);
    std::mt19937 zufall(13);
    for (auto _ : State) {
        const int t = int(zufall() % Orte);
        const double b = 51.0 + (t / 20) * 0.05 + 0.02, l = 8.0 + (t % 20) * 0.08 + 0.007;
        auto stellen = daten.Wasserstellen(b - 0.004, l - 0.01, b + 0.004, l + 0.01);
        NachEntfernung(stellen, b, l);
        benchmark::DoNotOptimize(stellen);
    }
}
BENCHMARK(WasserDerKarte)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    std::vector<char*> argumente;
    for (int i = 0; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--adressen") && i + 1 < argc)
            g_adressen = std::atol(argv[++i]);
        else
            argumente.push_back(argv[i]);
    }
    char muster[] = "/tmp/ortsdaten-bench-XXXXXX";
    const fs::path verzeichnis = mkdtemp(muster);
    g_datei = verzeichnis / OrtsdatenName;
    int anzahl = int(argumente.size());
    try {
        Einlesen(verzeichnis);
        benchmark::Initialize(&anzahl, argumente.data());
        benchmark::RunSpecifiedBenchmarks();
    } catch (const std::exception& E) {
        std::fprintf(stderr, "%s\n", AnsiZuUtf8(E.what()).c_str());
        fs::remove_all(verzeichnis);
        return 1;
    }
    fs::remove_all(verzeichnis);
    return 0;
}
