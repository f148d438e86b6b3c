// How long the alarm page takes when one field of the telegram is very long: the line accepts
// 64 KiB a telegram, and the page must not hold the next alarm behind it. The field is either
// words of five letters or one run without a blank; the telegram itself stands at the top of
// the page as well, so the long text is laid out twice.

#include "auswertungsteile/seitefuellen.h"
#include "common/text.h"

#include <QGuiApplication>
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <filesystem>

namespace {

std::string LangesFeld(std::size_t Laenge, bool Woerter)
{
    std::string feld;
    feld.reserve(Laenge);
    while (feld.size() < Laenge)
        feld += Woerter ? (feld.size() % 6 == 5 ? ' ' : char('a' + feld.size() % 26)) : 'M';
    return feld;
}

void SeiteMitLangemFeld(benchmark::State& State)
{
    TEinstellungen einstellungen(std::filesystem::temp_directory_path().string() + "/");
    einstellungen.Feuerwehr = "Nordstadt";
    const std::string kopf = "Wache / Toralarm:12:34*B 2*Brand*";
    const std::string rest = "*Hauptstrasse 5*Schule*1-19*Nordstadt*Meier*ZO 7*4711*SR";
    const std::size_t laenge = std::size_t(State.range(0)) - kopf.size() - rest.size();
    TDepesche d;
    d.Zerlegen(kopf + LangesFeld(laenge, State.range(1) != 0) + rest);
    const TOrtErgebnis ort{"", "", ""};
    TDruckDepesche seite(92);
    SeiteFuellen(seite, d, nullptr, ort, einstellungen);
    for (auto _ : State) {
        seite.Drucken();
        benchmark::DoNotOptimize(seite.Bild.constBits());
    }
    State.SetLabel(State.range(1) ? "Woerter" : "ein Wort");
}
BENCHMARK(SeiteMitLangemFeld)
    ->ArgsProduct({{300, 1000, 3000, 8000, 65536}, {1, 0}})
    ->ArgNames({"Zeichen", "Woerter"})
    ->Unit(benchmark::kMillisecond);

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
