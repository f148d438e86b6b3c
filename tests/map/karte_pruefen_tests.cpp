// melvorad-pruefen karte and kartenvorrat against the program kartenserver: the real
// executables, the settings file naming the local service, and the saved map.

#include "common/text.h"
#include "prozess.h"
#include "testhilfe.h"

#include <QImage>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The test map service as a child process, stopped when the object goes.
class TServerProzess {
public:
    // Returns once the service has printed its port line or closed its output, so a test can write
    // Host() into the settings straight away. Failures are recorded as test failures and do not
    // throw.
    TServerProzess(const std::string& Verhalten, const std::string& LogDatei)
    {
        int rohr[2];
        EXPECT_EQ(pipe(rohr), 0);
        posix_spawn_file_actions_t aktionen;
        posix_spawn_file_actions_init(&aktionen);
        posix_spawn_file_actions_adddup2(&aktionen, rohr[1], STDOUT_FILENO);
        // pipe() sets no close-on-exec flag, so the child would otherwise inherit the read end as
        // well.
        posix_spawn_file_actions_addclose(&aktionen, rohr[0]);
        std::vector<std::string> argumente = {KARTENSERVER, "--verhalten", Verhalten, "--log",
                                              LogDatei};
        const std::vector<char*> zeiger = ArgvZeiger(argumente);
        EXPECT_EQ(posix_spawn(&m_pid, KARTENSERVER, &aktionen, nullptr, zeiger.data(), environ), 0);
        posix_spawn_file_actions_destroy(&aktionen);
        // The parent's copy of the write end has to go before reading: while it is open, a service
        // that dies without printing would never show as end of file, and fgets would wait
        // forever.
        close(rohr[1]);
        FILE* ausgabe = fdopen(rohr[0], "r");
        char zeile[32] = {};
        if (!std::fgets(zeile, sizeof zeile, ausgabe))
            ADD_FAILURE() << "kartenserver printed no port";
        // Closes rohr[0] as well, which fdopen took over.
        std::fclose(ausgabe);
        m_host = "127.0.0.1:" + std::to_string(std::atoi(zeile));
    }
    ~TServerProzess()
    {
        // Waiting after the signal leaves no zombie and makes sure the service is gone when the
        // destructor returns. The cache test relies on this when it asks for the same map again.
        kill(m_pid, SIGTERM);
        int status = 0;
        waitpid(m_pid, &status, 0);
    }
    const std::string& Host() const { return m_host; }

private:
    pid_t m_pid = -1;
    std::string m_host;
};

struct TErgebnis {
    // Stays -1 when the command was ended by a signal instead of exiting.
    int Code = -1;
    std::string Ausgabe; // standard output and standard error, UTF-8
};

// Runs the tool through the shell and waits for its end. Argumente is pasted in as it stands, so
// the caller quotes words with spaces and can also pass none at all. Eingabe becomes standard
// input by way of printf's format, so it must hold neither a single quote nor a percent sign; left
// empty, the tool meets end of input at once. The status of a pipeline is that of its last
// command, so Code is the tool's and not printf's.
TErgebnis Pruefen(const std::string& Argumente, const std::string& Verb = "karte",
                  const std::string& Eingabe = "")
{
    const std::string befehl = "printf '" + Eingabe + "' | " + std::string(PRUEFEN) + " " + Verb +
                               " " + Argumente + " 2>&1";
    FILE* rohr = popen(befehl.c_str(), "r");
    TErgebnis ergebnis;
    char puffer[512];
    // Read to the end before pclose: a tool with more output than the pipe holds would otherwise
    // block while it is being waited for.
    while (std::size_t n = std::fread(puffer, 1, sizeof puffer, rohr))
        ergebnis.Ausgabe.append(puffer, n);
    const int status = pclose(rohr);
    ergebnis.Code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return ergebnis;
}

