/*
 * Follows alarms and serial lines for one owner: alarms go straight from the hub to the given
 * receiver, while the lines are polled by a timer and compared with the last state handed on.
 */
#include "stationsblick.h"

#include "serial/tcomport.h"
#include "serial/tleitungen.h"

TLeitungsStand LeitungsStand(const TLeitungen* Leitungen)
{
    TLeitungsStand stand;
    if (!Leitungen)
        return stand;
    stand.EingangVerbunden = Leitungen->EingangPort && Leitungen->EingangPort->Open();
    stand.LetzteDaten = Leitungen->LetzteDaten;
    stand.AusgangVerbunden = Leitungen->AusgangPort && Leitungen->AusgangPort->Open();
    return stand;
}

TStationsBlick::TStationsBlick(TAlarmNabe& Alarme, const TLeitungen& Leitungen,
                               TAlarmNabe::TEmpfaenger Alarm, TStandEmpfaenger Stand)
    : m_alarme(Alarme), m_leitungen(Leitungen), m_stand(std::move(Stand))
{
    m_abo = m_alarme.Abonnieren(std::move(Alarm));
    m_takt.setInterval(LeitungsTakt);
    QObject::connect(&m_takt, &QTimer::timeout, &m_takt, [this] { LeitungenAnsehen(); });
    m_takt.start();
    // This first look always reports, because an empty m_letzter equals no state; the receiver
    // thus has one before the first tick.
    LeitungenAnsehen();
}

TStationsBlick::~TStationsBlick()
{
    m_takt.stop();
    m_alarme.Abbestellen(m_abo);
}

void TStationsBlick::LeitungenAnsehen()
{
    const TLeitungsStand stand = LeitungsStand(&m_leitungen);
    if (m_letzter == stand)
        return;
    m_letzter = stand;
    m_stand(stand);
}
