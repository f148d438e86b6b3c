#include "tmqttklient.h"

#include "common/text.h"
#include "verbindung.h"

#include <algorithm>
#include <mqtt/async_client.h>

namespace {

// Paho's word on each event, on Paho's thread: kept aside under a lock of its own, since Paho
// may hold its own lock while it calls, and taken into the buffer under the client's lock.
class TQuittung : public mqtt::iaction_listener {
public:
    void on_success(const mqtt::token& Token) override
    {
        std::lock_guard sperre(m_sperre);
        m_bestaetigt.push_back(reinterpret_cast<std::uintptr_t>(Token.get_user_context()));
    }
    void on_failure(const mqtt::token& Token) override
    {
        std::lock_guard sperre(m_sperre);
        m_gescheitert.push_back(reinterpret_cast<std::uintptr_t>(Token.get_user_context()));
    }
    void Abholen(std::vector<std::uint64_t>& Bestaetigt, std::vector<std::uint64_t>& Gescheitert)
    {
        std::lock_guard sperre(m_sperre);
        Bestaetigt.swap(m_bestaetigt);
        Gescheitert.swap(m_gescheitert);
    }

private:
    std::mutex m_sperre;
    std::vector<std::uint64_t> m_bestaetigt;
    std::vector<std::uint64_t> m_gescheitert;
};

constexpr int QosEinmal = 1;
// The goodbye ("offline", then the disconnect) gets this much each, so that a close takes at most
// a second also when the broker is away or hangs.
constexpr std::chrono::milliseconds AbschiedsFrist{350};
// A disconnect before a new connection may take longer: nobody waits for it.
constexpr std::chrono::seconds TrennFrist{3};
// How long a failed TLS connect looks whether the broker is there at all.
constexpr std::chrono::milliseconds NamensProbe{300};
// How often a wait on the broker looks whether the client is being closed.
constexpr std::chrono::milliseconds Takt{50};

// Paho refuses a publish while this many wait in its own queue (its default is 100): room for
// the whole buffer sent again after a reconnect, with the states and what Paho still holds.
mqtt::create_options Erzeugungsoptionen()
{
    mqtt::create_options optionen(MQTTVERSION_3_1_1, 4 * int(TMqttKlient::Puffergrenze));
    optionen.set_send_while_disconnected(false);
    return optionen;
}

// An event's number and the connection it went out on, as the token's user context.
constexpr int RundenBits = 16;
constexpr int NummernBits = 64 - RundenBits;

void* Kontext(std::uint64_t Nummer, unsigned Runde)
{
    return reinterpret_cast<void*>(
        static_cast<std::uintptr_t>((std::uint64_t(Runde) << NummernBits) | Nummer));
}

std::uint64_t NummerAus(std::uint64_t Kontext)
{
    return Kontext & ((std::uint64_t(1) << NummernBits) - 1);
}

unsigned RundeAus(std::uint64_t Kontext)
{
    return unsigned(Kontext >> NummernBits);
}

} // namespace

struct TMqttKlient::TPaho {
    TQuittung Quittung; // outlives the client, whose tokens call it
    mqtt::connect_options Verbindung;
    std::unique_ptr<mqtt::async_client> Client; // anew for each connection
};

TMqttKlient::TMqttKlient(TMqttOptionen Optionen, TMeldung Meldung, TEmpfang Empfang)
    : m_optionen(std::move(Optionen)), m_meldung(std::move(Meldung)), m_empfang(std::move(Empfang)),
      m_paho(std::make_unique<TPaho>())
{
    m_paho->Verbindung = Verbindungsoptionen(m_optionen, true, [this](const std::string& Text) {
        std::lock_guard rufe(m_rufe);
        if (m_stumm)
            return;
        std::lock_guard sperre(m_sperre);
        m_tlsFehler = Text;
    });
    NeuerKlient();
    m_faden = std::thread([this] { Laufen(); });
}

