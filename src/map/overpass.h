#pragma once
// The water points around a map from an Overpass-compatible server, for stations without an
// imported extract: one query per area of the map, made under the address search's rules
// (the contact in the User-Agent, the server's own queue a second apart, the answer kept in
// the map cache with the search answers).

#include "ortsdaten.h"

#include <string>
#include <string_view>
#include <vector>

// The level whose tiles make the areas asked for: a map always asks for the whole tiles
// around it, so that the same address asks the same area again and finds it in the cache.
inline constexpr int OverpassStufe = 14;

struct TOverpassGebiet {
    int X0 = 0, X1 = 0, Y0 = 0, Y1 = 0; // tiles at OverpassStufe
    double Sued = 0, West = 0, Nord = 0, Ost = 0;
};

// The tiles at OverpassStufe that hold the rectangle, and their edges.
TOverpassGebiet OverpassGebiet(double Sued, double West, double Nord, double Ost);

// The cache's key of the area's answer at this server.
std::string OverpassSchluessel(const std::string& Server, const TOverpassGebiet& Gebiet);

// Server (the setting's URL, which may hold a query of its own) with data= the query for
// every water point of the area, nodes and outlines (their centres), as JSON.
std::string OverpassUrl(const std::string& Server, const TOverpassGebiet& Gebiet);

// The water points of an Overpass JSON answer; anything else (not JSON, no element list, an
// error the server put in its remark, a point without valid coordinates) raises
// EKartenAntwort. Elements that are no water point are left out.
std::vector<TWasserstelle> OverpassLesen(std::string_view Antwort);

// The points as the cache keeps them, one line each, and back; lines that cannot be read are
// left out.
std::string WasserstellenZeilen(const std::vector<TWasserstelle>& Stellen);
std::vector<TWasserstelle> WasserstellenAusZeilen(const std::string& Zeilen);
