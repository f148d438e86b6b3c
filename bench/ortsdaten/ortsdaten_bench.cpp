// The offline data's figures: the import of a generated PBF extract (500,000 addresses in 200
// towns, 20,000 water points, optionally with untagged nodes and ways as a real extract has
// them) with its time and the database's size, then the look-ups a map fetch makes: opening
// the file and finding an address (known and unknown house numbers), and the water points of
// a map.
//
//   ortsdaten_bench [--adressen N] [--knoten N] [--wirklich] [benchmark options]
//   ortsdaten_bench [--adressen N] [--knoten N] [--wirklich] --nur-auszug DATEI.osm.pbf
//     only writes the extract, for timing melvorad-pruefen osm-einlesen on it

#include "common/text.h"
#include "map/ortsdaten.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <osmium/builder/attr.hpp>
#include <osmium/io/pbf_output.hpp>
#include <osmium/io/writer.hpp>
#include <random>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

constexpr int Orte = 200, Strassen = 50;
long g_adressen = 500000;
long g_knoten = 0; // untagged nodes beside the addresses, as the bulk of a real extract
fs::path g_datei;
// Whether the untagged nodes and ways look like a real extract's: scattered coordinates, each
// object with its version, time, changeset and user, a tenth of the ways buildings, so that
// the file weighs about what a real one of that many objects does.
bool g_wirklich = false;

int Nummern()
{
    return int(std::max(1L, g_adressen / (Orte * Strassen)));
}

// The extract as PBF, written with libosmium: town t's street s, number n on a grid of 20 m
// steps around the town's own corner, 100 hydrants a town, then the untagged nodes and ways
// (10 nodes each) that make up the bulk of a real extract.
void Schreiben(const fs::path& Pbf)
{
    using namespace osmium::builder::attr;
    osmium::io::Header kopf;
    kopf.set("generator", "ortsdaten_bench");
    osmium::io::Writer schreiber(Pbf.native(), kopf, osmium::io::overwrite::allow);
    const auto neuerPuffer = [] {
        return osmium::memory::Buffer(1 << 20, osmium::memory::Buffer::auto_grow::yes);
    };
    osmium::memory::Buffer puffer = neuerPuffer();
    const auto weiter = [&] {
        if (puffer.committed() > (1 << 22)) {
            schreiber(std::move(puffer));
            puffer = neuerPuffer();
        }
    };
    long id = 1;
    const int nummern = Nummern();
    for (int t = 0; t < Orte; ++t) {
        const double b0 = 51.0 + (t / 20) * 0.05, l0 = 8.0 + (t % 20) * 0.08;
        const std::string ort = "Ort " + std::to_string(t), plz = std::to_string(30000 + t);
        for (int s = 0; s < Strassen; ++s) {
            const std::string strasse = "Straße " + std::to_string(s);
            for (int n = 1; n <= nummern; ++n) {
                const std::string nummer = std::to_string(n) + (n % 7 ? "" : "a");
                osmium::builder::add_node(
                    puffer, _id(id++), _version(1),
                    _location(osmium::Location(l0 + n * 0.0003, b0 + s * 0.0009)),
                    _tag("addr:street", strasse), _tag("addr:housenumber", nummer),
                    _tag("addr:city", ort), _tag("addr:postcode", plz));
                weiter();
            }
        }
        for (int w = 0; w < 100; ++w) {
            osmium::builder::add_node(
                puffer, _id(id++), _version(1),
                _location(osmium::Location(l0 + (w % 10) * 0.0015, b0 + (w / 10) * 0.0045)),
                _tag("emergency", "fire_hydrant"),
                _tag("fire_hydrant:type", w % 3 ? "underground" : "pillar"),
                _tag("fire_hydrant:diameter", "100"));
            weiter();
        }
    }
    const long erster = id;
    // Objects come in changesets of a few hundred, each of one user at one time.
    std::mt19937 zufall(29);
    const auto streuung = [&](int Bis) { return int(zufall() % unsigned(2 * Bis + 1)) - Bis; };
    struct TSatz {
        long Satz;
        auto Version() const { return _version(1 + Satz % 5); }
        auto Zeit() const
        {
            return _timestamp(osmium::Timestamp(1200000000 + Satz * 7919 % 500000000));
        }
        auto Satznummer() const { return _cid(100000000 + Satz); }
        auto Nummer() const { return _uid(1 + Satz % 3000); }
        std::string Name() const { return "nutzer" + std::to_string(1 + Satz % 3000); }
    };
    for (long k = 0; k < g_knoten; ++k) {
        const osmium::Location ort(
            8.0 + double(k % 4000) * 0.0004 + (g_wirklich ? streuung(1500) * 1e-7 : 0),
            51.0 + double(k / 4000) * 0.0001 + (g_wirklich ? streuung(400) * 1e-7 : 0));
        const TSatz satz{k / 300};
        if (g_wirklich)
            osmium::builder::add_node(puffer, _id(id++), satz.Version(), satz.Zeit(),
                                      satz.Satznummer(), satz.Nummer(), _user(satz.Name()),
                                      _location(ort));
        else
            osmium::builder::add_node(puffer, _id(id++), _version(1), _location(ort));
        weiter();
    }
    long weg = 1;
    for (long k = 0; k + 10 <= g_knoten; k += 10) {
        std::vector<osmium::object_id_type> knoten;
        for (long i = 0; i < 10; ++i)
            knoten.push_back(erster + k + i);
        const TSatz satz{k / 300};
        if (g_wirklich && weg % 10 == 0)
            osmium::builder::add_way(puffer, _id(weg++), satz.Version(), satz.Zeit(),
                                     satz.Satznummer(), satz.Nummer(), _user(satz.Name()),
                                     _nodes(knoten), _tag("building", "yes"));
        else if (g_wirklich) {
            const std::string name = "Weg " + std::to_string(weg % 3000);
            osmium::builder::add_way(puffer, _id(weg++), satz.Version(), satz.Zeit(),
                                     satz.Satznummer(), satz.Nummer(), _user(satz.Name()),
                                     _nodes(knoten), _tag("highway", "residential"),
                                     _tag("name", name));
        } else
            osmium::builder::add_way(puffer, _id(weg++), _version(1), _nodes(knoten),
                                     _tag("highway", "residential"));
        weiter();
    }
    schreiber(std::move(puffer));
    schreiber.close();
}

