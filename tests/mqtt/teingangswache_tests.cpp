// The input's door: what of a message on the input topic is evaluated, and what is reported.

#include "common/text.h"
#include "mqtt/teingangswache.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

const std::string Thema = "melvorad/nordstadt/telegramm";
const auto T0 = TEingangsWache::TUhr::time_point{} + 1h;

bool Enthaelt(const std::string& Text, const std::string& Teil)
{
    return Text.find(Teil) != std::string::npos;
}

} // namespace

TEST(TEingangsWache, EinTelegrammJeNachrichtNieBehaltenNieDasEigene)
{
    TEingangsWache wache;
    // One telegram, with or without its NUL.
    auto u = wache.Pruefen(Thema, std::string("A*1") + '\0', false, T0);
    EXPECT_TRUE(u.Auswerten);
    EXPECT_EQ(u.Telegramm, "A*1");
    EXPECT_TRUE(u.Meldung.empty());
    EXPECT_EQ(wache.Pruefen(Thema, "A*2", false, T0).Telegramm, "A*2");

    // Retained: never evaluated, reported once per topic; an empty one (a deletion) silently.
    u = wache.Pruefen(Thema, "A*3", true, T0);
    EXPECT_FALSE(u.Auswerten);
    EXPECT_TRUE(Enthaelt(u.Meldung, "Behaltene MQTT-Nachricht auf " + Thema)) << u.Meldung;
    EXPECT_TRUE(Enthaelt(u.Meldung, "mosquitto_pub -r -n -t " + Thema)) << u.Meldung;
    u = wache.Pruefen(Thema, "A*3", true, T0);
    EXPECT_FALSE(u.Auswerten);
    EXPECT_TRUE(u.Meldung.empty());
    EXPECT_FALSE(wache.Pruefen(Thema + "/x", "", true, T0).Auswerten);
    EXPECT_TRUE(wache.Pruefen(Thema + "/x", "", true, T0).Meldung.empty());

    // More than one telegram, or more than one can be: refused with a report.
    u = wache.Pruefen(Thema, std::string("A*4\0A*5\0", 8), false, T0);
    EXPECT_FALSE(u.Auswerten);
    EXPECT_TRUE(Enthaelt(u.Meldung, u8"mehr als ein Telegramm (NUL nach 3 Bytes)"_ansi))
        << u.Meldung;
    u = wache.Pruefen(Thema, std::string(TEingangsWache::GroessteNachricht + 1, 'x'), false, T0);
    EXPECT_FALSE(u.Auswerten);
    EXPECT_TRUE(Enthaelt(u.Meldung, "65537 Bytes")) << u.Meldung;

    // What the station sent itself comes back once as its own, silently; a second copy is the
    // broker's (the duplicate filter decides on it).
    wache.Gesendet(Thema, "A*6", T0);
    u = wache.Pruefen(Thema, "A*6", false, T0 + 1s);
    EXPECT_FALSE(u.Auswerten);
    EXPECT_TRUE(u.Meldung.empty());
    EXPECT_TRUE(wache.Pruefen(Thema, "A*6", false, T0 + 2s).Auswerten);
    wache.Gesendet(Thema, "A*7", T0);
    EXPECT_TRUE(wache.Pruefen(Thema, "A*7", false, T0 + 61s).Auswerten); // long after: not own
}

TEST(TEingangsWache, FlutWirdAbgewiesenUndEinmalJeSchubGemeldet)
{
    TEingangsWache wache;
    int ausgewertet = 0, meldungen = 0;
    const auto nachricht = [&](std::chrono::milliseconds Nach) {
        const auto u = wache.Pruefen(Thema, "A*" + std::to_string(Nach.count()), false, T0 + Nach);
        ausgewertet += u.Auswerten;
        if (!u.Meldung.empty()) {
            ++meldungen;
            EXPECT_TRUE(Enthaelt(u.Meldung, "MQTT-Eingang " + Thema + ": mehr als 10 Telegramme"))
                << u.Meldung;
        }
    };
    // 2000 in 0.2 s: the first ten, one report.
    for (int i = 0; i < 2000; ++i)
        nachricht(std::chrono::milliseconds(i / 10));
    EXPECT_EQ(ausgewertet, 10);
    EXPECT_EQ(meldungen, 1);
    // Still too many, one every second: one in six seconds goes through (four in the 30 s after
    // the flood), no new report.
    for (int s = 1; s <= 30; ++s)
        nachricht(std::chrono::seconds(s));
    EXPECT_EQ(ausgewertet, 14);
    EXPECT_EQ(meldungen, 1);
    // Quiet for a minute: the burst is over, ten again, and the next flood is reported anew.
    for (int i = 0; i < 20; ++i)
        nachricht(std::chrono::seconds(100) + std::chrono::milliseconds(i));
    EXPECT_EQ(ausgewertet, 24);
    EXPECT_EQ(meldungen, 2);
}
