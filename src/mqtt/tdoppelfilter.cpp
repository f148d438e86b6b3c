/*
 * Judges each telegram against those remembered from the last 60 seconds and turns away a copy
 * that comes over the other road.
 */
#include "tdoppelfilter.h"

#include "common/text.h"

#include <algorithm>

bool TDoppelFilter::Neu(TWeg Weg, const std::string& Telegramm, TUhr::time_point Jetzt)
{
    // Stops at the first entry still inside the window, so callers must pass Jetzt in rising
    // order.
    while (!m_gesehen.empty() && Jetzt - m_gesehen.front().Zeit > Fenster)
        m_gesehen.pop_front();
    const std::string text = Trim(Telegramm);
    const auto anderer = std::find_if(m_gesehen.begin(), m_gesehen.end(), [&](const TEintrag& E) {
        return E.Weg != Weg && E.Text == text;
    });
    if (anderer != m_gesehen.end()) {
        m_gesehen.erase(anderer);
        return false;
    }
    m_gesehen.push_back({Weg, text, Jetzt});
    return true;
}
