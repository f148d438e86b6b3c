/*
 * Loads keyword tables from given bytes and checks the rows, the search for one keyword with Finde
 * and the search through alternatives separated by "#" with FindeErstes. The constructor reads the
 * file, so the file and any changed setting must be in place before it runs. Both searches return
 * a pointer to the table's own element or nullptr, which lets the tests tell by address which row
 * was found. Given a reporter, the constructor also reports control characters in output codes.
 */
#include "common/fehler.h"
#include "common/text.h"
#include "reference/tstichwortinfo.h"
#include "settings/teinstellungen.h"
#include "testhilfe.h"

#include <gtest/gtest.h>

namespace {

// The four columns as plain values, so that a row can be compared with a braced list in one step.
struct TZeile {
    std::string Stichwort, Meldung, Ausrueckeordnung, AusgangCode;
    bool operator==(const TZeile&) const = default;
};

const std::string Tueroeffnung = u8"TH Türöffnung"_ansi;

// googletest finds this by argument-dependent lookup, so it must stay in the namespace of TZeile;
// without it a failure would show raw bytes instead of the columns.
void PrintTo(const TZeile& Z, std::ostream* Aus)
{
    *Aus << "{" << Z.Stichwort << "|" << Z.Meldung << "|" << Z.Ausrueckeordnung << "|"
         << Z.AusgangCode << "}";
}

TZeile AlsZeile(const TStichwortElement& E)
{
    return {E.Stichwort, E.Meldung, E.Ausrueckeordnung, E.AusgangCode};
}

// A keyword table read from the given bytes as the program directory's StichwortInfo.txt.
class StichwortTabelle : public ::testing::Test {
protected:
    std::unique_ptr<TStichwortInfo> Laden(const std::string& Inhalt)
    {
        m_verzeichnis.Schreiben("StichwortInfo.txt", Inhalt);
        TEinstellungen einstellungen(m_verzeichnis.Pfad());
        return std::make_unique<TStichwortInfo>(einstellungen);
    }
    TTestVerzeichnis m_verzeichnis;
};

} // namespace

TEST_F(StichwortTabelle, ReadsEveryLineAsARowAndRepeatsTheLastFieldForMissingColumns)
{
    const auto tabelle = Laden(Fixture("stichwort_beispiel.txt"));
    ASSERT_EQ(tabelle->Anzahl(), 8);
    // Element i is line i + 1 of the file, because an empty line is kept as a row of four empty
    // fields. A short row such as F1 ends up with its message text as output code too.
    const TZeile erwartet[] = {
        {"F2", "Feuer mittel", "LF 1, TLF 2", "12"},
        {"F1", "Feuer klein", "Feuer klein", "Feuer klein"},
        {"F9", "F9", "F9", "F9"},
        {"", "", "", ""},
        {Tueroeffnung, "Person in Not", "LF 1, DLK", "26"},
        {"f2", "Zweites F2", "TLF 2", "99"},
        {"X", "Unklare Lage", "ELW", "01"},
        {"ABC1", "Gefahrstoff", "LF 1", "31"},
    };
    for (int i = 0; i < tabelle->Anzahl(); ++i)
        EXPECT_EQ(AlsZeile(tabelle->Element(i)), erwartet[i]) << "Zeile " << i + 1;
}

