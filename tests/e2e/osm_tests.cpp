// The real program with the OpenStreetMap service on 127.0.0.1: an alarm page carries the
// composed map; with the services stopped, the same address still gets it from the cache.

#include "common/text.h"
#include "kartenserver.h"
#include "tprivatercupsd.h"
#include "tstation.h"

#include <QImage>
#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>

using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

constexpr auto Frist = 20s;
constexpr int Dpi = 100;

// %d is the only conversion in this format string; a literal percent sign added here would have to
// be doubled.
const char* const Telegramm =
    "Wache / Toralarm:12:34*F1*Brand*Schule*Hauptstraße 5*Schule*1-19*Neuhof*Meier*ZO 7*%d*SR";

// The text is converted from UTF-8 before sending. Building the string from a char pointer drops
// the terminator, so the NUL that ends the telegram is appended explicitly.
std::string Alarm(int Nummer)
{
    char text[256];
    std::snprintf(text, sizeof text, Telegramm, Nummer);
    return Utf8ZuAnsi(text) + '\0';
}

// The archived page of the alarm with that number, rasterised.
QImage Seite(const TStation& Station, int Nummer)
{
    for (const auto& datei : fs::directory_iterator(Station.Verzeichnis.Datei("Archiv"))) {
        const std::string name = datei.path().string();
        if (!name.ends_with("_Nr" + std::to_string(Nummer) + ".pdf"))
            continue;
        // pdftoppm gets the output name without its extension: with -singlefile it adds ".png" and
        // no page number.
        const std::string bild = Station.Verzeichnis.Datei("seite" + std::to_string(Nummer));
        Befehl({"pdftoppm", "-r", std::to_string(Dpi), "-png", "-singlefile", name, bild});
        return QImage(QString::fromStdString(bild + ".png"));
    }
    // No archived page for this number gives a null image, which KartePruefen rejects.
    return {};
}

// Page millimetres to pixels, truncated, at the resolution Seite rasterises with: at 100 dpi,
// 134.45 mm becomes column 529.
QPoint Mm(double X, double Y)
{
    return {int(X * Dpi / 25.4), int(Y * Dpi / 25.4)};
}

bool Rot(QRgb Farbe)
{
    return qRed(Farbe) > 150 && qGreen(Farbe) < 80 && qBlue(Farbe) < 80;
}

// The map box (73.9 to 195 mm, 201.5 to 282 mm): the marker at its middle, tiles around it.
void KartePruefen(const QImage& Seite)
{
    // Pixels of a null image can't be read. The assertion leaves only this function; the calling
    // test goes on.
    ASSERT_FALSE(Seite.isNull());
    EXPECT_TRUE(Rot(Seite.pixel(Mm(134.45, 241.75))))
        << std::hex << Seite.pixel(Mm(134.45, 241.75));
    // The grid has 30 columns and 17 rows, 510 points; more than 400 must be darker than
    // near-white, so a blank box or one with only the marker fails.
    int getoent = 0;
    for (double x = 76; x < 193; x += 4)
        for (double y = 204; y < 270; y += 4)
            getoent += qGray(Seite.pixel(Mm(x, y))) < 200;
    EXPECT_GT(getoent, 400);
}

} // namespace

TEST(OsmKarte, AlarmseiteTraegtDieKarteAuchOhneNetz)
{
    // Held by pointer so that the test can end the service while the program keeps running.
    auto dienst = std::make_unique<TKartenServer>(OsmAntwort);
    const std::string host = dienst->Host();
    TStation station({.Drucker = false,
                      .ConnectTimeout = 2000,
                      .QmxZusatz = "Kartendienst=osm\r\nOsmSuche=http://" + host +
                                   "/search\r\nOsmKacheln=http://" + host +
                                   "/{z}/{x}/{y}.png\r\nOsmKontakt=wache@example.org\r\n"});
    const auto programm = station.Starten();
    ASSERT_TRUE(programm);

    station.Eingang.Schreiben(Alarm(4711));
    ASSERT_TRUE(WarteBis([&] { return station.Meldungen().size() >= 1; }, Frist))
        << programm->Konsole();
    const auto ziele = dienst->Anfragen();
    // begin() + 1 below needs at least one request.
    ASSERT_FALSE(ziele.empty());
    EXPECT_EQ(ziele.front(), "GET /search?q=Hauptstra%C3%9Fe%205%2C%20Neuhof&format=jsonv2"
                             "&limit=1&countrycodes=de HTTP/1.1");
    // Neuhof is not the home town: zoom value 3, tile level 14.
    EXPECT_TRUE(std::all_of(ziele.begin() + 1, ziele.end(),
                            [](const std::string& Z) { return Z.starts_with("GET /14/"); }));
    EXPECT_TRUE(fs::exists(station.Verzeichnis.Datei("Kartenspeicher.mbtiles")));
    KartePruefen(Seite(station, 4711));

    // From here no request can be answered. The new number gives the second alarm its own archive
    // page, so the first can't be mistaken for it.
    dienst.reset();
    station.Eingang.Schreiben(Alarm(4712));
    ASSERT_TRUE(WarteBis([&] { return station.Meldungen().size() >= 2; }, Frist));
    const auto meldungen = station.Meldungen();
    // Exactly two: a report about the unreachable service would be an extra line.
    EXPECT_EQ(meldungen.size(), 2u) << meldungen.back();
    KartePruefen(Seite(station, 4712));
}
