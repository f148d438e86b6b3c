// A station PC in a kiosk session: an X display without a window manager. An alarm brings
// the main window to the front; a dialog the crew has open stays above it and keeps the
// keyboard, so the crew can finish or close it.

#include "common/text.h"
#include "tstation.h"
#include "txvfb.h"

#include <algorithm>
#include <csignal>
#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

struct TDialog {
    const char* Taste;
    const char* Fenster; // name pattern of the window the key opens
};

// Where a window stands in the stack, from the bottom; -1 when it is not there.
long Hoehe(const std::vector<std::string>& Stapel, const std::string& Fenster)
{
    const auto stelle = std::find(Stapel.begin(), Stapel.end(), Fenster);
    return stelle == Stapel.end() ? -1 : long(stelle - Stapel.begin());
}

} // namespace

class KioskAlarm : public ::testing::TestWithParam<TDialog> {};

TEST_P(KioskAlarm, OffenerDialogBleibtUeberDemHauptfenster)
{
    TXvfb x;
    VORAUSSETZUNG(x.Laeuft() ? std::string() : x.Grund());
    TStation station({.Drucker = false, .Karte = false});
    const auto programm = station.Starten({"QT_QPA_PLATFORM=xcb", "DISPLAY=" + x.Anzeige()});
    ASSERT_TRUE(programm);
    const std::string fenster = x.WarteAufFenster("^QMX2 Melvorad");
    ASSERT_TRUE(!fenster.empty() && x.Fokus(fenster)) << programm->Konsole();
    x.Tasten({GetParam().Taste});
    const std::string dialog = x.WarteAufFenster(GetParam().Fenster);
    ASSERT_FALSE(dialog.empty());
    ASSERT_TRUE(x.Fokus(dialog));

    const std::string telegramm =
        u8"Wache / Toralarm:12:00*TH1*Ölspur*Straße*Am Markt*Straße**Wendborg*X**4700*--"_ansi;
    station.Eingang.Schreiben(telegramm + '\0');
    ASSERT_TRUE(WarteBis([&] { return !station.Meldungen().empty(); }, 15s)) << programm->Konsole();
    EXPECT_EQ(station.Meldungen()[0], "Depesche ausgewertet: \"" + telegramm + "\"");

    const std::vector<std::string> stapel = x.Stapel();
    ASSERT_GE(Hoehe(stapel, fenster), 0);
    EXPECT_GT(Hoehe(stapel, dialog), Hoehe(stapel, fenster));
    EXPECT_EQ(x.Xdotool({"getwindowfocus"}), dialog + "\n");

    programm->Signal(SIGTERM);
    EXPECT_EQ(programm->WarteAufEnde(), 0) << programm->Konsole();
}

INSTANTIATE_TEST_SUITE_P(Dialoge, KioskAlarm,
                         ::testing::Values(TDialog{"F2", "^Depesche erstellen"},
                                           TDialog{"F10", "^QMX2$"}),
                         [](const auto& Info) { return std::string(Info.param.Taste); });
