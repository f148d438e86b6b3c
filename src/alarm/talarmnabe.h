#pragma once
// Where the evaluation hands out each finished alarm, and where everything that shows or
// passes on alarms subscribes (the browser monitor; a message broker the same way). Used on
// the user-interface thread only; a subscriber that has work to do elsewhere takes the alarm
// along and returns at once, since the evaluation waits for it.

#include "common/melder.h"
#include "talarm.h"

#include <functional>
#include <memory>
#include <vector>

class TAlarmNabe {
public:
    using TEmpfaenger = std::function<void(const std::shared_ptr<const TAlarm>& Alarm)>;

    // A number to cancel the subscription with.
    int Abonnieren(TEmpfaenger Empfaenger);
    void Abbestellen(int Abo);

    // Hands the alarm to every subscriber in the order they came. One that raises is
    // reported, and the others still get the alarm: no consumer may cost the evaluation.
    void Verteilen(const std::shared_ptr<const TAlarm>& Alarm, TMelder& Melder) const;

private:
    std::vector<std::pair<int, TEmpfaenger>> m_empfaenger;
    int m_naechstes = 1;
};
