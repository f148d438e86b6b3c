/*
 * Admits connections to two pools behind one mutex: a list of those at the door and a bare count
 * of the token holders. Eintreten adds a list entry, KopfDa and Abweisen change how readily it
 * gives way, and Aufsteigen trades it for a place in the count. The destructor of TPlatz returns
 * whatever is still held through Gehen. The iterator kept in TPlatz may be used only while
 * m_anDerTuer is set; other connections' inserts and erases leave it valid, as std::list
 * guarantees.
 */
#include "ttuer.h"

#include <sys/socket.h>

namespace {

using namespace std::chrono_literals;

// A connection that has waited this long for its first request head gives its place at the
// door to a new one: a browser sends its request at once, one that sends nothing holds nobody up.
constexpr auto Geduld = 250ms;

} // namespace

bool TTuer::Eintreten(TPlatz& Platz, int Sockel)
{
    std::lock_guard sperre(m_sperre);
    const auto jetzt = std::chrono::steady_clock::now();
    std::size_t belegt = 0;
    auto aeltester = m_wartend.end();
    auto abgewiesen = m_wartend.end();
    for (auto p = m_wartend.begin(); p != m_wartend.end(); ++p) {
        if (p->Verdraengt)
            continue;
        ++belegt;
        if (p->Abgewiesen)
            abgewiesen = p;
        else if (p->Wartet && jetzt - p->Seit >= Geduld &&
                 (aeltester == m_wartend.end() || p->Seit < aeltester->Seit))
            aeltester = p;
    }
    if (belegt >= m_plaetze) {
        const auto weicht = abgewiesen != m_wartend.end() ? abgewiesen : aeltester;
        if (weicht == m_wartend.end())
            return false;
        // Only marked here, since its own thread still holds the iterator and erases the entry
        // itself. Until then the loop above skips it, so with 32 places the list can hold 33
        // entries for a moment.
        weicht->Verdraengt = true;
        ::shutdown(weicht->Sockel, SHUT_RDWR);
    }
    Platz.m_wartend = m_wartend.insert(m_wartend.end(), TWartend{Sockel, jetzt});
    Platz.m_anDerTuer = true;
    return true;
}

void TTuer::KopfDa(TPlatz& Platz)
{
    std::lock_guard sperre(m_sperre);
    if (Platz.m_anDerTuer)
        Platz.m_wartend->Wartet = false;
}

bool TTuer::Aufsteigen(TPlatz& Platz)
{
    std::lock_guard sperre(m_sperre);
    // A kept connection comes through here with each request let in, but is counted once.
    if (Platz.m_mitZugang)
        return true;
    if (m_mitZugang >= m_plaetzeMitZugang)
        return false;
    ++m_mitZugang;
    Platz.m_mitZugang = true;
    if (Platz.m_anDerTuer) {
        m_wartend.erase(Platz.m_wartend);
        Platz.m_anDerTuer = false;
    }
    return true;
}

void TTuer::Abweisen(TPlatz& Platz)
{
    std::lock_guard sperre(m_sperre);
    if (Platz.m_anDerTuer)
        Platz.m_wartend->Abgewiesen = true;
}

void TTuer::Austreten(TPlatz& Platz)
{
    std::lock_guard sperre(m_sperre);
    if (Platz.m_anDerTuer) {
        m_wartend.erase(Platz.m_wartend);
        Platz.m_anDerTuer = false;
    }
}

void TTuer::Gehen(TPlatz& Platz)
{
    // Austreten takes the same non-recursive mutex, so it has to finish before the lock below.
    Austreten(Platz);
    std::lock_guard sperre(m_sperre);
    if (Platz.m_mitZugang)
        --m_mitZugang;
    Platz.m_mitZugang = false;
}
