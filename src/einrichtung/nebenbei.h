#pragma once
// Work the assistant hands to a thread of its own (a printer, the printing system, a broker),
// so that nothing it waits for can hold the window and with it the evaluation of an alarm. The
// thread is left to end by itself; its answer comes on the user-interface thread, and only
// while the page that asked still lives (Lebt).

#include <QCoreApplication>
#include <QMetaObject>
#include <functional>
#include <memory>
#include <thread>

template <class TErgebnis>
void Nebenbei(std::function<TErgebnis()> Arbeit, std::function<void(const TErgebnis&)> Fertig,
              std::shared_ptr<bool> Lebt)
{
    std::thread([Arbeit = std::move(Arbeit), Fertig = std::move(Fertig), Lebt = std::move(Lebt)] {
        TErgebnis ergebnis = Arbeit();
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [Fertig, Lebt, ergebnis = std::move(ergebnis)] {
                if (*Lebt)
                    Fertig(ergebnis);
            },
            Qt::QueuedConnection);
    }).detach();
}
