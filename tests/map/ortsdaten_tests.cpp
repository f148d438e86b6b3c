// The offline data: an extract written here imported through libosmium (XML, and PBF made by
// osmium-tool), the addresses found with the place table's spelling rules, the water points
// by their kinds; a second import replaces the first, a cut one keeps it.

#include "common/text.h"
#include "map/ortsdaten.h"
#include "osmauszug.h"
#include "testhilfe.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

// Fixture for the import tests. GoogleTest builds a new object for each test, so each test gets
// its own directory members, and SetUp writes the full extract there. Nothing is imported yet: a
// test calls OsmEinlesen itself, or puts other bytes at Ziel, before it opens a TOrtsdaten.
class OrtsdatenTest : public ::testing::Test {
protected:
    // Must stay the first member: the initialisers of Xml and Ziel call it, and members are built
    // in order of declaration.
    TTestVerzeichnis Verzeichnis;
    std::string Xml = Verzeichnis.Datei("kreis.osm");
    std::string Ziel = Verzeichnis.Datei(OrtsdatenName);
    void SetUp() override { AuszugSchreiben(Xml); }
};

struct TFall {
    const char* Strasse;
    const char* Ort;
    TAuszugsPunkt Punkt;
    // True where the expected point belongs to another house number than the one asked for, or
    // where no number was asked for.
    bool Ungefaehr;
};

// Runs against a finished database, whichever format it came from, so XML and PBF are held to the
// same results. A failed ASSERT leaves only this function; the calling test goes on.
void FaelleSuchen(const std::string& Datei)
{
    TOrtsdaten daten(Datei);
    // Hausnummer(21) is where 21a lies, 16 steps of 0.0001° east of number 5; 21b has the same
    // longitude but lies 0.00005° further north. That offset is what tells the two suffixes apart.
    // For number 9 the neighbours are 7 and 21a, so 7 wins by 2 against 12.
    const TFall faelle[] = {
        {"Hauptstraße 5", "Neuhof", Hausnummer(5), false},
        {"HAUPTSTRASSE 5", "NEUHOF", Hausnummer(5), false},
        {"Hauptstr. 5", "Neuhof", Hausnummer(5), false},
        {"Hauptstrasse 21b", "Neuhof", Hausnummer(21, 0.00005), false},
        {"Hauptstraße 21 B", "Neuhof", Hausnummer(21, 0.00005), false},
        {"Hauptstraße 21a", "Neuhof", Hausnummer(21), false},
        // Not known: the nearest number of the street, marked.
        {"Hauptstraße 9", "Neuhof", Hausnummer(7), true},
        {"Hauptstraße 21", "Neuhof", Hausnummer(21), true},
        {"Hauptstraße 21c", "Neuhof", Hausnummer(21), true},
        // No number: the address nearest to the middle of the street's (5 of 1 ... 21b).
        {"Hauptstraße", "Neuhof", Hausnummer(7), true},
        {"Mueller Weg 2", "Oberdorf", {TestBreite - 0.0005, TestLaenge + 0.0005}, false},
        {"Müllerweg 2", "oberdorf", {TestBreite - 0.0005, TestLaenge + 0.0005}, false},
        {"Ziegelhuette 2", "Ziegelhütte", {TestBreite + 0.0007, TestLaenge - 0.0009}, false},
        // The outline's centre.
        {"Kirchgasse 4", "Neuhof", {TestBreite + 0.0005, TestLaenge - 0.0008}, false},
    };
    for (const TFall& fall : faelle) {
        SCOPED_TRACE(std::string(fall.Strasse) + ", " + fall.Ort);
        const auto treffer = daten.Suchen(Utf8ZuAnsi(fall.Strasse), Utf8ZuAnsi(fall.Ort));
        ASSERT_TRUE(treffer);
        // 1e-6 degrees of latitude is about 0.11 m. The closest pair, 21a and 21b, is 50 times
        // that apart, so a wrong house cannot pass.
        EXPECT_NEAR(treffer->Punkt.Breite, fall.Punkt.Breite, 1e-6);
        EXPECT_NEAR(treffer->Punkt.Laenge, fall.Punkt.Laenge, 1e-6);
        EXPECT_EQ(treffer->Ungefaehr, fall.Ungefaehr);
    }
    // An unknown street gives no result at all, in contrast to an unknown number, which falls back
    // to a neighbour.
    EXPECT_FALSE(daten.Suchen("Unbekanntweg 1", "Neuhof"));
    EXPECT_FALSE(daten.Suchen("Hauptstraße 5", "Anderswo"));
    EXPECT_TRUE(daten.Abdeckt("neuhof"));
    // Oberdorf occurs in the extract only as addr:suburb, on an address without addr:city, so a
    // suburb has to count as a place of its own.
    EXPECT_TRUE(daten.Abdeckt("Oberdorf"));
    EXPECT_FALSE(daten.Abdeckt("Anderswo"));
}

