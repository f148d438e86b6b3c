// The map cache: maps without the network, old entries, a damaged file, the size bound.

#include "common/text.h"
#include "map/kartenspeicher.h"
#include "osmtest.h"

#include <filesystem>
#include <random>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Opening creates the file if it is absent, which the foreign-format case below relies on. Text
// may hold several statements separated by semicolons.
void Sql(const std::string& Datei, const std::string& Text)
{
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(Datei.c_str(), &db), SQLITE_OK);
    char* fehler = nullptr;
    EXPECT_EQ(sqlite3_exec(db, Text.c_str(), nullptr, nullptr, &fehler), SQLITE_OK)
        << (fehler ? fehler : "");
    // SQLite allocates the message, so it must be freed by SQLite; on success the pointer is null
    // and this does nothing.
    sqlite3_free(fehler);
    sqlite3_close(db);
}

std::int64_t Zahl(const std::string& Datei, const std::string& Abfrage)
{
    sqlite3* db = nullptr;
    sqlite3_open(Datei.c_str(), &db);
    sqlite3_stmt* anweisung = nullptr;
    sqlite3_prepare_v2(db, Abfrage.c_str(), -1, &anweisung, nullptr);
    // A failed open or prepare yields no row either and so gives -1, which no count can equal.
    const std::int64_t zahl =
        sqlite3_step(anweisung) == SQLITE_ROW ? sqlite3_column_int64(anweisung, 0) : -1;
    sqlite3_finalize(anweisung);
    sqlite3_close(db);
    return zahl;
}

bool Gleich(const QImage& A, const QImage& B)
{
    // QImage treats images of different formats as unequal even when they look the same, so both
    // are brought to one format first.
    return A.convertToFormat(QImage::Format_RGB32) == B.convertToFormat(QImage::Format_RGB32);
}

// In seconds: 31 * 86400 = 2678400, one day past the 30-day limit, so even an entry fetched just
// now becomes too old.
constexpr std::int64_t EinMonat = 31 * 24 * 60 * 60;

} // namespace

// With both services stopped, an address found before gets the same map from the cache.
TEST_F(OsmTest, OhneNetzKommtDieKarteAusDemSpeicher)
{
    const TKartenAntwort online = OsmKarteHolen(Dienst(), Grenzen(), "Markt 1, Neuhof", 1);
    ASSERT_FALSE(online.Karte.isNull());
    SpeicherFertig();
    const std::size_t kacheln = Kachelserver->Anfragen().size();
    const std::string datei = Dienst().Speicher;
    EXPECT_EQ(Zahl(datei, "SELECT count(*) FROM tiles"), std::int64_t(kacheln));
    EXPECT_EQ(Zahl(datei, "SELECT count(*) FROM suche"), 1);
    // MBTiles rows count from the south.
    const TQuelle mitte = QuelleVon(480, 320, 16);
    EXPECT_EQ(Zahl(datei, "SELECT count(*) FROM tiles WHERE zoom_level = 16 AND tile_column = " +
                              std::to_string(mitte.X) +
                              " AND tile_row = " + std::to_string((1 << 16) - 1 - mitte.Y)),
              1);
    EXPECT_EQ(Zahl(datei, "SELECT count(*) FROM metadata WHERE name IN ('name', 'format')"), 2);

    Suchdienst.reset();
    Kachelserver.reset();
    const TKartenAntwort offline = OsmKarteHolen(Dienst(), Grenzen(), "Markt 1, Neuhof", 1);
    EXPECT_TRUE(Meldungen(offline).empty()) << Meldungen(offline).front();
    EXPECT_TRUE(Gleich(offline.Karte, online.Karte));
    ASSERT_EQ(offline.Schritte.size(), 3u);
    EXPECT_EQ(offline.Schritte[0].Zusatz, "aus dem Kartenspeicher");
    EXPECT_EQ(offline.Schritte[1].Zusatz, std::to_string(kacheln) +
                                              " Kacheln: " + std::to_string(kacheln) +
                                              " aus dem Kartenspeicher, 0 geholt, 0 fehlen");

    // Another address is not in the cache: reported, no map.
    const TKartenAntwort fremd = OsmKarteHolen(Dienst(), Grenzen(), "Markt 2, Neuhof", 1);
    EXPECT_TRUE(fremd.Karte.isNull());
    ASSERT_EQ(Meldungen(fremd).size(), 1u);
    EXPECT_NE(Meldungen(fremd)[0].find(u8"Verbindung nicht möglich"_ansi), std::string::npos);
}

