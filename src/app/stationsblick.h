#pragma once
// What the browser monitor and the message broker both follow: every finished alarm from the
// hub, and the state of the two serial lines, looked at once a second and handed on when it
// changed. Both end when it goes.

#include "alarm/talarmnabe.h"
#include "alarm/tleitungsstand.h"

#include <QTimer>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class TLeitungen;

// The state of the lines as they are now; none made yet counts as not connected.
TLeitungsStand LeitungsStand(const TLeitungen* Leitungen);

class TStationsBlick {
public:
    static constexpr std::chrono::milliseconds LeitungsTakt{1000};
    using TStandEmpfaenger = std::function<void(const TLeitungsStand& Stand)>;

    // Subscribes Alarm to the hub and hands the lines' state to Stand at once and after every
    // change. The hub and the lines are not owned and must outlive it.
    TStationsBlick(TAlarmNabe& Alarme, const TLeitungen& Leitungen, TAlarmNabe::TEmpfaenger Alarm,
                   TStandEmpfaenger Stand);
    ~TStationsBlick();
    TStationsBlick(const TStationsBlick&) = delete;
    TStationsBlick& operator=(const TStationsBlick&) = delete;

private:
    void LeitungenAnsehen();

    TAlarmNabe& m_alarme;
    const TLeitungen& m_leitungen;
    TStandEmpfaenger m_stand;
    int m_abo = 0;
    QTimer m_takt;
    std::optional<TLeitungsStand> m_letzter; // the state handed on last
};
