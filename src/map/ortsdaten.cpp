/*
 * Answers address and water point queries from a read-only SQLite file, with the geometry, parsing
 * and text helpers these need. TOrtsdaten opens the file and checks its layout mark; its query
 * methods then each prepare a TAbfrage, which turns SQLite failures into EOrtsdaten. Streets and
 * places are compared by the key from OrtsSchluessel, so the key columns in the file must be
 * formed the same way. Wasserstellen leaves Meter and Richtung unset and promises no order;
 * NachEntfernung fills both and sorts, and has to run before WasserstelleText or WasserstellenJson
 * print them.
 */
#include "ortsdaten.h"

#include "common/text.h"
#include "reference/tortinfo.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <cmath>
#include <limits>
#include <sqlite3.h>

namespace {

constexpr double ErdRadius = 6371008.8; // mean radius, metres
constexpr double Pi = 3.14159265358979323846;

double Bogen(double Grad)
{
    return Grad * Pi / 180.0;
}

// A prepared query of the read-only database; a failure raises EOrtsdaten.
class TAbfrage {
public:
    // When preparing fails, SQLite leaves m_a null, so nothing leaks although the destructor does
    // not run after a throwing constructor.
    TAbfrage(sqlite3* Db, const char* Sql) : m_db(Db)
    {
        if (sqlite3_prepare_v2(Db, Sql, -1, &m_a, nullptr) != SQLITE_OK)
            Fehler();
    }
    ~TAbfrage() { sqlite3_finalize(m_a); }
    TAbfrage(const TAbfrage&) = delete;
    TAbfrage& operator=(const TAbfrage&) = delete;
    // Placeholders count from 1, while the column readers below count from 0. SQLITE_TRANSIENT
    // makes SQLite copy the bytes, so a temporary such as the result of OrtsSchluessel may be
    // passed.
    TAbfrage& Text(int Stelle, const std::string& Wert)
    {
        sqlite3_bind_text(m_a, Stelle, Wert.data(), int(Wert.size()), SQLITE_TRANSIENT);
        return *this;
    }
    TAbfrage& Kommazahl(int Stelle, double Wert)
    {
        sqlite3_bind_double(m_a, Stelle, Wert);
        return *this;
    }
    // True while a row is there to read, false at the end. Anything else raises, a locked file
    // included, so a broken read is never mistaken for an empty result.
    bool Weiter()
    {
        const int code = sqlite3_step(m_a);
        if (code == SQLITE_ROW)
            return true;
        if (code != SQLITE_DONE)
            Fehler();
        return false;
    }
    double Kommazahl(int Spalte) { return sqlite3_column_double(m_a, Spalte); }
    std::int64_t Zahl(int Spalte) { return sqlite3_column_int64(m_a, Spalte); }
    std::string Text(int Spalte)
    {
        // The text is fetched before its length, because fetching may convert the value and the
        // byte count must belong to the converted form. A NULL column becomes an empty string.
        const auto* text = sqlite3_column_text(m_a, Spalte);
        return text ? std::string(reinterpret_cast<const char*>(text),
                                  std::size_t(sqlite3_column_bytes(m_a, Spalte)))
                    : std::string();
    }

private:
    [[noreturn]] void Fehler()
    {
        throw EOrtsdaten(std::string("Ortsdaten (") + OrtsdatenName +
                         ") nicht lesbar: " + sqlite3_errmsg(m_db));
    }
    sqlite3* m_db;
    sqlite3_stmt* m_a = nullptr;
};

const char* ArtKurz(TWasserArt Art)
{
    switch (Art) {
    case TWasserArt::Unterflur:
        return "UH";
    case TWasserArt::Ueberflur:
        return "OH";
    case TWasserArt::Wand:
        return "WH";
    case TWasserArt::Saugstelle:
        return "SST";
    case TWasserArt::Behaelter:
        return "LWB";
    }
    // Reached only by a value outside the enumeration; the switch has no default, so a compiler
    // can warn about a newly added kind.
    return "H";
}

} // namespace