TMqttKlient::~TMqttKlient()
{
    {
        std::lock_guard sperre(m_sperre);
        m_ende = true;
    }
    m_wecker.notify_all();
    m_faden.join(); // its waits on the broker end within a Takt of m_ende
    bool verbunden = false;
    {
        std::lock_guard sperre(m_sperre);
        verbunden = std::exchange(m_verbunden, false);
    }
    // From here on Paho's callbacks do nothing; one that runs now has ended when this returns.
    {
        std::lock_guard rufe(m_rufe);
        m_stumm = true;
    }
    if (verbunden) {
        try {
            m_paho->Client
                ->publish(m_optionen.Status(), StatusOffline, std::strlen(StatusOffline), QosEinmal,
                          true)
                ->wait_for(AbschiedsFrist);
            m_paho->Client->disconnect(int(AbschiedsFrist.count()))->wait_for(AbschiedsFrist);
        } catch (const std::exception&) {
            // The broker went first: its will says "offline" for us.
        }
    }
    try {
        m_paho->Client->disable_callbacks(); // Paho refuses while a connection is still up
    } catch (const mqtt::exception&) {
    }
    m_paho->Client.reset();
}

// Waits for Paho's token up to Frist, or until the client is being closed; false then. Raises
// Paho's exception when the action failed.
bool TMqttKlient::Abwarten(const std::shared_ptr<mqtt::token>& Token,
                           std::chrono::milliseconds Frist)
{
    const auto ende = std::chrono::steady_clock::now() + Frist;
    for (;;) {
        if (Token->wait_for(std::min(Takt, Frist)))
            return true;
        {
            std::lock_guard sperre(m_sperre);
            if (m_ende)
                return false;
        }
        if (std::chrono::steady_clock::now() >= ende)
            return false;
    }
}

// A Paho client of its own for each connection: Paho keeps what it had not sent yet and sends
// it on the next connection ahead of what is sent again, out of turn; a new client holds
// nothing. The broker keeps the session, which belongs to the client id.
void TMqttKlient::NeuerKlient()
{
    m_paho->Client = std::make_unique<mqtt::async_client>(m_optionen.Adresse(), m_optionen.ClientId,
                                                          Erzeugungsoptionen());
    m_paho->Client->set_connection_lost_handler(
        [this](const std::string& Ursache) { Verloren(Ursache); });
    m_paho->Client->set_message_callback(
        [this](mqtt::const_message_ptr N) { Angekommen(std::move(N)); });
}

bool TMqttKlient::Verbunden() const
{
    std::lock_guard sperre(m_sperre);
    return m_verbunden;
}

std::size_t TMqttKlient::Ausstehend()
{
    std::lock_guard sperre(m_sperre);
    Quittungen();
    return m_puffer.size();
}

bool TMqttKlient::Zugestellt(std::uint64_t Nummer)
{
    std::lock_guard sperre(m_sperre);
    Quittungen();
    return std::find(m_zugestellt.begin(), m_zugestellt.end(), Nummer) != m_zugestellt.end();
}

std::uint64_t TMqttKlient::Veroeffentlichen(const std::string& Thema, std::string Inhalt)
{
    std::lock_guard senden(m_senden);
    TNachricht nachricht{0, Thema, std::move(Inhalt)};
    unsigned runde = 0;
    bool verbunden = false;
    bool ueberlauf = false;
    {
        std::lock_guard sperre(m_sperre);
        nachricht.Nummer = ++m_letzteNummer;
        ueberlauf = Puffern(nachricht);
        verbunden = m_verbunden;
        runde = m_runde;
    }
    if (ueberlauf)
        Ueberlauf();
    if (!verbunden)
        return nachricht.Nummer;
    // While connected, every earlier event has gone out on this connection: the order holds.
    if (Senden(nachricht, runde))
        return nachricht.Nummer;
    // Paho refuses while it still counts as connected: a new connection sends it and all that
    // follow in their order.
    std::lock_guard sperre(m_sperre);
    if (m_runde == runde && std::exchange(m_verbunden, false)) {
        m_verlust = "Nachricht nicht angenommen";
        m_wecker.notify_all();
    }
    return nachricht.Nummer;
}

void TMqttKlient::Zustand(const std::string& Thema, std::string Inhalt)
{
    std::lock_guard senden(m_senden);
    bool verbunden = false;
    {
        std::lock_guard sperre(m_sperre);
        verbunden = m_verbunden;
        m_zustaende[Thema] = Inhalt;
    }
    if (verbunden)
        Senden(Thema, Inhalt, true);
}

// Under m_senden, not m_sperre. False when Paho did not take it (the connection is going).
bool TMqttKlient::Senden(const std::string& Thema, const std::string& Inhalt, bool Behalten)
{
    if (m_optionen.Eingang && ThemaPasst(m_optionen.EingangThema, Thema))
        m_wache.Gesendet(Thema, Inhalt);
    try {
        m_paho->Client->publish(Thema, Inhalt.data(), Inhalt.size(), QosEinmal, Behalten);
        return true;
    } catch (const mqtt::exception&) {
        return false;
    }
}

