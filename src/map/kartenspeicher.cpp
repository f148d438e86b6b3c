/*
 * Keeps map tiles and found places in an SQLite file and hands them back with a mark when they are
 * old. The constructor opens the file through Oeffnen; from then on the reads and writes run as
 * small tasks inside Sicher, which swallows SQLite failures and has a damaged file replaced by
 * Beiseitelegen. TAnweisung wraps a prepared statement and turns error codes into TSqlFehler, the
 * exception Sicher and the constructor wait for. A null m_db is the shared sign that there is no
 * cache, and the methods then find nothing and store nothing. Storing tiles also trims the file,
 * within the same transaction.
 */
#include "kartenspeicher.h"

#include "common/text.h"

#include <atomic>
#include <cstdio>
#include <sqlite3.h>
#include <utility>

namespace {

// Has to match the user_version that Schema writes: Oeffnen skips the schema for a file that
// carries this number, so a changed layout needs both raised together.
constexpr int SchemaStand = 1;
// An alarm waits no longer than this for a cache that another process is writing.
constexpr int WarteMs = 250;
// Trimming goes below the bound by this much, so that not every fetch trims.
constexpr double StutzenBis = 0.9;

// An SQLite failure inside the cache; it never leaves this file.
struct TSqlFehler {
    // Mostly an extended SQLite code, so comparisons with the primary codes mask it with 0xFF
    // first.
    int Code;
    std::string Text;
};

bool Beschaedigt(int Code)
{
    // The low byte of an extended code is its primary code: SQLITE_CORRUPT_INDEX is 779, and 779 &
    // 0xFF gives 11, SQLITE_CORRUPT.
    const int grund = Code & 0xFF;
    return grund == SQLITE_CORRUPT || grund == SQLITE_NOTADB || grund == SQLITE_FORMAT;
}

// A prepared statement, finalized with the object. The binding methods return the object, so that
// values and Ausfuehren can be chained. Parameters count from 1, result columns from 0, as in
// SQLite. The connection is borrowed and has to outlive the statement.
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
        // Code and message come from the connection, which holds those of its latest failed call,
        // so no other SQLite call may come in between.
        throw TSqlFehler{sqlite3_extended_errcode(m_db), sqlite3_errmsg(m_db)};
    }

    sqlite3* m_db;
    sqlite3_stmt* m_anweisung = nullptr;
};

void Sql(sqlite3* Db, const char* Text)
{
    char* meldung = nullptr;
    if (sqlite3_exec(Db, Text, nullptr, nullptr, &meldung) != SQLITE_OK) {
        // The message is copied before sqlite3_free, and the throw comes last, so the buffer is
        // released on this path too.
        TSqlFehler fehler{sqlite3_extended_errcode(Db), meldung ? meldung : ""};
        sqlite3_free(meldung);
        throw fehler;
    }
}

// The MBTiles layout (metadata, tiles with TMS rows) that map tools read, with the times a
// tile was fetched and last used beside it, and the search results.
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

// A cache that cannot be had at all is reported once per process, not at every alarm.
std::atomic<bool> UnerreichbarGemeldet{false};

} // namespace

// Jetzt is read once, so the entries one object writes carry the same time and their ages are
// measured against it.
TKartenspeicher::TKartenspeicher(std::filesystem::path Datei, std::int64_t MaxBytes,
                                 std::vector<std::exception_ptr>& Hinweise)
    : Jetzt(std::time(nullptr)), m_datei(std::move(Datei)), m_maxBytes(MaxBytes),
      m_hinweise(Hinweise)
{
    try {
        Oeffnen();
    } catch (const TSqlFehler& E) {
        // SQLITE_ERROR is what SQLite gives for a missing column, so a file with another layout is
        // moved aside like a damaged one instead of being written into.
        if (Beschaedigt(E.Code) || (E.Code & 0xFF) == SQLITE_ERROR) {
            Beiseitelegen();
            return;
        }
        // SQLite may hand out a connection even when opening fails, and it has to be closed. The
        // null left in m_db makes Offen() false.
        sqlite3_close(std::exchange(m_db, nullptr));
        // A busy file is passed over in silence and does not use up the one report. The exchange
        // lets just one of several threads see false and report.
        if ((E.Code & 0xFF) != SQLITE_BUSY && !UnerreichbarGemeldet.exchange(true))
            m_hinweise.push_back(std::make_exception_ptr(EKartenspeicher(
                "Der Kartenspeicher " + PfadText(m_datei) + u8" kann nicht geöffnet werden ("_ansi +
                E.Text + "); die Karten kommen ohne ihn.")));
    }
}

TKartenspeicher::~TKartenspeicher()
{
    sqlite3_close(m_db);
}

