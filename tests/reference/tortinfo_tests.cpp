/*
 * Follows the place table from its bytes to an answer: TOrtInfo reads town lines and rows, and
 * Finde gathers the notes, approach and hydrants of the rows that match a town and a street with
 * its house number. A row carries the indexes, into OrtNamen, of the towns named above it, so the
 * order of lines in the file decides where a row applies. The later tests take the parts of a
 * match by themselves: the house-number list, the cut between street and number, and the
 * comparison of spellings.
 */
#include "common/fehler.h"
#include "common/text.h"
#include "reference/tortinfo.h"
#include "settings/teinstellungen.h"
#include "testhilfe.h"

#include <gtest/gtest.h>

// Found by argument-dependent lookup, so beside the struct's namespace.
void PrintTo(const TOrtErgebnis& E, std::ostream* Aus)
{
    *Aus << "{" << testing::PrintToString(E.Hinweise) << ", " << testing::PrintToString(E.Anfahrt)
         << ", " << testing::PrintToString(E.Hydranten) << "}";
}

namespace {

// A place table read from the given bytes as the program directory's OrtInfo.txt.
class OrtTabelle : public ::testing::Test {
protected:
    // The settings end with this call while the table lives on, so the table has to hold
    // everything it needs once it is constructed.
    std::unique_ptr<TOrtInfo> Laden(const std::string& Inhalt)
    {
        m_verzeichnis.Schreiben("OrtInfo.txt", Inhalt);
        TEinstellungen einstellungen(m_verzeichnis.Pfad());
        return std::make_unique<TOrtInfo>(einstellungen);
    }
    TTestVerzeichnis m_verzeichnis;
};

const std::string Muehlenweg = u8"H2 Ecke Mühlenweg"_ansi;

} // namespace

TEST_F(OrtTabelle, TheWorkedExample)
{
    const auto tabelle = Laden(Fixture("ort_beispiel.txt"));
    struct Fall {
        std::string ort, strasse;
        TOrtErgebnis erwartet;
    };
    // {} stands for three empty texts, the answer when no row matches. Number 21b finds its row in
    // the long street and 20 does not. The last case shows that letter case and surrounding blanks
    // or tabs do not count, and that "am markt" without a number finds the same row as "Am Markt
    // 7".
    const Fall faelle[] = {
        {"Neuhof",
         "Am Markt 7",
         {u8"Zufahrt über Kirchgasse"_ansi, u8"Von Norden über Hafenweg"_ansi, "H1 vor Nr. 3"}},
        {"Neuhof", "Lange Strasse 21b", {"", "", Muehlenweg}},
        {"Neuhof", u8"Lange Straße 20"_ansi, {}},
        {"Altdorf", "Dorfstrasse 4", {u8"Schmale Brücke"_ansi, "", "H5 am Dorfplatz"}},
        {"Neuhof", u8"Dorfstraße 4"_ansi, {u8"Schmale Brücke"_ansi, "", "H5 am Dorfplatz"}},
        {"Birkenau", "Lange Strasse 21b", {}}, // that row was read before Birkenau came
        {"Neustadt", "Am Markt 7", {}},
        {"NEUHOF",
         "  am markt\t",
         {u8"Zufahrt über Kirchgasse"_ansi, u8"Von Norden über Hafenweg"_ansi, "H1 vor Nr. 3"}},
    };
    for (const Fall& f : faelle)
        EXPECT_EQ(tabelle->Finde(f.ort, f.strasse), f.erwartet) << f.ort << " / " << f.strasse;
    EXPECT_EQ(tabelle->OrtNamen, (std::vector<std::string>{"Neuhof", "Altdorf", "Birkenau"}));
    // A new town line adds to the towns before it instead of replacing them: this row stands below
    // all three and applies to Neuhof (0), Altdorf (1) and Birkenau (2).
    EXPECT_EQ(tabelle->Element(2).Orte, (TOrte{0, 1, 2}));
}

