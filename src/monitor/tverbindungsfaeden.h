#pragma once
// The threads that serve the monitor's connections, one connection each, with a hard bound:
// a connection beyond it stays with the accepting thread, which closes it at once, instead of
// waiting in a queue with its descriptor, so that idle connections cannot pile up until the
// process has none left. Here, too, the bound is worked out from the process's descriptors.

#include "sockel.h"

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <set>
#include <sys/resource.h>
#include <thread>
#include <vector>

// Descriptors the monitor leaves to the rest of the program (serial lines, printing, maps, the
// archive, the broker): its connections never take them.
inline constexpr rlim_t DeskriptorReserve = 256;
// Threads beyond the places at the door and of the token holders: for the 503 answers.
inline constexpr std::size_t ZusatzFaeden = 8;

// The places of the connections that showed the token: Gewuenscht, cut so that those, the
// door's Tuer places and ZusatzFaeden leave DeskriptorReserve of Grenze (the process's limit
// of descriptors, RLIM_INFINITY for none); at least 1.
std::size_t PlaetzeMitZugang(std::size_t Gewuenscht, std::size_t Tuer, rlim_t Grenze);
// The process's current limit of descriptors, RLIM_INFINITY when it has none or it is unknown.
rlim_t DeskriptorGrenze();

class TVerbindungsFaeden {
public:
    // Bedienen serves one connection on one of the threads and returns when it is done; the
    // connection is closed after it.
    using TBedienen = std::function<void(int Sockel)>;

    TVerbindungsFaeden(std::size_t Faeden, TBedienen Bedienen);
    ~TVerbindungsFaeden();
    TVerbindungsFaeden(const TVerbindungsFaeden&) = delete;
    TVerbindungsFaeden& operator=(const TVerbindungsFaeden&) = delete;

    // Takes the connection over (Sockel is empty after), or leaves it to the caller when every
    // thread has one.
    bool Uebernehmen(TSockel& Sockel);
    // Shuts every connection still open, which wakes its thread from any wait, and waits for
    // the threads; those the stop finds in Bedienen must see it themselves, within MonitorTakt.
    void Beenden();

private:
    void Arbeiten();

    const std::size_t m_grenze;
    const TBedienen m_bedienen;
    std::mutex m_sperre;
    std::condition_variable m_wecker;
    std::deque<TSockel> m_schlange;
    std::set<int> m_offen; // waiting and being served: what Beenden shuts
    bool m_ende = false;
    std::vector<std::thread> m_faeden;
};
