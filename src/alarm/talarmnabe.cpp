/*
 * Keeps subscribers as pairs of number and callback and calls them one after another on the
 * caller's thread. The numbers count up and are not given out again, so cancelling twice removes
 * nobody else.
 */
#include "talarmnabe.h"

#include <algorithm>

int TAlarmNabe::Abonnieren(TEmpfaenger Empfaenger)
{
    m_empfaenger.emplace_back(m_naechstes, std::move(Empfaenger));
    return m_naechstes++;
}

void TAlarmNabe::Abbestellen(int Abo)
{
    std::erase_if(m_empfaenger, [Abo](const auto& Eintrag) { return Eintrag.first == Abo; });
}

void TAlarmNabe::Verteilen(const std::shared_ptr<const TAlarm>& Alarm, TMelder& Melder) const
{
    // A copy: a subscriber may cancel itself or another one while being called.
    const auto empfaenger = m_empfaenger;
    // One cancelled during this round is still in the copy and gets this alarm.
    for (const auto& [abo, empfangen] : empfaenger) {
        try {
            empfangen(Alarm);
        } catch (const std::exception& E) {
            Melder.FehlerMelden(E);
        } catch (...) {
            Melder.FehlerMelden(Exception("Unbekannter Fehler beim Weitergeben des Alarms"));
        }
    }
}
