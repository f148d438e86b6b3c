#pragma once
// Tells systemd how the program is doing when it runs as a notify service: READY=1 once the
// start-up is done, WATCHDOG=1 from a timer on the user-interface thread, STOPPING=1 when the
// program ends. The beat comes from the event loop itself, so a blocked loop stops it and
// systemd restarts the program although it did not crash. Without NOTIFY_SOCKET nothing is
// sent; without WATCHDOG_USEC there is no beat.

#include <QObject>
#include <QTimer>
#include <chrono>
#include <functional>

class TWachhund : public QObject {
public:
    // Made when the start-up is done: sends READY=1 and starts the beat. A beat is left out
    // while Gesund says no (an evaluation stuck past its bound), so systemd restarts the
    // program and the journal brings the alarms back.
    explicit TWachhund(std::function<bool()> Gesund = {}, QObject* Eltern = nullptr);

    // The beat's interval: half of what systemd allows, zero when it watches nothing.
    std::chrono::milliseconds Takt() const { return m_takt; }

private:
    std::function<bool()> m_gesund;
    std::chrono::milliseconds m_takt{0};
    QTimer m_zeitgeber;
};
