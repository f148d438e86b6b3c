#pragma once
// The application object with the program's exception hook: no exception ever leaves an event
// handler; each one is reported to the operator and the program goes on.

#include <QApplication>
#include <exception>
#include <stdexcept>
#include <utility>

class TApplication : public QApplication {
public:
    TApplication(int& Argc, char** Argv);
    bool notify(QObject* Empfaenger, QEvent* Ereignis) override;
};

// Reports an exception that nobody caught: to the main window's report when there is one,
// else to standard error. Never raises.
void ApplicationException(const std::exception& E) noexcept;

// Runs Code and reports what it raises: the guard around every call from Qt or from a
// callback into our code.
template <class F> void Geschuetzt(F&& Code) noexcept
{
    try {
        std::forward<F>(Code)();
    } catch (const std::exception& E) {
        ApplicationException(E);
    } catch (...) {
        ApplicationException(std::runtime_error("Unbekannter Fehler"));
    }
}

// SIGTERM, SIGINT and SIGHUP close the main window without the close question; the close
// handler still runs.
void SignaleAbfangen();