// Entries older than 30 days are fetched again when the services answer, and serve as they
// are when they do not.
TEST_F(OsmTest, AlteEintraegeWerdenErneuertOderGenutzt)
{
    const TKartenAntwort erste = OsmKarteHolen(Dienst(), Grenzen(), "Markt 1, Neuhof", 1);
    SpeicherFertig();
    const std::size_t kacheln = Kachelserver->Anfragen().size();
    const std::string datei = Dienst().Speicher;
    const auto altern = [&] {
        Sql(datei, "UPDATE tiles SET geholt = geholt - " + std::to_string(EinMonat) +
                       "; UPDATE suche SET geholt = geholt - " + std::to_string(EinMonat));
    };
    altern();
    AnfrageplanZuruecksetzen(); // the tiles of a moment ago would still be at hand
    const TKartenAntwort erneuert = OsmKarteHolen(Dienst(), Grenzen(), "Markt 1, Neuhof", 1);
    SpeicherFertig();
    EXPECT_EQ(Suchdienst->Anfragen().size(), 2u);
    EXPECT_EQ(Kachelserver->Anfragen().size(), 2 * kacheln);
    EXPECT_TRUE(Meldungen(erneuert).empty());
    EXPECT_EQ(Zahl(datei, "SELECT count(*) FROM tiles WHERE geholt < strftime('%s','now') - 86400"),
              0);

    altern();
    Suchdienst.reset();
    Kachelserver.reset();
    const TKartenAntwort alt = OsmKarteHolen(Dienst(), Grenzen(), "Markt 1, Neuhof", 1);
    EXPECT_TRUE(Meldungen(alt).empty()) << Meldungen(alt).front();
    EXPECT_TRUE(Gleich(alt.Karte, erste.Karte));
    EXPECT_EQ(alt.Schritte[0].Zusatz, "alt aus dem Kartenspeicher, der Dienst antwortet nicht");
}

// A damaged cache is reported once, kept aside, and replaced; the map still comes.
TEST_F(OsmTest, BeschaedigterSpeicherWirdBeiseitegelegt)
{
    const std::string datei = Dienst().Speicher;
    const std::pair<const char*, std::function<void()>> faelle[] = {
        {"Muell", [&] { Verzeichnis.Schreiben("Kartenspeicher.mbtiles", std::string(5000, 'x')); }},
        {"abgeschnitten",
         [&] {
             OsmKarteHolen(Dienst(), Grenzen(), "Markt 1, Neuhof", 1);
             SpeicherFertig();
             std::filesystem::resize_file(datei, 3000);
         }},
        {"fremdes Format",
         [&] {
             std::filesystem::remove(datei);
             Sql(datei, "CREATE TABLE tiles (zoom_level INTEGER, tile_column INTEGER, "
                        "tile_row INTEGER, tile_data BLOB)");
         }},
    };
    for (const auto& [name, beschaedigen] : faelle) {
        SCOPED_TRACE(name);
        beschaedigen();
        const std::string vorher = Verzeichnis.Lesen("Kartenspeicher.mbtiles");
        const TKartenAntwort antwort = OsmKarteHolen(Dienst(), Grenzen(), "Markt 1, Neuhof", 1);
        EXPECT_FALSE(antwort.Karte.isNull());
        EXPECT_EQ(Meldungen(antwort),
                  std::vector<std::string>{"EKartenspeicher: \"Der Kartenspeicher " + datei +
                                           u8" ist beschädigt und wurde nach "_ansi + datei +
                                           ".defekt verschoben; ein neuer wird angelegt.\""});
        EXPECT_EQ(Verzeichnis.Lesen("Kartenspeicher.mbtiles.defekt"), vorher);
        const TKartenAntwort danach = OsmKarteHolen(Dienst(), Grenzen(), "Markt 1, Neuhof", 1);
        EXPECT_TRUE(Meldungen(danach).empty());
        EXPECT_EQ(danach.Schritte[0].Zusatz, "aus dem Kartenspeicher");
        SpeicherFertig();
    }
}

