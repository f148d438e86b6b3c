#pragma once
// Brings a failed serial link back: tries to open its port at a fixed interval until it
// opens, quietly in between, and reports when the link is back.

#include "common/melder.h"
#include "tcomport.h"

#include <QTimer>
#include <chrono>
#include <functional>
#include <string>

class TWiederverbinder {
public:
    // Name is the link as the operator knows it ("Eingang"); the report is not owned.
    TWiederverbinder(std::string Name, TMelder& Melder);

    // Starts trying to open the port (not owned), the first time after the interval.
    void Planen(TComPort& Port, std::chrono::milliseconds Abstand);
    // The interval from now on; a running wait for the next attempt starts anew with it.
    void AbstandSetzen(std::chrono::milliseconds Abstand);
    void Anhalten() { m_timer.stop(); }
    bool Aktiv() const { return m_timer.isActive(); }

    // Called once the port is open again, before the report, and after it.
    std::function<void()> OnVerbunden;
    std::function<void()> OnGemeldet;

private:
    void Versuchen();
    static void Rufen(const std::function<void()>& Handler);

    std::string m_name;
    TMelder& m_melder;
    TComPort* m_port = nullptr;
    QTimer m_timer;
};

// "5 Sekunden", or milliseconds for an interval of no whole seconds.
std::string AbstandText(std::chrono::milliseconds Abstand);