TEST_F(OrtTabelle, TownLinesAndRowsAsTheyAreRead)
{
    const auto tabelle = Laden(Fixture("ort_lesen.txt"));
    // A town named again gets no second entry here; its old index is appended to the list once
    // more, which is why rows below hold 0 or 4 twice. Moor-Rege and Moorrege remain two entries,
    // although a search takes them for the same name.
    EXPECT_EQ(tabelle->OrtNamen,
              (std::vector<std::string>{"Neuhof", "Moor-Rege", "", "Moorrege", u8"ÄUSSERE"_ansi}));
    struct Zeile {
        std::string strasse, hausnummern, hinweise, anfahrt, hydranten;
        TOrte orte;
    };
    // Town lines give no row of their own. A blank before "[" or after "]" turns a town line into
    // a plain row, and no town is added: both such rows still carry only {0}. Missing columns
    // repeat the last one present, so "Kurz" fills all five fields and "Anfahrt B" also becomes
    // the hydrants text.
    const Zeile erwartet[] = {
        {"Vorweg", "", "Vor der ersten Ortszeile", "", "", {}},
        {" [Altdorf]", " [Altdorf]", " [Altdorf]", " [Altdorf]", " [Altdorf]", {0}},
        {"[Birkenau] ", "[Birkenau] ", "[Birkenau] ", "[Birkenau] ", "[Birkenau] ", {0}},
        {"Am Markt", "", "A", "", "", {0, 0, 1, 2}},
        {"Am Markt", "", "B", "Anfahrt B", "Anfahrt B", {0, 0, 1, 2}},
        {"Am Markt ", "", "Nie", "", "", {0, 0, 1, 2}},
        {"Kurz", "Kurz", "Kurz", "Kurz", "Kurz", {0, 0, 1, 2, 3, 4}},
        {"Lang", "", "H", "A", "Y", {0, 0, 1, 2, 3, 4}},
        {"", "", "", "", "", {0, 0, 1, 2, 3, 4, 4}},
        {"Ende", "", "E", "", "", {0, 0, 1, 2, 3, 4, 4}},
    };
    // Stops here on a wrong count, because the loop also uses i to index erwartet.
    ASSERT_EQ(tabelle->Anzahl(), int(std::size(erwartet)));
    for (int i = 0; i < tabelle->Anzahl(); ++i) {
        const TOrtElement& e = tabelle->Element(i);
        const Zeile& z = erwartet[i];
        EXPECT_EQ(std::tie(e.Strasse, e.Hausnummern, e.Hinweise, e.Anfahrt, e.Hydranten, e.Orte),
                  std::tie(z.strasse, z.hausnummern, z.hinweise, z.anfahrt, z.hydranten, z.orte))
            << "Zeile " << i;
    }
}

TEST_F(OrtTabelle, AllMatchingRowsContributeInFileOrder)
{
    const auto tabelle = Laden(Fixture("ort_lesen.txt"));
    struct Fall {
        std::string ort, strasse;
        TOrtErgebnis erwartet;
    };
    // Texts of several matching rows are joined with CR LF, and empty ones are left out: the notes
    // become "A\r\nB", but the approach is just "Anfahrt B", since the first row has none. The row
    // "Am Markt " with the note "Nie" never contributes, as its trailing blank is kept and
    // compared.
    const Fall faelle[] = {
        {"Neuhof", "Am Markt 7", {"A\r\nB", "Anfahrt B", "Anfahrt B"}},
        {"Moorrege", "Am Markt", {"A\r\nB", "Anfahrt B", "Anfahrt B"}}, // finds Moor-Rege
        {"", "Am Markt", {"A\r\nB", "Anfahrt B", "Anfahrt B"}},         // the empty town name
        {"Neuhof", "Vorweg", {}},     // before the first town line
        {"Neuhof", " [Altdorf]", {}}, // the street text is trimmed, the row is not
        {"Altdorf", "Am Markt", {}},  // no town line named it
        {"Neuhof", "Kurz", {}},       // its house-number list is "Kurz"
        {u8"Äussere"_ansi, "Ende 1", {"E", "", ""}},
        {u8"äussere"_ansi, "Ende 1", {"E", "", ""}}, // one town in either letter case
        {"Neuhof", "12", {}}, // only a number: the empty line matches, adds nothing
    };
    for (const Fall& f : faelle)
        EXPECT_EQ(tabelle->Finde(f.ort, f.strasse), f.erwartet) << f.ort << " / " << f.strasse;
}

