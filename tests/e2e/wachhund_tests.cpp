// The program as a systemd notify service with a watchdog, against a real notify socket: READY=1
// once it is up, WATCHDOG=1 at half the allowed interval from the user-interface thread, none
// while that thread is blocked, STOPPING=1 when it is stopped, and no missed beat while a map
// fetch takes as long as its time-outs allow.

#include "map/kartendienst.h"
#include "stoerung.h"
#include "tnotifysocket.h"
#include "tstation.h"

#include <algorithm>
#include <csignal>
#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// What systemd allows between two beats here; the program beats at half of it.
constexpr std::chrono::milliseconds Erlaubt = 2s;
const std::string WatchdogUmgebung =
    "WATCHDOG_USEC=" +
    std::to_string(std::chrono::duration_cast<std::chrono::microseconds>(Erlaubt).count());

using TNachrichten = std::vector<TNotifySocket::TNachricht>;

std::string Verlauf(const TNachrichten& Nachrichten)
{
    std::string text;
    const auto anfang = Nachrichten.empty() ? TNotifySocket::TUhr::now() : Nachrichten[0].Zeit;
    for (const auto& n : Nachrichten)
        text += std::to_string((n.Zeit - anfang) / 1ms) + " ms: " + n.Text + "\n";
    return text;
}

// The longest stretch from READY=1 to the last beat without one; what systemd watches.
std::chrono::milliseconds LaengsteLuecke(const TNachrichten& Nachrichten)
{
    std::chrono::milliseconds luecke{0};
    std::optional<TNotifySocket::TUhr::time_point> vorige;
    for (const auto& n : Nachrichten) {
        if (n.Text != "READY=1" && n.Text != "WATCHDOG=1")
            continue;
        if (vorige)
            luecke = std::max(
                luecke, std::chrono::duration_cast<std::chrono::milliseconds>(n.Zeit - *vorige));
        vorige = n.Zeit;
    }
    return luecke;
}

struct Wachhund : ::testing::Test {
    TStation Station{{.Drucker = false, .Karte = false}};
    TNotifySocket Socket{Station.Verzeichnis.Datei("notify")};

    bool WarteAufSchlaege(std::size_t Anzahl)
    {
        return WarteBis([&] { return Socket.Anzahl("WATCHDOG=1") >= Anzahl; }, 30s);
    }
};

} // namespace

TEST_F(Wachhund, BereitSchlaegtImTaktUndMeldetDasEnde)
{
    const auto programm = Station.Starten({Socket.Umgebung(), WatchdogUmgebung});
    ASSERT_TRUE(programm);
    ASSERT_TRUE(WarteAufSchlaege(6)) << Verlauf(Socket.Nachrichten());
    programm->Signal(SIGTERM);
    EXPECT_EQ(programm->WarteAufEnde(), 0) << programm->Konsole();

    const TNachrichten nachrichten = Socket.Nachrichten();
    ASSERT_FALSE(nachrichten.empty());
    EXPECT_EQ(nachrichten.front().Text, "READY=1") << Verlauf(nachrichten);
    EXPECT_EQ(nachrichten.back().Text, "STOPPING=1") << Verlauf(nachrichten);
    EXPECT_EQ(Socket.Anzahl("READY=1"), 1u);
    EXPECT_EQ(Socket.Anzahl("STOPPING=1"), 1u);
    EXPECT_LT(LaengsteLuecke(nachrichten), Erlaubt) << Verlauf(nachrichten);
    // Not a storm of beats either: about two in each allowed interval.
    const auto beats = Socket.Anzahl("WATCHDOG=1");
    const auto dauer = nachrichten.back().Zeit - nachrichten.front().Zeit;
    EXPECT_LE(beats, std::size_t(dauer / (Erlaubt / 4)) + 1) << Verlauf(nachrichten);
}

