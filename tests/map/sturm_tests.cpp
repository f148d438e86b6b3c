// A storm of alarms against the stand-in services: searches to one host a second apart and
// within the page's bound, identical requests made once, a pause the service asks for, an
// unknown place not asked again; the cache's writes after the map, whatever the cache does;
// the host check of the seeding tool.

#include "common/text.h"
#include "map/kartenspeicher.h"
#include "osmtest.h"

#include <set>
#include <sqlite3.h>
#include <thread>

using namespace std::chrono_literals;
using TUhr = std::chrono::steady_clock;

namespace {

constexpr int Sturmgroesse = 10;
constexpr auto SturmAbstand = 95ms;

// A search service that puts "Weg N, Neuhof" N hundred metres north of the test point.
TServerAntwort WegAntwort(const std::string& Ziel)
{
    const auto stelle = Ziel.find("Weg%20");
    const int n = stelle == std::string::npos ? 0 : std::atoi(Ziel.c_str() + stelle + 6);
    return Inhalt(NominatimListe(TestBreite + n * 0.0009, TestLaenge), "application/json");
}

// Ten fetches, each on a thread of its own, started 95 ms apart as telegrams in a burst.
std::vector<TKartenAntwort> Sturm(const TOsmDienst& Dienst, const THttpGrenzen& Grenzen,
                                  const std::function<std::string(int)>& Adresse)
{
    std::vector<TKartenAntwort> antworten(Sturmgroesse);
    std::vector<std::thread> faeden;
    for (int i = 0; i < Sturmgroesse; ++i) {
        faeden.emplace_back(
            [&, i] { antworten[i] = OsmKarteHolen(Dienst, Grenzen, Adresse(i), 1); });
        std::this_thread::sleep_for(SturmAbstand);
    }
    for (std::thread& faden : faeden)
        faden.join();
    return antworten;
}

std::size_t Verschiedene(const std::vector<std::string>& Ziele)
{
    return std::set<std::string>(Ziele.begin(), Ziele.end()).size();
}

// The smallest gap between two requests the server saw, in ms.
long KleinsterAbstand(const std::vector<std::chrono::steady_clock::time_point>& Zeiten)
{
    long kleinster = std::numeric_limits<long>::max();
    for (std::size_t i = 1; i < Zeiten.size(); ++i)
        kleinster = std::min<long>(kleinster, std::chrono::duration_cast<std::chrono::milliseconds>(
                                                  Zeiten[i] - Zeiten[i - 1])
                                                  .count());
    return kleinster;
}

// A connection of another process to the cache, holding its write lock while it lives.
class TSchreibsperre {
public:
    explicit TSchreibsperre(const std::string& Datei)
    {
        sqlite3_open(Datei.c_str(), &m_db);
        sqlite3_busy_timeout(m_db, 10000); // while the writing thread writes
        Sql("BEGIN IMMEDIATE");
    }
    ~TSchreibsperre()
    {
        Sql("ROLLBACK");
        sqlite3_close(m_db);
    }
    void Sql(const std::string& Text)
    {
        char* fehler = nullptr;
        EXPECT_EQ(sqlite3_exec(m_db, Text.c_str(), nullptr, nullptr, &fehler), SQLITE_OK)
            << (fehler ? fehler : "");
        sqlite3_free(fehler);
    }
    std::int64_t Zahl(const std::string& Abfrage)
    {
        sqlite3_stmt* anweisung = nullptr;
        sqlite3_prepare_v2(m_db, Abfrage.c_str(), -1, &anweisung, nullptr);
        const std::int64_t zahl =
            sqlite3_step(anweisung) == SQLITE_ROW ? sqlite3_column_int64(anweisung, 0) : -1;
        sqlite3_finalize(anweisung);
        return zahl;
    }

private:
    sqlite3* m_db = nullptr;
};

std::int64_t DateienGroesse(const std::string& Datei)
{
    std::int64_t bytes = 0;
    for (const char* endung : {"", "-wal", "-shm", "-journal"}) {
        std::error_code fehler;
        const auto groesse = std::filesystem::file_size(Datei + endung, fehler);
        bytes += fehler ? 0 : std::int64_t(groesse);
    }
    return bytes;
}

} // namespace

