#pragma once
// The browser monitor wired into the program: started from the settings at start-up, fed with
// every finished alarm through the alarm hub, with the state of the serial lines (looked at
// once a second) and, right after the start, with the last alarms of the archive.

#include "monitor/tmonitor.h"
#include "tprogrammteile.h"

#include <QTimer>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class TComPort;

class TMonitorAnschluss {
public:
    static constexpr std::chrono::milliseconds LeitungsTakt{1000};

    // Starts the monitor when the settings switch it on; raises EMonitorFehler when they keep
    // it off or the port cannot be had. The parts are not owned and must outlive it.
    explicit TMonitorAnschluss(TProgrammTeile& Teile);
    ~TMonitorAnschluss();
    TMonitorAnschluss(const TMonitorAnschluss&) = delete;
    TMonitorAnschluss& operator=(const TMonitorAnschluss&) = delete;

    bool Laeuft() const { return m_monitor != nullptr; }
    int Port() const { return m_monitor ? m_monitor->Server.Port() : 0; }

private:
    void ArchivLaden();
    void LeitungenAnsehen();
    void EingangBeobachten(TComPort* Port);

    TProgrammTeile& m_teile;
    std::unique_ptr<TMonitor> m_monitor;
    int m_abo = 0;
    QTimer m_takt;
    TComPort* m_beobachtet = nullptr;                       // the input port whose bytes are timed
    std::function<void(TComPort&, std::uint16_t)> m_weiter; // its handler before
    std::optional<TMonitorLage::TUhr::time_point> m_letzteDaten;
};