// Settings for the service used when no Kartendienst is named. Search and picture go to the same
// local host, and the 3000 ms return in the message expected for "tropfen".
void EinstellungenSchreiben(const TTestVerzeichnis& Verzeichnis, const std::string& Host)
{
    Verzeichnis.Schreiben("Einstellungen.ini", "[QMX]\r\nConnectTimeout=3000\r\nKarteSuchHost=" +
                                                   Host + "\r\nKarteBildHost=" + Host + "\r\n");
}

// Settings for the osm service. An empty Kacheln means tiles from the local service; a test passes
// its own template to name another server. Zusatz is appended behind the last line and so still
// belongs to [QMX]; each line in it needs its own CR LF.
void OsmEinstellungen(const TTestVerzeichnis& Verzeichnis, const std::string& Host,
                      const std::string& Kacheln = "", const std::string& Zusatz = "")
{
    Verzeichnis.Schreiben("Einstellungen.ini",
                          "[QMX]\r\nConnectTimeout=2000\r\nKartendienst=osm\r\nOsmSuche=http://" +
                              Host + "/search\r\nOsmKacheln=" +
                              (Kacheln.empty() ? "http://" + Host + "/{z}/{x}/{y}.png" : Kacheln) +
                              "\r\nOsmKontakt=https://feuerwehr-neuhof.example\r\n" + Zusatz);
}

// Reads the cache file directly, independent of what the tool prints. When the table cannot be
// read, prepare leaves the statement null, sqlite3_step refuses it and the result is -1, which
// cannot be mistaken for an empty cache (0); sqlite3_finalize accepts the null.
std::int64_t KachelnImSpeicher(const TTestVerzeichnis& Verzeichnis)
{
    sqlite3* db = nullptr;
    sqlite3_open(Verzeichnis.Datei("Kartenspeicher.mbtiles").c_str(), &db);
    sqlite3_stmt* anweisung = nullptr;
    sqlite3_prepare_v2(db, "SELECT count(*) FROM tiles", -1, &anweisung, nullptr);
    const std::int64_t anzahl =
        sqlite3_step(anweisung) == SQLITE_ROW ? sqlite3_column_int64(anweisung, 0) : -1;
    sqlite3_finalize(anweisung);
    sqlite3_close(db);
    return anzahl;
}

// Counts occurrences of Anfang anywhere in the text, not only at the start of a line. The service
// logs one request per line, so counting ".png HTTP/1.1" gives the number of tile requests.
std::size_t Zeilen(const std::string& Text, const std::string& Anfang)
{
    std::size_t anzahl = 0;
    for (std::size_t stelle = 0; (stelle = Text.find(Anfang, stelle)) != std::string::npos;
         ++stelle)
        ++anzahl;
    return anzahl;
}

} // namespace

TEST(PruefenKarte, SpeichertDieKarteDesLokalenDienstes)
{
    TTestVerzeichnis verzeichnis;
    TServerProzess server("karte", verzeichnis.Datei("anfragen.log"));
    EinstellungenSchreiben(verzeichnis, server.Host());
    const std::string png = verzeichnis.Datei("karte.png");
    const TErgebnis ergebnis = Pruefen("'Lange Straße 21b, Neuhof' " + png + " --zoom 3");
    EXPECT_EQ(ergebnis.Code, 0) << ergebnis.Ausgabe;
    EXPECT_NE(ergebnis.Ausgabe.find("Karte gespeichert: " + png + " (4 x 2 Pixel)"),
              std::string::npos)
        << ergebnis.Ausgabe;
    const QImage karte(QString::fromStdString(png));
    ASSERT_EQ(karte.size(), QSize(4, 2));
    // Looking at single pixels shows that the picture was really decoded and saved with its
    // colours, not just with the right size.
    EXPECT_EQ(karte.pixel(0, 0), qRgb(255, 0, 0));
    EXPECT_EQ(karte.pixel(0, 1), qRgb(255, 255, 255));
    // The address goes out in the single-byte ANSI encoding: ß is %DF, where UTF-8 would give
    // %C3%9F. A space becomes + and the comma %2C. Comparing the whole log also proves that these
    // two requests were the only ones.
    EXPECT_EQ(verzeichnis.Lesen("anfragen.log"),
              "GET /maps?q=Lange+Stra%DFe+21b%2C+Neuhof&output=html&zoom=3 HTTP/1.1\n"
              "GET /mapdata?x=1&y=2&zoom=1 HTTP/1.1\n");
}

