#pragma once
// The alarm archive: every evaluated page is also kept as a PDF in "Archiv/" of the program
// directory, beside the telegram's bytes, so an alarm is on record even when every printer
// failed. A failing archive is reported and never stops an evaluation.

#include "common/melder.h"
#include "common/zeit.h"
#include "intake/tdepesche.h"
#include "seite/tdruck.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

// Writes "yyyy-mm-dd_hh-nn-ss_Nr<number>[_hand][_erneut].pdf" and ".txt" (the telegram,
// Windows-1252) into Verzeichnis, made when missing: "_hand" for a dispatch typed in the entry
// dialog, "_erneut" for a repetition. A name already taken gets "-2", "-3", ... at its end, so
// no record is ever overwritten. Returns the PDF's file name (without the directory). Raises
// EFCreateError when a file cannot be written, and takes back a telegram's file it could not
// write whole; while the archive in Verzeichnis keeps failing (a full disk), only the first
// failure raises, the later ones go to standard error and return an empty name, until an
// alarm is archived there again. Any thread.
std::string Archivieren(TDruck& Seite, const TDepesche& D, bool Erneut, TDateTime Zeit,
                        const std::filesystem::path& Verzeichnis);

// How much of the archive is kept: the alarms of the last Tage days and at most Bytes in all;
// 0 keeps everything.
struct TArchivGrenzen {
    int Tage = 0;
    std::uint64_t Bytes = 0;
    bool Aus() const { return Tage <= 0 && Bytes == 0; }
};

// Deletes the oldest alarms of the archive (their page and telegram together) until it is
// within Grenzen, by the time in their names; the newest alarm always stays, and files of
// other names are never touched. Returns how many alarms went. A file that cannot be deleted
// raises EInOutError once the rest are done.
std::size_t ArchivBegrenzen(const std::filesystem::path& Verzeichnis, const TArchivGrenzen& Grenzen,
                            TDateTime Jetzt);

// One archived alarm, as the check tool lists them: oldest first, "-10" after "-9".
struct TArchivEintrag {
    std::string Name; // the file name without extension
    std::string Telegramm;
    bool HatSeite = false; // the PDF is there
};
std::vector<TArchivEintrag> ArchivLesen(const std::filesystem::path& Verzeichnis);
