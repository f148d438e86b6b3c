#pragma once
// Work on other threads whose results come back to the user-interface thread as posted
// continuations: nothing on that thread ever waits for a worker. A TBriefkasten is the
// address a worker posts to; once its owner is gone, what is posted is dropped.
//
// Rules of the program's threads (checked where the parts are made and used):
// - The user-interface thread owns the window, the evaluation queue, the print output and
//   every part made at start-up; it never blocks on another thread.
// - Pool threads (the maps, the screen page, the archive) run one piece of work each and
//   never wait for another piece of the same pool, so a pool of one thread finishes
//   everything it was given.
// - A print job may hang in the printing system for as long as that stalls: it runs on a
//   thread of its own, never on a pool.

#include <QObject>
#include <QPointer>
#include <QThread>
#include <functional>
#include <memory>
#include <mutex>

class QThreadPool;

class TBriefkasten {
public:
    // Kontext lives on the thread the continuations are to run on.
    explicit TBriefkasten(QObject& Kontext);
    // Closes the box: continuations posted afterwards, or not yet run, are dropped.
    ~TBriefkasten();
    TBriefkasten(const TBriefkasten&) = delete;
    TBriefkasten& operator=(const TBriefkasten&) = delete;

    // From any thread: Fortsetzung runs later on Kontext's thread, unless the box is closed.
    // What it raises is the caller's to catch; nothing may leave it.
    void Posten(std::function<void()> Fortsetzung) const;
    // The same, for a worker that may outlive the box.
    std::function<void(std::function<void()>)> Absender() const;

    bool AufEigenemFaden() const { return QThread::currentThread() == m_kontext->thread(); }

private:
    struct TStand {
        std::mutex Sperre;
        QObject* Kontext = nullptr; // null once closed
    };
    static void Senden(const std::shared_ptr<TStand>& Stand, std::function<void()> Fortsetzung);

    QObject* m_kontext;
    std::shared_ptr<TStand> m_stand;
};

// Runs Arbeit on Pool; Danach runs on the box's thread afterwards, with the exception that
// left Arbeit or null. The pool piece never waits for anything of the pool.
void AufPool(QThreadPool& Pool, const TBriefkasten& Kasten, std::function<void()> Arbeit,
             std::function<void(std::exception_ptr)> Danach);
// The same on a thread of its own, for work that may block without a bound of its own (the
// printing system); the thread ends by itself when the work returns.
void AufEigenemFaden(const TBriefkasten& Kasten, std::function<void()> Arbeit,
                     std::function<void(std::exception_ptr)> Danach);

// A thread that stays and does the work given to it one piece after another, in order: for
// work that may block without a bound of its own (a printer, the disk), where a thread of its
// own keeps what it loaded (fonts, the printing system's plugin) for the next piece. While a
// piece hangs, the pieces behind it wait; the owner gives it no more then. Going, the owner
// lets the thread end by itself once its pieces are done.
class TFaden {
public:
    TFaden();
    ~TFaden();
    TFaden(const TFaden&) = delete;
    TFaden& operator=(const TFaden&) = delete;

    // Arbeit on this thread; Danach on the box's thread afterwards, as with AufPool.
    void Starten(const TBriefkasten& Kasten, std::function<void()> Arbeit,
                 std::function<void(std::exception_ptr)> Danach);

private:
    struct TStand;
    std::shared_ptr<TStand> m_stand; // shared with the thread, which may outlive this object
};

// In debug builds: the calling thread is the one that owns Kasten.
#define MELVORAD_FADEN(Kasten) Q_ASSERT((Kasten).AufEigenemFaden())
