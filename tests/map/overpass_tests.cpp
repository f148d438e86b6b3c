// The water points of a map beyond the imported data, from an Overpass server on 127.0.0.1:
// the query it gets, the points on the map and in the nearest three, the answer kept in the
// cache; and every bad or late answer leaves a map without them and a report.

#include "map/wasserbild.h"
#include "osmauszug.h"
#include "osmtest.h"

#include <QUrl>
#include <chrono>
#include <cstdio>

namespace {

constexpr const char* Punkte = R"({"version":0.6,"elements":[
 {"type":"node","id":1,"lat":52.371,"lon":9.73,"tags":{"emergency":"fire_hydrant",
  "fire_hydrant:type":"underground","fire_hydrant:diameter":"100","ref":"H 12"}},
 {"type":"way","id":2,"center":{"lat":52.3685,"lon":9.732},"tags":{"emergency":"fire_hydrant",
  "fire_hydrant:type":"pillar","fire_hydrant:diameter":"DN150"}},
 {"type":"node","id":3,"lat":52.3705,"lon":9.7301,"tags":{"emergency":"defibrillator"}},
 {"type":"node","id":4,"lat":52.367,"lon":9.727,"tags":{"emergency":"suction_point"}}]})";

bool Nahe(QRgb A, unsigned B)
{
    return std::abs(qRed(A) - qRed(B)) < 30 && std::abs(qGreen(A) - qGreen(B)) < 30 &&
           std::abs(qBlue(A) - qBlue(B)) < 30;
}

std::string SchrittText(const TKartenAntwort& Antwort, const std::string& Name)
{
    for (const auto& schritt : Antwort.Schritte)
        if (schritt.Name == Name)
            return schritt.Zusatz;
    return "(kein Schritt " + Name + ")";
}

class OverpassTest : public OsmTest {
protected:
    TServerAntwort Wasser = Inhalt(Punkte, "application/json");
    std::unique_ptr<TKartenServer> Overpass =
        std::make_unique<TKartenServer>([this](const std::string&) { return Wasser; });
    TOsmDienst MitOverpass() const
    {
        TOsmDienst dienst = Dienst();
        dienst.Hydranten = true;
        dienst.Overpass = "http://" + Overpass->Host() + "/api/interpreter";
        return dienst;
    }
};

} // namespace

TEST_F(OverpassTest, WasserstellenVomDienstDannAusDemSpeicher)
{
    const TKartenAntwort antwort =
        OsmKarteHolen(MitOverpass(), Grenzen(), u8"Hauptstraße 5, Neuhof"_ansi, 1);
    EXPECT_TRUE(Meldungen(antwort).empty()) << Meldungen(antwort).front();
    ASSERT_EQ(antwort.Karte.size(), KartenGroesse);
    EXPECT_EQ(SchrittText(antwort, "Wasserstellen"), "3 beim Dienst " + Overpass->Host());

    // One query with the contact, for every water point of an area holding the whole map.
    ASSERT_EQ(Overpass->Ziele().size(), 1u);
    EXPECT_NE(Overpass->Kennungen()[0].find("(wache@feuerwehr-neuhof.example)"), std::string::npos);
    const std::string ziel = Overpass->Ziele()[0];
    ASSERT_TRUE(ziel.starts_with("/api/interpreter?data=")) << ziel;
    const std::string abfrage =
        QUrl::fromPercentEncoding(QByteArray::fromStdString(ziel.substr(22))).toStdString();
    EXPECT_TRUE(abfrage.starts_with("[out:json]")) << abfrage;
    EXPECT_NE(abfrage.find("\"emergency\"~\"^(fire_hydrant|suction_point|water_tank|"
                           "fire_water_pond)$\""),
              std::string::npos)
        << abfrage;
    double s = 0, w = 0, n = 0, o = 0;
    ASSERT_EQ(std::sscanf(abfrage.c_str() + abfrage.find(")$\"](") + 5, "%lf,%lf,%lf,%lf", &s, &w,
                          &n, &o),
              4)
        << abfrage;
    // The map at level 16 reaches about 470 m north and south, 700 m east and west.
    EXPECT_LT(s, TestBreite - 0.0043);
    EXPECT_GT(n, TestBreite + 0.0043);
    EXPECT_LT(w, TestLaenge - 0.0104);
    EXPECT_GT(o, TestLaenge + 0.0104);

    // The water points in order (the defibrillator left out), each symbol at its pixel.
    ASSERT_EQ(antwort.Wasserstellen.size(), 3u);
    const struct {
        const char* Kurz;
        int Durchmesser;
        double Breite, Laenge;
        unsigned Farbe;
    } erwartet[] = {{"UH", 100, 52.371, 9.73, WasserFarbe[0]},
                    {"OH", 150, 52.3685, 9.732, WasserFarbe[1]},
                    {"SST", 0, 52.367, 9.727, WasserFarbe[3]}};
    for (std::size_t i = 0; i < 3; ++i) {
        const TWasserstelle& stelle = antwort.Wasserstellen[i];
        EXPECT_EQ(stelle.Kurz, erwartet[i].Kurz);
        EXPECT_EQ(stelle.Durchmesser, erwartet[i].Durchmesser);
        EXPECT_NEAR(stelle.Meter,
                    Haversine(TestBreite, TestLaenge, erwartet[i].Breite, erwartet[i].Laenge), 1.0);
        const auto [x, y] = AuszugsPixel({erwartet[i].Breite, erwartet[i].Laenge}, AuszugMitte, 16);
        EXPECT_TRUE(Nahe(antwort.Karte.pixel(int(x), int(y)), erwartet[i].Farbe))
            << i << " " << std::hex << antwort.Karte.pixel(int(x), int(y));
    }
    EXPECT_EQ(antwort.Wasserstellen[0].Nummer, "H 12");

    // The same address again, and one nearby: the cache answers, the server is not asked.
    SpeicherFertig();
    for (const char* adresse : {"Hauptstraße 5, Neuhof", "Hauptstraße 7, Neuhof"}) {
        const TKartenAntwort wieder =
            OsmKarteHolen(MitOverpass(), Grenzen(), Utf8ZuAnsi(std::string_view(adresse)), 1);
        EXPECT_EQ(SchrittText(wieder, "Wasserstellen"), "3 aus dem Kartenspeicher");
        ASSERT_EQ(wieder.Wasserstellen.size(), 3u);
        EXPECT_EQ(wieder.Wasserstellen[0].Nummer, "H 12");
        EXPECT_EQ(wieder.Wasserstellen[1].Durchmesser, 150);
    }
    EXPECT_EQ(Overpass->Ziele().size(), 1u);
}

