/*
 * Starts programs with posix_spawnp and collects their output and exit codes. Befehl reads a pipe
 * to its end and then reaps the child, while TKind sends output to a file and keeps the child
 * running beside the test. In TKind the optional m_ende carries the state: it is empty while the
 * child is unreaped, and once set, no method signals or waits for that pid again.
 */
#include "prozess.h"

#include "testhilfe.h"

#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <map>
#include <netinet/in.h>
#include <spawn.h>
#include <sstream>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

// The test's environment with the given entries put over it.
std::vector<std::string> Umgebung(const std::vector<std::string>& Zusatz)
{
    // Keyed by name, so a later entry replaces an earlier one: "A=1" followed by "A=2" leaves a
    // single "A=2".
    std::map<std::string, std::string> werte;
    auto setzen = [&](const std::string& Eintrag) {
        // Splitting at the first equals sign keeps any further ones in the value; "X=a=b" gives
        // the value "a=b".
        const auto gleich = Eintrag.find('=');
        if (gleich != std::string::npos)
            werte[Eintrag.substr(0, gleich)] = Eintrag.substr(gleich + 1);
    };
    for (char** e = environ; *e; ++e)
        setzen(*e);
    for (const std::string& e : Zusatz)
        setzen(e);
    std::vector<std::string> umgebung;
    for (const auto& [name, wert] : werte)
        umgebung.push_back(name + "=" + wert);
    return umgebung;
}

} // namespace

std::vector<char*> ArgvZeiger(std::vector<std::string>& Texte)
{
    std::vector<char*> zeiger;
    for (std::string& t : Texte)
        zeiger.push_back(t.data());
    zeiger.push_back(nullptr);
    return zeiger;
}

TBefehlErgebnis Befehl(const std::vector<std::string>& Argumente)
{
    int rohr[2];
    if (pipe(rohr) != 0)
        return {};
    posix_spawn_file_actions_t aktionen;
    posix_spawn_file_actions_init(&aktionen);
    posix_spawn_file_actions_adddup2(&aktionen, rohr[1], 1);
    posix_spawn_file_actions_adddup2(&aktionen, rohr[1], 2);
    posix_spawn_file_actions_addclose(&aktionen, rohr[0]);
    std::vector<std::string> argumente = Argumente;
    const std::vector<char*> argv = ArgvZeiger(argumente);
    pid_t pid = 0;
    const int fehler = posix_spawnp(&pid, argv[0], &aktionen, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&aktionen);
    // The parent's write end must be closed before reading, or the loop below would never see the
    // end of the pipe. If the start failed, the loop then ends at once.
    close(rohr[1]);
    TBefehlErgebnis ergebnis;
    char puffer[4096];
    // The pipe is drained before waitpid, since a child with much output would block on a full
    // pipe and never exit.
    for (ssize_t n; (n = read(rohr[0], puffer, sizeof puffer)) > 0;)
        ergebnis.Ausgabe.append(puffer, std::size_t(n));
    close(rohr[0]);
    int status = 0;
    if (fehler == 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status))
        ergebnis.Code = WEXITSTATUS(status);
    return ergebnis;
}

TKind::TKind(const std::vector<std::string>& Argumente, const std::string& Ausgabe,
             const std::vector<std::string>& Umgebung)
    : m_ausgabe(Ausgabe)
{
    std::vector<std::string> argumente = Argumente;
    // The leading colons are needed because the parameter of the same name hides the function.
    std::vector<std::string> umgebung = ::Umgebung(Umgebung);
    const std::vector<char*> argv = ArgvZeiger(argumente);
    const std::vector<char*> envp = ArgvZeiger(umgebung);
    posix_spawn_file_actions_t aktionen;
    posix_spawn_file_actions_init(&aktionen);
    posix_spawn_file_actions_addopen(&aktionen, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&aktionen, 1, Ausgabe.c_str(), O_WRONLY | O_CREAT | O_APPEND,
                                     0644);
    // Must follow the opening of descriptor 1, so that errors land in the same file.
    posix_spawn_file_actions_adddup2(&aktionen, 1, 2);
    m_startfehler = posix_spawnp(&m_pid, argv[0], &aktionen, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&aktionen);
    // Setting m_ende marks a failed start as already ended. Otherwise Signal would call kill with
    // pid -1, which addresses every process the user may signal.
    if (m_startfehler != 0) {
        m_pid = -1;
        m_ende = -1;
    }
}

TKind::~TKind()
{
    if (Laeuft()) {
        ::kill(m_pid, SIGKILL);
        // Reaps the killed child so that no zombie stays behind.
        Warten();
    }
}

void TKind::Geerntet(int Status)
{
    m_ende = WIFEXITED(Status) ? WEXITSTATUS(Status) : -1;
}

bool TKind::Laeuft()
{
    if (m_ende)
        return false;
    int status = 0;
    // WNOHANG makes this a poll: 0 means still running, while the child's own pid means it has
    // ended and is now reaped, so the status must be kept here.
    const pid_t r = ::waitpid(m_pid, &status, WNOHANG);
    if (r == 0)
        return true;
    if (r == m_pid)
        Geerntet(status);
    else
        m_ende = -1; // not ours to wait for any more
    return false;
}

void TKind::Signal(int Nummer) const
{
    if (!m_ende)
        ::kill(m_pid, Nummer);
}

std::optional<int> TKind::WarteAufEnde(std::chrono::milliseconds Frist)
{
    // Laeuft stores the exit code as it polls. If the time runs out first, m_ende is still empty
    // and the caller gets nullopt.
    WarteBis([this] { return !Laeuft(); }, Frist);
    return m_ende;
}

int TKind::Warten()
{
    if (!m_ende) {
        int status = 0;
        if (::waitpid(m_pid, &status, 0) == m_pid)
            Geerntet(status);
        else
            m_ende = -1;
    }
    return *m_ende;
}

void TKind::Beenden()
{
    Signal(SIGTERM);
    Warten();
}

long TKind::SpeicherKb() const
{
    std::ifstream status("/proc/" + std::to_string(m_pid) + "/status");
    for (std::string zeile; std::getline(status, zeile);)
        if (zeile.starts_with("VmRSS:"))
            return std::stol(zeile.substr(6));
    return -1;
}

std::string TKind::Ausgabe() const
{
    std::ifstream datei(m_ausgabe, std::ios::binary);
    std::ostringstream text;
    text << datei.rdbuf();
    return text.str();
}

int FreierPort()
{
    // Port 0 in the zeroed address lets the kernel choose; getsockname then reads the choice back,
    // and closing the socket releases it for the server.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t laenge = sizeof a;
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &laenge);
    ::close(fd);
    return ntohs(a.sin_port);
}
