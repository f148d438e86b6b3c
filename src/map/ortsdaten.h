#pragma once
// The district's addresses and water points, imported from an OpenStreetMap extract into
// "Ortsdaten.sqlite" beside the map cache (SQLite, R*Tree indexes). A map fetch asks it
// before any network request, read-only and without waiting for a lock; anything wrong with
// the file only means no offline data for this fetch.

#include "common/fehler.h"
#include "osmsuche.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

struct sqlite3;

// The database cannot be read or written (damaged, missing, full disk).
MELVORAD_EXCEPTION(EOrtsdaten, Exception);

inline constexpr const char* OrtsdatenName = "Ortsdaten.sqlite";

// The kinds of water point, in the order of the legend.
enum class TWasserArt : int {
    Unterflur = 0, // fire_hydrant:type=underground, and a hydrant of unknown type
    Ueberflur = 1, // pillar
    Wand = 2,      // wall, pipe
    Saugstelle = 3,
    Behaelter = 4, // water_tank, fire_water_pond
};
inline constexpr int WasserArten = 5;

struct TWasserstelle {
    TWasserArt Art = TWasserArt::Unterflur;
    std::string Kurz;    // "UH", "OH", "WH", "H" (type unknown), "SST", "LWB", "LWT"
    int Durchmesser = 0; // mm; 0 when unknown
    std::string Nummer;  // ref, Windows-1252
    double Breite = 0, Laenge = 0;
    // Filled by WasserstellenUm: metres from the point and the compass direction ("NO").
    double Meter = 0;
    std::string Richtung;
};

// The kind and short name of a point by its emergency tag and fire_hydrant:type; false for
// an emergency value that is no water point. Shared by the import and the online source.
bool WasserArtLesen(const std::string& Emergency, const std::string& Typ, TWasserArt& Art,
                    std::string& Kurz);
// The millimetres of a diameter tag ("DN150", "100 mm"): its first number; 0 without one.
int DurchmesserLesen(const std::string& Text);

// "UH 100 · 45 m NO" (UTF-8), as the map box and the monitor show it.
std::string WasserstelleText(const TWasserstelle& Stelle);

// The list as JSON (UTF-8), nearest first: [{"Art", "Durchmesser" (null when unknown),
// "Nummer", "Meter" (to 0.1 m), "Richtung", "Breite", "Laenge", "Text"}].
std::string WasserstellenJson(const std::vector<TWasserstelle>& Stellen);

// The great-circle distance in metres and the bearing in degrees (0 north, clockwise).
double Entfernung(double Breite1, double Laenge1, double Breite2, double Laenge2);
double Richtung(double Breite1, double Laenge1, double Breite2, double Laenge2);
// "N", "NO", "O", "SO", "S", "SW", "W", "NW".
std::string Himmelsrichtung(double Grad);

// The key streets and towns are compared by: the place table's spelling rules, and a
// trailing "str." or "str" read as "straße". Windows-1252.
std::string OrtsSchluessel(const std::string& Name);

// A found address: the point and whether it is only near the asked one (house number not
// found, or none given: the nearest known number, or the middle of the street).
struct TAdressTreffer {
    TOrtsPunkt Punkt;
    bool Ungefaehr = false;
};

class TOrtsdaten {
public:
    // Opens the file read-only; raises EOrtsdaten when it is missing or cannot be read.
    explicit TOrtsdaten(const std::filesystem::path& Datei);
    ~TOrtsdaten();
    TOrtsdaten(const TOrtsdaten&) = delete;
    TOrtsdaten& operator=(const TOrtsdaten&) = delete;

    // Whether any address lies in the town (addr:city, addr:suburb or addr:place).
    bool Abdeckt(const std::string& Ort);
    // The address "Straße Nummer" in the town; none when the street is unknown there.
    std::optional<TAdressTreffer> Suchen(const std::string& StrasseText, const std::string& Ort);
    // The water points inside the rectangle.
    std::vector<TWasserstelle> Wasserstellen(double Sued, double West, double Nord, double Ost);
    // Whether the data hold any address or water point inside the rectangle: then the
    // extract covers it, and its water points there are all there are.
    bool HatDatenIm(double Sued, double West, double Nord, double Ost);
    // The points of every address of the town, for pre-fetching tiles.
    std::vector<TOrtsPunkt> AdressenIn(const std::string& Ort);

private:
    sqlite3* m_db = nullptr;
};

// Water points sorted by distance from the point, with Meter and Richtung filled.
void NachEntfernung(std::vector<TWasserstelle>& Stellen, double Breite, double Laenge);

// What an import found.
struct TEinleseBilanz {
    std::int64_t Adressen = 0;
    std::int64_t Gebaeude = 0; // of them from building outlines
    std::int64_t Wasserstellen[WasserArten] = {};
    std::int64_t Orte = 0;
    double Sekunden = 0;
    std::int64_t Bytes = 0;
};

// Reads the extract (.osm.pbf, .osm, .osm.bz2, .osm.gz) into a new database and puts it in
// place of Ziel at once; a fetch meanwhile reads the old one. Fortschritt gets 0..100. An
// unreadable or cut-off extract, or one without any address or water point, raises
// EOrtsdaten and leaves Ziel as it was; so does an import into Ziel while another runs
// (the lock file Ziel + ".sperre" names the running one).
TEinleseBilanz OsmEinlesen(const std::filesystem::path& Auszug, const std::filesystem::path& Ziel,
                           void (*Fortschritt)(int Prozent) = nullptr);