void WasserPruefen(const std::string& Datei)
{
    TOrtsdaten daten(Datei);
    // The corners go in as south, west, north, east. The largest offset in the extract is 0.006°,
    // so 0.01° to each side takes in every water point.
    auto stellen = daten.Wasserstellen(TestBreite - 0.01, TestLaenge - 0.01, TestBreite + 0.01,
                                       TestLaenge + 0.01);
    // The six nodes of the table plus the pond, which is an outline and therefore not in the
    // table. Fatal on failure, because the loop below indexes both lists by the same i.
    ASSERT_EQ(stellen.size(), AuszugsWasser.size() + 1);
    // Has to come before the comparison: the expected list is sorted by distance from this same
    // point and is matched position by position.
    NachEntfernung(stellen, TestBreite, TestLaenge);
    // Against the distances written out here, and the order they give.
    std::vector<std::tuple<double, std::string, int>> erwartet;
    for (const TAuszugsWasser& w : AuszugsWasser)
        erwartet.emplace_back(
            Haversine(TestBreite, TestLaenge, TestBreite + w.DBreite, TestLaenge + w.DLaenge),
            w.Kurz, w.Durchmesser);
    erwartet.emplace_back(Haversine(TestBreite, TestLaenge, TeichMitte.Breite, TeichMitte.Laenge),
                          "LWT", 0);
    // Tuples compare by their first element first, so this orders by distance.
    std::sort(erwartet.begin(), erwartet.end());
    for (std::size_t i = 0; i < stellen.size(); ++i) {
        SCOPED_TRACE(stellen[i].Kurz);
        EXPECT_NEAR(stellen[i].Meter, std::get<0>(erwartet[i]), 1.0);
        EXPECT_EQ(stellen[i].Kurz, std::get<1>(erwartet[i]));
        EXPECT_EQ(stellen[i].Durchmesser, std::get<2>(erwartet[i]));
    }
    // 0.0010° of latitude on a sphere of 6371 km is 111.2 m, shown as 111; the longitude offset is
    // 0, hence N.
    EXPECT_EQ(WasserstelleText(stellen[0]), "UH 100 \u00B7 111 m N");
    EXPECT_EQ(stellen[0].Nummer, "H 12");
    EXPECT_EQ(stellen[1].Richtung, "SO");
    EXPECT_EQ(stellen[2].Richtung, "W");
    // Finds the kind by its short name. The -1 matches none of the expected kinds, so a missing
    // entry fails the check instead of passing by chance.
    const auto art = [&](const char* Kurz) {
        for (const auto& s : stellen)
            if (s.Kurz == Kurz)
                return s.Art;
        return TWasserArt(-1);
    };
    EXPECT_EQ(art("UH"), TWasserArt::Unterflur);
    // This hydrant carries no fire_hydrant:type tag and is expected among the underground ones.
    EXPECT_EQ(art("H"), TWasserArt::Unterflur);
    EXPECT_EQ(art("OH"), TWasserArt::Ueberflur);
    EXPECT_EQ(art("WH"), TWasserArt::Wand);
    EXPECT_EQ(art("SST"), TWasserArt::Saugstelle);
    EXPECT_EQ(art("LWB"), TWasserArt::Behaelter);
    EXPECT_EQ(art("LWT"), TWasserArt::Behaelter);
    // Only what lies inside the rectangle.
    EXPECT_EQ(daten
                  .Wasserstellen(TestBreite + 0.0005, TestLaenge - 0.001, TestBreite + 0.0015,
                                 TestLaenge + 0.001)
                  .size(),
              1u);
}

} // namespace

