// The MQTT part of the window against a real Mosquitto: a telegram the broker has handed over
// is the program's, also when the part is made anew for changed settings before the window's
// thread took it.

#include "alarm/talarmnabe.h"
#include "app/mqttanschluss.h"
#include "common/datei.h"
#include "common/melder.h"
#include "mqtt/tdoppelfilter.h"
#include "serial/tleitungen.h"
#include "settings/teinstellungen.h"
#include "tmosquitto.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

struct TStille : TMelder {
    void Melden(const std::string&) override {}
};

// Whether the broker's log holds the text (it logs every packet).
bool ImLog(const TMosquitto& Broker, const std::string& Text, std::chrono::seconds Frist)
{
    return WarteBis([&] { return Broker.Log().find(Text) != std::string::npos; }, Frist);
}

} // namespace

TEST(MqttAnschluss, EinTelegrammVomBrokerGehtBeimNeuAufbauNichtVerloren)
{
    TMosquitto broker;
    VORAUSSETZUNG(broker.Mangel());
    ASSERT_TRUE(broker.Starten());
    TOrdner verzeichnis;
    DateiSchreiben(verzeichnis.Datei("Einstellungen.ini"),
                   "[QMX]\r\nFeuerwehr=Probe\r\n" + broker.Abschnitt("Eingang=1\r\n"));
    TEinstellungen einstellungen(verzeichnis.Pfad());
    TStille melder;
    TLeitungen leitungen(einstellungen, melder, [] { return nullptr; });
    TAlarmNabe alarme;
    TDoppelFilter doppelt;
    std::vector<std::string> eingespeist;
    TMqttAnschluss mqtt({einstellungen, leitungen, alarme, doppelt}, melder,
                        [&](const std::string& T) { eingespeist.push_back(T); });
    ASSERT_TRUE(mqtt.Laeuft());
    const TMqttOptionen optionen = *mqtt.Optionen();
    ASSERT_TRUE(ImLog(broker, "Received SUBSCRIBE from " + optionen.ClientId, 20s));

    // The window's thread is busy (this test runs no event loop): the telegram waits for it.
    const std::string telegramm = "Wache / Toralarm:12:00*F1*Brand*X*Weg 1*X**Neuhof*Y**4711*--";
    ASSERT_TRUE(Veroeffentlichen(broker, optionen.EingangThema, telegramm));
    ASSERT_TRUE(ImLog(broker, "Received PUBACK from " + optionen.ClientId, 20s)) << broker.Log();
    mqtt.Beenden();
    EXPECT_EQ(eingespeist, std::vector<std::string>{telegramm});
}
