#pragma once
// Who may hold one of the monitor's connections. One that has not shown the token yet waits
// at the door, which has places of its own, so that such connections never take those of the
// ones that have; when the door is full, the one that has waited longest for its first
// request gives way to the newcomer. One that shows the token moves on to the places of the
// token holders, or is refused when they are all taken. Shared by every connection's thread.

#include <chrono>
#include <cstddef>
#include <list>
#include <mutex>

class TTuer {
    struct TWartend {
        int Sockel;
        std::chrono::steady_clock::time_point Seit;
        bool Wartet = true;      // for its first request head
        bool Verdraengt = false; // gave its place to a newer one
        bool Abgewiesen = false; // refused, read off for a moment: gives way to anyone
    };

public:
    // One connection's place, on its own thread. Given back when it ends, which must be
    // before the connection's descriptor is closed, so that the door never shuts another's.
    class TPlatz {
    public:
        explicit TPlatz(TTuer& Tuer) : m_tuer(Tuer) {}
        ~TPlatz() { m_tuer.Gehen(*this); }
        TPlatz(const TPlatz&) = delete;
        TPlatz& operator=(const TPlatz&) = delete;

    private:
        friend class TTuer;
        TTuer& m_tuer;
        std::list<TWartend>::iterator m_wartend;
        bool m_anDerTuer = false;
        bool m_mitZugang = false; // counted in the places of the token holders
    };

    // Places at the door, and places for those that showed the token.
    TTuer(std::size_t Plaetze, std::size_t PlaetzeMitZugang)
        : m_plaetze(Plaetze), m_plaetzeMitZugang(PlaetzeMitZugang)
    {
    }

    // A place at the door for the connection on Sockel; when all are taken, one that was
    // refused, or else the one that has waited longest past its patience for its first
    // request, is shut to make room (which wakes its thread). False when none may be: the
    // newcomer is refused.
    bool Eintreten(TPlatz& Platz, int Sockel);
    // The connection's first request head has come: it no longer gives way.
    void KopfDa(TPlatz& Platz);
    // From the door to the places of the token holders; false when they are all taken.
    bool Aufsteigen(TPlatz& Platz);
    // The connection's head was refused and it is read off for a moment: it keeps its place at
    // the door, so that such connections never take more threads than the door has places,
    // but gives it to any newcomer at once.
    void Abweisen(TPlatz& Platz);

private:
    void Austreten(TPlatz& Platz);
    void Gehen(TPlatz& Platz);

    const std::size_t m_plaetze;
    const std::size_t m_plaetzeMitZugang;
    std::mutex m_sperre;
    std::list<TWartend> m_wartend; // at the door
    std::size_t m_mitZugang = 0;
};
