#pragma once
// Log files bounded on disk: a file that has reached its size is moved aside as
// "<name>.1<ext>" ("DebugLog.1.txt"), the older ones shifted up to "<name>.<Alte><ext>", the
// oldest dropped, and the writer starts a new file. Only renames, so it costs the alarm no
// time and works on a full disk.

#include <cstdint>
#include <filesystem>
#include <system_error>

struct TLogGrenze {
    std::uint64_t Bytes = 0; // 0: the file grows without a bound
    int Alte = 0;            // old files kept beside it; 0: none, the file starts anew
};

// The bound from a size in MB and a count of old files, as the settings give them: a negative
// size means no bound, a negative count none kept.
TLogGrenze LogGrenze(std::int32_t MB, std::int32_t Alte);

// "DebugLog.txt", 2: "DebugLog.2.txt"; a name without extension gets ".2".
std::filesystem::path AlterLogName(const std::filesystem::path& Datei, int Nummer);

// Moves Datei aside when Dazu more bytes would take it past Grenze.Bytes (an empty file
// stays, however big the entry). Old files beyond Grenze.Alte left by a larger count before
// go too. A link is followed, so the link stays and its target is moved. Returns whether it
// moved the file; Fehler is the first rename or delete that failed (the file then stays).
bool LogRotieren(const std::filesystem::path& Datei, const TLogGrenze& Grenze, std::uint64_t Dazu,
                 std::error_code& Fehler);
