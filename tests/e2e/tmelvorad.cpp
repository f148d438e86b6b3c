/*
 * Starts the program with a directory and console file of its own and observes it from outside:
 * its open files through /proc, its page times through the console text. The constructor throws if
 * the process cannot be started, so the other methods can rely on m_kind.
 */
#include "tmelvorad.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace fs = std::filesystem;

TMelvorad::TMelvorad(const TStart& Start)
{
    std::vector<std::string> argumente = {Start.Programm.empty() ? MELVORAD_PROGRAMM
                                                                 : Start.Programm};
    argumente.insert(argumente.end(), Start.Argumente.begin(), Start.Argumente.end());
    std::vector<std::string> umgebung = {"MELVORAD_DIR=" + Start.Verzeichnis};
    umgebung.insert(umgebung.end(), Start.Umgebung.begin(), Start.Umgebung.end());
    // A second start in the same directory writes a console of its own.
    const std::string konsole = Start.Verzeichnis + "konsole.txt";
    std::ofstream(konsole, std::ios::trunc);
    m_kind = std::make_unique<TKind>(argumente, konsole, umgebung);
    if (m_kind->Startfehler() != 0)
        throw std::runtime_error(std::string("melvorad cannot be started: ") +
                                 std::strerror(m_kind->Startfehler()));
}

// Compares the link targets under /proc/<pid>/fd with the resolved paths. For a process that is
// gone the listing is empty, so the answer is false unless Pfade is empty too.
bool TMelvorad::HaeltOffen(const std::vector<std::string>& Pfade) const
{
    std::vector<std::string> offen;
    std::error_code fehler;
    for (const auto& fd : fs::directory_iterator("/proc/" + std::to_string(Pid()) + "/fd", fehler))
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
    // The wait also stops when the program ends, so a crash at startup does not use up the whole
    // time; the second Laeuft() turns that case into false.
    return WarteBis([&] { return !Laeuft() || HaeltOffen(Pfade); }, Frist) && Laeuft();
}

std::vector<std::chrono::steady_clock::time_point> TMelvorad::Seitenzeiten() const
{
    std::istringstream zeilen(Konsole());
    std::vector<std::chrono::steady_clock::time_point> zeiten;
    // "MELVORAD_MESSEN Seite 1500000000" becomes the point 1.5 s after the steady clock's epoch.
    // On Linux processes share that clock, so a test can subtract its own times.
    constexpr std::string_view Kopf = "MELVORAD_MESSEN Seite ";
    for (std::string zeile; std::getline(zeilen, zeile);)
        if (zeile.starts_with(Kopf))
            zeiten.emplace_back(std::chrono::nanoseconds(std::stoll(zeile.substr(Kopf.size()))));
    return zeiten;
}