// Under m_senden, not m_sperre. The event stays in the buffer until its acknowledgement is
// taken in.
bool TMqttKlient::Senden(const TNachricht& Nachricht, unsigned Runde)
{
    if (m_optionen.Eingang && ThemaPasst(m_optionen.EingangThema, Nachricht.Thema))
        m_wache.Gesendet(Nachricht.Thema, Nachricht.Inhalt);
    try {
        m_paho->Client->publish(
            mqtt::make_message(Nachricht.Thema, Nachricht.Inhalt, QosEinmal, false),
            Kontext(Nachricht.Nummer, Runde), m_paho->Quittung);
        return true;
    } catch (const mqtt::exception&) {
        return false;
    }
}

// Under the lock: drops the acknowledged events; an event Paho gave up on the connection it
// went out on calls for a new connection, which sends it again.
void TMqttKlient::Quittungen()
{
    std::vector<std::uint64_t> bestaetigt, gescheitert;
    m_paho->Quittung.Abholen(bestaetigt, gescheitert);
    const auto finden = [this](std::uint64_t Nummer) {
        const auto n = std::lower_bound(
            m_puffer.begin(), m_puffer.end(), Nummer,
            [](const TNachricht& N, std::uint64_t Gesucht) { return N.Nummer < Gesucht; });
        return n != m_puffer.end() && n->Nummer == Nummer ? n : m_puffer.end();
    };
    for (std::uint64_t k : bestaetigt)
        if (const auto n = finden(NummerAus(k)); n != m_puffer.end()) {
            m_zugestellt.push_back(n->Nummer);
            if (m_zugestellt.size() > ZugestelltMerken)
                m_zugestellt.pop_front();
            m_puffer.erase(n);
        }
    for (std::uint64_t k : gescheitert) {
        const auto n = finden(NummerAus(k));
        const unsigned runde = m_runde & ((1u << RundenBits) - 1);
        if (n != m_puffer.end() && m_verbunden && RundeAus(k) == runde) {
            m_verbunden = false;
            m_verlust = "Nachricht nicht zugestellt";
            m_wecker.notify_all();
        }
    }
}

// Under the lock; true when it is the first event dropped since the broker went, which the
// caller reports (Ueberlauf) once the lock is given back.
bool TMqttKlient::Puffern(TNachricht Nachricht)
{
    Quittungen();
    m_puffer.push_back(std::move(Nachricht));
    if (m_puffer.size() <= Puffergrenze)
        return false;
    m_puffer.pop_front();
    return m_verworfen++ == 0;
}

void TMqttKlient::Ueberlauf()
{
    m_meldung(TArt::Verworfen, "MQTT-Broker " + Utf8ZuAnsi(m_optionen.Name()) + ": mehr als " +
                                   std::to_string(Puffergrenze) +
                                   u8" Nachrichten warten, die ältesten werden verworfen"_ansi);
}

void TMqttKlient::Laufen()
{
    auto abstand = std::chrono::duration_cast<std::chrono::seconds>(ErsterAbstand);
    bool erstesMal = true;
    unsigned kurze = 0; // connections in a row that the broker ended soon after they stood
    for (;;) {
        {
            std::lock_guard sperre(m_sperre);
            if (m_ende)
                return;
        }
        std::string grund;
        if (Verbinden(grund)) {
            if (erstesMal)
                m_meldung(TArt::Hinweis,
                          "MQTT-Broker " + Utf8ZuAnsi(m_optionen.Name()) + " verbunden");
            erstesMal = false;
            const TTrennung trennung = Halten(abstand, kurze, grund);
            if (trennung == TTrennung::Ende)
                return;
            if (trennung == TTrennung::Kurz)
                continue;
        }
        AusfallMelden(grund);
        erstesMal = false;
        std::unique_lock sperre(m_sperre);
        if (m_wecker.wait_for(sperre, abstand, [this] { return m_ende; }))
            return;
        abstand = std::min(abstand * 2, LaengsterAbstand);
    }
}

