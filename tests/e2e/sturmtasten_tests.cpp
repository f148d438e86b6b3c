// The keyboard in a storm, on the real program on an X display: F3 repeats the dispatch that
// is the latest at the moment of the press, once, with its command at once; F2 opens its
// dialog while the evaluations before it still wait for their maps.

#include "common/text.h"
#include "tstation.h"
#include "txvfb.h"

#include <algorithm>
#include <cstdio>
#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// F2 (code 12) for every dispatch but the fourth, which is F1 (code 11): the repetition's
// command tells which dispatch it repeats.
std::string Depesche(int Nummer)
{
    return "Wache / Toralarm:12:34*" + std::string(Nummer == 4 ? "F1" : "F2") +
           u8"*Brand*Schule*Hauptstraße 5*Schule*1-19*Neuhof*Meier*ZO 7*"_ansi +
           std::to_string(Nummer) + "*SR";
}

long long Ms(std::chrono::steady_clock::duration D)
{
    return std::chrono::duration_cast<std::chrono::microseconds>(D).count() / 1000;
}

} // namespace

TEST(SturmTasten, F3WiederholtDieLetzteUndF2OeffnetSofort)
{
    TXvfb x;
    VORAUSSETZUNG(x.Laeuft() ? std::string() : x.Grund());
    TStation station({.KarteVerzoegerung = 1500ms});
    VORAUSSETZUNG(station.Mangel());
    TMitschnitt ausgang(station.Ausgang);
    const auto programm = station.Starten({"QT_QPA_PLATFORM=xcb", "DISPLAY=" + x.Anzeige()});
    ASSERT_TRUE(programm);
    const std::string fenster = x.WarteAufFenster("^QMX2 Melvorad");
    ASSERT_FALSE(fenster.empty()) << programm->Konsole();
    ASSERT_TRUE(x.Fokus(fenster));

    for (int n = 1; n <= 4; ++n) {
        station.Eingang.Schreiben(Depesche(n) + '\0');
        std::this_thread::sleep_for(300ms);
    }
    ASSERT_TRUE(WarteBis([&] { return ausgang.Bytes().size() >= 4 * 8; }, 10s));
    // The first evaluation still waits for its map: the keys must not.
    const auto taste = x.TasteJetzt("F3");
    ASSERT_TRUE(taste) << "XTest fehlt";
    const auto gedrueckt = *taste;
    ASSERT_TRUE(WarteBis([&] { return ausgang.Bytes().size() >= 5 * 8; }, 5s));
    const auto befehl = *ausgang.Erreicht(5 * 8);
    EXPECT_EQ(ausgang.Bytes().substr(4 * 8), "@010011\r");
    std::printf("F3 bis Ausgangsbefehl: etwa %.1f ms\n",
                std::chrono::duration<double, std::milli>(befehl - gedrueckt).count());

    for (int n = 5; n <= 10; ++n) {
        station.Eingang.Schreiben(Depesche(n) + '\0');
        std::this_thread::sleep_for(300ms);
    }
    ASSERT_TRUE(x.Fokus(fenster));
    const auto f2 = std::chrono::steady_clock::now();
    x.Tasten({"F2"});
    const std::string dialog = x.WarteAufFenster("^Depesche erstellen");
    ASSERT_FALSE(dialog.empty());
    std::printf("F2 bis zum Dialog: %lld ms, %zu Auswertungen fertig\n",
                Ms(std::chrono::steady_clock::now() - f2), station.Meldungen().size());
    EXPECT_LT(station.Meldungen().size(), 11u); // the storm was still being evaluated
    ASSERT_TRUE(x.Fokus(dialog));
    x.Tasten({"Escape"});

    ASSERT_TRUE(WarteBis([&] { return station.Meldungen().size() >= 11; }, 60s))
        << AnsiZuUtf8(station.Meldungen().empty() ? "" : station.Meldungen().back());
    const auto meldungen = station.Meldungen();
    const std::string erneut =
        u8"Depesche nach manuellem Anstoß ERNEUT ausgewertet: \""_ansi + Depesche(4) + "\"";
    EXPECT_EQ(std::count(meldungen.begin(), meldungen.end(), erneut), 1);
    // In the order of the telegrams and the key press.
    EXPECT_EQ(meldungen[4], erneut);
    EXPECT_EQ(meldungen.size(), 11u);
}
