// The real program with an imported extract: an alarm's map point comes from the extract
// without a search request, the page's map shows the water points at their places, and the
// monitor's alarm JSON lists the nearest three. A damaged database leaves the page as it was.

#include "common/text.h"
#include "httpklient.h"
#include "map/ortsdaten.h"
#include "map/wasserbild.h"
#include "osmauszug.h"
#include "prozess.h"
#include "tstation.h"

#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>

using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

// Seite renders at this resolution by default and AufDerSeite converts millimetres with it. The
// two must agree, or FarbeUm looks at the wrong spot.
constexpr int Dpi = 300;
const std::string Zugang = "Wache-Neuhof-Halle-12";

// The telegram as the input line carries it: ANSI bytes closed by a NUL. Nummer also ends up in
// the archived page's file name, where Seite looks for it.
std::string Alarm(int Nummer)
{
    return Utf8ZuAnsi("Wache / Toralarm:12:34*F1*Brand*Schule*Hauptstraße 5*Schule*1-19*Neuhof*"
                      "Meier*ZO 7*" +
                      std::to_string(Nummer) + "*SR") +
           '\0';
}

// Finds the page in the archive by the end of its file name and renders it with pdftoppm; a null
// image when no file matches. The "_Nr" in the pattern keeps number 711 from matching 4711.
QImage Seite(const TStation& Station, int Nummer, int Aufloesung = Dpi)
{
    for (const auto& datei : fs::directory_iterator(Station.Verzeichnis.Datei("Archiv"))) {
        const std::string name = datei.path().string();
        if (!name.ends_with("_Nr" + std::to_string(Nummer) + ".pdf"))
            continue;
        // The resolution is part of the name, so a second rendering does not overwrite the first.
        // With -singlefile, pdftoppm adds only ".png", no page number.
        const std::string bild = Station.Verzeichnis.Datei("seite" + std::to_string(Aufloesung));
        Befehl({"pdftoppm", "-r", std::to_string(Aufloesung), "-png", "-singlefile", name, bild});
        return QImage(QString::fromStdString(bild + ".png"));
    }
    return {};
}

// A pixel of the 960 x 640 map on the page: its box spans 73.9 to 195 mm, 201.5 to 282 mm.
QPoint AufDerSeite(double U, double V)
{
    // Example: the map's middle (480, 320) lies at 134.45 mm, 241.75 mm, which at 300 dpi is pixel
    // (1587, 2855).
    const double x = 73.9 + U * (195 - 73.9) / 960, y = 201.5 + V * (282 - 201.5) / 640;
    return {int(x * Dpi / 25.4), int(y * Dpi / 25.4)};
}

// One pixel in the 7 x 7 square around Mitte is enough, each channel less than 40 off, which
// absorbs rounding and smoothed edges. Mitte must lie at least three pixels inside the image.
bool FarbeUm(const QImage& Bild, QPoint Mitte, unsigned Farbe)
{
    for (int dy = -3; dy <= 3; ++dy)
        for (int dx = -3; dx <= 3; ++dx) {
            const QRgb p = Bild.pixel(Mitte + QPoint(dx, dy));
            if (std::abs(qRed(p) - qRed(Farbe)) < 40 && std::abs(qGreen(p) - qGreen(Farbe)) < 40 &&
                std::abs(qBlue(p) - qBlue(Farbe)) < 40)
                return true;
        }
    return false;
}

// Counts only lines that begin with the evaluation text, so other reports in the log, such as one
// about the database, do not end the wait early.
bool Ausgewertet(const TStation& Station, std::size_t Anzahl)
{
    std::size_t zeilen = 0;
    for (const std::string& meldung : Station.Meldungen())
        zeilen += meldung.rfind("Depesche ausgewertet: ", 0) == 0;
    return zeilen >= Anzahl;
}

// Search and tiles both point at the test's own server, so its list of targets shows by path which
// of the two the program asked for.
TStationsOptionen Optionen(const std::string& Host, int Port)
{
    // Neuhof as the home town: zoom value 1, tile level 16.
    return {.Drucker = false,
            .ConnectTimeout = 2000,
            .QmxZusatz = "Kartendienst=osm\r\nOsmSuche=http://" + Host +
                         "/search\r\nOsmKacheln=http://" + Host +
                         "/{z}/{x}/{y}.png\r\nOsmKontakt=wache@example.org\r\n"
                         "Heimatort=Neuhof\r\nHydranten=1\r\n",
            .IniZusatz = "[Monitor]\r\nPort=" + std::to_string(Port) +
                         "\r\nAdresse=127.0.0.1\r\nZugang=" + Zugang + "\r\n"};
}

} // namespace

