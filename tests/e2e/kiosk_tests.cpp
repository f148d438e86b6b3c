// A station PC in a kiosk session: an X display without a window manager. An alarm brings
// the main window to the front; a dialog the crew has open stays above it and keeps the
// keyboard, so the crew can finish or close it.

#include "common/text.h"
#include "fenstertest.h"

#include <algorithm>
#include <csignal>
#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// Where a window stands in the stack, from the bottom; -1 when it is not there.
long Hoehe(const std::vector<std::string>& Stapel, const std::string& Fenster)
{
    const auto stelle = std::find(Stapel.begin(), Stapel.end(), Fenster);
    return stelle == Stapel.end() ? -1 : long(stelle - Stapel.begin());
}

} // namespace

class KioskAlarm : public TFensterTest {};

TEST_P(KioskAlarm, OffenerDialogBleibtUeberDemHauptfenster)
{
    const std::string dialog = FensterOeffnen();
    ASSERT_FALSE(dialog.empty());
    ASSERT_TRUE(X.Fokus(dialog));

    const std::string telegramm =
        u8"Wache / Toralarm:12:00*TH1*Ölspur*Straße*Am Markt*Straße**Wendborg*X**4700*--"_ansi;
    Station.Eingang.Schreiben(telegramm + '\0');
    ASSERT_TRUE(WarteBis([&] { return !Station.Meldungen().empty(); }, 15s)) << Programm->Konsole();
    EXPECT_EQ(Station.Meldungen()[0], "Depesche ausgewertet: \"" + telegramm + "\"");

    const std::vector<std::string> stapel = X.Stapel();
    ASSERT_GE(Hoehe(stapel, Hauptfenster), 0);
    EXPECT_GT(Hoehe(stapel, dialog), Hoehe(stapel, Hauptfenster));
    EXPECT_EQ(X.Xdotool({"getwindowfocus"}), dialog + "\n");

    Programm->Signal(SIGTERM);
    EXPECT_EQ(Programm->WarteAufEnde(), 0) << Programm->Konsole();
}

INSTANTIATE_TEST_SUITE_P(Dialoge, KioskAlarm,
                         ::testing::Values(TFensterTaste{"F2", "^Depesche erstellen"},
                                           TFensterTaste{"F10", "^QMX2$"}),
                         TastenName);
