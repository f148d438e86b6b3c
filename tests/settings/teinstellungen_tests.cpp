/*
 * Checks how a TEinstellungen store is read from and saved to Einstellungen.ini, using real files
 * in temporary directories. A default-constructed store takes its paths from the TTestVerzeichnis
 * alive at that moment, so the directory and its file have to be there before the store. The usual
 * path is to write a file, load a store, compare its fields, change some, call Speichern and
 * compare the bytes on disk or load a second store from them. Several tests load a file with an
 * out-of-range value, which leaves the store half filled and bars it from saving.
 */
#include "common/fehler.h"
#include "common/text.h"
#include "settings/teinstellungen.h"
#include "testhilfe.h"

#include <filesystem>
#include <functional>
#include <gtest/gtest.h>

namespace {

// The store read from a program directory holding Inhalt as its settings file.
struct Geladen {
    // Declared before e, so it is created first and destroyed last; the directory outlives the
    // store that points into it.
    TTestVerzeichnis dir;
    // Held by pointer because members are built before the constructor body runs: a plain member
    // would load before the file is written and see only defaults.
    std::unique_ptr<TEinstellungen> e;
    explicit Geladen(const std::string& Inhalt)
    {
        dir.Schreiben("Einstellungen.ini", Inhalt);
        e = std::make_unique<TEinstellungen>();
    }
};

} // namespace

// The defaults listed here are what a station gets for a key it leaves out, so changing one
// changes the behaviour of installations whose file lacks that key.
TEST(TEinstellungen, WithoutAFileEveryFieldHasItsDefaultAndNoFileAppears)
{
    // Has to stand before the store: the paths compared below show that the store looks for its
    // files in this directory.
    TTestVerzeichnis dir;
    const TEinstellungen e;
    EXPECT_TRUE(e.Gesperrt);
    EXPECT_EQ(e.Trenner, ";");
    EXPECT_EQ(e.IniDatei, dir.Datei("Einstellungen.ini"));
    EXPECT_EQ(e.FehlerLogDatei, dir.Datei("FehlerLog.txt"));
    EXPECT_EQ(e.DebugLogTmpDatei, dir.Datei("DebugLog.tmp"));
    EXPECT_EQ(e.Feuerwehr, "");
    EXPECT_TRUE(e.Drucker.empty());
    EXPECT_EQ(e.BildDPI, 92);
    EXPECT_EQ(e.ReadTimeout, -1);
    EXPECT_EQ(e.ConnectTimeout, 0);
    EXPECT_TRUE(e.KarteAn);
    EXPECT_EQ(e.NichtWendborgZoom, 3);
    EXPECT_EQ(e.KarteSuchHost, "maps.google.com");
    EXPECT_EQ(e.KarteBildHost, "mt.google.com");
    EXPECT_EQ(e.TelegrammPause, 1000);
    // Logs bounded, the archive whole, a warning below 1 GB free.
    EXPECT_EQ(e.DebugLogMB, 10);
    EXPECT_EQ(e.DebugLogDateien, 5);
    EXPECT_EQ(e.FehlerLogMB, 10);
    EXPECT_EQ(e.FehlerLogDateien, 5);
    EXPECT_EQ(e.ArchivTage, 0);
    EXPECT_EQ(e.ArchivMB, 0);
    EXPECT_EQ(e.MindestFreiMB, 1024);
    EXPECT_EQ(e.EigeneEinheit, "Wache / Toralarm");
    EXPECT_EQ(e.Heimatort, "Wendborg");
    EXPECT_EQ(e.Rueckspracheruf, "Florian Kaltenau 40");
    // The inner braces hold the line parameters, ending in ComNumber and Geraet; the number after
    // them is AbfrageBaud. The two lines differ only in ComNumber (1 and 2) and AbfrageBaud (38400
    // and 0).
    EXPECT_EQ(e.Eingang, (TComEinstellung{{9600, 8, pNone, 1, {}, swfNone, 1, ""}, 38400}));
    EXPECT_EQ(e.Ausgang, (TComEinstellung{{9600, 8, pNone, 1, {}, swfNone, 2, ""}, 0}));
    // Loading alone must not create the file; only Speichern does.
    EXPECT_FALSE(std::filesystem::exists(e.IniDatei));
}

