// A station PC in a kiosk session: an X display without a window manager. An alarm brings
// the main window to the front; a dialog the crew has open stays above it and keeps the
// keyboard, so the crew can finish or close it.

#include "common/text.h"
#include "fenstertest.h"

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <gtest/gtest.h>
#include <thread>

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

// A station PC started without its input device: the window says at once, in its title and
// above the page, that no alarm can arrive, and keeps saying it; the log's start-up lines and
// later reports in the status line do not take it away.
TEST(KioskStart, FehlendesEingangsgeraetZeigtDenDauerhaftenHinweis)
{
    TXvfb x;
    VORAUSSETZUNG(x.Laeuft() ? std::string() : x.Grund());
    TStation station(
        {.Drucker = false, .Karte = false, .EingangGeraet = "/nonexistent/melvorad-eingang"});
    TMelvorad programm(
        {station.Verzeichnis.Pfad(), {"QT_QPA_PLATFORM=xcb", "DISPLAY=" + x.Anzeige()}});
    const std::string fenster = x.WarteAufFenster("^QMX2 Melvorad - KEIN ALARMEMPFANG$", 20s);
    ASSERT_FALSE(fenster.empty()) << programm.Konsole();
    // Still there a few seconds later, after the start-up reports.
    std::this_thread::sleep_for(3s);
    EXPECT_EQ(x.Xdotool({"getwindowname", fenster}), "QMX2 Melvorad - KEIN ALARMEMPFANG\n");
    if (const char* ordner = std::getenv("MELVORAD_BILDER"))
        x.Bildschirmfoto(fenster, std::string(ordner) + "/hauptfenster-kein-empfang.png");
    programm.Signal(SIGTERM);
    EXPECT_EQ(programm.WarteAufEnde(), 0) << programm.Konsole();
}
