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

constexpr auto Frist = MqttVerbindungsFrist + std::chrono::seconds(5);
constexpr int AbgelehntAb = 0x80; // a SUBACK code of refusal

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
        Ausgeben("Broker: " + U(optionen->Adresse()) + ", Thema " + U(optionen->Thema) + "\n");
        std::mutex sperre;
        std::string tlsFehler;
        mqtt::async_client klient(optionen->Adresse(), optionen->ClientId + "-pruefen");
        try {
            klient
                .connect(Verbindungsoptionen(*optionen, false,
                                             [&](const std::string& Text) {
                                                 std::lock_guard s(sperre);
                                                 tlsFehler = Text;
                                             }))
                ->wait();
        } catch (const mqtt::exception& E) {
            std::lock_guard s(sperre);
            FehlerAusgeben("Broker " + U(optionen->Name()) +
                           " nicht erreicht: " + VerbindungsFehlerText(E, tlsFehler) + "\n");
            return 2;
        }
        Ausgeben("Broker " + U(optionen->Name()) + " erreicht\n");
        if (optionen->TLS)
            Ausgeben(std::string(u8"TLS: Zertifikat des Brokers bestätigt ("_ansi) +
                     (optionen->CaDatei.empty() ? "Zertifikate des Systems"
                                                : "CA " + U(optionen->CaDatei)) +
                     ")\n");
        else
            Ausgeben(u8"TLS: aus (unverschlüsselt)\n"_ansi);
        Ausgeben(optionen->Benutzer.empty()
                     ? std::string("Anmeldung: ohne Benutzer\n")
                     : "Anmeldung als " + U(optionen->Benutzer) + " angenommen\n");
        int ergebnis = 0;
        if (optionen->Eingang) {
            if (Abonnieren(klient, optionen->EingangThema)) {
                Ausgeben("Abonnement von " + U(optionen->EingangThema) + " angenommen\n");
            } else {
                FehlerAusgeben("Abonnement von " + U(optionen->EingangThema) +
                               u8" abgelehnt (ACL des Brokers prüfen)\n"_ansi);
                ergebnis = 1;
            }
        }
        if (!datei.empty())
            ergebnis = std::max(ergebnis, Senden(klient, optionen->EingangThema, datei));
        klient.disconnect()->wait_for(Frist);
        return ergebnis;
    } catch (const std::exception& E) {
        FehlerAusgeben(FehlerText(E) + "\n");
        return 2;
    }
}