TEST_F(OrtTabelle, CapitalsAsControlCentresSendThemFindTheRow)
{
    const auto tabelle = Laden(
        u8"[Neuhof]\r\nBrückenstraße;1-9;Brücke;;\r\nÖlmühle;;Mühle;;\r\n[Überlingen]\r\nÄußere Straße;;Außen;;\r\n"_ansi);
    struct Fall {
        std::string ort, strasse;
        std::string hinweise;
    };
    // Folding serves the comparison only; the notes come back as the table spells them. Number 3
    // lies in 1-9 and 10 does not, so the right street alone is not enough.
    const Fall faelle[] = {
        {"NEUHOF", u8"BRÜCKENSTRASSE 3"_ansi, u8"Brücke"_ansi},
        {"Neuhof", "BRUECKENSTRASSE 3", u8"Brücke"_ansi},
        {"Neuhof", u8"BRÜCKENSTRASSE 10"_ansi, ""}, // the house number still counts
        {"Neuhof", u8"ÖLMÜHLE 1"_ansi, u8"Mühle"_ansi},
        {"Neuhof", "Oelmuehle 1", u8"Mühle"_ansi},
        {u8"ÜBERLINGEN"_ansi, u8"ÄUSSERE STRASSE 2"_ansi, u8"Außen"_ansi},
        {"Ueberlingen", "aeussere strasse 2", u8"Außen"_ansi},
    };
    for (const Fall& f : faelle)
        EXPECT_EQ(tabelle->Finde(f.ort, f.strasse).Hinweise, f.hinweise)
            << f.ort << " / " << f.strasse;
}

TEST_F(OrtTabelle, EmptyFilesAndFilesWithoutTownsFindNothing)
{
    // A row without a town line above it has no town index, so even the empty town name does not
    // find it.
    for (const std::string inhalt : {"", "Am Markt;;Hinweis;Anfahrt;Hydrant\r\n"}) {
        const auto tabelle = Laden(inhalt);
        EXPECT_EQ(tabelle->Finde("", "Am Markt"), TOrtErgebnis{});
        EXPECT_EQ(tabelle->Finde("Neuhof", "Am Markt"), TOrtErgebnis{});
    }
}

TEST_F(OrtTabelle, AnIndexOutsideTheListRaisesTheListError)
{
    // The town line does not count as an element: these two lines give one row, index 0, and 1 is
    // already outside.
    const auto tabelle = Laden("[A]\r\nx\r\n");
    EXPECT_NO_THROW(tabelle->Element(0));
    EXPECT_THROW(tabelle->Element(1), EListError);
}

TEST(OrtTabelleDatei, AMissingFileRaisesEInOutError)
{
    TTestVerzeichnis verzeichnis;
    TEinstellungen einstellungen(verzeichnis.Pfad());
    // The settings accept a directory without tables; the error comes only when the table is
    // constructed, because the constructor reads the file.
    EXPECT_THROW(TOrtInfo tabelle(einstellungen), EInOutError);
}

