#include "datei.h"

#include "text.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace fs = std::filesystem;

namespace {

std::error_code Grund(int Fehler)
{
    return {Fehler, std::system_category()};
}

} // namespace

// The source is left at -1, so only one of the two destructors closes the descriptor.
TDeskriptor::TDeskriptor(TDeskriptor&& Anderer) noexcept : m_fd(std::exchange(Anderer.m_fd, -1)) {}

TDeskriptor& TDeskriptor::operator=(TDeskriptor&& Anderer) noexcept
{
    // Without this test a move onto itself would close the file it is meant to keep.
    if (this != &Anderer) {
        Schliessen();
        m_fd = std::exchange(Anderer.m_fd, -1);
    }
    return *this;
}

TDeskriptor::~TDeskriptor()
{
    Schliessen();
}

std::error_code TDeskriptor::Sperren() const noexcept
{
    // LOCK_NB makes a held lock fail at once with EWOULDBLOCK, which callers see as EBUSY; only an
    // interrupted call is tried again.
    while (::flock(m_fd, LOCK_EX | LOCK_NB) != 0)
        if (errno != EINTR)
            return Grund(errno == EWOULDBLOCK ? EBUSY : errno);
    return {};
}

std::error_code TDeskriptor::Schreiben(std::string_view Daten) const noexcept
{
    // write may take less than it was offered: of 10 bytes it takes 4, remove_prefix leaves 6 and
    // the loop offers those. Empty Daten succeeds without a call.
    while (!Daten.empty()) {
        const ssize_t n = ::write(m_fd, Daten.data(), Daten.size());
        if (n < 0 && errno == EINTR)
            continue;
        // A result of 0 leaves errno unset and would loop forever, hence EIO.
        if (n <= 0)
            return Grund(n < 0 ? errno : EIO);
        Daten.remove_prefix(std::size_t(n));
    }
    return {};
}

