#include "monitoranschluss.h"

#include "auswertung/alarmbau.h"
#include "common/text.h"
#include "intake/tcomport.h"

#include <cstdio>

TMonitorAnschluss::TMonitorAnschluss(TProgrammTeile& Teile) : m_teile(Teile)
{
    if (!Teile.Einstellungen)
        return;
    const TEinstellungen& einstellungen = *Teile.Einstellungen;
    const auto optionen = MonitorOptionen(einstellungen.Monitor);
    if (!optionen)
        return;
    m_monitor = std::make_unique<TMonitor>(einstellungen, *optionen);
    // The address for the journal; the token stays out of it.
    std::fprintf(stderr, "Monitor: http://%s:%d/\n", AnsiZuUtf8(optionen->Adresse).c_str(), Port());
    ArchivLaden();
    m_abo = Teile.Alarme.Abonnieren([this](const std::shared_ptr<const TAlarm>& Alarm) {
        m_monitor->Lage.AlarmAufnehmen(Alarm);
    });
    m_takt.setInterval(LeitungsTakt);
    QObject::connect(&m_takt, &QTimer::timeout, [this] { LeitungenAnsehen(); });
    m_takt.start();
    LeitungenAnsehen();
}

TMonitorAnschluss::~TMonitorAnschluss()
{
    m_takt.stop();
    if (m_abo)
        m_teile.Alarme.Abbestellen(m_abo);
    EingangBeobachten(nullptr);
}

// An alarm still in its display time when the program was restarted shows again.
void TMonitorAnschluss::ArchivLaden()
{
    const TEinstellungen& einstellungen = *m_teile.Einstellungen;
    if (!einstellungen.Archiv)
        return;
    const TSeitenQuellen quellen{einstellungen, m_teile.StichwortInfo.get(), m_teile.OrtInfo.get()};
    const auto seiteAb = TMonitorLage::TUhr::now() - m_monitor->Lage.Anzeigedauer();
    for (const auto& alarm : ArchivAlarme(quellen, einstellungen.ArchivVerzeichnis,
                                          TMonitorLage::LetzteAnzahl, seiteAb))
        m_monitor->Lage.AlarmAufnehmen(alarm);
}

void TMonitorAnschluss::LeitungenAnsehen()
{
    TLeitungen* leitungen = m_teile.Leitungen.get();
    TComPort* eingang = leitungen ? leitungen->EingangPort.get() : nullptr;
    if (eingang != m_beobachtet)
        EingangBeobachten(eingang);
    TMonitorLage::TLeitungen stand;
    stand.EingangVerbunden = eingang && eingang->Open();
    stand.LetzteDaten = m_letzteDaten;
    stand.AusgangVerbunden = leitungen && leitungen->AusgangPort && leitungen->AusgangPort->Open();
    m_monitor->Lage.LeitungenSetzen(stand);
}

// The moment of the last byte, taken where the port hands its bytes on; the links' own
// handler runs as before, and gets its place back when the monitor goes.
void TMonitorAnschluss::EingangBeobachten(TComPort* Port)
{
    const bool nochDa =
        m_beobachtet && m_teile.Leitungen && m_teile.Leitungen->EingangPort.get() == m_beobachtet;
    if (nochDa)
        m_beobachtet->OnTriggerAvail = std::move(m_weiter);
    m_weiter = nullptr;
    m_beobachtet = Port;
    if (!Port)
        return;
    m_weiter = std::move(Port->OnTriggerAvail);
    Port->OnTriggerAvail = [this](TComPort& Sender, std::uint16_t Count) {
        m_letzteDaten = TMonitorLage::TUhr::now();
        if (m_weiter)
            m_weiter(Sender, Count);
    };
}
