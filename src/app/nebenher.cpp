#include "nebenher.h"

#include <QMetaObject>
#include <QThreadPool>
#include <thread>

TBriefkasten::TBriefkasten(QObject& Kontext)
    : m_kontext(&Kontext), m_stand(std::make_shared<TStand>())
{
    m_stand->Kontext = &Kontext;
}

TBriefkasten::~TBriefkasten()
{
    const std::lock_guard sperre(m_stand->Sperre);
    m_stand->Kontext = nullptr;
}

void TBriefkasten::Senden(const std::shared_ptr<TStand>& Stand,
                          std::function<void()> Fortsetzung)
{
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

void AufEigenemFaden(const TBriefkasten& Kasten, std::function<void()> Arbeit,
                     std::function<void(std::exception_ptr)> Danach)
{
    std::thread(Verpackt(Kasten, std::move(Arbeit), std::move(Danach))).detach();
}