TEST(PruefenKarte, ZeigtFehlerWieDasProgrammSieMeldet)
{
    // The % stands for host and port, known only once the service of that case runs; the loop puts
    // them in. "kein-gif" and the two cases without a picture have no % and are compared
    // unchanged.
    const std::pair<std::string, std::string> faelle[] = {
        {"404", "EHttpFehler: \"Kartensuche bei %: Antwort HTTP/1.1 404 Not Found\""},
        {"bild-404", "EHttpFehler: \"Kartenbild von %: Antwort HTTP/1.1 404 Not Found\""},
        {"kein-gif", "EBildKorrupt: \"Das Kartenbild ist kein lesbares GIF-Bild (18 Bytes).\""},
        {"ohne-url", "Keine Karte: die Antwort des Kartendienstes nennt kein Bild"},
        {"leer", "Keine Karte: die Antwort des Kartendienstes nennt kein Bild"},
        {"tropfen", "EHttpFehler: \"Kartensuche bei %: der Server sendet zu langsam: die ganze "
                    "Anfrage dauerte länger als 3000 ms\""},
    };
    for (const auto& [verhalten, meldung] : faelle) {
        SCOPED_TRACE(verhalten);
        TTestVerzeichnis verzeichnis;
        TServerProzess server(verhalten, verzeichnis.Datei("anfragen.log"));
        EinstellungenSchreiben(verzeichnis, server.Host());
        const TErgebnis ergebnis = Pruefen("Hauptstr " + verzeichnis.Datei("karte.png"));
        // 1 means the call was right but brought no map; a wrong call gives 2.
        EXPECT_EQ(ergebnis.Code, 1);
        std::string erwartet = meldung;
        if (const auto stelle = erwartet.find('%'); stelle != std::string::npos)
            erwartet.replace(stelle, 1, server.Host());
        EXPECT_NE(ergebnis.Ausgabe.find(erwartet), std::string::npos) << ergebnis.Ausgabe;
        // A failure must not leave a file behind that could be taken for a map.
        EXPECT_EQ(access(verzeichnis.Datei("karte.png").c_str(), F_OK), -1);
    }
}

TEST(PruefenKarte, FalscherAufrufIstEinFehler)
{
    // In turn: nothing at all, no file name, --zoom without a value, a value that is no number,
    // and one word too many.
    for (const char* argumente : {"", "nur-adresse", "a b --zoom", "a b --zoom drei", "a b c"}) {
        const TErgebnis ergebnis = Pruefen(argumente);
        EXPECT_EQ(ergebnis.Code, 2) << argumente;
        EXPECT_NE(ergebnis.Ausgabe.find("Aufruf: melvorad-pruefen karte"), std::string::npos);
    }
}

