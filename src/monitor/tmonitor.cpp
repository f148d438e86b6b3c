/*
 * Turns the settings into a running monitor, or into an exception that says why it stays off.
 * MonitorOptionen checks the section and yields the options that TMonitor is built from. The
 * constructor then makes the state, checks the settings file and starts the server.
 */
#include "tmonitor.h"

#include "anfrage.h"
#include "common/text.h"

#include <cstdlib>
#include <sys/stat.h>

std::optional<TMonitorServer::TOptionen> MonitorOptionen(const TEinstellungen::TMonitor& Monitor)
{
    // Port 0 is looked at first, so a monitor that is switched off raises nothing about its other
    // settings.
    if (Monitor.Port == 0)
        return std::nullopt;
    if (Monitor.Port < 0 || Monitor.Port > 65535)
        throw EMonitorFehler("Monitor bleibt aus: Port " + std::to_string(Monitor.Port) +
                             " ist keine Portnummer (1 bis 65535, 0 schaltet ab)");
    if (Monitor.Adresse.empty())
        throw EMonitorFehler("Monitor bleibt aus: keine Adresse angegeben");
    // Counted in bytes: 15 throw, 16 pass. An empty token passes here and is held to a loopback
    // address below.
    if (!Monitor.Zugang.empty() && Monitor.Zugang.size() < KuerzesterZugang)
        throw EMonitorFehler(u8"Monitor bleibt aus: der Zugang ist kürzer als "_ansi +
                             std::to_string(KuerzesterZugang) + " Zeichen");
    if (Monitor.Zugang.empty() && !IstLoopback(Monitor.Adresse))
        throw EMonitorFehler("Monitor bleibt aus: ohne Zugang nur auf 127.0.0.1, nicht auf "
                             "der Adresse \"" +
                             Monitor.Adresse + "\"");
    if (Monitor.Anzeigedauer < 1)
        throw EMonitorFehler("Monitor bleibt aus: die Anzeigedauer " +
                             std::to_string(Monitor.Anzeigedauer) +
                             u8" ist kürzer als eine Minute"_ansi);
    TMonitorServer::TOptionen optionen;
    optionen.Adresse = Monitor.Adresse;
    optionen.Port = Monitor.Port;
    optionen.Zugang = Monitor.Zugang;
    return optionen;
}

std::chrono::milliseconds MonitorAnzeigedauer(const TEinstellungen::TMonitor& Monitor)
{
    // For tests only: the product offers whole minutes.
    if (const char* test = std::getenv("MELVORAD_MONITOR_ANZEIGE_MS"); test && *test)
        return std::chrono::milliseconds(std::strtoll(test, nullptr, 10));
    return std::chrono::minutes(Monitor.Anzeigedauer);
}

void ZugangsDateiPruefen(const std::filesystem::path& IniDatei, const std::string& Zugang)
{
    struct stat info {};
    // Any one permission for others is enough: mode 0640 passes, 0644 throws.
    if (Zugang.empty() || ::stat(IniDatei.c_str(), &info) != 0 || !(info.st_mode & S_IRWXO))
        return;
    throw EMonitorFehler("Monitor bleibt aus: " + PfadText(IniDatei) +
                         u8" enthält den Zugang und ist für andere lesbar; bitte mit "
                         u8"\"chmod o-rwx\" nur dem Benutzer und seiner Gruppe erlauben"_ansi);
}

// The comma runs the check before the options move into the server, so a refused file throws
// before a socket is opened. Lage is declared before Server and so outlives it, which the server's
// reference to it needs.
TMonitor::TMonitor(const TEinstellungen& Einstellungen, TMonitorServer::TOptionen Optionen)
    : Lage(Einstellungen.Feuerwehr, MonitorAnzeigedauer(Einstellungen.Monitor)),
      Server(Lage,
             (ZugangsDateiPruefen(Einstellungen.IniDatei, Optionen.Zugang), std::move(Optionen)))
{
    Server.Starten();
}
