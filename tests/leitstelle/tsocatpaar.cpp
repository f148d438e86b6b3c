/*
 * Spawns socat to join two raw pseudo-terminals under the link names Verzeichnis + "leitstelle"
 * and Verzeichnis + "programm", so what one end writes the other reads. The constructor waits
 * until both links exist, then opens the first end itself. It reports a failure through m_mangel,
 * which has to be looked at before the links are used. The destructor closes that end, then stops
 * the child and reaps it.
 */
#include "tsocatpaar.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

TSocatPaar::TSocatPaar(const std::string& Verzeichnis)
    : m_leitstelle(Verzeichnis + "leitstelle"), m_programm(Verzeichnis + "programm")
{
    std::vector<std::string> argumente = {"socat", "pty,raw,echo=0,link=" + m_leitstelle,
                                          "pty,raw,echo=0,link=" + m_programm};
    // These pointers lead into argumente, which must stay unchanged until the spawn.
    std::vector<char*> argv;
    for (std::string& a : argumente)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t aktionen;
    posix_spawn_file_actions_init(&aktionen);
    for (int fd : {0, 1, 2})
        posix_spawn_file_actions_addopen(&aktionen, fd, "/dev/null", O_RDWR, 0);
    const int fehler = posix_spawnp(&m_pid, "socat", &aktionen, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&aktionen);
    if (fehler != 0) {
        m_pid = -1;
        m_mangel = "socat startet nicht (apt-get install socat)";
        return;
    }
    const auto frist = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!std::filesystem::exists(m_leitstelle) || !std::filesystem::exists(m_programm)) {
        // With WNOHANG, 0 means still running; anything else ends the wait early.
        if (std::chrono::steady_clock::now() > frist || ::waitpid(m_pid, nullptr, WNOHANG) != 0) {
            m_mangel = "socat hat die Leitung nicht angelegt";
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    m_gehalten = ::open(m_leitstelle.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (m_gehalten < 0)
        m_mangel = "Das Ende der Leitstelle lässt sich nicht öffnen: " + m_leitstelle;
}

TSocatPaar::~TSocatPaar()
{
    if (m_gehalten >= 0)
        ::close(m_gehalten);
    if (m_pid > 0) {
        ::kill(m_pid, SIGTERM);
        ::waitpid(m_pid, nullptr, 0);
    }
}