TEST(TOrtElement, HouseNumberItems)
{
    // An entry without a hyphen is compared as text, so 40 does not accept 40a. In a range a
    // missing number counts as 0: "-5" and "0-3" therefore accept a street without a house number,
    // but "0a-3" does not, since its lower end has a letter.
    struct Fall {
        std::string eintrag;
        std::vector<std::string> passt, passtNicht;
    };
    // A range compares the number first and then the letter, with no letter coming before A: 1-19
    // accepts 7b and 19 but not 19a. An upper end without a number takes the lower one's, so 21a-c
    // ends at 21c. If both ends have the same number and the upper has no letter, all letters fit,
    // as 5z does in 5-5. A trailing comma adds an empty entry, which accepts a missing number.
    const Fall faelle[] = {
        {"1-19", {"1", "1a", "7", "7b", "19"}, {"0", "19a", "20", ""}},
        {"21a-c", {"21a", "21b", "21c", "21 B"}, {"21", "21d", "22"}},
        {"3b-7", {"3b", "3c", "4", "7"}, {"3", "3a", "7a"}},
        {"5-5", {"5", "5a", "5z"}, {"4", "6"}},
        {"5-", {"5", "5a", "5z"}, {"4", "6"}},
        {"40", {"40"}, {"40a", "40A", "4 0", "4"}},
        {"2, 4", {"2"}, {"4", " 4"}},
        {"1-19,", {"", "3"}, {"20"}},
        {"-5", {"", "0", "5"}, {"6"}},
        {"0-3", {"", "3"}, {"4"}},
        {"0a-3", {"0b", "3"}, {""}},
        {"19-1", {}, {"1", "10", "19"}},
        {"12/1", {"12/1"}, {"12", "1"}},
    };
    for (const Fall& f : faelle) {
        TOrtElement zeile;
        zeile.Strasse = u8"Lange Straße"_ansi;
        zeile.Hausnummern = f.eintrag;
        // Row and message spell the street differently, so each case also passes through the
        // spelling comparison. With an empty nr the text ends in a blank, which must not spoil the
        // match.
        for (const std::string& nr : f.passt)
            EXPECT_TRUE(zeile.PasstStrasse("Lange Strasse " + nr)) << f.eintrag << " / " << nr;
        for (const std::string& nr : f.passtNicht)
            EXPECT_FALSE(zeile.PasstStrasse("Lange Strasse " + nr)) << f.eintrag << " / " << nr;
    }
}

TEST(TOrtElement, TheStreetNameEndsAtTheFirstDigit)
{
    // The message is cut before its first digit: "Am 1. Mai 3" gives the street "Am", and the
    // empty number list of this row accepts the rest. The other row keeps the 1 in its name and
    // cannot equal a name that was cut before a digit.
    TOrtElement am;
    am.Strasse = "Am";
    TOrtElement maitag;
    maitag.Strasse = "Am 1. Mai";
    EXPECT_TRUE(am.PasstStrasse("Am 1. Mai 3"));
    EXPECT_FALSE(maitag.PasstStrasse("Am 1. Mai 3"));
    // A row as constructed has an empty street name. It matches "12", where nothing stands before
    // the first digit, and the empty text, but no named street.
    TOrtElement leer;
    EXPECT_TRUE(leer.PasstStrasse("12"));
    EXPECT_TRUE(leer.PasstStrasse(""));
    EXPECT_FALSE(leer.PasstStrasse("Am Markt"));
    TOrtElement hatOrte;
    hatOrte.Orte = {2, 0};
    EXPECT_TRUE(hatOrte.HatOrt(0));
    EXPECT_FALSE(hatOrte.HatOrt(1));
    EXPECT_FALSE(hatOrte.HatOrt(-1));
}

