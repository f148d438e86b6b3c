#pragma once
// The address search of the OpenStreetMap map: the request to a Nominatim-compatible search
// service and the point read from its answer.

#include "common/fehler.h"

#include <optional>
#include <string>
#include <string_view>

// An answer of a map server that cannot be read (search answer, tile).
MELVORAD_EXCEPTION(EKartenAntwort, Exception);

// A place on the earth in degrees (WGS 84), as the search service found it.
struct TOrtsPunkt {
    double Breite = 0;
    double Laenge = 0;
    std::string Name; // the service's name of the place, Windows-1252
};

// What the service is asked for a dispatch: street and town, or the station's town as the
// bias when the town is empty; Windows-1252.
std::string OsmAnfrage(const std::string& Strasse, const std::string& Ort,
                       const std::string& Feuerwehr);

// Basis (the setting's URL, which may hold a query of its own) with q= the UTF-8 of the
// Windows-1252 Anfrage, format=jsonv2, limit=1 and countrycodes=de.
std::string OsmSuchUrl(const std::string& Basis, const std::string& Anfrage);

// The first place of a jsonv2 answer; none when the list is empty. An answer that is no list
// of places with valid coordinates raises EKartenAntwort.
std::optional<TOrtsPunkt> SuchAntwortLesen(std::string_view Antwort);

// A URL as it may be shown: the values of the setting's own query (a provider's key) and a
// user name or password replaced by "***".
std::string UrlZumZeigen(const std::string& Url);
// The host of a URL (with its port), for the messages.
std::string UrlHost(const std::string& Url);