// The osm service: which service, each step's time, what came from the cache; with the
// server stopped the same map from the cache.
TEST(PruefenKarte, OsmDienstUndKartenspeicher)
{
    // Declared outside the inner block, so the directory with the settings and the cache outlives
    // the service, which ends with the block.
    TTestVerzeichnis verzeichnis;
    const std::string erste = verzeichnis.Datei("erste.png");
    const std::string zweite = verzeichnis.Datei("zweite.png");
    {
        TServerProzess server("osm", verzeichnis.Datei("anfragen.log"));
        OsmEinstellungen(verzeichnis, server.Host());
        const TErgebnis ergebnis = Pruefen("'Markt 1, Neuhof' " + erste);
        EXPECT_EQ(ergebnis.Code, 0) << ergebnis.Ausgabe;
        // Only the fixed pieces of the output are compared, since the port and the milliseconds
        // between them change from run to run. This service gets the space as %20, not as the + of
        // the other one. At the usual 256 pixels a tile, 960 x 640 covers 3.75 by 2.5 tiles, which
        // touches 4 or 5 columns and 3 or 4 rows; the 15 here are 5 x 3.
        for (const char* zeile :
             {"Kartendienst: osm (Kacheln von 127.0.0.1:", ", Stufe 16)\nSuche: http://",
              "/search?q=Markt%201%2C%20Neuhof&format=jsonv2&limit=1&countrycodes=de\n",
              " ms (beim Dienst)\n",
              "Kacheln: ", " Kacheln: 0 aus dem Kartenspeicher, 15 geholt, 0 fehlen)",
              "Zusammensetzen: ", "Karte gespeichert: "})
            EXPECT_NE(ergebnis.Ausgabe.find(zeile), std::string::npos) << zeile << "\n"
                                                                       << ergebnis.Ausgabe;
    }
    // Nothing answers at the configured address any more, so the address search as well as the
    // tiles must come from the cache for this call to succeed.
    const TErgebnis ergebnis = Pruefen("'Markt 1, Neuhof' " + zweite);
    EXPECT_EQ(ergebnis.Code, 0) << ergebnis.Ausgabe;
    EXPECT_NE(ergebnis.Ausgabe.find("Adresssuche: "), std::string::npos);
    EXPECT_NE(ergebnis.Ausgabe.find(" ms (aus dem Kartenspeicher)\n"), std::string::npos);
    EXPECT_NE(ergebnis.Ausgabe.find("(15 Kacheln: 15 aus dem Kartenspeicher, 0 geholt, 0 fehlen)"),
              std::string::npos)
        << ergebnis.Ausgabe;
    const QImage a(QString::fromStdString(erste));
    // The size is checked first because two images that both failed to load would also compare
    // equal.
    EXPECT_EQ(a.size(), QSize(960, 640));
    EXPECT_EQ(a, QImage(QString::fromStdString(zweite)));
}

