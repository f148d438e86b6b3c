// Lookups scan their tables; these measure the scan at a large district's size: a place
// table of 10,000 rows in 50 towns and a keyword table of 2,000 keywords.

#include "reference/tortinfo.h"
#include "reference/tstichwortinfo.h"
#include "settings/teinstellungen.h"

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

constexpr int Orte = 50;
constexpr int ZeilenJeOrt = 200;
constexpr int Stichworte = 2000;

// "Baa", "Bab", ...: names without digits, so the street name ends where the number starts.
std::string Name(const std::string& Vorsilbe, int Nummer)
{
    std::string name = Vorsilbe;
    for (int i = 0; i < 3; ++i, Nummer /= 26)
        name += char('a' + Nummer % 26);
    return name;
}

class TBankVerzeichnis {
public:
    TBankVerzeichnis()
    {
        std::string vorlage =
            (std::filesystem::temp_directory_path() / "melvorad-bench-XXXXXX").string();
        if (!mkdtemp(vorlage.data()))
            std::abort();
        m_pfad = vorlage + "/";
        Schreiben("OrtInfo.txt", OrtDatei());
        Schreiben("StichwortInfo.txt", StichwortDatei());
    }
    ~TBankVerzeichnis() { std::filesystem::remove_all(m_pfad); }
    const std::string& Pfad() const { return m_pfad; }

private:
    void Schreiben(const std::string& Name, const std::string& Inhalt) const
    {
        std::ofstream(m_pfad + Name, std::ios::binary) << Inhalt;
    }

    static std::string OrtDatei()
    {
        std::string text;
        for (int ort = 0; ort < Orte; ++ort) {
            text += "[" + Name("Dorf", ort) + "]\r\n";
            for (int i = 0; i < ZeilenJeOrt; ++i)
                text += Name("Stra\xDF"
                             "e ",
                             ort * ZeilenJeOrt + i) +
                        ";1-19,21a-c,40;Hinweis;Anfahrt;Hydrant\r\n";
        }
        return text;
    }

    static std::string StichwortDatei()
    {
        std::string text;
        for (int i = 0; i < Stichworte; ++i)
            text += Name("TH ", i) + ";Meldung;LF 1, RW;" + std::to_string(i % 100) + "\r\n";
        return text;
    }

    std::string m_pfad;
};

const TBankVerzeichnis& Verzeichnis()
{
    static const TBankVerzeichnis verzeichnis;
    return verzeichnis;
}

// The first town holds every row, so every row's street is compared: the worst case.
void OrtFinde(benchmark::State& State)
{
    const TEinstellungen einstellungen(Verzeichnis().Pfad());
    const TOrtInfo tabelle(einstellungen);
    const std::string ort = Name("DORF", 0);
    const std::string strasse = Name("Strasse ", Orte * ZeilenJeOrt - 1) + " 21b";
    if (tabelle.Finde(ort, strasse).Hydranten != "Hydrant")
        State.SkipWithError("the last row is not found");
    for (auto _ : State) {
        TOrtErgebnis ergebnis = tabelle.Finde(ort, strasse);
        benchmark::DoNotOptimize(ergebnis);
    }
}
BENCHMARK(OrtFinde)->Unit(benchmark::kMicrosecond);

// The last keyword, reached through the second alternative.
void StichwortFindeErstes(benchmark::State& State)
{
    const TEinstellungen einstellungen(Verzeichnis().Pfad());
    const TStichwortInfo tabelle(einstellungen);
    const std::string text = "F9#" + Name("th ", Stichworte - 1);
    if (!tabelle.FindeErstes(text))
        State.SkipWithError("the last keyword is not found");
    for (auto _ : State) {
        const TStichwortElement* zeile = tabelle.FindeErstes(text);
        benchmark::DoNotOptimize(zeile);
    }
}
BENCHMARK(StichwortFindeErstes)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
