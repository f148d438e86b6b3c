// melvorad-pruefen osm-einlesen and karte with the offline data, the real executables with
// no service reachable: the extract's point, the water points' symbols at their pixels, the
// nearest three with their distances, the approximate point marked; a cut extract keeps the
// data.

#include "map/wasserbild.h"
#include "osmauszug.h"
#include "testhilfe.h"

#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <regex>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

struct TErgebnis {
    int Code = -1;
    std::string Ausgabe;
};

TErgebnis Pruefen(const std::string& Argumente)
{
    const std::string befehl = std::string(PRUEFEN) + " " + Argumente + " 2>&1";
    FILE* rohr = popen(befehl.c_str(), "r");
    TErgebnis ergebnis;
    char puffer[512];
    while (std::size_t n = std::fread(puffer, 1, sizeof puffer, rohr))
        ergebnis.Ausgabe.append(puffer, n);
    const int status = pclose(rohr);
    ergebnis.Code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return ergebnis;
}

bool Nahe(QRgb A, unsigned B)
{
    return std::abs(qRed(A) - qRed(B)) < 30 && std::abs(qGreen(A) - qGreen(B)) < 30 &&
           std::abs(qBlue(A) - qBlue(B)) < 30;
}

class PruefenOrtsdaten : public ::testing::Test {
protected:
    TTestVerzeichnis Verzeichnis;
    std::string Dir = " --verzeichnis " + Verzeichnis.Pfad();
    void SetUp() override
    {
        // Nothing listens on port 9: no search, no tiles.
        Verzeichnis.Schreiben("Einstellungen.ini",
                              "[QMX]\r\nConnectTimeout=1000\r\nKartendienst=osm\r\nOsmSuche=http:"
                              "//127.0.0.1:9/search\r\nOsmKacheln=http://127.0.0.1:9/{z}/{x}/"
                              "{y}.png\r\nOsmKontakt=wache@example.org\r\nKartenspeicherMB=0\r\n"
                              "Hydranten=1\r\n");
        AuszugSchreiben(Verzeichnis.Datei("kreis.osm"));
        ASSERT_TRUE(
            PbfSchreiben(Verzeichnis.Datei("kreis.osm"), Verzeichnis.Datei("kreis.osm.pbf")))
            << "osmium-tool fehlt";
    }
    QImage Karte(const std::string& Adresse, TErgebnis& Ergebnis)
    {
        const std::string png = Verzeichnis.Datei("karte.png");
        Ergebnis = Pruefen("karte '" + Adresse + "' " + png + Dir);
        return QImage(QString::fromStdString(png));
    }
};

} // namespace

