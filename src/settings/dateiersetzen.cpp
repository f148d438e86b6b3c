#include "dateiersetzen.h"

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A symbolic link is followed, so the link stays and its target gets the new content.
std::string Ziel(const std::string& Pfad)
{
    std::error_code fehler;
    if (!std::filesystem::is_symlink(Pfad, fehler))
        return Pfad;
    const auto ziel = std::filesystem::weakly_canonical(Pfad, fehler);
    return fehler ? Pfad : ziel.string();
}

int AllesSchreiben(int Fd, std::string_view Inhalt)
{
    while (!Inhalt.empty()) {
        const ssize_t n = ::write(Fd, Inhalt.data(), Inhalt.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return n < 0 ? errno : EIO;
        Inhalt.remove_prefix(std::size_t(n));
    }
    return 0;
}

// The temporary file in the same directory, with the old file's mode and owner.
int TempSchreiben(const std::string& Temp, const struct stat* Alt, std::string_view Inhalt)
{
    ::unlink(Temp.c_str()); // a leftover of this process id from an earlier crash
    const int fd = ::open(Temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                          Alt ? S_IRUSR | S_IWUSR : 0666);
    if (fd < 0)
        return errno;
    int fehler = 0;
    if (Alt) {
        if (::fchown(fd, Alt->st_uid, Alt->st_gid) != 0) {
            // Only root may give a file away; the old owner's group may still be ours.
            (void)!::fchown(fd, ::geteuid(), Alt->st_gid);
        }
        if (::fchmod(fd, Alt->st_mode & 07777) != 0)
            fehler = errno;
    }
    if (!fehler)
        fehler = AllesSchreiben(fd, Inhalt);
    if (!fehler && ::fsync(fd) != 0)
        fehler = errno;
    if (::close(fd) != 0 && !fehler)
        fehler = errno;
    return fehler;
}

void VerzeichnisSichern(const std::string& Datei)
{
    const auto verzeichnis = std::filesystem::path(Datei).parent_path();
    const int fd =
        ::open(verzeichnis.empty() ? "." : verzeichnis.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

} // namespace

int DateiErsetzen(const std::string& Pfad, std::string_view Inhalt)
{
    const std::string ziel = Ziel(Pfad);
    struct stat alt {};
    const bool vorhanden = ::stat(ziel.c_str(), &alt) == 0;
    if (!vorhanden && errno != ENOENT)
        return errno;
    if (vorhanden &&
        (!S_ISREG(alt.st_mode) || (alt.st_mode & 0222) == 0 || ::access(ziel.c_str(), W_OK) != 0))
        return S_ISREG(alt.st_mode) ? EACCES : EISDIR;
    const std::string temp = ziel + ".tmp" + std::to_string(::getpid());
    int fehler = TempSchreiben(temp, vorhanden ? &alt : nullptr, Inhalt);
    if (!fehler && ::rename(temp.c_str(), ziel.c_str()) != 0)
        fehler = errno;
    if (fehler) {
        ::unlink(temp.c_str());
        return fehler;
    }
    VerzeichnisSichern(ziel);
    return 0;
}
