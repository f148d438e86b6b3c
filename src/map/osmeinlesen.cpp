// The import of an OpenStreetMap extract into the offline database: one pass over nodes and
// ways with libosmium, written into a new file that then takes the old one's place.

#include "common/text.h"
#include "ortsdaten.h"
#include "reference/tortinfo.h"

#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <memory>
#include <numeric>
#include <osmium/handler.hpp>
#include <osmium/handler/node_locations_for_ways.hpp>
#include <osmium/index/map/flex_mem.hpp>
#include <osmium/io/any_input.hpp>
#include <osmium/visitor.hpp>
#include <set>
#include <sqlite3.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

constexpr const char* Schema = R"(
PRAGMA journal_mode=OFF;
PRAGMA synchronous=OFF;
PRAGMA page_size=4096;
CREATE TABLE meta(schluessel TEXT PRIMARY KEY, wert TEXT);
CREATE TABLE adressen(id INTEGER PRIMARY KEY, strasse TEXT, ort TEXT, teil TEXT, platz TEXT,
    nummer INTEGER, zusatz TEXT, name TEXT, hausnummer TEXT, stadt TEXT, plz TEXT,
    breite REAL, laenge REAL);
CREATE VIRTUAL TABLE adressen_index USING rtree(id, min_b, max_b, min_l, max_l);
CREATE TABLE wasser(id INTEGER PRIMARY KEY, art INTEGER, kurz TEXT, durchmesser INTEGER,
    ref TEXT, breite REAL, laenge REAL, osm TEXT);
CREATE VIRTUAL TABLE wasser_index USING rtree(id, min_b, max_b, min_l, max_l);
CREATE TABLE orte(schluessel TEXT PRIMARY KEY, name TEXT) WITHOUT ROWID;
)";

[[noreturn]] void SqlFehler(sqlite3* Db, const std::string& Wozu)
{
    throw EOrtsdaten("Ortsdaten: " + Wozu + " fehlgeschlagen: " + sqlite3_errmsg(Db));
}

void Ausfuehren(sqlite3* Db, const char* Sql)
{
    if (sqlite3_exec(Db, Sql, nullptr, nullptr, nullptr) != SQLITE_OK)
        SqlFehler(Db, "Schreiben");
}

class TSchreiber {
public:
    TSchreiber(sqlite3* Db, const char* Sql) : m_db(Db)
    {
        if (sqlite3_prepare_v2(Db, Sql, -1, &m_a, nullptr) != SQLITE_OK)
            SqlFehler(Db, "Vorbereiten");
    }
    ~TSchreiber() { sqlite3_finalize(m_a); }
    TSchreiber(const TSchreiber&) = delete;
    TSchreiber& operator=(const TSchreiber&) = delete;
    TSchreiber& Text(int Stelle, const std::string& Wert)
    {
        sqlite3_bind_text(m_a, Stelle, Wert.data(), int(Wert.size()), SQLITE_TRANSIENT);
        return *this;
    }
    TSchreiber& Zahl(int Stelle, std::int64_t Wert)
    {
        sqlite3_bind_int64(m_a, Stelle, Wert);
        return *this;
    }
    TSchreiber& Kommazahl(int Stelle, double Wert)
    {
        sqlite3_bind_double(m_a, Stelle, Wert);
        return *this;
    }
    void Los()
    {
        if (sqlite3_step(m_a) != SQLITE_DONE)
            SqlFehler(m_db, "Schreiben");
        sqlite3_reset(m_a);
    }

private:
    sqlite3* m_db;
    sqlite3_stmt* m_a = nullptr;
};

std::string Tag(const osmium::TagList& Tags, const char* Schluessel)
{
    const char* wert = Tags.get_value_by_key(Schluessel);
    return wert ? Trim(Utf8ZuAnsi(std::string_view(wert))) : std::string();
}

class TLeser : public osmium::handler::Handler {
public:
    TLeser(sqlite3* Db, TEinleseBilanz& Bilanz)
        : m_adresse(Db, "INSERT INTO adressen VALUES(?,?,?,?,?,?,?,?,?,?,?,?,?)"),
          m_adressIndex(Db, "INSERT INTO adressen_index VALUES(?,?,?,?,?)"),
          m_wasser(Db, "INSERT INTO wasser VALUES(?,?,?,?,?,?,?,?)"),
          m_wasserIndex(Db, "INSERT INTO wasser_index VALUES(?,?,?,?,?)"), m_bilanz(Bilanz)
    {
    }

