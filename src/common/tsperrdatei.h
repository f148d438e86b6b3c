#pragma once
// A lock file held for as long as this process lives: an exclusive flock on an open file,
// so the kernel lets go when the process ends, however it ends, and no stale lock is ever
// left behind. The holder's pid stands in the file, so a second process can name it.

#include "datei.h"

#include <sys/types.h>

class TSperrdatei {
public:
    explicit TSperrdatei(std::filesystem::path Pfad);

    const std::filesystem::path& Pfad() const { return m_pfad; }

    // True when this process holds the lock now; false when another one holds it. Raises
    // EFCreateError when the file cannot be opened or made.
    bool Nehmen();
    // The pid written by the process that holds the lock; 0 when it cannot be read.
    pid_t Halter() const;

private:
    std::filesystem::path m_pfad;
    TDeskriptor m_datei;
};