// Whatever the server does wrong, the map comes within its bound, without water points, and
// the report says why; nothing of it is kept in the cache.
TEST_F(OverpassTest, SchlechteOderSpaeteAntwortKostetNurDieWasserstellen)
{
    TServerAntwort spaet = Inhalt(Punkte, "application/json");
    spaet.Verzoegerung = std::chrono::milliseconds(4000);
    const struct {
        const char* Name;
        TServerAntwort Antwort;
        const char* Meldung;
    } faelle[] = {
        {"HTML", Inhalt("<html>Wartung</html>"),
         "Antwort des Overpass-Dienstes unbrauchbar: "
         "kein JSON-Objekt"},
        {"ohne Liste", Inhalt(R"({"elements":5})"), "keine Liste \"elements\""},
        {"abgebrochen",
         Inhalt(
             R"({"elements":[],"remark":"runtime error: Query timed out at line 1 after 10 seconds."})"),
         "unbrauchbar: runtime error: Query timed out"},
        {"ohne Koordinaten",
         Inhalt(R"({"elements":[{"type":"node","tags":{"emergency":"fire_hydrant"}}]})"),
         "Wasserstelle ohne gültige Koordinaten"},
        {"Status 504", Status(504, "Gateway Timeout"), "504"},
        {"zu spät", spaet, "Wasserstellen bei 127.0.0.1"},
    };
    for (const auto& fall : faelle) {
        SCOPED_TRACE(fall.Name);
        AnfrageplanZuruecksetzen();
        Wasser = fall.Antwort;
        const auto start = std::chrono::steady_clock::now();
        const TKartenAntwort antwort =
            OsmKarteHolen(MitOverpass(), Grenzen(800), u8"Hauptstraße 5, Neuhof"_ansi, 1);
        const auto dauer = std::chrono::steady_clock::now() - start;
        ASSERT_EQ(antwort.Karte.size(), KartenGroesse);
        EXPECT_FALSE(antwort.Fehler);
        EXPECT_TRUE(antwort.Wasserstellen.empty());
        EXPECT_EQ(SchrittText(antwort, "Wasserstellen"), "fehlgeschlagen");
        const auto meldungen = Meldungen(antwort);
        ASSERT_EQ(meldungen.size(), 1u);
        EXPECT_NE(meldungen[0].find(fall.Meldung), std::string::npos) << meldungen[0];
        EXPECT_NE(meldungen[0].find("ohne"), std::string::npos) << meldungen[0];
        // Two time limits for the whole map, and a margin for the drawing.
        EXPECT_LT(dauer, std::chrono::milliseconds(2 * 800 + 500));
        SpeicherFertig();
    }
    EXPECT_EQ(Overpass->Ziele().size(), std::size(faelle));
}

// Without Hydranten=1 the key does nothing.
TEST_F(OverpassTest, NurMitHydranten)
{
    TOsmDienst dienst = MitOverpass();
    dienst.Hydranten = false;
    const TKartenAntwort antwort =
        OsmKarteHolen(dienst, Grenzen(), u8"Hauptstraße 5, Neuhof"_ansi, 1);
    EXPECT_TRUE(Meldungen(antwort).empty());
    EXPECT_TRUE(Overpass->Ziele().empty());
    EXPECT_EQ(SchrittText(antwort, "Wasserstellen"), "(kein Schritt Wasserstellen)");
}
