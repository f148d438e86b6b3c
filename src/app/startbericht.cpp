/*
 * Runs the start-up check once, on whichever comes first: the printer list fetched on another
 * thread, or the time limit DruckZeitgrenze in milliseconds. Both paths end on the window's thread
 * in the same function, which reports the findings.
 */
#include "startbericht.h"

#include "auswertungsteile/startpruefung.h"
#include "drucker/tqtdrucksystem.h"
#include "nebenher.h"
#include "tmainform.h"

#include <QTimer>
#include <chrono>
#include <memory>

void StartPruefungStarten(TMainForm& Fenster)
{
    const TEinstellungen& einstellungen = Fenster.Einstellungen;
    // Lives as long as the window; the answer of a printing system that never answers is
    // dropped with it.
    auto* kontext = new QObject(&Fenster);
    auto* kasten = new TBriefkasten(*kontext);
    QObject::connect(kontext, &QObject::destroyed, [kasten] { delete kasten; });
    auto liste = std::make_shared<std::vector<std::string>>();
    // A plain bool is enough, since both callers run on the window's thread.
    auto gemeldet = std::make_shared<bool>(false);
    const auto melden = [&Fenster, &einstellungen, gemeldet](const std::vector<std::string>* L) {
        if (std::exchange(*gemeldet, true))
            return;
        StartPruefungMelden(StartPruefen(einstellungen, L), Fenster);
    };
    AufEigenemFaden(
        *kasten, [liste] { *liste = TQtDrucksystem().Drucker(); },
        [melden, liste](std::exception_ptr) { melden(liste.get()); });
    // Passes null rather than the list, which the worker may still be writing.
    QTimer::singleShot(std::chrono::milliseconds(einstellungen.DruckZeitgrenze), kontext,
                       [melden] { melden(nullptr); });
}