TEST_F(PruefenOrtsdaten, KarteAusDemAuszugMitWasserstellen)
{
    const TErgebnis einlesen = Pruefen("osm-einlesen " + Verzeichnis.Datei("kreis.osm.pbf") + Dir);
    ASSERT_EQ(einlesen.Code, 0) << einlesen.Ausgabe;
    for (const char* zeile : {"Adressen: 9 (davon 1 aus Gebäudeumrissen)",
                              "Wasserstellen: 2 Unterflurhydranten, 1 "
                              "Überflurhydranten, 1 Wandhydranten, 1 "
                              "Saugstellen, 2 Löschwasserbehälter",
                              "Zeit: ", "Größe: ", "Gespeichert in "})
        EXPECT_NE(einlesen.Ausgabe.find(zeile), std::string::npos) << zeile << einlesen.Ausgabe;

    TErgebnis ergebnis;
    const QImage karte = Karte("Hauptstraße 5, Neuhof", ergebnis);
    EXPECT_EQ(ergebnis.Code, 0) << ergebnis.Ausgabe;
    // The search's line, whatever its milliseconds.
    EXPECT_TRUE(std::regex_search(ergebnis.Ausgabe,
                                  std::regex("Adresssuche: [0-9]+ ms \\(aus den Ortsdaten\\)\n")))
        << ergebnis.Ausgabe;
    ASSERT_EQ(karte.size(), QSize(960, 640));
    // Every symbol where the extract puts it, in its kind's colour.
    for (const auto& [punkt, art] : AuszugsWasserArten()) {
        const auto [x, y] = AuszugsPixel(punkt, AuszugMitte, 16);
        SCOPED_TRACE(std::to_string(x) + ", " + std::to_string(y));
        EXPECT_TRUE(Nahe(karte.pixel(int(x), int(y)), WasserFarbe[art]))
            << std::hex << karte.pixel(int(x), int(y));
    }
    const auto [mx, my] = AuszugsPixel(AuszugMitte, AuszugMitte, 16);
    EXPECT_TRUE(Nahe(karte.pixel(int(mx), int(my)), 0xFFD00000));
    // The legend's first symbol, top left.
    EXPECT_TRUE(Nahe(karte.pixel(18, 18), WasserFarbe[0])) << std::hex << karte.pixel(18, 18);

    // The nearest three travel with the image: in order, within a metre of haversine.
    const QJsonArray naechste =
        QJsonDocument::fromJson(karte.text("Wasserstellen").toUtf8()).array();
    ASSERT_EQ(naechste.size(), 3);
    const char* arten[] = {"UH", "OH", "WH"};
    for (int i = 0; i < 3; ++i) {
        const TAuszugsWasser& w = AuszugsWasser[std::size_t(i)];
        const QJsonObject stelle = naechste[i].toObject();
        EXPECT_EQ(stelle["Art"].toString(), arten[i]);
        EXPECT_NEAR(
            stelle["Meter"].toDouble(),
            Haversine(TestBreite, TestLaenge, TestBreite + w.DBreite, TestLaenge + w.DLaenge), 1.0);
    }
    EXPECT_EQ(naechste[0].toObject()["Text"].toString(), QString::fromUtf8("UH 100 · 111 m N"));
    EXPECT_EQ(naechste[0].toObject()["Nummer"].toString(), "H 12");
    EXPECT_EQ(naechste[1].toObject()["Durchmesser"].toInt(), 150);
    EXPECT_TRUE(naechste[2].toObject()["Durchmesser"].isNull());

    // An unknown number: house 7 (the nearest), marked at the top.
    const QImage ungefaehr = Karte("Hauptstraße 9, Neuhof", ergebnis);
    EXPECT_NE(ergebnis.Ausgabe.find("aus den Ortsdaten, ungefähr"), std::string::npos)
        << ergebnis.Ausgabe;
    const auto [ux, uy] = AuszugsPixel({TestBreite + 0.0010, TestLaenge}, Hausnummer(7), 16);
    EXPECT_TRUE(Nahe(ungefaehr.pixel(int(ux), int(uy)), WasserFarbe[0]));
    const auto hinweis = [](const QImage& Bild) {
        int anzahl = 0;
        for (int y = 0; y < 30; ++y)
            for (int x = 250; x < 710; ++x)
                anzahl += Nahe(Bild.pixel(x, y), 0xFFFFF0C8);
        return anzahl;
    };
    EXPECT_GT(hinweis(ungefaehr), 3000);
    EXPECT_EQ(hinweis(karte), 0);
}

TEST_F(PruefenOrtsdaten, GekappterAuszugBehaeltDieDaten)
{
    ASSERT_EQ(Pruefen("osm-einlesen " + Verzeichnis.Datei("kreis.osm") + Dir).Code, 0);
    const std::string pbf = DateiLesen(Verzeichnis.Datei("kreis.osm.pbf"));
    Verzeichnis.Schreiben("halb.osm.pbf", pbf.substr(0, pbf.size() / 2));
    const TErgebnis kaputt = Pruefen("osm-einlesen " + Verzeichnis.Datei("halb.osm.pbf") + Dir);
    EXPECT_EQ(kaputt.Code, 2);
    EXPECT_NE(kaputt.Ausgabe.find("Der Auszug halb.osm.pbf ist beschädigt oder unvollständig ("),
              std::string::npos)
        << kaputt.Ausgabe;
    EXPECT_NE(kaputt.Ausgabe.find("Die bisherigen Ortsdaten bleiben."), std::string::npos);
    TErgebnis ergebnis;
    Karte("Kirchgasse 4, Neuhof", ergebnis);
    EXPECT_NE(ergebnis.Ausgabe.find("(aus den Ortsdaten)"), std::string::npos) << ergebnis.Ausgabe;
    EXPECT_EQ(Pruefen("osm-einlesen").Code, 2);
}