void Einlesen(const fs::path& Verzeichnis)
{
    const fs::path pbf = Verzeichnis / "bench.osm.pbf";
    Schreiben(pbf);
    const TEinleseBilanz bilanz = OsmEinlesen(pbf, g_datei);
    std::printf("Einlesen: %s, %.1f MB, %lld Adressen, %lld Wasserstellen, %ld weitere Knoten, "
                "%ld Wege: %.2f s, Datenbank %.1f MB\n",
                pbf.filename().c_str(), double(fs::file_size(pbf)) / 1048576.0,
                static_cast<long long>(bilanz.Adressen),
                static_cast<long long>(bilanz.Wasserstellen[0] + bilanz.Wasserstellen[1]), g_knoten,
                g_knoten / 10, bilanz.Sekunden, double(bilanz.Bytes) / 1048576.0);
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
    fs::path nurAuszug;
    for (int i = 0; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--adressen") && i + 1 < argc)
            g_adressen = std::atol(argv[++i]);
        else if (!std::strcmp(argv[i], "--knoten") && i + 1 < argc)
            g_knoten = std::atol(argv[++i]);
        else if (!std::strcmp(argv[i], "--wirklich"))
            g_wirklich = true;
        else if (!std::strcmp(argv[i], "--nur-auszug") && i + 1 < argc)
            nurAuszug = argv[++i];
        else
            argumente.push_back(argv[i]);
    }
    if (!nurAuszug.empty()) {
        Schreiben(nurAuszug); // for timing the check tool's import on its own
        return 0;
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
