/*
 * Builds the browser monitor from the settings and connects it to its sources: alarms and line
 * states both end in the monitor's Lage. Archived alarms go in first, then a TStationsBlick
 * supplies the live ones.
 */
#include "monitoranschluss.h"

#include "auswertungsteile/alarmbau.h"
#include "common/text.h"

#include <cstdio>

TMonitorAnschluss::TMonitorAnschluss(TTeile Teile)
{
    const TEinstellungen& einstellungen = Teile.Einstellungen;
    const auto optionen = MonitorOptionen(einstellungen.Monitor);
    // Without options both pointers stay null, so Laeuft() is false and Port() gives 0.
    if (!optionen)
        return;
    m_monitor = std::make_unique<TMonitor>(einstellungen, *optionen);
    // The address for the journal; the token stays out of it.
    KonsolenZeile("Monitor: http://" + optionen->Adresse + ":" + std::to_string(Port()) + "/");
    // Comes before the subscription, so that archived alarms enter ahead of live ones.
    ArchivLaden(Teile);
    m_blick = std::make_unique<TStationsBlick>(
        Teile.Alarme, Teile.Leitungen,
        [this](const std::shared_ptr<const TAlarm>& Alarm) {
            m_monitor->Lage.AlarmAufnehmen(Alarm);
        },
        [this](const TLeitungsStand& Stand) { m_monitor->Lage.LeitungenSetzen(Stand); });
}

// An alarm still in its display time when the program was restarted shows again.
void TMonitorAnschluss::ArchivLaden(const TTeile& Teile)
{
    const TEinstellungen& einstellungen = Teile.Einstellungen;
    if (!einstellungen.Archiv)
        return;
    const TSeitenQuellen quellen{einstellungen, Teile.Tabellen.StichwortInfo.get(),
                                 Teile.Tabellen.OrtInfo.get()};
    // With a display time of 10 minutes, a start at 14:30 asks for alarms from 14:20 on.
    const auto seiteAb = TMonitorLage::TUhr::now() - m_monitor->Lage.Anzeigedauer();
    for (const auto& alarm : ArchivAlarme(quellen, einstellungen.ArchivVerzeichnis,
                                          TMonitorLage::LetzteAnzahl, seiteAb))
        m_monitor->Lage.AlarmAufnehmen(alarm);
}
