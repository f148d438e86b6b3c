// The monitor of the real program in a real browser: Debian's chromium, headless, on the
// kiosk address. An alarm sent over the input pty reaches the event stream and the page;
// the page goes back to idle after the display time (shortened for the test by the
// test-only MELVORAD_MONITOR_ANZEIGE_MS), says at once when the program went, reconnects by
// itself and shows the alarm again from the archive. Screenshots go to MELVORAD_BILDER when
// set (docs/bilder/ takes them), else to the test's temporary directory.

#include "alarm/talarm.h"
#include "common/text.h"
#include "httpklient.h"
#include "prozess.h"
#include "tchromium.h"
#include "tstation.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <sys/stat.h>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

const std::string Zugang = "Halle-Nordstadt-Kiosk-7";
const std::string Bearer = "Authorization: Bearer " + Zugang;
const std::string Alarm =
    u8"Wache / Toralarm:12:34*F3*Gebäudebrand*Grundschule*Schulstraße 12*Schule*Nord*"
    u8"Neuhof*Hausmeister Krüger*ZO 7*4711*SR"_ansi;
const std::string Andere = "LF Nachbarort:08:15*B 1*Brand*-*Dorfweg 1*-*-*Altdorf*-*-*17*--";

std::string BildDatei(const std::string& Name)
{
    const char* ziel = std::getenv("MELVORAD_BILDER");
    return (ziel && *ziel ? std::string(ziel) + "/" : ::testing::TempDir()) + Name;
}

long long MsSeitEpoche(TAlarm::TUhr::time_point Zeit)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(Zeit.time_since_epoch()).count();
}

long long IsoMs(const QString& Iso)
{
    return QDateTime::fromString(Iso, Qt::ISODateWithMs).toMSecsSinceEpoch();
}

bool Ausgewertet(const TStation& Station, std::size_t Anzahl)
{
    std::size_t zeilen = 0;
    for (const std::string& meldung : Station.Meldungen())
        zeilen += meldung.rfind("Depesche ausgewertet: ", 0) == 0;
    return zeilen >= Anzahl;
}

} // namespace