TEST(Hydranten, AlarmAusDemAuszugMitWasserstellenAufSeiteUndMonitor)
{
    TKartenServer dienst(OsmAntwort);
    const int port = FreierPort();
    TStation station(Optionen(dienst.Host(), port));
    const std::string xml = station.Verzeichnis.Datei("kreis.osm");
    AuszugSchreiben(xml);
    // Imported before the program starts, so that the database is already in place for the first
    // alarm.
    OsmEinlesen(xml, station.Verzeichnis.Datei(OrtsdatenName));
    const auto programm = station.Starten();
    ASSERT_TRUE(programm);

    station.Eingang.Schreiben(Alarm(4711));
    // The requests and the archived page are read below without further waiting, so this relies on
    // the log line coming after both.
    ASSERT_TRUE(WarteBis([&] { return Ausgewertet(station, 1); }, 20s)) << programm->Konsole();
    const auto ziele = dienst.Ziele();
    // On an empty list both checks below would pass without a single request.
    ASSERT_FALSE(ziele.empty());
    EXPECT_TRUE(std::none_of(ziele.begin(), ziele.end(),
                             [](const std::string& Z) { return Z.starts_with("/search"); }));
    EXPECT_TRUE(std::all_of(ziele.begin(), ziele.end(),
                            [](const std::string& Z) { return Z.starts_with("/16/"); }));

    // The monitor's alarm: the nearest three, in order, within a metre of haversine.
    QJsonObject lage;
    // An answer that is not JSON parses to an empty object and just leads to another try; lage
    // keeps the last answer for the checks below.
    ASSERT_TRUE(WarteBis(
        [&] {
            lage = QJsonDocument::fromJson(
                       QByteArray::fromStdString(
                           Holen(port, "/api/lage", {"Authorization: Bearer " + Zugang}).Rumpf))
                       .object();
            return lage["Aktuell"].isObject();
        },
        10s));
    const QJsonArray naechste = lage["Aktuell"].toObject()["Wasserstellen"].toArray();
    ASSERT_EQ(naechste.size(), 3) << QJsonDocument(lage).toJson().toStdString();
    // In the order of the first three entries of AuszugsWasser, which must therefore stay sorted
    // by distance.
    const char* arten[] = {"UH", "OH", "WH"};
    for (int i = 0; i < 3; ++i) {
        const TAuszugsWasser& w = AuszugsWasser[std::size_t(i)];
        EXPECT_EQ(naechste[i].toObject()["Art"].toString(), arten[i]);
        EXPECT_NEAR(
            naechste[i].toObject()["Meter"].toDouble(),
            Haversine(TestBreite, TestLaenge, TestBreite + w.DBreite, TestLaenge + w.DLaenge), 1.0);
    }

    // The printed page's map: the marker in the middle, each symbol at its place.
    const QImage seite = Seite(station, 4711);
    ASSERT_FALSE(seite.isNull());
    // Point and centre are the same here, which gives the marker's own pixel. The 16 must match
    // the tile level checked above, or the symbols are sought in the wrong places.
    const auto [mx, my] = AuszugsPixel(AuszugMitte, AuszugMitte, 16);
    EXPECT_TRUE(FarbeUm(seite, AufDerSeite(mx, my), 0xFFD00000));
    for (const auto& [punkt, art] : AuszugsWasserArten()) {
        const auto [x, y] = AuszugsPixel(punkt, AuszugMitte, 16);
        SCOPED_TRACE(std::to_string(x) + ", " + std::to_string(y));
        EXPECT_TRUE(FarbeUm(seite, AufDerSeite(x, y), WasserFarbe[art]));
    }
    if (const char* bilder = std::getenv("MELVORAD_BILDER"); bilder && *bilder)
        Seite(station, 4711, 150)
            .save(QString::fromStdString(std::string(bilder) + "/seite-hydranten.png"));
}

TEST(Hydranten, BeschaedigteOrtsdatenDruckenWieBisher)
{
    TKartenServer dienst(OsmAntwort);
    TStation station(Optionen(dienst.Host(), FreierPort()));
    // The file exists but holds no database, which is a different case from having no extract at
    // all.
    station.Verzeichnis.Schreiben(OrtsdatenName, std::string(8192, 'x'));
    const auto programm = station.Starten();
    ASSERT_TRUE(programm);
    station.Eingang.Schreiben(Alarm(4712));
    ASSERT_TRUE(WarteBis([&] { return Ausgewertet(station, 1); }, 20s)) << programm->Konsole();
    const auto ziele = dienst.Ziele();
    ASSERT_FALSE(ziele.empty());
    // Without a point from the database the address has to be searched first, before any tile can
    // be chosen.
    EXPECT_TRUE(ziele.front().starts_with("/search")) << ziele.front();
    const QImage seite = Seite(station, 4712);
    ASSERT_FALSE(seite.isNull());
    // Half of 960 x 640: the marker sits in the middle of the map here too.
    EXPECT_TRUE(FarbeUm(seite, AufDerSeite(480, 320), 0xFFD00000));
    const auto meldungen = station.Meldungen();
    EXPECT_TRUE(std::any_of(meldungen.begin(), meldungen.end(), [](const std::string& M) {
        return M.find("Ortsdaten") != std::string::npos;
    }));
}