TEST_F(StichwortTabelle, FindeFoldsOnlyAsciiLettersAndReturnsTheFirstRow)
{
    const auto tabelle = Laden(Fixture("stichwort_beispiel.txt"));
    struct Fall {
        std::string stichwort;
        int zeile; // -1: none
    };
    // Nothing is trimmed, so a blank before or after the keyword already prevents a match. The
    // empty keyword is an ordinary one and finds the empty line at index 3.
    const Fall faelle[] = {
        {"F2", 0},
        {"f2", 0}, // the later "f2" row is never found
        {"F2 ", -1},
        {" F2", -1},
        {u8"th türöffnung"_ansi, 4},
        {u8"TH TÜröffnung"_ansi, -1}, // upper-case umlaut differs
        {"", 3},
        {"F3", -1},
        {"abc1", 7},
    };
    for (const Fall& f : faelle) {
        const TStichwortElement* gefunden = tabelle->Finde(f.stichwort);
        // Element raises an error for -1, so that case becomes nullptr before the call. Comparing
        // addresses also shows that Finde returns the table's own element and not a copy.
        const TStichwortElement* erwartet = f.zeile < 0 ? nullptr : &tabelle->Element(f.zeile);
        EXPECT_EQ(gefunden, erwartet) << "'" << f.stichwort << "'";
    }
}

TEST_F(StichwortTabelle, FindeErstesTriesTheAlternativesFromTheLeft)
{
    const auto tabelle = Laden(Fixture("stichwort_beispiel.txt"));
    struct Fall {
        std::string text;
        int zeile;
    };
    // The order in the text decides, not the order in the table: "X#F2" finds X at index 6
    // although F2 stands at index 0. In "F2 #F1" the first piece keeps its blank, finds nothing,
    // and F1 at index 1 is taken.
    const Fall faelle[] = {
        {"f2", 0},   {"Y#F2", 0}, {"X#F2", 6},
        {"F2#X", 0}, {"Y#Z", -1}, {"Y#", 3}, // the empty piece finds the empty line
        {"", 3},     {"#F2", 3},  {"F2 #F1", 1},
    };
    for (const Fall& f : faelle) {
        const TStichwortElement* erwartet = f.zeile < 0 ? nullptr : &tabelle->Element(f.zeile);
        EXPECT_EQ(tabelle->FindeErstes(f.text), erwartet) << "'" << f.text << "'";
    }
}

TEST_F(StichwortTabelle, WithoutAnEmptyLineTheEmptyPieceFindsNothing)
{
    const auto tabelle = Laden("F1;a;b;11\r\nF2;c;d;12\r\n");
    EXPECT_EQ(tabelle->FindeErstes("Y#"), nullptr);
    // The search goes on after a piece without a match: Y is unknown, F2 is the second row.
    EXPECT_EQ(tabelle->FindeErstes("Y#F2"), &tabelle->Element(1));
    EXPECT_EQ(tabelle->StichwortListe(), "F1\r\nF2\r\n");
}

TEST_F(StichwortTabelle, AnEmptyFileGivesAnEmptyTable)
{
    // An empty file has no line at all, so even the empty keyword finds nothing, unlike in a file
    // that holds an empty line.
    const auto tabelle = Laden("");
    EXPECT_EQ(tabelle->Anzahl(), 0);
    EXPECT_EQ(tabelle->Finde(""), nullptr);
    EXPECT_EQ(tabelle->FindeErstes("F1"), nullptr);
    EXPECT_EQ(tabelle->StichwortListe(), "");
}

TEST_F(StichwortTabelle, StichwortListeHoldsEveryRowInFileOrder)
{
    const auto tabelle = Laden(Fixture("stichwort_beispiel.txt"));
    // The empty keyword and the repeated "f2" are listed as well, and the last entry also ends in
    // CR LF.
    EXPECT_EQ(tabelle->StichwortListe(),
              "F2\r\nF1\r\nF9\r\n\r\n" + Tueroeffnung + "\r\nf2\r\nX\r\nABC1\r\n");
}

TEST_F(StichwortTabelle, AnIndexOutsideTheListRaisesTheListError)
{
    const auto tabelle = Laden("F1;a;b;11\r\n");
    EXPECT_THROW(tabelle->Element(1), EListError);
    EXPECT_THROW(tabelle->Element(-1), EListError);
}

