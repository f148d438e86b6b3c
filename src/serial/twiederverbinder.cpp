/*
 * A single-shot timer drives the attempts: Planen arms it, and Versuchen rearms it after each
 * failed open, so attempts never overlap. A successful open leaves it stopped and runs
 * OnVerbunden, the report and OnGemeldet in that order.
 */
#include "twiederverbinder.h"

#include "common/text.h"

#include <cstdio>

TWiederverbinder::TWiederverbinder(std::string Name, TMelder& Melder)
    : m_name(std::move(Name)), m_melder(Melder)
{
    m_timer.setSingleShot(true);
    QObject::connect(&m_timer, &QTimer::timeout, &m_timer, [this] { Versuchen(); });
}

void TWiederverbinder::Planen(TComPort& Port, std::chrono::milliseconds Abstand)
{
    // Kept without ownership even after Anhalten, so the timer must be stopped before the port is
    // destroyed, as EingangNeu does.
    m_port = &Port;
    m_timer.start(Abstand);
}

void TWiederverbinder::AbstandSetzen(std::chrono::milliseconds Abstand)
{
    // TLeitungen calls this with every command; restarting for an unchanged interval could
    // postpone the next attempt again and again.
    if (m_timer.intervalAsDuration() != Abstand)
        m_timer.setInterval(Abstand); // restarts a running timer
}

void TWiederverbinder::Versuchen()
{
    if (!m_port || m_port->Open())
        return;
    try {
        m_port->SetOpen(true);
    } catch (const std::exception&) {
        // Reported when the link failed; the attempts in between stay quiet.
        m_timer.start();
        return;
    }
    // Nothing may leave the timer's handler; the link is up all the same.
    Rufen(OnVerbunden);
    try {
        m_melder.Melden(m_name + " wieder verbunden: " + PfadText(m_port->Geraetepfad()));
    } catch (const std::exception& E) {
        KonsolenZeile(FehlerText(E));
    }
    Rufen(OnGemeldet);
}

void TWiederverbinder::Rufen(const std::function<void()>& Handler)
{
    try {
        if (Handler)
            Handler();
    } catch (const std::exception& E) {
        KonsolenZeile(FehlerText(E));
    }
}

std::string AbstandText(std::chrono::milliseconds Abstand)
{
    const auto ms = Abstand.count();
    // 250 gives "250 Millisekunden", and 1500 stays "1500 Millisekunden".
    return ms % 1000 == 0 ? std::to_string(ms / 1000) + " Sekunden"
                          : std::to_string(ms) + " Millisekunden";
}
