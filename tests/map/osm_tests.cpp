// The OpenStreetMap map against a search service and a tile server on 127.0.0.1: the
// requests it sends, the image it composes, and what each failure of a service leaves.

#include "common/text.h"
#include "common/version.h"
#include "map/kartendienst.h"
#include "osmtest.h"
#include "settings/teinstellungen.h"

#include <chrono>
#include <set>

namespace {

using TUhr = std::chrono::steady_clock;

// All three channels have to be low, so white or a strong single colour does not count as dark:
// one channel at 90 or more is enough to fail.
bool Dunkel(QRgb Farbe)
{
    return qRed(Farbe) < 90 && qGreen(Farbe) < 90 && qBlue(Farbe) < 90;
}

// Pixels that lie away from the marker and the attribution, on a grid.
template <typename F> void TeilePruefen(F&& Pruefen)
{
    // Starts 4 pixels in and steps by 24, so a whole 256-pixel tile is sampled about ten times in
    // each direction. The same walk collects the expected tiles and later compares their colours.
    for (int v = 4; v < KartenGroesse.height(); v += 24)
        for (int u = 4; u < KartenGroesse.width(); u += 24) {
            // The excluded square reaches 23 pixels from the centre, a little more than the
            // marker's dark edge, which is tested at 19.
            const bool marke = std::abs(u - 480) < 24 && std::abs(v - 320) < 24;
            // The strip left out, 320 by 40, is larger than the 260 by 30 in which the
            // attribution's letters are counted.
            const bool nennung = u > KartenGroesse.width() - 320 && v > KartenGroesse.height() - 40;
            if (!marke && !nennung)
                Pruefen(u, v);
        }
}

} // namespace

TEST_F(OsmTest, SuchtDieAdresseUndSetztDieKachelnZusammen)
{
    const TKartenAntwort antwort =
        OsmKarteHolen(Dienst(), Grenzen(), u8"Lange Straße 21b, Neuhof"_ansi, 1);
    EXPECT_TRUE(Meldungen(antwort).empty()) << Meldungen(antwort).front();
    // Fatal, because the pixel checks below rely on these dimensions.
    ASSERT_EQ(antwort.Karte.size(), KartenGroesse);

    // The address goes in as ANSI and has to leave as percent-encoded UTF-8: ß becomes %C3%9F, the
    // comma %2C and a space %20, not a plus sign.
    EXPECT_EQ(Suchdienst->Ziele(),
              std::vector<std::string>{"/search?q=Lange%20Stra%C3%9Fe%2021b%2C%20Neuhof"
                                       "&format=jsonv2&limit=1&countrycodes=de"});
    // Every tile the image covers, once, at level 17 - 1.
    std::set<std::string> erwartet;
    TeilePruefen([&](int U, int V) {
        const TQuelle q = QuelleVon(U, V, 16);
        erwartet.insert(KachelZielVon(16, q.X, q.Y));
    });
    const auto ziele = Kachelserver->Ziele();
    // The set comparison finds missing and surplus tiles but hides repeats; the count after it
    // catches a tile that was requested twice.
    EXPECT_EQ(std::set<std::string>(ziele.begin(), ziele.end()), erwartet);
    EXPECT_EQ(ziele.size(), erwartet.size());
    // Both services have to see the same identification, with the program's version and the
    // configured contact in it.
    const std::string kennung =
        std::string("Melvorad/") + VersionText + " (wache@feuerwehr-neuhof.example)";
    for (const auto* server : {Suchdienst.get(), Kachelserver.get()})
        for (const std::string& k : server->Kennungen())
            EXPECT_EQ(k, kennung);

    const QImage& karte = antwort.Karte;
    // KachelFarbe depends on level and tile position, so a tile pasted in the wrong place shows up
    // as a wrong colour. The ASSERT only ends the current call of the lambda; the grid walk goes
    // on.
    TeilePruefen([&](int U, int V) {
        const TQuelle q = QuelleVon(U, V, 16);
        ASSERT_EQ(karte.pixel(U, V), KachelFarbe(16, q.X, q.Y)) << U << "," << V;
    });
    // The marker: red at the point, in a white ring with a dark edge.
    EXPECT_EQ(karte.pixel(480, 320), MarkeRot);
    // Measured outwards from the centre at (480, 320): 16 pixels to the right is still in the
    // white ring, 19 pixels up is on the dark edge.
    EXPECT_EQ(karte.pixel(480 + 16, 320), qRgb(255, 255, 255));
    EXPECT_TRUE(Dunkel(karte.pixel(480, 320 - 19))) << std::hex << karte.pixel(480, 320 - 19);
    // The attribution: dark letters on a light box in the bottom right corner.
    int dunkel = 0;
    // Dunkel's bool adds 0 or 1, so this counts the dark pixels among 260 x 30 = 7800. The
    // threshold of 300 asks for lettering without fixing a font's exact shape.
    for (int v = KartenGroesse.height() - 30; v < KartenGroesse.height(); ++v)
        for (int u = KartenGroesse.width() - 260; u < KartenGroesse.width(); ++u)
            dunkel += Dunkel(karte.pixel(u, v));
    EXPECT_GT(dunkel, 300);
    // Two pixels in from the corner there is box and no letter, so the grey value has to be high.
    EXPECT_GT(qGray(karte.pixel(KartenGroesse.width() - 2, KartenGroesse.height() - 2)), 200);

    ASSERT_EQ(antwort.Schritte.size(), 3u);
    // The note tells where the position came from, here the search service and not a store.
    EXPECT_EQ(antwort.Schritte[0].Zusatz, "beim Dienst");
    // In this first fetch no tile may come from the store: the number fetched equals the number
    // the image needs.
    EXPECT_EQ(antwort.Schritte[1].Zusatz,
              std::to_string(erwartet.size()) + " Kacheln: 0 aus dem Kartenspeicher, " +
                  std::to_string(erwartet.size()) + " geholt, 0 fehlen");
}

