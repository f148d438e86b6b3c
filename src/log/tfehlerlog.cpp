#include "tfehlerlog.h"

#include "common/fehler.h"
#include "common/text.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <string_view>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Holds the open, locked log file for one entry.
class TLogDatei {
public:
    explicit TLogDatei(int Fd) : m_fd(Fd) {}
    ~TLogDatei() { ::close(m_fd); }
    TLogDatei(const TLogDatei&) = delete;
    TLogDatei& operator=(const TLogDatei&) = delete;
    int Fd() const { return m_fd; }

private:
    int m_fd = -1;
};

[[noreturn]] void OeffnenFehler(const std::string& Pfad, int Fehler)
{
    throw EFOpenError("Datei " + PfadText(Pfad) + u8" kann nicht geöffnet werden. "_ansi +
                      SystemGrund(Fehler));
}

[[noreturn]] void ErstellenFehler(const std::string& Pfad, int Fehler)
{
    throw EFCreateError("Datei \"" + PfadText(Pfad) + "\" kann nicht erstellt werden. " +
                        SystemGrund(Fehler));
}

// An existing file is opened, a missing one created; either way for appending only. The
// creating open takes a file that another program created just now as it is, and creates
// the target of a link whose target is gone (a log rotated away), so that it ends at once.
int Oeffnen(const std::string& Pfad)
{
    const int fd = ::open(Pfad.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    if (fd >= 0)
        return fd;
    if (errno != ENOENT && errno != ENOTDIR) // else there is no such file
        OeffnenFehler(Pfad, errno);
    const int neu = ::open(Pfad.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
    if (neu < 0)
        ErstellenFehler(Pfad, errno);
    return neu;
}

// Another program holding the file exclusively makes the entry fail, as an open without
// sharing would.
void Sperren(const TLogDatei& Datei, const std::string& Pfad)
{
    while (::flock(Datei.Fd(), LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR)
            continue;
        OeffnenFehler(Pfad, errno == EWOULDBLOCK ? EBUSY : errno);
    }
}

// A failed write (a full disk) takes back what it wrote, so the next entry starts on a
// line of its own.
void Anhaengen(const TLogDatei& Datei, const std::string& Pfad, std::string_view Zeile)
{
    struct stat vorher {};
    ::fstat(Datei.Fd(), &vorher);
    while (!Zeile.empty()) {
        const ssize_t n = ::write(Datei.Fd(), Zeile.data(), Zeile.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            const int fehler = n < 0 ? errno : EIO;
            (void)!::ftruncate(Datei.Fd(), vorher.st_size);
            throw EInOutError("Datei " + PfadText(Pfad) + " kann nicht geschrieben werden. " +
                              SystemGrund(fehler));
        }
        Zeile.remove_prefix(std::size_t(n));
    }
}

} // namespace

TFehlerLog::TFehlerLog(std::string Name) : Dateiname(std::move(Name)) {}

void TFehlerLog::Eintragen(const std::string& Text)
{
    const std::string zeile = IsoZeit(Jetzt()) + " " + Text + "\r\n";
    {
        const TLogDatei datei(Oeffnen(Dateiname));
        Sperren(datei, Dateiname);
        Anhaengen(datei, Dateiname, zeile);
    }
    LetzteMeldung = Text + LogSuffix(Jetzt());
}

std::string LogSuffix(TDateTime Zeit)
{
    const TZeitTeile t = DekodiereZeit(Zeit);
    char text[32];
    std::snprintf(text, sizeof text, " [%02d:%02d - %d.%d]", t.Stunde, t.Minute, t.Tag, t.Monat);
    return text;
}
