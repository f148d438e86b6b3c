#include "tmqttklient.h"

#include "common/text.h"
#include "verbindung.h"

#include <algorithm>

namespace {

constexpr int QosEinmal = 1;
constexpr std::chrono::seconds AbschiedsFrist{3};

} // namespace

TMqttKlient::TMqttKlient(TMqttOptionen Optionen, TMeldung Meldung, TEmpfang Empfang)
    : m_optionen(std::move(Optionen)), m_meldung(std::move(Meldung)), m_empfang(std::move(Empfang)),
      m_client(m_optionen.Adresse(), m_optionen.ClientId)
{
    m_verbindung = Verbindungsoptionen(m_optionen, true, [this](const std::string& Text) {
        std::lock_guard sperre(m_sperre);
        m_tlsFehler = Text;
    });
    m_client.set_connection_lost_handler([this](const std::string& Ursache) { Verloren(Ursache); });
    m_client.set_message_callback([this](mqtt::const_message_ptr N) { Angekommen(std::move(N)); });
    m_faden = std::thread([this] { Laufen(); });
}

TMqttKlient::~TMqttKlient()
{
    {
        std::lock_guard sperre(m_sperre);
        m_ende = true;
    }
    m_wecker.notify_all();
    m_faden.join();
    std::unique_lock sperre(m_sperre);
    if (!m_verbunden)
        return;
    m_verbunden = false;
    sperre.unlock();
    try {
        m_client
            .publish(m_optionen.Status(), StatusOffline, std::strlen(StatusOffline), QosEinmal,
                     true)
            ->wait_for(AbschiedsFrist);
        m_client.disconnect(std::chrono::duration_cast<std::chrono::milliseconds>(AbschiedsFrist))
            ->wait_for(AbschiedsFrist);
    } catch (const std::exception&) {
        // The broker went first: its will says "offline" for us.
    }
}

bool TMqttKlient::Verbunden() const
{
    std::lock_guard sperre(m_sperre);
    return m_verbunden;
}

std::size_t TMqttKlient::Ausstehend() const
{
    std::lock_guard sperre(m_sperre);
    return m_puffer.size();
}

void TMqttKlient::Veroeffentlichen(const std::string& Thema, std::string Inhalt)
{
    std::lock_guard sperre(m_sperre);
    // Behind events still waiting, so that the order holds.
    if (m_verbunden && m_puffer.empty() && Senden(Thema, Inhalt, false))
        return;
    Puffern({Thema, std::move(Inhalt)});
}

void TMqttKlient::Zustand(const std::string& Thema, std::string Inhalt)
{
    std::lock_guard sperre(m_sperre);
    if (m_verbunden)
        Senden(Thema, Inhalt, true);
    m_zustaende[Thema] = std::move(Inhalt);
}

// Under the lock. False when Paho did not take it (the connection is going).
bool TMqttKlient::Senden(const std::string& Thema, const std::string& Inhalt, bool Behalten)
{
    try {
        m_client.publish(Thema, Inhalt.data(), Inhalt.size(), QosEinmal, Behalten);
        return true;
    } catch (const mqtt::exception&) {
        return false;
    }
}

// Under the lock.
void TMqttKlient::Puffern(TNachricht Nachricht)
{
    m_puffer.push_back(std::move(Nachricht));
    if (m_puffer.size() <= Puffergrenze)
        return;
    m_puffer.pop_front();
    if (m_verworfen++ == 0)
        m_meldung(TArt::Verworfen, "MQTT-Broker " + Utf8ZuAnsi(m_optionen.Name()) + ": mehr als " +
                                       std::to_string(Puffergrenze) +
                                       " Nachrichten warten, die \xE4ltesten werden verworfen");
}

