#include "tmelvorad.h"

#include <algorithm>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <spawn.h>
#include <sstream>
#include <stdexcept>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace fs = std::filesystem;

namespace {

// The test's environment with the given entries put over it.
std::vector<std::string> Umgebung(const std::vector<std::string>& Zusatz)
{
    std::map<std::string, std::string> werte;
    auto setzen = [&](const std::string& Eintrag) {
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

std::vector<char*> Zeiger(std::vector<std::string>& Texte)
{
    std::vector<char*> zeiger;
    for (std::string& t : Texte)
        zeiger.push_back(t.data());
    zeiger.push_back(nullptr);
    return zeiger;
}

} // namespace

TMelvorad::TMelvorad(const TStart& Start)
{
    std::vector<std::string> argumente = {Start.Programm.empty() ? MELVORAD_PROGRAMM
                                                                 : Start.Programm};
    argumente.insert(argumente.end(), Start.Argumente.begin(), Start.Argumente.end());
    std::vector<std::string> zusatz = {"MELVORAD_DIR=" + Start.Verzeichnis};
    zusatz.insert(zusatz.end(), Start.Umgebung.begin(), Start.Umgebung.end());
    std::vector<std::string> umgebung = Umgebung(zusatz);
    m_konsole = Start.Verzeichnis + "konsole.txt";
    posix_spawn_file_actions_t aktionen;
    posix_spawn_file_actions_init(&aktionen);
    posix_spawn_file_actions_addopen(&aktionen, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&aktionen, 1, m_konsole.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    posix_spawn_file_actions_adddup2(&aktionen, 1, 2);
    const int fehler = posix_spawn(&m_pid, argumente[0].c_str(), &aktionen, nullptr,
                                   Zeiger(argumente).data(), Zeiger(umgebung).data());
    posix_spawn_file_actions_destroy(&aktionen);
    if (fehler != 0)
        throw std::runtime_error(std::string("melvorad cannot be started: ") +
                                 std::strerror(fehler));
}

TMelvorad::~TMelvorad()
{
    if (Laeuft()) {
        ::kill(m_pid, SIGKILL);
        int status = 0;
        ::waitpid(m_pid, &status, 0);
    }
}

bool TMelvorad::HaeltOffen(const std::vector<std::string>& Pfade) const
{
    std::vector<std::string> offen;
    std::error_code fehler;
    for (const auto& fd : fs::directory_iterator("/proc/" + std::to_string(m_pid) + "/fd", fehler))
        offen.push_back(fs::read_symlink(fd.path(), fehler).string());
    for (const std::string& pfad : Pfade)
        if (std::find(offen.begin(), offen.end(), fs::weakly_canonical(pfad, fehler).string()) ==
            offen.end())
            return false;
    return true;
}

bool TMelvorad::WarteAufBereit(const std::vector<std::string>& Pfade,
                               std::chrono::milliseconds Frist)
{
    return WarteBis([&] { return !Laeuft() || HaeltOffen(Pfade); }, Frist) && Laeuft();
}

bool TMelvorad::Laeuft()
{
    if (m_ende)
        return false;
    int status = 0;
    if (::waitpid(m_pid, &status, WNOHANG) != m_pid)
        return true;
    m_ende = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return false;
}

void TMelvorad::Signal(int Nummer) const
{
    if (!m_ende)
        ::kill(m_pid, Nummer);
}

std::optional<int> TMelvorad::WarteAufEnde(std::chrono::milliseconds Frist)
{
    WarteBis([this] { return !Laeuft(); }, Frist);
    return m_ende;
}

long TMelvorad::SpeicherKb() const
{
    std::ifstream status("/proc/" + std::to_string(m_pid) + "/status");
    for (std::string zeile; std::getline(status, zeile);)
        if (zeile.starts_with("VmRSS:"))
            return std::stol(zeile.substr(6));
    return -1;
}

std::string TMelvorad::Konsole() const
{
    std::ifstream datei(m_konsole, std::ios::binary);
    std::ostringstream inhalt;
    inhalt << datei.rdbuf();
    return inhalt.str();
}
