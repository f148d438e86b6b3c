/*
 * Starts the simulator as a child process and collects its two output streams and the bytes on the
 * pty in a single loop. The loop ends when the child has ended and the caller's condition holds
 * for the line, or at the time limit. Whatever is still buffered is then read once more before the
 * exit status is worked out.
 */
#include "leitstellelauf.h"

#include "prozess.h"
#include "ptypaar.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

constexpr int Frist = 60000; // milliseconds a run may take at most

// Adds the flag to those already set. The loop reads both pipes in every round while the child
// runs, and a blocking read on a silent one would hold up the line and its time stamps.
void Nichtblockierend(int Fd)
{
    ::fcntl(Fd, F_SETFL, ::fcntl(Fd, F_GETFL) | O_NONBLOCK);
}

// Reads what is there; false at the end of the stream.
bool Abholen(int Fd, std::string& Ziel)
{
    char puffer[4096];
    const ssize_t n = ::read(Fd, puffer, sizeof puffer);
    if (n > 0)
        Ziel.append(puffer, std::size_t(n));
    // EAGAIN means the stream is open with nothing to read at the moment, which is not its end.
    return n > 0 || (n < 0 && errno == EAGAIN);
}

// Everything left in a pipe whose writer has ended.
void Leeren(int Fd, std::string& Ziel)
{
    char puffer[4096];
    for (ssize_t n; (n = ::read(Fd, puffer, sizeof puffer)) > 0;)
        Ziel.append(puffer, std::size_t(n));
}

struct TSimulator {
    pid_t Pid = -1;
    int Ausgabe = -1;
    int Fehler = -1;
};

TSimulator Starten(const std::vector<std::string>& Argumente)
{
    int aus[2], fehl[2];
    // With O_CLOEXEC the child loses the original pipe ends on exec. The copies that dup2 makes as
    // descriptors 1 and 2 do not inherit the flag and stay open.
    if (::pipe2(aus, O_CLOEXEC) != 0 || ::pipe2(fehl, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe failed");
    posix_spawn_file_actions_t aktionen;
    posix_spawn_file_actions_init(&aktionen);
    posix_spawn_file_actions_adddup2(&aktionen, aus[1], 1);
    posix_spawn_file_actions_adddup2(&aktionen, fehl[1], 2);
    std::vector<std::string> argumente = {LEITSTELLE_PROGRAMM};
    argumente.insert(argumente.end(), Argumente.begin(), Argumente.end());
    const std::vector<char*> argv = ArgvZeiger(argumente);
    TSimulator kind;
    const int fehler = posix_spawn(&kind.Pid, argv[0], &aktionen, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&aktionen);
    ::close(aus[1]);
    ::close(fehl[1]);
    if (fehler != 0)
        throw std::runtime_error("posix_spawn failed");
    kind.Ausgabe = aus[0];
    kind.Fehler = fehl[0];
    Nichtblockierend(kind.Ausgabe);
    Nichtblockierend(kind.Fehler);
    return kind;
}

} // namespace

TPtyLeitung::TPtyLeitung()
{
    m_pfad = RohePtyOeffnen(m_master, m_terminal);
}

TPtyLeitung::~TPtyLeitung()
{
    ::close(m_terminal);
    ::close(m_master);
}

TVollstaendig MindestensBytes(std::size_t Bytes)
{
    // The count is captured by value, since the function object outlives this call.
    return [Bytes](const std::string& Da) { return Da.size() >= Bytes; };
}

TVollstaendig MindestensTelegramme(std::size_t Anzahl)
{
    // A telegram counts only once its NUL is there: "A\0B" counts as one.
    return [Anzahl](const std::string& Da) {
        return std::size_t(std::count(Da.begin(), Da.end(), '\0')) >= Anzahl;
    };
}

TLeitstellenLauf Leitstelle(const std::vector<std::string>& Argumente, const TPtyLeitung* Leitung,
                            const TVollstaendig& Vollstaendig)
{
    using TUhr = TLeitstellenLauf::TUhr;
    TLeitstellenLauf lauf;
    lauf.Start = TUhr::now();
    const auto frist = lauf.Start + std::chrono::milliseconds(Frist);
    const TSimulator kind = Starten(Argumente);
    bool laeuft = true;
    int status = 0;
    // What was written just before the end may still be on its way through the pty.
    const auto fertig = [&] {
        return !laeuft && (!Leitung || !Vollstaendig || Vollstaendig(lauf.Bytes));
    };
    while (!fertig() && TUhr::now() < frist) {
        // Once the simulator has ended, only the line is left to wait for.
        pollfd warten[3] = {{laeuft ? kind.Ausgabe : -1, POLLIN, 0},
                            {laeuft ? kind.Fehler : -1, POLLIN, 0},
                            {Leitung ? Leitung->Master() : -1, POLLIN, 0}};
        ::poll(warten, 3, laeuft ? 1 : 100);
        if (Leitung) {
            Abholen(Leitung->Master(), lauf.Bytes);
            // Only the new elements get the current time. If ten bytes were there and five arrive,
            // entries 10 to 14 share one time stamp and the earlier ones keep theirs.
            lauf.Ankunft.resize(lauf.Bytes.size(), TUhr::now());
        }
        if (!laeuft)
            continue;
        Abholen(kind.Ausgabe, lauf.Ausgabe);
        Abholen(kind.Fehler, lauf.Fehler);
        // Output written between the reads above and this check is not lost, as Leeren() fetches
        // it after the loop.
        if (::waitpid(kind.Pid, &status, WNOHANG) == kind.Pid) {
            lauf.Ende = TUhr::now();
            laeuft = false;
        }
    }
    // Reached only at the time limit. The second waitpid blocks until the killed child is reaped,
    // so no process is left behind.
    if (laeuft) {
        ::kill(kind.Pid, SIGKILL);
        ::waitpid(kind.Pid, &status, 0);
        lauf.Ende = TUhr::now();
    }
    Leeren(kind.Ausgabe, lauf.Ausgabe);
    Leeren(kind.Fehler, lauf.Fehler);
    if (Leitung) {
        Abholen(Leitung->Master(), lauf.Bytes);
        lauf.Ankunft.resize(lauf.Bytes.size(), TUhr::now());
    }
    ::close(kind.Ausgabe);
    ::close(kind.Fehler);
    // An exit code of 2 is passed on as 2; a child ended by a signal, such as the SIGKILL above,
    // gives -1.
    lauf.Status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return lauf;
}
