/*
 * Carries uncaught exceptions and stop signals to the registered window, and copes when there is
 * none. Exceptions out of event handlers end in notify, which hands them to AusnahmeMelden. A
 * signal travels as one byte through a socket pair into the event loop, where closing the window
 * is ordinary code. Both paths read the two variables that FensterAnmelden sets.
 */
#include "tapplication.h"

#include "common/fehler.h"
#include "common/programmicon.h"
#include "common/text.h"

#include <QSocketNotifier>
#include <csignal>
#include <cstdio>
#include <sys/socket.h>
#include <unistd.h>

namespace {

TMelder* FensterBericht = nullptr;
std::function<void()> FensterSchliessen;

} // namespace

TApplication::TApplication(int& Argc, char** Argv) : QApplication(Argc, Argv)
{
    setApplicationName("QMX2");
    // Every window of the program, the dialogs and message boxes with it.
    setWindowIcon(ProgrammIcon());
}

bool TApplication::notify(QObject* Empfaenger, QEvent* Ereignis)
{
    try {
        return QApplication::notify(Empfaenger, Ereignis);
    } catch (const std::exception& E) {
        AusnahmeMelden(FensterBericht, E);
    } catch (...) {
        AusnahmeMelden(FensterBericht, std::runtime_error("Unbekannter Fehler"));
    }
    // An event whose handler raised counts as not handled.
    return false;
}

void TApplication::FensterAnmelden(TMelder* Melder, std::function<void()> OhneFrageSchliessen)
{
    FensterBericht = Melder;
    FensterSchliessen = std::move(OhneFrageSchliessen);
}

void AusnahmeMelden(TMelder* Melder, const std::exception& E) noexcept
{
    try {
        if (Melder) {
            Melder->FehlerMelden(E);
            return;
        }
    } catch (...) {
    }
    // Reached without a Melder or when its FehlerMelden raised; a second failure is swallowed,
    // since leaving a noexcept function would end the program.
    try {
        KonsolenZeile(FehlerText(E));
    } catch (...) {
    }
}

namespace {

int SignalPaar[2] = {-1, -1};

void SignalEmpfangen(int)
{
    // Only async-signal-safe calls are allowed here; write is one.
    const char zeichen = 1;
    [[maybe_unused]] const auto geschrieben = ::write(SignalPaar[0], &zeichen, 1);
}

} // namespace

void SignaleAbfangen()
{
    // Without the pair no handler is installed, and the signals keep their previous action.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, SignalPaar) != 0)
        return;
    auto* melder = new QSocketNotifier(SignalPaar[1], QSocketNotifier::Read, qApp);
    QObject::connect(melder, &QSocketNotifier::activated, qApp, [] {
        char zeichen;
        [[maybe_unused]] const auto gelesen = ::read(SignalPaar[1], &zeichen, 1);
        try {
            if (FensterSchliessen)
                FensterSchliessen();
            else
                QApplication::quit();
        } catch (const std::exception& E) {
            AusnahmeMelden(FensterBericht, E);
        } catch (...) {
            AusnahmeMelden(FensterBericht, std::runtime_error("Unbekannter Fehler"));
        }
    });
    // Installed last, so that no handler writes before the pair and its reader exist.
    struct sigaction aktion = {};
    aktion.sa_handler = SignalEmpfangen;
    sigemptyset(&aktion.sa_mask);
    aktion.sa_flags = SA_RESTART;
    for (int signal : {SIGTERM, SIGINT, SIGHUP})
        sigaction(signal, &aktion, nullptr);
}