// Runs each snippet through a fresh directory and store, and checks just the fields that the
// snippet touches.
TEST(TEinstellungen, LoadsTheEdgeCasesOfAHandWrittenFile)
{
    struct Fall {
        const char* Inhalt;
        // A std::function gives the generic lambdas below one common type, so that cases with
        // different checks fit into one array.
        std::function<void(const TEinstellungen&)> Pruefen;
    };
    // A switch is off only for 0: GoogleMap=2 is on, and "ja", which is no number, keeps the
    // default, here also on. Numbers may be hexadecimal with 0x or $, so 0x60 gives 6 * 16 = 96,
    // while "abc" leaves BildDPI at 92.
    const Fall faelle[] = {
        {"[QMX]\nGoogleMap=0\n", [](auto& e) { EXPECT_FALSE(e.KarteAn); }},
        {"[QMX]\nGoogleMap=2\n", [](auto& e) { EXPECT_TRUE(e.KarteAn); }},
        {"[QMX]\nGoogleMap=ja\n", [](auto& e) { EXPECT_TRUE(e.KarteAn); }},
        {"[QMX]\nBildDPI=0x60\n", [](auto& e) { EXPECT_EQ(e.BildDPI, 96); }},
        {"[QMX]\nBildDPI=abc\n", [](auto& e) { EXPECT_EQ(e.BildDPI, 92); }},
        {"[QMX]\nReadTimeout=$10\nConnectTimeout=5000\n",
         [](auto& e) {
             // "$10" is hexadecimal: 1 * 16 + 0 = 16. Read as decimal it would be 10.
             EXPECT_EQ(e.ReadTimeout, 16);
             EXPECT_EQ(e.ConnectTimeout, 5000);
         }},
        {"[Eingang]\nHWFlowOptions=10\n",
         [](auto& e) {
             // 10 is 8 + 2, so exactly two flags are set. The next case has 16, a bit above the
             // four known ones, and yields the empty set without an error.
             EXPECT_EQ(e.Eingang.HWFlowOptions.Maske, hwfUseRTS | hwfRequireCTS);
             EXPECT_TRUE(e.Eingang.HWFlowOptions.Hat(hwfRequireCTS));
             EXPECT_FALSE(e.Eingang.HWFlowOptions.Hat(hwfUseDTR));
         }},
        {"[Eingang]\nHWFlowOptions=16\n",
         [](auto& e) { EXPECT_EQ(e.Eingang.HWFlowOptions, THWFlowOptions{}); }},
        {"[Ausgang]\nBaud=19200\n[Eingang]\nBaud=4800\n",
         [](auto& e) {
             // Neither section sets AbfrageBaud, so each line falls back to its own default. The
             // sections stand in reverse order in the file, which must not mix up the two lines.
             EXPECT_EQ(e.Ausgang.AbfrageBaud, 0);
             EXPECT_EQ(e.Eingang.AbfrageBaud, 38400);
             EXPECT_EQ(e.Ausgang.Baud, 19200);
             EXPECT_EQ(e.Eingang.Baud, 4800);
         }},
        // Only the low 8 bits, without a check.
        {"[Ausgang]\nParity=258\nSWFlowOptions=7\n",
         [](auto& e) {
             // 258 is 256 + 2, so the low byte leaves 2. Unlike DataBits or ComNumber, a large
             // Parity does not stop loading.
             EXPECT_EQ(e.Ausgang.Parity, TParity(2));
             EXPECT_EQ(e.Ausgang.SWFlowOptions, TSWFlowOptions(7));
         }},
        {"[Drucker]\n0=0=1\n1=2=1\n3=1=1\n",
         [](auto& e) {
             // The name ends at the first "=", so "0=0=1" is key 0 with the value "0=1". Keys are
             // counted up from 0 and the first gap ends the list: 2 is absent, so 3 is not
             // reached. By the same rule an empty value at 0 hides entry 1, and "00" does not
             // count as key 0.
             EXPECT_EQ(e.Drucker, (std::vector<std::string>{"0=1", "2=1"}));
         }},
        {"[Drucker]\n0=\n1=2=1\n", [](auto& e) { EXPECT_TRUE(e.Drucker.empty()); }},
        {"[Drucker]\n00=1=1\n", [](auto& e) { EXPECT_TRUE(e.Drucker.empty()); }},
        {"[Eingang]\nGeraet = /tmp/pty 1 \n[Ausgang]\nComNumber=0\n",
         [](auto& e) {
             // Blanks around the name and the value are dropped, while the one inside the value
             // stays.
             EXPECT_EQ(e.Eingang.Geraet, "/tmp/pty 1");
             EXPECT_EQ(e.Ausgang.Geraet, "");
             // 0 is a valid ComNumber and replaces the default of 2; it is not treated as an
             // absent key.
             EXPECT_EQ(e.Ausgang.ComNumber, 0);
         }},
        // The pause in milliseconds; 0 is off, a negative value keeps the default.
        {"[eingang]\ntelegrammpause=250\n", [](auto& e) { EXPECT_EQ(e.TelegrammPause, 250); }},
        {"[Eingang]\nTelegrammPause=0\n", [](auto& e) { EXPECT_EQ(e.TelegrammPause, 0); }},
        {"[Eingang]\nTelegrammPause=-5\n", [](auto& e) { EXPECT_EQ(e.TelegrammPause, 1000); }},
        {"[Ausgang]\nTelegrammPause=5\n", [](auto& e) { EXPECT_EQ(e.TelegrammPause, 1000); }},
        {"[qmx]\nDebugLogMB=2\nDebugLogDateien=0\nFehlerLogMB=0\nFehlerLogDateien=9\n"
         "ArchivTage=30\nArchivMB=500\nMindestFreiMB=0\n",
         [](auto& e) {
             // The section is spelt [qmx] here, so these keys are found regardless of case. The
             // zeros have to arrive as 0 and not be taken for a missing value, which would bring
             // back defaults such as 1024 for MindestFreiMB.
             EXPECT_EQ(e.DebugLogMB, 2);
             EXPECT_EQ(e.DebugLogDateien, 0);
             EXPECT_EQ(e.FehlerLogMB, 0);
             EXPECT_EQ(e.FehlerLogDateien, 9);
             EXPECT_EQ(e.ArchivTage, 30);
             EXPECT_EQ(e.ArchivMB, 500);
             EXPECT_EQ(e.MindestFreiMB, 0);
         }},
        // Seconds a command is kept for the output line; 0 keeps none, a negative value or
        // one that is no whole number keeps the default.
        {"[Ausgang]\nNachsendefrist=5\n", [](auto& e) { EXPECT_EQ(e.Nachsendefrist, 5); }},
        {"[Ausgang]\nNachsendefrist=0\n", [](auto& e) { EXPECT_EQ(e.Nachsendefrist, 0); }},
        {"[Ausgang]\nNachsendefrist=-1\n", [](auto& e) { EXPECT_EQ(e.Nachsendefrist, 60); }},
        {"[Ausgang]\nNachsendefrist=2,5\n", [](auto& e) { EXPECT_EQ(e.Nachsendefrist, 60); }},
        {"[Eingang]\nNachsendefrist=5\n", [](auto& e) { EXPECT_EQ(e.Nachsendefrist, 60); }},
        {"[QMX]\nKarteSuchHost=127.0.0.1:8080\nKarteBildHost=\n",
         [](auto& e) {
             // The host is kept as text together with its port. An empty value counts as not set,
             // so KarteBildHost keeps its default.
             EXPECT_EQ(e.KarteSuchHost, "127.0.0.1:8080");
             EXPECT_EQ(e.KarteBildHost, "mt.google.com");
         }},
    };
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.Inhalt);
        // A new directory and store for each case, so that no value carries over from the case
        // before.
        Geladen g(f.Inhalt);
        f.Pruefen(*g.e);
    }
}