// An import that runs (its extract comes through a pipe, half written) holds the data: a
// second one is refused and names it, the maps meanwhile come from the old data, and when the
// first ends its data take their place.
TEST_F(PruefenOrtsdaten, ZweitesEinlesenWirdAbgewiesen)
{
    AuszugSchreiben(Verzeichnis.Datei("alt.osm"), false);
    ASSERT_EQ(Pruefen("osm-einlesen " + Verzeichnis.Datei("alt.osm") + Dir).Code, 0);
    const std::string rohr = Verzeichnis.Datei("lauf.osm");
    ASSERT_EQ(mkfifo(rohr.c_str(), 0600), 0);
    const std::string befehl = std::string(PRUEFEN) + " osm-einlesen " + rohr + Dir + " 2>&1";
    FILE* erstes = popen(befehl.c_str(), "r");
    ASSERT_NE(erstes, nullptr);
    // Opening blocks until the import reads: by then it holds the lock.
    const int schreiben = ::open(rohr.c_str(), O_WRONLY);
    ASSERT_GE(schreiben, 0);
    const std::string xml = AuszugXml();
    const std::size_t haelfte = xml.size() / 2;
    ASSERT_EQ(::write(schreiben, xml.data(), haelfte), ssize_t(haelfte));

    const TErgebnis zweites = Pruefen("osm-einlesen " + Verzeichnis.Datei("kreis.osm") + Dir);
    EXPECT_EQ(zweites.Code, 2);
    EXPECT_NE(zweites.Ausgabe.find("Es läuft schon ein Einlesen in diese Ortsdaten (Prozess "),
              std::string::npos)
        << zweites.Ausgabe;
    EXPECT_NE(zweites.Ausgabe.find(", Auszug lauf.osm). Dieses wird nicht gestartet; die Wache "
                                   "arbeitet mit den bisherigen Ortsdaten weiter"),
              std::string::npos)
        << zweites.Ausgabe;
    TErgebnis waehrend;
    Karte("Hauptstraße 5, Neuhof", waehrend);
    EXPECT_NE(waehrend.Ausgabe.find("Straße nicht in den Ortsdaten"), std::string::npos)
        << waehrend.Ausgabe;

    ASSERT_EQ(::write(schreiben, xml.data() + haelfte, xml.size() - haelfte),
              ssize_t(xml.size() - haelfte));
    ::close(schreiben);
    std::string ausgabe;
    char puffer[512];
    while (std::size_t n = std::fread(puffer, 1, sizeof puffer, erstes))
        ausgabe.append(puffer, n);
    const int status = pclose(erstes);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << ausgabe;
    EXPECT_NE(ausgabe.find("Adressen: 9 "), std::string::npos) << ausgabe;
    TErgebnis danach;
    Karte("Hauptstraße 5, Neuhof", danach);
    EXPECT_NE(danach.Ausgabe.find("(aus den Ortsdaten)"), std::string::npos) << danach.Ausgabe;
    // The lock went with its process: the next import runs.
    EXPECT_EQ(Pruefen("osm-einlesen " + Verzeichnis.Datei("kreis.osm") + Dir).Code, 0);
}

TEST_F(PruefenOrtsdaten, DateienNenntFehlendeUndBeschaedigteOrtsdaten)
{
    const auto befund = [&] {
        const std::string ausgabe = Pruefen("dateien" + Dir).Ausgabe;
        const auto stelle = ausgabe.find("Hydranten=1");
        return stelle == std::string::npos ? std::string() : ausgabe.substr(stelle, 160);
    };
    EXPECT_NE(befund().find("keine Ortsdaten eingelesen (melvorad-pruefen osm-einlesen"),
              std::string::npos)
        << befund();
    ASSERT_EQ(Pruefen("osm-einlesen " + Verzeichnis.Datei("kreis.osm") + Dir).Code, 0);
    EXPECT_EQ(befund(), "");
    Verzeichnis.Schreiben("Ortsdaten.sqlite", std::string(8192, 'x'));
    const std::string ausgabe = Pruefen("dateien" + Dir).Ausgabe;
    EXPECT_NE(ausgabe.find("die Karte nennt keine Wasserstellen, die Adressen kommen vom "
                           "Suchdienst."),
              std::string::npos)
        << ausgabe;
}

