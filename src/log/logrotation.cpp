/*
 * Frees the base name of a log about to outgrow its limit by shifting the numbered older files up
 * one place. LogRotieren has to run before the append and is told the size of the text to come;
 * nothing here opens or writes a log.
 */
#include "logrotation.h"

#include "common/datei.h"

#include <cerrno>
#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

std::error_code Systemfehler()
{
    return {errno, std::generic_category()};
}

} // namespace

TLogGrenze LogGrenze(std::int32_t MB, std::int32_t Alte)
{
    if (MB <= 0)
        return {};
    // 5 MB gives 5 << 20 = 5242880 bytes; widened first, since from 2048 MB on a 32-bit shift
    // would overflow.
    return {std::uint64_t(MB) << 20, Alte < 0 ? 0 : Alte};
}

fs::path AlterLogName(const fs::path& Datei, int Nummer)
{
    fs::path name = Datei.parent_path() / Datei.stem();
    name += "." + std::to_string(Nummer);
    name += Datei.extension();
    return name;
}

bool LogRotieren(const fs::path& Datei, const TLogGrenze& Grenze, std::uint64_t Dazu,
                 std::error_code& Fehler)
{
    Fehler.clear();
    if (Grenze.Bytes == 0)
        return false;
    const fs::path ziel = LinkZiel(Datei);
    struct stat stand {};
    if (::stat(ziel.c_str(), &stand) != 0 || !S_ISREG(stand.st_mode) || stand.st_size == 0 ||
        std::uint64_t(stand.st_size) + Dazu <= Grenze.Bytes)
        return false;
    // Left over from a larger count: gone up to the first gap.
    for (int n = Grenze.Alte + 1; ::unlink(AlterLogName(ziel, n).c_str()) == 0; ++n) {
    }
    // Highest number first, or a rename would overwrite a file not yet moved: with Alte 3, 2
    // replaces 3, then 1 becomes 2. A gap (ENOENT) is skipped.
    for (int n = Grenze.Alte - 1; n >= 1; --n)
        if (::rename(AlterLogName(ziel, n).c_str(), AlterLogName(ziel, n + 1).c_str()) != 0 &&
            errno != ENOENT) {
            Fehler = Systemfehler();
            return false;
        }
    const int ergebnis = Grenze.Alte > 0 ? ::rename(ziel.c_str(), AlterLogName(ziel, 1).c_str())
                                         : ::unlink(ziel.c_str());
    if (ergebnis != 0) {
        Fehler = Systemfehler();
        return false;
    }
    return true;
}