// The station's own names: today's texts without the keys, an empty value keeps them, and
// saving never writes them, neither the administrator's nor a default.
TEST(TEinstellungen, StationNamesAreReadAndNeverWritten)
{
    // Besides the plain values, the cases cover blanks around a name, a value of blanks only,
    // which counts as empty, and the key in the wrong section, which is ignored.
    const struct {
        std::string Inhalt;
        std::string Einheit;
        std::string Ort;
        std::string Ruf;
    } faelle[] = {
        {"", "Wache / Toralarm", "Wendborg", "Florian Kaltenau 40"},
        {"[QMX]\nEigeneEinheit=LF Neuhof 1\nHeimatort= Neuhof \nRueckspracheruf=Florian "
         "Nordkreis\n",
         "LF Neuhof 1", "Neuhof", "Florian Nordkreis"},
        {u8"[qmx]\neigeneeinheit=Wäche\n"_ansi, u8"Wäche"_ansi, "Wendborg", "Florian Kaltenau 40"},
        {"[QMX]\nEigeneEinheit=\nHeimatort=  \nRueckspracheruf=\n", "Wache / Toralarm", "Wendborg",
         "Florian Kaltenau 40"},
        {"[Eingang]\nEigeneEinheit=X\n", "Wache / Toralarm", "Wendborg", "Florian Kaltenau 40"},
    };
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.Inhalt);
        Geladen g(f.Inhalt);
        EXPECT_EQ(g.e->EigeneEinheit, f.Einheit);
        EXPECT_EQ(g.e->Heimatort, f.Ort);
        EXPECT_EQ(g.e->Rueckspracheruf, f.Ruf);
        // All three fields get a text that occurs in none of the files, so a single search after
        // saving shows whether one of them was written.
        g.e->EigeneEinheit = "Anders";
        g.e->Heimatort = "Anders";
        g.e->Rueckspracheruf = "Anders";
        g.e->Speichern();
        const std::string datei = g.dir.Lesen("Einstellungen.ini");
        EXPECT_EQ(datei.find("Anders"), std::string::npos) << datei;
        // A second store reads the saved file: the administrator's line survived the save, and
        // where there was none the default still applies.
        EXPECT_EQ(TEinstellungen().EigeneEinheit, f.Einheit);
        // With nothing in the file beforehand, a written default would show up as a key containing
        // "Einheit". The other cases cannot be searched this way, as their own text may contain
        // the word.
        if (std::string(f.Inhalt).empty()) {
            EXPECT_EQ(datei.find("Einheit"), std::string::npos) << datei;
        }
    }
}

