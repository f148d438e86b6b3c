#pragma once
// The station's browser monitor as the settings ask for it: the settings checked (a monitor
// that would let strangers in stays off, with the reason), the state and the server made
// and started. Fed on the user-interface thread with alarms and the state of the lines.

#include "settings/teinstellungen.h"
#include "tmonitorlage.h"
#include "tmonitorserver.h"

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>

inline constexpr std::size_t KuerzesterZugang = 16;

// The server's options from section "Monitor"; none when Port is 0. A setting that keeps the
// monitor off raises EMonitorFehler with a German message that never holds the token.
std::optional<TMonitorServer::TOptionen> MonitorOptionen(const TEinstellungen::TMonitor& Monitor);

// How long an alarm stays on the monitor: Anzeigedauer minutes, or the test-only
// MELVORAD_MONITOR_ANZEIGE_MS (milliseconds) when set, so a test need not wait minutes.
std::chrono::milliseconds MonitorAnzeigedauer(const TEinstellungen::TMonitor& Monitor);

// EMonitorFehler when the settings file holds a token and others may read it: every account
// of the machine could then open the monitor.
void ZugangsDateiPruefen(const std::filesystem::path& IniDatei, const std::string& Zugang);

class TMonitor {
public:
    // Starts serving at once; EMonitorFehler when the address or port cannot be had, or the
    // token stands in a file others may read (ZugangsDateiPruefen).
    TMonitor(const TEinstellungen& Einstellungen, TMonitorServer::TOptionen Optionen);

    TMonitorLage Lage;
    TMonitorServer Server;
};