TEST(MonitorImBrowser, AlarmAppearsReturnsToIdleAndSurvivesARestart)
{
    TChromium browser;
    VORAUSSETZUNG(browser.Laeuft() ? std::string() : browser.Grund());
    const int port = FreierPort();
    TStation station({.Drucker = false,
                      .Karte = true,
                      .IniZusatz = "[Monitor]\r\nPort=" + std::to_string(port) +
                                   "\r\nAdresse=127.0.0.1\r\nZugang=" + Zugang +
                                   "\r\nAnzeigedauer=1\r\n"});
    auto programm = station.Starten({"MELVORAD_MONITOR_ANZEIGE_MS=6000"});
    ASSERT_TRUE(programm);
    const std::string basis = "http://127.0.0.1:" + std::to_string(port);
    // The monitor starts after the lines.
    ASSERT_TRUE(WarteBis([&] { return Holen(port, "/api/lage", {Bearer}).Status == 200; }, 10s))
        << programm->Konsole();
    EXPECT_EQ(Holen(port, "/api/lage").Status, 401);

    // Idle: the station's name, both lines green.
    ASSERT_TRUE(browser.Oeffnen(basis + "/?zugang=" + Zugang));
    ASSERT_TRUE(browser.WarteBis("document.getElementById('feuerwehr').textContent.includes("
                                 "'Nordstadt') && document.querySelectorAll('.leitung.gut')."
                                 "length === 2",
                                 15s))
        << programm->Konsole();
    EXPECT_EQ(browser.Auswerten("document.body.dataset.ansicht").toString(), "ruhe");
    EXPECT_TRUE(browser.Auswerten("document.getElementById('verbindung').hidden").toBool());
    browser.Bildschirmfoto(BildDatei("monitor-ruhe.png"));

    THttpVerbindung strom(port);
    strom.Senden(Anfrage(port, "/ereignisse", {Bearer}));
    std::size_t stelle = 0;
    ASSERT_TRUE(strom.WarteAuf("event: lage", 5s, &stelle));

    const auto gesendet = TAlarm::TUhr::now();
    station.Eingang.Schreiben(Alarm + '\0');
    // The log line is the evaluation's end, as the operator sees it.
    ASSERT_TRUE(WarteBis([&] { return Ausgewertet(station, 1); }, 20s)) << programm->Konsole();
    const auto logGesehen = TAlarm::TUhr::now();
    ASSERT_TRUE(strom.WarteAuf("\"Nummer\":4711", 10s, &stelle));
    const auto ereignisGesehen = TAlarm::TUhr::now();
    ASSERT_TRUE(browser.WarteBis("document.body.dataset.ansicht === 'alarm'", 10s));
    const QJsonObject lage =
        QJsonDocument::fromJson(QByteArray::fromStdString(Holen(port, "/api/lage", {Bearer}).Rumpf))
            .object();
    const long long ausgewertet = IsoMs(lage["Aktuell"]["Ausgewertet"].toString());
    const long long seiteUm =
        browser.Auswerten("Number(document.body.dataset.seit)").toVariant().toLongLong();
    // Measurements, not assertions: reported with the run.
    std::printf("Messung: Telegramm gesendet -> ausgewertet %lld ms; Auswertung -> Log-Zeile "
                "gesehen %lld ms, -> Ereignis beim Klienten %lld ms, -> Browser-Seite in "
                "Alarmansicht %lld ms\n",
                ausgewertet - MsSeitEpoche(gesendet), MsSeitEpoche(logGesehen) - ausgewertet,
                MsSeitEpoche(ereignisGesehen) - ausgewertet, seiteUm - ausgewertet);
    RecordProperty("auswertung_bis_seite_ms", std::to_string(seiteUm - ausgewertet));
    // The alarm view is this alarm's: the page switched after its evaluation (within the wait's
    // bound above; how fast is the measurement's business).
    EXPECT_GE(seiteUm, ausgewertet);
    // The input line's last byte came with the telegram; the next look at the lines shows it.
    EXPECT_TRUE(WarteBis(
        [&] {
            const QJsonObject jetzt =
                QJsonDocument::fromJson(
                    QByteArray::fromStdString(Holen(port, "/api/lage", {Bearer}).Rumpf))
                    .object();
            const QJsonValue letzte = jetzt["Leitungen"]["Eingang"]["letzteDaten"];
            return letzte.isString() && IsoMs(letzte.toString()) >= MsSeitEpoche(gesendet);
        },
        5s))
        << programm->Konsole();

    EXPECT_EQ(browser.Auswerten("document.getElementById('a-stichwort').textContent").toString(),
              "F3");
    EXPECT_TRUE(browser.Auswerten("!document.getElementById('a-sonderrechte').hidden").toBool());
    EXPECT_EQ(browser.Auswerten("document.getElementById('a-strasse').textContent").toString(),
              QString::fromUtf8("Schulstraße 12 Nord"));
    EXPECT_TRUE(browser
                    .Auswerten("document.getElementById('a-angaben').textContent.includes("
                               "'Schlüssel im Depot')")
                    .toBool());
    EXPECT_TRUE(browser.WarteBis("!document.getElementById('a-karte').hidden", 10s));
    browser.Bildschirmfoto(BildDatei("monitor-alarm.png"));

    // After the display time the page is idle again, the alarm first in the list.
    ASSERT_TRUE(browser.WarteBis("document.body.dataset.ansicht === 'ruhe'", 20s));
    EXPECT_TRUE(
        browser.Auswerten("document.getElementById('letzte').textContent.includes('F3')").toBool());

    // Another unit's dispatch: an information line, not the station's alarm.
    station.Eingang.Schreiben(Andere + '\0');
    ASSERT_TRUE(browser.WarteBis("!document.getElementById('hinweis').hidden", 20s));
    EXPECT_EQ(browser.Auswerten("document.body.dataset.ansicht").toString(), "ruhe");
    EXPECT_TRUE(browser
                    .Auswerten("document.getElementById('hinweis').textContent.includes('LF "
                               "Nachbarort')")
                    .toBool());
    browser.Bildschirmfoto(BildDatei("monitor-hinweis.png"));

    // The program goes: the page says so at once; it comes back with the alarm from the
    // archive, still in its (now longer) display time.
    station.Eingang.Schreiben(Alarm + '\0');
    ASSERT_TRUE(browser.WarteBis("document.body.dataset.ansicht === 'alarm'", 20s));
    programm->Signal(SIGTERM);
    ASSERT_EQ(programm->WarteAufEnde(), 0) << programm->Konsole();
    programm.reset();
    ASSERT_TRUE(browser.WarteBis("!document.getElementById('verbindung').hidden", 5s));
    browser.Bildschirmfoto(BildDatei("monitor-getrennt.png"));
    programm = station.Starten({"MELVORAD_MONITOR_ANZEIGE_MS=600000"});
    ASSERT_TRUE(programm);
    ASSERT_TRUE(browser.WarteBis("document.getElementById('verbindung').hidden && "
                                 "document.body.dataset.ansicht === 'alarm'",
                                 20s))
        << programm->Konsole();
    EXPECT_EQ(browser.Auswerten("document.getElementById('a-stichwort').textContent").toString(),
              "F3");
    EXPECT_TRUE(browser.Auswerten("document.querySelectorAll('#letzte li').length === 3").toBool());
    programm->Signal(SIGTERM);
    EXPECT_EQ(programm->WarteAufEnde(), 0) << programm->Konsole();
}

