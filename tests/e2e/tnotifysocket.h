#pragma once
// The service manager's side of sd_notify for tests: a Unix datagram socket at a path of the
// test's, named to the program in NOTIFY_SOCKET. A thread of its own keeps every message with
// the moment it arrived.

#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class TNotifySocket {
public:
    using TUhr = std::chrono::steady_clock;
    struct TNachricht {
        std::string Text; // one assignment a line, as sent ("WATCHDOG=1")
        TUhr::time_point Zeit;
    };

    explicit TNotifySocket(std::string Pfad);
    ~TNotifySocket();
    TNotifySocket(const TNotifySocket&) = delete;
    TNotifySocket& operator=(const TNotifySocket&) = delete;

    // "NOTIFY_SOCKET=<path>" for the program's environment.
    std::string Umgebung() const { return "NOTIFY_SOCKET=" + m_pfad; }
    std::vector<TNachricht> Nachrichten() const;
    // How many messages with exactly this text have come.
    std::size_t Anzahl(const std::string& Text) const;

private:
    void Lesen();

    std::string m_pfad;
    int m_socket = -1;
    int m_wecker[2] = {-1, -1};
    mutable std::mutex m_sperre;
    std::vector<TNachricht> m_nachrichten;
    std::thread m_faden;
};
