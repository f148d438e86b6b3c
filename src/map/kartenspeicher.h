#pragma once
// The map cache "Kartenspeicher.mbtiles": an MBTiles file (SQLite) with the tiles every fetch
// brought, plus the places the address search found. It keeps maps coming when the network
// does not: a fetch looks here first. Bounded in size by trimming the least recently used
// tiles. The cache never costs a map: a file that cannot be read is moved aside and a new one
// started, and any other trouble only means no cache for this fetch.

#include "common/fehler.h"
#include "osmkacheln.h"
#include "osmsuche.h"

#include <cstdint>
#include <ctime>
#include <exception>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

struct sqlite3;

// The cache was damaged, or cannot be had at all.
MELVORAD_EXCEPTION(EKartenspeicher, Exception);

inline constexpr const char* KartenspeicherName = "Kartenspeicher.mbtiles";
// Older entries are fetched again when the network is there, and used when it is not.
inline constexpr std::time_t SpeicherAlter = 30 * 24 * 60 * 60;

class TKartenspeicher {
public:
    // Opens or makes the file. A damaged one is moved aside (".defekt") and a new one made;
    // that report, or the one of a cache that cannot be had (then Offen() is false), goes to
    // Hinweise. Never raises.
    TKartenspeicher(std::filesystem::path Datei, std::int64_t MaxBytes,
                    std::vector<std::exception_ptr>& Hinweise);
    ~TKartenspeicher();
    TKartenspeicher(const TKartenspeicher&) = delete;
    TKartenspeicher& operator=(const TKartenspeicher&) = delete;

    bool Offen() const { return m_db != nullptr; }

    struct TEintrag {
        std::string Daten;
        bool Alt = false; // older than SpeicherAlter
    };
    // The tile; none when the cache lacks it.
    std::optional<TEintrag> Kachel(const TKachel& Kachel);
    // Marks the tiles as used now, in one transaction.
    void Benutzt(const std::vector<TKachel>& Kacheln);
    // Stores the tiles (fetched now) in one transaction, then trims to the size bound.
    void KachelnSpeichern(const std::vector<std::pair<TKachel, std::string>>& Kacheln);
    // Whether the cache holds the tile younger than SpeicherAlter.
    bool HatFrisch(const TKachel& Kachel);

    struct TOrt {
        TOrtsPunkt Punkt;
        bool Alt = false;
    };
    // The place found for the query before, marked as used now.
    std::optional<TOrt> Suche(const std::string& Anfrage);
    void SucheSpeichern(const std::string& Anfrage, const TOrtsPunkt& Punkt);

    // The bytes the file's pages hold (the size bound's measure).
    std::int64_t Belegt();

    // Now, as the entries' times count it; a test may set it.
    std::time_t Jetzt = 0;

private:
    void Oeffnen();
    void Beiseitelegen();
    void Stutzen();
    template <typename F> void Sicher(F&& Aufgabe);

    std::filesystem::path m_datei;
    std::int64_t m_maxBytes;
    std::vector<std::exception_ptr>& m_hinweise;
    sqlite3* m_db = nullptr;
};