// While the connection stands, until it is lost or the client is closed. A broker ends a
// session soon after it stood when another client logs in with its id: such losses are
// counted, not reported one by one, and the next attempt waits (Kurz).
TMqttKlient::TTrennung TMqttKlient::Halten(std::chrono::seconds& Abstand, unsigned& Kurze,
                                           std::string& Grund)
{
    const auto getrennt = [this] { return m_ende || !m_verbunden; };
    std::unique_lock sperre(m_sperre);
    const unsigned verluste = m_verluste;
    const bool bald = m_wecker.wait_for(sperre, KurzeVerbindung, getrennt);
    if (!bald) {
        Kurze = 0;
        Abstand = ErsterAbstand;
        if (std::exchange(m_uebernommen, false)) {
            m_ausfallGemeldet = false;
            m_meldung(TArt::Rueckkehr, "MQTT-Broker " + Utf8ZuAnsi(m_optionen.Name()) +
                                           u8": die Verbindung hält wieder"_ansi);
        }
        m_wecker.wait(sperre, getrennt);
    }
    if (m_ende)
        return TTrennung::Ende;
    Grund = "Verbindung verloren (" + Utf8ZuAnsi(m_verlust) + ")";
    // The first such loss is reported as any loss is (a broker restarted just after the
    // connect); the ones that follow it at once are counted quietly.
    if (!(bald && m_verluste != verluste && ++Kurze > 1)) // not ended by the broker
        return TTrennung::Verloren;
    if (Kurze == Uebernahmen)
        UebernahmeMelden();
    if (m_wecker.wait_for(sperre, Abstand, [this] { return m_ende; }))
        return TTrennung::Ende;
    Abstand = std::min(Abstand * 2, LaengsterAbstand);
    return TTrennung::Kurz;
}

// Under the lock: another client keeps taking the session; said once, as the failure it is.
void TMqttKlient::UebernahmeMelden()
{
    m_uebernommen = m_ausfallGemeldet = true;
    m_meldung(TArt::Ausfall, "MQTT-Broker " + Utf8ZuAnsi(m_optionen.Name()) +
                                 u8" trennt die Verbindung immer wieder kurz nach dem Aufbau: "
                                 u8"vermutlich meldet sich ein anderes Programm mit derselben "
                                 u8"Client-Kennung \""_ansi +
                                 Utf8ZuAnsi(m_optionen.ClientId) +
                                 u8"\" an. Neuer Versuch bis alle "_ansi +
                                 std::to_string(LaengsterAbstand.count()) + " s");
}

// The first failure since the broker was there is reported; the retries after it are not.
void TMqttKlient::AusfallMelden(const std::string& Grund)
{
    bool melden = false;
    {
        std::lock_guard sperre(m_sperre);
        melden = !std::exchange(m_ausfallGemeldet, true);
    }
    if (melden)
        m_meldung(TArt::Ausfall, "MQTT-Broker " + Utf8ZuAnsi(m_optionen.Name()) +
                                     " nicht erreichbar: " + Grund + "; neuer Versuch bis alle " +
                                     std::to_string(LaengsterAbstand.count()) + " s");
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
    Abloesen();
    if (!Anmelden(Grund))
        return false;
    Abonnieren();
    return Nachsenden(verluste, Grund);
}

// The last connection ended, within its bound, and a new Paho client for the next one.
void TMqttKlient::Abloesen()
{
    try {
        if (m_paho->Client->is_connected())
            Abwarten(m_paho->Client->disconnect(), TrennFrist);
    } catch (const mqtt::exception&) {
    }
    if (m_runde > 0) {
        std::lock_guard senden(m_senden);
        try {
            m_paho->Client->disable_callbacks();
        } catch (const mqtt::exception&) {
        }
        NeuerKlient();
    }
}

// The connect itself; false with the reason, a TLS failure named as OpenSSL saw it, or as a
// wrong host name when the broker is there but the handshake never began.
bool TMqttKlient::Anmelden(std::string& Grund)
{
    try {
        // Paho ends a connect attempt itself after MqttVerbindungsFrist.
        if (!Abwarten(m_paho->Client->connect(m_paho->Verbindung),
                      MqttVerbindungsFrist + std::chrono::seconds(2))) {
            Grund = "keine Antwort des Brokers";
            return false;
        }
    } catch (const mqtt::exception& E) {
        std::string tls;
        {
            std::lock_guard sperre(m_sperre);
            tls = m_tlsFehler;
        }
        const bool nameFalsch = m_optionen.TLS && tls.empty() && E.get_return_code() == -1 &&
                                TcpErreichbar(m_optionen.Host, m_optionen.Port, NamensProbe);
        Grund = VerbindungsFehlerText(E, tls, nameFalsch ? m_optionen.Host : std::string());
        return false;
    }
    return true;
}

