#pragma once
// The page image and the map of the current alarm as PNG, made once per alarm on the first
// request that asks, on that connection's thread, never on the user-interface thread.

#include "alarm/talarm.h"

#include <memory>
#include <mutex>
#include <string>

class TBildSpeicher {
public:
    // The image of Alarm as PNG (Karte: the map, else the page); empty when it has none.
    std::string Png(const std::shared_ptr<const TAlarm>& Alarm, bool Karte);

private:
    std::mutex m_sperre;
    std::weak_ptr<const TAlarm> m_alarm;
    std::string m_seite;
    std::string m_karte;
};
