#include "monitor/tmonitor.h"

#include <gtest/gtest.h>

namespace {

struct TOptionenFall {
    const char* Name;
    TEinstellungen::TMonitor Monitor;
    const char* Fehler; // part of the report; null when the monitor starts
};

} // namespace

TEST(MonitorOptionen, OffWithoutPortAndWheneverStrangersCouldComeIn)
{
    const std::string zugang = "geheim-geheim-16";
    EXPECT_FALSE(MonitorOptionen({}).has_value());
    const TOptionenFall faelle[] = {
        {"loopback ohne zugang", {8080, "127.0.0.1", "", 30}, nullptr},
        {"netz mit zugang", {8080, "0.0.0.0", zugang, 30}, nullptr},
        {"netz ohne zugang", {8080, "0.0.0.0", "", 30}, "ohne Zugang nur auf 127.0.0.1"},
        {"zugang zu kurz", {8080, "127.0.0.1", "geheim-geheim-1", 30}, "kürzer als 16 Zeichen"},
        {"port", {70000, "127.0.0.1", zugang, 30}, "keine Portnummer"},
        {"negativ", {-1, "127.0.0.1", zugang, 30}, "keine Portnummer"},
        {"dauer", {8080, "127.0.0.1", zugang, 0}, "Anzeigedauer"},
        {"adresse", {8080, "", zugang, 30}, "keine Adresse"},
    };
    for (const auto& fall : faelle) {
        try {
            const auto optionen = MonitorOptionen(fall.Monitor);
            EXPECT_EQ(fall.Fehler, nullptr) << fall.Name;
            ASSERT_TRUE(optionen) << fall.Name;
            EXPECT_EQ(optionen->Port, fall.Monitor.Port);
            EXPECT_EQ(optionen->Zugang, fall.Monitor.Zugang);
        } catch (const EMonitorFehler& E) {
            ASSERT_NE(fall.Fehler, nullptr) << fall.Name << ": " << E.Message();
            const std::string utf8 = QString::fromLatin1(E.Message()).toStdString();
            EXPECT_NE(utf8.find(fall.Fehler), std::string::npos) << utf8;
            // The report goes to the log: never with the token in it.
            EXPECT_EQ(E.Message().find("geheim"), std::string::npos) << utf8;
        }
    }
}

TEST(MonitorOptionen, TakenPortIsReportedInGerman)
{
    TEinstellungen einstellungen("/nirgends/");
    TMonitor erster(einstellungen, {});
    TMonitorServer::TOptionen optionen;
    optionen.Port = erster.Server.Port();
    try {
        TMonitor zweiter(einstellungen, optionen);
        FAIL() << "zweiter Monitor auf demselben Port";
    } catch (const EMonitorFehler& E) {
        EXPECT_NE(E.Message().find("kann nicht belegt werden"), std::string::npos) << E.Message();
    }
}
