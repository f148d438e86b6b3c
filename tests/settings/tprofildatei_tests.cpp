/*
 * Checks TProfilDatei, the reader and writer of INI files underneath the settings, against real
 * files in temporary directories. Small helpers put a given text into a file, run one read or
 * write and hand back the value or the resulting bytes. Reading looks only at the first section
 * and the first key of a name, ignoring case; writing changes one line and leaves the others as
 * they are. Each write goes to disk at once, and files that cannot be read or written raise
 * errors.
 */
#include "common/fehler.h"
#include "common/text.h"
#include "settings/tprofildatei.h"
#include "testhilfe.h"

#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

// Reads one value from a file holding Inhalt. The result tells a missing key (nullopt) from a key
// with an empty value (""), a difference the fallback readers hide.
std::optional<std::string> WertAus(const std::string& Inhalt, const char* Abschnitt,
                                   const char* Schluessel)
{
    TTestVerzeichnis dir;
    dir.Schreiben("t.ini", Inhalt);
    return TProfilDatei(dir.Datei("t.ini")).Wert(Abschnitt, Schluessel);
}

// The file's bytes after one write on a file that held Vorher.
std::string NachSchreiben(const std::string& Vorher,
                          const std::function<void(TProfilDatei&)>& Schreiben)
{
    TTestVerzeichnis dir;
    // An empty Vorher means that no file exists, so these cases also check that a write creates
    // it.
    if (!Vorher.empty())
        dir.Schreiben("t.ini", Vorher);
    TProfilDatei ini(dir.Datei("t.ini"));
    Schreiben(ini);
    // Read from the disk and not through ini, so text held only in memory would not pass.
    return dir.Lesen("t.ini");
}

// A directory is listed in no fixed order, so comparing the result directly suits a single
// expected file; more names would need sorting first.
std::vector<std::string> DateienIn(const std::string& Verzeichnis)
{
    std::vector<std::string> namen;
    for (const auto& e : std::filesystem::directory_iterator(Verzeichnis))
        namen.push_back(e.path().filename().string());
    return namen;
}

} // namespace

TEST(TProfilDatei, ReadsValuesTheWayWindowsDoes)
{
    struct Fall {
        std::string Inhalt;
        std::string Abschnitt;
        std::string Schluessel;
        std::optional<std::string> Erwartet;
    };
    // Of two equal keys the first counts, and of two equal sections only the first is searched, so
    // x in the second [A] is not found. A line without "=" is no key, a header without "]" opens
    // no section, and a last line without a line end is still read. Ignoring case includes
    // umlauts.
    const Fall faelle[] = {
        {"[QMX]\r\nBildDPI=96\r\n", "qmx", "BILDDPI", "96"},
        {"[Drucker]\r\n0=2=1\r\n", "Drucker", "0", "2=1"},
        {"[A]\r\n  Baud   =  19200 \t\r\n", "A", "Baud", "19200"},
        {" [ A ] \nk=v\n", "a", "K", "v"},
        {"[A]\nk=erster\nK=zweiter\n", "A", "k", "erster"},
        {"[A]\nk=eins\n[A]\nk=zwei\nx=y\n", "A", "x", std::nullopt},
        {"[A]\nk=\n", "A", "k", ""},
        {"[A]\nk\n", "A", "k", std::nullopt},
        {";[A]\n[B]\n;k=1\nk=2\n", "B", "k", "2"},
        {"k=1\n[A]\n", "A", "k", std::nullopt},
        {"[A]\nk=1\n[B]\n", "B", "k", std::nullopt},
        {"[A\nk=1\n", "A", "k", std::nullopt},
        {u8"[Ärger]\nStraße=Grüße\n"_ansi, u8"äRGER"_ansi, u8"STRAßE"_ansi, u8"Grüße"_ansi},
        {"[A]\r\nk=ohne Zeilenende", "A", "k", "ohne Zeilenende"},
        {"", "A", "k", std::nullopt},
    };
    for (const auto& f : faelle)
        EXPECT_EQ(WertAus(f.Inhalt, f.Abschnitt.c_str(), f.Schluessel.c_str()), f.Erwartet)
            << f.Inhalt;
}

// The line of a key is the line Wert reads, so a finding about a value points at the line
// the program took it from.
TEST(TProfilDatei, NamesTheLineOfTheKeyItReads)
{
    TTestVerzeichnis dir;
    dir.Schreiben("t.ini", "; Kopf\r\n[Drucker]\r\n0=1\r\n\r\n;1=9\r\n 1 = 2 \r\nk\r\n"
                           "0=3\n[qmx]\nA=1\n[DRUCKER]\n2=1\n[B]\nx=1");
    const TProfilDatei ini(dir.Datei("t.ini"));
    const struct {
        const char* Abschnitt;
        const char* Schluessel;
        int Zeile;
    } faelle[] = {
        {"drucker", "0", 3}, {"Drucker", "1", 6}, {"QMX", "a", 10}, {"Drucker", "2", 0},
        {"B", "x", 14},      {"B", "y", 0},       {"C", "x", 0},
    };
    for (const auto& f : faelle) {
        EXPECT_EQ(ini.Zeile(f.Abschnitt, f.Schluessel), f.Zeile)
            << f.Abschnitt << " " << f.Schluessel;
        EXPECT_EQ(ini.Wert(f.Abschnitt, f.Schluessel).has_value(), f.Zeile != 0);
    }
    std::vector<std::pair<std::string, int>> drucker;
    for (const auto& s : ini.SchluesselZeilen("DRUCKER"))
        drucker.emplace_back(s.Name, s.Zeile);
    EXPECT_EQ(drucker, (std::vector<std::pair<std::string, int>>{{"0", 3}, {"1", 6}, {"0", 8}}));
    EXPECT_TRUE(ini.SchluesselZeilen("C").empty());
    EXPECT_EQ(ini.Zahl("Drucker", "1"), 2);
    EXPECT_EQ(ini.Zahl("B", "y"), std::nullopt);
}

