// The real program with the OpenStreetMap service on 127.0.0.1: an alarm page carries the
// composed map; with the services stopped, the same address still gets it from the cache. The
// cache's work never holds a page: with another process holding the cache's write lock and
// the cache far over its bound, the print jobs are there before the cache is written; and a
// file-size limit costs nothing but the cache, reported once.

#include "common/text.h"
#include "kartenserver.h"
#include "tprivatercupsd.h"
#include "tstation.h"

#include <QImage>
#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <iostream>
#include <sqlite3.h>
#include <sys/resource.h>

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

// A connection of another process to the program's cache: counts, and holds the write lock
// while Sperren lasts.
class TSpeicherZugriff {
public:
    explicit TSpeicherZugriff(const std::string& Datei)
    {
        sqlite3_open(Datei.c_str(), &m_db);
        sqlite3_busy_timeout(m_db, 10000); // while the program writes
    }
    ~TSpeicherZugriff() { sqlite3_close(m_db); }
    bool Sql(const std::string& Text)
    {
        return sqlite3_exec(m_db, Text.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    std::int64_t Zahl(const std::string& Abfrage)
    {
        sqlite3_stmt* anweisung = nullptr;
        sqlite3_prepare_v2(m_db, Abfrage.c_str(), -1, &anweisung, nullptr);
        const std::int64_t zahl =
            sqlite3_step(anweisung) == SQLITE_ROW ? sqlite3_column_int64(anweisung, 0) : -1;
        sqlite3_finalize(anweisung);
        return zahl;
    }

private:
    sqlite3* m_db = nullptr;
};

std::string OsmEinstellungen(const std::string& Host, const std::string& Zusatz = "")
{
    return "Kartendienst=osm\r\nOsmSuche=http://" + Host + "/search\r\nOsmKacheln=http://" + Host +
           "/{z}/{x}/{y}.png\r\nOsmKontakt=wache@example.org\r\n" + Zusatz;
}

std::int64_t Kacheln(const TStation& Station, int Stufe)
{
    const std::string datei = Station.Verzeichnis.Datei("Kartenspeicher.mbtiles");
    if (!fs::exists(datei))
        return 0;
    return TSpeicherZugriff(datei).Zahl("SELECT count(*) FROM tiles WHERE zoom_level = " +
                                        std::to_string(Stufe));
}

} // namespace

TEST(OsmKarte, AlarmseiteTraegtDieKarteAuchOhneNetz)
{
    auto dienst = std::make_unique<TKartenServer>(OsmAntwort);
    const std::string host = dienst->Host();
    TStation station(
        {.Drucker = false, .ConnectTimeout = 2000, .QmxZusatz = OsmEinstellungen(host)});
    const auto programm = station.Starten();
    ASSERT_TRUE(programm);

    station.Eingang.Schreiben(Alarm(4711));
    ASSERT_TRUE(WarteBis([&] { return station.Meldungen().size() >= 1; }, Frist))
        << programm->Konsole();
    const auto ziele = dienst->Anfragen();
    ASSERT_FALSE(ziele.empty());
    EXPECT_EQ(ziele.front(), "GET /search?q=Hauptstra%C3%9Fe%205%2C%20Neuhof&format=jsonv2"
                             "&limit=1&countrycodes=de HTTP/1.1");
    // Neuhof is not the home town: zoom value 3, tile level 14.
    EXPECT_TRUE(std::all_of(ziele.begin() + 1, ziele.end(),
                            [](const std::string& Z) { return Z.starts_with("GET /14/"); }));
    // The cache is written after the page, on a thread of its own.
    EXPECT_TRUE(
        WarteBis([&] { return Kacheln(station, 14) == std::int64_t(ziele.size() - 1); }, Frist));
    KartePruefen(Seite(station, 4711));

    dienst.reset();
    station.Eingang.Schreiben(Alarm(4712));
    ASSERT_TRUE(WarteBis([&] { return station.Meldungen().size() >= 2; }, Frist));
    const auto meldungen = station.Meldungen();
    EXPECT_EQ(meldungen.size(), 2u) << meldungen.back();
    KartePruefen(Seite(station, 4712));
}

TEST(OsmKarte, GesperrterUndVollerSpeicherHaltenDenDruckNichtAuf)
{
    // Every street at the test point, but "Nebenweg" a few kilometres north: other tiles.
    TKartenServer dienst([](const std::string& Ziel) {
        if (Ziel.starts_with("/search?") && Ziel.find("Nebenweg") != std::string::npos)
            return Inhalt(NominatimListe(TestBreite + 0.05, TestLaenge), "application/json");
        return OsmAntwort(Ziel);
    });
    TStation station({.ConnectTimeout = 2000,
                      .QmxZusatz = OsmEinstellungen(dienst.Host(), "KartenspeicherMB=1\r\n")});
    VORAUSSETZUNG(station.Mangel());
    const auto programm = station.Starten();
    ASSERT_TRUE(programm);
    station.Eingang.Schreiben(Alarm(4711));
    ASSERT_TRUE(WarteBis([&] { return Kacheln(station, 14) > 0; }, Frist)) << programm->Konsole();
    const std::int64_t vorher = Kacheln(station, 14);

    // 4 MB of old tiles in a cache of 1 MB, and the write lock held by this process.
    TSpeicherZugriff fremd(station.Verzeichnis.Datei("Kartenspeicher.mbtiles"));
    ASSERT_TRUE(fremd.Sql("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n "
                          "WHERE i < 127) INSERT INTO tiles SELECT 10, i, 1, randomblob(32768), "
                          "1, 1 FROM n"));
    ASSERT_TRUE(fremd.Sql("BEGIN IMMEDIATE"));
    const std::size_t auftraege = station.Cupsd->Auftraege().size();
    std::string telegramm = Alarm(4712);
    telegramm.replace(telegramm.find("Hauptstra"), 9, "Nebenweg ");
    station.Eingang.Schreiben(telegramm);
    ASSERT_TRUE(
        WarteBis([&] { return station.Cupsd->Auftraege().size() >= 2 * auftraege; }, Frist));
    // The jobs are handed over while the cache still waits for its lock: neither the page's
    // tiles are written nor the cache trimmed.
    EXPECT_EQ(fremd.Zahl("SELECT count(*) FROM tiles WHERE zoom_level = 14"), vorher);
    EXPECT_EQ(fremd.Zahl("SELECT count(*) FROM tiles WHERE zoom_level = 10"), 128);
    ASSERT_TRUE(fremd.Sql("ROLLBACK"));
    EXPECT_TRUE(WarteBis([&] { return Kacheln(station, 14) > vorher; }, Frist));
    EXPECT_TRUE(WarteBis([&] { return Kacheln(station, 10) < 128; }, Frist));
    EXPECT_TRUE(WarteBis([&] { return station.Meldungen().size() >= 2; }, Frist));
    for (const std::string& meldung : station.Meldungen())
        EXPECT_EQ(meldung.find("Kartenspeicher"), std::string::npos) << meldung;
}

TEST(OsmKarte, DateigroessenGrenzeKostetNurDenSpeicher)
{
    TKartenServer dienst(OsmAntwort);
    TStation station({.ConnectTimeout = 2000, .QmxZusatz = OsmEinstellungen(dienst.Host())});
    VORAUSSETZUNG(station.Mangel());
    const auto programm = station.Starten();
    ASSERT_TRUE(programm);
    // As "ulimit -f 24" would have it: no file of the program may grow past 24 kB.
    const rlimit grenze{24 * 1024, 24 * 1024};
    ASSERT_EQ(prlimit(programm->Pid(), RLIMIT_FSIZE, &grenze, nullptr), 0);
    for (int nummer : {4711, 4712}) {
        station.Eingang.Schreiben(Alarm(nummer));
        ASSERT_TRUE(WarteBis(
            [&] {
                const auto meldungen = station.Meldungen();
                return std::count_if(meldungen.begin(), meldungen.end(), [&](const auto& M) {
                           return M.find(std::to_string(nummer)) != std::string::npos;
                       }) > 0;
            },
            Frist))
            << programm->Konsole();
    }
    EXPECT_TRUE(programm->Laeuft()) << programm->Konsole();
    EXPECT_TRUE(WarteBis([&] { return station.Cupsd->Auftraege().size() >= 4; }, Frist));
    const auto meldungen = station.Meldungen();
    for (const std::string& meldung : meldungen)
        std::cout << "Ereignisprotokoll: " << AnsiZuUtf8(meldung) << "\n";
    EXPECT_EQ(std::count_if(meldungen.begin(), meldungen.end(),
                            [](const std::string& M) {
                                return M.find("EKartenspeicher") != std::string::npos;
                            }),
              1)
        << programm->Konsole();
}
