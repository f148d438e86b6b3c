// The start-up check of the real program: a station where everything is in place reports
// nothing; one without its output device, with a printer entry that names no installed
// printer, without its place table and with an English locale reports each of these once in
// its event log, before it tells systemd it is ready. The check tool's "dateien" names them too.

#include "common/text.h"
#include "testhilfe.h"
#include "tnotifysocket.h"
#include "tstation.h"
#include "werkzeug.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

constexpr const char* FehlendesGeraet = "/nonexistent/melvorad-ausgang";

bool WarteAufBereit(const TNotifySocket& Socket)
{
    return WarteBis([&] { return Socket.Anzahl("READY=1") == 1; }, 20s);
}

TLauf Dateien(const TStation& Station, const char* Sprache)
{
    setenv("LANG", Sprache, 1);
    return Pruefen({"dateien", "--verzeichnis", Station.Verzeichnis.Pfad()});
}

} // namespace

TEST(Startpruefung, VollstaendigeWacheMeldetNichts)
{
    TStation station;
    VORAUSSETZUNG(station.Mangel());
    TNotifySocket socket(station.Verzeichnis.Datei("notify"));
    const auto programm = station.Starten({socket.Umgebung(), "LANG=de_DE.UTF-8", "LC_ALL="});
    ASSERT_TRUE(programm);
    ASSERT_TRUE(WarteAufBereit(socket)) << programm->Konsole();
    EXPECT_EQ(station.StartMeldungen(), std::vector<std::string>{});
    EXPECT_EQ(station.Meldungen(), std::vector<std::string>{});

    const TLauf lauf = Dateien(station, "de_DE.UTF-8");
    EXPECT_EQ(lauf.Status, 0) << lauf.Ausgabe;
    EXPECT_EQ(lauf.Ausgabe, "Kodierung: Einstellungen.ini Windows-1252, StichwortInfo.txt "
                            "Windows-1252, OrtInfo.txt Windows-1252\nKeine Auffälligkeiten.\n");
}

TEST(Startpruefung, JederMangelEinmalImProtokoll)
{
    TStation station({.AusgangGeraet = FehlendesGeraet});
    VORAUSSETZUNG(station.Mangel());
    std::string ini = station.Verzeichnis.Lesen("Einstellungen.ini");
    ini.replace(ini.find("1=1=1"), 5, "1=5=1");
    station.Verzeichnis.Schreiben("Einstellungen.ini", ini);
    std::filesystem::remove(station.Verzeichnis.Datei("OrtInfo.txt"));
    TNotifySocket socket(station.Verzeichnis.Datei("notify"));
    TMelvorad programm({station.Verzeichnis.Pfad(),
                        {"QT_QPA_PLATFORM=offscreen", socket.Umgebung(), "LANG=C", "LC_ALL="}});
    ASSERT_TRUE(WarteAufBereit(socket)) << programm.Konsole();

    const std::string geraet = u8"Einstellungen.ini: Das Ausgabegerät "_ansi +
                               std::string(FehlendesGeraet) +
                               " fehlt: der Code des Stichworts wird nicht gesendet.";
    const std::string start = u8"Startprüfung: "_ansi;
    // The printers are asked beside the start-up, so the findings may come a moment after it.
    ASSERT_TRUE(WarteBis([&] { return station.StartMeldungen().size() >= 3; }, 10s));
    EXPECT_EQ(station.StartMeldungen(),
              (std::vector<std::string>{
                  start + geraet,
                  start + u8"Einstellungen.ini: Der eingetragene Drucker \"5=1\" ist "
                          u8"nicht installiert: auf ihm wird nicht gedruckt."_ansi,
                  start + u8"OrtInfo.txt: Die Datei fehlt: die Alarmseite zeigt keine "
                          u8"Hinweise, Anfahrt und Hydranten."_ansi,
              }));

    // The check tool (its output is UTF-8): the same device finding, the printer entry and the
    // missing table in the words of its file checks. A locale that is not German is no
    // finding: the page names its months in German whatever the locale.
    const TLauf lauf = Dateien(station, "C");
    EXPECT_EQ(lauf.Status, 1);
    for (const std::string& erwartet :
         {geraet + "\n", std::string(u8"Der Druckereintrag \"5=1\" nennt den Drucker Nr. 5"_ansi),
          std::string("OrtInfo.txt: ")})
        EXPECT_NE(lauf.Ausgabe.find(AnsiZuUtf8(erwartet)), std::string::npos)
            << AnsiZuUtf8(erwartet) << "\n"
            << lauf.Ausgabe;
}