TEST_F(OrtsdatenTest, XmlUndPbfGebenAdressenUndWasserstellen)
{
    const TEinleseBilanz bilanz = OsmEinlesen(Xml, Ziel);
    // Four plain numbers, 21a, 21b, the Müller-Weg, the Ziegelhütte, and the church outline: 4 + 2
    // + 1 + 1 + 1 = 9.
    EXPECT_EQ(bilanz.Adressen, 9);
    EXPECT_EQ(bilanz.Gebaeude, 1);
    EXPECT_EQ(bilanz.Wasserstellen[int(TWasserArt::Unterflur)], 2);
    // The water tank and the pond share one kind.
    EXPECT_EQ(bilanz.Wasserstellen[int(TWasserArt::Behaelter)], 2);
    EXPECT_GT(bilanz.Bytes, 0);
    FaelleSuchen(Ziel);
    WasserPruefen(Ziel);

    const std::string pbf = Verzeichnis.Datei("kreis.osm.pbf");
    ASSERT_TRUE(PbfSchreiben(Xml, pbf)) << "osmium-tool fehlt";
    // Without this the second round could find the data of the XML import and pass even if the PBF
    // import wrote nothing.
    fs::remove(Ziel);
    EXPECT_EQ(OsmEinlesen(pbf, Ziel).Adressen, 9);
    FaelleSuchen(Ziel);
    WasserPruefen(Ziel);
}

TEST_F(OrtsdatenTest, NeuerAuszugErsetztGekappterBehaeltDieDaten)
{
    OsmEinlesen(Xml, Ziel);
    // An old connection keeps reading while the new data take the file's place.
    TOrtsdaten alt(Ziel);
    const std::string neu = Verzeichnis.Datei("neu.osm");
    AuszugSchreiben(neu, false);
    EXPECT_EQ(OsmEinlesen(neu, Ziel).Adressen, 1);
    // Holds only if the import swaps in a new file instead of rewriting the one that is open.
    EXPECT_TRUE(alt.Suchen(Utf8ZuAnsi("Hauptstraße 5"), "Neuhof"));
    {
        TOrtsdaten daten(Ziel);
        EXPECT_FALSE(daten.Suchen(Utf8ZuAnsi("Hauptstraße 5"), "Neuhof"));
        EXPECT_TRUE(daten.Suchen(Utf8ZuAnsi("Neue Straße 1"), "Neuhof"));
        EXPECT_TRUE(daten.Wasserstellen(-90, -180, 90, 180).empty());
    }

    // Brings the full data back, so the loop below has a known address to look for after each
    // failed import.
    OsmEinlesen(Xml, Ziel);
    const std::string pbf = Verzeichnis.Datei("kreis.osm.pbf");
    ASSERT_TRUE(PbfSchreiben(Xml, pbf));
    const std::string ganz = DateiLesen(pbf), xml = DateiLesen(Xml);
    // Cut in the middle of a block, an XML cut after its first lines, no extract at all.
    const std::vector<std::pair<std::string, std::string>> kaputt = {
        {"halb.osm.pbf", ganz.substr(0, ganz.size() - 40)},
        {"halb.osm", xml.substr(0, xml.size() / 2)},
        {"leer.osm.pbf", std::string()},
        {"fremd.osm", "kein XML"},
    };
    for (const auto& [name, inhalt] : kaputt) {
        SCOPED_TRACE(name);
        Verzeichnis.Schreiben(name, inhalt);
        EXPECT_THROW(OsmEinlesen(Verzeichnis.Datei(name), Ziel), EOrtsdaten);
        // Opened anew in each round: this shows that the file on disk is still a readable
        // database, not just that an older connection still answers.
        TOrtsdaten daten(Ziel);
        EXPECT_TRUE(daten.Suchen(Utf8ZuAnsi("Hauptstraße 5"), "Neuhof"));
        EXPECT_FALSE(fs::exists(Ziel + ".neu"));
    }
    EXPECT_THROW(OsmEinlesen(Verzeichnis.Datei("fehlt.osm"), Ziel), EOrtsdaten);
}

TEST_F(OrtsdatenTest, BeschaedigteDateiWirdGemeldet)
{
    Verzeichnis.Schreiben(OrtsdatenName, std::string(8192, 'x'));
    // Braces are needed: TOrtsdaten(Ziel); as a statement would declare a variable named Ziel. The
    // error has to come from the constructor, before any search.
    EXPECT_THROW(TOrtsdaten{Ziel}, EOrtsdaten);
    EXPECT_THROW(TOrtsdaten{Verzeichnis.Datei("fehlt.sqlite")}, EOrtsdaten);
}