// Ten different addresses: the searches go out a second apart, those whose turn would come
// past the bound get no map (and say why); no tile is fetched twice. Ten times the same new
// address: one search and one map's tiles.
TEST(Sturm, SuchenImAbstandUndGleichesNurEinmal)
{
    struct TFall {
        const char* Name;
        std::function<std::string(int)> Adresse;
    };
    const TFall faelle[] = {
        {"verschiedene", [](int I) { return "Weg " + std::to_string(I + 1) + ", Neuhof"; }},
        {"gleiche", [](int) { return std::string("Weg 1, Neuhof"); }},
    };
    for (const TFall& fall : faelle) {
        SCOPED_TRACE(fall.Name);
        AnfrageplanZuruecksetzen();
        TKartenServer suchdienst(WegAntwort);
        TKartenServer kachelserver(OsmAntwort);
        TTestVerzeichnis verzeichnis;
        TOsmDienst dienst;
        dienst.Suche = "http://" + suchdienst.Host() + "/search";
        dienst.Kacheln = "http://" + kachelserver.Host() + "/{z}/{x}/{y}.png";
        dienst.Kontakt = "wache@feuerwehr-neuhof.example";
        dienst.Speicher = verzeichnis.Datei(KartenspeicherName);
        THttpGrenzen grenzen;
        grenzen.ZeitMs = 3000;

        const auto antworten = Sturm(dienst, grenzen, fall.Adresse);
        EXPECT_TRUE(KartenspeicherAbwarten(20s));
        const auto suchen = suchdienst.Ziele();
        const auto kacheln = kachelserver.Ziele();
        std::cout << fall.Name << ": " << suchen.size() << " Suchen (kleinster Abstand "
                  << KleinsterAbstand(suchdienst.Zeiten()) << " ms), " << kacheln.size()
                  << " Kachelanfragen, " << Verschiedene(kacheln) << " verschiedene\n";
        EXPECT_EQ(Verschiedene(kacheln), kacheln.size());
        EXPECT_EQ(Verschiedene(suchen), suchen.size());
        if (suchen.size() > 1) {
            EXPECT_GE(KleinsterAbstand(suchdienst.Zeiten()), 1000);
        }
        int mitKarte = 0;
        for (const TKartenAntwort& antwort : antworten) {
            if (!antwort.Karte.isNull()) {
                ++mitKarte;
                continue;
            }
            // Without a map: the search would have waited too long in the queue.
            ASSERT_TRUE(antwort.Fehler);
            try {
                std::rethrow_exception(antwort.Fehler);
            } catch (const EHttpFehler& E) {
                EXPECT_NE(E.Message().find("in der Warteschlange zu lange gewartet"),
                          std::string::npos)
                    << E.Message();
            }
        }
        if (std::string(fall.Name) == "gleiche") {
            EXPECT_EQ(suchen.size(), 1u);
            EXPECT_EQ(kacheln.size(), 15u);
            EXPECT_EQ(mitKarte, Sturmgroesse);
        } else {
            // Turns at 0, 1, 2 and 3 s fit into a limit of 3 s from starts 95 ms apart.
            EXPECT_GE(suchen.size(), 3u);
            EXPECT_LE(suchen.size(), 4u);
            EXPECT_EQ(std::size_t(mitKarte), suchen.size());
        }
    }
}

// 429 or 503 with Retry-After: the host is not asked until then; the map says why.
TEST_F(OsmTest, PauseDesDienstesWirdEingehalten)
{
    Suche = Status(429, "Too Many Requests");
    Suche.Kopf = "Retry-After: 2\r\n";
    const TKartenAntwort erste = OsmKarteHolen(Dienst(), Grenzen(), "Markt 1, Neuhof", 1);
    ASSERT_EQ(Meldungen(erste).size(), 1u);
    EXPECT_NE(Meldungen(erste)[0].find("429 Too Many Requests"), std::string::npos);
    const TKartenAntwort zweite = OsmKarteHolen(Dienst(), Grenzen(), "Markt 2, Neuhof", 1);
    EXPECT_EQ(Suchdienst->Anfragen().size(), 1u);
    ASSERT_EQ(Meldungen(zweite).size(), 1u);
    EXPECT_NE(Meldungen(zweite)[0].find("hat um eine Pause bis "), std::string::npos)
        << Meldungen(zweite)[0];
    std::this_thread::sleep_for(2100ms);
    Suche = Inhalt(NominatimListe(TestBreite, TestLaenge), "application/json");
    AlleKacheln = Status(503, "Service Unavailable");
    AlleKacheln->Kopf = "Retry-After: 60\r\n";
    const TKartenAntwort dritte = OsmKarteHolen(Dienst(), Grenzen(), "Markt 3, Neuhof", 1);
    EXPECT_EQ(Suchdienst->Anfragen().size(), 2u);
    EXPECT_FALSE(dritte.Karte.isNull()); // grey, with the marker
    const std::size_t kacheln = Kachelserver->Anfragen().size();
    EXPECT_EQ(kacheln, 15u);
    const TKartenAntwort vierte = OsmKarteHolen(Dienst(), Grenzen(), "Markt 3, Neuhof", 1);
    EXPECT_EQ(Kachelserver->Anfragen().size(), kacheln);
    ASSERT_EQ(Meldungen(vierte).size(), 1u);
    EXPECT_NE(Meldungen(vierte)[0].find("15 von 15 fehlen"), std::string::npos);
    EXPECT_NE(Meldungen(vierte)[0].find("Pause bis "), std::string::npos);
}

