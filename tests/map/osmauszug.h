#pragma once
// A small OpenStreetMap extract around the test point, written by the tests: the streets of
// Neuhof with house numbers (suffixes among them), a building outline, an address by
// addr:place, a suburb, and water points of every kind; as XML, and as PBF made from it by
// osmium-tool.

#include "kartenserver.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <numbers>
#include <string>
#include <vector>

struct TAuszugsPunkt {
    double Breite, Laenge;
};

// Hauptstraße 5, where the alarm points.
inline constexpr TAuszugsPunkt AuszugMitte{TestBreite, TestLaenge};

struct TAuszugsWasser {
    const char* Tags; // the node's tags as XML
    const char* Kurz;
    int Durchmesser;
    double DBreite, DLaenge; // from AuszugMitte
};
// The nearest three, in order: UH 100 (111 m N), OH 150 (about 215 m SO), WH (272 m W).
inline const std::vector<TAuszugsWasser> AuszugsWasser = {
    {R"(<tag k="emergency" v="fire_hydrant"/><tag k="fire_hydrant:type" v="underground"/>)"
     R"(<tag k="fire_hydrant:diameter" v="100"/><tag k="ref" v="H 12"/>)",
     "UH", 100, 0.0010, 0},
    {R"(<tag k="emergency" v="fire_hydrant"/><tag k="fire_hydrant:type" v="pillar"/>)"
     R"(<tag k="fire_hydrant:diameter" v="DN150"/>)",
     "OH", 150, -0.0015, 0.0020},
    {R"(<tag k="emergency" v="fire_hydrant"/><tag k="fire_hydrant:type" v="wall"/>)", "WH", 0, 0,
     -0.0040},
    {R"(<tag k="emergency" v="fire_hydrant"/><tag k="fire_hydrant:diameter" v="80"/>)", "H", 80,
     0.0025, 0.0035},
    {R"(<tag k="emergency" v="suction_point"/>)", "SST", 0, -0.0030, -0.0030},
    {R"(<tag k="emergency" v="water_tank"/>)", "LWB", 0, 0.0020, -0.0035},
};
// The pond is an outline around this point.
inline constexpr TAuszugsPunkt TeichMitte{TestBreite - 0.0020, TestLaenge + 0.0060};

// House number N of the Hauptstraße lies 0.0001° east per number from number 5.
inline TAuszugsPunkt Hausnummer(double N, double DBreite = 0)
{
    return {TestBreite + DBreite, TestLaenge + (N - 5) * 0.0001};
}

// The extract's XML (UTF-8). Mit false leaves all but one address out (the second import).
inline std::string AuszugXml(bool Voll = true)
{
    std::string xml = "<?xml version='1.0' encoding='UTF-8'?>\n<osm version=\"0.6\" "
                      "generator=\"test\">\n";
    long id = 1;
    char zeile[512];
    const auto knoten = [&](TAuszugsPunkt P, const std::string& Tags) {
        std::snprintf(zeile, sizeof zeile,
                      "<node id=\"%ld\" version=\"1\" lat=\"%.7f\" lon=\"%.7f\">", id, P.Breite,
                      P.Laenge);
        xml += zeile + Tags + "</node>\n";
        return id++;
    };
    const auto adresse = [](const char* Strasse, const char* Nummer, const char* Zusatz = "") {
        return std::string("<tag k=\"addr:street\" v=\"") + Strasse +
               "\"/><tag k=\"addr:housenumber\" v=\"" + Nummer +
               "\"/><tag k=\"addr:city\" v=\"Neuhof\"/><tag k=\"addr:postcode\" v=\"31234\"/>" +
               Zusatz;
    };
    if (!Voll) {
        knoten({TestBreite + 0.01, TestLaenge}, adresse("Neue Straße", "1"));
        return xml + "</osm>\n";
    }
    for (const char* n : {"1", "3", "5", "7"})
        knoten(Hausnummer(std::atoi(n)), adresse("Hauptstraße", n));
    knoten(Hausnummer(21), adresse("Hauptstraße", "21a"));
    knoten(Hausnummer(21, 0.00005), adresse("Hauptstraße", "21b"));
    knoten({TestBreite - 0.0005, TestLaenge + 0.0005},
           R"(<tag k="addr:street" v="Müller-Weg"/><tag k="addr:housenumber" v="2"/>)"
           R"(<tag k="addr:suburb" v="Oberdorf"/>)");
    knoten({TestBreite + 0.0007, TestLaenge - 0.0009},
           R"(<tag k="addr:place" v="Ziegelhütte"/><tag k="addr:housenumber" v="2"/>)");
    for (const TAuszugsWasser& w : AuszugsWasser)
        knoten({TestBreite + w.DBreite, TestLaenge + w.DLaenge}, w.Tags);
    // The church's outline, Kirchgasse 4: its centre is the address.
    std::vector<long> ecken;
    for (const auto& [db, dl] :
         {std::pair{0.0, 0.0}, {0.0, 0.0004}, {0.0002, 0.0004}, {0.0002, 0.0}})
        ecken.push_back(knoten({TestBreite + 0.0004 + db, TestLaenge - 0.0010 + dl}, ""));
    std::vector<long> teich;
    for (const auto& [db, dl] :
         {std::pair{-0.0002, -0.0002}, {-0.0002, 0.0002}, {0.0002, 0.0002}, {0.0002, -0.0002}})
        teich.push_back(knoten({TeichMitte.Breite + db, TeichMitte.Laenge + dl}, ""));
    const auto weg = [&](const std::vector<long>& Ecken, const std::string& Tags) {
        xml += "<way id=\"" + std::to_string(id++) + "\" version=\"1\">";
        for (long e : Ecken)
            xml += "<nd ref=\"" + std::to_string(e) + "\"/>";
        xml += "<nd ref=\"" + std::to_string(Ecken.front()) + "\"/>" + Tags + "</way>\n";
    };
    weg(ecken, R"(<tag k="building" v="church"/>)" + adresse("Kirchgasse", "4"));
    weg(teich, R"(<tag k="emergency" v="fire_water_pond"/>)");
    return xml + "</osm>\n";
}

