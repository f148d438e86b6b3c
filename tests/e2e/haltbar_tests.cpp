// Bad nights on the real program: a printing system that stops answering in the middle of a
// storm, a kill or a crash between the telegram and the printers, a stop while the printers
// hang. No accepted alarm may lose its page, and none may print twice.

#include "common/text.h"
#include "stoerung.h"
#include "tstation.h"

#include <csignal>
#include <gtest/gtest.h>
#include <map>

using namespace std::chrono_literals;

namespace {

const std::string NachNeustart = " (nach Neustart)";

// How many pages each queue printed of each dispatch (its title without the restart mark),
// with the copies of each job; and how many of them were marked as printed after a restart.
struct TGedruckt {
    std::map<std::string, std::map<std::string, std::vector<int>>> JeQueue;
    int Markiert = 0;
};

TGedruckt Gedruckt(const TStation& Station)
{
    TGedruckt g;
    for (const auto& a : Station.Cupsd->Auftraege()) {
        std::string titel = AnsiZuUtf8(Utf8ZuAnsi(a.Name));
        if (titel.size() > NachNeustart.size() &&
            titel.compare(titel.size() - NachNeustart.size(), NachNeustart.size(), NachNeustart) ==
                0) {
            titel.resize(titel.size() - NachNeustart.size());
            ++g.Markiert;
        }
        g.JeQueue[a.Drucker][titel].push_back(a.Kopien);
    }
    return g;
}

std::string Titel(int Nummer)
{
    return "Einsatzdepesche " + std::to_string(Nummer) + " - FW Nordstadt-Süd";
}

// Every dispatch from Erste to Letzte printed exactly once on each queue, with its copies.
void EinmalJeKopie(const TGedruckt& G, int Erste, int Letzte)
{
    for (int n = Erste; n <= Letzte; ++n) {
        SCOPED_TRACE(n);
        EXPECT_EQ(G.JeQueue.at("Buero").count(Titel(n)) ? G.JeQueue.at("Buero").at(Titel(n))
                                                        : std::vector<int>{},
                  std::vector<int>{2});
        EXPECT_EQ(G.JeQueue.at("Halle").count(Titel(n)) ? G.JeQueue.at("Halle").at(Titel(n))
                                                        : std::vector<int>{},
                  std::vector<int>{1});
    }
}

std::size_t Ausgewertete(const TStation& Station)
{
    std::size_t n = 0;
    for (const std::string& m : Station.Meldungen())
        n += m.rfind("Depesche ausgewertet: ", 0) == 0 ||
             m.rfind("Depesche nach Neustart ausgewertet: ", 0) == 0;
    return n;
}

void Senden(TStation& Station, int Von, int Bis, std::chrono::milliseconds Abstand)
{
    for (int n = Von; n <= Bis; ++n) {
        Station.Eingang.Schreiben(Volldepesche(n) + '\0');
        std::this_thread::sleep_for(Abstand);
    }
}

TStationsOptionen Optionen(std::chrono::milliseconds Karte)
{
    return {.KarteVerzoegerung = Karte, .QmxZusatz = "DruckZeitgrenze=1000\r\n"};
}

} // namespace

// cupsd stopped after the third of ten: the log lines and screen pages of all ten come within
// the print bound all the same, and once cupsd goes on, every page prints once per copy.
TEST(Haltbar, CupsdStehtImSturm)
{
    TStation station(Optionen(300ms));
    VORAUSSETZUNG(station.Mangel());
    const auto programm = station.Starten({"MELVORAD_MESSEN=1"});
    ASSERT_TRUE(programm);
    Senden(station, 1, 3, 50ms);
    ASSERT_TRUE(station.Cupsd->WarteAufErledigt(6, 30s)) << Zustand(station, *programm);

    station.Cupsd->Einfrieren();
    Senden(station, 4, 10, 300ms);
    ASSERT_TRUE(WarteBis([&] { return Ausgewertete(station) == 10; }, 30s))
        << Zustand(station, *programm);
    EXPECT_GE(programm->Seitenzeiten().size(), 11u); // the welcome page and the ten
    const auto meldungen = station.Meldungen();
    EXPECT_TRUE(std::any_of(meldungen.begin(), meldungen.end(), [](const std::string& M) {
        return M.find("antwortet nicht") != std::string::npos;
    })) << Zustand(station, *programm);

    const auto los = std::chrono::steady_clock::now();
    station.Cupsd->Auftauen();
    ASSERT_TRUE(station.Cupsd->WarteAufErledigt(20, 60s)) << Zustand(station, *programm);
    std::printf("Vom Weiterlaufen von cupsd bis zur letzten Seite: %lld ms\n",
                (long long)std::chrono::duration_cast<std::chrono::milliseconds>(
                    std::chrono::steady_clock::now() - los)
                    .count());
    std::this_thread::sleep_for(1s); // nothing more may come
    const TGedruckt g = Gedruckt(station);
    EinmalJeKopie(g, 1, 10);
    EXPECT_EQ(station.Cupsd->Auftraege().size(), 20u);
}