std::error_code TDeskriptor::LesenBisEnde(std::string& Inhalt) const noexcept
{
    char puffer[65536];
    for (;;) {
        const ssize_t n = ::read(m_fd, puffer, sizeof puffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return Grund(errno);
        if (n == 0)
            return {};
        // The method is noexcept, so a bad_alloc that got out would end the program. What was read
        // before stays in Inhalt.
        try {
            Inhalt.append(puffer, std::size_t(n));
        } catch (const std::bad_alloc&) {
            return Grund(ENOMEM);
        }
    }
}

std::error_code TDeskriptor::Schliessen() noexcept
{
    // Never repeated after EINTR: Linux has closed the descriptor already.
    if (m_fd < 0 || ::close(std::exchange(m_fd, -1)) == 0)
        return {};
    return Grund(errno);
}

std::error_code TDeskriptor::SchreibenUndSchliessen(std::string_view Daten) noexcept
{
    const std::error_code fehler = Schreiben(Daten);
    // Closes even after a failed write; the write error then wins, being the earlier one.
    const std::error_code schliessen = Schliessen();
    return fehler ? fehler : schliessen;
}

EFOpenError DateiOeffnenFehler(const fs::path& Pfad, int Fehler)
{
    return EFOpenError("Datei " + PfadText(Pfad) + u8" kann nicht geöffnet werden. "_ansi +
                       SystemGrund(Fehler));
}

EFCreateError DateiErstellenFehler(const fs::path& Pfad, const std::string& Grund)
{
    return EFCreateError("Datei \"" + PfadText(Pfad) + "\" kann nicht erstellt werden. " + Grund);
}

EFCreateError DateiErstellenFehler(const fs::path& Pfad, int Fehler)
{
    return DateiErstellenFehler(Pfad, SystemGrund(Fehler));
}

EInOutError DateiEAFehler(const fs::path& Pfad, std::string_view Was, int Fehler)
{
    return EInOutError("Datei " + PfadText(Pfad) + " kann nicht " + std::string(Was) + " werden. " +
                       SystemGrund(Fehler));
}

TDeskriptor DateiOeffnen(const fs::path& Pfad, int Flags, std::error_code& Fehler,
                         mode_t Modus) noexcept
{
    // Close-on-exec: a helper program started later must not keep a file (or its lock).
    int fd;
    do
        fd = ::open(Pfad.c_str(), Flags | O_CLOEXEC, Modus);
    while (fd < 0 && errno == EINTR);
    // errno is read right after the loop, before another call can change it. A failed open yields
    // a descriptor of -1, which tests false and is never closed.
    Fehler = fd < 0 ? Grund(errno) : std::error_code();
    return TDeskriptor(fd);
}

TDeskriptor DateiOeffnen(const fs::path& Pfad, int Flags, mode_t Modus)
{
    std::error_code fehler;
    TDeskriptor datei = DateiOeffnen(Pfad, Flags, fehler, Modus);
    // The flags alone choose the exception: with O_CREAT even an existing file that refuses to
    // open raises EFCreateError.
    if (fehler && (Flags & O_CREAT))
        throw DateiErstellenFehler(Pfad, fehler.value());
    if (fehler)
        throw DateiOeffnenFehler(Pfad, fehler.value());
    return datei;
}

std::string DateiLesen(const fs::path& Pfad, std::error_code& Fehler)
{
    std::string inhalt;
    const TDeskriptor datei = DateiOeffnen(Pfad, O_RDONLY, Fehler);
    if (!Fehler)
        Fehler = datei.LesenBisEnde(inhalt);
    // A read that broke off midway returns an empty text, not the part it got.
    if (Fehler)
        inhalt.clear();
    return inhalt;
}

std::string DateiLesen(const fs::path& Pfad)
{
    std::error_code fehler;
    std::string inhalt = DateiLesen(Pfad, fehler);
    if (fehler)
        throw EInOutError("Die Datei \"" + PfadText(Pfad) +
                          "\" kann nicht gelesen werden: " + SystemGrund(fehler.value()));
    return inhalt;
}

namespace {
constexpr int NeuSchreiben = O_WRONLY | O_CREAT | O_TRUNC;
} // namespace

void DateiSchreiben(const fs::path& Pfad, std::string_view Inhalt, std::error_code& Fehler) noexcept
{
    TDeskriptor datei = DateiOeffnen(Pfad, NeuSchreiben, Fehler);
    if (!Fehler)
        Fehler = datei.SchreibenUndSchliessen(Inhalt);
}

void DateiSchreiben(const fs::path& Pfad, std::string_view Inhalt)
{
    // O_TRUNC empties the file before the first byte is written, so a later failure leaves it
    // short. DateiErsetzen is the way to keep the old content.
    TDeskriptor datei = DateiOeffnen(Pfad, NeuSchreiben);
    if (const std::error_code fehler = datei.SchreibenUndSchliessen(Inhalt))
        throw DateiEAFehler(Pfad, "geschrieben", fehler.value());
}

namespace {

// An existing file is opened, a missing one created; either way for appending only. The
// creating open takes a file that another program created just now as it is, and creates
// the target of a link whose target is gone, so that it ends at once.
TDeskriptor ZumAnhaengen(const fs::path& Pfad, mode_t Modus)
{
    std::error_code fehler;
    TDeskriptor datei = DateiOeffnen(Pfad, O_WRONLY | O_APPEND, fehler);
    if (!fehler)
        return datei;
    // An existing file that refuses, say with EACCES, is reported here as EFOpenError; the
    // creating open below would report it as EFCreateError.
    if (fehler.value() != ENOENT && fehler.value() != ENOTDIR) // else there is no such file
        throw DateiOeffnenFehler(Pfad, fehler.value());
    return DateiOeffnen(Pfad, O_WRONLY | O_APPEND | O_CREAT, Modus);
}

} // namespace

void DateiAnhaengen(const fs::path& Pfad, std::string_view Inhalt, mode_t Modus)
{
    const TDeskriptor datei = ZumAnhaengen(Pfad, Modus);
    // Another program holding the file exclusively makes the entry fail, as an open without
    // sharing would.
    if (const std::error_code fehler = datei.Sperren())
        throw DateiOeffnenFehler(Pfad, fehler.value());
    struct stat vorher {};
    ::fstat(datei.Fd(), &vorher);
    if (const std::error_code fehler = datei.Schreiben(Inhalt)) {
        (void)!::ftruncate(datei.Fd(), vorher.st_size);
        throw DateiEAFehler(Pfad, "geschrieben", fehler.value());
    }
}

fs::path LinkZiel(const fs::path& Pfad)
{
    std::error_code fehler;
    if (!fs::is_symlink(Pfad, fehler))
        return Pfad;
    const fs::path ziel = fs::weakly_canonical(Pfad, fehler);
    return fehler ? Pfad : ziel;
}

namespace {

// The temporary file in the same directory, with the old file's mode and owner, but nothing for
// others: the settings hold the monitor's token, whatever mode an editor left them with.
std::error_code TempSchreiben(const fs::path& Temp, const struct stat* Alt, std::string_view Inhalt)
{
    ::unlink(Temp.c_str()); // a leftover of this process id from an earlier crash
    std::error_code fehler;
    TDeskriptor datei =
        DateiOeffnen(Temp, O_WRONLY | O_CREAT | O_EXCL, fehler, Alt ? S_IRUSR | S_IWUSR : 0666);
    if (fehler)
        return fehler;
    if (Alt) {
        if (::fchown(datei.Fd(), Alt->st_uid, Alt->st_gid) != 0) {
            // Only root may give a file away; the old owner's group may still be ours.
            (void)!::fchown(datei.Fd(), ::geteuid(), Alt->st_gid);
        }
        if (::fchmod(datei.Fd(), Alt->st_mode & 07770) != 0)
            fehler = Grund(errno);
    }
    if (!fehler)
        fehler = datei.Schreiben(Inhalt);
    if (!fehler && ::fsync(datei.Fd()) != 0)
        fehler = Grund(errno);
    const std::error_code schliessen = datei.Schliessen();
    return fehler ? fehler : schliessen;
}

void VerzeichnisSichern(const fs::path& Datei)
{
    // Flushing the directory makes the rename itself durable. A bare name such as "a.ini" has an
    // empty parent, so "." is opened instead. The new content is already in place here, so a
    // failure is not passed on.
    const fs::path verzeichnis = Datei.parent_path();
    std::error_code fehler;
    const TDeskriptor ordner = DateiOeffnen(verzeichnis.empty() ? fs::path(".") : verzeichnis,
                                            O_RDONLY | O_DIRECTORY, fehler);
    if (ordner)
        ::fsync(ordner.Fd());
}

} // namespace

void DateiErsetzen(const fs::path& Pfad, std::string_view Inhalt, std::error_code& Fehler)
{
    // The link stays and its target gets the new content.
    const fs::path ziel = LinkZiel(Pfad);
    struct stat alt {};
    const bool vorhanden = ::stat(ziel.c_str(), &alt) == 0;
    if (!vorhanden && errno != ENOENT) {
        Fehler = Grund(errno);
        return;
    }
    if (vorhanden &&
        (!S_ISREG(alt.st_mode) || (alt.st_mode & 0222) == 0 || ::access(ziel.c_str(), W_OK) != 0)) {
        Fehler = Grund(S_ISREG(alt.st_mode) ? EACCES : EISDIR);
        return;
    }
    fs::path temp = ziel;
    temp += ".tmp" + std::to_string(::getpid());
    Fehler = TempSchreiben(temp, vorhanden ? &alt : nullptr, Inhalt);
    if (!Fehler && ::rename(temp.c_str(), ziel.c_str()) != 0)
        Fehler = Grund(errno);
    if (Fehler) {
        ::unlink(temp.c_str());
        return;
    }
    VerzeichnisSichern(ziel);
}

// Any failure of stat counts as absent, including a directory on the way that may not be searched.
bool Vorhanden(const std::filesystem::path& Pfad)
{
    struct stat info {};
    return ::stat(Pfad.c_str(), &info) == 0;
}