// A place the service does not know is asked once; the answer is kept in the cache too.
TEST_F(OsmTest, UnbekannterOrtWirdNichtWiederGefragt)
{
    Suche = Inhalt("[]", "application/json");
    const TKartenAntwort erste = OsmKarteHolen(Dienst(), Grenzen(), "Nirgendweg 1, Neuhof", 1);
    const TKartenAntwort zweite = OsmKarteHolen(Dienst(), Grenzen(), "Nirgendweg 1, Neuhof", 1);
    EXPECT_EQ(Suchdienst->Anfragen().size(), 1u);
    EXPECT_TRUE(erste.Karte.isNull());
    EXPECT_TRUE(zweite.Karte.isNull());
    EXPECT_TRUE(Meldungen(zweite).empty());
    EXPECT_EQ(erste.Schritte[0].Zusatz, "beim Dienst: nicht gefunden");
    EXPECT_EQ(zweite.Schritte[0].Zusatz, "nicht gefunden (gemerkt, keine neue Anfrage)");
    SpeicherFertig();
    std::vector<std::exception_ptr> hinweise;
    TKartenspeicher speicher(Dienst().Speicher, Dienst().SpeicherBytes, hinweise,
                             TSpeicherZugang::Lesen);
    const auto gemerkt = speicher.Suche("Nirgendweg 1, Neuhof");
    ASSERT_TRUE(gemerkt);
    EXPECT_FALSE(gemerkt->Gefunden);
    EXPECT_FALSE(gemerkt->Alt);
    speicher.Jetzt += NichtGefundenAlter + 1;
    EXPECT_TRUE(speicher.Suche("Nirgendweg 1, Neuhof")->Alt);
}

// Another process holds the cache's write lock, and the cache is far over its bound: the map
// comes all the same, and only then are its tiles written and the cache trimmed.
TEST_F(OsmTest, GesperrterUndVollerSpeicherHaltenDieKarteNichtAuf)
{
    ASSERT_FALSE(OsmKarteHolen(Dienst(), Grenzen(), "Markt 1, Neuhof", 1).Karte.isNull());
    SpeicherFertig();
    const std::string datei = Dienst().Speicher;
    constexpr std::int64_t Grenze = 1024 * 1024;
    {
        // Filler: 4 MB of tiles at level 10, used long ago.
        TSchreibsperre fueller(datei);
        fueller.Sql("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 127) "
                    "INSERT INTO tiles SELECT 10, i, 1, randomblob(32768), 1, 1 FROM n");
        fueller.Sql("COMMIT");
        fueller.Sql("BEGIN");
    }
    ASSERT_GT(DateienGroesse(datei), 4 * Grenze);

    TOsmDienst dienst = Dienst();
    dienst.SpeicherBytes = Grenze;
    Suche = Inhalt(NominatimListe(TestBreite + 0.05, TestLaenge), "application/json");
    std::unique_ptr<TSchreibsperre> sperre = std::make_unique<TSchreibsperre>(datei);
    const std::int64_t vorher = sperre->Zahl("SELECT count(*) FROM tiles WHERE zoom_level = 16");
    const auto start = TUhr::now();
    const TKartenAntwort antwort = OsmKarteHolen(dienst, Grenzen(), "Markt 9, Neuhof", 1);
    std::cout << "Kartenabruf bei gesperrtem, vollem Speicher: "
              << std::chrono::duration_cast<std::chrono::milliseconds>(TUhr::now() - start).count()
              << " ms\n";
    ASSERT_FALSE(antwort.Karte.isNull());
    EXPECT_TRUE(Meldungen(antwort).empty()) << Meldungen(antwort).front();
    // The map is there while the cache still lacks its tiles and still holds the filler.
    EXPECT_EQ(sperre->Zahl("SELECT count(*) FROM tiles WHERE zoom_level = 16"), vorher);
    EXPECT_EQ(sperre->Zahl("SELECT count(*) FROM tiles WHERE zoom_level = 10"), 128);
    sperre.reset();
    SpeicherFertig();
    TSchreibsperre danach(datei);
    EXPECT_EQ(danach.Zahl("SELECT count(*) FROM tiles WHERE zoom_level = 16"), vorher + 15);
    EXPECT_LT(danach.Zahl("SELECT count(*) FROM tiles WHERE zoom_level = 10"), 128);
    EXPECT_LE(DateienGroesse(datei), Grenze);
}

