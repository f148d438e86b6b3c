#include "nebenher.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QMetaObject>
#include <QThreadPool>

namespace {

// The loops of WartenBis on the user-interface thread, innermost last; only that thread
// touches the list.
std::vector<QEventLoop*> Schleifen;

} // namespace

void WartenBis(const std::function<bool()>& Bedingung)
{
    while (!Bedingung()) {
        QEventLoop schleife;
        Schleifen.push_back(&schleife);
        // A Wecken between the test and exec is a posted event: exec still sees it.
        schleife.exec(QEventLoop::ExcludeUserInputEvents);
        Schleifen.pop_back();
    }
}

void Wecken()
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return;
    // Every loop: an outer one tests its own condition once the inner one has returned.
    QMetaObject::invokeMethod(
        app,
        [] {
            for (QEventLoop* schleife : Schleifen)
                schleife->quit();
        },
        Qt::QueuedConnection);
}

TNebenher::~TNebenher()
{
    std::unique_lock sperre(m_sperre);
    m_ende.wait(sperre, [this] { return m_fertig == m_gestartet; });
}

void TNebenher::Starten(std::function<void()> Arbeit)
{
    std::size_t nummer = 0;
    {
        const std::lock_guard sperre(m_sperre);
        nummer = m_gestartet++;
        m_fehler.emplace_back();
    }
    m_pool.start([this, nummer, arbeit = std::move(Arbeit)] {
        // Nothing may leave a worker thread: it would end the program.
        std::exception_ptr fehler;
        try {
            arbeit();
        } catch (...) {
            fehler = std::current_exception();
        }
        {
            const std::lock_guard sperre(m_sperre);
            m_fehler[nummer] = fehler;
            ++m_fertig;
            m_ende.notify_all();
        }
        // This object may be gone by now; Wecken touches nothing of it.
        Wecken();
    });
}

std::size_t TNebenher::Fertige() const
{
    const std::lock_guard sperre(m_sperre);
    return m_fertig;
}

void TNebenher::Abwarten(const std::function<void()>& Zwischendurch)
{
    std::size_t gesehen = 0;
    while (gesehen < m_gestartet) {
        WartenBis([&] { return Fertige() != gesehen; });
        gesehen = Fertige();
        if (Zwischendurch)
            Zwischendurch();
    }
    Melden();
}

void TNebenher::Warten()
{
    {
        std::unique_lock sperre(m_sperre);
        m_ende.wait(sperre, [this] { return m_fertig == m_gestartet; });
    }
    Melden();
}

void TNebenher::Melden() const
{
    const std::lock_guard sperre(m_sperre);
    for (const std::exception_ptr& fehler : m_fehler)
        if (fehler)
            std::rethrow_exception(fehler);
}
