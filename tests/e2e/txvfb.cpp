/*
 * Starts an Xvfb child process, learns its display number through a pipe and ends the process
 * again in the destructor. Operator input and window queries run as separate xdotool processes
 * with that display in their environment, while stacking order and the timed key press open their
 * own Xlib connection. Window ids pass between the methods as decimal text, so they can be
 * compared as strings.
 */
#include "txvfb.h"

#include "prozess.h"
#include "tmelvorad.h"

#include <X11/Xlib.h>
#include <csignal>
#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

// Each xdotool call may wait for a window; none may hold the test for long.
constexpr const char* XdotoolFrist = "10";

std::string ErsteZeile(const std::string& Text)
{
    // Without a newline, find gives npos and the whole text stays; "12\n34\n" gives "12".
    return Text.substr(0, Text.find('\n'));
}

} // namespace

TXvfb::TXvfb(std::string Bildschirm)
{
    try {
        Starten(Bildschirm);
    } catch (const std::exception& E) {
        // A failed start doesn't throw out of the constructor; the reason is kept for the caller
        // to query.
        m_grund = E.what();
    }
}

// Xvfb picks a free display number itself and writes it to the descriptor -displayfd names,
// once it accepts clients.
void TXvfb::Starten(const std::string& Bildschirm)
{
    if (::access("/usr/bin/Xvfb", X_OK) != 0)
        throw std::runtime_error("Xvfb ist nicht installiert");
    int rohr[2];
    if (::pipe(rohr) != 0)
        throw std::runtime_error("pipe failed");
    posix_spawn_file_actions_t aktionen;
    posix_spawn_file_actions_init(&aktionen);
    posix_spawn_file_actions_addclose(&aktionen, rohr[0]);
    posix_spawn_file_actions_addopen(&aktionen, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&aktionen, 2, "/dev/null", O_WRONLY, 0);
    // The write end stays open across the spawn under the same number, so descriptor 7 is passed
    // as "-displayfd 7".
    const std::string fd = std::to_string(rohr[1]);
    std::vector<std::string> argumente = {"/usr/bin/Xvfb", "-displayfd", fd,   "-screen", "0",
                                          Bildschirm,      "-nolisten",  "tcp"};
    const std::vector<char*> argv = ArgvZeiger(argumente);
    const int fehler = posix_spawn(&m_pid, argv[0], &aktionen, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&aktionen);
    ::close(rohr[1]);
    if (fehler != 0) {
        ::close(rohr[0]);
        // posix_spawn leaves the pid unspecified on failure; -1 keeps Laeuft() false and the
        // destructor idle.
        m_pid = -1;
        throw std::runtime_error("Xvfb kann nicht gestartet werden");
    }
    std::string nummer;
    pollfd warten{rohr[0], POLLIN, 0};
    char zeichen;
    // Ends at the newline, after ten seconds without a byte, or at end of file when Xvfb exits
    // early. End of file can only show because the parent closed its own write end above.
    while (::poll(&warten, 1, 10000) > 0 && ::read(rohr[0], &zeichen, 1) == 1 && zeichen != '\n')
        nummer += zeichen;
    ::close(rohr[0]);
    if (nummer.empty())
        throw std::runtime_error("Xvfb nennt keine Anzeige");
    m_anzeige = ":" + nummer;
}

TXvfb::~TXvfb()
{
    // kill with -1 would signal every process this user may signal. The wait after it reaps the
    // child, so no zombie stays.
    if (m_pid > 0) {
        ::kill(m_pid, SIGTERM);
        int status = 0;
        ::waitpid(m_pid, &status, 0);
    }
}

std::string TXvfb::Xdotool(const std::vector<std::string>& Argumente) const
{
    std::vector<std::string> befehl = {"timeout", XdotoolFrist, "env", "DISPLAY=" + m_anzeige,
                                       "xdotool"};
    befehl.insert(befehl.end(), Argumente.begin(), Argumente.end());
    return Befehl(befehl).Ausgabe;
}

