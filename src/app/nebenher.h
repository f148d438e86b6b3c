#pragma once
// Work on the threads of a pool while the user-interface thread goes on reading the serial
// line, running its timers and painting: that thread waits in an event loop that holds back
// user input (no command starts in the middle of an evaluation), and a worker that has
// finished wakes it. Workers report nothing themselves: what they have to say is given to the
// window afterwards, on its own thread.

#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class QThreadPool;

// Handles the thread's events except user input until Bedingung holds; Bedingung is tested on
// this thread after every Wecken.
void WartenBis(const std::function<bool()>& Bedingung);
// From any thread: the waiting thread tests its condition again.
void Wecken();

// Pieces of work started together on a pool and waited for together: on the user-interface
// thread with its events handled (Abwarten), on a worker thread without (Warten).
class TNebenher {
public:
    explicit TNebenher(QThreadPool& Pool) : m_pool(Pool) {}
    // Waits for pieces still running (an exception left the caller before it waited).
    ~TNebenher();
    TNebenher(const TNebenher&) = delete;
    TNebenher& operator=(const TNebenher&) = delete;

    void Starten(std::function<void()> Arbeit);
    // Until every piece has finished, calling Zwischendurch each time one has; then raises
    // the first exception that left a piece (in the order they were started).
    void Abwarten(const std::function<void()>& Zwischendurch = {});
    void Warten();

private:
    std::size_t Fertige() const;
    void Melden() const; // the first exception

    QThreadPool& m_pool;
    std::vector<std::exception_ptr> m_fehler; // one per piece, written by the piece itself
    std::size_t m_gestartet = 0;
    std::size_t m_fertig = 0;
    mutable std::mutex m_sperre;
    std::condition_variable m_ende;
};
