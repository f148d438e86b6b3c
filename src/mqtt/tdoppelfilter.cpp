#include "tdoppelfilter.h"

#include "common/text.h"

#include <algorithm>

bool TDoppelFilter::Neu(TWeg Weg, const std::string& Telegramm, TUhr::time_point Jetzt)
{
    while (!m_gesehen.empty() && Jetzt - m_gesehen.front().Zeit > Fenster)
        m_gesehen.pop_front();
    const std::string text = Trim(Telegramm);
    if (Weg == TWeg::Broker) {
        const bool gesehen = std::any_of(m_gesehen.begin(), m_gesehen.end(),
                                         [&](const TEintrag& E) { return E.Text == text; });
        if (!gesehen)
            m_gesehen.push_back({Weg, text, Jetzt});
        return !gesehen;
    }
    // The line: its copy pairs with a copy from the broker that no copy of the line has met yet.
    const auto gepaart = std::find_if(m_gesehen.begin(), m_gesehen.end(), [&](TEintrag& E) {
        return E.Weg == TWeg::Broker && !E.Gepaart && E.Text == text;
    });
    if (gepaart != m_gesehen.end()) {
        gepaart->Gepaart = true;
        return false;
    }
    m_gesehen.push_back({Weg, text, Jetzt});
    return true;
}
