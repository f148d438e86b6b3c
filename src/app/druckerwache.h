#pragma once
// Looks at the station's print jobs in CUPS once a minute: a queue whose job waits far longer
// than those of the others (a hung backend, a printer out of paper) is reported once per
// occurrence, and again only after it has printed in between. The request runs on a thread
// of its own with a bound; owned and used by the user-interface thread.

#include "nebenher.h"

#include <QObject>
#include <QTimer>
#include <chrono>
#include <set>
#include <string>

class TEinstellungen;
class TMelder;

class TDruckerWache {
public:
    static constexpr std::chrono::seconds Abstand{60};
    // How long a job may wait before its queue counts as hanging.
    static constexpr std::chrono::minutes Grenze{5};

    // Nothing is owned; without printers in the settings it looks at nothing.
    TDruckerWache(const TEinstellungen& Einstellungen, TMelder& Melder);

private:
    void Nachsehen();
    void Gesehen(const std::vector<std::string>& Haengend);

    TMelder& m_melder;
    std::chrono::milliseconds m_zeitgrenze;
    std::set<std::string> m_gemeldet; // queues reported and still hanging
    bool m_unterwegs = false;
    QObject m_kontext;
    TBriefkasten m_kasten{m_kontext};
    QTimer m_takt;
};