    void node(const osmium::Node& Node)
    {
        if (!Node.location().valid())
            return;
        Aufnehmen(Node.tags(), Node.location().lat(), Node.location().lon(),
                  "n" + std::to_string(Node.id()), false);
    }

    void way(const osmium::Way& Way)
    {
        const auto& tags = Way.tags();
        if (!tags.has_key("addr:housenumber") && !tags.has_key("emergency"))
            return;
        const auto& knoten = Way.nodes();
        if (knoten.size() < 2)
            return;
        // The centre of the outline's corners; a closed ring's last corner is its first.
        const std::size_t anzahl = Way.is_closed() ? knoten.size() - 1 : knoten.size();
        double b = 0, l = 0;
        std::size_t gueltig = 0;
        for (std::size_t i = 0; i < anzahl; ++i) {
            const osmium::Location ort = knoten[i].location();
            if (!ort.valid())
                continue;
            b += ort.lat();
            l += ort.lon();
            ++gueltig;
        }
        if (gueltig == 0)
            return;
        Aufnehmen(tags, b / double(gueltig), l / double(gueltig), "w" + std::to_string(Way.id()),
                  true);
    }

    std::set<std::pair<std::string, std::string>> Orte;

private:
    void Aufnehmen(const osmium::TagList& Tags, double B, double L, const std::string& Osm,
                   bool Umriss)
    {
        if (const char* art = Tags.get_value_by_key("emergency"))
            Wasser(Tags, art, B, L, Osm);
        const std::string nummerText = Tag(Tags, "addr:housenumber");
        if (nummerText.empty())
            return;
        std::string strasse = Tag(Tags, "addr:street");
        const std::string platz = Tag(Tags, "addr:place");
        if (strasse.empty())
            strasse = platz;
        if (strasse.empty())
            return;
        const std::string stadt = Tag(Tags, "addr:city");
        const std::string teil = Tag(Tags, "addr:suburb");
        int nummer = 0;
        char buchstabe = '\0';
        ZerlegeHausnummer(nummerText, nummer, buchstabe);
        const std::int64_t id = ++m_bilanz.Adressen;
        if (Umriss)
            ++m_bilanz.Gebaeude;
        m_adresse.Zahl(1, id)
            .Text(2, OrtsSchluessel(strasse))
            .Text(3, OrtsSchluessel(stadt))
            .Text(4, OrtsSchluessel(teil))
            .Text(5, OrtsSchluessel(platz))
            .Zahl(6, nummer)
            .Text(7, buchstabe ? std::string(1, buchstabe) : std::string())
            .Text(8, strasse)
            .Text(9, nummerText)
            .Text(10, stadt)
            .Text(11, Tag(Tags, "addr:postcode"))
            .Kommazahl(12, B)
            .Kommazahl(13, L)
            .Los();
        m_adressIndex.Zahl(1, id).Kommazahl(2, B).Kommazahl(3, B).Kommazahl(4, L).Kommazahl(5, L);
        m_adressIndex.Los();
        for (const std::string* ort : {&stadt, &teil, &platz})
            if (!ort->empty())
                Orte.emplace(OrtsSchluessel(*ort), *ort);
    }

    void Wasser(const osmium::TagList& Tags, const std::string& Art, double B, double L,
                const std::string& Osm)
    {
        TWasserArt art;
        std::string kurz;
        if (!WasserArtLesen(Art, Tag(Tags, "fire_hydrant:type"), art, kurz))
            return;
        std::string durchmesser = Tag(Tags, "fire_hydrant:diameter");
        if (durchmesser.empty())
            durchmesser = Tag(Tags, "diameter");
        const std::int64_t id = ++m_wasserZahl;
        ++m_bilanz.Wasserstellen[int(art)];
        m_wasser.Zahl(1, id)
            .Zahl(2, int(art))
            .Text(3, kurz)
            .Zahl(4, DurchmesserLesen(durchmesser))
            .Text(5, Tag(Tags, "ref"))
            .Kommazahl(6, B)
            .Kommazahl(7, L)
            .Text(8, Osm)
            .Los();
        m_wasserIndex.Zahl(1, id).Kommazahl(2, B).Kommazahl(3, B).Kommazahl(4, L).Kommazahl(5, L);
        m_wasserIndex.Los();
    }

