// Linked into melvorad's own main for the watchdog test only: SIGUSR1 blocks the
// user-interface thread for four beats of the watchdog, as a hang would. Before and after the
// block it says so on the notify socket ("X_BLOCKADE=BEGINN", "X_BLOCKADE=ENDE"), so that the
// test can tell which beats fell inside it by their order alone.

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTimer>
#include <chrono>
#include <csignal>
#include <cstdint>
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

// Four beats: the watchdog beats at half the interval systemd allows.
std::chrono::milliseconds Blockadedauer()
{
    std::uint64_t mikro = 0;
    if (sd_watchdog_enabled(0, &mikro) <= 0)
        return std::chrono::milliseconds(0);
    return std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::microseconds(2 * mikro));
}

void BlockadeEinrichten()
{
    ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, Paar);
    auto* melder = new QSocketNotifier(Paar[1], QSocketNotifier::Read, qApp);
    QObject::connect(melder, &QSocketNotifier::activated, qApp, [] {
        char zeichen;
        [[maybe_unused]] const auto gelesen = ::read(Paar[1], &zeichen, 1);
        sd_notify(0, "X_BLOCKADE=BEGINN");
        std::this_thread::sleep_for(Blockadedauer());
        sd_notify(0, "X_BLOCKADE=ENDE");
    });
    std::signal(SIGUSR1, Empfangen);
}

// Called while the program's application object is being made; the trigger is set up once
// its event loop runs.
void BeimStart()
{
    QTimer::singleShot(0, qApp, BlockadeEinrichten);
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(BeimStart)
