#include "tsperrdatei.h"

#include "fehler.h"
#include "text.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <string_view>
#include <sys/file.h>
#include <unistd.h>

TSperrdatei::TSperrdatei(std::string Pfad) : m_pfad(std::move(Pfad)) {}

TSperrdatei::~TSperrdatei()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

bool TSperrdatei::Nehmen()
{
    if (m_fd >= 0)
        return true;
    // Close-on-exec: a started helper program must not keep the lock after we end.
    const int fd = ::open(m_pfad.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0)
        throw EFCreateError("Datei \"" + PfadText(m_pfad) +
                            "\" kann nicht erstellt werden: " + SystemGrund(errno));
    int ergebnis = 0;
    do
        ergebnis = ::flock(fd, LOCK_EX | LOCK_NB);
    while (ergebnis != 0 && errno == EINTR);
    if (ergebnis != 0) {
        const int fehler = errno;
        ::close(fd);
        if (fehler == EWOULDBLOCK)
            return false;
        throw EFCreateError("Datei \"" + PfadText(m_pfad) +
                            "\" kann nicht gesperrt werden: " + SystemGrund(fehler));
    }
    m_fd = fd;
    // Written over the old pid before the rest is cut, so a reader never finds it empty.
    const std::string pid = std::to_string(::getpid()) + "\n";
    if (::pwrite(m_fd, pid.data(), pid.size(), 0) == ssize_t(pid.size()))
        (void)::ftruncate(m_fd, off_t(pid.size()));
    return true;
}

pid_t TSperrdatei::Halter() const
{
    const int fd = ::open(m_pfad.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return 0;
    char puffer[32] = {};
    const ssize_t n = ::read(fd, puffer, sizeof puffer - 1);
    ::close(fd);
    if (n <= 0)
        return 0;
    char* ende = nullptr;
    const long pid = std::strtol(puffer, &ende, 10);
    return ende != puffer && pid > 0 ? pid_t(pid) : 0;
}
