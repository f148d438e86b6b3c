/*
 * Takes a file's state from a single stat call and compares two such states field by field, down
 * to the nanosecond; two missing files compare equal.
 */
#include "dateistand.h"

#include <sys/stat.h>

bool TDateiStand::operator==(const TDateiStand& B) const
{
    return Da == B.Da && Geraet == B.Geraet && Knoten == B.Knoten && Groesse == B.Groesse &&
           Geaendert.tv_sec == B.Geaendert.tv_sec && Geaendert.tv_nsec == B.Geaendert.tv_nsec;
}

TDateiStand TDateiStand::Von(const std::filesystem::path& Pfad)
{
    struct stat info {};
    if (::stat(Pfad.c_str(), &info) != 0)
        return {};
    return {true, info.st_dev, info.st_ino, info.st_size, info.st_mtim};
}