// A telegram whose map service answers each of its two requests just before the time-out that
// applies when ConnectTimeout is 0: the longest fetch that still brings a map. The requests run
// beside the event loop, so the beat goes on throughout.
TEST(WachhundKarte, LaengsterKartenabrufVerpasstKeinenSchlag)
{
    const auto verzoegerung = std::chrono::milliseconds(StandardZeitMs) - 500ms;
    TStation station({.Drucker = false, .ConnectTimeout = 0, .KarteVerzoegerung = verzoegerung});
    TNotifySocket socket(station.Verzeichnis.Datei("notify"));
    const auto programm = station.Starten({socket.Umgebung(), WatchdogUmgebung});
    ASSERT_TRUE(programm);
    ASSERT_TRUE(WarteBis([&] { return socket.Anzahl("WATCHDOG=1") >= 1; }, 10s));
    const std::size_t vorher = socket.Anzahl("WATCHDOG=1");
    station.Eingang.Schreiben(Volldepesche(1) + '\0');
    ASSERT_TRUE(WarteAufMeldung(station, Ausgewertet(Volldepesche(1)), 2 * verzoegerung + 30s))
        << Zustand(station, *programm);
    const std::size_t waehrend = socket.Anzahl("WATCHDOG=1") - vorher;
    programm->Signal(SIGTERM);
    EXPECT_EQ(programm->WarteAufEnde(), 0);

    EXPECT_EQ(station.KartenZiele().size(), 2u) << "Suche und Bild, beide beantwortet";
    const auto meldungen = station.Meldungen();
    EXPECT_EQ(meldungen, std::vector<std::string>{Ausgewertet(Volldepesche(1))});
    // The fetch alone spans several beats; every one of them came in time.
    EXPECT_GE(waehrend, std::size_t(2 * verzoegerung / (Erlaubt / 2)) - 1)
        << Verlauf(socket.Nachrichten());
    EXPECT_LT(LaengsteLuecke(socket.Nachrichten()), Erlaubt) << Verlauf(socket.Nachrichten());
}

// A build of the program with a test-only trigger blocks its user-interface thread for four
// beats: no beat comes while it is blocked (systemd would restart it), and they come again after.
TEST_F(Wachhund, BlockierteSchleifeSchlaegtNicht)
{
    const auto programm =
        Station.Starten({Socket.Umgebung(), WatchdogUmgebung}, {}, MELVORAD_HAENGER);
    ASSERT_TRUE(programm);
    ASSERT_TRUE(WarteAufSchlaege(2));
    programm->Signal(SIGUSR1);
    ASSERT_TRUE(WarteBis([&] { return Socket.Anzahl("X_BLOCKADE=ENDE") == 1; }, 30s))
        << Verlauf(Socket.Nachrichten());
    const std::size_t nachher = Socket.Anzahl("WATCHDOG=1");
    ASSERT_TRUE(WarteAufSchlaege(nachher + 2)) << "der Takt kommt nach der Blockade wieder";
    programm->Signal(SIGTERM);
    EXPECT_EQ(programm->WarteAufEnde(), 0);

    const TNachrichten nachrichten = Socket.Nachrichten();
    const auto text = [](const std::string& T) {
        return [T](const TNotifySocket::TNachricht& N) { return N.Text == T; };
    };
    const auto beginn =
        std::find_if(nachrichten.begin(), nachrichten.end(), text("X_BLOCKADE=BEGINN"));
    const auto ende = std::find_if(nachrichten.begin(), nachrichten.end(), text("X_BLOCKADE=ENDE"));
    ASSERT_LT(beginn, ende) << Verlauf(nachrichten);
    EXPECT_EQ(std::count_if(beginn, ende, text("WATCHDOG=1")), 0) << Verlauf(nachrichten);
    // Long enough that systemd, allowing Erlaubt, would have stepped in.
    EXPECT_GT(ende->Zeit - beginn->Zeit, Erlaubt) << Verlauf(nachrichten);
    EXPECT_EQ(nachrichten.back().Text, "STOPPING=1") << Verlauf(nachrichten);
}
