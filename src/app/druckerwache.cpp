/*
 * A timer starts each look, a separate thread asks CUPS and picks out the hanging queues, and the
 * result returns through m_kasten. Only that last step touches the set of reported queues, so it
 * needs no lock. Without a configured printer the timer never starts.
 */
#include "druckerwache.h"

#include "common/melder.h"
#include "common/text.h"
#include "drucker/cupsauftraege.h"
#include "settings/teinstellungen.h"

#include <memory>

TDruckerWache::TDruckerWache(const TEinstellungen& Einstellungen, TMelder& Melder)
    : m_melder(Melder), m_zeitgrenze(Einstellungen.DruckZeitgrenze)
{
    if (Einstellungen.Drucker.empty())
        return;
    m_takt.setInterval(Abstand);
    QObject::connect(&m_takt, &QTimer::timeout, &m_kontext, [this] { Nachsehen(); });
    m_takt.start();
}

void TDruckerWache::Nachsehen()
{
    if (m_unterwegs)
        return; // a CUPS that does not answer is the print output's report
    // Cleared in the completion below even after an exception; otherwise one failed request would
    // end all later looks.
    m_unterwegs = true;
    auto haengend = std::make_shared<std::vector<std::string>>();
    AufEigenemFaden(
        m_kasten,
        [haengend, grenze = m_zeitgrenze] {
            std::vector<TCupsAuftrag> eigene;
            const std::string ich = CupsBenutzer();
            for (TCupsAuftrag& a : CupsAuftraege({}, grenze))
                if (a.Benutzer == ich)
                    eigene.push_back(std::move(a));
            *haengend = HaengendeQueues(eigene, std::chrono::system_clock::now(), Grenze);
        },
        [this, haengend](std::exception_ptr Fehler) {
            m_unterwegs = false;
            // After an exception the reported set stays as it was.
            if (!Fehler)
                Gesehen(*haengend);
        });
}

void TDruckerWache::Gesehen(const std::vector<std::string>& Haengend)
{
    const std::set<std::string> jetzt(Haengend.begin(), Haengend.end());
    for (const std::string& queue : jetzt)
        if (!m_gemeldet.count(queue))
            m_melder.Melden("Drucker \"" + queue + u8"\": ein Auftrag wartet seit über "_ansi +
                            std::to_string(Grenze.count()) +
                            u8" Minuten, länger als auf den anderen Druckern; Papier, Kabel und "
                            u8"den Drucker selbst prüfen"_ansi);
    // Replaced, not merged: after {A}, a look finding {A, B} reports only B, one finding {B}
    // forgets A, and A is reported anew when it next hangs.
    m_gemeldet = jetzt;
}