std::string TXvfb::WarteAufFenster(const std::string& Name, std::chrono::milliseconds Frist) const
{
    std::string fenster;
    WarteBis(
        [&] {
            fenster = ErsteZeile(Xdotool({"search", "--onlyvisible", "--name", Name}));
            // Only a purely numeric line counts as a window id; anything else means trying again
            // until the time is up.
            return !fenster.empty() && fenster.find_first_not_of("0123456789") == std::string::npos;
        },
        Frist);
    // After a time-out the last output may still be other text, which must not be returned as an
    // id.
    return fenster.find_first_not_of("0123456789") == std::string::npos ? fenster : std::string();
}

bool TXvfb::Fokus(const std::string& Fenster) const
{
    Xdotool({"windowfocus", "--sync", Fenster});
    // The result of windowfocus is ignored; what counts is which window the server names
    // afterwards. Fenster must therefore be the decimal id, as WarteAufFenster returns it.
    return ErsteZeile(Xdotool({"getwindowfocus"})) == Fenster;
}

void TXvfb::Tasten(const std::vector<std::string>& Tasten) const
{
    std::vector<std::string> argumente = {"key", "--delay", "20"};
    argumente.insert(argumente.end(), Tasten.begin(), Tasten.end());
    Xdotool(argumente);
}

void TXvfb::Tippen(const std::string& TextUtf8) const
{
    // With 20 ms per keystroke, the ten-second limit of Xdotool leaves room for roughly 500
    // characters in one call.
    Xdotool({"type", "--delay", "20", TextUtf8});
}

std::vector<std::string> TXvfb::Stapel() const
{
    std::vector<std::string> fenster;
    Display* anzeige = XOpenDisplay(m_anzeige.c_str());
    // An empty list can also mean that the display could not be opened.
    if (!anzeige)
        return fenster;
    Window wurzel = 0, eltern = 0;
    Window* kinder = nullptr;
    unsigned int anzahl = 0;
    // The children come in stacking order, the bottom one first.
    if (XQueryTree(anzeige, DefaultRootWindow(anzeige), &wurzel, &eltern, &kinder, &anzahl)) {
        for (unsigned int i = 0; i < anzahl; ++i)
            fenster.push_back(std::to_string(kinder[i]));
        XFree(kinder);
    }
    XCloseDisplay(anzeige);
    return fenster;
}

bool TXvfb::Bildschirmfoto(const std::string& Fenster, const std::string& Datei) const
{
    if (::access("/usr/bin/import", X_OK) != 0)
        return false;
    // timeout exits with 124 when it has to stop the command, so a hanging import also yields
    // false.
    return Befehl({"timeout", XdotoolFrist, "env", "DISPLAY=" + m_anzeige, "/usr/bin/import",
                   "-window", Fenster, Datei})
               .Code == 0;
}

std::optional<std::chrono::steady_clock::time_point>
TXvfb::TasteJetzt(const std::string& Name) const
{
    using TFake = int (*)(Display*, unsigned int, int, unsigned long);
    void* xtst = dlopen("libXtst.so.6", RTLD_NOW);
    const auto fake = xtst ? reinterpret_cast<TFake>(dlsym(xtst, "XTestFakeKeyEvent")) : nullptr;
    Display* x = fake ? XOpenDisplay(m_anzeige.c_str()) : nullptr;
    // Library, symbol and display are tried in turn; a failure of any leaves x null, and no key is
    // sent.
    if (!x)
        return std::nullopt;
    const unsigned int code = XKeysymToKeycode(x, XStringToKeysym(Name.c_str()));
    fake(x, code, True, 0);
    fake(x, code, False, 0);
    XFlush(x);
    // Taken after the flush, which writes the buffered events out, and before XCloseDisplay, whose
    // round trip to the server would delay it.
    const auto jetzt = std::chrono::steady_clock::now();
    XCloseDisplay(x);
    return jetzt;
}
