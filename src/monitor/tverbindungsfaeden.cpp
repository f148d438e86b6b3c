/*
 * Runs a fixed set of threads that each serve one connection at a time, and works out how many
 * token holders the descriptor limit allows. Uebernehmen queues a socket and notes its descriptor
 * in m_offen; Arbeiten takes it from the queue, serves it without the lock, then drops the note
 * and closes it. Because m_offen counts queued and served connections together, a queued one is
 * never without a thread to come.
 */
#include "tverbindungsfaeden.h"

#include <algorithm>
#include <sys/socket.h>

namespace {

// Descriptors of the process besides its connections: the listening socket, standard streams,
// what the libraries hold.
constexpr rlim_t Grundbedarf = 16;

} // namespace

std::size_t PlaetzeMitZugang(std::size_t Gewuenscht, std::size_t Tuer, rlim_t Grenze)
{
    if (Grenze == RLIM_INFINITY)
        return Gewuenscht;
    // Compared before subtracting, because the types are unsigned and would wrap. A limit of 1024
    // leaves 1024 - 256 - 16 = 752.
    const rlim_t frei =
        Grenze > DeskriptorReserve + Grundbedarf ? Grenze - DeskriptorReserve - Grundbedarf : 1;
    // With 752 free and 32 places at the door, 752 - 32 - 8 = 712 remain; with a limit of 300 only
    // 28 are free, and the result is 1.
    const std::size_t hoechstens =
        frei > Tuer + ZusatzFaeden ? std::size_t(frei) - Tuer - ZusatzFaeden : std::size_t(1);
    return std::max<std::size_t>(1, std::min(Gewuenscht, hoechstens));
}

rlim_t DeskriptorGrenze()
{
    rlimit grenze{};
    return ::getrlimit(RLIMIT_NOFILE, &grenze) == 0 ? grenze.rlim_cur : RLIM_INFINITY;
}

TVerbindungsFaeden::TVerbindungsFaeden(std::size_t Faeden, TBedienen Bedienen)
    : m_grenze(Faeden), m_bedienen(std::move(Bedienen))
{
    for (std::size_t i = 0; i < Faeden; ++i)
        m_faeden.emplace_back([this] { Arbeiten(); });
}

TVerbindungsFaeden::~TVerbindungsFaeden()
{
    Beenden();
}

bool TVerbindungsFaeden::Uebernehmen(TSockel& Sockel)
{
    std::lock_guard sperre(m_sperre);
    if (m_ende || m_offen.size() >= m_grenze)
        return false;
    // Noted before the move, which leaves Sockel empty.
    m_offen.insert(Sockel.Fd());
    m_schlange.push_back(std::move(Sockel));
    m_wecker.notify_one();
    return true;
}

void TVerbindungsFaeden::Beenden()
{
    {
        std::lock_guard sperre(m_sperre);
        m_ende = true;
        // Under the lock: a descriptor leaves m_offen before it is closed, so none is shut
        // that already belongs to another part of the program.
        for (int fd : m_offen)
            ::shutdown(fd, SHUT_RDWR);
    }
    m_wecker.notify_all();
    for (std::thread& faden : m_faeden)
        if (faden.joinable())
            faden.join();
}

void TVerbindungsFaeden::Arbeiten()
{
    for (;;) {
        TSockel sockel;
        {
            std::unique_lock sperre(m_sperre);
            m_wecker.wait(sperre, [this] { return m_ende || !m_schlange.empty(); });
            // Woken with nothing queued means the end. Connections still queued then are served
            // first, but Beenden has already shut them, so their reads end at once.
            if (m_schlange.empty())
                return;
            sockel = std::move(m_schlange.front());
            m_schlange.pop_front();
        }
        m_bedienen(sockel.Fd());
        // Held until the socket is closed, so that no successor is admitted while this descriptor
        // still counts against the limit.
        std::lock_guard sperre(m_sperre);
        m_offen.erase(sockel.Fd());
        sockel = TSockel();
    }
}