TEST(GleicheSchreibweise, SpellingsThatCountAsEqual)
{
    struct Fall {
        std::string a, b;
        bool gleich;
    };
    // A hyphen is dropped and not turned into a blank, so "Moor-Rege" equals "Moorrege", "-"
    // equals the empty text, and "Am-Deich" differs from "Am Deich". Blanks count, also at the
    // end, and "ie" is the same as "i".
    const Fall faelle[] = {
        {"Muehlenweg", u8"Mühlenweg"_ansi, true},
        {"STRASSE", u8"Straße"_ansi, true},
        {"Baeckerstrasse", u8"Bäckerstraße"_ansi, true},
        {"Wiesenweg", "Wisenweg", true},
        {"Moor-Rege", "Moorrege", true},
        {"Am-Deich", "Am Deich", false},
        {u8"Äußere Straße"_ansi, u8"äußere straße"_ansi, true},
        {u8"Äußere"_ansi, u8"Äußere"_ansi, true},
        {"Schloss", u8"Schloß"_ansi, true},
        // Capitals as control centres send them: every letter's case is folded first.
        {"Oelmuehle", u8"Ölmühle"_ansi, true},
        {u8"ÖLMÜHLE"_ansi, u8"Ölmühle"_ansi, true},
        {"OELMUEHLE", u8"Ölmühle"_ansi, true},
        {u8"BRÜCKENSTRASSE"_ansi, u8"Brückenstraße"_ansi, true},
        {"BRUECKENSTRASSE", u8"Brückenstraße"_ansi, true},
        {u8"ÀÁÂÃÅÆÇÈÉÊËÌÍÎÏÐÑÒÓÔÕØÙÚÛÝÞ"_ansi, u8"àáâãåæçèéêëìíîïðñòóôõøùúûýþ"_ansi, true},
        {u8"ŠŒŽŸ"_ansi, u8"šœžÿ"_ansi, true}, // Š Œ Ž Ÿ
        {u8"×"_ansi, u8"÷"_ansi, false},      // × and ÷ are no letters
        {u8"Straße"_ansi, u8"STRAßE"_ansi, true},
        {"Am Markt", "Am Markt ", false},
        {"", "-", true},
    };
    // Both orders are tried, because the result must not depend on which side comes from the
    // table.
    for (const Fall& f : faelle) {
        EXPECT_EQ(GleicheSchreibweise(f.a, f.b), f.gleich) << f.a << " / " << f.b;
        EXPECT_EQ(GleicheSchreibweise(f.b, f.a), f.gleich) << f.b << " / " << f.a;
    }
    // Traced: the capital becomes small, "ae" becomes "ä", "ck" becomes "kk" and "ss" becomes "ß".
    // The result is a form for comparing, not a spelling to show.
    EXPECT_EQ(Schreibweise("Baeckerstrasse"), u8"bäkkerstraße"_ansi);
}

TEST(ZerlegeHausnummer, NumberAndUpperCaseLetter)
{
    struct Fall {
        std::string text;
        int nummer;
        char buchstabe;
    };
    // Blanks are dropped wherever they stand, so " 1 9 " is 19. One ASCII letter at the end is
    // split off and the rest must be digits only: "12ab" yields B, but "12a" is no number and
    // gives 0. A value beyond the int range also gives 0; 2147483647 is the last that fits.
    const Fall faelle[] = {
        {"21b", 21, 'B'}, {"12 a", 12, 'A'},     {"40A", 40, 'A'},
        {"007", 7, 0},    {"12/1", 0, 0},        {"12-14", 0, 0},
        {"", 0, 0},       {"   ", 0, 0},         {"c", 0, 'C'},
        {" 1 9 ", 19, 0}, {"99999999999", 0, 0}, {u8"5ä"_ansi, 0, 0},
        {"+5", 0, 0},     {"12ab", 0, 'B'},      {"2147483647", 2147483647, 0},
    };
    for (const Fall& f : faelle) {
        // No case expects these start values, so an output parameter left unwritten makes the test
        // fail.
        int nummer = -1;
        char buchstabe = 'x';
        ZerlegeHausnummer(f.text, nummer, buchstabe);
        EXPECT_EQ(nummer, f.nummer) << "'" << f.text << "'";
        EXPECT_EQ(buchstabe, f.buchstabe) << "'" << f.text << "'";
    }
}