// The page's zoom value: the home town (1) gets the close view, other towns a wider one.
TEST_F(OsmTest, StufeFolgtDemZoomwert)
{
    // The level is 17 less the zoom value: 1 gives 16, 3 gives 14, 0 gives 17 and 9 gives 8.
    const std::pair<int, int> faelle[] = {{1, 16}, {3, 14}, {0, 17}, {9, 8}};
    for (const auto& [zoom, stufe] : faelle) {
        // The server's list keeps growing over the cases, so only the entries after this count
        // belong to the current one. Each case has another level and so needs tiles that the
        // earlier ones did not fetch.
        const std::size_t vorher = Kachelserver->Anfragen().size();
        const TKartenAntwort antwort = OsmKarteHolen(Dienst(), Grenzen(), "Markt 1, Neuhof", zoom);
        ASSERT_FALSE(antwort.Karte.isNull()) << zoom;
        const auto ziele = Kachelserver->Ziele();
        ASSERT_GT(ziele.size(), vorher);
        for (std::size_t i = vorher; i < ziele.size(); ++i)
            EXPECT_TRUE(ziele[i].starts_with("/kacheln/" + std::to_string(stufe) + "/"))
                << zoom << ": " << ziele[i];
        // The address stays in the middle of the image at every level tested.
        EXPECT_EQ(antwort.Karte.pixel(480, 320), MarkeRot) << zoom;
    }
    // The level is clamped at both ends: 17 + 5 = 22 becomes 19, and 17 - 30 = -13 becomes 0.
    EXPECT_EQ(OsmStufe(-5), 19);
    EXPECT_EQ(OsmStufe(30), 0);
}

