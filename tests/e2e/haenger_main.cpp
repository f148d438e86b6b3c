// melvorad with one thing more, for the watchdog test only: SIGUSR1 blocks the user-interface
// thread for four beats of the watchdog, as a hang would. Before and after the block it says
// so on the notify socket ("X_BLOCKADE=BEGINN", "X_BLOCKADE=ENDE"), so that the test can tell
// which beats fell inside it by their order alone.

#include "app/tapplication.h"
#include "app/tmainform.h"
#include "app/twachhund.h"
#include "auswertung/startpruefung.h"
#include "drucker/tqtdrucksystem.h"

#include <QSocketNotifier>
#include <csignal>
#include <sys/socket.h>
#include <systemd/sd-daemon.h>
#include <thread>
#include <unistd.h>

namespace {

int Paar[2] = {-1, -1};

void Empfangen(int)
{
    [[maybe_unused]] const auto geschrieben = ::write(Paar[0], "b", 1);
}

void BlockadeAufSignal(std::chrono::milliseconds Dauer)
{
    ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, Paar);
    auto* melder = new QSocketNotifier(Paar[1], QSocketNotifier::Read, qApp);
    QObject::connect(melder, &QSocketNotifier::activated, qApp, [Dauer] {
        char zeichen;
        [[maybe_unused]] const auto gelesen = ::read(Paar[1], &zeichen, 1);
        sd_notify(0, "X_BLOCKADE=BEGINN");
        std::this_thread::sleep_for(Dauer);
        sd_notify(0, "X_BLOCKADE=ENDE");
    });
    std::signal(SIGUSR1, Empfangen);
}

} // namespace

int main(int argc, char** argv)
{
    TApplication app(argc, argv);
    SignaleAbfangen();
    TQtDrucksystem drucksystem;
    TMainForm fenster(drucksystem);
    fenster.show();
    fenster.FormCreate(argc, argv);
    StartPruefungMelden(fenster.Einstellungen.get(), fenster);
    TWachhund wachhund;
    BlockadeAufSignal(wachhund.Takt() * 4);
    return app.exec();
}
