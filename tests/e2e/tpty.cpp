#include "tpty.h"

#include <cerrno>
#include <poll.h>
#include <stdexcept>
#include <unistd.h>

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
    std::size_t geschrieben = 0;
    while (geschrieben < Bytes.size()) {
        const ssize_t n = ::write(m_master, Bytes.data() + geschrieben, Bytes.size() - geschrieben);
        if (n > 0) {
            geschrieben += std::size_t(n);
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EINTR)
            return false;
        pollfd warten{m_master, POLLOUT, 0};
        if (::poll(&warten, 1, int(Frist.count())) <= 0)
            return false;
    }
    return true;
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
    for (ssize_t n; (n = ::read(m_master, puffer, sizeof puffer)) > 0;)
        gelesen.append(puffer, std::size_t(n));
    return gelesen;
}

std::string TPty::Lesen(std::size_t Anzahl, std::chrono::milliseconds Frist)
{
    return PtyLesen(m_master, Anzahl, Frist);
}
