#include "kartenspeicher.h"

#include "common/text.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <sqlite3.h>
#include <sys/resource.h>
#include <utility>

namespace {

constexpr int SchemaStand = 1;
// Trimming begins above this share of the bound and goes down to the second, so that not
// every fetch trims and the files stay inside the bound once the journal is folded in.
constexpr double StutzenAb = 0.95;
constexpr double StutzenBis = SpeicherNutzbar;

// An SQLite failure inside the cache; it never leaves this file.
struct TSqlFehler {
    // Mostly an extended SQLite code, so comparisons with the primary codes mask it with 0xFF
    // first.
    int Code;
    std::string Text;
};

// SQLite's message, with the reason in German where the system's error says more: a write
// past a file-size limit or onto a full disk is only an "I/O error" to SQLite.
std::string SqlText(sqlite3* Db)
{
    std::string text = sqlite3_errmsg(Db);
    switch (sqlite3_system_errno(Db)) {
    case EFBIG:
        text += u8", Dateigrößengrenze erreicht (ulimit -f)"_ansi;
        break;
    case ENOSPC:
        text += u8", Datenträger voll"_ansi;
        break;
    case EROFS:
    case EACCES:
    case EPERM:
        text += ", keine Schreibrechte";
        break;
    default: {
        // A write cut short at the limit leaves no error number; the limit tells.
        rlimit grenze{};
        const int grund = sqlite3_extended_errcode(Db) & 0xFF;
        if ((grund == SQLITE_IOERR || grund == SQLITE_FULL) &&
            getrlimit(RLIMIT_FSIZE, &grenze) == 0 && grenze.rlim_cur != RLIM_INFINITY)
            text += u8", Dateigrößengrenze erreicht ("_ansi +
                    std::to_string(grenze.rlim_cur / 1024) + " kB, ulimit -f)";
        break;
    }
    }
    return text;
}

bool Beschaedigt(int Code)
{
    // The low byte of an extended code is its primary code: SQLITE_CORRUPT_INDEX is 779, and 779 &
    // 0xFF gives 11, SQLITE_CORRUPT.
    const int grund = Code & 0xFF;
    return grund == SQLITE_CORRUPT || grund == SQLITE_NOTADB || grund == SQLITE_FORMAT;
}

class TAnweisung {
public:
    TAnweisung(sqlite3* Db, const char* Sql) : m_db(Db)
    {
        // When this throws, the destructor does not run; nothing leaks, since SQLite leaves the
        // statement null after a failed prepare.
        if (const int code = sqlite3_prepare_v2(Db, Sql, -1, &m_anweisung, nullptr); code)
            Fehler(code);
    }
    ~TAnweisung() { sqlite3_finalize(m_anweisung); }
    TAnweisung(const TAnweisung&) = delete;
    TAnweisung& operator=(const TAnweisung&) = delete;

