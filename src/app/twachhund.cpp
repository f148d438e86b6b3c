#include "twachhund.h"

#include <QCoreApplication>
#include <algorithm>
#include <cstdint>
#include <systemd/sd-daemon.h>

namespace {

// Half the allowed interval, as systemd advises, so one late beat is not yet a restart.
std::chrono::milliseconds TaktAusUmgebung()
{
    std::uint64_t mikro = 0;
    if (sd_watchdog_enabled(0, &mikro) <= 0 || mikro == 0)
        return std::chrono::milliseconds(0);
    return std::max(std::chrono::milliseconds(1),
                    std::chrono::duration_cast<std::chrono::milliseconds>(
                        std::chrono::microseconds(mikro / 2)));
}

} // namespace

TWachhund::TWachhund(std::function<bool()> Gesund, QObject* Eltern)
    : QObject(Eltern), m_gesund(std::move(Gesund)), m_takt(TaktAusUmgebung())
{
    sd_notify(0, "READY=1");
    // Once the close handler has run and the event loop ends: the end was wanted.
    connect(qApp, &QCoreApplication::aboutToQuit, this, [] { sd_notify(0, "STOPPING=1"); });
    if (m_takt.count() == 0)
        return;
    m_zeitgeber.setTimerType(Qt::PreciseTimer);
    connect(&m_zeitgeber, &QTimer::timeout, this, [this] {
        if (!m_gesund || m_gesund())
            sd_notify(0, "WATCHDOG=1");
    });
    m_zeitgeber.start(m_takt);
}
