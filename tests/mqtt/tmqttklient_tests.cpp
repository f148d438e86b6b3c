// The client against a real Mosquitto: every event reaches a persistent subscriber, in order,
// however the broker goes away in the middle of a stream: hung with publishes unacknowledged
// on the wire, killed without saving, started again on the same port.

#include "common/text.h"
#include "mqtt/tmqttklient.h"
#include "tmosquitto.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <gtest/gtest.h>
#include <mutex>
#include <set>
#include <thread>

using namespace std::chrono_literals;

namespace {

const std::string Thema = "melvorad/probe/telegramm";
const std::string Bereit = "bereit";

TMqttOptionen Optionen(const TMosquitto& Broker)
{
    TMqttOptionen o;
    o.Host = "127.0.0.1";
    o.Port = Broker.Port();
    o.Benutzer = "wache";
    o.Passwort = WachePasswort;
    o.Thema = "melvorad/probe";
    o.ClientId = "melvorad-probe";
    return o;
}

// The numbers that reached the subscriber, without its readiness marks.
std::vector<int> Nummern(const TMitleser& Mitleser)
{
    std::vector<int> nummern;
    for (const std::string& inhalt : Mitleser.Inhalte(Thema))
        if (inhalt != Bereit)
            nummern.push_back(std::stoi(inhalt));
    return nummern;
}

// Until the subscriber (again) takes what the broker gets.
bool Abonniert(const TMosquitto& Broker, const TMitleser& Mitleser)
{
    const auto vorher = Mitleser.Inhalte(Thema).size();
    return WarteBis(
        [&] {
            Veroeffentlichen(Broker, Thema, Bereit);
            return Mitleser.Inhalte(Thema).size() > vorher;
        },
        20s);
}

// Each of 1..Bis at least once, and the first copies in order: a copy sent again after a
// lost acknowledgement may come twice (QoS 1), never out of turn.
::testing::AssertionResult AlleInReihenfolge(const std::vector<int>& Nummern, int Bis)
{
    std::set<int> gesehen;
    int zuletzt = 0;
    for (int n : Nummern) {
        if (!gesehen.insert(n).second)
            continue;
        if (n != zuletzt + 1)
            return ::testing::AssertionFailure() << n << " nach " << zuletzt;
        zuletzt = n;
    }
    if (zuletzt != Bis)
        return ::testing::AssertionFailure() << "nur bis " << zuletzt << " von " << Bis;
    return ::testing::AssertionSuccess();
}

} // namespace

TEST(MqttKlient, BrokerHaengtWirdGetoetetUndKehrtZurueckNichtsGehtVerloren)
{
    TMosquitto broker;
    if (!broker.Mangel().empty())
        GTEST_SKIP() << broker.Mangel();
    TMitleser mitleser(broker, Thema, "probe-mitleser");
    ASSERT_TRUE(Abonniert(broker, mitleser));
    // An orderly restart saves the subscriber's session, so that the broker killed below
    // comes back with its subscription.
    broker.Anhalten();
    ASSERT_TRUE(broker.Starten());
    ASSERT_TRUE(Abonniert(broker, mitleser));

    std::vector<std::string> meldungen;
    std::mutex sperre;
    TMqttKlient klient(Optionen(broker),
                       [&](TMqttKlient::TArt, const std::string& Text) {
                           std::lock_guard s(sperre);
                           meldungen.push_back(Text);
                       },
                       {});
    ASSERT_TRUE(WarteBis([&] { return klient.Verbunden(); }, 20s));
    int n = 0;
    const auto senden = [&](int Bis) {
        while (n < Bis)
            klient.Veroeffentlichen(Thema, std::to_string(++n));
    };
    senden(40);
    ASSERT_TRUE(WarteBis([&] { return Nummern(mitleser).size() >= 40; }, 20s));

    // Hung: the next forty go onto the wire and wait there for an acknowledgement.
    broker.Einfrieren();
    senden(80);
    EXPECT_TRUE(WarteBis([&] { return broker.Ungelesen() >= 40 * 20; }, 10s));
    broker.Abwuergen();
    senden(120);
    ASSERT_TRUE(broker.Starten()) << broker.Log();
    senden(160);

    EXPECT_TRUE(WarteBis(
        [&] {
            const auto nummern = Nummern(mitleser);
            return std::set<int>(nummern.begin(), nummern.end()).size() >= 160;
        },
        90s));
    std::string bericht;
    {
        std::lock_guard s(sperre);
        for (const std::string& m : meldungen)
            bericht += m + "\n";
    }
    EXPECT_TRUE(AlleInReihenfolge(Nummern(mitleser), 160)) << bericht;
    EXPECT_TRUE(WarteBis([&] { return klient.Ausstehend() == 0; }, 20s)) << bericht;
}

