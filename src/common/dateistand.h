#pragma once
// What tells a file's content apart without reading it: gone, replaced (device and inode),
// written (size and time of the last change). Used to notice a table changed on disk and a
// trace dump that was left as it was.

#include <filesystem>
#include <sys/types.h>
#include <time.h>

struct TDateiStand {
    bool Da = false; // the file exists
    dev_t Geraet = 0;
    ino_t Knoten = 0;
    off_t Groesse = 0;
    timespec Geaendert{};

    bool operator==(const TDateiStand& B) const;
    // The file as it is now; a file that cannot be looked at counts as gone.
    static TDateiStand Von(const std::filesystem::path& Pfad);
};
