#include "textdatei.h"

#include "common/fehler.h"
#include "common/text.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace {

[[noreturn]] void LeseFehler(const std::string& Datei, int Fehlernummer)
{
    // Paths are the file system's UTF-8; the message is Windows-1252 like every text.
    throw EInOutError("Die Datei \"" + PfadText(Datei) +
                      "\" kann nicht gelesen werden: " + SystemGrund(Fehlernummer));
}

// Closes the descriptor also when reading fails.
class TDeskriptor {
public:
    explicit TDeskriptor(int Fd) : m_fd(Fd) {}
    ~TDeskriptor() { ::close(m_fd); }
    TDeskriptor(const TDeskriptor&) = delete;
    TDeskriptor& operator=(const TDeskriptor&) = delete;
    int Fd() const { return m_fd; }

private:
    int m_fd = -1;
};

} // namespace

std::string DateiInhaltLesen(const std::string& Datei)
{
    const int fd = ::open(Datei.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        LeseFehler(Datei, errno);
    TDeskriptor deskriptor(fd);
    std::string inhalt;
    char puffer[65536];
    for (;;) {
        const ssize_t gelesen = ::read(deskriptor.Fd(), puffer, sizeof puffer);
        if (gelesen == 0)
            return inhalt;
        if (gelesen < 0) {
            if (errno == EINTR)
                continue;
            LeseFehler(Datei, errno);
        }
        inhalt.append(puffer, std::size_t(gelesen));
    }
}

std::vector<std::string> InZeilen(const std::string& Inhalt)
{
    std::vector<std::string> zeilen;
    std::size_t anfang = 0;
    while (anfang < Inhalt.size()) {
        std::size_t ende = Inhalt.find('\n', anfang);
        const std::size_t naechste = ende == std::string::npos ? Inhalt.size() : ende + 1;
        if (ende == std::string::npos)
            ende = Inhalt.size();
        // A CR before the LF belongs to the line end; so does one that ends the file.
        if (ende > anfang && Inhalt[ende - 1] == '\r')
            --ende;
        zeilen.push_back(Inhalt.substr(anfang, ende - anfang));
        anfang = naechste;
    }
    return zeilen;
}

std::vector<std::string> TextZeilenLesen(const std::string& Datei)
{
    return InZeilen(DateiInhaltLesen(Datei));
}
