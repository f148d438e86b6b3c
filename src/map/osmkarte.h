#pragma once
// A whole fetch of the OpenStreetMap map: the address search, the tiles around the point
// fetched side by side, the composed image; with the cache asked first and filled after.
// Reports nothing and touches no window, so it runs on a worker thread.

#include "httpabruf.h"
#include "kartenantwort.h"
#include "osmkacheln.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

// A setting that keeps the service from being asked (no contact, a bad template).
MELVORAD_EXCEPTION(EKartenEinstellung, Exception);

struct TOsmDienst {
    std::string Suche = "https://nominatim.openstreetmap.org/search";
    std::string Kacheln = "https://tile.openstreetmap.org/{z}/{x}/{y}.png";
    // The station's mail or web address, sent in the User-Agent as the public services ask.
    std::string Kontakt;
    std::filesystem::path Speicher; // the cache file; no cache when empty
    std::int64_t SpeicherBytes = std::int64_t(500) * 1024 * 1024;
    // The imported extract (ortsdaten.h), asked before the search service; none when empty.
    std::filesystem::path Ortsdaten;
    bool Hydranten = false; // the water points drawn on the map
    // An Overpass-compatible server asked for the water points of a map the imported data do
    // not cover (with Hydranten only); none when empty.
    std::string Overpass;
};

// The tile level of the page's zoom value: 1 (the home town) gives the close view 16, the
// wider zoom values of other towns lower levels.
int OsmStufe(int Zoomstufe);

// "Melvorad/VERSION (KONTAKT)"; raises EKartenEinstellung for a missing contact or one that
// does not fit into a header.
std::string OsmKennung(const std::string& Kontakt);

// Grenzen with the User-Agent and the schemes of the OpenStreetMap services; raises
// EKartenEinstellung when the settings forbid asking them (no contact, a bad template).
THttpGrenzen OsmGrenzen(const TOsmDienst& Dienst, THttpGrenzen Grenzen);

// Grenzen as the map settings give them; the rest is set by OsmGrenzen.
TKartenAntwort OsmKarteHolen(const TOsmDienst& Dienst, THttpGrenzen Grenzen,
                             const std::string& Anfrage, int Zoomstufe);

// The place of the query, from the cache when it holds it younger than 30 days, else from
// the service (asked in its host's queue; the answer is stored in Auftrag for the writing
// thread, or in Speicher when there is no Auftrag), else the cache's older answer. None
// when the service knows no such place (that answer is kept for a day and not asked again),
// or when Netz forbids asking and the cache lacks it. A failed request without an older
// answer raises. Zusatz says where it came from.
class TKartenspeicher;
struct TSpeicherAuftrag;
std::optional<TOrtsPunkt> OsmSuchen(const TOsmDienst& Dienst, const THttpGrenzen& Grenzen,
                                    const std::string& Anfrage, TKartenspeicher* Speicher,
                                    bool Netz, std::string& Zusatz,
                                    TSpeicherAuftrag* Auftrag = nullptr);
