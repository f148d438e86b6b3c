/*
 * Checks the two table checkers, StichwortDateiPruefen and OrtDateiPruefen, by calling them
 * directly and comparing each finding's line and wording. Mit writes both tables into a test
 * directory and returns settings for it; the checkers read from there, and Vergleichen holds their
 * findings against the expected list. Where the program's own view matters, TStichwortInfo and
 * TOrtInfo are built from the same settings, so that check and program are seen to agree. Table
 * bytes and finding texts are Windows-1252 while the expectations are mostly UTF-8, hence the
 * conversions before comparing.
 */
#include "common/text.h"
#include "reference/referenzpruefung.h"
#include "reference/tortinfo.h"
#include "reference/tstichwortinfo.h"
#include "settings/teinstellungen.h"
#include "testhilfe.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace {

struct TErwartet {
    // Counts from 1; 0 stands for a finding about the whole file, such as an unreadable file or
    // the summary of wrong line ends.
    int zeile;
    std::string teil; // UTF-8, a part of the sentence
};

// Compares position by position, so the expected list must follow the order in which the checker
// reports, also among several findings for one line.
void Vergleichen(const std::vector<TBefund>& Befunde, const std::vector<TErwartet>& Erwartet)
{
    std::string alle;
    for (const TBefund& b : Befunde)
        alle += AnsiZuUtf8(BefundText(b)) + "\n";
    // Stops before the loop, which would otherwise index past the shorter list. ASSERT leaves just
    // this function, and the calling test goes on. The message holds all findings, so a wrong
    // count shows at once which one is new or missing.
    ASSERT_EQ(Befunde.size(), Erwartet.size()) << alle;
    for (std::size_t i = 0; i < Befunde.size(); ++i) {
        EXPECT_EQ(Befunde[i].Zeile, Erwartet[i].zeile) << alle;
        EXPECT_NE(AnsiZuUtf8(Befunde[i].Text).find(Erwartet[i].teil), std::string::npos)
            << "expected \"" << Erwartet[i].teil << "\" in: " << AnsiZuUtf8(Befunde[i].Text);
    }
}

class DateiPruefung : public ::testing::Test {
protected:
    // An empty string creates an empty file, not a missing one, and an empty table has no
    // findings. A second call in the same test replaces both files.
    TEinstellungen Mit(const std::string& Stichworte, const std::string& Orte)
    {
        m_verzeichnis.Schreiben("StichwortInfo.txt", Stichworte);
        m_verzeichnis.Schreiben("OrtInfo.txt", Orte);
        return TEinstellungen(m_verzeichnis.Pfad());
    }
    TTestVerzeichnis m_verzeichnis;
};

} // namespace

TEST_F(DateiPruefung, KeywordFileFindings)
{
    const TEinstellungen einstellungen = Mit(Fixture("stichwort_fehler.txt"), "");
    const auto befunde = StichwortDateiPruefen(einstellungen);
    Vergleichen(befunde,
                {
                    {2, "Nur 2 Spalten: Ausrückeordnung und Ausgangscode erhalten den Wert "
                        "\"Feuer mittel\" der letzten Spalte."},
                    {3, "Leere Zeile"},
                    {4, "Das Stichwort \" F3\" beginnt oder endet mit Leerzeichen"},
                    {5, "steht schon in Zeile 1 (\"F1\"): nur die erste Zeile wird gefunden."},
                    {6, "enthält \"#\""},
                    {7, "(\"GW-Mess\") wird nicht gelesen."},
                    {8, "kein Stichwort"},
                });
    EXPECT_EQ(befunde[0].Datei, "StichwortInfo.txt");
}

TEST_F(DateiPruefung, PlaceFileFindings)
{
    const TEinstellungen einstellungen = Mit("", Fixture("ort_fehler.txt"));
    Vergleichen(OrtDateiPruefen(einstellungen),
                {
                    {1, "vor der ersten Ortszeile"},
                    {3, "\" 21\" hat Leerzeichen am Rand"},
                    {4, "Die Straße \"Am Markt \" beginnt oder endet mit Leerzeichen"},
                    {5, "Nur 3 Spalten: Anfahrt und Hydranten erhalten den Wert \"Nur Hinweis\""},
                    {6, "als Straßenzeile gelesen"},
                    {7, "\"Moor-Rege\" gilt beim Suchen als gleich geschrieben wie \"Moorrege\" "
                        "aus Zeile 7"},
                    {8, "Bereichs \"a-c\" wird als 0 gelesen: der Bereich beginnt bei 0."},
                    {8, "\"12/1-14\" wird als 0 gelesen: der Bereich beginnt bei 0 und gilt auch "
                        "für Depeschen ohne Hausnummer."},
                    {8, "obere Grenze des Bereichs \"5-x1\" wird als 0 gelesen"},
                    {8, "\"19-1\" passt nie"},
                    {9, "\"4 a\" enthält ein Leerzeichen"},
                    {9, "\"b\" beginnt nicht mit einer Ziffer"},
                    {9, "leeren Eintrag"},
                    {10, "leeren Ortsnamen"},
                    {12, "(\"Rest\") wird nicht gelesen."},
                });
}