// The accepted range for these keys is 0 to 65535. The cases lie just outside it (65536, 0x10000,
// -1) or further off.
TEST(TEinstellungen, AValueOutOfRangeStopsLoadingAtItsKey)
{
    struct Fall {
        const char* Abschnitt;
        const char* Schluessel;
        const char* Wert;
    };
    const Fall faelle[] = {
        {"Eingang", "DataBits", "70000"},      {"Eingang", "StopBits", "-1"},
        {"Eingang", "HWFlowOptions", "70000"}, {"Eingang", "ComNumber", "65536"},
        {"Ausgang", "DataBits", "0x10000"},    {"Ausgang", "ComNumber", "-2"},
    };
    for (const auto& f : faelle) {
        SCOPED_TRACE(std::string(f.Abschnitt) + "/" + f.Schluessel);
        TTestVerzeichnis dir;
        // Keys before the bad one are taken, keys after it and the printers are not.
        const std::string schlecht = std::string(f.Schluessel) + "=" + f.Wert + "\n";
        // Chooses where the bad line goes: behind Baud in [Eingang], or at the top of [Ausgang].
        // In both places it stands before the Geraet of its section.
        const bool eingang = std::string(f.Abschnitt) == "Eingang";
        dir.Schreiben("Einstellungen.ini",
                      "[QMX]\nBildDPI=96\n[Eingang]\nBaud=1200\n" + (eingang ? schlecht : "") +
                          "Geraet=/dev/a\n[Ausgang]\n" + (eingang ? "" : schlecht) +
                          "Geraet=/dev/b\n[Drucker]\n0=0=1\n");
        try {
            // The constructor throws, so no object remains to look at. The half-filled state is
            // therefore examined below with a store that already exists when Laden fails.
            TEinstellungen e;
            ADD_FAILURE() << "no range error";
        } catch (const ERangeError& fehler) {
            EXPECT_EQ(FehlerText(fehler), u8"ERangeError: \"Fehler bei Bereichsprüfung\""_ansi);
        }
        // Built on a directory without a settings file, so it starts from defaults and does not
        // throw; only then is it pointed at the bad file.
        TEinstellungen e("/nirgends/");
        e.IniDatei = dir.Datei("Einstellungen.ini");
        EXPECT_THROW(e.Laden(), ERangeError);
        EXPECT_EQ(e.BildDPI, 96);
        EXPECT_EQ(e.Eingang.Baud, 1200);
        // With the bad key in [Eingang], loading ends before its Geraet. With the bad key in
        // [Ausgang], the whole input line is already read and only Ausgang.Geraet is missing.
        EXPECT_EQ(e.Eingang.Geraet, eingang ? "" : "/dev/a");
        EXPECT_EQ(e.Ausgang.Geraet, "");
        EXPECT_TRUE(e.Drucker.empty());
    }
    // Both ends of the range are accepted. Of HWFlowOptions only the four known bits are kept:
    // 65535 & 15 = 15.
    Geladen grenzen("[Eingang]\nDataBits=65535\nStopBits=0\nHWFlowOptions=65535\n");
    EXPECT_EQ(grenzen.e->Eingang.DataBits, 65535);
    EXPECT_EQ(grenzen.e->Eingang.StopBits, 0);
    EXPECT_EQ(grenzen.e->Eingang.HWFlowOptions.Maske, 15);
}