// A cache that cannot be had costs nothing but itself: reported once (by the writing thread,
// so with a later fetch).
TEST_F(OsmTest, UnerreichbarerSpeicherKostetKeineKarte)
{
    TOsmDienst dienst = Dienst();
    dienst.Speicher = Verzeichnis.Datei("fehlt/Kartenspeicher.mbtiles");
    std::vector<std::string> meldungen;
    for (int i = 0; i < 3; ++i) {
        const TKartenAntwort antwort = OsmKarteHolen(dienst, Grenzen(), "Markt 1, Neuhof", 1);
        EXPECT_FALSE(antwort.Karte.isNull());
        SpeicherFertig();
        for (const std::string& m : Meldungen(antwort))
            meldungen.push_back(m);
    }
    EXPECT_LE(meldungen.size(), 1u); // once per process
    for (const std::string& m : meldungen)
        EXPECT_TRUE(m.starts_with("EKartenspeicher: \"Der Kartenspeicher ")) << m;
}

// Past its bound the cache drops the least recently used tiles and keeps the ones in use.
TEST(Kartenspeicher, BleibtInSeinerGrenze)
{
    TTestVerzeichnis verzeichnis;
    std::vector<std::exception_ptr> hinweise;
    constexpr std::int64_t Grenze = 512 * 1024;
    TKartenspeicher speicher(verzeichnis.Datei("k.mbtiles"), Grenze, hinweise);
    ASSERT_TRUE(speicher.Offen());
    std::mt19937 zufall(7);
    const auto kachel = [&] {
        std::string daten(16 * 1024, '\0');
        for (char& c : daten)
            c = char(zufall());
        return daten;
    };
    const TKachel gebraucht{15, 1, 1};
    for (int i = 0; i < 100; ++i) {
        speicher.Jetzt = 1000 + i;
        speicher.KachelnSpeichern({{TKachel{15, 100 + i, 7}, kachel()}});
        if (i == 0)
            speicher.KachelnSpeichern({{gebraucht, kachel()}});
        speicher.Benutzt({gebraucht});
        EXPECT_LE(speicher.Belegt(), Grenze) << i;
    }
    EXPECT_TRUE(hinweise.empty());
    EXPECT_TRUE(speicher.Kachel(gebraucht));
    EXPECT_TRUE(speicher.Kachel({15, 199, 7}));
    EXPECT_FALSE(speicher.Kachel({15, 100, 7}));
    EXPECT_GE(speicher.Belegt(), Grenze / 2);
    std::error_code keinWal;
    EXPECT_LE(std::filesystem::file_size(verzeichnis.Datei("k.mbtiles")) +
                  std::filesystem::file_size(verzeichnis.Datei("k.mbtiles-wal"), keinWal) *
                      !keinWal,
              std::uintmax_t(Grenze));
}

// A cache of an older run, whose file kept its freed pages, is brought inside the bound as
// the directory shows it (the journal included) at its next write.
TEST(Kartenspeicher, AlteDateiKommtInDieGrenze)
{
    TTestVerzeichnis verzeichnis;
    const std::string datei = verzeichnis.Datei("k.mbtiles");
    Sql(datei, "PRAGMA auto_vacuum = NONE; PRAGMA journal_mode = WAL;"
               "CREATE TABLE metadata (name TEXT, value TEXT);"
               "CREATE UNIQUE INDEX metadata_name ON metadata (name);"
               "CREATE TABLE tiles (zoom_level INTEGER, tile_column INTEGER, tile_row INTEGER,"
               "  tile_data BLOB, geholt INTEGER, benutzt INTEGER);"
               "CREATE UNIQUE INDEX tile_index ON tiles (zoom_level, tile_column, tile_row);"
               "CREATE INDEX tiles_benutzt ON tiles (benutzt);"
               "CREATE TABLE suche (anfrage TEXT PRIMARY KEY, breite REAL, laenge REAL, name TEXT,"
               "  geholt INTEGER, benutzt INTEGER);"
               "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 199)"
               "  INSERT INTO tiles SELECT 12, i, 1, randomblob(16384), 1, 1 FROM n;"
               "PRAGMA user_version = 1;");
    ASSERT_GT(std::filesystem::file_size(datei), 3u << 20);
    constexpr std::int64_t Grenze = 1 << 20;
    std::vector<std::exception_ptr> hinweise;
    {
        TKartenspeicher speicher(datei, Grenze, hinweise);
        ASSERT_TRUE(speicher.Offen());
        EXPECT_TRUE(speicher.KachelnSpeichern({{TKachel{15, 1, 1}, std::string(1000, 'k')}}));
        EXPECT_LE(speicher.Belegt(), Grenze);
        EXPECT_TRUE(speicher.Kachel({15, 1, 1}));
    }
    EXPECT_TRUE(hinweise.empty());
    EXPECT_LE(std::filesystem::file_size(datei), std::uintmax_t(Grenze));
    EXPECT_GT(Zahl(datei, "SELECT count(*) FROM tiles WHERE zoom_level = 12"), 0);
}

