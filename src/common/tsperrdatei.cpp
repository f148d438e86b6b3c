/*
 * Takes an flock on the file and keeps the descriptor in m_datei; the lock lasts as long as that
 * stays open. Nehmen writes the pid only after locking, and Halter reads it back without a lock.
 */
#include "tsperrdatei.h"

#include "fehler.h"
#include "text.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

TSperrdatei::TSperrdatei(std::filesystem::path Pfad) : m_pfad(std::move(Pfad)) {}

bool TSperrdatei::Nehmen()
{
    if (m_datei)
        return true;
    std::error_code fehler;
    // Opened without O_TRUNC, since the file may still hold the pid of the process that has the
    // lock. On either failure below, the local descriptor closes and m_datei stays empty.
    TDeskriptor datei = DateiOeffnen(m_pfad, O_RDWR | O_CREAT, fehler, 0644);
    if (fehler)
        throw EFCreateError("Datei \"" + PfadText(m_pfad) +
                            "\" kann nicht erstellt werden: " + SystemGrund(fehler.value()));
    if (const std::error_code gesperrt = datei.Sperren()) {
        if (gesperrt.value() == EBUSY)
            return false;
        throw EFCreateError("Datei \"" + PfadText(m_pfad) +
                            "\" kann nicht gesperrt werden: " + SystemGrund(gesperrt.value()));
    }
    m_datei = std::move(datei);
    // Written over the old pid before the rest is cut, so a reader never finds it empty.
    const std::string pid = std::to_string(::getpid()) + "\n";
    if (::pwrite(m_datei.Fd(), pid.data(), pid.size(), 0) == ssize_t(pid.size()))
        (void)::ftruncate(m_datei.Fd(), off_t(pid.size()));
    return true;
}

pid_t TSperrdatei::Halter() const
{
    std::error_code fehler;
    const std::string inhalt = DateiLesen(m_pfad, fehler);
    char* ende = nullptr;
    // "4711\n" gives 4711; an unreadable file, text without a leading number or a value below 1
    // gives 0.
    const long pid = std::strtol(inhalt.c_str(), &ende, 10);
    return ende != inhalt.c_str() && pid > 0 ? pid_t(pid) : 0;
}