// Compares the whole file byte for byte, so the order of sections and keys, the line ends and the
// set of written keys are all fixed by the example file. Adding a written key means changing that
// file too.
TEST(TEinstellungen, SavingTheDefaultsWritesTheExampleFile)
{
    TTestVerzeichnis dir;
    TEinstellungen e;
    e.Drucker.push_back("0=1");
    e.Eingang.Geraet = "/dev/ttyUSB0";
    e.KarteSuchHost = "127.0.0.1:8080";
    // Set to values other than the defaults, so that writing one of them would break the
    // comparison with the example file.
    e.TelegrammPause = 300; // read, never written
    e.DebugLogMB = 3;       // so are the bounds on disk
    e.ArchivTage = 30;
    e.MindestFreiMB = 5;
    e.Nachsendefrist = 5; // likewise
    e.Speichern();
    EXPECT_EQ(dir.Lesen("Einstellungen.ini"), Fixture("einstellungen_beispiel.ini"));
    // Read back unchanged.
    const TEinstellungen wieder;
    EXPECT_EQ(wieder.Drucker, e.Drucker);
    EXPECT_EQ(wieder.Eingang.Baud, 9600);
    EXPECT_EQ(wieder.Ausgang.ComNumber, 2);
}

// The expected text below shows what a save touches: lines already in the file keep their "\n",
// and lines the store adds end in "\r\n". Missing keys are added at the end of their section,
// before the blank line, and the unknown key Wartung stays where it is.
TEST(TEinstellungen, SavingKeepsWhatTheAdministratorWroteAndRewritesThePrinters)
{
    TTestVerzeichnis dir;
    dir.Schreiben("Einstellungen.ini", Fixture("einstellungen_handbearbeitet.ini"));
    TEinstellungen e;
    EXPECT_EQ(e.Feuerwehr, u8"FF Nordstadt-Mühle"_ansi);
    // The file's order is kept. Saving numbers the entries from 0 again, which gives "0=2=1" and
    // "1=0=3".
    EXPECT_EQ(e.Drucker, (std::vector<std::string>{"2=1", "0=3"}));
    EXPECT_EQ(e.Eingang.Geraet, "/dev/ttyUSB0");
    EXPECT_EQ(e.Eingang.ComNumber, 3);
    e.Speichern();
    EXPECT_EQ(
        dir.Lesen("Einstellungen.ini"),
        u8"; Einstellungen der Wache Nordstadt\n[qmx]\nFeuerwehr=FF Nordstadt-Mühle\nGoogleMap=1\nBildDPI=96\nKarteSuchHost=127.0.0.1:8080\nWartung=Meier\nReadTimeout=-1\r\nConnectTimeout=0\r\nNichtWendborgZoom=3\r\n\n[Eingang]\nGeraet=/dev/ttyUSB0\nHWFlowOptions=10\nComNumber=3\nBaud=9600\r\nAbfrageBaud=38400\r\nDataBits=8\r\nParity=0\r\nStopBits=1\r\nSWFlowOptions=0\r\n[Ausgang]\nBaud=19200\nAbfrageBaud=0\r\nDataBits=8\r\nParity=0\r\nStopBits=1\r\nHWFlowOptions=0\r\nSWFlowOptions=0\r\nComNumber=2\r\n[Drucker]\r\n0=2=1\r\n1=0=3\r\n"_ansi);
    // An emptied list leaves no section behind.
    e.Drucker.clear();
    e.Speichern();
    EXPECT_EQ(dir.Lesen("Einstellungen.ini").find("[Drucker]"), std::string::npos);
}

TEST(TEinstellungen, SavingWhereNothingCanBeWrittenRaisesTheWriteError)
{
    TTestVerzeichnis dir;
    dir.Schreiben("datei", "");
    // Its parent is a regular file, which no user, root included, can write into.
    TEinstellungen e(dir.Datei("datei/"));
    try {
        e.Speichern();
        ADD_FAILURE() << "no write error";
    } catch (const EIniFileException& fehler) {
        EXPECT_EQ(FehlerText(fehler), "EIniFileException: \"In " + dir.Datei("datei/") +
                                          "Einstellungen.ini kann nicht geschrieben werden\"");
    }
}

TEST(TEinstellungen, OnlyTheFirstArgumentUnlocksTheSettings)
{
    struct Fall {
        // As in main, element 0 is the program name; the switch is looked for in element 1 only,
        // in upper or lower case, and has to match in full.
        std::vector<const char*> Argumente;
        bool Setup;
    };
    const Fall faelle[] = {
        {{"melvorad"}, false},
        {{"melvorad", "/setup"}, true},
        {{"melvorad", "/SETUP"}, true},
        {{"melvorad", "/Setup", "x"}, true},
        {{"melvorad", "x", "/setup"}, false},
        {{"melvorad", "/setupx"}, false},
        {{"melvorad", "setup"}, false},
        {{"melvorad", ""}, false},
    };
    // The list has no null pointer at its end, so SetupSchalter must go by the count. The message
    // also checks the size first, because the first case has no element 1.
    for (const auto& f : faelle)
        EXPECT_EQ(SetupSchalter(int(f.Argumente.size()), f.Argumente.data()), f.Setup)
            << (f.Argumente.size() > 1 ? f.Argumente[1] : "-");
}