// Sends "online", the states and every event not acknowledged yet, in order, then takes the
// connection as standing unless it went meanwhile or Paho refused one.
bool TMqttKlient::Nachsenden(unsigned Verluste, std::string& Grund)
{
    // Paho's callbacks take m_sperre while Paho holds its own lock: Paho is called without it.
    std::lock_guard senden(m_senden);
    const TNachholen nachholen = Nachholen();
    Senden(m_optionen.Status(), StatusOnline, true);
    for (const auto& [thema, inhalt] : nachholen.Zustaende)
        Senden(thema, inhalt, true);
    bool angenommen = true;
    for (const TNachricht& n : nachholen.Nachrichten)
        if (!(angenommen = Senden(n, nachholen.Runde)))
            break;
    const bool verbunden = m_paho->Client->is_connected();
    return Bestaetigen(Verluste, nachholen.Nachrichten.size(), verbunden, angenommen, Grund);
}

// Under m_senden: the new connection's number, the states and every event not acknowledged
// yet, also those that went out on the lost connection.
TMqttKlient::TNachholen TMqttKlient::Nachholen()
{
    TNachholen nachholen;
    std::lock_guard sperre(m_sperre);
    nachholen.Runde = ++m_runde;
    nachholen.Zustaende = m_zustaende;
    Quittungen();
    nachholen.Nachrichten.assign(m_puffer.begin(), m_puffer.end());
    return nachholen;
}

// Whether the connection stands after what was sent again; the return is reported with the
// number sent again and dropped, outside the lock.
bool TMqttKlient::Bestaetigen(unsigned Verluste, std::size_t Nachgesendet, bool Verbunden,
                              bool Angenommen, std::string& Grund)
{
    std::unique_lock sperre(m_sperre);
    const std::size_t verworfen = std::exchange(m_verworfen, 0);
    // Lost again while connecting: the next attempt follows and sends them all again.
    if (m_verluste != Verluste || !Verbunden) {
        m_verworfen += verworfen;
        Grund = "Verbindung verloren (" + Utf8ZuAnsi(m_verlust) + ")";
        return false;
    }
    // Refused although connected: none may follow it, so the next attempt sends them all.
    if (!Angenommen) {
        m_verworfen += verworfen;
        Grund = "Nachricht nicht angenommen";
        return false;
    }
    m_verbunden = true;
    if (!m_uebernommen && std::exchange(m_ausfallGemeldet, false)) {
        std::string text = "MQTT-Broker " + Utf8ZuAnsi(m_optionen.Name()) + " wieder verbunden";
        if (Nachgesendet || verworfen)
            text += ": " + std::to_string(Nachgesendet) + " Nachrichten nachgesendet";
        if (verworfen)
            text += ", " + std::to_string(verworfen) + " verworfen";
        sperre.unlock();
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
        Abwarten(m_paho->Client->subscribe(m_optionen.EingangThema, QosEinmal),
                 MqttVerbindungsFrist);
    } catch (const mqtt::exception& E) {
        m_meldung(TArt::Ausfall, "MQTT-Broker " + Utf8ZuAnsi(m_optionen.Name()) +
                                     ": Abonnement von " + Utf8ZuAnsi(m_optionen.EingangThema) +
                                     " abgelehnt (" + Utf8ZuAnsi(E.what()) + ")");
    }
}

void TMqttKlient::Verloren(const std::string& Ursache)
{
    std::lock_guard rufe(m_rufe);
    if (m_stumm)
        return;
    {
        std::lock_guard sperre(m_sperre);
        m_verbunden = false;
        ++m_verluste;
        m_verlust = Ursache.empty() ? "ohne Angabe" : Ursache;
    }
    m_wecker.notify_all();
}

// A persistent session may still hold a subscription of earlier settings: only the input
// topic counts, and only while the input is switched on. On Paho's thread, without the lock.
void TMqttKlient::Angekommen(std::shared_ptr<const mqtt::message> Nachricht)
{
    std::lock_guard rufe(m_rufe);
    if (m_stumm || !Nachricht || !m_optionen.Eingang ||
        !ThemaPasst(m_optionen.EingangThema, Nachricht->get_topic()))
        return;
    TEingangsWache::TUrteil urteil =
        m_wache.Pruefen(Nachricht->get_topic(), Nachricht->get_payload(), Nachricht->is_retained());
    if (!urteil.Meldung.empty())
        m_meldung(TArt::Abgewiesen, urteil.Meldung);
    if (urteil.Auswerten && m_empfang)
        m_empfang(std::move(urteil.Telegramm));
}