// The seeding of a town the offline data know: the tiles of every address's map beyond the
// area, counted before loading and loaded with it.
TEST_F(PruefenOrtsdaten, KartenvorratAuchUmDieAdressen)
{
    TKartenServer dienst(OsmAntwort);
    Verzeichnis.Schreiben("Einstellungen.ini",
                          "[QMX]\r\nConnectTimeout=2000\r\nKartendienst=osm\r\nOsmSuche=http://" +
                              dienst.Host() + "/search\r\nOsmKacheln=http://" + dienst.Host() +
                              "/{z}/{x}/{y}.png\r\nOsmKontakt=wache@example.org\r\n");
    const TErgebnis ohne =
        Pruefen("kartenvorrat Neuhof --umkreis 0.1 --stufen 16-16 </dev/null" + Dir);
    EXPECT_EQ(ohne.Code, 0) << ohne.Ausgabe;
    EXPECT_EQ(ohne.Ausgabe.find("Ortsdaten:"), std::string::npos);
    ASSERT_EQ(Pruefen("osm-einlesen " + Verzeichnis.Datei("kreis.osm") + Dir).Code, 0);
    const TErgebnis mit =
        Pruefen("kartenvorrat Neuhof --umkreis 0.1 --stufen 16-16 </dev/null" + Dir);
    EXPECT_EQ(mit.Code, 0) << mit.Ausgabe;
    // Hauptstraße 1 to 21b, Kirchgasse 4: their maps reach a column beyond the area each side.
    unsigned dazu = 0, geladen = 0;
    const auto stelle = mit.Ausgabe.find("Ortsdaten: 7 Adressen in Neuhof, dazu ");
    ASSERT_NE(stelle, std::string::npos) << mit.Ausgabe;
    std::sscanf(mit.Ausgabe.c_str() + stelle, "Ortsdaten: 7 Adressen in Neuhof, dazu %u", &dazu);
    std::sscanf(mit.Ausgabe.c_str() + mit.Ausgabe.find("Geladen: "), "Geladen: %u", &geladen);
    EXPECT_GT(dazu, 0u);
    EXPECT_EQ(geladen, dazu) << mit.Ausgabe;
    // Now every address's map comes whole from the cache.
    TErgebnis karte;
    Karte("Hauptstraße 21b, Neuhof", karte);
    EXPECT_NE(karte.Ausgabe.find("15 aus dem Kartenspeicher, 0 geholt"), std::string::npos)
        << karte.Ausgabe;
}

