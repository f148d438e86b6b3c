/*
 * Keeps the alarms and the line state under one mutex and renders them as JSON for the readers.
 * Writers store their data and call Geaendert, which raises m_stand and wakes the threads in
 * Warten; those compare the number with the one they know.
 */
#include "tmonitorlage.h"

#include <algorithm>
#include <cstdio>

TMonitorLage::TMonitorLage(const std::string& Feuerwehr, std::chrono::milliseconds Anzeigedauer)
    : m_feuerwehrJson(JsonText(Feuerwehr)), m_anzeigedauer(Anzeigedauer)
{
}

void TMonitorLage::AlarmAufnehmen(std::shared_ptr<const TAlarm> Alarm)
{
    // The alarm's JSON is made once, before the lock, so readers do not wait for it.
    TEintrag eintrag{Alarm, AlarmJson(*Alarm)};
    std::lock_guard sperre(m_sperre);
    // Copied here, before the move below empties eintrag.
    if (Alarm->Vollalarm)
        m_vollalarm = eintrag;
    m_letzte.push_front(std::move(eintrag));
    if (m_letzte.size() > LetzteAnzahl)
        m_letzte.pop_back();
    Geaendert();
}

void TMonitorLage::LeitungenSetzen(const TLeitungen& Leitungen)
{
    std::lock_guard sperre(m_sperre);
    if (Leitungen == m_leitungen)
        return;
    m_leitungen = Leitungen;
    Geaendert();
}

void TMonitorLage::Geaendert()
{
    ++m_stand;
    m_wecker.notify_all();
}

// The caller must hold m_sperre and use the pointer no longer than that. The end is exclusive: at
// exactly Ausgewertet plus the display time there is no current alarm.
const TMonitorLage::TEintrag* TMonitorLage::AktuellerEintrag(TUhr::time_point Jetzt) const
{
    if (!m_vollalarm || Jetzt >= m_vollalarm->Alarm->Ausgewertet + m_anzeigedauer)
        return nullptr;
    return &*m_vollalarm;
}

std::shared_ptr<const TAlarm> TMonitorLage::Aktuell(TUhr::time_point Jetzt) const
{
    std::lock_guard sperre(m_sperre);
    const TEintrag* eintrag = AktuellerEintrag(Jetzt);
    return eintrag ? eintrag->Alarm : nullptr;
}

std::string TMonitorLage::Json(TUhr::time_point Jetzt) const
{
    std::lock_guard sperre(m_sperre);
    char minuten[32];
    std::snprintf(minuten, sizeof minuten, "%g", double(m_anzeigedauer.count()) / 60000.0);
    std::string json = "{\"Feuerwehr\":" + m_feuerwehrJson + ",\"Zeit\":\"" + IsoZeit(Jetzt) +
                       "\",\"Anzeigedauer\":" + minuten +
                       ",\"Leitungen\":" + LeitungenJson(m_leitungen);
    const TEintrag* aktuell = AktuellerEintrag(Jetzt);
    json += ",\"Aktuell\":" + (aktuell ? aktuell->Json : std::string("null")) + ",\"Letzte\":[";
    for (std::size_t i = 0; i < m_letzte.size(); ++i)
        json += (i ? "," : "") + m_letzte[i].Json;
    return json + "]}";
}

std::uint64_t TMonitorLage::Stand() const
{
    std::lock_guard sperre(m_sperre);
    return m_stand;
}

void TMonitorLage::Warten(std::uint64_t Bekannt, TUhr::time_point Frist,
                          const std::atomic<bool>& Abbruch) const
{
    std::unique_lock sperre(m_sperre);
    const TUhr::time_point jetzt = TUhr::now();
    // An alarm that runs out does not raise m_stand, so the wait has to end at that moment by
    // itself.
    if (const TEintrag* aktuell = AktuellerEintrag(jetzt))
        Frist = std::min(Frist, aktuell->Alarm->Ausgewertet + m_anzeigedauer);
    m_wecker.wait_until(sperre, Frist, [&] { return m_stand != Bekannt || Abbruch; });
}

void TMonitorLage::Wecken() const
{
    // With the lock held, no waiter can sit between testing Abbruch and falling asleep, where it
    // would miss the call.
    std::lock_guard sperre(m_sperre);
    m_wecker.notify_all();
}