// Great-circle distance in metres by the haversine formula, on a sphere. One degree of latitude
// gives about 111195 m.
double Entfernung(double Breite1, double Laenge1, double Breite2, double Laenge2)
{
    const double db = Bogen(Breite2 - Breite1), dl = Bogen(Laenge2 - Laenge1);
    const double a = std::sin(db / 2) * std::sin(db / 2) + std::cos(Bogen(Breite1)) *
                                                               std::cos(Bogen(Breite2)) *
                                                               std::sin(dl / 2) * std::sin(dl / 2);
    // Rounding can lift the root slightly above 1 for points on opposite sides of the globe, where
    // asin would return NaN.
    return 2 * ErdRadius * std::asin(std::min(1.0, std::sqrt(a)));
}

// Initial bearing from the first point to the second, clockwise from north, from 0 to 360 degrees.
// atan2 yields -90 for due west, which becomes 270. Identical points give 0.
double Richtung(double Breite1, double Laenge1, double Breite2, double Laenge2)
{
    const double b1 = Bogen(Breite1), b2 = Bogen(Breite2), dl = Bogen(Laenge2 - Laenge1);
    const double y = std::sin(dl) * std::cos(b2);
    const double x = std::cos(b1) * std::sin(b2) - std::sin(b1) * std::cos(b2) * std::cos(dl);
    const double grad = std::atan2(y, x) * 180.0 / Pi;
    return grad < 0 ? grad + 360 : grad;
}

std::string Himmelsrichtung(double Grad)
{
    static const char* const Namen[] = {"N", "NO", "O", "SO", "S", "SW", "W", "NW"};
    // Adding half a sector centres each name on its direction: 350 becomes 732.5, then 12.5 after
    // fmod, so sector 0, "N"; 22.5 becomes 45 and is already "NO". The extra 360 keeps small
    // negative angles from giving a negative index.
    const int teil = int(std::floor(std::fmod(Grad + 22.5 + 360.0, 360.0) / 45.0)) % 8;
    return Namen[teil];
}

// Returns false for other values of Emergency and then leaves Art and Kurz untouched.
bool WasserArtLesen(const std::string& Emergency, const std::string& Typ, TWasserArt& Art,
                    std::string& Kurz)
{
    if (Emergency == "fire_hydrant") {
        if (Typ == "pillar") {
            Art = TWasserArt::Ueberflur;
            Kurz = "OH";
        } else if (Typ == "wall" || Typ == "pipe") {
            Art = TWasserArt::Wand;
            Kurz = "WH";
        } else {
            // A hydrant of unknown type is filed as Unterflur too, but its short form stays the
            // neutral "H"; only Kurz tells the two apart.
            Art = TWasserArt::Unterflur;
            Kurz = Typ == "underground" ? "UH" : "H";
        }
    } else if (Emergency == "suction_point") {
        Art = TWasserArt::Saugstelle;
        Kurz = "SST";
    } else if (Emergency == "water_tank") {
        Art = TWasserArt::Behaelter;
        Kurz = "LWB";
    } else if (Emergency == "fire_water_pond") {
        // Shares its kind with the water tank, so "LWT" survives only in Kurz; ArtKurz would
        // answer "LWB" for it.
        Art = TWasserArt::Behaelter;
        Kurz = "LWT";
    } else {
        return false;
    }
    return true;
}

// Reads the first run of digits and ignores the rest: "DN 100" gives 100, "80-100" gives 80.
// Without digits the result is 0, which the output functions treat as unknown.
int DurchmesserLesen(const std::string& Text)
{
    int zahl = 0;
    bool ziffern = false;
    for (const char c : Text) {
        if (c >= '0' && c <= '9') {
            ziffern = true;
            // Stops growing at six digits, so a long run cannot overflow int: "1234567" gives
            // 123456.
            if (zahl < 100000)
                zahl = zahl * 10 + (c - '0');
        } else if (ziffern) {
            break;
        }
    }
    return zahl;
}

