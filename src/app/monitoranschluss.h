#pragma once
// The browser monitor wired into the program: started from the settings at start-up, fed with
// every finished alarm through the alarm hub, with the state of the serial lines (looked at
// once a second) and, right after the start, with the last alarms of the archive.

#include "alarm/talarmnabe.h"
#include "monitor/tmonitor.h"
#include "settings/teinstellungen.h"
#include "stationsblick.h"
#include "ttabellen.h"

#include <memory>

class TLeitungen;

class TMonitorAnschluss {
public:
    // The parts it reads, not owned; they must outlive it. The tables serve only the archive's
    // alarms at the start.
    struct TTeile {
        const TEinstellungen& Einstellungen;
        const TTabellen& Tabellen;
        const TLeitungen& Leitungen;
        TAlarmNabe& Alarme;
    };

    // Starts the monitor when the settings switch it on; raises EMonitorFehler when they keep
    // it off or the port cannot be had.
    explicit TMonitorAnschluss(TTeile Teile);
    TMonitorAnschluss(const TMonitorAnschluss&) = delete;
    TMonitorAnschluss& operator=(const TMonitorAnschluss&) = delete;

    bool Laeuft() const { return m_monitor != nullptr; }
    int Port() const { return m_monitor ? m_monitor->Server.Port() : 0; }

private:
    void ArchivLaden(const TTeile& Teile);

    std::unique_ptr<TMonitor> m_monitor;
    std::unique_ptr<TStationsBlick> m_blick; // ends before the monitor
};
