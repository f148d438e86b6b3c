/*
 * Eines creates the scratch directory on its first call and returns the same object from then on,
 * so one process works in one directory. Failing to create or write there aborts the run; failing
 * to remove is ignored.
 */
#include "fuzzhilfe.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unistd.h>

TFuzzVerzeichnis::TFuzzVerzeichnis()
{
    const bool shm = ::access("/dev/shm", W_OK) == 0;
    const char* tmp = std::getenv("TMPDIR");
    std::string muster =
        std::string(shm ? "/dev/shm" : (tmp && *tmp ? tmp : "/tmp")) + "/melvorad-fuzz-XXXXXX";
    // mkdtemp replaces the XXXXXX in place, so muster holds the real name afterwards.
    if (!::mkdtemp(muster.data())) {
        std::perror("mkdtemp");
        std::abort();
    }
    m_pfad = muster + "/";
    ::setenv("MELVORAD_DIR", m_pfad.c_str(), 1);
}

TFuzzVerzeichnis::~TFuzzVerzeichnis()
{
    std::error_code fehler;
    std::filesystem::remove_all(m_pfad, fehler);
}

const TFuzzVerzeichnis& TFuzzVerzeichnis::Eines()
{
    static const TFuzzVerzeichnis verzeichnis;
    return verzeichnis;
}

void TFuzzVerzeichnis::Schreiben(const std::string& Name, const std::string& Inhalt) const
{
    std::ofstream datei(Datei(Name), std::ios::binary | std::ios::trunc);
    datei.write(Inhalt.data(), std::streamsize(Inhalt.size()));
    // Flushing before the test makes a failed open or write show up here, before a target reads an
    // incomplete file.
    if (!datei.flush()) {
        std::perror(Datei(Name).c_str());
        std::abort();
    }
}

void TFuzzVerzeichnis::Loeschen(const std::string& Name) const
{
    std::error_code fehler;
    std::filesystem::remove(Datei(Name), fehler);
}

void Sicher(bool Bedingung, const char* Was)
{
    if (Bedingung)
        return;
    std::fprintf(stderr, "Eigenschaft verletzt: %s\n", Was);
    std::abort();
}