// A kill at three moments of a storm with a slow map; the next start prints what was left,
// marked, and nothing twice; no command goes out again.
struct TMoment {
    const char* Name;
    int Gesendet;          // telegrams sent before the kill
    std::size_t Befehle;   // commands out before the kill
    std::size_t Auswertet; // log lines before the kill
};
void PrintTo(const TMoment& M, std::ostream* Aus)
{
    *Aus << M.Name;
}
class HaltbarKill : public ::testing::TestWithParam<TMoment> {};

TEST_P(HaltbarKill, JedeSeiteGenauEinmal)
{
    const TMoment& m = GetParam();
    TStation station(Optionen(1000ms));
    VORAUSSETZUNG(station.Mangel());
    TMitschnitt ausgang(station.Ausgang);
    {
        const auto programm = station.Starten();
        ASSERT_TRUE(programm);
        Senden(station, 1, m.Gesendet, 100ms);
        ASSERT_TRUE(
            WarteBis([&] { return ausgang.Bytes().size() >= m.Befehle * BefehlF1.size(); }, 20s));
        ASSERT_TRUE(WarteBis([&] { return Ausgewertete(station) >= m.Auswertet; }, 30s));
        programm->Signal(SIGKILL);
        programm->WarteAufEnde();
    }
    const auto neustart = std::chrono::steady_clock::now();
    const auto programm = station.Starten();
    ASSERT_TRUE(programm);
    Senden(station, m.Gesendet + 1, 10, 100ms);
    ASSERT_TRUE(station.Cupsd->WarteAufErledigt(20, 60s)) << Zustand(station, *programm);
    std::printf("%s: vom Neustart bis zur letzten Seite %lld ms\n", m.Name,
                (long long)std::chrono::duration_cast<std::chrono::milliseconds>(
                    std::chrono::steady_clock::now() - neustart)
                    .count());
    std::this_thread::sleep_for(1500ms); // nothing more may come
    const TGedruckt g = Gedruckt(station);
    EinmalJeKopie(g, 1, 10);
    EXPECT_EQ(station.Cupsd->Auftraege().size(), 20u) << Zustand(station, *programm);
    EXPECT_GT(g.Markiert, 0);
    std::string befehle;
    for (int n = 0; n < 10; ++n)
        befehle += BefehlF1;
    EXPECT_EQ(ausgang.Bytes(), befehle);
}

INSTANTIATE_TEST_SUITE_P(Momente, HaltbarKill,
                         ::testing::Values(TMoment{"NachDemDritten", 3, 3, 0},
                                           TMoment{"BeimFuenften", 10, 10, 4},
                                           TMoment{"NachDemLetzten", 10, 10, 0}),
                         [](const auto& Info) { return std::string(Info.param.Name); });

// A service stop while cupsd hangs ends within its bound; the next start prints what was left.
TEST(Haltbar, StoppWaehrendCupsdSteht)
{
    TStation station(Optionen(100ms));
    VORAUSSETZUNG(station.Mangel());
    {
        const auto programm = station.Starten();
        ASSERT_TRUE(programm);
        station.Cupsd->Einfrieren();
        Senden(station, 1, 3, 100ms);
        ASSERT_TRUE(WarteBis([&] { return Ausgewertete(station) == 3; }, 30s))
            << Zustand(station, *programm);
        const auto anfang = std::chrono::steady_clock::now();
        programm->Signal(SIGTERM);
        // The bound is the feature here: the unit's TimeoutStopSec must never be reached.
        ASSERT_TRUE(programm->WarteAufEnde(45s)) << Zustand(station, *programm);
        std::printf("Programmende bei stehendem cupsd: %lld ms\n",
                    (long long)std::chrono::duration_cast<std::chrono::milliseconds>(
                        std::chrono::steady_clock::now() - anfang)
                        .count());
    }
    station.Cupsd->Auftauen();
    const auto programm = station.Starten();
    ASSERT_TRUE(programm);
    ASSERT_TRUE(station.Cupsd->WarteAufErledigt(6, 60s)) << Zustand(station, *programm);
    std::this_thread::sleep_for(1500ms);
    EinmalJeKopie(Gedruckt(station), 1, 3);
    EXPECT_EQ(station.Cupsd->Auftraege().size(), 6u) << Zustand(station, *programm);
}

// A journal torn, from another version or plain garbage: reported, and the program starts and
// evaluates.
TEST(Haltbar, KaputtesJournal)
{
    for (const std::string& inhalt :
         {std::string("MELVORAD-ALARMJOURNAL 1 5\nALARM 3 17"),
          std::string("MELVORAD-ALARMJOURNAL 99 1\n"), std::string("\x01\x02\xff garbage\n\n\n")}) {
        TStation station(Optionen(0ms));
        VORAUSSETZUNG(station.Mangel());
        station.Verzeichnis.Schreiben("Alarmjournal.dat", inhalt);
        const auto programm = station.Starten();
        ASSERT_TRUE(programm);
        Senden(station, 1, 1, 0ms);
        ASSERT_TRUE(WarteAufMeldung(station, Ausgewertet(Volldepesche(1)), 20s))
            << Zustand(station, *programm);
        const auto meldungen = station.Meldungen();
        EXPECT_TRUE(std::any_of(meldungen.begin(), meldungen.end(), [](const std::string& M) {
            return M.find("Alarmjournal") != std::string::npos;
        })) << Zustand(station, *programm);
    }
}