TEST(MonitorImProgramm, SettingsThatWouldLetStrangersInKeepItOffWithAReport)
{
    const int port = FreierPort();
    TStation station({.Drucker = false,
                      .Karte = false,
                      .IniZusatz = "[Monitor]\r\nPort=" + std::to_string(port) +
                                   "\r\nAdresse=0.0.0.0\r\nZugang=zu-kurz-123\r\n"});
    const auto programm = station.Starten();
    ASSERT_TRUE(programm);
    const std::string meldung =
        u8"EMonitorFehler: \"Monitor bleibt aus: der Zugang ist kürzer als 16 Zeichen\""_ansi;
    ASSERT_TRUE(WarteBis(
        [&] {
            const auto m = station.Meldungen();
            return std::find(m.begin(), m.end(), meldung) != m.end();
        },
        10s))
        << programm->Konsole();
    EXPECT_EQ(Holen(port, "/api/lage?zugang=zu-kurz-123").Status, 0);
    // The station receives as before.
    station.Eingang.Schreiben(Andere + '\0');
    EXPECT_TRUE(WarteBis([&] { return Ausgewertet(station, 1); }, 20s));
    const std::string log = station.Verzeichnis.Lesen("FehlerLog.txt");
    EXPECT_EQ(log.find("zu-kurz-123"), std::string::npos);
    programm->Signal(SIGTERM);
    EXPECT_EQ(programm->WarteAufEnde(), 0) << programm->Konsole();
}

namespace {

namespace fs = std::filesystem;

// Files and folders under Wurzel, with their modes.
std::map<std::string, fs::perms> Rechte(const std::string& Wurzel)
{
    std::map<std::string, fs::perms> rechte;
    for (const auto& e : fs::recursive_directory_iterator(Wurzel))
        rechte[fs::relative(e.path(), Wurzel).string()] =
            fs::symlink_status(e.path()).permissions();
    return rechte;
}

} // namespace

// What the program makes is its user's and group's alone: the log with every dispatch, the
// line trace, the archive, the lock. Nothing for other accounts of the machine.
TEST(MonitorImProgramm, DateienDesProgrammsSindNurFuerBenutzerUndGruppe)
{
    const int port = FreierPort();
    TStation station({.Drucker = true,
                      .Karte = false,
                      .QmxZusatz = "Archiv=1\r\n",
                      .IniZusatz = "[Monitor]\r\nPort=" + std::to_string(port) +
                                   "\r\nAdresse=127.0.0.1\r\nZugang=" + Zugang + "\r\n"});
    VORAUSSETZUNG(station.Mangel());
    const auto vorher = Rechte(station.Verzeichnis.Pfad());
    auto programm = station.Starten();
    ASSERT_TRUE(programm);
    station.Eingang.Schreiben(Andere + '\0');
    ASSERT_TRUE(WarteBis([&] { return Ausgewertet(station, 1); }, 20s)) << programm->Konsole();
    ASSERT_TRUE(WarteBis([&] { return fs::exists(station.Verzeichnis.Datei("Archiv")); }, 20s));
    programm->Signal(SIGTERM);
    EXPECT_EQ(programm->WarteAufEnde(), 0) << programm->Konsole();
    int neue = 0;
    for (const auto& [name, rechte] : Rechte(station.Verzeichnis.Pfad())) {
        if (vorher.count(name) || name == "konsole.txt") // the test's record of the console
            continue;
        ++neue;
        EXPECT_EQ(rechte & (fs::perms::others_all | fs::perms::group_write), fs::perms::none)
            << name << " " << std::oct << unsigned(rechte);
    }
    EXPECT_GE(neue, 3); // FehlerLog.txt, the archive and its files at least
    EXPECT_TRUE(fs::exists(station.Verzeichnis.Datei("FehlerLog.txt")));
}

// A token in a settings file that every account may read is refused like an open password file.
TEST(MonitorImProgramm, ZugangInEinerDateiDieJederLesenKannBleibtAus)
{
    const int port = FreierPort();
    TStation station({.Drucker = false,
                      .Karte = false,
                      .IniZusatz = "[Monitor]\r\nPort=" + std::to_string(port) +
                                   "\r\nAdresse=127.0.0.1\r\nZugang=" + Zugang + "\r\n"});
    ::chmod(station.Verzeichnis.Datei("Einstellungen.ini").c_str(), 0644);
    auto programm = station.Starten();
    ASSERT_TRUE(programm);
    const std::string meldung = u8"enthält den Zugang und ist für andere lesbar"_ansi;
    ASSERT_TRUE(WarteBis(
        [&] {
            for (const std::string& m : station.Meldungen())
                if (m.find(meldung) != std::string::npos)
                    return true;
            return false;
        },
        10s))
        << programm->Konsole() << station.Verzeichnis.Lesen("FehlerLog.txt");
    EXPECT_EQ(Holen(port, "/api/lage", {"Authorization: Bearer " + Zugang}).Status, 0);
    EXPECT_EQ(station.Verzeichnis.Lesen("FehlerLog.txt").find(Zugang), std::string::npos);
    programm->Signal(SIGTERM);
    EXPECT_EQ(programm->WarteAufEnde(), 0) << programm->Konsole();
}