// For example "UH 100 · 85 m NO" from a diameter of 100 and 84.6 metres; a diameter of 0 is left
// out.
std::string WasserstelleText(const TWasserstelle& Stelle)
{
    std::string text = Stelle.Kurz;
    if (Stelle.Durchmesser > 0)
        text += " " + std::to_string(Stelle.Durchmesser);
    return text + " \u00B7 " + std::to_string(std::lround(Stelle.Meter)) + " m " + Stelle.Richtung;
}

std::string WasserstellenJson(const std::vector<TWasserstelle>& Stellen)
{
    QJsonArray liste;
    for (const TWasserstelle& s : Stellen) {
        QJsonObject stelle;
        stelle.insert(QStringLiteral("Art"), QString::fromStdString(s.Kurz));
        // An unknown diameter is written as null, so the key is present in every entry.
        stelle.insert(QStringLiteral("Durchmesser"),
                      s.Durchmesser > 0 ? QJsonValue(s.Durchmesser) : QJsonValue());
        // fromStdString expects UTF-8, hence the conversion of Nummer, which is handled as ANSI
        // here.
        stelle.insert(QStringLiteral("Nummer"), QString::fromStdString(AnsiZuUtf8(s.Nummer)));
        // Rounded to one decimal: 12.34 becomes 12.3.
        stelle.insert(QStringLiteral("Meter"), std::round(s.Meter * 10) / 10);
        stelle.insert(QStringLiteral("Richtung"), QString::fromStdString(s.Richtung));
        stelle.insert(QStringLiteral("Breite"), s.Breite);
        stelle.insert(QStringLiteral("Laenge"), s.Laenge);
        stelle.insert(QStringLiteral("Text"), QString::fromStdString(WasserstelleText(s)));
        liste.append(stelle);
    }
    return QJsonDocument(liste).toJson(QJsonDocument::Compact).toStdString();
}

// Blanks go before the endings are tested, so "Lange Str." and "Langestr." meet in one key. The
// replacement passes through Schreibweise as well, which makes the abbreviated and the full
// spelling agree. A change here no longer matches keys already stored in a file.
std::string OrtsSchluessel(const std::string& Name)
{
    std::string schluessel = Schreibweise(Trim(Name));
    schluessel.erase(std::remove(schluessel.begin(), schluessel.end(), ' '), schluessel.end());
    const auto endet = [&](const std::string& Ende) {
        return schluessel.size() >= Ende.size() &&
               schluessel.compare(schluessel.size() - Ende.size(), Ende.size(), Ende) == 0;
    };
    if (endet("str."))
        schluessel.replace(schluessel.size() - 4, 4, Schreibweise(u8"straße"_ansi));
    else if (endet("str"))
        schluessel.replace(schluessel.size() - 3, 3, Schreibweise(u8"straße"_ansi));
    return schluessel;
}

// The destructor does not run when a constructor throws, so each failure after the open call
// closes the connection itself.
TOrtsdaten::TOrtsdaten(const std::filesystem::path& Datei)
{
    std::error_code fehler;
    if (!std::filesystem::is_regular_file(Datei, fehler))
        throw EOrtsdaten(std::string("Ortsdaten fehlen: ") + Datei.native());
    // SQLITE_OPEN_NOMUTEX drops SQLite's own locking of the connection: two threads must not use
    // one object at the same time.
    if (sqlite3_open_v2(Datei.c_str(), &m_db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX,
                        nullptr) != SQLITE_OK) {
        // SQLite usually hands out a connection even when opening fails; it carries the message,
        // which is copied before the close. It is null only when memory ran out.
        const std::string text = m_db ? sqlite3_errmsg(m_db) : "kein Speicher";
        sqlite3_close(m_db);
        throw EOrtsdaten(std::string("Ortsdaten nicht lesbar: ") + text);
    }
    // No waiting for a lock: a busy file raises EOrtsdaten at once.
    sqlite3_busy_timeout(m_db, 0);
    try {
        // Declared inside the try block so that the statement is finalized before the handler
        // closes the connection; sqlite3_close refuses while a statement is still open.
        TAbfrage pruefung(m_db, "SELECT wert FROM meta WHERE schluessel='stand'");
        if (!pruefung.Weiter() || pruefung.Text(0) != "1")
            throw EOrtsdaten(u8"Ortsdaten: unbekannter Stand der Datei, bitte neu einlesen."_ansi);
    } catch (...) {
        sqlite3_close(m_db);
        throw;
    }
}

