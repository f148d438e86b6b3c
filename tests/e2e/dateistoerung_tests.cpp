// Faults in the files of the program directory, on the real program: an event log that
// cannot be written, a full disk for the trace, settings with values out of range, reference
// tables of binary rubbish. Each case says what the station sees and ends with a telegram
// evaluated in full after the fault.

#include "common/text.h"
#include "stoerung.h"

#include <csignal>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/resource.h>

using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

void Ersetzen(TStation& Station, const std::string& Alt, const std::string& Neu)
{
    std::string ini = Station.Verzeichnis.Lesen("Einstellungen.ini");
    const auto stelle = ini.find(Alt);
    ASSERT_NE(stelle, std::string::npos) << Alt;
    ini.replace(stelle, Alt.size(), Neu);
    Station.Verzeichnis.Schreiben("Einstellungen.ini", ini);
}

std::string Muell(std::size_t Laenge, std::uint32_t Saat)
{
    std::string muell;
    for (std::size_t i = 0; i < Laenge; ++i) {
        Saat = Saat * 1103515245 + 12345;
        muell += char(Saat >> 24);
    }
    return muell;
}

// Every file the program writes may grow to this many bytes; SIGXFSZ ignored, so a write
// beyond it fails with EFBIG as on a full disk. Inherited by the program started meanwhile.
class TDateiGrenze {
public:
    explicit TDateiGrenze(rlim_t Bytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &m_vorher);
        m_signal = std::signal(SIGXFSZ, SIG_IGN);
        rlimit grenze = m_vorher;
        grenze.rlim_cur = Bytes;
        ::setrlimit(RLIMIT_FSIZE, &grenze);
    }
    ~TDateiGrenze()
    {
        ::setrlimit(RLIMIT_FSIZE, &m_vorher);
        std::signal(SIGXFSZ, m_signal);
    }

private:
    rlimit m_vorher{};
    void (*m_signal)(int) = SIG_DFL;
};

} // namespace

// "FehlerLog.txt" is a directory. The station sees "EFOpenError: "Datei <dir>FehlerLog.txt
// kann nicht geöffnet werden. ..."" in the status line only, and on standard error with the
// note that it was not logged. The command goes out and the page is printed all the same;
// the line "Depesche ausgewertet" of that dispatch goes to standard error instead. Once the
// log can be written again, the next telegram is logged as usual.
TEST(Dateistoerung, FehlerLogNichtSchreibbar)
{
    TStation station;
    VORAUSSETZUNG(station.Mangel());
    fs::create_directory(station.Verzeichnis.Datei("FehlerLog.txt"));
    const auto programm = station.Starten();
    ASSERT_TRUE(programm);
    TMitschnitt ausgang(station.Ausgang);
    station.Eingang.Schreiben(Volldepesche(1) + '\0');
    ASSERT_TRUE(WarteBis([&] { return ausgang.Bytes() == BefehlF1; }, 20s));
    ASSERT_TRUE(station.Cupsd->WarteAufErledigt(2, 20s));
    ASSERT_TRUE(WarteBis(
        [&] { return programm->Konsole().find("nicht protokolliert") != std::string::npos; }, 10s))
        << programm->Konsole();
    const std::string konsole = programm->Konsole();
    const std::string bericht = "EFOpenError: \"Datei " +
                                station.Verzeichnis.Datei("FehlerLog.txt") +
                                " kann nicht geöffnet werden.";
    EXPECT_NE(konsole.find(bericht), std::string::npos) << konsole;
    EXPECT_NE(konsole.find("(nicht protokolliert: " + bericht), std::string::npos) << konsole;
    EXPECT_NE(konsole.find(AnsiZuUtf8(Ausgewertet(Volldepesche(1)))), std::string::npos) << konsole;

    fs::remove(station.Verzeichnis.Datei("FehlerLog.txt"));
    station.Eingang.Schreiben(Volldepesche(2) + '\0');
    ASSERT_TRUE(WarteAufMeldung(station, Ausgewertet(Volldepesche(2))))
        << Zustand(station, *programm);
    EXPECT_EQ(ausgang.Bytes(), BefehlF1 + BefehlF1);
    EXPECT_TRUE(station.Cupsd->WarteAufErledigt(4, 20s));
}

