/*
 * Carries work to other threads and its outcome back to the thread of a box's context object. Work
 * is wrapped the same way whether it runs on a pool, a fresh thread or a TFaden's lasting one:
 * when it ends, a sender posts the continuation with the exception, if there was one. Sender and
 * box share a state under a mutex; closing the box clears the object pointer there, and later
 * posts fall away.
 */
#include "nebenher.h"

#include <QMetaObject>
#include <QThreadPool>
#include <condition_variable>
#include <deque>

TBriefkasten::TBriefkasten(QObject& Kontext)
    : m_kontext(&Kontext), m_stand(std::make_shared<TStand>())
{
    m_stand->Kontext = &Kontext;
}

TBriefkasten::~TBriefkasten()
{
    // Waits for a post in progress; after that no sender can reach the object any more.
    const std::lock_guard sperre(m_stand->Sperre);
    m_stand->Kontext = nullptr;
}

void TBriefkasten::Senden(const std::shared_ptr<TStand>& Stand, std::function<void()> Fortsetzung)
{
    // Held across the post, so that the box cannot close between the check and the use of the
    // object.
    const std::lock_guard sperre(Stand->Sperre);
    if (!Stand->Kontext)
        return;
    // Queued on the object's thread; Qt drops what is still queued when the object goes.
    QMetaObject::invokeMethod(Stand->Kontext, std::move(Fortsetzung), Qt::QueuedConnection);
}

void TBriefkasten::Posten(std::function<void()> Fortsetzung) const
{
    Senden(m_stand, std::move(Fortsetzung));
}

std::function<void(std::function<void()>)> TBriefkasten::Absender() const
{
    // Captures the shared state, not the box, so that a call after the box's end still finds a
    // valid mutex.
    return [stand = m_stand](std::function<void()> Fortsetzung) {
        Senden(stand, std::move(Fortsetzung));
    };
}

namespace {

std::function<void()> Verpackt(const TBriefkasten& Kasten, std::function<void()> Arbeit,
                               std::function<void(std::exception_ptr)> Danach)
{
    return [senden = Kasten.Absender(), arbeit = std::move(Arbeit),
            danach = std::move(Danach)]() mutable {
        // Nothing may leave a worker thread: it would end the program.
        std::exception_ptr fehler;
        try {
            arbeit();
        } catch (...) {
            fehler = std::current_exception();
        }
        // Sent after a failure too; the continuation tells the cases apart by the pointer, which
        // is null on success.
        senden([danach = std::move(danach), fehler] {
            if (danach)
                danach(fehler);
        });
    };
}

} // namespace

void AufPool(QThreadPool& Pool, const TBriefkasten& Kasten, std::function<void()> Arbeit,
             std::function<void(std::exception_ptr)> Danach)
{
    Pool.start(Verpackt(Kasten, std::move(Arbeit), std::move(Danach)));
}

namespace {

// A thread of Qt's own, so that what Qt keeps per thread (fonts, the printing system's state)
// is made and ended as Qt expects; its object goes once the thread has ended.
void Losschicken(std::function<void()> Arbeit)
{
    QThread* faden = QThread::create(std::move(Arbeit));
    QObject::connect(faden, &QThread::finished, faden, &QObject::deleteLater);
    faden->start();
}

} // namespace

void AufEigenemFaden(const TBriefkasten& Kasten, std::function<void()> Arbeit,
                     std::function<void(std::exception_ptr)> Danach)
{
    Losschicken(Verpackt(Kasten, std::move(Arbeit), std::move(Danach)));
}

struct TFaden::TStand {
    std::mutex Sperre;
    std::condition_variable Neu;
    std::deque<std::function<void()>> Stuecke;
    bool Ende = false;
};

TFaden::TFaden() : m_stand(std::make_shared<TStand>())
{
    Losschicken([stand = m_stand] {
        std::unique_lock sperre(stand->Sperre);
        for (;;) {
            stand->Neu.wait(sperre, [&] { return stand->Ende || !stand->Stuecke.empty(); });
            // Ende counts only once the queue is empty: pieces given before the destructor still
            // run.
            if (stand->Stuecke.empty())
                return; // Ende, and nothing left
            std::function<void()> stueck = std::move(stand->Stuecke.front());
            stand->Stuecke.pop_front();
            // Unlocked while the piece runs, so that Starten and the destructor need not wait for
            // it, however long it takes.
            sperre.unlock();
            stueck();
            sperre.lock();
        }
    });
}

TFaden::~TFaden()
{
    {
        const std::lock_guard sperre(m_stand->Sperre);
        m_stand->Ende = true;
    }
    // Wakes the thread but does not join it, since a hanging piece would then hold up the owner.
    m_stand->Neu.notify_all();
}

void TFaden::Starten(const TBriefkasten& Kasten, std::function<void()> Arbeit,
                     std::function<void(std::exception_ptr)> Danach)
{
    {
        const std::lock_guard sperre(m_stand->Sperre);
        m_stand->Stuecke.push_back(Verpackt(Kasten, std::move(Arbeit), std::move(Danach)));
    }
    m_stand->Neu.notify_one();
}
