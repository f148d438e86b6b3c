#include "verbindungstest.h"

#include "common/text.h"
#include "mqtt/verbindung.h"

#include <QMetaObject>
#include <mutex>

namespace {

// Connect and disconnect, each bounded; the broker is the program's, the session is the test's.
std::string Versuchen(const TMqttOptionen& Optionen)
{
    std::string tlsFehler;
    std::mutex sperre;
    try {
        mqtt::async_client klient(Optionen.Adresse(), Optionen.ClientId,
                                  mqtt::create_options(MQTTVERSION_3_1_1));
        auto optionen = Verbindungsoptionen(Optionen, false, [&](const std::string& Text) {
            const std::lock_guard<std::mutex> halten(sperre);
            tlsFehler = Text;
        });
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

} // namespace

TVerbindungstest::TVerbindungstest(QObject* Eltern) : QObject(Eltern) {}

TVerbindungstest::~TVerbindungstest()
{
    if (m_faden.joinable())
        m_faden.join();
}

void TVerbindungstest::Starten(TMqttOptionen Optionen, TAntwort Antwort)
{
    if (m_laeuft)
        return;
    if (m_faden.joinable())
        m_faden.join(); // ended already: its answer came
    m_laeuft = true;
    // The destructor joins the thread, so this outlives it; a queued answer to a deleted
    // object is dropped by Qt.
    m_faden = std::thread([this, Optionen = std::move(Optionen), Antwort = std::move(Antwort)] {
        const std::string fehler = Versuchen(Optionen);
        QMetaObject::invokeMethod(
            this,
            [this, Antwort, fehler] {
                m_laeuft = false;
                Antwort(fehler);
            },
            Qt::QueuedConnection);
    });
}
