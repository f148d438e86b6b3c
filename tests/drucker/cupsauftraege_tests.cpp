// The jobs' states as libcups reports them, from a private cupsd that the page was printed on
// through Qt; the bound of every request when cupsd hangs or is gone; and the two decisions
// made from a list of jobs: which queue hangs, which job a hand-over already made.

#include "common/text.h"
#include "drucker/cupsauftraege.h"
#include "drucker/tqtdrucksystem.h"
#include "testhilfe.h"
#include "tprivatercupsd.h"

#include <QPainter>
#include <algorithm>
#include <gtest/gtest.h>
#include <thread>

using namespace std::chrono_literals;
using Zeit = std::chrono::system_clock::time_point;

namespace {

constexpr auto Reichlich = 10s; // for a cupsd that answers

int Index(const std::vector<std::string>& Namen, const std::string& Name)
{
    return int(std::find(Namen.begin(), Namen.end(), Name) - Namen.begin());
}

void Drucken(const std::string& Queue, const std::string& Titel)
{
    TQtDrucksystem system;
    system.Waehlen(Index(system.Drucker(), Queue));
    system.SetzeKopien(1);
    system.SetzeTitel(Titel);
    system.Beginnen().drawText(100, 100, "Seite");
    system.Beenden();
}

std::vector<int> Ids(const std::vector<TCupsAuftrag>& Auftraege)
{
    std::vector<int> ids;
    for (const TCupsAuftrag& a : Auftraege)
        ids.push_back(a.Id);
    return ids;
}

} // namespace

TEST(CupsAuftraege, GedruckterAuftragMitNameQueueUndZustand)
{
    TPrivaterCupsd cupsd;
    VORAUSSETZUNG(cupsd.Laeuft() ? std::string()
                                 : "privater cupsd startet nicht: " + cupsd.Grund());
    cupsd.QueueAnlegen("Halle");
    cupsd.QueueAnlegen("Buero");
    const std::string titel = u8"Alarm 4711 Süd"_ansi;

    Drucken("Halle", titel);             // an older job of the same name
    std::this_thread::sleep_for(2100ms); // beyond the second CUPS' times are cut to
    const Zeit begonnen = std::chrono::system_clock::now();
    Drucken("Halle", titel);
    Drucken("Buero", "Anderer Auftrag");
    const Zeit danach = std::chrono::system_clock::now();
    ASSERT_TRUE(cupsd.WarteAufErledigt(3));

    const std::vector<TCupsAuftrag> halle = CupsAuftraege("Halle", Reichlich);
    ASSERT_EQ(halle.size(), 2u);
    const TCupsAuftrag& neu = halle[1];
    EXPECT_EQ(neu.Queue, "Halle");
    EXPECT_EQ(neu.Name, titel);
    EXPECT_EQ(neu.Benutzer, CupsBenutzer());
    EXPECT_EQ(neu.Zustand, TCupsAuftrag::Fertig);
    EXPECT_GE(neu.Erstellt, begonnen - 1s);
    EXPECT_LE(neu.Erstellt, danach);

    const std::vector<TCupsAuftrag> alle = CupsAuftraege("", Reichlich);
    ASSERT_EQ(alle.size(), 3u);
    EXPECT_EQ(Ids(alle), (std::vector<int>{halle[0].Id, halle[1].Id, alle[2].Id}));
    EXPECT_EQ(alle[2].Queue, "Buero");
    EXPECT_EQ(alle[2].Name, "Anderer Auftrag");

    // The hand-over begun just before the second job finds that one, not the older one, and
    // only once.
    EXPECT_EQ(AuftragFinden(alle, "Halle", titel, begonnen, {}), neu.Id);
    EXPECT_EQ(AuftragFinden(alle, "Halle", titel, begonnen, {neu.Id}), std::nullopt);
    EXPECT_EQ(AuftragFinden(alle, "Buero", titel, begonnen, {}), std::nullopt);
    EXPECT_EQ(AuftragFinden(alle, "Halle", titel, danach + 2s, {}), std::nullopt);

    try {
        CupsAuftraege("Gibtsnicht", Reichlich);
        ADD_FAILURE() << "keine Ausnahme";
    } catch (const EDruckFehler& E) {
        EXPECT_NE(E.Message().find("Gibtsnicht"), std::string::npos) << E.Message();
    }
}

