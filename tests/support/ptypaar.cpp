/*
 * Opens a pseudo-terminal pair and moves bytes over its master side. Both transfer functions rest
 * on the non-blocking master that RohePtyOeffnen sets up: PtyLesen drains it until read yields
 * nothing more, and PtySchreiben turns a full terminal into a call of Warten. Neither throws on a
 * failed transfer; the length of the result tells how far it came.
 */
#include "ptypaar.h"

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <stdexcept>
#include <termios.h>
#include <unistd.h>

std::string RohePtyOeffnen(int& Master, int& Terminal)
{
    char name[256] = {};
    if (::openpty(&Master, &Terminal, name, nullptr, nullptr) != 0)
        throw std::runtime_error("openpty failed");
    termios modus{};
    ::tcgetattr(Terminal, &modus);
    ::cfmakeraw(&modus);
    ::tcsetattr(Terminal, TCSANOW, &modus);
    ::fcntl(Master, F_SETFD, FD_CLOEXEC);
    ::fcntl(Terminal, F_SETFD, FD_CLOEXEC);
    ::fcntl(Master, F_SETFL, ::fcntl(Master, F_GETFL) | O_NONBLOCK);
    return name;
}

std::string PtyLesen(int Master, std::size_t Anzahl, std::chrono::milliseconds Frist)
{
    using TUhr = std::chrono::steady_clock;
    const auto ende = TUhr::now() + Frist;
    std::string gelesen;
    while (gelesen.size() < Anzahl) {
        const auto rest = std::chrono::duration_cast<std::chrono::milliseconds>(ende - TUhr::now());
        if (rest.count() <= 0)
            break;
        pollfd warten{Master, POLLIN, 0};
        if (::poll(&warten, 1, int(rest.count())) <= 0)
            continue;
        char puffer[4096];
        // Takes all that is there, so the result can be longer than Anzahl: with 10 wanted and 25
        // waiting, 25 come back.
        for (ssize_t n; (n = ::read(Master, puffer, sizeof puffer)) > 0;)
            gelesen.append(puffer, std::size_t(n));
    }
    return gelesen;
}

std::size_t PtySchreiben(int Master, const std::string& Bytes, const std::function<bool()>& Warten)
{
    std::size_t geschrieben = 0;
    while (geschrieben < Bytes.size()) {
        const ssize_t n = ::write(Master, Bytes.data() + geschrieben, Bytes.size() - geschrieben);
        if (n > 0) {
            geschrieben += std::size_t(n);
            continue;
        }
        // Errors other than EAGAIN and EINTR end the loop without asking Warten.
        if ((n < 0 && errno != EAGAIN && errno != EINTR) || !Warten())
            break;
    }
    return geschrieben;
}