void TKartenspeicher::Oeffnen()
{
    // NOMUTEX leaves out SQLite's own locking of the connection, so one TKartenspeicher must not
    // be used by two threads at the same time.
    const int code =
        sqlite3_open_v2(m_datei.c_str(), &m_db,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    // There is no connection to ask when SQLite could not even allocate one; the text then comes
    // from the code alone.
    if (code != SQLITE_OK)
        throw TSqlFehler{code, m_db ? sqlite3_errmsg(m_db) : sqlite3_errstr(code)};
    sqlite3_busy_timeout(m_db, WarteMs);
    // A cache may lose its last moments in a power cut; no alarm waits for the disk.
    Sql(m_db, "PRAGMA synchronous = NORMAL");
    TAnweisung stand(m_db, "PRAGMA user_version");
    stand.Schritt();
    const std::int64_t version = stand.ZahlSpalte(0);
    stand.Schritt();
    if (version == SchemaStand)
        return;
    // A file of another tool without our columns fails here and stays as it was.
    Sql(m_db, Schema);
    // Readers go on while a filling run writes.
    Sql(m_db, "PRAGMA journal_mode = WAL");
}

// The damaged file and its journal files go aside under one name, so they stay readable
// together; then a new cache.
void TKartenspeicher::Beiseitelegen()
{
    // The connection is closed before the renaming, so that the new one cannot share files with
    // it.
    sqlite3_close(std::exchange(m_db, nullptr));
    std::filesystem::path beiseite = m_datei;
    beiseite += ".defekt";
    for (const char* endung : {"", "-wal", "-shm", "-journal"}) {
        // Removing comes first, since a rename replaces nothing when its source is absent: an old
        // ".defekt-wal" would otherwise stay beside a newly moved file it does not belong to.
        // Companion files that do not exist make both calls fail, which does no harm.
        std::remove((beiseite.native() + endung).c_str());
        std::rename((m_datei.native() + endung).c_str(), (beiseite.native() + endung).c_str());
    }
    std::string weiter = "ein neuer wird angelegt";
    try {
        // One attempt, made directly and not through Sicher, so a second failure cannot lead back
        // here. It leaves m_db null, and the report says so.
        Oeffnen();
    } catch (const TSqlFehler& E) {
        sqlite3_close(std::exchange(m_db, nullptr));
        weiter = "ein neuer kann nicht angelegt werden (" + E.Text + ")";
    }
    m_hinweise.push_back(std::make_exception_ptr(EKartenspeicher(
        "Der Kartenspeicher " + PfadText(m_datei) + u8" ist beschädigt und wurde nach "_ansi +
        PfadText(beiseite) + " verschoben; " + weiter + ".")));
}

// Runs a task that talks to the database and ends quietly when it fails. Tasks hand results out
// through captured variables, so after a failure the caller sees whatever had been set by then,
// for a read usually its initial "nothing".
template <typename F> void TKartenspeicher::Sicher(F&& Aufgabe)
{
    if (!m_db)
        return;
    try {
        Aufgabe();
    } catch (const TSqlFehler& E) {
        // The task's statements are already finalized by the unwinding, so none of them stands in
        // the way. Without an open transaction the ROLLBACK fails, which is ignored.
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
        // A busy or full disk costs this fetch its cache, nothing more.
        if (Beschaedigt(E.Code))
            Beiseitelegen();
    }
}

std::optional<TKartenspeicher::TEintrag> TKartenspeicher::Kachel(const TKachel& Kachel)
{
    std::optional<TEintrag> eintrag;
    Sicher([&] {
        TAnweisung lesen(m_db, "SELECT tile_data, geholt FROM tiles WHERE zoom_level = ? AND "
                               "tile_column = ? AND tile_row = ?");
        lesen.Zahl(1, Kachel.Z).Zahl(2, Kachel.X).Zahl(3, TmsReihe(Kachel));
        if (!lesen.Schritt())
            return;
        // Exactly 30 days, 2592000 seconds, still counts as fresh; one second more is old.
        // HatFrisch draws the same line.
        eintrag = TEintrag{lesen.TextSpalte(0), Jetzt - lesen.ZahlSpalte(1) > SpeicherAlter};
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

// Reads the time without the image bytes and does not mark the tile as used, so asking has no
// effect on trimming.
bool TKartenspeicher::HatFrisch(const TKachel& Kachel)
{
    bool frisch = false;
    Sicher([&] {
        TAnweisung lesen(m_db, "SELECT geholt FROM tiles WHERE zoom_level = ? AND "
                               "tile_column = ? AND tile_row = ?");
        lesen.Zahl(1, Kachel.Z).Zahl(2, Kachel.X).Zahl(3, TmsReihe(Kachel));
        frisch = lesen.Schritt() && Jetzt - lesen.ZahlSpalte(0) <= SpeicherAlter;
    });
    return frisch;
}

void TKartenspeicher::KachelnSpeichern(const std::vector<std::pair<TKachel, std::string>>& Kacheln)
{
    if (Kacheln.empty())
        return;
    Sicher([&] {
        Sql(m_db, "BEGIN IMMEDIATE");
        // The unique index over level, column and row makes REPLACE drop the tile's former row.
        // The values go by position and have to follow the column order in Schema.
        TAnweisung schreiben(m_db, "INSERT OR REPLACE INTO tiles VALUES (?, ?, ?, ?, ?, ?)");
        for (const auto& [kachel, daten] : Kacheln)
            schreiben.Zahl(1, kachel.Z)
                .Zahl(2, kachel.X)
                .Zahl(3, TmsReihe(kachel))
                .Blob(4, daten)
                .Zahl(5, Jetzt)
                .Zahl(6, Jetzt)
                .Ausfuehren();
        // Before the COMMIT, so the new tiles and the trimming take effect together. The new tiles
        // carry the time Jetzt and so normally stand last in the order of deletion.
        Stutzen();
        Sql(m_db, "COMMIT");
    });
}

// The least recently used tiles go, a twentieth at a time, until the file holds less than
// the bound.
void TKartenspeicher::Stutzen()
{
    if (Belegt() <= m_maxBytes)
        return;
    TAnweisung zaehlen(m_db, "SELECT count(*) FROM tiles");
    zaehlen.Schritt();
    const std::int64_t anzahl = zaehlen.ZahlSpalte(0);
    zaehlen.Schritt();
    TAnweisung loeschen(m_db, "DELETE FROM tiles WHERE rowid IN (SELECT rowid FROM tiles "
                              "ORDER BY benutzt, rowid LIMIT ?)");
    // Deleted rows free pages inside the file, which Belegt leaves out, so its value falls
    // although the file keeps its length. Counting down rest ends the loop even if the size stays
    // high: with 1000 tiles each round takes 51, which makes 20 rounds at most. The + 1 keeps the
    // step above zero for fewer than 20 tiles.
    for (std::int64_t rest = anzahl; rest > 0 && Belegt() > m_maxBytes * StutzenBis;) {
        const std::int64_t weg = anzahl / 20 + 1;
        loeschen.Zahl(1, weg).Ausfuehren();
        rest -= weg;
    }
}

std::int64_t TKartenspeicher::Belegt()
{
    const auto wert = [this](const char* Pragma) {
        TAnweisung lesen(m_db, Pragma);
        lesen.Schritt();
        const std::int64_t zahl = lesen.ZahlSpalte(0);
        lesen.Schritt();
        return zahl;
    };
    if (!m_db)
        return 0;
    // For example 1000 pages with 100 of them free, at 4096 bytes, hold 3686400 bytes.
    return (wert("PRAGMA page_count") - wert("PRAGMA freelist_count")) * wert("PRAGMA page_size");
}

std::optional<TKartenspeicher::TOrt> TKartenspeicher::Suche(const std::string& Anfrage)
{
    std::optional<TOrt> ort;
    Sicher([&] {
        TAnweisung lesen(m_db, "SELECT breite, laenge, name, geholt FROM suche WHERE anfrage = ?");
        lesen.Text(1, AnsiZuUtf8(Anfrage));
        if (!lesen.Schritt())
            return;
        // Set before the time is updated: if that write fails because the file is busy, Sicher
        // ends the task and the place found is still returned.
        ort = TOrt{{lesen.KommaSpalte(0), lesen.KommaSpalte(1), Utf8ZuAnsi(lesen.TextSpalte(2))},
                   Jetzt - lesen.ZahlSpalte(3) > SpeicherAlter};
        // The query is the primary key, so there is no second row; this step ends the read before
        // the UPDATE writes.
        lesen.Schritt();
        TAnweisung(m_db, "UPDATE suche SET benutzt = ? WHERE anfrage = ?")
            .Zahl(1, Jetzt)
            .Text(2, AnsiZuUtf8(Anfrage))
            .Ausfuehren();
    });
    return ort;
}

// A single statement, which SQLite commits by itself. Stutzen deletes from tiles alone, so places
// stay until they are replaced.
void TKartenspeicher::SucheSpeichern(const std::string& Anfrage, const TOrtsPunkt& Punkt)
{
    Sicher([&] {
        TAnweisung(m_db, "INSERT OR REPLACE INTO suche VALUES (?, ?, ?, ?, ?, ?)")
            .Text(1, AnsiZuUtf8(Anfrage))
            .Kommazahl(2, Punkt.Breite)
            .Kommazahl(3, Punkt.Laenge)
            .Text(4, AnsiZuUtf8(Punkt.Name))
            .Zahl(5, Jetzt)
            .Zahl(6, Jetzt)
            .Ausfuehren();
    });
}