TEST_F(OsmTest, FehlerDerSucheKostenDieKarte)
{
    struct TFall {
        const char* Name;
        TServerAntwort Antwort;
        std::string Meldung; // empty: no map and no report; "%" is the search host
    };
    // A copy of the good answer, sent in drips 20 ms apart. Each pause is far below the limit of
    // 400 ms, so only a limit on the whole request can end it; one that starts again with each
    // piece received would not.
    TServerAntwort tropft = Suche;
    tropft.Tropfen = std::chrono::milliseconds(20);
    // An empty result list is no error and gives no report. The redirect carries the valid body of
    // a good answer, so the case shows that a 302 is neither followed nor read as a result.
    const TFall faelle[] = {
        {"nichts gefunden", Inhalt("[]", "application/json"), ""},
        {"500", Status(500, "Internal Server Error"),
         "EHttpFehler: \"Adresssuche bei %: Antwort HTTP/1.1 500 Internal Server Error\""},
        {"Umleitung", Status(302, "Found", Suche.Koerper),
         "EHttpFehler: \"Adresssuche bei %: Antwort HTTP/1.1 302 Found\""},
        {"Muell", Inhalt("<html>Wartung</html>"),
         "EKartenAntwort: \"Die Antwort der Adresssuche ist nicht lesbar: kein JSON (illegal "
         "value)."},
        {"ohne Koordinaten", Inhalt("[{\"lat\":\"52.1\"}]"),
         u8"EKartenAntwort: \"Die Antwort der Adresssuche ist nicht lesbar: \"lon\" fehlt oder ist "
         u8"keine gültige Koordinate.\""_ansi},
        {"tropft", tropft,
         u8"EHttpFehler: \"Adresssuche bei %: der Server sendet zu langsam: die ganze Anfrage "
         u8"dauerte länger als 400 ms\""_ansi},
    };
    for (const TFall& fall : faelle) {
        SCOPED_TRACE(fall.Name);
        // Replaces the answer the search server gives from here on, so it has to be set before the
        // fetch.
        Suche = fall.Antwort;
        AnfrageplanZuruecksetzen(); // the queue's second between the cases is not tested here
        // Together with the comparison after the fetch this shows that without a position no tile
        // is requested.
        const std::size_t vorher = Kachelserver->Anfragen().size();
        // Each case its own address: a place the service did not know is not asked again.
        const TKartenAntwort antwort =
            OsmKarteHolen(Dienst(), Grenzen(400), std::string("Markt 1, ") + fall.Name, 1);
        EXPECT_TRUE(antwort.Karte.isNull());
        EXPECT_EQ(Kachelserver->Anfragen().size(), vorher);
        // Works on a copy, since the cases are const, and puts the search host where the message
        // has its placeholder.
        std::string meldung = fall.Meldung;
        if (const auto stelle = meldung.find('%'); stelle != std::string::npos)
            meldung.replace(stelle, 1, SuchHost);
        const auto meldungen = Meldungen(antwort);
        if (meldung.empty()) {
            EXPECT_TRUE(meldungen.empty());
        } else {
            ASSERT_EQ(meldungen.size(), 1u) << meldungen[0] << "|" << meldungen[1];
            // Only the beginning is compared: the expected text of the unreadable answer stops
            // before the rest of the parser's own message.
            EXPECT_TRUE(meldungen[0].starts_with(meldung)) << meldungen[0];
        }
    }
}

// A missing, stalled, broken or oversized tile is drawn grey; the map comes all the same,
// within the time limits, with one report.
TEST_F(OsmTest, FehlendeKachelnWerdenGrau)
{
    const TQuelle mitte = QuelleVon(480, 320, 16);
    // In Windows-1252 the per mille sign is byte 0x89, the first of the PNG signature. The data
    // therefore look like a PNG at the start and fail only when they are decoded.
    TServerAntwort kaputt = Inhalt(u8"‰PNG\r\n\032\nkaputt"_ansi, "image/png");
    // The four direct neighbours of the middle tile, each with another failure: a status of 404,
    // silence, undecodable data, and a valid image of 2000 x 8 pixels that is not tile-sized. The
    // middle tile stays intact under the marker.
    const std::pair<TQuelle, TServerAntwort> fehler[] = {
        {{mitte.X - 1, mitte.Y}, Status(404, "Not Found")},
        {{mitte.X + 1, mitte.Y}, Schweigend()},
        {{mitte.X, mitte.Y - 1}, kaputt},
        {{mitte.X, mitte.Y + 1}, Inhalt(EinfarbigesPng(2000, 8, 0xFF0000FF), "image/png")},
    };
    // Keyed by the exact request target, so only these four tiles fail and the others are served
    // normally.
    for (const auto& [kachel, antwort] : fehler)
        Kachelfehler[KachelZielVon(16, kachel.X, kachel.Y)] = antwort;
    const auto start = TUhr::now();
    const TKartenAntwort antwort = OsmKarteHolen(Dienst(), Grenzen(500), "Markt 1, Neuhof", 1);
    const double dauer = std::chrono::duration<double>(TUhr::now() - start).count();
    std::cout << "eine Kachel schweigt: " << int(dauer * 1000) << " ms\n";
    // The silent tile may cost its limit of 500 ms. The bound is much wider, so that a slow
    // machine does not fail the test.
    EXPECT_LT(dauer, 3.0);
    ASSERT_FALSE(antwort.Karte.isNull());
    for (const auto& [kachel, _] : fehler) {
        const QPoint p = MitteVon(kachel.X, kachel.Y, 16);
        EXPECT_EQ(antwort.Karte.pixel(p), KartenGrau) << kachel.X << "," << kachel.Y;
    }
    // The diagonal neighbour was not tampered with, so a failure must not spoil the tiles around
    // it.
    EXPECT_EQ(antwort.Karte.pixel(MitteVon(mitte.X + 1, mitte.Y + 1, 16)),
              KachelFarbe(16, mitte.X + 1, mitte.Y + 1));
    EXPECT_EQ(antwort.Karte.pixel(480, 320), MarkeRot);
    const auto meldungen = Meldungen(antwort);
    ASSERT_EQ(meldungen.size(), 1u) << meldungen[0] << "|" << meldungen[1];
    // Four different causes end up in one report that counts them. The total is left open here.
    EXPECT_NE(meldungen[0].find(": \"Kartenkacheln von " + KachelHost + ": 4 von "),
              std::string::npos)
        << meldungen[0];
    EXPECT_NE(meldungen[0].find(" fehlen, grau gezeichnet ("), std::string::npos);
}

