#include "leitungshalter.h"

#include "common/datei.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <sys/types.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Where Qt SerialPort looks for a lock directory; the first two are one on Debian.
constexpr const char* SperrVerzeichnisse[] = {
    "/var/lock",  "/run/lock", "/var/lock/lockdev", "/var/spool/locks", "/var/spool/uucp",
    "/etc/locks", "/tmp",      "/var/tmp"};

// "LCK.." and the device's name without "/dev/", every "/" made "_", as Qt names it.
std::string SperrName(std::string Pfad)
{
    if (Pfad.starts_with("/dev/"))
        Pfad.erase(0, 5);
    for (char& zeichen : Pfad)
        if (zeichen == '/')
            zeichen = '_';
    return "LCK.." + Pfad;
}

bool Lebt(pid_t Pid)
{
    return Pid > 0 && (::kill(Pid, 0) == 0 || errno == EPERM);
}

// The bytes of a small file; none when it cannot be read.
std::string Lesen(const fs::path& Datei)
{
    std::error_code fehler;
    return DateiLesen(Datei, fehler);
}

// The pid on the first line, in Qt's form or in the blank-padded UUCP form.
std::optional<pid_t> PidAusSperre(const fs::path& Datei)
{
    const std::string inhalt = Lesen(Datei);
    char* ende = nullptr;
    const long pid = std::strtol(inhalt.c_str(), &ende, 10);
    if (ende == inhalt.c_str() || pid != pid_t(pid) || !Lebt(pid_t(pid)))
        return std::nullopt;
    return pid_t(pid);
}

std::optional<pid_t> PidAusSperrdateien(const std::vector<std::string>& Namen)
{
    std::vector<fs::path> verzeichnisse(std::begin(SperrVerzeichnisse),
                                        std::end(SperrVerzeichnisse));
    if (const char* tmp = std::getenv("TMPDIR"); tmp && *tmp)
        verzeichnisse.emplace_back(tmp);
    for (const fs::path& verzeichnis : verzeichnisse)
        for (const std::string& name : Namen)
            if (const auto pid = PidAusSperre(verzeichnis / name))
                return pid;
    return std::nullopt;
}

// A process with the device open; only those whose files we may see.
std::optional<pid_t> PidAusOffenenDateien(const fs::path& Geraet)
{
    std::error_code fehler;
    for (const auto& prozess : fs::directory_iterator("/proc", fehler)) {
        const std::string name = prozess.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        std::error_code ohne;
        for (const auto& fd : fs::directory_iterator(prozess.path() / "fd", ohne))
            if (fs::read_symlink(fd.path(), ohne) == Geraet)
                return pid_t(std::stol(name));
    }
    return std::nullopt;
}

// The program's file name, as the administrator started it.
std::string Programm(pid_t Pid)
{
    const fs::path prozess = fs::path("/proc") / std::to_string(Pid);
    const std::string befehl = Lesen(prozess / "cmdline");
    const std::string erstes = befehl.substr(0, befehl.find('\0'));
    if (erstes.empty()) {
        const std::string comm = Lesen(prozess / "comm");
        return comm.substr(0, comm.find('\n'));
    }
    return fs::path(erstes).filename().string();
}

} // namespace

std::string LeitungsHalter(const std::string& Geraetepfad)
{
    if (Geraetepfad.empty())
        return {};
    std::error_code fehler;
    const fs::path geraet = fs::canonical(Geraetepfad, fehler);
    // The holder may have opened the device by its link or by its own name.
    std::vector<std::string> namen = {SperrName(Geraetepfad)};
    if (!fehler && geraet.string() != Geraetepfad)
        namen.push_back(SperrName(geraet.string()));
    std::optional<pid_t> pid = PidAusSperrdateien(namen);
    if (!pid && !fehler)
        pid = PidAusOffenenDateien(geraet);
    if (!pid)
        return {};
    const std::string programm = Programm(*pid);
    return "Prozess " + std::to_string(*pid) + (programm.empty() ? "" : " (" + programm + ")");
}