// A valid MBTiles file of another map tool serves as the cache: read as it is, taken over
// (our columns added) when written, never moved aside.
TEST_F(OsmTest, FremdeMbtilesDateiWirdGenommen)
{
    const std::string datei = Dienst().Speicher;
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(datei.c_str(), &db), SQLITE_OK);
        sqlite3_exec(db,
                     "CREATE TABLE metadata (name text, value text);"
                     "CREATE TABLE tiles (zoom_level integer, tile_column integer, tile_row "
                     "integer, tile_data blob);"
                     "CREATE UNIQUE INDEX tile_index on tiles (zoom_level, tile_column, tile_row);"
                     "INSERT INTO metadata VALUES ('name', 'Landkreis'), ('format', 'png');",
                     nullptr, nullptr, nullptr);
        sqlite3_stmt* einfuegen = nullptr;
        sqlite3_prepare_v2(db, "INSERT INTO tiles VALUES (16, ?, ?, ?)", -1, &einfuegen, nullptr);
        const TQuelle mitte = QuelleVon(480, 320, 16);
        for (int x = mitte.X - 3; x <= mitte.X + 3; ++x)
            for (int y = mitte.Y - 3; y <= mitte.Y + 3; ++y) {
                const std::string png = KachelPng(16, x, y);
                sqlite3_bind_int(einfuegen, 1, x);
                sqlite3_bind_int(einfuegen, 2, (1 << 16) - 1 - y);
                sqlite3_bind_blob(einfuegen, 3, png.data(), int(png.size()), SQLITE_TRANSIENT);
                sqlite3_step(einfuegen);
                sqlite3_reset(einfuegen);
            }
        sqlite3_finalize(einfuegen);
        sqlite3_close(db);
    }
    const TKartenAntwort antwort = OsmKarteHolen(Dienst(), Grenzen(), "Markt 1, Neuhof", 1);
    ASSERT_FALSE(antwort.Karte.isNull());
    EXPECT_TRUE(Meldungen(antwort).empty()) << Meldungen(antwort).front();
    EXPECT_EQ(antwort.Schritte[1].Zusatz,
              "15 Kacheln: 15 aus dem Kartenspeicher, 0 geholt, 0 fehlen");
    EXPECT_TRUE(Kachelserver->Anfragen().empty());
    SpeicherFertig();
    EXPECT_FALSE(std::filesystem::exists(datei + ".defekt"));
    TSchreibsperre pruefen(datei);
    EXPECT_EQ(pruefen.Zahl("SELECT count(*) FROM tiles WHERE geholt IS NOT NULL"), 49);
    EXPECT_EQ(pruefen.Zahl("SELECT count(*) FROM metadata WHERE value = 'Landkreis'"), 1);
}

// The public tile server in every spelling that reaches it, by the host libcurl contacts.
TEST(Kachelserver, OeffentlicherInJederSchreibweise)
{
    const std::pair<const char*, bool> faelle[] = {
        {"https://tile.openstreetmap.org/{z}/{x}/{y}.png", true},
        {"https://tile.openstreetmap.org./{z}/{x}/{y}.png", true},
        {"https://tile.openstreetmap.org%2E/{z}/{x}/{y}.png", true},
        {"https://tile.openstreetmap.org%2e%2e/{z}/{x}/{y}.png", true},
        {"https://tile%2Eopenstreetmap%2Eorg/{z}/{x}/{y}.png", true},
        {"https:/tile.openstreetmap.org/{z}/{x}/{y}.png", true},
        {"https:///tile.openstreetmap.org/{z}/{x}/{y}.png", true},
        {"HTTPS://TILE.OpenStreetMap.ORG/{z}/{x}/{y}.png", true},
        {"https://a.tile.openstreetmap.org/{z}/{x}/{y}.png", true},
        {"http://c.TILE.openstreetmap.org/{z}/{x}/{y}.png", true},
        {"https://tile.openstreetmap.org:443/{z}/{x}/{y}.png", true},
        {"https://wache@tile.openstreetmap.org/{z}/{x}/{y}.png", true},
        {"https://wache:geheim@tile.openstreetmap.org:8443/{z}/{x}/{y}.png", true},
        {"kein Rechner", true},
        {"http://127.0.0.1:8080/{z}/{x}/{y}.png", false},
        {"https://kacheln.landkreis.example/{z}/{x}/{y}.png", false},
        {"https://tile.openstreetmap.org.landkreis.example/{z}/{x}/{y}.png", false},
        {"https://tile.openstreetmap.org@kacheln.landkreis.example/{z}/{x}/{y}.png", false},
        {"https://mytile.openstreetmap.org/{z}/{x}/{y}.png", false},
    };
    for (const auto& [vorlage, oeffentlich] : faelle)
        EXPECT_EQ(OeffentlicherKachelserver(vorlage), oeffentlich) << vorlage;
    EXPECT_EQ(AnfrageHost("https:///TILE.openstreetmap.org.:443/0/0/0.png"),
              "tile.openstreetmap.org:443");
}
