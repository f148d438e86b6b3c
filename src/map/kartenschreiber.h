#pragma once
// The cache's writing thread: what a fetch brought (tiles, search answers, the tiles it used)
// is written and the cache trimmed here, one job after the other, after the fetch has handed
// its map on; so no lock of another process, no full disk and no trimming of a large cache
// stands between the tiles and the page. Until a job is written its tiles and answers are
// served from memory. One thread for the process, running at a lower priority; any thread
// may hand in jobs.

#include "kartenspeicher.h"

#include <chrono>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// How long the writing thread waits for another process's write lock before it gives up
// on a job (the tiles are then only not stored).
inline constexpr int SchreibWarteMs = 10000;

struct TSpeicherAuftrag {
    std::filesystem::path Datei;
    std::int64_t MaxBytes = 0;
    std::time_t Zeit = 0; // when the fetch ran
    std::vector<TKachel> Benutzt;
    std::vector<std::pair<TKachel, std::string>> Kacheln;
    // Search answers; none: the service knew no such place.
    std::vector<std::pair<std::string, std::optional<TOrtsPunkt>>> Suchen;
};

// Queues the job; returns at once.
void SpeicherAuftragGeben(TSpeicherAuftrag Auftrag);

// The tile or search answer of a job not yet written to the file.
std::optional<std::string> AusstehendeKachel(const std::filesystem::path& Datei,
                                             const TKachel& Kachel);
std::optional<std::optional<TOrtsPunkt>> AusstehendeSuche(const std::filesystem::path& Datei,
                                                          const std::string& Anfrage);

// Waits until every job handed in so far is written and the file is closed; false when Frist
// ran out first. For the check tool before it ends, and for tests.
bool KartenspeicherAbwarten(std::chrono::milliseconds Frist);

// The reports of the writing thread not yet handed on (a cache that cannot be written,
// once per process); the next fetch reports them.
std::vector<std::exception_ptr> SchreiberMeldungen();