TOrtsdaten::~TOrtsdaten()
{
    sqlite3_close(m_db);
}

bool TOrtsdaten::Abdeckt(const std::string& Ort)
{
    TAbfrage abfrage(m_db, "SELECT 1 FROM orte WHERE schluessel=?");
    abfrage.Text(1, OrtsSchluessel(Ort));
    return abfrage.Weiter();
}

// Finds the address, or the closest substitute marked Ungefaehr. Nothing is returned only when the
// street has no rows in that place, where the place may match as ort, teil or platz.
std::optional<TAdressTreffer> TOrtsdaten::Suchen(const std::string& StrasseText,
                                                 const std::string& Ort)
{
    const TStrassenText text = StrasseZerlegen(StrasseText);
    const std::string ort = OrtsSchluessel(Ort);
    int nummer = 0;
    char buchstabe = '\0';
    ZerlegeHausnummer(text.Nummer, nummer, buchstabe);
    TAbfrage abfrage(m_db, "SELECT nummer, zusatz, breite, laenge, name, hausnummer FROM adressen "
                           "WHERE strasse=? AND (ort=? OR teil=? OR platz=?)");
    abfrage.Text(1, OrtsSchluessel(text.Name)).Text(2, ort).Text(3, ort).Text(4, ort);
    struct TZeile {
        int Nummer;
        std::string Zusatz;
        double Breite, Laenge;
        std::string Name;
    };
    std::vector<TZeile> zeilen;
    while (abfrage.Weiter())
        zeilen.push_back({int(abfrage.Zahl(0)), abfrage.Text(1), abfrage.Kommazahl(2),
                          abfrage.Kommazahl(3), abfrage.Text(4) + " " + abfrage.Text(5)});
    if (zeilen.empty())
        return std::nullopt;
    const std::string zusatz = buchstabe ? std::string(1, buchstabe) : std::string();
    TAdressTreffer treffer;
    if (nummer > 0) {
        // Same number first, then the nearest; among equals the same letter, then none.
        const TZeile* beste = nullptr;
        long besterAbstand = std::numeric_limits<long>::max();
        for (const TZeile& z : zeilen) {
            if (z.Nummer <= 0)
                continue;
            // The factor 4 keeps the letter's share, at most 2, below a difference of one house
            // number. Asked for 12a: 12a scores 0, 12 scores 1, 12b scores 2, 13a scores 4.
            const long abstand = 4L * std::labs(long(z.Nummer) - nummer) + (z.Zusatz == zusatz ? 0
                                                                            : z.Zusatz.empty() ? 1
                                                                                               : 2);
            // On a tie the row read first stays, for instance between 11 and 13 when 12 is
            // missing.
            if (abstand < besterAbstand) {
                besterAbstand = abstand;
                beste = &z;
            }
        }
        if (beste) {
            treffer.Punkt = {beste->Breite, beste->Laenge, beste->Name + ", " + Ort};
            treffer.Ungefaehr = besterAbstand != 0;
            return treffer;
        }
    }
    // No number, or none known: the address nearest to the middle of the street's ones.
    double b = 0, l = 0;
    for (const TZeile& z : zeilen) {
        b += z.Breite;
        l += z.Laenge;
    }
    // The list was found non-empty above, so this cannot divide by zero.
    b /= double(zeilen.size());
    l /= double(zeilen.size());
    // The mean itself may lie off a curved street, so a real address is chosen. The label then
    // carries the street as asked for, without a house number.
    const TZeile* mitte = &zeilen.front();
    for (const TZeile& z : zeilen)
        if (Entfernung(b, l, z.Breite, z.Laenge) < Entfernung(b, l, mitte->Breite, mitte->Laenge))
            mitte = &z;
    treffer.Punkt = {mitte->Breite, mitte->Laenge, text.Name + ", " + Ort};
    treffer.Ungefaehr = true;
    return treffer;
}