TEST(TProfilDatei, ReadsIntegersAndBooleansWithFallback)
{
    // A number has to fill the whole value and fit into 32 bits: "12 ms" and 4294967296 (2 to the
    // power of 32) give the fallback instead of 12 or a wrapped 0. A switch is false only for 0;
    // text that is no number gives its fallback.
    struct Fall {
        const char* Wert;
        std::int32_t Zahl;
        bool Schalter;
    };
    // Fallbacks are 7 and true.
    const Fall faelle[] = {
        {"96", 96, true},
        {"0x60", 96, true},
        {"$60", 96, true},
        {"0X1f", 31, true},
        {"-1", -1, true},
        {"0", 0, false},
        {"2", 2, true},
        {"ja", 7, true},
        {"abc", 7, true},
        {"", 7, true},
        {"12 ms", 7, true},
        {"4294967296", 7, true},
        {"2147483647", 2147483647, true},
    };
    for (const auto& f : faelle) {
        TTestVerzeichnis dir;
        dir.Schreiben("t.ini", std::string("[A]\r\nk=") + f.Wert + "\r\n");
        const TProfilDatei ini(dir.Datei("t.ini"));
        EXPECT_EQ(ini.LiesZahl("A", "k", 7), f.Zahl) << f.Wert;
        EXPECT_EQ(ini.LiesSchalter("A", "k", true), f.Schalter) << f.Wert;
        // An absent key gives the fallback just as an unreadable value does.
        EXPECT_EQ(ini.LiesZahl("A", "fehlt", 7), 7);
    }
}

TEST(TProfilDatei, WritesInPlaceAtSectionEndOrAsNewSection)
{
    struct Fall {
        std::string Vorher;
        std::string Abschnitt;
        std::string Schluessel;
        std::string Wert;
        std::string Nachher;
    };
    // Added lines end in "\r\n" even in a file that uses "\n", while a replaced line keeps its own
    // ending. If the last line has no end, it gets one before a new section follows. In the last
    // case each "\r" and "\n" turns into one blank, hence two blanks before "[B]" and one before
    // "x=1".
    const Fall faelle[] = {
        // Replaced in place; the key keeps its spelling, every other line its bytes.
        {"; Kopf\n\n[qmx]\n  bilddpi = 92 \nX=1\n", "QMX", "BildDPI", "96",
         "; Kopf\n\n[qmx]\nbilddpi=96\nX=1\n"},
        {"[A]\r\nk=1\r\nk=2\r\n", "A", "K", "3", "[A]\r\nk=3\r\nk=2\r\n"},
        // Appended after the section's last key, before blank lines and comments.
        {"[A]\nx=1\n\n; zu B\n[B]\ny=2\n", "A", "k", "v", "[A]\nx=1\nk=v\r\n\n; zu B\n[B]\ny=2\n"},
        {"[A]\n[B]\n", "A", "k", "v", "[A]\nk=v\r\n[B]\n"},
        // A new section goes to the end of the file.
        {"[A]\nx=1", "B", "k", "v", "[A]\nx=1\r\n[B]\r\nk=v\r\n"},
        {"", "QMX", "Feuerwehr", "", "[QMX]\r\nFeuerwehr=\r\n"},
        // A printer entry keeps its own "="; bytes pass unchanged.
        {"[Drucker]\r\n", "Drucker", "0", "2=1", "[Drucker]\r\n0=2=1\r\n"},
        {"", "QMX", "Feuerwehr", u8"FF Mühle"_ansi, u8"[QMX]\r\nFeuerwehr=FF Mühle\r\n"_ansi},
        // A line break in a value cannot start a line of its own.
        {"", "A", "k", "eins\r\n[B]\nx=1", "[A]\r\nk=eins  [B] x=1\r\n"},
    };
    for (const auto& f : faelle) {
        const std::string nachher = NachSchreiben(f.Vorher, [&](TProfilDatei& ini) {
            ini.SchreibeText(f.Abschnitt, f.Schluessel, f.Wert);
        });
        EXPECT_EQ(nachher, f.Nachher) << f.Vorher;
    }
}

