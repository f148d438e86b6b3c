#pragma once
// The network half of a map fetch: for the old service the search request, the image URL cut
// out of its answer and the image request; for the OpenStreetMap service the fetch of
// osmkarte.h. It reports nothing and touches no window, so a caller may run it on a worker
// thread and hand the result to TGoogleMap::Uebernehmen on its own thread.

#include "httpabruf.h"
#include "kartenantwort.h"
#include "osmkarte.h"

#include <exception>
#include <string>
#include <string_view>

class TEinstellungen;

enum class TKartenArt { Google, Osm };

// Which map service, where it lives and how long a request may wait.
struct TKartenDienst {
    TKartenArt Art = TKartenArt::Google;
    std::string SuchHost = "maps.google.com";
    std::string BildHost = "mt.google.com";
    TOsmDienst Osm;
    THttpGrenzen Grenzen;
};

// Service, hosts and time limit from the settings: ConnectTimeout > 0 is the time limit of
// each request in ms; 0 (or a negative value) means StandardZeitMs.
TKartenDienst KartenDienst(const TEinstellungen& Einstellungen);
// "google" or "osm", as the check tool names it.
const char* DienstName(TKartenArt Art);

// The map of the address from the service the settings chose; for the OpenStreetMap service
// Adresse is the search query (OsmAnfrage).
TKartenAntwort KarteHolen(const TKartenDienst& Dienst, const std::string& Adresse, int Zoomstufe);

std::string SuchUrl(const TKartenDienst& Dienst, const std::string& Adresse, int Zoomstufe);
// The first image URL in a search answer: from "http://" + image host + "/mapdata?" up to
// the first blank or double quote, or to the end of the answer; empty when there is none.
std::string BildUrlSuchen(std::string_view Antwort, const std::string& BildHost);

// A Windows-1252 text for a URL query: blank to "+", ASCII letters and digits as they are,
// every other byte as "%" and two upper-case hex digits.
std::string UrlKodieren(std::string_view Text);