TEST(PruefenKartenvorrat, LaedtDasGebietInDenKartenspeicher)
{
    TTestVerzeichnis verzeichnis;
    TServerProzess server("osm", verzeichnis.Datei("anfragen.log"));
    OsmEinstellungen(verzeichnis, server.Host());
    const TErgebnis ergebnis = Pruefen("Neuhof --umkreis 1.5 --stufen 13-15", "kartenvorrat");
    EXPECT_EQ(ergebnis.Code, 0) << ergebnis.Ausgabe;
    // 3 km across at 52.37 degrees, where a tile is 3.0, 1.5 and 0.75 km wide at levels 13 to
    // 15: 1 or 2, 2 or 3, 4 or 5 tiles a side.
    const std::int64_t anzahl = KachelnImSpeicher(verzeichnis);
    // The bounds add up one square per level: 1 x 1 + 2 x 2 + 4 x 4 = 21 and 2 x 2 + 3 x 3 + 5 x 5
    // = 38. Where in between the number falls depends on how the area lies on the tile grid, so
    // the count found in the cache is what the messages below are held against.
    EXPECT_GE(anzahl, 1 + 4 + 16);
    EXPECT_LE(anzahl, 4 + 9 + 25);
    const std::string log = verzeichnis.Lesen("anfragen.log");
    // The place is looked up once for all levels, not once per level.
    EXPECT_EQ(Zeilen(log, "GET /search?q=Neuhof&format=jsonv2&limit=1&countrycodes=de "), 1u);
    // As many requests as stored tiles: none was fetched twice and none was lost.
    EXPECT_EQ(Zeilen(log, ".png HTTP/1.1"), std::size_t(anzahl));
    EXPECT_NE(ergebnis.Ausgabe.find(": " + std::to_string(anzahl) +
                                    " Kacheln, davon 0 schon im Kartenspeicher\nZu laden: " +
                                    std::to_string(anzahl) + " Kacheln, etwa 1 MB"),
              std::string::npos)
        << ergebnis.Ausgabe;
    EXPECT_NE(ergebnis.Ausgabe.find("100 % (" + std::to_string(anzahl) + " von "),
              std::string::npos);
    EXPECT_NE(ergebnis.Ausgabe.find("Geladen: " + std::to_string(anzahl) +
                                    " Kacheln, 0 "
                                    "fehlgeschlagen"),
              std::string::npos);

    // A second run finds them there; a larger area asks first, and "no" loads nothing.
    const TErgebnis nochmal = Pruefen("Neuhof --umkreis 1.5 --stufen 13-15", "kartenvorrat");
    EXPECT_NE(nochmal.Ausgabe.find("davon " + std::to_string(anzahl) +
                                   " schon im "
                                   "Kartenspeicher\nZu laden: 0 Kacheln"),
              std::string::npos)
        << nochmal.Ausgabe;
    // At level 17 a tile is about 0.19 km wide, so 24 km across make about 128 tiles a side and
    // some 16000 in all, past the 10000 from which the tool asks.
    const TErgebnis gross = Pruefen("Neuhof --umkreis 12 --stufen 17-17", "kartenvorrat", "n\n");
    EXPECT_EQ(gross.Code, 1);
    EXPECT_NE(gross.Ausgabe.find("Das sind mehr als 10000 Kacheln. Trotzdem laden? [j/N]"),
              std::string::npos)
        << gross.Ausgabe;
    EXPECT_NE(gross.Ausgabe.find("Abgebrochen, nichts geladen."), std::string::npos);
    // The declined run neither added tiles nor removed those of the first run.
    EXPECT_EQ(KachelnImSpeicher(verzeichnis), anzahl);
}

TEST(PruefenKartenvorrat, VerweigertDenOeffentlichenKachelserver)
{
    TTestVerzeichnis verzeichnis;
    TServerProzess server("osm", verzeichnis.Datei("anfragen.log"));
    // The second template differs in scheme, subdomain and capitals, so a plain comparison with
    // the first host name would let it through.
    for (const char* vorlage : {"https://tile.openstreetmap.org/{z}/{x}/{y}.png",
                                "http://a.TILE.openstreetmap.org/{z}/{x}/{y}.png"}) {
        // The address search still points to the local service, so a request made before the
        // refusal would show in its log.
        OsmEinstellungen(verzeichnis, server.Host(), vorlage);
        const TErgebnis ergebnis = Pruefen("Neuhof", "kartenvorrat");
        EXPECT_EQ(ergebnis.Code, 2);
        EXPECT_NE(ergebnis.Ausgabe.find("Der öffentliche Kachelserver tile.openstreetmap.org "
                                        "verbietet das Herunterladen ganzer Gebiete"),
                  std::string::npos)
            << ergebnis.Ausgabe;
        EXPECT_NE(ergebnis.Ausgabe.find("siehe Handbuch, Abschnitt 15"), std::string::npos);
    }
    // A log that does not exist and one that is empty both mean that no request arrived.
    EXPECT_FALSE(std::filesystem::exists(verzeichnis.Datei("anfragen.log")) &&
                 !verzeichnis.Lesen("anfragen.log").empty());
    // No place, two words for it, a radius of zero, one that is no number, levels in falling
    // order, and a level beyond 19, the highest that the tests load or ask for.
    for (const char* argumente : {"", "a b", "Neuhof --umkreis 0", "Neuhof --umkreis x",
                                  "Neuhof --stufen 17-12", "Neuhof --stufen 12-20"}) {
        const TErgebnis ergebnis = Pruefen(argumente, "kartenvorrat");
        EXPECT_EQ(ergebnis.Code, 2) << argumente;
        EXPECT_NE(ergebnis.Ausgabe.find("Aufruf: melvorad-pruefen kartenvorrat"),
                  std::string::npos);
    }
}

