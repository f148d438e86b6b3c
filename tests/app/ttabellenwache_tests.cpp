#include "app/tprogrammteile.h"
#include "app/ttabellenwache.h"
#include "common/text.h"
#include "testhilfe.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace {

const std::string Stichworte = "F1;Feuer klein;TLF;11\r\nF2;Feuer mittel;LF 1, TLF 2;12\r\n";
const std::string Orte = "[Neuhof]\r\nLange Strasse;21b;;;H2\r\n";

// A program directory with both tables read, and the watch over them; each look is a call.
struct TWache : ::testing::Test {
    TTestVerzeichnis dir;
    std::unique_ptr<TEinstellungen> einstellungen = std::make_unique<TEinstellungen>(dir.Pfad());
    TTabellen tabellen;
    TMelderAufzeichnung melder;
    bool frei = true;
    TTabellenWache wache{*einstellungen, tabellen, melder, [this] { return frei; }};

    TWache()
    {
        dir.Schreiben("StichwortInfo.txt", Stichworte);
        dir.Schreiben("OrtInfo.txt", Orte);
        tabellen.StichwortInfo = std::make_shared<TStichwortInfo>(*einstellungen);
        tabellen.OrtInfo = std::make_shared<TOrtInfo>(*einstellungen);
        wache.Starten(std::chrono::hours(1)); // the test looks itself
    }
    // A change is taken once the file has stayed as it is for one look.
    void ZweimalSchauen()
    {
        wache.Schauen();
        wache.Schauen();
    }
};

} // namespace

// What a changed keyword file brings: taken with its line findings reported, or kept out
// with the reason when the file as a whole is wrong.
TEST_F(TWache, ChangedKeywordFileIsTakenOrKeptOut)
{
    const struct {
        const char* Fall;
        std::string Inhalt; // none: the file removed
        bool Genommen;
        std::vector<std::string> Meldungen; // their beginnings
    } faelle[] = {
        {"eine Zeile mehr",
         Stichworte + "F3;Feuer gross;LF 1;13\r\n",
         true,
         {u8"Stichworttabelle neu gelesen: 3 Stichwörter"_ansi}},
        {"eine leere Zeile",
         "F1;Feuer klein;TLF;11\r\n\r\nF2;Feuer mittel;LF 1;12\r\n",
         true,
         {u8"Stichworttabelle neu gelesen: 3 Stichwörter"_ansi,
          u8"Auffällig in der neuen Stichworttabelle: StichwortInfo.txt, Zeile 2: "
          u8"Leere Zeile"_ansi}},
        {"leer",
         "",
         false,
         {u8"Stichworttabelle nicht neu gelesen: die Datei enthält kein Stichwort; es "
          u8"gilt weiter die bisherige (2 Stichwörter)."_ansi}},
        {"UTF-8",
         "F1;Feuer klein: Mülleimer;TLF;11\r\nF2;a ≥ b;LF;12\r\n",
         true,
         {u8"Stichworttabelle neu gelesen: 2 Stichwörter"_ansi,
          u8"Auffällig in der neuen Stichworttabelle: StichwortInfo.txt, Zeile 2: An Zeichen 6 "
          u8"steht U+2265, das Windows-1252 nicht kennt"_ansi}},
        {"entfernt", {}, false, {"Stichworttabelle nicht neu gelesen: EInOutError: "}},
    };
    for (const auto& fall : faelle) {
        SCOPED_TRACE(fall.Fall);
        dir.Schreiben("StichwortInfo.txt", Stichworte);
        tabellen.StichwortInfo = std::make_shared<TStichwortInfo>(*einstellungen);
        wache.Starten(std::chrono::hours(1));
        const auto vorher = tabellen.StichwortInfo;
        melder.Meldungen.clear();
        if (fall.Fall == std::string("entfernt"))
            std::filesystem::remove(dir.Datei("StichwortInfo.txt"));
        else
            dir.Schreiben("StichwortInfo.txt", fall.Inhalt);
        ZweimalSchauen();
        EXPECT_EQ(tabellen.StichwortInfo != vorher, fall.Genommen);
        ASSERT_EQ(melder.Meldungen.size(), fall.Meldungen.size());
        for (std::size_t i = 0; i < fall.Meldungen.size(); ++i)
            EXPECT_EQ(melder.Meldungen[i].rfind(fall.Meldungen[i], 0), 0u) << melder.Meldungen[i];
        // Dealt with: the same file is not read again.
        ZweimalSchauen();
        EXPECT_EQ(melder.Meldungen.size(), fall.Meldungen.size());
    }
}

// A file in the middle of being written is left until it has stayed as it is for one look;
// nothing is read while an evaluation runs; the place table has its own report.
TEST_F(TWache, ReadOnlyWhenSettledAndBetweenEvaluations)
{
    dir.Schreiben("OrtInfo.txt", Orte + "[Altdorf, Birkenau]\r\nDorfweg;;;;H5\r\n");
    wache.Schauen();
    EXPECT_TRUE(melder.Meldungen.empty());
    frei = false;
    wache.Schauen();
    wache.Schauen();
    EXPECT_TRUE(melder.Meldungen.empty());
    frei = true;
    wache.Schauen();
    ASSERT_EQ(melder.Meldungen.size(), 1u);
    EXPECT_EQ(melder.Meldungen[0], u8"Ortstabelle neu gelesen: 3 Orte, 2 Straßenzeilen"_ansi);
    EXPECT_EQ(tabellen.OrtInfo->Finde("Birkenau", "Dorfweg 3").Hydranten, "H5");
}