// A cache in a directory spelt with umlauts and a letter Windows-1252 lacks: the file opens
// there, and the report of a damaged one names both files readably (the letter as "?").
TEST(Kartenspeicher, BeschaedigtImVerzeichnisMitFremdenZeichen)
{
    const TTestVerzeichnis verzeichnis("Wache Stück-Ω");
    const std::string muell(4096, 'x');
    verzeichnis.Schreiben(KartenspeicherName, muell);
    std::vector<std::exception_ptr> hinweise;
    const TKartenspeicher speicher(verzeichnis.Datei(KartenspeicherName), 1 << 20, hinweise);
    // The garbage was moved aside and a new cache opened within the constructor, so a damaged file
    // does not leave the object closed.
    EXPECT_TRUE(speicher.Offen());
    EXPECT_EQ(verzeichnis.Lesen(std::string(KartenspeicherName) + ".defekt"), muell);
    ASSERT_EQ(hinweise.size(), 1u);
    // Only the parent comes from the real path; the directory name is spelt out with "?" for the
    // letter. For a path ending in a slash, the first parent_path() drops just the slash and the
    // second the name.
    const std::string datei =
        std::filesystem::path(verzeichnis.Pfad()).parent_path().parent_path().native() +
        u8"/Wache Stück-?/Kartenspeicher.mbtiles"_ansi;
    try {
        // An exception_ptr can be read only by rethrowing it. An exception of another type would
        // pass the catch and fail the test.
        std::rethrow_exception(hinweise[0]);
    } catch (const EKartenspeicher& E) {
        EXPECT_EQ(E.Message(), "Der Kartenspeicher " + datei +
                                   u8" ist beschädigt und wurde nach "_ansi + datei +
                                   ".defekt verschoben; ein neuer wird angelegt.");
    }
}

// In a directory that cannot be written (a read-only mount, a full disk) the intact cache is
// still read: the known address keeps its map offline. Checked in a child process that, when
// the test runs as root, gives up root's rights first.
TEST_F(OsmTest, NurLesbarerSpeicherWirdGelesen)
{
    ASSERT_FALSE(OsmKarteHolen(Dienst(), Grenzen(), "Markt 1, Neuhof", 1).Karte.isNull());
    SpeicherFertig();
    const std::filesystem::path datei = Dienst().Speicher;
    const std::filesystem::path ordner = datei.parent_path();
    ASSERT_FALSE(std::filesystem::exists(datei.native() + "-shm"));
    const auto rechte = std::filesystem::status(ordner).permissions();
    std::filesystem::permissions(ordner, std::filesystem::perms(0555));
    std::filesystem::permissions(datei, std::filesystem::perms(0444));
    const pid_t kind = fork();
    if (kind == 0) {
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0))
            _exit(3);
        std::vector<std::exception_ptr> hinweise;
        TKartenspeicher speicher(datei, 1 << 30, hinweise, TSpeicherZugang::Lesen);
        const auto ort = speicher.Suche("Markt 1, Neuhof");
        const TQuelle mitte = QuelleVon(480, 320, 16);
        const bool kachel = speicher.Kachel({16, mitte.X, mitte.Y}).has_value();
        _exit(!speicher.Offen() ? 4 : !ort ? 5 : !kachel ? 6 : !hinweise.empty() ? 7 : 0);
    }
    int status = 0;
    waitpid(kind, &status, 0);
    std::filesystem::permissions(ordner, rechte);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0); // 4: not opened, 5: no place, 6: no tile, 7: a report
}