// "FehlerLog.txt" is a link into a directory that is gone (a log rotated away with its
// directory). The station sees "EFCreateError: "Datei "<dir>FehlerLog.txt" kann nicht
// erstellt werden. ..."" on standard error, the command goes out and the page is printed,
// the line "Depesche ausgewertet" goes to standard error, and a service stop ends the
// program.
TEST(Dateistoerung, FehlerLogVerweistInsLeere)
{
    TStation station;
    VORAUSSETZUNG(station.Mangel());
    fs::create_symlink(station.Verzeichnis.Datei("weg/FehlerLog.txt"),
                       station.Verzeichnis.Datei("FehlerLog.txt"));
    const auto programm = station.Starten();
    ASSERT_TRUE(programm);
    TMitschnitt ausgang(station.Ausgang);
    station.Eingang.Schreiben(Volldepesche(1) + '\0');
    ASSERT_TRUE(WarteBis([&] { return ausgang.Bytes() == BefehlF1; }, 20s));
    ASSERT_TRUE(station.Cupsd->WarteAufErledigt(2, 20s));
    const std::string zeile = AnsiZuUtf8(Ausgewertet(Volldepesche(1)));
    ASSERT_TRUE(WarteBis([&] { return programm->Konsole().find(zeile) != std::string::npos; }, 10s))
        << programm->Konsole();
    const std::string bericht = "EFCreateError: \"Datei \"" +
                                station.Verzeichnis.Datei("FehlerLog.txt") +
                                "\" kann nicht erstellt werden.";
    EXPECT_NE(programm->Konsole().find("(nicht protokolliert: " + bericht), std::string::npos)
        << programm->Konsole();

    programm->Signal(SIGTERM);
    EXPECT_EQ(programm->WarteAufEnde(), 0) << programm->Konsole();
    EXPECT_TRUE(fs::is_symlink(station.Verzeichnis.Datei("FehlerLog.txt")));
}

// No room for the trace: "DebugLog.txt" cannot grow. The station sees one report,
// "EInOutError: "Datei <dir>DebugLog.txt kann nicht geschrieben werden. ..."", and every
// telegram is still evaluated; once there is room again, the trace holds the telegrams
// received since.
TEST(Dateistoerung, KeinPlatzFuerDenMitschnitt)
{
    constexpr std::size_t Grenze = 1 << 20;
    TStation station;
    VORAUSSETZUNG(station.Mangel());
    station.Verzeichnis.Schreiben("DebugLog.txt", std::string(Grenze - 16, '#'));
    std::unique_ptr<TMelvorad> programm;
    {
        const TDateiGrenze grenze(Grenze);
        programm = station.Starten();
    }
    ASSERT_TRUE(programm);
    station.Eingang.Schreiben(Volldepesche(1) + '\0');
    ASSERT_TRUE(WarteAufMeldung(station, Ausgewertet(Volldepesche(1))))
        << Zustand(station, *programm);
    station.Eingang.Schreiben(Volldepesche(2) + '\0');
    ASSERT_TRUE(WarteAufMeldung(station, Ausgewertet(Volldepesche(2))));
    const std::string schreibfehler = "EInOutError: \"Datei " +
                                      station.Verzeichnis.Datei("DebugLog.txt") +
                                      " kann nicht geschrieben werden. ";
    auto meldungen = station.Meldungen();
    ASSERT_EQ(meldungen.size(), 3u) << Zustand(station, *programm);
    EXPECT_TRUE(meldungen[0].starts_with(schreibfehler)) << meldungen[0];
    EXPECT_EQ(meldungen[1], Ausgewertet(Volldepesche(1)));
    EXPECT_EQ(meldungen[2], Ausgewertet(Volldepesche(2)));

    station.Verzeichnis.Schreiben("DebugLog.txt", "");
    station.Eingang.Schreiben(Volldepesche(3) + '\0');
    ASSERT_TRUE(WarteAufMeldung(station, Ausgewertet(Volldepesche(3))));
    const std::string empfangen = EmpfangeneBytes(station.DebugLog());
    EXPECT_NE(empfangen.find(Volldepesche(2) + '\0'), std::string::npos);
    EXPECT_NE(empfangen.find(Volldepesche(3) + '\0'), std::string::npos);
    EXPECT_EQ(station.Meldungen().size(), 4u);
}

