/*
 * Tries broker settings out with one real connect and turns the outcome into a text.
 */
#include "verbindungstest.h"

#include "common/text.h"
#include "mqtt/verbindung.h"

#include <mutex>

std::string VerbindungVersuchen(const TMqttOptionen& Optionen)
{
    // Both stand outside the try block, so they outlive the client whose TLS callback writes the
    // text, and the handler below can still read it.
    std::string tlsFehler;
    std::mutex sperre;
    try {
        mqtt::async_client klient(Optionen.Adresse(), Optionen.ClientId,
                                  mqtt::create_options(MQTTVERSION_3_1_1));
        auto optionen = Verbindungsoptionen(Optionen, false, [&](const std::string& Text) {
            const std::lock_guard<std::mutex> halten(sperre);
            tlsFehler = Text;
        });
        // The extra second leaves room for the library's own error, thrown with its reason, before
        // silence is reported.
        if (!klient.connect(optionen)->wait_for(MqttVerbindungsFrist + std::chrono::seconds(1)))
            return "der Broker " + Utf8ZuAnsi(Optionen.Name()) + " antwortet nicht";
        klient.disconnect()->wait_for(std::chrono::seconds(2));
        return {};
    } catch (const mqtt::exception& E) {
        const std::lock_guard<std::mutex> halten(sperre);
        return VerbindungsFehlerText(E, tlsFehler);
    } catch (const std::exception& E) {
        return Utf8ZuAnsi(E.what());
    }
}