TEST(StichwortTabelleDatei, AMissingFileRaisesEInOutErrorNamingTheFile)
{
    TTestVerzeichnis verzeichnis;
    TEinstellungen einstellungen(verzeichnis.Pfad());
    // Caught by hand, since the message and the class name are to be examined and not only the
    // type.
    try {
        TStichwortInfo tabelle(einstellungen);
        FAIL() << "no error";
    } catch (const EInOutError& E) {
        EXPECT_NE(E.Message().find(verzeichnis.Datei("StichwortInfo.txt")), std::string::npos)
            << E.Message();
        EXPECT_STREQ(E.ClassName(), "EInOutError");
    }
}

TEST(StichwortTabelleDatei, TheSeparatorComesFromTheSettings)
{
    TTestVerzeichnis verzeichnis;
    verzeichnis.Schreiben("StichwortInfo.txt", "F1|Feuer; klein|TLF|11\r\n");
    TEinstellungen einstellungen(verzeichnis.Pfad());
    // Must be set before the table is constructed, because the lines are split there. With "|" as
    // separator the ";" is plain text and stays in the message.
    einstellungen.Trenner = "|";
    TStichwortInfo tabelle(einstellungen);
    EXPECT_EQ(AlsZeile(tabelle.Element(0)), (TZeile{"F1", "Feuer; klein", "TLF", "11"}));
}

// A table converted back from UTF-8 with an extra CR per line: the device would receive
// "@010011\r\r". Loading says so once, however many rows hold one.
TEST(StichwortTabelleDatei, ControlCharactersInOutputCodesAreReportedOnceAtLoading)
{
    TTestVerzeichnis verzeichnis;
    TEinstellungen einstellungen(verzeichnis.Pfad());
    struct Fall {
        std::string inhalt;
        std::string bericht; // empty: no report
    };
    // The report quotes the first affected row and counts the others: rows 2, 3 and 4 hold a
    // control character, so it names row 2 and adds 2 more. "\x1B" and "14" are separate literals
    // because a hex escape would otherwise take in the digits after it.
    const Fall faelle[] = {
        {"F1;Feuer;TLF;11\r\nF2;Feuer mittel;LF;12\r\n", ""},
        {"F1;Feuer\tklein;TLF;11\r\n", ""}, // only the code reaches the device
        {"F1;Feuer;TLF;11\r\r\n",
         u8"StichwortInfo.txt, Zeile 1: Der Ausgangscode von \"F1\" enthält das Steuerzeichen "
         u8"CR (hex 0D), das Ausgabegerät erhält \"11<CR>\" als Code. melvorad-pruefen "
         u8"dateien nennt jede Stelle."_ansi},
        {"F1;Feuer;TLF;11\r\nF2;a;b;1\t2\r\nF3;c;d;13\r\r\nF4;e;f;\x1B"
         "14\r\n",
         u8"StichwortInfo.txt, Zeile 2: Der Ausgangscode von \"F2\" enthält das Steuerzeichen "
         u8"Tabulator (hex 09), das Ausgabegerät erhält \"1<TAB>2\" als Code (ebenso 2 "
         u8"weitere Zeilen). melvorad-pruefen dateien nennt jede Stelle."_ansi},
    };
    for (const Fall& f : faelle) {
        verzeichnis.Schreiben("StichwortInfo.txt", f.inhalt);
        // A new recorder for each case, so that reports of earlier cases do not add up.
        TMelderAufzeichnung melder;
        const TStichwortInfo tabelle(einstellungen, &melder);
        EXPECT_EQ(melder.Meldungen,
                  f.bericht.empty() ? std::vector<std::string>{} : std::vector{f.bericht})
            << testing::PrintToString(f.inhalt);
        // The same text can be had from a loaded table without a reporter; it is empty when no
        // code holds a control character.
        EXPECT_EQ(SteuerzeichenImCode(tabelle), f.bericht);
    }
    // Without a reporter the table loads as before, the code as it stands.
    verzeichnis.Schreiben("StichwortInfo.txt", "F1;Feuer;TLF;11\r\r\n");
    EXPECT_EQ(TStichwortInfo(einstellungen).Element(0).AusgangCode, "11\r");
}
