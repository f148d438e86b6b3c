#include "sockel.h"

#include <algorithm>
#include <cerrno>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;
using TStetig = std::chrono::steady_clock;

constexpr auto SchreibFrist = 5s; // for each wait until a client takes bytes
constexpr auto VerweilFrist = 2s; // reading what a refused client still sends
constexpr std::size_t VerweilGrenze = 4 << 20;
// Connections the kernel holds before they are taken: a burst of kiosks after a restart
// waits there, costing the process no descriptor.
constexpr int Warteschlange = 64;

TSockel GebundenerSockel(const addrinfo& Adresse)
{
    TSockel sockel(
        ::socket(Adresse.ai_family, Adresse.ai_socktype | SOCK_CLOEXEC, Adresse.ai_protocol));
    if (!sockel.Gueltig())
        return {};
    // SO_REUSEADDR, never SO_REUSEPORT: a second program must not share the port.
    const int ja = 1, nein = 0;
    ::setsockopt(sockel.Fd(), SOL_SOCKET, SO_REUSEADDR, &ja, sizeof ja);
    if (Adresse.ai_family == AF_INET6)
        ::setsockopt(sockel.Fd(), IPPROTO_IPV6, IPV6_V6ONLY, &nein, sizeof nein);
    if (::bind(sockel.Fd(), Adresse.ai_addr, Adresse.ai_addrlen) != 0 ||
        ::listen(sockel.Fd(), Warteschlange) != 0)
        return {};
    return sockel;
}

} // namespace

TSockel::~TSockel()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

TSockel& TSockel::operator=(TSockel&& Anderer) noexcept
{
    if (this != &Anderer) {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = Anderer.m_fd;
        Anderer.m_fd = -1;
    }
    return *this;
}

std::chrono::milliseconds Rest(TStetig::time_point Ende)
{
    return std::max(0ms, std::chrono::ceil<std::chrono::milliseconds>(Ende - TStetig::now()));
}

bool Bereit(int Fd, short Ereignis, std::chrono::milliseconds Frist)
{
    pollfd p{Fd, Ereignis, 0};
    for (;;) {
        const int n = ::poll(&p, 1, int(Frist.count()));
        if (n < 0 && errno == EINTR)
            continue;
        return n > 0 && (p.revents & (Ereignis | POLLHUP | POLLERR)) != 0;
    }
}

bool AllesSenden(int Fd, std::string_view Daten)
{
    while (!Daten.empty()) {
        if (!Bereit(Fd, POLLOUT, SchreibFrist))
            return false;
        const ssize_t n = ::send(Fd, Daten.data(), Daten.size(), MSG_NOSIGNAL);
        if (n < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (n <= 0)
            return false;
        Daten.remove_prefix(std::size_t(n));
    }
    return true;
}

void Verweilen(int Fd)
{
    ::shutdown(Fd, SHUT_WR);
    const auto ende = TStetig::now() + VerweilFrist;
    std::size_t gelesen = 0;
    char puffer[16384];
    while (gelesen < VerweilGrenze && TStetig::now() < ende) {
        if (!Bereit(Fd, POLLIN, Rest(ende)))
            break;
        const ssize_t n = ::recv(Fd, puffer, sizeof puffer, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        gelesen += std::size_t(n);
    }
}

bool KlientWeg(int Fd)
{
    pollfd p{Fd, short(POLLIN | POLLRDHUP), 0};
    if (::poll(&p, 1, 0) <= 0)
        return false;
    if (p.revents & (POLLRDHUP | POLLHUP | POLLERR))
        return true;
    char c;
    return ::recv(Fd, &c, 1, MSG_PEEK | MSG_DONTWAIT) == 0;
}

TSockel Lauschen(const std::string& Adresse, int Port)
{
    addrinfo wunsch{};
    wunsch.ai_family = AF_UNSPEC;
    wunsch.ai_socktype = SOCK_STREAM;
    wunsch.ai_flags = AI_PASSIVE;
    addrinfo* liste = nullptr;
    if (::getaddrinfo(Adresse.c_str(), std::to_string(Port).c_str(), &wunsch, &liste) != 0)
        return {};
    // IPv4 first: "localhost" then means 127.0.0.1, as the kiosk addresses have it, even where
    // the hosts file gives ::1 first.
    TSockel sockel;
    for (const bool v4 : {true, false})
        for (const addrinfo* a = liste; a && !sockel.Gueltig(); a = a->ai_next)
            if ((a->ai_family == AF_INET) == v4)
                sockel = GebundenerSockel(*a);
    ::freeaddrinfo(liste);
    return sockel;
}

int LokalerPort(int Fd)
{
    sockaddr_storage a{};
    socklen_t laenge = sizeof a;
    if (::getsockname(Fd, reinterpret_cast<sockaddr*>(&a), &laenge) != 0)
        return -1;
    if (a.ss_family == AF_INET)
        return ntohs(reinterpret_cast<const sockaddr_in*>(&a)->sin_port);
    if (a.ss_family == AF_INET6)
        return ntohs(reinterpret_cast<const sockaddr_in6*>(&a)->sin6_port);
    return -1;
}

TSockel NaechsteVerbindung(int Lauscher)
{
    if (!Bereit(Lauscher, POLLIN, MonitorTakt))
        return {};
    TSockel sockel(::accept4(Lauscher, nullptr, nullptr, SOCK_CLOEXEC));
    if (!sockel.Gueltig()) {
        // Out of descriptors: the connection waits in the queue, and this thread does not spin.
        if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM)
            std::this_thread::sleep_for(MonitorTakt / 20);
        return {};
    }
    // Every event of the stream goes out at once, not held back for the client's delayed
    // acknowledgement of the one before.
    const int ja = 1;
    ::setsockopt(sockel.Fd(), IPPROTO_TCP, TCP_NODELAY, &ja, sizeof ja);
    return sockel;
}