    TAnweisung& Zahl(int Stelle, std::int64_t Wert)
    {
        sqlite3_bind_int64(m_anweisung, Stelle, Wert);
        return *this;
    }
    TAnweisung& Kommazahl(int Stelle, double Wert)
    {
        sqlite3_bind_double(m_anweisung, Stelle, Wert);
        return *this;
    }
    TAnweisung& Text(int Stelle, const std::string& Wert)
    {
        // SQLITE_TRANSIENT has SQLite copy the bytes at once. Callers bind temporaries such as the
        // result of AnsiZuUtf8, which are gone before the statement runs.
        sqlite3_bind_text(m_anweisung, Stelle, Wert.data(), int(Wert.size()), SQLITE_TRANSIENT);
        return *this;
    }
    TAnweisung& Blob(int Stelle, const std::string& Wert)
    {
        sqlite3_bind_blob(m_anweisung, Stelle, Wert.data(), int(Wert.size()), SQLITE_TRANSIENT);
        return *this;
    }
    // True while there is a row.
    bool Schritt()
    {
        const int code = sqlite3_step(m_anweisung);
        if (code == SQLITE_ROW)
            return true;
        if (code != SQLITE_DONE)
            Fehler(code);
        // The reset ends the statement's read and lets it run again with new values. A caller that
        // wants one row therefore calls Schritt a second time: that call finds no further row and
        // gets here.
        sqlite3_reset(m_anweisung);
        return false;
    }
    void Ausfuehren()
    {
        while (Schritt()) {
        }
    }
    std::int64_t ZahlSpalte(int Spalte) const { return sqlite3_column_int64(m_anweisung, Spalte); }
    double KommaSpalte(int Spalte) const { return sqlite3_column_double(m_anweisung, Spalte); }
    std::string TextSpalte(int Spalte) const
    {
        // The pointer is null for NULL and for a blob of no bytes; both become an empty string.
        // The length is asked after the pointer, so that it belongs to the same form of the value.
        const auto* daten = static_cast<const char*>(sqlite3_column_blob(m_anweisung, Spalte));
        return daten ? std::string(daten, std::size_t(sqlite3_column_bytes(m_anweisung, Spalte)))
                     : std::string();
    }

private:
    [[noreturn]] void Fehler(int Code) const
    {
        throw TSqlFehler{sqlite3_extended_errcode(m_db), SqlText(m_db)};
    }

    sqlite3* m_db;
    sqlite3_stmt* m_anweisung = nullptr;
};

void Sql(sqlite3* Db, const char* Text)
{
    char* meldung = nullptr;
    if (sqlite3_exec(Db, Text, nullptr, nullptr, &meldung) != SQLITE_OK) {
        TSqlFehler fehler{sqlite3_extended_errcode(Db), SqlText(Db)};
        sqlite3_free(meldung);
        throw fehler;
    }
}

// The MBTiles layout (metadata, tiles with TMS rows) that map tools read, with the times a
// tile was fetched and last used beside it, and the search results (a place the service did
// not know has no coordinates).
constexpr const char* Schema = R"(
BEGIN;
CREATE TABLE IF NOT EXISTS metadata (name TEXT, value TEXT);
CREATE UNIQUE INDEX IF NOT EXISTS metadata_name ON metadata (name);
CREATE TABLE IF NOT EXISTS tiles (zoom_level INTEGER, tile_column INTEGER, tile_row INTEGER,
    tile_data BLOB, geholt INTEGER, benutzt INTEGER);
CREATE UNIQUE INDEX IF NOT EXISTS tile_index ON tiles (zoom_level, tile_column, tile_row);
CREATE INDEX IF NOT EXISTS tiles_benutzt ON tiles (benutzt);
CREATE TABLE IF NOT EXISTS suche (anfrage TEXT PRIMARY KEY, breite REAL, laenge REAL, name TEXT,
    geholt INTEGER, benutzt INTEGER);
INSERT OR IGNORE INTO metadata VALUES ('name', 'Melvorad Kartenspeicher'), ('format', 'png'),
    ('type', 'baselayer'), ('version', '1'), ('minzoom', '0'), ('maxzoom', '19'),
    ('attribution', '© OpenStreetMap-Mitwirkende');
SELECT geholt, benutzt FROM tiles LIMIT 0;
SELECT anfrage, breite, laenge, name, geholt, benutzt FROM suche LIMIT 0;
PRAGMA user_version = 1;
COMMIT;
)";

// XYZ counts rows from the north, TMS from the south. At level 3 there are 8 rows, so row 2 is
// stored as 8 - 1 - 2 = 5. Reads and writes both have to go through here, or they miss each
// other's tiles.
int TmsReihe(const TKachel& Kachel)
{
    return (1 << Kachel.Z) - 1 - Kachel.Y;
}

// A cache that cannot be had at all is reported once per process, not at every alarm; so is
// one that cannot be written (a full disk, a file-size limit).
std::atomic<bool> UnerreichbarGemeldet{false};
std::atomic<bool> SchreibfehlerGemeldet{false};