// Contrasts the two constructors: with the directory alone the range error is thrown and the store
// is lost; with an exception_ptr the error is handed over and the store stays usable with what was
// read up to then.
TEST(TEinstellungen, LoadingErrorCanBeHandedBackWithWhatWasRead)
{
    TTestVerzeichnis dir;
    dir.Schreiben("Einstellungen.ini", "[QMX]\r\nFeuerwehr=Nordstadt\r\n[Eingang]\r\nBaud=19200\r\n"
                                       "DataBits=70000\r\nComNumber=5\r\n[Drucker]\r\n0=0=1\r\n");
    EXPECT_THROW(TEinstellungen{dir.Pfad()}, ERangeError);
    std::exception_ptr fehler;
    const TEinstellungen e(dir.Pfad(), fehler);
    // Has to be an ASSERT, since rethrowing a null exception_ptr is undefined behaviour.
    ASSERT_TRUE(fehler);
    EXPECT_THROW(std::rethrow_exception(fehler), ERangeError);
    EXPECT_EQ(e.Feuerwehr, "Nordstadt");
    EXPECT_EQ(e.Eingang.Baud, 19200);
    EXPECT_EQ(e.Eingang.ComNumber, 1); // after the error: default
    EXPECT_TRUE(e.Drucker.empty());
    // The paths are set even though loading failed, so the error can still be logged to the right
    // file.
    EXPECT_EQ(e.FehlerLogDatei, dir.Datei("FehlerLog.txt"));
}

// Saving a store read only in part would put defaults in place of the keys behind the error
// and erase the printers: it refuses, and the file stays as the administrator wrote it.
TEST(TEinstellungen, AStoreReadOnlyInPartNeverWritesTheFile)
{
    TTestVerzeichnis dir;
    const std::string inhalt = "[QMX]\r\nFeuerwehr=Nordstadt\r\n[Eingang]\r\nStopBits=-1\r\n"
                               "ComNumber=5\r\n[Ausgang]\r\nComNumber=7\r\n[Drucker]\r\n0=0=1\r\n";
    dir.Schreiben("Einstellungen.ini", inhalt);
    std::exception_ptr fehler;
    TEinstellungen e(dir.Pfad(), fehler);
    ASSERT_TRUE(fehler);
    EXPECT_EQ(e.Ladefehler(), u8"ERangeError: \"Fehler bei Bereichsprüfung\""_ansi);
    // A changed field makes the test sharper: a save that went through would alter the file
    // visibly.
    e.Feuerwehr = "Wendborg";
    try {
        e.Speichern();
        ADD_FAILURE() << "saved";
    } catch (const EIniFileException& F) {
        EXPECT_EQ(F.Message(), dir.Datei("Einstellungen.ini") +
                                   u8" wurde beim Start nicht vollständig gelesen (ERangeError: "
                                   u8"\"Fehler bei Bereichsprüfung\") und wird darum nicht "
                                   u8"gespeichert. Bitte die Datei "
                                   u8"von Hand berichtigen und das Programm neu starten."_ansi);
    }
    EXPECT_EQ(dir.Lesen("Einstellungen.ini"), inhalt);

    // Laden called on its own marks the store the same way; a complete load clears the mark.
    TEinstellungen einzeln("/nirgends/");
    // A missing file is not a loading error; such a store may be saved and then creates its file.
    EXPECT_EQ(einzeln.Ladefehler(), "");
    einzeln.IniDatei = dir.Datei("Einstellungen.ini");
    EXPECT_THROW(einzeln.Laden(), ERangeError);
    EXPECT_FALSE(einzeln.Ladefehler().empty());
    EXPECT_THROW(einzeln.Speichern(), EIniFileException);
    // The same object loads the corrected file, so the mark has to be cleared by Laden and not
    // only by building a new store.
    dir.Schreiben("Einstellungen.ini", "[QMX]\r\nFeuerwehr=Nordstadt\r\n");
    einzeln.Laden();
    EXPECT_EQ(einzeln.Ladefehler(), "");
    einzeln.Speichern();
    // This key was not in the file, so finding it proves that the save took place and was not
    // silently skipped.
    EXPECT_NE(dir.Lesen("Einstellungen.ini").find("NichtWendborgZoom=3"), std::string::npos);
}