// A cache too small for the area: said before any tile is fetched, with the levels that fit;
// the tiles loaded stay, also when they weigh more than estimated (then the run stops).
TEST(PruefenKartenvorrat, InEinenZuKleinenSpeicher)
{
    struct TFall {
        const char* Name;
        const char* Verhalten;
        const char* Argumente;
        const char* Eingabe;
        // Pieces that must all occur in the output, in any order.
        std::vector<std::string> Ausgabe;
        // Whether tiles are expected in the cache afterwards; it decides which half of the checks
        // below applies.
        bool Geladen;
    };
    // With 3 km across, level 16 has tiles of about 0.375 km and needs 8 or 9 a side, 64 to 81 in
    // all, more than levels 13 to 15 together (21 to 38). That is why dropping it makes the area
    // fit into 1 MB and why it does not fit even alone. The greatest area is 200 km across: at
    // level 19 that is over 4000 tiles a side, millions in all, too many for 500 MB as well.
    const TFall faelle[] = {
        {"passende Stufen",
         "osm",
         "--umkreis 1.5 --stufen 13-16",
         "j\n",
         {"das Gebiet braucht etwa ", "Es passen die Stufen 13 bis 15 (",
          "). Nur diese laden? [j/N]", "Geladen: "},
         true},
        {"nein",
         "osm",
         "--umkreis 1.5 --stufen 13-16",
         "n\n",
         {"Abgebrochen, nichts geladen."},
         false},
        {"keine Stufe passt",
         "osm",
         "--umkreis 1.5 --stufen 16-16",
         "",
         {"Schon Stufe 16 allein passt nicht hinein. Nichts geladen."},
         false},
        {"das Gebiet der groessten Werte",
         "osm-500",
         "--umkreis 100 --stufen 12-19",
         "n\n",
         {"Stufen 12 bis 19: ", "Es passen die Stufen 12 bis "},
         false},
        {"schwerer als geschaetzt",
         "osm-gross",
         "--umkreis 1.5 --stufen 13-15",
         "",
         {"Abgebrochen: der Kartenspeicher ist voll, die Kacheln sind größer als geschätzt; "},
         true},
    };
    for (const TFall& fall : faelle) {
        SCOPED_TRACE(fall.Name);
        // A new directory for each case, since tiles left by the one before would change what is
        // to be loaded and what fits.
        TTestVerzeichnis verzeichnis;
        // "osm-500": the working service with the default cache of 500 MB.
        const bool gross = std::string(fall.Verhalten) == "osm-500";
        TServerProzess server(gross ? "osm" : fall.Verhalten, verzeichnis.Datei("anfragen.log"));
        OsmEinstellungen(verzeichnis, server.Host(), "", gross ? "" : "KartenspeicherMB=1\r\n");
        const TErgebnis ergebnis =
            Pruefen(std::string("Neuhof ") + fall.Argumente, "kartenvorrat", fall.Eingabe);
        for (const std::string& teil : fall.Ausgabe)
            EXPECT_NE(ergebnis.Ausgabe.find(teil), std::string::npos) << teil << "\n"
                                                                      << ergebnis.Ausgabe;
        const std::string log = verzeichnis.Lesen("anfragen.log");
        if (!fall.Geladen) {
            EXPECT_EQ(ergebnis.Code, 1);
            // Only tile requests are counted: the address search comes before the estimate and may
            // well be in the log.
            EXPECT_EQ(Zeilen(log, ".png HTTP/1.1"), 0u) << log;
            continue;
        }
        // Every tile loaded is still there: none was trimmed by the run itself.
        const auto stelle = ergebnis.Ausgabe.find("Geladen: ");
        // Has to stop here when the text is missing, because the next line computes a position
        // from stelle.
        ASSERT_NE(stelle, std::string::npos) << ergebnis.Ausgabe;
        // 9 is the length of "Geladen: "; atol reads the number behind it and stops at the first
        // character that is no digit.
        const long geladen = std::atol(ergebnis.Ausgabe.c_str() + stelle + 9);
        EXPECT_GT(geladen, 0);
        // The number reported, the tiles in the cache and the requests in the log must agree, also
        // for the run that stops early because the cache is full.
        EXPECT_EQ(KachelnImSpeicher(verzeichnis), geladen);
        EXPECT_EQ(Zeilen(log, ".png HTTP/1.1"), std::size_t(geladen));
        // The level comes first in the tile path. In the first case level 16 was asked for and
        // then left out by the answer "j", so not one of its tiles may have been fetched.
        EXPECT_EQ(Zeilen(log, "GET /16/"), 0u);
    }
}

