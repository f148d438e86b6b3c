#include "tpty.h"

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <stdexcept>
#include <termios.h>
#include <unistd.h>

std::string RohePtyOeffnen(int& Master, int& Terminal)
{
    char name[256] = {};
    if (::openpty(&Master, &Terminal, name, nullptr, nullptr) != 0)
        throw std::runtime_error("openpty failed");
    termios modus{};
    ::tcgetattr(Terminal, &modus);
    ::cfmakeraw(&modus);
    ::tcsetattr(Terminal, TCSANOW, &modus);
    ::fcntl(Master, F_SETFD, FD_CLOEXEC);
    ::fcntl(Terminal, F_SETFD, FD_CLOEXEC);
    ::fcntl(Master, F_SETFL, ::fcntl(Master, F_GETFL) | O_NONBLOCK);
    return name;
}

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
    const auto ende = TUhr::now() + Frist;
    std::string gelesen;
    while (gelesen.size() < Anzahl) {
        const auto rest = std::chrono::duration_cast<std::chrono::milliseconds>(ende - TUhr::now());
        if (rest.count() <= 0 || !Bereit(rest))
            break;
        gelesen += Abholen();
    }
    return gelesen;
}
