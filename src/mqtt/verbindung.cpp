/*
 * Builds what a client needs to connect to the MQTT broker and explains a connect that failed.
 * Verbindungsoptionen is used before the connect; afterwards VerbindungsFehlerText makes a message
 * from Paho's return code and from what the caller learned about TLS. TcpErreichbar helps to tell
 * those causes apart by opening a bare TCP connection and closing it again. The functions share no
 * state, so the caller carries the results from one to the next.
 */
#include "verbindung.h"

#include "common/text.h"

#include <cerrno>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

mqtt::connect_options Verbindungsoptionen(const TMqttOptionen& Optionen, bool Programm,
                                          std::function<void(const std::string&)> TlsFehler)
{
    auto optionen = mqtt::connect_options_builder()
                        .mqtt_version(MQTTVERSION_3_1_1)
                        .clean_session(!Programm)
                        .keep_alive_interval(MqttKeepAlive)
                        .connect_timeout(MqttVerbindungsFrist)
                        .finalize();
    if (Programm)
        optionen.set_will(
            mqtt::will_options(Optionen.Status(), std::string(StatusOffline), 1, true));
    // A password without a user name is left out, as MQTT 3.1.1 forbids sending one alone.
    if (!Optionen.Benutzer.empty()) {
        optionen.set_user_name(Optionen.Benutzer);
        optionen.set_password(Optionen.Passwort);
    }
    if (Optionen.TLS) {
        // The first switch checks the certificate chain, the second that the certificate belongs
        // to the host. Without CaDatei no trust store is set and the library's default applies.
        auto tls = mqtt::ssl_options_builder()
                       .enable_server_cert_auth(true)
                       .verify(true)
                       .error_handler(std::move(TlsFehler))
                       .finalize();
        if (!Optionen.CaDatei.empty())
            tls.set_trust_store(Optionen.CaDatei);
        optionen.set_ssl(std::move(tls));
    }
    return optionen;
}

std::string VerbindungsFehlerText(const mqtt::exception& E, const std::string& TlsFehler,
                                  const std::string& NameFalsch)
{
    // Codes 1 to 5 are the broker's own refusals in its CONNACK, so the connection stood and the
    // TLS texts are passed over. Other codes go on to NameFalsch, then TlsFehler, then Paho's
    // text.
    switch (E.get_return_code()) {
    case 1:
        return "der Broker kennt MQTT 3.1.1 nicht";
    case 2:
        return "der Broker lehnt die Client-Kennung ab";
    case 3:
        return "der Broker ist nicht bereit";
    case 4:
    case 5:
        return "Anmeldung abgelehnt (Benutzer oder Passwort falsch, oder nicht erlaubt)";
    default:
        break;
    }
    if (!NameFalsch.empty())
        return u8"TLS-Verbindung gescheitert: der Broker antwortet, aber sein Zertifikat gilt "
               u8"nicht für den Namen \""_ansi +
               Utf8ZuAnsi(NameFalsch) +
               u8"\" (Host muss ein Name oder eine Adresse sein, die im Zertifikat steht; oder "
               u8"CaDatei prüfen)"_ansi;
    if (!TlsFehler.empty())
        return u8"TLS-Verbindung gescheitert (Zertifikat des Brokers nicht bestätigt? "
               u8"CaDatei prüfen): "_ansi +
               Utf8ZuAnsi(TlsFehler);
    return u8"keine Verbindung (läuft der Broker, stimmen Host und Port?): "_ansi +
           Utf8ZuAnsi(E.what());
}

bool TcpErreichbar(const std::string& Host, int Port, std::chrono::milliseconds Frist)
{
    addrinfo hinweis{};
    hinweis.ai_socktype = SOCK_STREAM;
    addrinfo* adressen = nullptr;
    if (::getaddrinfo(Host.c_str(), std::to_string(Port).c_str(), &hinweis, &adressen) != 0)
        return false;
    bool erreicht = false;
    for (const addrinfo* a = adressen; a && !erreicht; a = a->ai_next) {
        const int sockel = ::socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK, a->ai_protocol);
        if (sockel < 0)
            continue;
        if (::connect(sockel, a->ai_addr, a->ai_addrlen) == 0) {
            erreicht = true;
        } else if (errno == EINPROGRESS) {
            pollfd p{sockel, POLLOUT, 0};
            int fehler = 0;
            socklen_t laenge = sizeof fehler;
            // poll also reports a refused attempt as ready, so SO_ERROR must be 0 as well; on a
            // timeout poll returns 0.
            erreicht = ::poll(&p, 1, int(Frist.count())) == 1 &&
                       ::getsockopt(sockel, SOL_SOCKET, SO_ERROR, &fehler, &laenge) == 0 &&
                       fehler == 0;
        }
        ::close(sockel);
    }
    ::freeaddrinfo(adressen);
    return erreicht;
}