inline void AuszugSchreiben(const std::string& Datei, bool Voll = true)
{
    std::ofstream(Datei, std::ios::binary) << AuszugXml(Voll);
}

// The same data as PBF, by osmium-tool; false when it is not installed or failed.
inline bool PbfSchreiben(const std::string& Xml, const std::string& Pbf)
{
    const std::string befehl = "osmium cat --overwrite -o '" + Pbf + "' '" + Xml + "' 2>/dev/null";
    return std::system(befehl.c_str()) == 0;
}

// Haversine on a sphere of 6371 km, written out once more.
inline double Haversine(double B1, double L1, double B2, double L2)
{
    const double r = std::numbers::pi / 180;
    const double a = std::pow(std::sin((B2 - B1) * r / 2), 2) +
                     std::cos(B1 * r) * std::cos(B2 * r) * std::pow(std::sin((L2 - L1) * r / 2), 2);
    return 2 * 6371000.0 * std::atan2(std::sqrt(a), std::sqrt(1 - a));
}

// Where a point lies on the 960 x 640 map around Mitte at level Z: Web Mercator written out
// once more, the map's left edge at the whole world pixel of Mitte less 480.
inline std::pair<double, double> AuszugsPixel(TAuszugsPunkt P, TAuszugsPunkt Mitte, int Z)
{
    const double welt = 256.0 * std::ldexp(1.0, Z);
    const auto x = [&](TAuszugsPunkt Q) { return (Q.Laenge + 180) / 360 * welt; };
    const auto y = [&](TAuszugsPunkt Q) {
        const double b = Q.Breite * std::numbers::pi / 180;
        return (1 - std::log(std::tan(b) + 1 / std::cos(b)) / std::numbers::pi) / 2 * welt;
    };
    return {x(P) - std::floor(x(Mitte)) + 480, y(P) - std::floor(y(Mitte)) + 320};
}

// Every water point of the extract with its kind's index (0 underground ... 4 tank/pond).
inline std::vector<std::pair<TAuszugsPunkt, int>> AuszugsWasserArten()
{
    const std::vector<int> arten = {0, 1, 2, 0, 3, 4};
    std::vector<std::pair<TAuszugsPunkt, int>> liste;
    for (std::size_t i = 0; i < AuszugsWasser.size(); ++i)
        liste.push_back(
            {{TestBreite + AuszugsWasser[i].DBreite, TestLaenge + AuszugsWasser[i].DLaenge},
             arten[i]});
    liste.push_back({TeichMitte, 4});
    return liste;
}
