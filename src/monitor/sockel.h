#pragma once
// The monitor's operations on sockets, each with its bound, so that no client holds a thread
// past the deadline it is given: waiting for bytes or room, sending all, lingering after a
// refusal, seeing that a client went; and the listening socket with the connections it takes.

#include <chrono>
#include <string>
#include <string_view>

// How often a waiting thread of the monitor looks whether the server stops.
inline constexpr std::chrono::milliseconds MonitorTakt{200};

// One descriptor, closed with the object.
class TSockel {
public:
    TSockel() = default;
    explicit TSockel(int Fd) : m_fd(Fd) {}
    ~TSockel();
    TSockel(TSockel&& Anderer) noexcept : m_fd(Anderer.m_fd) { Anderer.m_fd = -1; }
    TSockel& operator=(TSockel&& Anderer) noexcept;

    int Fd() const { return m_fd; }
    bool Gueltig() const { return m_fd >= 0; }

private:
    int m_fd = -1;
};

// The time left until Ende, never below zero.
std::chrono::milliseconds Rest(std::chrono::steady_clock::time_point Ende);
// Whether Ereignis (POLLIN or POLLOUT) came within Frist, or the connection hung up or failed.
bool Bereit(int Fd, short Ereignis, std::chrono::milliseconds Frist);
// Sends all of Daten, each wait for room bounded; false when the client took too long or went.
bool AllesSenden(int Fd, std::string_view Daten);
// After a refusal: the rest of what the client sends is read and dropped for a moment, so
// that it reads the answer instead of a reset connection.
void Verweilen(int Fd);
// Whether the client of the connection has gone (closed, half-closed or reset).
bool KlientWeg(int Fd);

// A socket listening on Adresse and Port (0: any free port), on its IPv4 address when a name
// has both; an empty one when they cannot be had.
TSockel Lauschen(const std::string& Adresse, int Port);
int LokalerPort(int Fd);
// The next connection, with TCP_NODELAY; an empty one when none came within MonitorTakt or the
// process has no descriptor left for it (it then waits in the listening queue).
TSockel NaechsteVerbindung(int Lauscher);