TEST(TProfilDatei, ErasesEverySectionOfTheNameUpToTheNext)
{
    struct Fall {
        const char* Vorher;
        const char* Nachher;
    };
    // Comments and blank lines up to the next header go with the section. Erasing covers all
    // sections of the name, whereas reading uses only the first; otherwise an old second section
    // would become the one that is read.
    const Fall faelle[] = {
        {"[A]\nx=1\n[Drucker]\n0=1\n; Kommentar\n\n[B]\ny=2\n", "[A]\nx=1\n[B]\ny=2\n"},
        {"[drucker]\n0=1\n[A]\nx=1\n[DRUCKER]\n1=1", "[A]\nx=1\n"},
        {"[A]\nx=1\n", "[A]\nx=1\n"},
    };
    for (const auto& f : faelle)
        EXPECT_EQ(
            NachSchreiben(f.Vorher, [](TProfilDatei& ini) { ini.LoescheAbschnitt("Drucker"); }),
            f.Nachher)
            << f.Vorher;
}

TEST(TProfilDatei, EveryWriteReachesTheFileAtOnce)
{
    TTestVerzeichnis dir;
    TProfilDatei ini(dir.Datei("t.ini"));
    // Creating the object does not touch the disk; the first write creates the file.
    EXPECT_FALSE(std::filesystem::exists(dir.Datei("t.ini")));
    ini.SchreibeZahl("A", "n", -5);
    EXPECT_EQ(dir.Lesen("t.ini"), "[A]\r\nn=-5\r\n");
    ini.SchreibeSchalter("A", "b", false);
    EXPECT_EQ(dir.Lesen("t.ini"), "[A]\r\nn=-5\r\nb=0\r\n");
    // A new object has to see the value, so it cannot come from the state of the first one.
    EXPECT_EQ(TProfilDatei(dir.Datei("t.ini")).LiesZahl("A", "n", 0), -5);
    // No temporary file is left behind.
    EXPECT_EQ(DateienIn(dir.Pfad()), std::vector<std::string>{"t.ini"});
}

TEST(TProfilDatei, KeepsPermissionsAndFollowsALink)
{
    TTestVerzeichnis dir;
    dir.Schreiben("echt.ini", "[A]\nx=1\n");
    ::chmod(dir.Datei("echt.ini").c_str(), 0640);
    // The settings file may be a link. The write has to go to its target: replacing the name t.ini
    // itself would leave a regular file there and the old content in echt.ini.
    std::filesystem::create_symlink(dir.Datei("echt.ini"), dir.Datei("t.ini"));
    TProfilDatei(dir.Datei("t.ini")).SchreibeText("A", "x", "2");
    EXPECT_TRUE(std::filesystem::is_symlink(dir.Datei("t.ini")));
    EXPECT_EQ(dir.Lesen("echt.ini"), "[A]\nx=2\n");
    struct stat st {};
    ::stat(dir.Datei("echt.ini").c_str(), &st);
    // The mask strips the file type and leaves the permission bits. A file created anew with
    // default rights would not keep 0640.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
}

TEST(TProfilDatei, AFileThatCannotBeWrittenRaisesAndStaysAsItWas)
{
    TTestVerzeichnis dir;
    dir.Schreiben("nurlesen.ini", "[A]\nx=1\n");
    ::chmod(dir.Datei("nurlesen.ini").c_str(), 0444);
    dir.Schreiben("datei", "");
    // A read-only file, and a directory that cannot exist because its parent is a file:
    // both hold for root as well.
    for (const std::string name : {"nurlesen.ini", "datei/t.ini"}) {
        // Creating the object raises nothing in either case; the error comes with the write and
        // names the path as it was given.
        TProfilDatei ini(dir.Datei(name));
        try {
            ini.SchreibeText("A", "x", "2");
            ADD_FAILURE() << name;
        } catch (const EIniFileException& e) {
            EXPECT_EQ(e.Message(), "In " + dir.Datei(name) + " kann nicht geschrieben werden");
        }
    }
    // Erasing is a write as well and has to fail the same way, even though the section exists.
    EXPECT_THROW(TProfilDatei(dir.Datei("nurlesen.ini")).LoescheAbschnitt("A"), EIniFileException);
    EXPECT_EQ(dir.Lesen("nurlesen.ini"), "[A]\nx=1\n");
}

TEST(TProfilDatei, AFileThatCannotBeReadRaisesInsteadOfReadingEmpty)
{
    TTestVerzeichnis dir;
    // A directory under the file's name exists but cannot be read as a file, not even by root,
    // which removing the read permission would not ensure.
    std::filesystem::create_directory(dir.Datei("t.ini"));
    TProfilDatei ini(dir.Datei("t.ini"));
    // Returning the fallback here would make an unreadable file look like an empty one, so each
    // kind of read raises.
    EXPECT_THROW(ini.LiesText("A", "x", ""), EFOpenError);
    EXPECT_THROW(ini.Zeile("A", "x"), EFOpenError);
    EXPECT_THROW(ini.SchluesselZeilen("A"), EFOpenError);
    // Writing over a file it could not read would lose that file's other keys.
    EXPECT_THROW(ini.SchreibeText("A", "x", "1"), EIniFileException);
}