// The streets of the place table: the point from the offline data where they have the street,
// else from the search service, asked only after the count and the question, one a second
// with the contact, its answers (not-found ones too) kept in the cache.
TEST_F(PruefenOrtsdaten, KartenvorratUmDieStrassenDerOrtstabelle)
{
    constexpr double BahnhofBreite = TestBreite + 0.03;
    TKartenServer dienst([&](const std::string& Ziel) {
        if (Ziel.starts_with("/search?") && Ziel.find("Bahnhof") != std::string::npos)
            return Inhalt(NominatimListe(BahnhofBreite, TestLaenge), "application/json");
        if (Ziel.starts_with("/search?") && Ziel.find("Unbekannt") != std::string::npos)
            return Inhalt("[]", "application/json");
        return OsmAntwort(Ziel);
    });
    Verzeichnis.Schreiben("Einstellungen.ini",
                          "[QMX]\r\nConnectTimeout=2000\r\nKartendienst=osm\r\nOsmSuche=http://" +
                              dienst.Host() + "/search\r\nOsmKacheln=http://" + dienst.Host() +
                              "/{z}/{x}/{y}.png\r\nOsmKontakt=wache@example.org\r\n");
    // Hauptstraße twice in Neuhof; the last row in Neuhof and Altdorf.
    Verzeichnis.Schreiben("OrtInfo.txt", "[Neuhof]\r\nHauptstraße;;;;\r\nBahnhofstraße;;;;\r\n"
                                         "Hauptstraße;1-9;;;\r\n[Altdorf]\r\nUnbekanntweg;;;;\r\n");
    ASSERT_EQ(Pruefen("osm-einlesen " + Verzeichnis.Datei("kreis.osm") + Dir).Code, 0);
    const auto suchen = [&] {
        std::vector<std::size_t> stellen;
        const auto ziele = dienst.Ziele();
        for (std::size_t i = 0; i < ziele.size(); ++i)
            if (ziele[i].starts_with("/search?"))
                stellen.push_back(i);
        return stellen;
    };
    // The Bahnhofstraße's tile at level 14 (Neuhof is not the home town).
    const double welt = 256.0 * (1 << 14);
    const double b = BahnhofBreite * M_PI / 180;
    const std::string bahnhofKachel =
        "/14/" + std::to_string(int((TestLaenge + 180) / 360 * welt / 256)) + "/" +
        std::to_string(int((1 - std::log(std::tan(b) + 1 / std::cos(b)) / M_PI) / 2 * welt / 256)) +
        ".png";
    const auto geholt = [&](const std::string& Ziel) {
        const auto ziele = dienst.Ziele();
        return std::find(ziele.begin(), ziele.end(), Ziel) != ziele.end();
    };
    Verzeichnis.Schreiben("ja", "j\n");
    Verzeichnis.Schreiben("nein", "n\n");
    const std::string aufruf = "kartenvorrat Neuhof --umkreis 0.1 --stufen 16-16" + Dir + " <";
    const char* zaehlung = "Ortstabelle: 4 Straßen, davon 1 aus den Ortsdaten, 0 aus dem "
                           "Kartenspeicher, 0 dem Suchdienst unbekannt; 3 brauchen die "
                           "Adresssuche bei 127.0.0.1:";

    // Declined: only the town is searched, the street from the extract still seeded.
    const TErgebnis nein = Pruefen(aufruf + Verzeichnis.Datei("nein"));
    EXPECT_EQ(nein.Code, 0) << nein.Ausgabe;
    EXPECT_NE(nein.Ausgabe.find(zaehlung), std::string::npos) << nein.Ausgabe;
    EXPECT_NE(nein.Ausgabe.find("3 Straßen beim Suchdienst suchen? [j/N] Ohne diese Straßen "
                                "weiter."),
              std::string::npos)
        << nein.Ausgabe;
    // The Hauptstraße's map at level 14: 15 tiles, none of them in the area at level 16.
    EXPECT_NE(nein.Ausgabe.find("Ortstabelle: 1 Straßen mit bekannter Lage, dazu 15 Kacheln um "
                                "sie außerhalb des Gebiets"),
              std::string::npos)
        << nein.Ausgabe;
    EXPECT_NE(nein.Ausgabe.find("Geladen: 30 Kacheln, 0 fehlgeschlagen"), std::string::npos)
        << nein.Ausgabe;
    EXPECT_EQ(suchen().size(), 1u);
    EXPECT_FALSE(geholt(bahnhofKachel));

    // Agreed: three searches a second apart with the contact, the new street's tiles loaded.
    const TErgebnis ja = Pruefen(aufruf + Verzeichnis.Datei("ja"));
    EXPECT_EQ(ja.Code, 0) << ja.Ausgabe;
    EXPECT_NE(ja.Ausgabe.find(zaehlung), std::string::npos) << ja.Ausgabe;
    EXPECT_NE(ja.Ausgabe.find("Adresssuche: 1 gefunden, 2 unbekannt, 0 fehlgeschlagen"),
              std::string::npos)
        << ja.Ausgabe;
    const auto stellen = suchen();
    ASSERT_EQ(stellen.size(), 4u) << ja.Ausgabe; // the town's answer came from the cache
    const auto zeiten = dienst.Zeiten();
    const auto kennungen = dienst.Kennungen();
    for (std::size_t i = 1; i < stellen.size(); ++i) {
        EXPECT_NE(kennungen[stellen[i]].find("wache@example.org"), std::string::npos);
        if (i > 1) {
            EXPECT_GE(zeiten[stellen[i]] - zeiten[stellen[i - 1]], std::chrono::milliseconds(1000));
        }
    }
    EXPECT_TRUE(geholt(bahnhofKachel)) << ja.Ausgabe;

    // Again: every answer is in the cache, the service is not asked.
    const TErgebnis wieder = Pruefen(aufruf + Verzeichnis.Datei("ja"));
    EXPECT_EQ(wieder.Code, 0) << wieder.Ausgabe;
    EXPECT_NE(wieder.Ausgabe.find("Ortstabelle: 4 Straßen, davon 1 aus den Ortsdaten, 1 aus dem "
                                  "Kartenspeicher, 2 dem Suchdienst unbekannt; 0 brauchen"),
              std::string::npos)
        << wieder.Ausgabe;
    EXPECT_EQ(wieder.Ausgabe.find("suchen?"), std::string::npos) << wieder.Ausgabe;
    EXPECT_EQ(suchen().size(), 4u);
}

