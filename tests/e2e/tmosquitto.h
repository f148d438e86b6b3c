#pragma once
// A real Mosquitto broker for tests and the district benchmark: on a free port of 127.0.0.1,
// with its own configuration, a password file, an ACL and persistence in a directory of its
// own; optionally TLS with a test CA made by openssl at start. Users: "wache" (read and
// write under melvorad/), "leser" (read melvorad/#, write telegrams). Stopped and started
// again on the same port, it keeps its sessions and retained messages.

#include "prozess.h"
#include "testhilfe.h"

#include <chrono>
#include <memory>
#include <string>
#include <vector>

inline const std::string WachePasswort = "Wache-Passwort-2026";
inline const std::string LeserPasswort = "Leser-Passwort-2026";

class TMosquitto {
public:
    // Namen: the names in the broker's certificate (subjectAltName).
    explicit TMosquitto(bool Tls = false, std::string Namen = "IP:127.0.0.1,DNS:localhost");
    ~TMosquitto();

    // Why the broker could not start; empty when it runs.
    std::string Mangel() const { return m_mangel; }
    int Port() const { return m_port; }
    bool Starten();
    void Anhalten();
    // SIGSTOP: the broker keeps its connections but answers nothing, as a hung one does.
    void Einfrieren();
    // SIGKILL: gone without saving; it comes back with what it saved at its last orderly end.
    void Abwuergen();
    // Bytes the broker has not read yet from its clients' connections.
    long Ungelesen() const;
    long SpeicherKb() const;
    std::string Log() const;
    // The test CA that signed the broker's certificate, and one that did not.
    std::string CaDatei() const { return m_dir.Datei("ca.pem"); }
    std::string FremdeCa() const { return m_dir.Datei("fremd-ca.pem"); }
    // A password file for the program (mode 600) with the given password.
    std::string PasswortDatei(const std::string& Passwort, const std::string& Name = "pw") const;
    // The settings section for a station on this broker (user "wache").
    std::string Abschnitt(const std::string& Zusatz = {}) const;

    // Client arguments for mosquitto_sub/pub: host, port, user "leser", TLS.
    std::vector<std::string> Klient() const;

private:
    bool TlsVorbereiten();

    TOrdner m_dir;
    bool m_tls = false;
    std::string m_namen;
    int m_port = 0;
    std::string m_mangel;
    std::unique_ptr<TKind> m_broker;
};

// mosquitto_sub on a topic filter, printing "topic retain hex-payload" per line into a file,
// with a persistent session (QoS 1) so that nothing is missed while the broker restarts.
class TMitleser {
public:
    TMitleser(const TMosquitto& Broker, const std::string& Filter, const std::string& Id);
    // Lines received so far, each "topic r payload".
    std::vector<std::string> Zeilen() const;
    // Payloads of one topic, in order.
    std::vector<std::string> Inhalte(const std::string& Thema) const;
    bool WarteAuf(const std::string& Thema, std::size_t Anzahl,
                  std::chrono::milliseconds Frist = std::chrono::seconds(20)) const;

private:
    TOrdner m_dir;
    std::unique_ptr<TKind> m_sub;
};

// mosquitto_pub of one payload; true when it reached the broker.
bool Veroeffentlichen(const TMosquitto& Broker, const std::string& Thema,
                      const std::string& Inhalt);

// The retained message of a topic, empty when there is none (or none within the time).
std::string Behalten(const TMosquitto& Broker, const std::string& Thema);
