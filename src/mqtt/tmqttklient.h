#pragma once
// The station's client of the message broker, on threads of its own (a connecting thread and
// Paho's), so that no broker, reachable or not, delays reception, the output command or
// printing. Alarms and passed-on telegrams are events: QoS 1, each kept in order until the
// broker's acknowledgement (PUBACK) arrives, the oldest dropped beyond a bound; after a lost
// connection every one still unacknowledged is sent again, in order, so that one may reach
// the broker twice but none is lost (Paho itself drops its unacknowledged messages when the
// broker comes back without the session, and so must not be trusted with them). Retained states
// (the status, the last alarm, the lines) are sent anew, newest only, on every connect. Lost
// contact and its return are reported once each. Messages on the input topic pass the input's
// door (TEingangsWache); the telegrams it lets through are handed to Empfang on a Paho thread:
// the caller takes them to its own thread. Reports are never given under the client's lock.

#include "teingangswache.h"
#include "tmqttoptionen.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// Paho stays behind this header: its users need neither its headers nor its library.
namespace mqtt {
class message;
class token;
} // namespace mqtt

class TMqttKlient {
public:
    static constexpr std::size_t Puffergrenze = 1000;
    static constexpr std::chrono::seconds ErsterAbstand{1};
    static constexpr std::chrono::seconds LaengsterAbstand{30};
    // A connection the broker ends within KurzeVerbindung is short; Uebernahmen short ones in a
    // row mean another client uses the id, said once.
    static constexpr std::chrono::seconds KurzeVerbindung{10};
    static constexpr unsigned Uebernahmen = 3;

    enum class TArt {
        Ausfall,   // the broker cannot be reached (or the login failed): an error
        Rueckkehr, // it is back after a failure
        Hinweis,   // for the journal only (the first connect, the end)
        Verworfen, // the buffer overflowed: an error
        Abgewiesen // a message on the input topic was not evaluated: an error
    };
    // Reports in Windows-1252, on whichever thread found the event: the client's own, Paho's,
    // or the caller's (a full buffer while publishing). The receiver takes them to its own.
    using TMeldung = std::function<void(TArt Art, const std::string& Text)>;
    using TEmpfang = std::function<void(std::string Telegramm)>;

    // Starts connecting at once; nothing of it waits for the broker.
    TMqttKlient(TMqttOptionen Optionen, TMeldung Meldung, TEmpfang Empfang);
    // "offline" on the status topic, then the connection ends: within a second, also when the
    // broker is away or hangs. No report comes after it.
    ~TMqttKlient();
    TMqttKlient(const TMqttKlient&) = delete;
    TMqttKlient& operator=(const TMqttKlient&) = delete;

    // An event, QoS 1, not retained; its number, from 1 in the order of the calls.
    std::uint64_t Veroeffentlichen(const std::string& Thema, std::string Inhalt);
    // Whether the broker acknowledged the event of that number (one of the last
    // ZugestelltMerken acknowledged).
    bool Zugestellt(std::uint64_t Nummer);
    static constexpr std::size_t ZugestelltMerken = 64;
    // A state, QoS 1, retained; only the newest of a topic is kept while the broker is away.
    void Zustand(const std::string& Thema, std::string Inhalt);

    const TMqttOptionen& Optionen() const { return m_optionen; }
    bool Verbunden() const;
    // Events not yet acknowledged by the broker.
    std::size_t Ausstehend();

private:
    struct TNachricht {
        std::uint64_t Nummer; // in the order of Veroeffentlichen, from 1
        std::string Thema;
        std::string Inhalt;
    };
    // Paho's client, its connect options and its word on each event (tmqttklient.cpp).
    struct TPaho;

    void NeuerKlient();
    bool Abwarten(const std::shared_ptr<mqtt::token>& Token, std::chrono::milliseconds Frist);
    // How a standing connection ended: the client is closed, it was lost, or the broker ended
    // it soon again and the next attempt has waited already.
    enum class TTrennung { Ende, Verloren, Kurz };
    // What a new connection sends first: its number, the states and the events not acknowledged.
    struct TNachholen {
        unsigned Runde = 0;
        std::map<std::string, std::string> Zustaende;
        std::vector<TNachricht> Nachrichten;
    };

    void Laufen();
    TTrennung Halten(std::chrono::seconds& Abstand, unsigned& Kurze, std::string& Grund);
    void UebernahmeMelden();
    void AusfallMelden(const std::string& Grund);
    bool Verbinden(std::string& Grund);
    void Abloesen();
    bool Anmelden(std::string& Grund);
    bool Nachsenden(unsigned Verluste, std::string& Grund);
    TNachholen Nachholen();
    bool Bestaetigen(unsigned Verluste, std::size_t Nachgesendet, bool Verbunden, bool Angenommen,
                     std::string& Grund);
    void Abonnieren();
    bool Senden(const std::string& Thema, const std::string& Inhalt, bool Behalten);
    bool Senden(const TNachricht& Nachricht, unsigned Runde);
    void Quittungen();
    bool Puffern(TNachricht Nachricht);
    void Ueberlauf();
    void Verloren(const std::string& Ursache);
    void Angekommen(std::shared_ptr<const mqtt::message> Nachricht);

    // Declared before the Paho client, so that all its callbacks touch outlives it; the
    // destructor switches its callbacks off and ends it before anything else goes.
    const TMqttOptionen m_optionen;
    const TMeldung m_meldung;
    const TEmpfang m_empfang;
    TEingangsWache m_wache;
    // Held by each of Paho's callbacks while it runs; once m_stumm is set they do nothing.
    std::mutex m_rufe;
    bool m_stumm = false;
    std::mutex m_senden; // held around every call into Paho that sends, never by its callbacks
    mutable std::mutex m_sperre; // the state below; never held while calling into Paho
    std::condition_variable m_wecker;
    bool m_ende = false;
    bool m_verbunden = false;
    bool m_ausfallGemeldet = false;
    bool m_uebernommen = false; // another client keeps taking the session: said once
    unsigned m_verluste = 0;    // connections lost so far; one lost while connecting counts
    unsigned m_runde = 0;       // connections made so far
    std::uint64_t m_letzteNummer = 0;
    std::string m_verlust;                          // why the connection was lost
    std::string m_tlsFehler;                        // OpenSSL's last word on a handshake
    std::deque<TNachricht> m_puffer;                // events not yet acknowledged, oldest first
    std::deque<std::uint64_t> m_zugestellt;         // the last events acknowledged
    std::size_t m_verworfen = 0;                    // dropped since the broker went
    std::map<std::string, std::string> m_zustaende; // topic → newest retained state
    const std::unique_ptr<TPaho> m_paho;
    std::thread m_faden;
};