// A program directory spelt with umlauts and a letter Windows-1252 lacks, given with a doubled
// "/": every file of the store lies in it byte for byte, the directory keeps its "/"s, and the
// refusal to save names the file readably (the missing letter as "?").
TEST(TEinstellungen, FilesLieInTheDirectoryAsSpeltAndMessagesNameItReadably)
{
    const TTestVerzeichnis dir("Wache Stück-Ω");
    // Pfad already ends in "/", so this gives the doubled one.
    const std::string verzeichnis = dir.Pfad() + "/";
    dir.Schreiben("Einstellungen.ini", "[Eingang]\r\nStopBits=-1\r\n");
    std::exception_ptr fehler;
    TEinstellungen e(verzeichnis, fehler);
    ASSERT_TRUE(fehler);
    // Compares the native strings, because comparing paths goes by their parts and would treat
    // "a//b" and "a/b" as equal.
    EXPECT_EQ(e.Verzeichnis().native(), verzeichnis);
    const std::pair<const std::filesystem::path&, const char*> dateien[] = {
        {e.IniDatei, "Einstellungen.ini"},
        {e.DebugLogDatei, "DebugLog.txt"},
        {e.DebugLogTmpDatei, "DebugLog.tmp"},
        {e.FehlerLogDatei, "FehlerLog.txt"},
        {e.StichwortInfoDatei, "StichwortInfo.txt"},
        {e.OrtInfoDatei, "OrtInfo.txt"},
        {e.ArchivVerzeichnis, "Archiv/"},
        {e.KartenspeicherDatei, "Kartenspeicher.mbtiles"},
    };
    for (const auto& [pfad, name] : dateien)
        EXPECT_EQ(pfad.native(), verzeichnis + name);
    // The path ends in "/", so the first parent_path only removes that slash and the second one
    // removes the directory's name.
    const std::string wurzel = std::filesystem::path(dir.Pfad()).parent_path().parent_path();
    try {
        e.Speichern();
        ADD_FAILURE() << "saved";
    } catch (const EIniFileException& F) {
        // rfind from position 0 returns 0 only if the message begins with this text; the rest of
        // the wording is checked in the test before.
        EXPECT_EQ(
            F.Message().rfind(
                wurzel + u8"/Wache Stück-?//Einstellungen.ini wurde beim Start nicht"_ansi, 0),
            0u)
            << F.Message();
    }
}

TEST(TEinstellungen, QueueNamesBesideThePrintersRoundTrip)
{
    // Names stand under the entries' keys; an entry without one, and names behind the end of
    // the list, stay nameless.
    Geladen g("[Drucker]\r\n0=1=1\r\n1=0=2\r\n2=0=1\r\n[DruckerNamen]\r\n0=Halle\r\n2=Buero\r\n"
              "3=Alt\r\n");
    // The two lists run in parallel: DruckerNamen[i] belongs to Drucker[i]. With three entries,
    // the gap at 1 becomes "" and name 3 is dropped.
    EXPECT_EQ(g.e->DruckerNamen, (std::vector<std::string>{"Halle", "", "Buero"}));
    // Two entries may carry the same name; both have to come back from the file.
    g.e->DruckerNamen[1] = "Buero";
    g.e->Speichern();
    const std::string datei = g.dir.Lesen("Einstellungen.ini");
    // Compares to the end of the file, so nothing may follow the names, and the dropped "3=Alt"
    // must be gone.
    EXPECT_EQ(datei.substr(datei.find("[Drucker]")),
              "[Drucker]\r\n0=1=1\r\n1=0=2\r\n2=0=1\r\n"
              "[DruckerNamen]\r\n0=Halle\r\n1=Buero\r\n2=Buero\r\n");
    EXPECT_EQ(TEinstellungen().DruckerNamen, g.e->DruckerNamen);

    // A list without names leaves no section behind, and a file without one reads nameless.
    g.e->Drucker = {"0=1"};
    // Speichern has to cope with a name list shorter than the printer list. On reading, the list
    // is filled up again, here to one empty name for one printer.
    g.e->DruckerNamen.clear();
    g.e->Speichern();
    EXPECT_EQ(g.dir.Lesen("Einstellungen.ini").find("[DruckerNamen]"), std::string::npos);
    EXPECT_EQ(TEinstellungen().DruckerNamen, std::vector<std::string>{""});
}

TEST(TEinstellungen, MonitorKeysAreReadAndNeverWritten)
{
    TTestVerzeichnis dir;
    EXPECT_EQ(TEinstellungen().Monitor.Port, 0); // off without the section
    const std::string abschnitt = "[monitor]\nPort=8080\nAdresse=0.0.0.0\n"
                                  "Zugang=Wache-Nordstadt-2026\nAnzeigedauer=abc\n";
    dir.Schreiben("Einstellungen.ini", abschnitt);
    TEinstellungen e;
    EXPECT_EQ(e.Monitor.Port, 8080);
    EXPECT_EQ(e.Monitor.Adresse, "0.0.0.0");
    EXPECT_EQ(e.Monitor.Zugang, "Wache-Nordstadt-2026");
    // "abc" is no number, so the default of 30 applies and loading goes on.
    EXPECT_EQ(e.Monitor.Anzeigedauer, 30);
    // Changed in memory only; a save that wrote the section would replace 8080.
    e.Monitor.Port = 9090;
    e.Speichern();
    // The section stood first in the file, so it must still be its beginning, unchanged, with the
    // saved settings behind it.
    EXPECT_EQ(dir.Lesen("Einstellungen.ini").substr(0, abschnitt.size()), abschnitt);
}