// The column findings of both tables word for word: one sentence, the table's names and count.
TEST_F(DateiPruefung, ColumnCountFindingsOfBothTables)
{
    const struct {
        bool Ort;
        std::string Zeile;
        std::string Text; // UTF-8
    } faelle[] = {
        {false, "F1",
         "Nur 1 Spalte: Meldung, Ausrückeordnung und Ausgangscode erhalten den Wert "
         "\"F1\" der letzten Spalte."},
        {false, "F1;Feuer",
         "Nur 2 Spalten: Ausrückeordnung und Ausgangscode erhalten den Wert "
         "\"Feuer\" der letzten Spalte."},
        {false, "F1;a;b;11;Rest;mehr",
         "Mehr als vier Spalten: der Text nach dem vierten \";\" (\"Rest;mehr\") wird nicht "
         "gelesen."},
        {true, "Weg;1",
         "Nur 2 Spalten: Hinweise, Anfahrt und Hydranten erhalten den Wert \"1\" "
         "der letzten Spalte."},
        {true, "Weg;1;h;a;H1;x",
         "Mehr als fünf Spalten: der Text nach dem fünften \";\" (\"x\") wird nicht gelesen."},
    };
    for (const auto& f : faelle) {
        const auto befunde = f.Ort ? OrtDateiPruefen(Mit("", "[A]\r\n" + f.Zeile + "\r\n"))
                                   : StichwortDateiPruefen(Mit(f.Zeile + "\r\n", ""));
        ASSERT_FALSE(befunde.empty()) << f.Zeile;
        EXPECT_EQ(befunde[0].Zeile, f.Ort ? 2 : 1) << f.Zeile;
        // Here the whole sentence must be equal, not a part of it. That covers singular and plural
        // of "Spalte", the list of columns that are filled up, and the surplus text "Rest;mehr",
        // which keeps its own semicolon.
        EXPECT_EQ(AnsiZuUtf8(befunde[0].Text), f.Text);
    }
}

