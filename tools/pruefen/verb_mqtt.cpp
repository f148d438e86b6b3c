// pruefen mqtt: connects to the station's broker with its settings (as a client of its own, so
// that the running program keeps its session) and says what it reached: the broker, TLS, the
// login, the subscription of the input topic. With --senden DATEI it publishes the telegram in
// the file to the input topic, for a test alarm.

#include "ausgabe.h"
#include "common/datei.h"
#include "common/text.h"
#include "mqtt/verbindung.h"
#include "pruefen.h"
#include "settings/teinstellungen.h"

#include <mutex>

namespace {

// Output lines appear as the steps succeed, so the last one shows how far the check came. VerbMqtt
// turns the settings into connection options, connects, and then lends the one open client to
// Abonnieren and Senden before it disconnects. The exit code is 0 for success, 1 when MQTT is off
// or the subscription was not granted, and 2 for wrong arguments, a failed connection or a
// telegram that could not be read or published.
constexpr auto Frist = MqttVerbindungsFrist + std::chrono::seconds(5);
// Granted codes are the QoS levels 0 to 2, so 1 passes and 0x87 does not.
constexpr int AbgelehntAb = 0x80; // a SUBACK code of refusal

// For terminal output only: topics go to the client unconverted, because the broker matches them
// byte for byte.
std::string U(const std::string& Utf8)
{
    return Utf8ZuAnsi(Utf8);
}

// Whether the broker granted the subscription.
bool Abonnieren(mqtt::async_client& Klient, const std::string& Thema)
{
    try {
        const auto zeichen = Klient.subscribe(Thema, 1);
        if (!zeichen->wait_for(Frist))
            return false;
        const auto codes = zeichen->get_subscribe_response().get_reason_codes();
        // One topic was requested, so the first code is its answer; an acknowledgement without
        // codes counts as granted.
        return codes.empty() || codes.front() < AbgelehntAb;
    } catch (const mqtt::exception&) {
        return false;
    }
}

int Senden(mqtt::async_client& Klient, const std::string& Thema, const std::filesystem::path& Datei)
{
    std::error_code fehler;
    const std::string roh = DateiLesen(Datei, fehler);
    if (fehler) {
        FehlerAusgeben("Telegrammdatei %p nicht lesbar\n", Datei);
        return 2;
    }
    // The broker carries the telegram in Windows-1252, as the line does.
    const TDateiText text = DateiText(roh);
    for (const TFehlzeichen& zeichen : text.Fehlzeichen)
        FehlerAusgeben(FehlzeichenText(PfadText(Datei), zeichen) + "\n");
    const std::string& telegramm = text.Text;
    try {
        Klient.publish(Thema, telegramm.data(), telegramm.size(), 1, false)->wait_for(Frist);
    } catch (const mqtt::exception& E) {
        FehlerAusgeben("Telegramm nicht gesendet: " + U(E.what()) + "\n");
        return 2;
    }
    Ausgeben("Telegramm (" + std::to_string(telegramm.size()) + " Bytes) gesendet an " + U(Thema) +
             "\n");
    return 0;
}

// OpenSSL's last word on the handshake, from Paho's thread; lives longer than the client.
struct TTlsWort {
    std::mutex Sperre;
    std::string Fehler;
};

// The connect with the station's settings; false when the broker was not reached (said why).
bool Verbinden(mqtt::async_client& Klient, const TMqttOptionen& Optionen, TTlsWort& Tls)
{
    try {
        Klient
            .connect(Verbindungsoptionen(Optionen, false,
                                         [&Tls](const std::string& Text) {
                                             std::lock_guard s(Tls.Sperre);
                                             Tls.Fehler = Text;
                                         }))
            ->wait();
    } catch (const mqtt::exception& E) {
        std::lock_guard s(Tls.Sperre);
        FehlerAusgeben("Broker " + U(Optionen.Name()) +
                       " nicht erreicht: " + VerbindungsFehlerText(E, Tls.Fehler) + "\n");
        return false;
    }
    return true;
}

// What the connect has shown: the broker, its certificate, the login.
void VerbindungZeigen(const TMqttOptionen& Optionen)
{
    Ausgeben("Broker " + U(Optionen.Name()) + " erreicht\n");
    if (Optionen.TLS)
        Ausgeben(
            std::string(u8"TLS: Zertifikat des Brokers bestätigt ("_ansi) +
            (Optionen.CaDatei.empty() ? "Zertifikate des Systems" : "CA " + U(Optionen.CaDatei)) +
            ")\n");
    else
        Ausgeben(u8"TLS: aus (unverschlüsselt)\n"_ansi);
    Ausgeben(Optionen.Benutzer.empty() ? std::string("Anmeldung: ohne Benutzer\n")
                                       : "Anmeldung als " + U(Optionen.Benutzer) + " angenommen\n");
}

// With the input switched on: whether the broker lets the station subscribe its topic; 1 when
// it refuses.
int EingangPruefen(mqtt::async_client& Klient, const TMqttOptionen& Optionen)
{
    if (!Optionen.Eingang)
        return 0;
    if (Abonnieren(Klient, Optionen.EingangThema)) {
        Ausgeben("Abonnement von " + U(Optionen.EingangThema) + " angenommen\n");
        return 0;
    }
    FehlerAusgeben("Abonnement von " + U(Optionen.EingangThema) +
                   u8" abgelehnt (ACL des Brokers prüfen)\n"_ansi);
    return 1;
}

// The whole check against the broker, with the test telegram when Datei is given.
int BrokerPruefen(const TMqttOptionen& Optionen, const std::filesystem::path& Datei)
{
    Ausgeben("Broker: " + U(Optionen.Adresse()) + ", Thema " + U(Optionen.Thema) + "\n");
    TTlsWort tls;
    mqtt::async_client klient(Optionen.Adresse(), Optionen.ClientId + "-pruefen");
    if (!Verbinden(klient, Optionen, tls))
        return 2;
    VerbindungZeigen(Optionen);
    int ergebnis = EingangPruefen(klient, Optionen);
    if (!Datei.empty())
        ergebnis = std::max(ergebnis, Senden(klient, Optionen.EingangThema, Datei));
    klient.disconnect()->wait_for(Frist);
    return ergebnis;
}

} // namespace

int VerbMqtt(const TAufruf& Aufruf)
{
    std::filesystem::path datei;
    const auto& roh = Aufruf.Roh;
    if (roh.size() == 2 && roh[0] == "--senden")
        datei = roh[1];
    else if (!roh.empty()) {
        FehlerAusgeben("Aufruf: melvorad-pruefen mqtt [--senden DATEI]\n");
        return 2;
    }
    try {
        const TEinstellungen einstellungen;
        const auto optionen = MqttOptionen(einstellungen);
        if (!optionen) {
            Ausgeben("MQTT ist aus: kein Host im Abschnitt [MQTT] der Einstellungen\n");
            return 1;
        }
        return BrokerPruefen(*optionen, datei);
    } catch (const std::exception& E) {
        FehlerAusgeben(FehlerText(E) + "\n");
        return 2;
    }
}
