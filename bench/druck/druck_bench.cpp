// How long the alarm page takes: Bild at the default 92 dpi and at 300 dpi, and one job
// handed to a CUPS queue of a private cupsd (page drawn at the printer's resolution, PDF made
// and spooled; Bild included, as every Drucken ends with it).

#include "auswertungsteile/seitefuellen.h"
#include "common/text.h"
#include "drucker/tqtdrucksystem.h"

#include <QGuiApplication>
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <filesystem>

#ifdef MIT_CUPSD
#include "tprivatercupsd.h"
#endif

namespace {

void Fuellen(TDruckDepesche& Seite)
{
    TEinstellungen einstellungen(std::filesystem::temp_directory_path().string() + "/");
    einstellungen.Feuerwehr = "Nordstadt";
    TDepesche d;
    d.Zerlegen(Utf8ZuAnsi("Wache / Toralarm:12:34*B 2*Brand*Schule*Hauptstraße 5*Schule*1-19*"
                          "Nordstadt*Meier*ZO 7*4711*SR"));
    const TStichwortElement stichwort{"B 2", "F1", "LF 16, DLK 23, ELW", "Brand mittel"};
    const TOrtErgebnis ort{"Schule: Schlüssel im Depot neben dem Haupteingang",
                           "über die B 3, zweite Ausfahrt", "H 12 vor dem Haus, H 14 am Hof"};
    SeiteFuellen(Seite, d, &stichwort, ort, einstellungen);
    QImage karte(640, 480, QImage::Format_RGB32);
    karte.fill(qRgb(200, 220, 200));
    Seite.Daten->Auswertung->Karte = karte;
}

void BildRendern(benchmark::State& State)
{
    TDruckDepesche seite(std::int32_t(State.range(0)));
    Fuellen(seite);
    for (auto _ : State) {
        seite.Drucken();
        benchmark::DoNotOptimize(seite.Bild.constBits());
    }
}
BENCHMARK(BildRendern)->Arg(92)->Arg(300)->Unit(benchmark::kMillisecond);

#ifdef MIT_CUPSD
class TNichtsMelden : public TMelder {
public:
    void Melden(const std::string& Text) override { throw std::runtime_error(AnsiZuUtf8(Text)); }
};

void AnCupsQueue(benchmark::State& State)
{
    // One cupsd for every run of the benchmark, with a single queue.
    static TPrivaterCupsd cupsd;
    if (!cupsd.Laeuft()) {
        State.SkipWithError(cupsd.Grund().c_str());
        return;
    }
    static const bool angelegt = (cupsd.QueueAnlegen("Bench"), true);
    (void)angelegt;
    TQtDrucksystem system;
    TNichtsMelden melder;
    TDruckDepesche seite(92);
    Fuellen(seite);
    for (auto _ : State)
        seite.Drucken({"0=1"}, system, melder);
}
BENCHMARK(AnCupsQueue)->Unit(benchmark::kMillisecond)->MinTime(2.0);
#endif

} // namespace

int main(int argc, char** argv)
{
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY"))
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
    int qtArgc = 1;
    QGuiApplication app(qtArgc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
}
