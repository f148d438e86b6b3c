// The start-up check of the printer list, held against installed printers as printing finds
// them.

#include "auswertungsteile/startpruefung.h"
#include "common/text.h"
#include "settings/teinstellungen.h"
#include "testhilfe.h"

#include <gtest/gtest.h>

// An entry whose recorded queue moved to another index prints there, so it is no finding;
// one whose queue is gone prints at its index, or nowhere.
TEST(StartPruefen, EinGemerkterDruckerZaehltAnSeinerNeuenStelle)
{
    TTestVerzeichnis dir;
    TEinstellungen e(dir.Pfad());
    e.Drucker = {"5=1", "7=2", "0=1", "abc=1", " 1 =1"};
    e.DruckerNamen = {"Buero", "Kueche", "Kueche"};
    std::vector<std::string> drucker;
    for (const TBefund& b : StartPruefen(e, {"Buero", "Halle"}))
        if (b.Text.find("Drucker ") != std::string::npos)
            drucker.push_back(b.Text);
    const auto fehlt = [](const std::string& Drucker) {
        return u8"Der eingetragene Drucker "_ansi + Drucker +
               u8" ist nicht installiert: auf ihm wird nicht gedruckt."_ansi;
    };
    // Named by the queue the dialog recorded, where there is one.
    EXPECT_EQ(drucker, (std::vector<std::string>{fehlt("\"Kueche\" (Eintrag \"7=2\")"),
                                                 fehlt("\"abc=1\"")}));
}