std::int64_t EineZahl(sqlite3* Db, const char* Abfrage)
{
    TAnweisung lesen(Db, Abfrage);
    if (!lesen.Schritt())
        return 0;
    const std::int64_t zahl = lesen.ZahlSpalte(0);
    lesen.Schritt();
    return zahl;
}

bool HatSpalte(sqlite3* Db, const char* Tabelle, const char* Spalte)
{
    return sqlite3_table_column_metadata(Db, nullptr, Tabelle, Spalte, nullptr, nullptr, nullptr,
                                         nullptr, nullptr) == SQLITE_OK;
}

// A file another map tool made fits when its tables are those of MBTiles; raster tiles only.
bool MbtilesPasst(sqlite3* Db)
{
    for (const char* spalte : {"zoom_level", "tile_column", "tile_row", "tile_data"})
        if (!HatSpalte(Db, "tiles", spalte))
            return false;
    if (!HatSpalte(Db, "metadata", "name") || !HatSpalte(Db, "metadata", "value"))
        return false;
    TAnweisung art(Db, "SELECT type FROM sqlite_master WHERE name = 'tiles'");
    if (!art.Schritt() || art.TextSpalte(0) != "table")
        return false;
    art.Schritt();
    TAnweisung format(Db, "SELECT value FROM metadata WHERE name = 'format'");
    const std::string wert = format.Schritt() ? format.TextSpalte(0) : "png";
    return wert == "png" || wert == "jpg" || wert == "jpeg" || wert == "webp";
}

// The file as an SQLite URI, so that it can be opened with options.
std::string DateiUri(const std::filesystem::path& Datei, const char* Optionen)
{
    return "file:" + ProzentKodiert(Datei.native(), "-._~/", TLeerzeichen::Prozent) + "?" +
           Optionen;
}

} // namespace

TKartenspeicher::TKartenspeicher(std::filesystem::path Datei, std::int64_t MaxBytes,
                                 std::vector<std::exception_ptr>& Hinweise, TSpeicherZugang Zugang,
                                 int WarteMs)
    : Jetzt(std::time(nullptr)), m_datei(std::move(Datei)), m_maxBytes(MaxBytes),
      m_hinweise(Hinweise), m_zugang(Zugang), m_warteMs(WarteMs)
{
    try {
        if (m_zugang == TSpeicherZugang::Lesen)
            LesendOeffnen();
        else
            Oeffnen();
    } catch (const TSqlFehler& E) {
        if (Beschaedigt(E.Code) || (E.Code & 0xFF) == SQLITE_ERROR) {
            Beiseitelegen();
            return;
        }
        sqlite3_close(std::exchange(m_db, nullptr));
        // Only the writing thread gets here: the file cannot be made or written.
        if ((E.Code & 0xFF) != SQLITE_BUSY && !UnerreichbarGemeldet.exchange(true))
            m_hinweise.push_back(std::make_exception_ptr(
                EKartenspeicher("Der Kartenspeicher " + PfadText(m_datei) +
                                u8" kann nicht angelegt oder geschrieben werden ("_ansi + E.Text +
                                u8"); neue Kacheln und Adressen werden nicht gespeichert."_ansi)));
    }
}

TKartenspeicher::~TKartenspeicher()
{
    sqlite3_close(m_db);
}