// A slow search and a stalled tile each end at their limit: the map comes after about the
// two, with what the tiles brought.
TEST_F(OsmTest, GanzerAbrufInnerhalbZweierZeitgrenzen)
{
    // 700 ms stays below the limit of 1000 ms, so the search still succeeds and uses up most of
    // one limit.
    Suche.Verzoegerung = std::chrono::milliseconds(700);
    const TQuelle mitte = QuelleVon(480, 320, 16);
    Kachelfehler[KachelZielVon(16, mitte.X + 1, mitte.Y)] = Schweigend();
    const auto start = TUhr::now();
    const TKartenAntwort antwort = OsmKarteHolen(Dienst(), Grenzen(1000), "Markt 1, Neuhof", 1);
    const double dauer = std::chrono::duration<double>(TUhr::now() - start).count();
    std::cout << "Suche nach 700 ms, eine Kachel schweigt: " << int(dauer * 1000) << " ms\n";
    // Search and tiles run one after the other: 700 ms plus the silent tile's 1000 ms make about
    // 1.7 s. A single limit shared by both would end near 1.0 s and fail here.
    EXPECT_GE(dauer, 1.6);
    EXPECT_LT(dauer, 3.5);
    ASSERT_FALSE(antwort.Karte.isNull());
    ASSERT_EQ(Meldungen(antwort).size(), 1u);
    // The report names the full 1000 ms, so the time the search took is not deducted from the
    // tile's limit.
    EXPECT_NE(Meldungen(antwort)[0].find("keine Antwort innerhalb von 1000 ms"), std::string::npos)
        << Meldungen(antwort)[0];
}

TEST_F(OsmTest, OhneKontaktGehtKeineAnfrageHinaus)
{
    // The contact becomes part of the identification sent with each request. One with a line break
    // would add a header line of its own, so it has to be refused before anything is sent.
    for (const char* kontakt : {"", "  ", "wache@x\r\nX-Boese: 1"}) {
        TOsmDienst dienst = Dienst();
        dienst.Kontakt = kontakt;
        const TKartenAntwort antwort = OsmKarteHolen(dienst, Grenzen(), "Markt 1, Neuhof", 1);
        EXPECT_TRUE(antwort.Karte.isNull());
        const auto meldungen = Meldungen(antwort);
        ASSERT_EQ(meldungen.size(), 1u) << kontakt;
        EXPECT_TRUE(meldungen[0].starts_with("EKartenEinstellung: \"Kartendienst osm: OsmKontakt"))
            << meldungen[0];
    }
    // Checked after the loop, so it covers all the contacts tried: neither server may have seen a
    // single request.
    EXPECT_TRUE(Suchdienst->Anfragen().empty());
    EXPECT_TRUE(Kachelserver->Anfragen().empty());

    // The tile address needs all three placeholders; without them each tile would have the same
    // address. This too is reported as a faulty setting.
    TOsmDienst ohneXyz = Dienst();
    ohneXyz.Kacheln = "http://" + KachelHost + "/kacheln.png";
    EXPECT_EQ(Meldungen(OsmKarteHolen(ohneXyz, Grenzen(), "Markt 1, Neuhof", 1)),
              std::vector<std::string>{"EKartenEinstellung: \"Kartendienst osm: OsmKacheln muss "
                                       "{z}, {x} und {y} enthalten.\""});
}