    TSchreiber m_adresse, m_adressIndex, m_wasser, m_wasserIndex;
    TEinleseBilanz& m_bilanz;
    std::int64_t m_wasserZahl = 0;
};

// The new file on the disk before it replaces the old one.
void Festschreiben(const std::filesystem::path& Datei)
{
    const int fd = ::open(Datei.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0 || ::fsync(fd) != 0) {
        if (fd >= 0)
            ::close(fd);
        throw EOrtsdaten("Ortsdaten: " + Datei.native() + " nicht geschrieben");
    }
    ::close(fd);
}

// The lock of the imports into one file: taken for the whole import, so that a second import
// neither writes into the first one's new file nor replaces the data under it. The lock
// file names the running import; the kernel drops the lock when its process ends, however it
// ends, so a crashed import never blocks the next. The file itself stays.
class TEinleseSperre {
public:
    TEinleseSperre(const std::filesystem::path& Ziel, const std::filesystem::path& Auszug)
    {
        std::filesystem::path datei = Ziel;
        datei += ".sperre";
        m_fd = ::open(datei.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        if (m_fd < 0)
            throw EOrtsdaten("Ortsdaten: Sperrdatei " + datei.native() +
                             " nicht anlegbar, nichts eingelesen");
        if (::flock(m_fd, LOCK_EX | LOCK_NB) != 0) {
            const std::string laufend = Lesen();
            ::close(m_fd);
            throw EOrtsdaten(
                u8"Es läuft schon ein Einlesen in diese Ortsdaten"_ansi +
                (laufend.empty() ? std::string() : " (" + laufend + ")") +
                u8". Dieses wird nicht gestartet; die Wache arbeitet mit den bisherigen "
                u8"Ortsdaten weiter, bis das laufende fertig ist."_ansi);
        }
        char zeit[32] = "";
        const std::time_t jetzt = std::time(nullptr);
        std::tm ortszeit{};
        localtime_r(&jetzt, &ortszeit);
        std::strftime(zeit, sizeof zeit, "%d.%m.%Y %H:%M:%S", &ortszeit);
        const std::string text = "Prozess " + std::to_string(::getpid()) + ", seit " + zeit +
                                 ", Auszug " + Auszug.filename().string();
        if (::ftruncate(m_fd, 0) != 0 || ::pwrite(m_fd, text.data(), text.size(), 0) < 0) {
            // Only the name of the running import is lost; the lock holds.
        }
    }
    ~TEinleseSperre() { ::close(m_fd); }
    TEinleseSperre(const TEinleseSperre&) = delete;
    TEinleseSperre& operator=(const TEinleseSperre&) = delete;

private:
    // What the running import wrote; Windows-1252 like every report.
    std::string Lesen() const
    {
        char puffer[512];
        const ssize_t n = ::pread(m_fd, puffer, sizeof puffer - 1, 0);
        if (n <= 0)
            return {};
        return Utf8ZuAnsi(std::string_view(puffer, std::size_t(n)));
    }
    int m_fd = -1;
};

// The extract once through: its nodes with their places, its ways with the places of their
// corners, into the reader. A pipe has no size: the bar then stays at 0 until the end.
void AuszugLesen(const std::filesystem::path& Auszug, TLeser& Leser,
                 void (*Fortschritt)(int Prozent))
{
    std::error_code ohneGroesse;
    std::size_t groesse = std::filesystem::file_size(Auszug, ohneGroesse);
    if (ohneGroesse)
        groesse = 0;
    osmium::io::Reader reader(osmium::io::File(Auszug.native()),
                              osmium::osm_entity_bits::node | osmium::osm_entity_bits::way);
    using TIndex = osmium::index::map::FlexMem<osmium::unsigned_object_id_type, osmium::Location>;
    TIndex index;
    osmium::handler::NodeLocationsForWays<TIndex> orte(index);
    orte.ignore_errors(); // a way at the extract's edge lacks some corners
    int gemeldet = -1;
    while (osmium::memory::Buffer puffer = reader.read()) {
        osmium::apply(puffer, orte, Leser);
        const int prozent =
            groesse ? int(std::min<std::size_t>(100, reader.offset() * 100 / groesse)) : 0;
        if (Fortschritt && prozent != gemeldet)
            Fortschritt(gemeldet = prozent);
    }
    reader.close();
}

// The towns of the addresses and the file's stand, written after the extract is through.
void OrteUndStandSchreiben(sqlite3* Db, const TLeser& Leser, const std::filesystem::path& Auszug,
                           TEinleseBilanz& Bilanz)
{
    TSchreiber ort(Db, "INSERT OR IGNORE INTO orte VALUES(?,?)");
    for (const auto& [schluessel, name] : Leser.Orte) {
        ort.Text(1, schluessel).Text(2, name).Los();
    }
    Bilanz.Orte = std::int64_t(Leser.Orte.size());
    TSchreiber meta(Db, "INSERT INTO meta VALUES(?,?)");
    meta.Text(1, "stand").Text(2, "1").Los();
    meta.Text(1, "auszug").Text(2, Auszug.filename().native()).Los();
    meta.Text(1, "zeit").Text(2, std::to_string(std::time(nullptr))).Los();
}

// The new file from the extract in one transaction, closed at the end (Db null then). An
// extract without a single address or water point would leave the station without data: it
// is refused.
void NeuAufbauen(sqlite3*& Db, const std::filesystem::path& Neu,
                 const std::filesystem::path& Auszug, TEinleseBilanz& Bilanz,
                 void (*Fortschritt)(int Prozent))
{
    if (sqlite3_open_v2(Neu.c_str(), &Db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
        SQLITE_OK)
        SqlFehler(Db, "Anlegen von " + Neu.native());
    Ausfuehren(Db, Schema);
    Ausfuehren(Db, "BEGIN");
    auto leser = std::make_unique<TLeser>(Db, Bilanz);
    AuszugLesen(Auszug, *leser, Fortschritt);
    if (Bilanz.Adressen == 0 &&
        std::accumulate(std::begin(Bilanz.Wasserstellen), std::end(Bilanz.Wasserstellen),
                        std::int64_t(0)) == 0)
        throw EOrtsdaten(u8"Der Auszug enthält keine Adressen und keine Wasserstellen."_ansi);
    OrteUndStandSchreiben(Db, *leser, Auszug, Bilanz);
    leser.reset();
    Ausfuehren(Db, "CREATE INDEX adressen_strasse ON adressen(strasse)");
    Ausfuehren(Db, "COMMIT");
    if (sqlite3_close(Db) != SQLITE_OK)
        SqlFehler(Db, "Schließen");
    Db = nullptr;
}

// The new file in the old one's place: on the disk first, and the rename made lasting by
// syncing the folder.
void Ersetzen(const std::filesystem::path& Neu, const std::filesystem::path& Ziel)
{
    Festschreiben(Neu);
    std::filesystem::rename(Neu, Ziel);
    if (Ziel.has_parent_path())
        if (const int fd = ::open(Ziel.parent_path().c_str(), O_RDONLY | O_DIRECTORY); fd >= 0) {
            ::fsync(fd);
            ::close(fd);
        }
}

// What a failure of the reading library or the file layer means for the administrator.
EOrtsdaten Beschaedigt(const std::filesystem::path& Auszug, const std::exception& E)
{
    const std::string text =
        "Der Auszug " + Auszug.filename().string() +
        reinterpret_cast<const char*>(u8" ist beschädigt oder unvollständig (") + E.what() +
        reinterpret_cast<const char*>(u8"). Die bisherigen Ortsdaten bleiben.");
    return EOrtsdaten(Utf8ZuAnsi(std::string_view(text)));
}

} // namespace

TEinleseBilanz OsmEinlesen(const std::filesystem::path& Auszug, const std::filesystem::path& Ziel,
                           void (*Fortschritt)(int Prozent))
{
    const auto start = std::chrono::steady_clock::now();
    TEinleseBilanz bilanz;
    const TEinleseSperre sperre(Ziel, Auszug);
    std::filesystem::path neu = Ziel;
    neu += ".neu";
    std::error_code ec;
    std::filesystem::remove(neu, ec);
    sqlite3* db = nullptr;
    // A failed import leaves the old file alone and no half new one behind.
    const auto verwerfen = [&] {
        sqlite3_close(db);
        db = nullptr;
        std::filesystem::remove(neu, ec);
    };
    try {
        NeuAufbauen(db, neu, Auszug, bilanz, Fortschritt);
        Ersetzen(neu, Ziel);
    } catch (const EOrtsdaten&) {
        verwerfen();
        throw;
    } catch (const std::exception& E) {
        verwerfen();
        throw Beschaedigt(Auszug, E);
    }
    bilanz.Sekunden =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    bilanz.Bytes = std::int64_t(std::filesystem::file_size(Ziel, ec));
    return bilanz;
}
