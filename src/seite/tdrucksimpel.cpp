#include "tdrucksimpel.h"

#include "common/text.h"

#include <QFont>
#include <QFontMetrics>
#include <algorithm>
#include <cmath>

namespace {

constexpr const char* Schrift = "Courier New";
constexpr int Punkte = 16;
constexpr double Links = 15;
constexpr double Rechts = 195;

// Resolutions of screens and printers the page may be drawn at; the line length is the one
// that fits on all of them.
constexpr int Aufloesungen[] = {72,  92,  96,  100, 120, 144, 150, 180,  200,
                                203, 240, 300, 360, 400, 600, 720, 1200, 2400};

// How many characters of the monospaced font fit the column at Dpi.
std::size_t ZeichenJeZeile(int Dpi)
{
    QFont schrift(QString::fromLatin1(Schrift));
    schrift.setPixelSize(std::max(1, int(std::lround(Punkte * double(Dpi) / 72.0))));
    schrift.setKerning(false);
    const QFontMetrics metrik(schrift);
    const int breite = MmZuPixel(Rechts, Dpi) - MmZuPixel(Links, Dpi);
    const int zeichen = std::max(1, metrik.horizontalAdvance(QStringLiteral("M")));
    return std::size_t(std::max(1, breite / zeichen));
}

// Text broken into lines of at most Laenge characters, before the last word that does not fit
// and between characters where one word alone is longer; blanks at the breaks go.
std::vector<std::string> Umbrechen(std::string Text, std::size_t Laenge)
{
    std::vector<std::string> zeilen;
    while (Text.size() > Laenge) {
        std::size_t bruch = Text.rfind(' ', Laenge);
        const bool wort = bruch != std::string::npos && bruch > 0;
        if (!wort)
            bruch = Laenge;
        std::string zeile = Text.substr(0, bruch);
        while (!zeile.empty() && zeile.back() == ' ')
            zeile.pop_back();
        if (zeile.empty()) { // only blanks before the break
            zeile = Text.substr(0, Laenge);
            bruch = Laenge;
        }
        zeilen.push_back(zeile);
        Text = Trim(Text.substr(bruch));
    }
    zeilen.push_back(Text);
    return zeilen;
}

} // namespace

std::unique_ptr<TDruck> TDruckSimpel::Kopie() const
{
    auto kopie = std::make_unique<TDruckSimpel>(BildDPI);
    KopieFuellen(*kopie);
    kopie->Zeilen = Zeilen;
    return kopie;
}

// Lines are broken here, to a length that fits at every resolution, so the printed page and
// the screen break them at the same places. No bottom margin and no second page: lines below
// the sheet are lost.
void TDruckSimpel::Zeichnen()
{
    TDruck::Zeichnen();
    SetzeSchrift(Schrift, Punkte, false);
    std::size_t laenge = std::min(ZeichenJeZeile(DpiY), ZeichenJeZeile(BildDPI));
    for (const int dpi : Aufloesungen)
        laenge = std::min(laenge, ZeichenJeZeile(dpi));
    double y = 30;
    for (const std::string& zeile : Zeilen) {
        if (zeile.find_first_of("\r\n") != std::string::npos || zeile.size() <= laenge) {
            y += TextAusgeben(zeile, links, Links, Rechts, y);
            continue;
        }
        for (const std::string& stueck : Umbrechen(zeile, laenge))
            y += TextAusgeben(stueck, links, Links, Rechts, y);
    }
}