TEST(TEinstellungen, MqttKeysAreReadAndNeverWritten)
{
    TTestVerzeichnis dir;
    // Built before the file is written, so it holds the defaults.
    const TEinstellungen vorgabe;
    EXPECT_EQ(vorgabe.Mqtt.Host, ""); // off without the section
    EXPECT_EQ(vorgabe.Mqtt.Port, 1883);
    const std::string abschnitt =
        "[mqtt]\nHost=broker\nPort=8883\nTLS=1\nCaDatei=/etc/ca.pem\nBenutzer=wache\n"
        "PasswortDatei=/etc/pw\nThema=kreis/w1\nEingang=1\nWeitergeben=1\n"
        "EingangThema=kreis/in\nWeitergabeThema=kreis/aus\n";
    dir.Schreiben("Einstellungen.ini", abschnitt);
    TEinstellungen e;
    EXPECT_EQ(e.Mqtt.Host, "broker");
    EXPECT_EQ(e.Mqtt.Port, 8883);
    EXPECT_TRUE(e.Mqtt.TLS && e.Mqtt.Eingang && e.Mqtt.Weitergeben);
    EXPECT_EQ(e.Mqtt.CaDatei, "/etc/ca.pem");
    EXPECT_EQ(e.Mqtt.Benutzer, "wache");
    EXPECT_EQ(e.Mqtt.PasswortDatei, "/etc/pw");
    EXPECT_EQ(e.Mqtt.Thema, "kreis/w1");
    EXPECT_EQ(e.Mqtt.EingangThema, "kreis/in");
    EXPECT_EQ(e.Mqtt.WeitergabeThema, "kreis/aus");
    // The changed host must not reach the file; the comparison below covers the section up to its
    // last line.
    e.Mqtt.Host = "anders";
    e.Speichern();
    EXPECT_EQ(dir.Lesen("Einstellungen.ini").substr(0, abschnitt.size()), abschnitt);
}

// Saved by a Linux editor as UTF-8, with or without the mark: every text reads as from the
// Windows-1252 twin; a character Windows-1252 lacks reads as "?" and is named with line and
// column, and the rest of the file is used.
TEST(TEinstellungen, AUtf8FileReadsAsItsWindows1252Twin)
{
    const std::string datei = "[QMX]\r\nFeuerwehr=Süderwald\r\nEigeneEinheit=Wache Süd\r\n"
                              "Rueckspracheruf=Florian Süd ≥ 1\r\n[Eingang]\r\nBaud=4800\r\n";
    // The mark stands directly before "[QMX]". If it were left in, the first section would not be
    // recognised and its keys would fall back to defaults.
    for (const std::string& inhalt : {datei, "\uFEFF" + datei}) {
        const Geladen g(inhalt);
        EXPECT_EQ(g.e->Feuerwehr, u8"Süderwald"_ansi);
        EXPECT_EQ(g.e->EigeneEinheit, u8"Wache Süd"_ansi);
        EXPECT_EQ(g.e->Rueckspracheruf, u8"Florian Süd ? 1"_ansi);
        EXPECT_EQ(g.e->Eingang.Baud, 4800);
        // The column counts characters, not bytes: "Rueckspracheruf=" takes 16, "Florian " 8 and
        // "Süd " 4, so the sign is character 29, although the two-byte "ü" puts it at byte 30. The
        // mark does not shift the line number.
        EXPECT_EQ(g.e->Lesehinweise,
                  std::vector<std::string>{
                      u8"Einstellungen.ini, Zeile 4: An Zeichen 29 steht U+2265, das Windows-1252 "
                      u8"nicht kennt; das Programm liest dort \"?\"."_ansi});
    }
    // Cut off before the third key, whose sign has no Windows-1252 form. What remains converts
    // without loss and must give no notes.
    const Geladen twin(Utf8ZuAnsi(datei.substr(0, datei.find("Rueck"))));
    EXPECT_EQ(twin.e->EigeneEinheit, u8"Wache Süd"_ansi);
    EXPECT_TRUE(twin.e->Lesehinweise.empty());
}
