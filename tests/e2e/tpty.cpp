/*
 * Drives the master side of a pseudo-terminal and owns both of its descriptors from construction
 * to destruction.
 */
#include "tpty.h"

#include <poll.h>
#include <stdexcept>
#include <unistd.h>

// m_pfad is declared after the two descriptors, so their -1 defaults are set before this call
// fills them; declared first, the defaults would overwrite the open descriptors.
TPty::TPty() : m_pfad(RohePtyOeffnen(m_master, m_terminal)) {}

TPty::~TPty()
{
    ::close(m_master);
    ::close(m_terminal);
}

TPty::TUhr::time_point TPty::Schreiben(const std::string& Bytes)
{
    const auto jetzt = TUhr::now();
    const ssize_t n = ::write(m_master, Bytes.data(), Bytes.size());
    if (n != ssize_t(Bytes.size()))
        throw std::runtime_error("write to pty master failed");
    return jetzt;
}

bool TPty::AllesSchreiben(const std::string& Bytes, std::chrono::milliseconds Frist)
{
    // Frist bounds each single wait for room, so the whole transfer may take longer.
    const auto platz = [&] {
        pollfd warten{m_master, POLLOUT, 0};
        return ::poll(&warten, 1, int(Frist.count())) > 0;
    };
    return PtySchreiben(m_master, Bytes, platz) == Bytes.size();
}

bool TPty::Bereit(std::chrono::milliseconds Frist)
{
    pollfd warten{m_master, POLLIN, 0};
    return ::poll(&warten, 1, int(Frist.count())) > 0 && (warten.revents & POLLIN);
}

std::string TPty::Abholen()
{
    std::string gelesen;
    char puffer[4096];
    // This needs a non-blocking master, where read returns -1 once the line is drained.
    for (ssize_t n; (n = ::read(m_master, puffer, sizeof puffer)) > 0;)
        gelesen.append(puffer, std::size_t(n));
    return gelesen;
}

std::string TPty::Lesen(std::size_t Anzahl, std::chrono::milliseconds Frist)
{
    return PtyLesen(m_master, Anzahl, Frist);
}