// https is spoken as TLS, never quietly as plain HTTP, and other schemes are refused.
TEST_F(OsmTest, NurHttpUndHttps)
{
    // The first case runs into the 500 ms given below, which is why that number stands in its
    // message. The second is refused for its scheme.
    const std::pair<std::string, std::string> faelle[] = {
        // A plain server never answers the TLS greeting.
        {"https://" + SuchHost + "/search", "EHttpFehler: \"Adresssuche bei " + SuchHost +
                                                ": keine Verbindung innerhalb von 500 ms\""},
        {"ftp://" + SuchHost + "/search",
         "EHttpFehler: \"Adresssuche bei " + SuchHost + u8": ungültige Adresse\""_ansi},
    };
    for (const auto& [url, meldung] : faelle) {
        TOsmDienst dienst = Dienst();
        dienst.Suche = url;
        AnfrageplanZuruecksetzen(); // one host: the second case would wait for its turn
        const auto meldungen = Meldungen(OsmKarteHolen(dienst, Grenzen(500), "Markt 1", 1));
        ASSERT_EQ(meldungen.size(), 1u) << url;
        EXPECT_TRUE(meldungen[0].starts_with(meldung)) << meldungen[0];
    }
    // The list is not required to be empty; what counts is that no readable search request got
    // through.
    for (const std::string& ziel : Suchdienst->Ziele())
        EXPECT_FALSE(ziel.starts_with("/search")) << ziel;
}

TEST(OsmAnfrage, StrasseUndOrtOderDerOrtDerWache)
{
    EXPECT_EQ(OsmAnfrage("Markt 1", "Neuhof", "Wendborg"), "Markt 1, Neuhof");
    // Blanks around the street are trimmed, and a place made only of blanks counts as missing, so
    // the station's own place is used instead.
    EXPECT_EQ(OsmAnfrage(" Markt 1 ", "  ", "Wendborg"), "Markt 1, Wendborg");
    EXPECT_EQ(OsmAnfrage("", "Neuhof", "Wendborg"), "Neuhof");
    EXPECT_EQ(OsmAnfrage("Markt 1", "", ""), "Markt 1");
    // The address already has a query, so the search text is joined with & and not with a second
    // question mark. The & and = inside the text are encoded as %26 and %3D; otherwise they would
    // start a new parameter.
    EXPECT_EQ(OsmSuchUrl("https://geo.example/v1/search?key=geheim", "a&b=c"),
              "https://geo.example/v1/search?key=geheim&q=a%26b%3Dc&format=jsonv2&limit=1"
              "&countrycodes=de");
    // For display, the login and the value of key are replaced by ***, while the other parameters
    // stay readable.
    EXPECT_EQ(UrlZumZeigen("https://nutzer:pw@geo.example/v1/search?key=geheim&q=a%20b"
                           "&format=jsonv2"),
              "https://***@geo.example/v1/search?key=***&q=a%20b&format=jsonv2");
}

TEST(SuchAntwortLesen, NimmtDenErstenOrt)
{
    const auto punkt = SuchAntwortLesen("[{\"lat\":\"52.5\",\"lon\":\"13.25\",\"display_name\":"
                                        "\"M\\u00fchlenweg 3, Neuhof\"},{\"lat\":\"1\",\"lon\":"
                                        "\"2\"}]");
    ASSERT_TRUE(punkt);
    // Exact comparison is fine here: 52.5 and 13.25 have exact binary representations.
    EXPECT_EQ(punkt->Breite, 52.5);
    EXPECT_EQ(punkt->Laenge, 13.25);
    EXPECT_EQ(punkt->Name, u8"Mühlenweg 3, Neuhof"_ansi);
    // Coordinates may also come as JSON numbers instead of strings.
    EXPECT_EQ(SuchAntwortLesen("[{\"lat\":-33.5,\"lon\":151}]")->Laenge, 151);
    // An empty list means the place was not found and gives no value; an unreadable answer throws
    // instead. Callers can tell the two apart.
    EXPECT_FALSE(SuchAntwortLesen(" [ ] "));
    // Among these are an object instead of a list, an entry that is no object, a latitude beyond
    // 90, and numbers that are not finite or overflow a double. None may pass as a point on the
    // map.
    for (const char* falsch :
         {"", "{}", "[1]", "[{\"lat\":\"91\",\"lon\":\"0\"}]", "[{\"lat\":\"nan\",\"lon\":\"0\"}]",
          "[{\"lat\":\"1e999\","
          "\"lon\":\"0\"}]"})
        EXPECT_THROW(SuchAntwortLesen(falsch), EKartenAntwort) << falsch;
}