// Values out of range that the station keeps working with: a negative time-out (the bounded
// default), a zoom level beyond 9 (the map's default 1), a negative copy count (one copy)
// and a printer index beyond
// the installed ones, which the station sees as "Druckerindex 7 ungültig - Druckvorgang Nr. 2
// abgebrochen" with every dispatch while the first printer prints.
TEST(Dateistoerung, EinstellungenAusserhalbDesBereichs)
{
    TStation station;
    VORAUSSETZUNG(station.Mangel());
    Ersetzen(station, "ConnectTimeout=5000", "ConnectTimeout=-7");
    Ersetzen(station, "NichtWendborgZoom=3", "NichtWendborgZoom=99999");
    Ersetzen(station, "0=0=2", "0=0=-3");
    Ersetzen(station, "1=1=1", "1=7=1");
    const auto programm = station.Starten();
    ASSERT_TRUE(programm);
    TMitschnitt ausgang(station.Ausgang);
    for (int nummer : {1, 2})
        station.Eingang.Schreiben(Volldepesche(nummer) + '\0');
    ASSERT_TRUE(WarteAufMeldung(station, Ausgewertet(Volldepesche(2))))
        << Zustand(station, *programm);
    const std::string index = u8"Druckerindex 7 ungültig - Druckvorgang Nr. 2 abgebrochen"_ansi;
    EXPECT_EQ(station.Meldungen(), (std::vector<std::string>{index, Ausgewertet(Volldepesche(1)),
                                                             index, Ausgewertet(Volldepesche(2))}));
    EXPECT_EQ(ausgang.Bytes(), BefehlF1 + BefehlF1);
    ASSERT_TRUE(station.Cupsd->WarteAufErledigt(2, 20s));
    for (const auto& auftrag : station.Cupsd->Auftraege())
        EXPECT_EQ(auftrag.Kopien, 1);
    EXPECT_TRUE(station.KartenZiele().at(0).ends_with("&zoom=1")) << station.KartenZiele().at(0);
}

// A screen resolution the page bitmap cannot have (BildDPI=0). The station sees
// "EDruckFehler: "Seitenbild mit 0 dpi nicht möglich"" at start-up and with every dispatch;
// the command goes out, both printers print, and the dispatch is logged and kept; only the
// screen stays without a page.
TEST(Dateistoerung, BildaufloesungUnmoeglich)
{
    TStation station;
    VORAUSSETZUNG(station.Mangel());
    Ersetzen(station, "BildDPI=92", "BildDPI=0");
    const auto programm = station.Starten();
    ASSERT_TRUE(programm);
    TMitschnitt ausgang(station.Ausgang);
    const std::string fehler = u8"EDruckFehler: \"Seitenbild mit 0 dpi nicht möglich\""_ansi;
    for (int nummer : {1, 2})
        station.Eingang.Schreiben(Volldepesche(nummer) + '\0');
    ASSERT_TRUE(WarteBis([&] { return station.Meldungen().size() >= 5; }, 20s))
        << Zustand(station, *programm);
    EXPECT_EQ(station.Meldungen(),
              (std::vector<std::string>{fehler, fehler,
                                        "Depesche ausgewertet: \"" + Volldepesche(1) + "\"", fehler,
                                        "Depesche ausgewertet: \"" + Volldepesche(2) + "\""}));
    EXPECT_EQ(ausgang.Bytes(), BefehlF1 + BefehlF1);
    EXPECT_TRUE(station.Cupsd->WarteAufErledigt(4, 20s));
}