void TMqttKlient::Laufen()
{
    auto abstand = std::chrono::duration_cast<std::chrono::seconds>(ErsterAbstand);
    bool erstesMal = true;
    for (;;) {
        {
            std::lock_guard sperre(m_sperre);
            if (m_ende)
                return;
        }
        std::string grund;
        if (Verbinden(grund)) {
            abstand = ErsterAbstand;
            if (erstesMal)
                m_meldung(TArt::Hinweis,
                          "MQTT-Broker " + Utf8ZuAnsi(m_optionen.Name()) + " verbunden");
            erstesMal = false;
            std::unique_lock sperre(m_sperre);
            m_wecker.wait(sperre, [this] { return m_ende || !m_verbunden; });
            if (m_ende)
                return;
            grund = "Verbindung verloren (" + Utf8ZuAnsi(m_verlust) + ")";
        }
        bool melden = false;
        {
            std::lock_guard sperre(m_sperre);
            melden = !std::exchange(m_ausfallGemeldet, true);
        }
        if (melden)
            m_meldung(TArt::Ausfall, "MQTT-Broker " + Utf8ZuAnsi(m_optionen.Name()) +
                                         " nicht erreichbar: " + grund +
                                         "; neuer Versuch bis alle " +
                                         std::to_string(LaengsterAbstand.count()) + " s");
        erstesMal = false;
        std::unique_lock sperre(m_sperre);
        if (m_wecker.wait_for(sperre, abstand, [this] { return m_ende; }))
            return;
        abstand = std::min(abstand * 2, LaengsterAbstand);
    }
}

// Connects, subscribes, sends the states and what waited; false with the reason when the
// broker could not be had.
bool TMqttKlient::Verbinden(std::string& Grund)
{
    unsigned verluste = 0;
    {
        std::lock_guard sperre(m_sperre);
        m_tlsFehler.clear();
        verluste = m_verluste;
    }
    try {
        if (m_client.is_connected())
            m_client.disconnect()->wait_for(AbschiedsFrist);
    } catch (const mqtt::exception&) {
    }
    try {
        m_client.connect(m_verbindung)->wait();
    } catch (const mqtt::exception& E) {
        std::lock_guard sperre(m_sperre);
        Grund = VerbindungsFehlerText(E, m_tlsFehler);
        return false;
    }
    Abonnieren();
    std::lock_guard sperre(m_sperre);
    Senden(m_optionen.Status(), StatusOnline, true);
    for (const auto& [thema, inhalt] : m_zustaende)
        Senden(thema, inhalt, true);
    const std::size_t nachgesendet = m_puffer.size();
    const std::size_t verworfen = std::exchange(m_verworfen, 0);
    while (!m_puffer.empty() && Senden(m_puffer.front().Thema, m_puffer.front().Inhalt, false))
        m_puffer.pop_front();
    // Lost again while connecting: the next attempt follows, and the messages still waiting
    // stay for it.
    if (m_verluste != verluste || !m_client.is_connected()) {
        m_verworfen += verworfen;
        Grund = "Verbindung verloren (" + Utf8ZuAnsi(m_verlust) + ")";
        return false;
    }
    m_verbunden = true;
    if (std::exchange(m_ausfallGemeldet, false)) {
        std::string text = "MQTT-Broker " + Utf8ZuAnsi(m_optionen.Name()) + " wieder verbunden";
        if (nachgesendet || verworfen)
            text += ": " + std::to_string(nachgesendet) + " Nachrichten nachgesendet";
        if (verworfen)
            text += ", " + std::to_string(verworfen) + " verworfen";
        m_meldung(TArt::Rueckkehr, text);
    }
    return true;
}

// Anew on every connect: a broker that lost the session has lost the subscription too.
void TMqttKlient::Abonnieren()
{
    if (!m_optionen.Eingang)
        return;
    try {
        m_client.subscribe(m_optionen.EingangThema, QosEinmal)->wait_for(MqttVerbindungsFrist);
    } catch (const mqtt::exception& E) {
        m_meldung(TArt::Ausfall, "MQTT-Broker " + Utf8ZuAnsi(m_optionen.Name()) +
                                     ": Abonnement von " + Utf8ZuAnsi(m_optionen.EingangThema) +
                                     " abgelehnt (" + Utf8ZuAnsi(E.what()) + ")");
    }
}

void TMqttKlient::Verloren(const std::string& Ursache)
{
    {
        std::lock_guard sperre(m_sperre);
        m_verbunden = false;
        ++m_verluste;
        m_verlust = Ursache.empty() ? "ohne Angabe" : Ursache;
    }
    m_wecker.notify_all();
}

// A persistent session may still hold a subscription of earlier settings: only the input
// topic counts, and only while the input is switched on.
void TMqttKlient::Angekommen(mqtt::const_message_ptr Nachricht)
{
    if (!Nachricht || !m_optionen.Eingang ||
        !ThemaPasst(m_optionen.EingangThema, Nachricht->get_topic()))
        return;
    if (m_empfang)
        m_empfang(Nachricht->get_payload());
}