// Both tables saved by an editor as UTF-8, with or without a byte-order mark, with CR LF or LF:
// the program reads what it reads from the Windows-1252 twin, and the check finds nothing. A
// file that is not UTF-8 throughout keeps its bytes.
TEST_F(DateiPruefung, Utf8TablesReadAsTheirWindows1252Twins)
{
    // The dash, the euro sign and the single quotes have one byte in Windows-1252 but three in
    // UTF-8, so they test more of the conversion than umlauts do.
    const std::string stichworte = u8"F1;Müll;TLF;11\r\nF3;Feuer groß – €;LF;13\r\n"_ansi;
    const std::string orte = u8"[Neuhof, Mühlbach]\r\nBrückenstraße;1-9;Brücke ‚alt‘;;H1\r\n"_ansi;
    const auto alsUtf8 = [](const std::string& Ansi, bool Bom, bool Lf) {
        std::string text = (Bom ? "\uFEFF" : "") + AnsiZuUtf8(Ansi);
        // After erasing, the next character has moved to position i, so no step is needed. With Lf
        // false the condition fails at once and the CRs stay.
        for (std::size_t i = 0; Lf && (i = text.find('\r', i)) != std::string::npos;)
            text.erase(i, 1);
        return text;
    };
    // Reads the tables as the program does and returns the fields in a fixed order: three per
    // keyword row, then the place names, then three per street row. On the way it demands that
    // neither the tables nor the checkers report anything.
    const auto lesen = [&](const std::string& S, const std::string& O) {
        const TEinstellungen e = Mit(S, O);
        TMelderAufzeichnung melder;
        const TStichwortInfo s(e, &melder);
        const TOrtInfo o(e, &melder);
        std::vector<std::string> felder;
        for (const auto& el : s.Elemente)
            felder.insert(felder.end(), {el->Stichwort, el->Meldung, el->AusgangCode});
        felder.insert(felder.end(), o.OrtNamen.begin(), o.OrtNamen.end());
        for (const auto& el : o.Elemente)
            felder.insert(felder.end(), {el->Strasse, el->Hausnummern, el->Hinweise});
        EXPECT_TRUE(melder.Meldungen.empty()) << melder.Meldungen.front();
        Vergleichen(StichwortDateiPruefen(e), {});
        Vergleichen(OrtDateiPruefen(e), {});
        return felder;
    };
    const std::vector<std::string> zwilling = lesen(stichworte, orte);
    // Two keyword rows, two places and one street row give 2*3 + 2 + 1*3 = 11. Without this and
    // the next test, two equally empty results would pass as twins.
    ASSERT_EQ(zwilling.size(), 11u);
    EXPECT_EQ(zwilling[1], u8"Müll"_ansi);
    const struct {
        const char* Fall;
        bool Bom, Lf;
    } faelle[] = {{"UTF-8", false, false},
                  {"UTF-8 mit BOM", true, false},
                  {"UTF-8, LF", false, true},
                  {"UTF-8 mit BOM, LF", true, true}};
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.Fall);
        EXPECT_EQ(lesen(alsUtf8(stichworte, f.Bom, f.Lf), alsUtf8(orte, f.Bom, f.Lf)), zwilling);
    }
    // Not UTF-8 throughout, or ASCII only: Windows-1252, byte for byte.
    for (const std::string& bytes :
         {std::string(u8"F1;MÃ¼ll;TLF;11\r\nF2;groß;LF;12\r\n"_ansi),
          std::string(u8"F1;À€;TLF;11\r\n"_ansi), std::string("F1;Feuer;TLF;11\r\n")}) {
        // One invalid byte decides for the whole file. In the first text the bytes C3 BC would be
        // a UTF-8 "ü", but the lone DF of "groß" in the next row is not valid. The second holds C0
        // 80, an overlong form that UTF-8 forbids. The third is plain ASCII, the same in both
        // encodings.
        const TEinstellungen e = Mit(bytes, "");
        // Cuts the second column out of the raw bytes: in "F1;Feuer;TLF;11" the next semicolon is
        // at 8, and 8 - 3 = 5 characters from 3 on are "Feuer".
        EXPECT_EQ(TStichwortInfo(e).Element(0).Meldung, bytes.substr(3, bytes.find(';', 3) - 3));
        EXPECT_EQ(KodierungVon(bytes), TKodierung::Windows1252);
    }
}

// A character Windows-1252 lacks is read as "?" and named with its line and column, by the
// table when it is read and by the check; the rest of the file is used.
TEST_F(DateiPruefung, ACharacterWindows1252LacksIsNamedWithLineAndColumn)
{
    // Columns count characters from 1, not bytes: in "F2;a ≥ b" the sign is the 6th, in "Am
    // Markt;;→ Hof" the arrow is the 11th.
    const TEinstellungen e = Mit("F1;Feuer;TLF;11\r\nF2;a ≥ b;LF;12\r\nF3;Ölspur;RW;13\r\n",
                                 "[Neuhof]\r\nAm Markt;;→ Hof;;\r\n");
    TMelderAufzeichnung melder;
    const TStichwortInfo s(e, &melder);
    const TOrtInfo o(e, &melder);
    ASSERT_EQ(s.Anzahl(), 3);
    EXPECT_EQ(s.Element(1).Meldung, "a ? b");
    EXPECT_EQ(s.Element(2).Meldung, u8"Ölspur"_ansi);
    EXPECT_EQ(o.Element(0).Hinweise, "? Hof");
    // The keyword table is built first, so its message comes first. Equality also shows that each
    // character is reported once.
    EXPECT_EQ(melder.Meldungen,
              (std::vector<std::string>{
                  "StichwortInfo.txt, Zeile 2: An Zeichen 6 steht U+2265, das Windows-1252 nicht "
                  "kennt; das Programm liest dort \"?\".",
                  "OrtInfo.txt, Zeile 2: An Zeichen 11 steht U+2192, das Windows-1252 nicht "
                  "kennt; das Programm liest dort \"?\"."}));
    Vergleichen(StichwortDateiPruefen(e), {{2, "An Zeichen 6 steht U+2265"}});
    Vergleichen(OrtDateiPruefen(e), {{2, "An Zeichen 11 steht U+2192"}});
}