// A broker that hangs, while connected and while the client connects: the close waits for it
// at most about a second (it was three seconds for "offline" and three for the disconnect, and
// up to the connect's ten seconds), and no report comes after it. The bound is generous here so
// that a loaded machine does not fail it; the figure is printed.
TEST(MqttKlient, SchliessenWartetNichtAufEinenHaengendenBroker)
{
    TMosquitto broker;
    if (!broker.Mangel().empty())
        GTEST_SKIP() << broker.Mangel();
    std::atomic<bool> beendet{false};
    std::atomic<int> nachDemEnde{0};
    const auto meldung = [&](TMqttKlient::TArt, const std::string&) {
        if (beendet)
            ++nachDemEnde;
    };
    const auto schliessen = [&](std::unique_ptr<TMqttKlient>& Klient) {
        const auto anfang = std::chrono::steady_clock::now();
        Klient.reset();
        beendet = true;
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - anfang).count();
    };
    auto klient = std::make_unique<TMqttKlient>(Optionen(broker), meldung, TMqttKlient::TEmpfang{});
    ASSERT_TRUE(WarteBis([&] { return klient->Verbunden(); }, 20s));
    broker.Einfrieren();
    klient->Veroeffentlichen(Thema, "1");
    const double verbunden = schliessen(klient);
    std::printf("Schliessen, Broker haengt, verbunden: %.3f s\n", verbunden);
    EXPECT_LT(verbunden, 2.0);

    // Connecting to the hung broker: TCP is accepted, the broker's answer never comes.
    beendet = false;
    klient = std::make_unique<TMqttKlient>(Optionen(broker), meldung, TMqttKlient::TEmpfang{});
    std::this_thread::sleep_for(300ms);
    const double verbindend = schliessen(klient);
    std::printf("Schliessen, Broker haengt, beim Verbinden: %.3f s\n", verbindend);
    EXPECT_LT(verbindend, 2.0);
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(nachDemEnde, 0);
    broker.Abwuergen();
}

// A certificate that does not name the host: the report names the certificate, not a broker
// that is away.
TEST(MqttKlient, ZertifikatFuerEinenAnderenNamenWirdBenannt)
{
    TMosquitto broker(true, "DNS:broker.kreis.example");
    if (!broker.Mangel().empty())
        GTEST_SKIP() << broker.Mangel();
    std::vector<std::string> meldungen;
    std::mutex sperre;
    auto optionen = Optionen(broker);
    optionen.TLS = true;
    optionen.CaDatei = broker.CaDatei();
    TMqttKlient klient(optionen,
                       [&](TMqttKlient::TArt, const std::string& Text) {
                           std::lock_guard s(sperre);
                           meldungen.push_back(Text);
                       },
                       {});
    ASSERT_TRUE(WarteBis(
        [&] {
            std::lock_guard s(sperre);
            return !meldungen.empty();
        },
        20s));
    std::lock_guard s(sperre);
    EXPECT_NE(meldungen[0].find(u8"sein Zertifikat gilt nicht für den Namen \"127.0.0.1\""_ansi),
              std::string::npos)
        << meldungen[0];
    EXPECT_EQ(meldungen[0].find("keine Verbindung"), std::string::npos) << meldungen[0];
}

// What the set-up assistant ticks: an event counts as delivered once the broker acknowledged
// it; one published while the broker is away counts only after it is back and took it.
TEST(MqttKlient, ZugestelltErstNachDerQuittungDesBrokers)
{
    TMosquitto broker;
    VORAUSSETZUNG(broker.Mangel());
    ASSERT_TRUE(broker.Starten());
    TMqttKlient klient(Optionen(broker), [](TMqttKlient::TArt, const std::string&) {}, {});
    ASSERT_TRUE(WarteBis([&] { return klient.Verbunden(); }, 20s));
    const std::uint64_t erste = klient.Veroeffentlichen(Thema, "1");
    EXPECT_TRUE(WarteBis([&] { return klient.Zugestellt(erste); }, 10s));

    broker.Anhalten();
    ASSERT_TRUE(WarteBis([&] { return !klient.Verbunden(); }, 20s));
    const std::uint64_t zweite = klient.Veroeffentlichen(Thema, "2");
    EXPECT_GT(zweite, erste);
    std::this_thread::sleep_for(500ms);
    EXPECT_FALSE(klient.Zugestellt(zweite));
    ASSERT_TRUE(broker.Starten());
    EXPECT_TRUE(WarteBis([&] { return klient.Zugestellt(zweite); }, 40s));
    EXPECT_TRUE(klient.Zugestellt(erste));
}

// A receiver may ask the client about itself while it reports: the reports of a copied id and
// of the connection holding again come outside the client's lock.
TEST(MqttKlient, BerichteUeberEineFremdeKennungKommenOhneDieSperre)
{
    TMosquitto broker;
    VORAUSSETZUNG(broker.Mangel());
    ASSERT_TRUE(broker.Starten());
    std::atomic<TMqttKlient*> selbst{nullptr};
    std::mutex sperre;
    std::vector<std::string> texte;
    const auto gemeldet = [&](const std::string& Teil) {
        std::lock_guard l(sperre);
        return std::any_of(texte.begin(), texte.end(), [&](const std::string& t) {
            return AnsiZuUtf8(t).find(Teil) != std::string::npos;
        });
    };
    TMqttKlient klient(Optionen(broker),
                       [&](TMqttKlient::TArt, const std::string& Text) {
                           if (TMqttKlient* k = selbst.load())
                               k->Verbunden();
                           std::lock_guard l(sperre);
                           texte.push_back(Text);
                       },
                       {});
    selbst = &klient;
    ASSERT_TRUE(WarteBis([&] { return klient.Verbunden(); }, 20s));
    {
        TMqttKlient zweiter(Optionen(broker), [](TMqttKlient::TArt, const std::string&) {}, {});
        EXPECT_TRUE(WarteBis([&] { return gemeldet("Client-Kennung"); }, 90s));
    }
    EXPECT_TRUE(WarteBis([&] { return gemeldet("die Verbindung hält wieder"); }, 90s));
    selbst = nullptr;
}