// A queue that CUPS has stopped (as a backend that failed leaves it) keeps its job waiting
// while the other prints; a quarter of an hour on, it is the queue that hangs.
TEST(CupsAuftraege, AngehalteneQueueHaengt)
{
    TPrivaterCupsd cupsd;
    VORAUSSETZUNG(cupsd.Laeuft() ? std::string()
                                 : "privater cupsd startet nicht: " + cupsd.Grund());
    cupsd.QueueAnlegen("Halle");
    cupsd.QueueAnlegen("Buero");
    ASSERT_EQ(Befehl({"cupsdisable", "-r", "Papier leer", "Halle"}).Code, 0);
    Drucken("Halle", "Alarm 1");
    Drucken("Buero", "Alarm 1");
    ASSERT_TRUE(cupsd.WarteAufErledigt(1));

    const std::vector<TCupsAuftrag> alle = CupsAuftraege("", Reichlich);
    ASSERT_EQ(alle.size(), 2u);
    EXPECT_EQ(alle[0].Queue, "Halle");
    EXPECT_EQ(alle[0].Zustand, TCupsAuftrag::Wartend);
    EXPECT_EQ(alle[1].Zustand, TCupsAuftrag::Fertig);
    const Zeit jetzt = std::chrono::system_clock::now();
    EXPECT_TRUE(HaengendeQueues(alle, jetzt, 10min).empty());
    EXPECT_EQ(HaengendeQueues(alle, jetzt + 15min, 10min), std::vector<std::string>{"Halle"});
}

// The bound is the feature here: a stopped cupsd takes the connection and never answers, so
// each call must come back on its own within its bound (the margin is for a loaded machine).
TEST(CupsAuftraege, AngehaltenerCupsdHaeltNiemandenUeberDieGrenze)
{
    TPrivaterCupsd cupsd;
    VORAUSSETZUNG(cupsd.Laeuft() ? std::string()
                                 : "privater cupsd startet nicht: " + cupsd.Grund());
    cupsd.QueueAnlegen("Halle");
    ASSERT_TRUE(CupsAntwortet(Reichlich));
    cupsd.Einfrieren();

    constexpr auto Grenze = 300ms;
    constexpr auto Spielraum = 600ms; // libcups' own fixed one-second wait would overrun it
    auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(CupsAntwortet(Grenze));
    EXPECT_LT(std::chrono::steady_clock::now() - start, Grenze + Spielraum);
    for (const char* queue : {"Halle", ""}) {
        start = std::chrono::steady_clock::now();
        try {
            CupsAuftraege(queue, Grenze);
            ADD_FAILURE() << "keine Ausnahme";
        } catch (const EDruckFehler& E) {
            EXPECT_EQ(E.Message(), "CUPS antwortet nicht innerhalb von 300 ms");
        }
        EXPECT_LT(std::chrono::steady_clock::now() - start, Grenze + Spielraum);
    }

    cupsd.Auftauen();
    EXPECT_TRUE(CupsAntwortet(Reichlich));
    EXPECT_TRUE(CupsAuftraege("Halle", Reichlich).empty());

    // A cupsd that is gone refuses at once.
    cupsd.Anhalten();
    EXPECT_FALSE(CupsAntwortet(Reichlich));
    try {
        CupsAuftraege("", Reichlich);
        ADD_FAILURE() << "keine Ausnahme";
    } catch (const EDruckFehler& E) {
        EXPECT_EQ(E.Message().rfind("CUPS ist nicht erreichbar: ", 0), 0u) << E.Message();
    }
}