// A table that came back from an editor with CR CR LF: every code ends in CR.
TEST_F(DateiPruefung, ControlCharactersInsideValuesAreFoundWithLineAndColumn)
{
    const TEinstellungen einstellungen =
        Mit("F1;Feuer;TLF;11\r\r\nF2;Feuer\tmittel;LF;12\r\nF3;a;b;13\r\r\n",
            "[Neuhof]\r\r\n[Neuhof]\r\nAm Markt;;Zufahrt\x1B;;\r\n[Alt\tdorf,\tBirkenau ]\r\n");
    Vergleichen(StichwortDateiPruefen(einstellungen),
                {
                    {0, "2 Zeilen enden auf CR CR LF (zuerst Zeile 1): das Programm liest das "
                        "erste CR als letztes Zeichen der Zeile, so kommt es auf die Seite oder "
                        "mit dem Ausgangscode ans Ausgabegerät. Das geschieht, wenn an Zeilen, "
                        "die schon auf CR LF enden, noch ein CR angehängt wird. Reparieren im "
                        "Programmverzeichnis mit: LC_ALL=C sed -i 's/\\r*$/\\r/' "
                        "StichwortInfo.txt"},
                    {1, "Spalte 4 (Ausgangscode) enthält an Zeichen 16 der Zeile das "
                        "Steuerzeichen CR (hex 0D): das Ausgabegerät erhält es mit dem Code "
                        "(gesendet wird der Code \"11<CR>\", dann das CR des Befehls)."},
                    {2, "Spalte 2 (Meldung) enthält an Zeichen 9 der Zeile das Steuerzeichen "
                        "Tabulator (hex 09): es kommt so auf die Seite."},
                    {3, "Spalte 4 (Ausgangscode) enthält an Zeichen 10"},
                });
    Vergleichen(OrtDateiPruefen(einstellungen),
                {
                    {0, "1 Zeile endet auf CR CR LF (zuerst Zeile 1)"},
                    {1, "Vor \"[\" oder nach \"]\" stehen Leer- oder Steuerzeichen (CR (hex 0D)): "
                        "die Zeile wird nicht als Ortszeile, sondern als Straßenzeile gelesen"},
                    {3, "Spalte 3 (Hinweise) enthält an Zeichen 18 der Zeile das Steuerzeichen "
                        "ESC (hex 1B): es kommt so auf die Seite."},
                    {4, "Der Ortsname \"Alt<TAB>dorf\" enthält an Zeichen 5 der Zeile das "
                        "Steuerzeichen Tabulator (hex 09): beim Vergleich zählt es mit"},
                });
}

TEST_F(DateiPruefung, AStreetNameWithADigitIsNeverFound)
{
    // The finding shows the effect with a house number added: "B 12" and 1 make "B 12 1", which
    // splits at the first digit into "B" and "12 1". Am Markt has no digit and gets no finding.
    const TEinstellungen einstellungen =
        Mit("", "[Neuhof]\r\nAm 1. Mai;;Festplatz;;\r\nB 12;1-9;;;\r\nAm Markt;;;;\r\n");
    Vergleichen(OrtDateiPruefen(einstellungen),
                {
                    {2, "Der Straßenname \"Am 1. Mai\" enthält eine Ziffer: in der Straße einer "
                        "Depesche beginnt an der ersten Ziffer die Hausnummer, \"Am 1. Mai 1\" "
                        "wird also als Straße \"Am\" mit der Hausnummer \"1. Mai 1\" gesucht, und "
                        "diese Zeile wird nie gefunden."},
                    {3, "\"B 12 1\" wird also als Straße \"B\" mit der Hausnummer \"12 1\""},
                });
}

TEST_F(DateiPruefung, TheSampleFilesHoldNoSurprises)
{
    const std::string daten = std::string(MELVORAD_TESTDATEN) + "/../../data/";
    const TEinstellungen einstellungen =
        Mit(DateiLesen(daten + "StichwortInfo.txt"), DateiLesen(daten + "OrtInfo.txt"));
    Vergleichen(StichwortDateiPruefen(einstellungen), {});
    Vergleichen(OrtDateiPruefen(einstellungen), {});
}

TEST_F(DateiPruefung, AnUnreadableFileIsOneFindingForTheWholeFile)
{
    const TEinstellungen einstellungen = Mit("", "");
    // Mit has to create the file first, so it is removed afterwards to get a missing one.
    std::filesystem::remove(m_verzeichnis.Datei("OrtInfo.txt"));
    const auto befunde = OrtDateiPruefen(einstellungen);
    Vergleichen(befunde, {{0, "kann nicht gelesen werden"}});
    EXPECT_EQ(BefundText(befunde[0]).rfind("OrtInfo.txt: ", 0), 0u);
    // The missing place table does not affect the check of the other file.
    Vergleichen(StichwortDateiPruefen(einstellungen), {});
}