std::vector<TWasserstelle> TOrtsdaten::Wasserstellen(double Sued, double West, double Nord,
                                                     double Ost)
{
    TAbfrage abfrage(m_db, "SELECT w.art, w.kurz, w.durchmesser, w.ref, w.breite, w.laenge "
                           "FROM wasser_index i JOIN wasser w ON w.id=i.id "
                           "WHERE i.max_b>=? AND i.min_b<=? AND i.max_l>=? AND i.min_l<=?");
    // The binding order is south, north, west, east, unlike the parameters. A box counts when it
    // overlaps the rectangle, touching edges included.
    abfrage.Kommazahl(1, Sued).Kommazahl(2, Nord).Kommazahl(3, West).Kommazahl(4, Ost);
    std::vector<TWasserstelle> stellen;
    while (abfrage.Weiter()) {
        TWasserstelle stelle;
        const auto art = abfrage.Zahl(0);
        // A number outside the known kinds must not be cast to the enumeration; it falls back to
        // Unterflur.
        stelle.Art = art >= 0 && art < WasserArten ? TWasserArt(art) : TWasserArt::Unterflur;
        stelle.Kurz = abfrage.Text(1);
        if (stelle.Kurz.empty())
            stelle.Kurz = ArtKurz(stelle.Art);
        // Clamped while still 64 bits wide, since narrowing first could turn a huge value into a
        // plausible one.
        stelle.Durchmesser = int(std::clamp<std::int64_t>(abfrage.Zahl(2), 0, 10000));
        stelle.Nummer = abfrage.Text(3);
        stelle.Breite = abfrage.Kommazahl(4);
        stelle.Laenge = abfrage.Kommazahl(5);
        stellen.push_back(std::move(stelle));
    }
    return stellen;
}

// Looks for addresses first and for water points only when there are none; one hit is enough.
bool TOrtsdaten::HatDatenIm(double Sued, double West, double Nord, double Ost)
{
    for (const char* sql : {"SELECT 1 FROM adressen_index WHERE max_b>=? AND min_b<=? AND "
                            "max_l>=? AND min_l<=? LIMIT 1",
                            "SELECT 1 FROM wasser_index WHERE max_b>=? AND min_b<=? AND "
                            "max_l>=? AND min_l<=? LIMIT 1"}) {
        TAbfrage abfrage(m_db, sql);
        abfrage.Kommazahl(1, Sued).Kommazahl(2, Nord).Kommazahl(3, West).Kommazahl(4, Ost);
        if (abfrage.Weiter())
            return true;
    }
    return false;
}

// The points carry no label, and an unknown place gives an empty list.
std::vector<TOrtsPunkt> TOrtsdaten::AdressenIn(const std::string& Ort)
{
    const std::string ort = OrtsSchluessel(Ort);
    TAbfrage abfrage(m_db, "SELECT breite, laenge FROM adressen WHERE ort=? OR teil=? OR platz=?");
    abfrage.Text(1, ort).Text(2, ort).Text(3, ort);
    std::vector<TOrtsPunkt> punkte;
    while (abfrage.Weiter())
        punkte.push_back({abfrage.Kommazahl(0), abfrage.Kommazahl(1), {}});
    return punkte;
}

// Recomputes both values from the given position, so it can be called again after that position
// changes. The distances must be complete before sorting, and points equally far away keep their
// previous order.
void NachEntfernung(std::vector<TWasserstelle>& Stellen, double Breite, double Laenge)
{
    for (TWasserstelle& s : Stellen) {
        s.Meter = Entfernung(Breite, Laenge, s.Breite, s.Laenge);
        s.Richtung = Himmelsrichtung(Richtung(Breite, Laenge, s.Breite, s.Laenge));
    }
    std::stable_sort(
        Stellen.begin(), Stellen.end(),
        [](const TWasserstelle& A, const TWasserstelle& B) { return A.Meter < B.Meter; });
}
