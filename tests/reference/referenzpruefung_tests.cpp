#include "common/text.h"
#include "reference/referenzpruefung.h"
#include "settings/teinstellungen.h"
#include "testhilfe.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace {

struct TErwartet {
    int zeile;
    std::string teil; // UTF-8, a part of the sentence
};

void Vergleichen(const std::vector<TBefund>& Befunde, const std::vector<TErwartet>& Erwartet)
{
    std::string alle;
    for (const TBefund& b : Befunde)
        alle += AnsiZuUtf8(BefundText(b)) + "\n";
    ASSERT_EQ(Befunde.size(), Erwartet.size()) << alle;
    for (std::size_t i = 0; i < Befunde.size(); ++i) {
        EXPECT_EQ(Befunde[i].Zeile, Erwartet[i].zeile) << alle;
        EXPECT_NE(AnsiZuUtf8(Befunde[i].Text).find(Erwartet[i].teil), std::string::npos)
            << "expected \"" << Erwartet[i].teil << "\" in: " << AnsiZuUtf8(Befunde[i].Text);
    }
}

class DateiPruefung : public ::testing::Test {
protected:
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
                    {11, "Der Ort \"äussere\" ist derselbe wie \"ÄUSSERE\" aus Zeile 10"},
                    {12, "(\"Rest\") wird nicht gelesen."},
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
    std::filesystem::remove(m_verzeichnis.Datei("OrtInfo.txt"));
    const auto befunde = OrtDateiPruefen(einstellungen);
    Vergleichen(befunde, {{0, "kann nicht gelesen werden"}});
    EXPECT_EQ(BefundText(befunde[0]).rfind("OrtInfo.txt: ", 0), 0u);
    Vergleichen(StichwortDateiPruefen(einstellungen), {});
}
