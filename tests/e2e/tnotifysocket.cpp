/*
 * Receives datagrams on a Unix socket and stamps each with its arrival time. The constructor binds
 * the path before it starts the reader thread, so a program launched afterwards finds the socket
 * ready. That thread appends to the list under a mutex, which the query methods also take, and the
 * destructor ends it through a pipe.
 */
#include "tnotifysocket.h"

#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

TNotifySocket::TNotifySocket(std::string Pfad) : m_pfad(std::move(Pfad))
{
    sockaddr_un adresse{};
    adresse.sun_family = AF_UNIX;
    // A path that fills sun_path exactly is refused too, because the copy below takes the
    // terminating null along.
    if (m_pfad.size() >= sizeof adresse.sun_path)
        throw std::runtime_error("notify socket path too long: " + m_pfad);
    std::memcpy(adresse.sun_path, m_pfad.c_str(), m_pfad.size() + 1);
    ::unlink(m_pfad.c_str());
    m_socket = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (m_socket < 0 || ::bind(m_socket, reinterpret_cast<sockaddr*>(&adresse), sizeof adresse) ||
        ::pipe2(m_wecker, O_CLOEXEC))
        throw std::runtime_error("notify socket: " + std::string(std::strerror(errno)));
    m_faden = std::thread([this] { Lesen(); });
}

TNotifySocket::~TNotifySocket()
{
    [[maybe_unused]] const auto geschrieben = ::write(m_wecker[1], "x", 1);
    // The poll in Lesen() has no time limit, so the byte in the pipe is what wakes it; the
    // descriptors may be closed only after the join.
    m_faden.join();
    for (int fd : {m_socket, m_wecker[0], m_wecker[1]})
        ::close(fd);
    ::unlink(m_pfad.c_str());
}

void TNotifySocket::Lesen()
{
    pollfd warten[2] = {{m_socket, POLLIN, 0}, {m_wecker[0], POLLIN, 0}};
    char puffer[4096];
    while (::poll(warten, 2, -1) >= 0 && !(warten[1].revents & POLLIN)) {
        if (!(warten[0].revents & POLLIN))
            continue;
        const ssize_t n = ::recv(m_socket, puffer, sizeof puffer, 0);
        if (n < 0)
            continue;
        std::lock_guard sperre(m_sperre);
        m_nachrichten.push_back({std::string(puffer, std::size_t(n)), TUhr::now()});
    }
}

std::vector<TNotifySocket::TNachricht> TNotifySocket::Nachrichten() const
{
    std::lock_guard sperre(m_sperre);
    return m_nachrichten;
}

std::size_t TNotifySocket::Anzahl(const std::string& Text) const
{
    std::lock_guard sperre(m_sperre);
    std::size_t anzahl = 0;
    for (const TNachricht& n : m_nachrichten)
        anzahl += n.Text == Text;
    return anzahl;
}