// The service is chosen by the settings; the keys are read and never written.
TEST(OsmEinstellungen, WerdenGelesenUndNieGeschrieben)
{
    TTestVerzeichnis verzeichnis;
    // The blanks around the OverpassServer value are deliberate input: the value is expected
    // without them.
    const std::string ini = "[QMX]\r\nKartendienst=OSM\r\nOsmSuche=http://geo.example/s\r\n"
                            "OsmKacheln=http://kacheln.example/{z}/{x}/{y}.png\r\n"
                            "OsmKontakt=wache@example.org\r\nKartenspeicherMB=20\r\n"
                            "ConnectTimeout=1500\r\nOverpassServer= http://wasser.example/api \r\n";
    verzeichnis.Schreiben("Einstellungen.ini", ini);
    TEinstellungen einstellungen(verzeichnis.Pfad());
    const TKartenDienst dienst = KartenDienst(einstellungen);
    EXPECT_EQ(dienst.Art, TKartenArt::Osm);
    EXPECT_EQ(dienst.Osm.Suche, "http://geo.example/s");
    EXPECT_EQ(dienst.Osm.Kacheln, "http://kacheln.example/{z}/{x}/{y}.png");
    EXPECT_EQ(dienst.Osm.Kontakt, "wache@example.org");
    // The tile store lies beside the settings file, in the same directory.
    EXPECT_EQ(dienst.Osm.Speicher, verzeichnis.Datei("Kartenspeicher.mbtiles"));
    // The setting is in units of 1024 * 1024 bytes, so 20 becomes 20,971,520.
    EXPECT_EQ(dienst.Osm.SpeicherBytes, 20 * 1024 * 1024);
    // The time limit comes from the general ConnectTimeout key and not from one of the map's own.
    EXPECT_EQ(dienst.Grenzen.ZeitMs, 1500);
    EXPECT_EQ(dienst.Osm.Overpass, "http://wasser.example/api");
    // Saving rewrites the file that was just read. The keys have to survive with their values and
    // must not be appended a second time.
    einstellungen.Speichern();
    const std::string danach = verzeichnis.Lesen("Einstellungen.ini");
    for (const char* zeile : {"Kartendienst=OSM", "OsmSuche=http://geo.example/s",
                              "OsmKontakt=wache@example.org", "KartenspeicherMB=20"})
        EXPECT_NE(danach.find(zeile), std::string::npos) << zeile;
    // The second search begins one character after the first hit, so it finds only a further
    // occurrence.
    EXPECT_EQ(danach.find("Kartendienst", danach.find("Kartendienst=OSM") + 1), std::string::npos);
    EXPECT_EQ(danach.find("OverpassServer", danach.find("OverpassServer=") + 1), std::string::npos);

    TTestVerzeichnis leer;
    // With no settings file in the directory the defaults apply: Google as the service, and the
    // public OpenStreetMap servers should osm be chosen later.
    const TKartenDienst vorgabe = KartenDienst(TEinstellungen(leer.Pfad()));
    EXPECT_EQ(vorgabe.Art, TKartenArt::Google);
    EXPECT_EQ(vorgabe.Osm.Suche, "https://nominatim.openstreetmap.org/search");
    EXPECT_EQ(vorgabe.Osm.Kacheln, "https://tile.openstreetmap.org/{z}/{x}/{y}.png");
    EXPECT_EQ(vorgabe.Osm.SpeicherBytes, std::int64_t(500) * 1024 * 1024);
    EXPECT_EQ(vorgabe.Osm.Overpass, "");
    leer.Schreiben("Einstellungen.ini", "[QMX]\r\nKartendienst=osm\r\nKartenspeicherMB=0\r\n");
    EXPECT_EQ(KartenDienst(TEinstellungen(leer.Pfad())).Osm.Speicher, "");
}
