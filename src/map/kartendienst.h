#pragma once
// The network half of a map fetch: the search request, the image URL cut out of its answer
// and the image request. It reports nothing and touches no window, so a caller may run it
// on a worker thread and hand the result to TGoogleMap::Uebernehmen on its own thread.

#include "httpabruf.h"

#include <exception>
#include <string>
#include <string_view>

class TEinstellungen;

// Where the map service lives and how long a request may wait.
struct TKartenDienst {
    std::string SuchHost = "maps.google.com";
    std::string BildHost = "mt.google.com";
    THttpGrenzen Grenzen;
};

// Hosts and time limit from the settings: ConnectTimeout > 0 is the time limit of each
// request in ms; 0 (or a negative value) means StandardZeitMs.
TKartenDienst KartenDienst(const TEinstellungen& Einstellungen);

// What the two requests brought: the image bytes (empty when there is no map) and the
// failure of a request, if one failed; a failed search means no image request.
struct TKartenAntwort {
    std::string Bild;
    std::exception_ptr Fehler;
};

TKartenAntwort KarteHolen(const TKartenDienst& Dienst, const std::string& Adresse, int Zoomstufe);

std::string SuchUrl(const TKartenDienst& Dienst, const std::string& Adresse, int Zoomstufe);
// The first image URL in a search answer: from "http://" + image host + "/mapdata?" up to
// the first blank or double quote, or to the end of the answer; empty when there is none.
std::string BildUrlSuchen(std::string_view Antwort, const std::string& BildHost);

// A Windows-1252 text for a URL query: blank to "+", ASCII letters and digits as they are,
// every other byte as "%" and two upper-case hex digits.
std::string UrlKodieren(std::string_view Text);
