// One program per program directory: a second start there ends at once and names the
// first; the first keeps its lines. A crashed program leaves no lock behind.

#include "common/text.h"
#include "tstation.h"
#include "txvfb.h"

#include <csignal>
#include <filesystem>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace std::chrono_literals;
using testing::HasSubstr;

namespace {

constexpr auto Frist = 15s;

// The second program's console goes to a directory of its own, so that the first one's is
// left alone.
struct TZweiter {
    TTestVerzeichnis konsole;
    TMelvorad programm;
    explicit TZweiter(const std::string& Programmverzeichnis)
        : programm({konsole.Pfad(),
                    {"QT_QPA_PLATFORM=offscreen", "MELVORAD_DIR=" + Programmverzeichnis},
                    {}})
    {
    }
};

} // namespace

TEST(ZweiterStart, EndetMitMeldungUndLaesstDemErstenDieLeitungen)
{
    TStation station({.Drucker = false, .Karte = false});
    const auto erster = station.Starten();
    ASSERT_TRUE(erster);
    const std::string verzeichnis = station.Verzeichnis.Pfad();
    // The same directory by its own name, and through a link: the lock is the directory's.
    TTestVerzeichnis links;
    const std::string verweis = links.Datei("station");
    std::filesystem::create_directory_symlink(verzeichnis, verweis);
    for (const std::string& weg : {verzeichnis, verweis + "/"}) {
        TZweiter zweiter(weg);
        const auto ende = zweiter.programm.WarteAufEnde(Frist);
        ASSERT_TRUE(ende) << "der zweite Start läuft noch (" << weg << ")";
        EXPECT_EQ(*ende, 1);
        const std::string konsole = zweiter.programm.Konsole();
        EXPECT_THAT(konsole, HasSubstr("Melvorad läuft bereits im Programmverzeichnis " + weg +
                                       " (Prozess " + std::to_string(erster->Pid()) +
                                       "). Dieser Start wird beendet."));
        EXPECT_TRUE(erster->HaeltOffen({station.Eingang.Pfad(), station.Ausgang.Pfad()}));
    }

    // The first one still receives, alone.
    const std::string telegramm =
        "Wache / Toralarm:12:34*F1*Brand*Schule*Weg 5*Schule**Neuhof*Meier**4711*SR";
    station.Eingang.Schreiben(telegramm + '\0');
    ASSERT_TRUE(WarteBis([&] { return station.Meldungen().size() >= 1; }, Frist))
        << erster->Konsole();
    EXPECT_EQ(station.Meldungen(),
              std::vector<std::string>{"Depesche ausgewertet: \"" + telegramm + "\""});
}

// The menu entry "Melvorad einrichten" starts with /setup: the administrator watches the
// screen there, so the refusal shows in a box that names the way on, and Enter closes it.
TEST(ZweiterStart, VomMenueeintragZeigtDieMeldungAmBildschirm)
{
    TXvfb x;
    VORAUSSETZUNG(x.Laeuft() ? std::string() : x.Grund());
    TStation station({.Drucker = false, .Karte = false});
    const auto erster = station.Starten();
    ASSERT_TRUE(erster);
    TTestVerzeichnis konsole;
    TMelvorad zweiter({konsole.Pfad(),
                       {"QT_QPA_PLATFORM=xcb", "DISPLAY=" + x.Anzeige(),
                        "MELVORAD_DIR=" + station.Verzeichnis.Pfad()},
                       {"/SETUP"}});
    const std::string box = x.WarteAufFenster("^Melvorad l.*uft bereits$", Frist);
    ASSERT_FALSE(box.empty()) << zweiter.Konsole();
    EXPECT_THAT(zweiter.Konsole(), HasSubstr("Melvorad läuft bereits im Programmverzeichnis"));
    ASSERT_TRUE(x.Fokus(box));
    x.Tasten({"Return"});
    const auto ende = zweiter.WarteAufEnde(Frist);
    ASSERT_TRUE(ende) << "die Meldung blieb nach Enter offen";
    EXPECT_EQ(*ende, 1);
    EXPECT_TRUE(erster->HaeltOffen({station.Eingang.Pfad(), station.Ausgang.Pfad()}));
}

TEST(ZweiterStart, NachAbsturzStartetDasProgrammWieder)
{
    TStation station({.Drucker = false, .Karte = false});
    auto erster = station.Starten();
    ASSERT_TRUE(erster);
    erster->Signal(SIGKILL);
    ASSERT_EQ(erster->WarteAufEnde(Frist), -1);
    EXPECT_TRUE(std::filesystem::exists(station.Verzeichnis.Datei("melvorad.lock")));
    const auto neu = station.Starten();
    ASSERT_TRUE(neu);
    EXPECT_TRUE(neu->Laeuft()) << neu->Konsole();
}