// "StichwortInfo.txt" and "OrtInfo.txt" of binary rubbish (NULs, separators, line ends at
// random). The program starts and reports the control characters in the output codes once;
// no keyword is found, so no command goes out, and the pages print with empty keyword and
// place rows; every telegram is logged.
TEST(Dateistoerung, ReferenzdateienAusMuell)
{
    TStation station;
    VORAUSSETZUNG(station.Mangel());
    station.Verzeichnis.Schreiben("StichwortInfo.txt", Muell(50000, 1));
    station.Verzeichnis.Schreiben("OrtInfo.txt", Muell(50000, 2));
    const auto programm = station.Starten();
    ASSERT_TRUE(programm);
    TMitschnitt ausgang(station.Ausgang);
    for (int nummer : {1, 2})
        station.Eingang.Schreiben(Volldepesche(nummer) + '\0');
    ASSERT_TRUE(WarteAufMeldung(station, Ausgewertet(Volldepesche(2))))
        << Zustand(station, *programm);
    const std::vector<std::string> meldungen = station.Meldungen();
    ASSERT_EQ(meldungen.size(), 3u);
    EXPECT_EQ(meldungen[0].rfind("StichwortInfo.txt, Zeile ", 0), 0u) << meldungen[0];
    EXPECT_NE(meldungen[0].find("Steuerzeichen"), std::string::npos) << meldungen[0];
    EXPECT_EQ(meldungen[1], Ausgewertet(Volldepesche(1)));
    EXPECT_EQ(meldungen[2], Ausgewertet(Volldepesche(2)));
    EXPECT_EQ(ausgang.Bytes(), "");
    EXPECT_TRUE(station.Cupsd->WarteAufErledigt(4, 20s));
}

// A program directory spelt with umlauts, the euro sign and a letter Windows-1252 lacks:
// every file is read and written under it, the archive's PDF included, and a message that
// names the directory shows it readably (the missing letter as "?").
TEST(Dateistoerung, ProgrammverzeichnisMitUmlautenUndFremdenZeichen)
{
    TStation station({.Verzeichnisname = "Wache Stück-€-Ω"});
    VORAUSSETZUNG(station.Mangel());
    TMitschnitt ausgang(station.Ausgang);
    const auto programm = station.Starten();
    ASSERT_TRUE(programm);
    station.Eingang.Schreiben(Volldepesche(1) + '\0');
    ASSERT_TRUE(WarteAufMeldung(station, Ausgewertet(Volldepesche(1))))
        << Zustand(station, *programm);
    EXPECT_EQ(station.Meldungen(), std::vector<std::string>{Ausgewertet(Volldepesche(1))});
    EXPECT_EQ(ausgang.Bytes(), BefehlF1);
    EXPECT_TRUE(station.Cupsd->WarteAufErledigt(2, 20s));
    EXPECT_EQ(station.DebugLog().rfind("Melvorad ", 0), 0u); // the trace was written

    std::vector<fs::path> archiv;
    for (const auto& datei : fs::directory_iterator(station.Verzeichnis.Datei("Archiv")))
        archiv.push_back(datei.path());
    std::sort(archiv.begin(), archiv.end());
    ASSERT_EQ(archiv.size(), 2u) << Zustand(station, *programm);
    EXPECT_EQ(archiv[0].extension(), ".pdf");
    EXPECT_EQ(DateiLesen(archiv[0].string()).rfind("%PDF", 0), 0u);
    EXPECT_EQ(DateiLesen(archiv[1].string()), Volldepesche(1));

    TTestVerzeichnis konsole;
    TMelvorad zweiter({konsole.Pfad(),
                       {"QT_QPA_PLATFORM=offscreen", "MELVORAD_DIR=" + station.Verzeichnis.Pfad()},
                       {}});
    ASSERT_TRUE(zweiter.WarteAufEnde(15s));
    const std::string wurzel = fs::path(station.Verzeichnis.Pfad()).parent_path().parent_path();
    EXPECT_NE(
        zweiter.Konsole().find("Programmverzeichnis " + wurzel + "/Wache Stück-€-?/ (Prozess"),
        std::string::npos)
        << zweiter.Konsole();
}