// A station without an extract: the real program asks the Overpass server for the map's water
// points; once an extract covers the point it asks nobody. The check tool names the key when
// it cannot work.
TEST_F(PruefenOrtsdaten, OverpassNurOhneEingeleseneDaten)
{
    const std::string wasser =
        R"({"elements":[{"type":"node","id":1,"lat":52.371,"lon":9.73,"tags":{"emergency":)"
        R"("fire_hydrant","fire_hydrant:type":"underground","fire_hydrant:diameter":"100"}}]})";
    TKartenServer dienst([&](const std::string& Ziel) {
        if (Ziel.starts_with("/api/interpreter?data="))
            return Inhalt(wasser, "application/json");
        return OsmAntwort(Ziel);
    });
    const std::string ini =
        "[QMX]\r\nConnectTimeout=2000\r\nKartendienst=osm\r\nOsmSuche=http://" + dienst.Host() +
        "/search\r\nOsmKacheln=http://" + dienst.Host() +
        "/{z}/{x}/{y}.png\r\nOsmKontakt=wache@example.org\r\nOverpassServer=http://" +
        dienst.Host() + "/api/interpreter\r\n";
    Verzeichnis.Schreiben("Einstellungen.ini", ini + "Hydranten=1\r\n");
    const auto overpassFragen = [&] {
        const auto ziele = dienst.Ziele();
        return std::count_if(ziele.begin(), ziele.end(), [](const std::string& Z) {
            return Z.starts_with("/api/interpreter?");
        });
    };
    EXPECT_EQ(Pruefen("dateien" + Dir).Ausgabe.find("OverpassServer"), std::string::npos);
    TErgebnis ohne;
    const QImage karte = Karte("Hauptstraße 5, Neuhof", ohne);
    EXPECT_EQ(ohne.Code, 0) << ohne.Ausgabe;
    EXPECT_TRUE(std::regex_search(ohne.Ausgabe, std::regex("Wasserstellen: [0-9]+ ms \\(1 beim "
                                                           "Dienst 127\\.0\\.0\\.1:[0-9]+\\)\n")))
        << ohne.Ausgabe;
    const QJsonArray naechste =
        QJsonDocument::fromJson(karte.text("Wasserstellen").toUtf8()).array();
    ASSERT_EQ(naechste.size(), 1);
    EXPECT_EQ(naechste[0].toObject()["Text"].toString(), QString::fromUtf8("UH 100 · 111 m N"));
    EXPECT_EQ(overpassFragen(), 1);

    ASSERT_EQ(Pruefen("osm-einlesen " + Verzeichnis.Datei("kreis.osm") + Dir).Code, 0);
    TErgebnis mit;
    Karte("Hauptstraße 7, Neuhof", mit);
    EXPECT_EQ(mit.Ausgabe.find("Wasserstellen:"), std::string::npos) << mit.Ausgabe;
    EXPECT_EQ(overpassFragen(), 1);

    // Without Hydranten=1, or not a web address: a finding on the key's line.
    Verzeichnis.Schreiben("Einstellungen.ini", ini);
    EXPECT_NE(Pruefen("dateien" + Dir)
                  .Ausgabe.find("OverpassServer wirkt nur mit Hydranten=1 und "
                                "Kartendienst=osm: das Programm fragt ihn nicht."),
              std::string::npos);
    Verzeichnis.Schreiben("Einstellungen.ini",
                          "[QMX]\r\nKartendienst=osm\r\nOsmKontakt=wache@example.org\r\n"
                          "Hydranten=1\r\nOverpassServer=ftp://wasser.example/\r\n");
    EXPECT_NE(Pruefen("dateien" + Dir)
                  .Ausgabe.find("\"ftp://wasser.example/\" ist keine http- oder "
                                "https-Adresse"),
              std::string::npos)
        << Pruefen("dateien" + Dir).Ausgabe;
}
