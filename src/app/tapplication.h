#pragma once
// The application object with the program's exception hook: no exception ever leaves an event
// handler; each one is reported to the operator and the program goes on.

#include "common/melder.h"

#include <QApplication>
#include <exception>
#include <functional>
#include <stdexcept>
#include <utility>

class TApplication : public QApplication {
public:
    TApplication(int& Argc, char** Argv);
    bool notify(QObject* Empfaenger, QEvent* Ereignis) override;

    // The main window registers its report and its close without the question while it
    // exists, and takes them back (nullptr, {}) at its end. Without a window an exception
    // nobody caught goes to standard error and a stop signal ends the event loop.
    static void FensterAnmelden(TMelder* Melder, std::function<void()> OhneFrageSchliessen);
};

// Reports an exception to Melder, to standard error when there is none or it fails. Never
// raises.
void AusnahmeMelden(TMelder* Melder, const std::exception& E) noexcept;

// Runs Code and reports what it raises to Melder: the guard around every call from Qt or from
// a callback into our code.
template <class F> void Geschuetzt(TMelder& Melder, F&& Code) noexcept
{
    try {
        std::forward<F>(Code)();
    } catch (const std::exception& E) {
        AusnahmeMelden(&Melder, E);
    } catch (...) {
        AusnahmeMelden(&Melder, std::runtime_error("Unbekannter Fehler"));
    }
}

// SIGTERM, SIGINT and SIGHUP close the main window without the close question; the close
// handler still runs.
void SignaleAbfangen();