// Past a file-size limit (ulimit -f) the tool does not die: a failed write is reported once
// as what it is, the cache's (the map is saved all the same) or the map's own.
TEST(PruefenKarte, DateigroessenGrenze)
{
    struct TFall {
        int Bloecke; // of 512 bytes, as the shell counts them
        int Code;
        std::string Meldung;
    };
    // 40 blocks are 20480 bytes, enough for the picture but not for the cache; 8 blocks are 4096
    // bytes, too few for either. Only the lost picture makes the call fail.
    const TFall faelle[] = {
        {40, 0, "EKartenspeicher: "},
        {8, 2, "karte.png kann nicht geschrieben werden."},
    };
    for (const TFall& fall : faelle) {
        SCOPED_TRACE(fall.Bloecke);
        TTestVerzeichnis verzeichnis;
        TServerProzess server("osm", verzeichnis.Datei("anfragen.log"));
        OsmEinstellungen(verzeichnis, server.Host());
        // Built by hand instead of through Pruefen, as the limit has to be set in the shell that
        // then starts the tool. The service was started before by the test itself and is not
        // limited.
        const std::string befehl = "ulimit -f " + std::to_string(fall.Bloecke) + "; " +
                                   std::string(PRUEFEN) + " karte 'Markt 1, Neuhof' " +
                                   verzeichnis.Datei("karte.png") + " 2>&1";
        FILE* rohr = popen(befehl.c_str(), "r");
        std::string ausgabe;
        char puffer[512];
        while (std::size_t n = std::fread(puffer, 1, sizeof puffer, rohr))
            ausgabe.append(puffer, n);
        const int status = pclose(rohr);
        // Writing past the limit raises SIGXFSZ, which ends a process that does not handle it.
        // Such a death shows here as a signal, or in the next check as a code of 128 plus the
        // signal number when the shell stood in between.
        ASSERT_TRUE(WIFEXITED(status)) << "beendet durch Signal " << WTERMSIG(status);
        EXPECT_EQ(WEXITSTATUS(status), fall.Code) << ausgabe;
        // Once in both cases: the cache fails under either limit, and the many tiles after the
        // first failure must not repeat the message.
        EXPECT_EQ(Zeilen(ausgabe, "EKartenspeicher: "), 1u) << ausgabe;
        EXPECT_NE(ausgabe.find("Dateigrößengrenze erreicht"), std::string::npos) << ausgabe;
        EXPECT_EQ(Zeilen(ausgabe, fall.Meldung), 1u) << ausgabe;
        const QImage karte(QString::fromStdString(verzeichnis.Datei("karte.png")));
        // A QImage whose file is missing or unreadable has the size 0 x 0.
        EXPECT_EQ(karte.size(), fall.Code == 0 ? QSize(960, 640) : QSize(0, 0));
        // Checked apart from the size, which would also be 0 x 0 for a half-written picture left
        // on the disk.
        EXPECT_EQ(std::filesystem::exists(verzeichnis.Datei("karte.png")), fall.Code == 0);
    }
}