void TKartenspeicher::Oeffnen()
{
    const int code =
        sqlite3_open_v2(m_datei.c_str(), &m_db,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (code != SQLITE_OK)
        throw TSqlFehler{code, m_db ? sqlite3_errmsg(m_db) : sqlite3_errstr(code)};
    sqlite3_busy_timeout(m_db, m_warteMs);
    // A cache may lose its last moments in a power cut; no alarm waits for the disk.
    Sql(m_db, "PRAGMA synchronous = NORMAL");
    Einrichten();
}

// Brings the file to this cache's layout: a new one, one of an older run, or a valid MBTiles
// file of another tool (its tiles count as fetched now). A file that is none of these fails
// with SQLITE_ERROR and is moved aside.
void TKartenspeicher::Einrichten()
{
    if (EineZahl(m_db, "PRAGMA user_version") != SchemaStand) {
        const bool leer = EineZahl(m_db, "SELECT count(*) FROM sqlite_master") == 0;
        if (leer) {
            // Freed pages go back to the file system, so the file shrinks when trimmed.
            Sql(m_db, "PRAGMA auto_vacuum = INCREMENTAL");
        } else if (MbtilesPasst(m_db)) {
            Sql(m_db, "BEGIN IMMEDIATE");
            for (const char* spalte : {"geholt", "benutzt"})
                if (!HatSpalte(m_db, "tiles", spalte))
                    Sql(m_db, (std::string("ALTER TABLE tiles ADD COLUMN ") + spalte + " INTEGER")
                                  .c_str());
            TAnweisung(m_db, "UPDATE tiles SET geholt = coalesce(geholt, ?1), "
                             "benutzt = coalesce(benutzt, ?1)")
                .Zahl(1, Jetzt)
                .Ausfuehren();
            Sql(m_db, "COMMIT");
        }
        // A file of another kind fails here and stays as it was until it is moved aside.
        Sql(m_db, Schema);
    }
    // Readers go on while a filling run writes.
    Sql(m_db, "PRAGMA journal_mode = WAL");
    // A file that does not give pages back (of an older run, of another tool) is rebuilt
    // once, so that the size bound holds for the file itself.
    if (EineZahl(m_db, "PRAGMA auto_vacuum") != 2) {
        Sql(m_db, "PRAGMA auto_vacuum = INCREMENTAL");
        Sql(m_db, "VACUUM");
    }
}

// For a fetch: read-only and without waiting. A file that cannot be opened for reading as
// usual (its directory is read-only, the disk is full) is opened as unchangeable, so the
// known addresses still get their maps.
void TKartenspeicher::LesendOeffnen()
{
    std::error_code fehler;
    if (!std::filesystem::exists(m_datei, fehler))
        return; // the writing thread makes it
    const auto belegt = [](int Code) {
        return (Code & 0xFF) == SQLITE_BUSY || (Code & 0xFF) == SQLITE_LOCKED;
    };
    // Once more at once when busy: the writing thread may be opening or closing the file.
    int code = LesendVersuchen(false);
    if (belegt(code))
        code = LesendVersuchen(false);
    if (code != SQLITE_OK && !belegt(code))
        code = LesendVersuchen(true);
    // Busy, or not readable now: this fetch goes without; the writing thread reports a cache
    // that cannot be had.
    if (code != SQLITE_OK)
        sqlite3_close(std::exchange(m_db, nullptr));
}

// SQLITE_OK when the file is open and readable. A damaged file raises, unless read as
// unchangeable (without locks a file being written may look damaged: it is left alone).
int TKartenspeicher::LesendVersuchen(bool Unveraenderlich)
{
    sqlite3_close(std::exchange(m_db, nullptr));
    const int offen = sqlite3_open_v2(
        DateiUri(m_datei, Unveraenderlich ? "immutable=1" : "mode=ro").c_str(), &m_db,
        SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX, nullptr);
    if (offen != SQLITE_OK)
        return offen;
    sqlite3_busy_timeout(m_db, 0);
    try {
        if (EineZahl(m_db, "PRAGMA user_version") != SchemaStand) {
            // Being made by the writing thread right now: no cache this time.
            if (EineZahl(m_db, "SELECT count(*) FROM sqlite_master") == 0)
                return SQLITE_BUSY;
            if (!MbtilesPasst(m_db))
                throw TSqlFehler{SQLITE_ERROR, "kein Kartenspeicher"};
        }
        m_mitZeiten = HatSpalte(m_db, "tiles", "geholt");
        m_ohneSperren = Unveraenderlich;
        return SQLITE_OK;
    } catch (const TSqlFehler& E) {
        if ((Beschaedigt(E.Code) || (E.Code & 0xFF) == SQLITE_ERROR) && !Unveraenderlich)
            throw;
        return E.Code == SQLITE_OK ? SQLITE_ERROR : E.Code;
    }
}

// The damaged file and its journal files go aside under one name, so they stay readable
// together; then a new cache (made by the writing thread when only reading).
void TKartenspeicher::Beiseitelegen()
{
    sqlite3_close(std::exchange(m_db, nullptr));
    std::filesystem::path beiseite = m_datei;
    beiseite += ".defekt";
    for (const char* endung : {"", "-wal", "-shm", "-journal"}) {
        std::remove((beiseite.native() + endung).c_str());
        std::rename((m_datei.native() + endung).c_str(), (beiseite.native() + endung).c_str());
    }
    std::string weiter = "ein neuer wird angelegt";
    if (m_zugang == TSpeicherZugang::Schreiben) {
        try {
            Oeffnen();
        } catch (const TSqlFehler& E) {
            sqlite3_close(std::exchange(m_db, nullptr));
            weiter = "ein neuer kann nicht angelegt werden (" + E.Text + ")";
        }
    }
    m_hinweise.push_back(std::make_exception_ptr(EKartenspeicher(
        "Der Kartenspeicher " + PfadText(m_datei) + u8" ist beschädigt und wurde nach "_ansi +
        PfadText(beiseite) + " verschoben; " + weiter + ".")));
}

template <typename F> bool TKartenspeicher::Sicher(F&& Aufgabe)
{
    if (!m_db)
        return false;
    try {
        Aufgabe();
        return true;
    } catch (const TSqlFehler& E) {
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
        const int grund = E.Code & 0xFF;
        if (Beschaedigt(E.Code) && !m_ohneSperren) {
            Beiseitelegen();
        } else if (m_zugang == TSpeicherZugang::Schreiben && grund != SQLITE_BUSY &&
                   grund != SQLITE_LOCKED && !SchreibfehlerGemeldet.exchange(true)) {
            // A full disk or a file-size limit: the maps go on without new entries.
            m_hinweise.push_back(std::make_exception_ptr(EKartenspeicher(
                "Der Kartenspeicher " + PfadText(m_datei) + " kann nicht geschrieben werden (" +
                E.Text + u8"); neue Kacheln und Adressen werden nicht gespeichert."_ansi)));
        }
        return false;
    }
}

std::optional<TKartenspeicher::TEintrag> TKartenspeicher::Kachel(const TKachel& Kachel)
{
    std::optional<TEintrag> eintrag;
    Sicher([&] {
        TAnweisung lesen(m_db, m_mitZeiten ? "SELECT tile_data, geholt FROM tiles WHERE "
                                             "zoom_level = ? AND tile_column = ? AND tile_row = ?"
                                           : "SELECT tile_data, 0 FROM tiles WHERE "
                                             "zoom_level = ? AND tile_column = ? AND tile_row = ?");
        lesen.Zahl(1, Kachel.Z).Zahl(2, Kachel.X).Zahl(3, TmsReihe(Kachel));
        if (!lesen.Schritt())
            return;
        const bool alt = m_mitZeiten && Jetzt - lesen.ZahlSpalte(1) > SpeicherAlter;
        eintrag = TEintrag{lesen.TextSpalte(0), alt};
        lesen.Schritt();
    });
    return eintrag;
}

void TKartenspeicher::Benutzt(const std::vector<TKachel>& Kacheln)
{
    if (Kacheln.empty())
        return;
    Sicher([&] {
        // IMMEDIATE takes the write lock at the start, so a wait or a busy failure comes here and
        // not halfway through the updates.
        Sql(m_db, "BEGIN IMMEDIATE");
        TAnweisung merken(m_db, "UPDATE tiles SET benutzt = ? WHERE zoom_level = ? AND "
                                "tile_column = ? AND tile_row = ?");
        // One statement serves the whole loop, as Ausfuehren resets it after each run. A tile the
        // cache lacks matches no row and changes nothing.
        for (const TKachel& kachel : Kacheln)
            merken.Zahl(1, Jetzt)
                .Zahl(2, kachel.Z)
                .Zahl(3, kachel.X)
                .Zahl(4, TmsReihe(kachel))
                .Ausfuehren();
        Sql(m_db, "COMMIT");
    });
}

bool TKartenspeicher::HatFrisch(const TKachel& Kachel)
{
    bool frisch = false;
    Sicher([&] {
        TAnweisung lesen(m_db, "SELECT geholt FROM tiles WHERE zoom_level = ? AND "
                               "tile_column = ? AND tile_row = ?");
        lesen.Zahl(1, Kachel.Z).Zahl(2, Kachel.X).Zahl(3, TmsReihe(Kachel));
        frisch = lesen.Schritt() && Jetzt - lesen.ZahlSpalte(0) <= SpeicherAlter;
        lesen.Schritt();
    });
    return frisch;
}

std::vector<TKachel> TKartenspeicher::FrischeIm(const TBereich& B)
{
    std::vector<TKachel> kacheln;
    Sicher([&] {
        TAnweisung lesen(m_db, "SELECT tile_column, tile_row FROM tiles WHERE zoom_level = ? AND "
                               "tile_column BETWEEN ? AND ? AND tile_row BETWEEN ? AND ? AND "
                               "geholt >= ?");
        const int reihen = (1 << B.Z) - 1;
        lesen.Zahl(1, B.Z)
            .Zahl(2, B.X0)
            .Zahl(3, B.X1)
            .Zahl(4, reihen - B.Y1)
            .Zahl(5, reihen - B.Y0);
        lesen.Zahl(6, Jetzt - SpeicherAlter);
        while (lesen.Schritt())
            kacheln.push_back({B.Z, int(lesen.ZahlSpalte(0)), reihen - int(lesen.ZahlSpalte(1))});
    });
    return kacheln;
}

void TKartenspeicher::BereichBenutzt(const TBereich& B)
{
    Sicher([&] {
        const int reihen = (1 << B.Z) - 1;
        TAnweisung(m_db, "UPDATE tiles SET benutzt = ? WHERE zoom_level = ? AND tile_column "
                         "BETWEEN ? AND ? AND tile_row BETWEEN ? AND ?")
            .Zahl(1, Jetzt)
            .Zahl(2, B.Z)
            .Zahl(3, B.X0)
            .Zahl(4, B.X1)
            .Zahl(5, reihen - B.Y1)
            .Zahl(6, reihen - B.Y0)
            .Ausfuehren();
    });
}

bool TKartenspeicher::KachelnSpeichern(const std::vector<std::pair<TKachel, std::string>>& Kacheln)
{
    if (Kacheln.empty())
        return true;
    const bool gespeichert = Sicher([&] {
        Sql(m_db, "BEGIN IMMEDIATE");
        TAnweisung schreiben(m_db,
                             "INSERT OR REPLACE INTO tiles (zoom_level, tile_column, "
                             "tile_row, tile_data, geholt, benutzt) VALUES (?, ?, ?, ?, ?, ?)");
        for (const auto& [kachel, daten] : Kacheln)
            schreiben.Zahl(1, kachel.Z)
                .Zahl(2, kachel.X)
                .Zahl(3, TmsReihe(kachel))
                .Blob(4, daten)
                .Zahl(5, Jetzt)
                .Zahl(6, Jetzt)
                .Ausfuehren();
        Stutzen();
        Sql(m_db, "COMMIT");
    });
    if (gespeichert)
        Sicher([&] { Verkleinern(); });
    return gespeichert;
}

// The least recently used tiles go, a twentieth at a time, until the pages in use are well
// below the bound; a seeding run's own tiles stay.
void TKartenspeicher::Stutzen()
{
    if (Genutzt() <= m_maxBytes * StutzenAb)
        return;
    const std::int64_t anzahl = EineZahl(m_db, "SELECT count(*) FROM tiles");
    TAnweisung loeschen(m_db, "DELETE FROM tiles WHERE rowid IN (SELECT rowid FROM tiles "
                              "WHERE ?2 = 0 OR benutzt < ?2 ORDER BY benutzt, rowid LIMIT ?1)");
    while (Genutzt() > m_maxBytes * StutzenBis) {
        loeschen.Zahl(1, anzahl / 20 + 1).Zahl(2, SchutzAb).Ausfuehren();
        if (sqlite3_changes(m_db) == 0)
            break;
    }
}

// Gives the freed pages back and folds the journal into the file, so that the files shrink
// to what the cache holds.
void TKartenspeicher::Verkleinern()
{
    if (EineZahl(m_db, "PRAGMA freelist_count") > 0)
        Sql(m_db, "PRAGMA incremental_vacuum");
    Sql(m_db, "PRAGMA wal_checkpoint(TRUNCATE)");
}

std::int64_t TKartenspeicher::Genutzt()
{
    return (EineZahl(m_db, "PRAGMA page_count") - EineZahl(m_db, "PRAGMA freelist_count")) *
           EineZahl(m_db, "PRAGMA page_size");
}

std::int64_t TKartenspeicher::Belegt()
{
    std::int64_t bytes = 0;
    for (const char* endung : {"", "-wal"}) {
        std::error_code fehler;
        const auto groesse = std::filesystem::file_size(m_datei.native() + endung, fehler);
        if (!fehler)
            bytes += std::int64_t(groesse);
    }
    return bytes;
}

std::optional<TKartenspeicher::TOrt> TKartenspeicher::Suche(const std::string& Anfrage)
{
    std::optional<TOrt> ort;
    Sicher([&] {
        TAnweisung lesen(m_db, "SELECT breite, laenge, name, geholt, breite IS NOT NULL "
                               "FROM suche WHERE anfrage = ?");
        lesen.Text(1, AnsiZuUtf8(Anfrage));
        if (!lesen.Schritt())
            return;
        const bool gefunden = lesen.ZahlSpalte(4) != 0;
        const std::time_t alter = Jetzt - lesen.ZahlSpalte(3);
        ort = TOrt{{}, alter > (gefunden ? SpeicherAlter : NichtGefundenAlter), gefunden};
        if (gefunden)
            ort->Punkt = {lesen.KommaSpalte(0), lesen.KommaSpalte(1),
                          Utf8ZuAnsi(lesen.TextSpalte(2))};
        lesen.Schritt();
        if (m_zugang == TSpeicherZugang::Schreiben)
            TAnweisung(m_db, "UPDATE suche SET benutzt = ? WHERE anfrage = ?")
                .Zahl(1, Jetzt)
                .Text(2, AnsiZuUtf8(Anfrage))
                .Ausfuehren();
    });
    return ort;
}

void TKartenspeicher::SucheSpeichern(const std::string& Anfrage,
                                     const std::optional<TOrtsPunkt>& Punkt)
{
    Sicher([&] {
        TAnweisung schreiben(m_db, "INSERT OR REPLACE INTO suche VALUES (?, ?, ?, ?, ?, ?)");
        schreiben.Text(1, AnsiZuUtf8(Anfrage));
        if (Punkt)
            schreiben.Kommazahl(2, Punkt->Breite)
                .Kommazahl(3, Punkt->Laenge)
                .Text(4, AnsiZuUtf8(Punkt->Name));
        schreiben.Zahl(5, Jetzt).Zahl(6, Jetzt).Ausfuehren();
    });
}