TEST(CupsAuftraege, HaengendeQueues)
{
    const Zeit jetzt = std::chrono::system_clock::now();
    const auto job = [&](const char* Queue, std::chrono::minutes Alter,
                         TCupsAuftrag::TZustand Zustand) {
        TCupsAuftrag a;
        a.Queue = Queue;
        a.Erstellt = jetzt - Alter;
        a.Zustand = Zustand;
        return a;
    };
    using A = TCupsAuftrag;
    const struct {
        const char* Fall;
        std::vector<TCupsAuftrag> Auftraege;
        std::vector<std::string> Haengend;
    } faelle[] = {
        {"keine Auftraege", {}, {}},
        {"alles frisch", {job("Halle", 1min, A::Wartend), job("Buero", 2min, A::Laeuft)}, {}},
        {"eine haengt, die andere druckt",
         {job("Halle", 20min, A::Wartend), job("Halle", 1min, A::Wartend),
          job("Buero", 1min, A::Laeuft)},
         {"Halle"}},
        {"Papier leer: angehalten",
         {job("Buero", 2min, A::Fertig), job("Halle", 30min, A::Angehalten)},
         {"Halle"}},
        {"alte fertige zaehlen nicht",
         {job("Halle", 60min, A::Fertig), job("Halle", 60min, A::Storniert),
          job("Halle", 60min, A::Abgebrochen), job("Buero", 1min, A::Wartend)},
         {}},
        {"gehalten ist Absicht",
         {job("Halle", 60min, A::Gehalten), job("Buero", 1min, A::Wartend)},
         {}},
        {"die einzige Queue", {job("Halle", 20min, A::Laeuft)}, {"Halle"}},
        {"alle gleich alt: CUPS selbst",
         {job("Halle", 20min, A::Wartend), job("Buero", 20min, A::Wartend)},
         {}},
        {"genau an der Grenze",
         {job("Halle", 10min, A::Wartend), job("Buero", 1min, A::Fertig)},
         {}},
        {"zwei von dreien",
         {job("Halle", 20min, A::Wartend), job("Buero", 1min, A::Fertig),
          job("Keller", 15min, A::Laeuft)},
         {"Halle", "Keller"}},
    };
    for (const auto& fall : faelle)
        EXPECT_EQ(HaengendeQueues(fall.Auftraege, jetzt, 10min), fall.Haengend) << fall.Fall;
}

TEST(CupsAuftraege, AuftragFindenNachZeitNameQueueUndZustand)
{
    const Zeit begonnen = std::chrono::system_clock::from_time_t(1800000000) + 400ms;
    const auto job = [&](int Id, const char* Queue, const char* Name, std::chrono::seconds Nach,
                         TCupsAuftrag::TZustand Zustand = TCupsAuftrag::Fertig) {
        TCupsAuftrag a;
        a.Id = Id;
        a.Queue = Queue;
        a.Name = Name;
        // CUPS cuts the time to the second
        a.Erstellt = std::chrono::floor<std::chrono::seconds>(begonnen + Nach);
        a.Zustand = Zustand;
        return a;
    };
    const std::vector<TCupsAuftrag> auftraege = {
        job(1, "Halle", "Alarm 7", -5s),                           // an earlier alarm's
        job(2, "Buero", "Alarm 7", 0s),                            // another queue
        job(3, "Halle", "Alarm 7", 0s, TCupsAuftrag::Abgebrochen), // never printed
        job(4, "Halle", "Alarm 7", 0s, TCupsAuftrag::Laeuft),      // within the same second
        job(5, "Halle", "Alarm 7", 1s),                            // a second copy's job
        job(6, "Halle", "Alarm 8", 0s),
    };
    EXPECT_EQ(AuftragFinden(auftraege, "Halle", "Alarm 7", begonnen, {}), 4);
    EXPECT_EQ(AuftragFinden(auftraege, "Halle", "Alarm 7", begonnen, {4}), 5);
    EXPECT_EQ(AuftragFinden(auftraege, "Halle", "Alarm 7", begonnen, {4, 5}), std::nullopt);
    EXPECT_EQ(AuftragFinden(auftraege, "Halle", "Alarm 8", begonnen, {}), 6);
    EXPECT_EQ(AuftragFinden(auftraege, "Keller", "Alarm 7", begonnen, {}), std::nullopt);
}
