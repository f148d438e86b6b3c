#pragma once
// The map cache "Kartenspeicher.mbtiles": an MBTiles file (SQLite) with the tiles every fetch
// brought, plus the places the address search found. It keeps maps coming when the network
// does not: a fetch looks here first. Bounded in size by trimming the least recently used
// tiles. The cache never costs a map: a file that cannot be read is moved aside and a new one
// started, and any other trouble only means no cache for this fetch. A fetch only reads it
// (without waiting for any lock); its writes go to the cache's writing thread
// (kartenschreiber.h).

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
// The share of KartenspeicherMB that the cache's tiles fill before the oldest are trimmed.
inline constexpr double SpeicherNutzbar = 0.85;
// A place the search service did not know is not asked for again for this long.
inline constexpr std::time_t NichtGefundenAlter = 24 * 60 * 60;

// How a cache is opened: for writing (the writing thread, the check tool's seeding), which
// makes the file, brings it to this layout and waits up to WarteMs for another writer; or
// for reading during a fetch: read-only, no lock waited for, nothing changed (a file that
// cannot be written, on a full disk or in a read-only directory, is read all the same).
enum class TSpeicherZugang { Schreiben, Lesen };

class TKartenspeicher {
public:
    // Opens or makes the file. A damaged one is moved aside (".defekt") and a new one made;
    // that report, or the one of a cache that cannot be had (then Offen() is false), goes to
    // Hinweise. Never raises.
    TKartenspeicher(std::filesystem::path Datei, std::int64_t MaxBytes,
                    std::vector<std::exception_ptr>& Hinweise,
                    TSpeicherZugang Zugang = TSpeicherZugang::Schreiben, int WarteMs = 250);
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
    // Stores the tiles (fetched now) in one transaction, then trims to the size bound. False
    // when they could not be stored.
    bool KachelnSpeichern(const std::vector<std::pair<TKachel, std::string>>& Kacheln);
    // Whether the cache holds the tile younger than SpeicherAlter.
    bool HatFrisch(const TKachel& Kachel);

    // The columns and rows of a rectangle of tiles at one level (XYZ rows).
    struct TBereich {
        int Z = 0;
        int X0 = 0, X1 = 0, Y0 = 0, Y1 = 0;
    };
    // The tiles of the rectangle that the cache holds younger than SpeicherAlter.
    std::vector<TKachel> FrischeIm(const TBereich& Bereich);
    // Marks the tiles of the rectangle that the cache holds as used now.
    void BereichBenutzt(const TBereich& Bereich);
    // Trimming leaves tiles used at or after this time alone (a seeding run's own).
    std::time_t SchutzAb = 0;

    struct TOrt {
        TOrtsPunkt Punkt;
        bool Alt = false;
        bool Gefunden = true; // false: the service knew no such place (then Punkt is empty)
    };
    // The answer to the query before: a place, or that there was none. Marked as used now
    // when the cache is open for writing.
    std::optional<TOrt> Suche(const std::string& Anfrage);
    // Punkt none: the service knew no such place.
    void SucheSpeichern(const std::string& Anfrage, const std::optional<TOrtsPunkt>& Punkt);

    // The bytes of the cache's files (with the journal) as the directory shows them: the
    // size bound's measure.
    std::int64_t Belegt();

    // Now, as the entries' times count it; a test may set it.
    std::time_t Jetzt = 0;

private:
    void Oeffnen();
    void LesendOeffnen();
    int LesendVersuchen(bool Unveraenderlich);
    void Einrichten();
    void Beiseitelegen();
    void Stutzen();
    void Verkleinern();
    std::int64_t Genutzt();
    template <typename F> bool Sicher(F&& Aufgabe);

    std::filesystem::path m_datei;
    std::int64_t m_maxBytes;
    std::vector<std::exception_ptr>& m_hinweise;
    TSpeicherZugang m_zugang;
    int m_warteMs;
    // Whether tiles carry our times: a file of another tool read before the writing thread
    // has added them lacks them; its tiles count as fresh.
    bool m_mitZeiten = true;
    // Opened as unchangeable (no locks): a seemingly damaged page is not taken as damage.
    bool m_ohneSperren = false;
    sqlite3* m_db = nullptr;
};
