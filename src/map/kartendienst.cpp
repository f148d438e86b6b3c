/*
 * Turns the settings into a service description and fetches one map with it on the calling thread.
 * For the old service the two requests depend on each other: the image URL exists only in the
 * search answer. A failed request is kept in the answer's Fehler, and each request leaves a timed
 * step, even when it failed. The OpenStreetMap service branches off before any of this.
 */
#include "kartendienst.h"

#include "settings/teinstellungen.h"

#include <chrono>

namespace {

using TUhr = std::chrono::steady_clock;

long MsSeit(TUhr::time_point Start)
{
    return long(std::chrono::duration_cast<std::chrono::milliseconds>(TUhr::now() - Start).count());
}

bool IstOsm(const std::string& Name)
{
    // Setting bit 0x20 folds ASCII case: 'O' (0x4F) becomes 'o' (0x6F), so "OSM" and "Osm" both
    // match.
    return Name.size() == 3 && (Name[0] | 0x20) == 'o' && (Name[1] | 0x20) == 's' &&
           (Name[2] | 0x20) == 'm';
}

std::string Holen(const TKartenDienst& Dienst, const std::string& Url, const std::string& Wozu,
                  std::exception_ptr& Fehler)
{
    try {
        return HttpHolen(Url, Dienst.Grenzen, Wozu);
    } catch (...) {
        // An empty body can also be a valid answer, so callers must test Fehler, not the returned
        // text.
        Fehler = std::current_exception();
        return {};
    }
}

} // namespace

TKartenDienst KartenDienst(const TEinstellungen& Einstellungen)
{
    TKartenDienst dienst;
    dienst.SuchHost = Einstellungen.KarteSuchHost;
    dienst.BildHost = Einstellungen.KarteBildHost;
    dienst.Grenzen.ZeitMs =
        Einstellungen.ConnectTimeout > 0 ? Einstellungen.ConnectTimeout : StandardZeitMs;
    if (IstOsm(Einstellungen.Kartendienst))
        dienst.Art = TKartenArt::Osm;
    dienst.Osm.Suche = Einstellungen.OsmSuche;
    dienst.Osm.Kacheln = Einstellungen.OsmKacheln;
    dienst.Osm.Kontakt = Einstellungen.OsmKontakt;
    dienst.Osm.Ortsdaten = Einstellungen.OrtsdatenDatei;
    dienst.Osm.Hydranten = Einstellungen.Hydranten;
    dienst.Osm.Overpass = Einstellungen.OverpassServer;
    if (Einstellungen.KartenspeicherMB > 0) {
        dienst.Osm.Speicher = Einstellungen.KartenspeicherDatei;
        // Widened before multiplying: 2048 MB is 2147483648 bytes, one more than a 32-bit int
        // holds.
        dienst.Osm.SpeicherBytes = std::int64_t(Einstellungen.KartenspeicherMB) * 1024 * 1024;
    }
    return dienst;
}

const char* DienstName(TKartenArt Art)
{
    return Art == TKartenArt::Osm ? "osm" : "google";
}

std::string UrlKodieren(std::string_view Text)
{
    return ProzentKodiert(Text, "", TLeerzeichen::Plus);
}

std::string SuchUrl(const TKartenDienst& Dienst, const std::string& Adresse, int Zoomstufe)
{
    // Only the address is encoded; the host goes in as the settings give it.
    return "http://" + Dienst.SuchHost + "/maps?q=" + UrlKodieren(Adresse) +
           "&output=html&zoom=" + std::to_string(Zoomstufe);
}

std::string BildUrlSuchen(std::string_view Antwort, const std::string& BildHost)
{
    const std::string anfang = "http://" + BildHost + "/mapdata?";
    const auto start = Antwort.find(anfang);
    if (start == std::string_view::npos)
        return {};
    const auto ende = Antwort.find_first_of(" \"", start + anfang.size());
    // substr wants a length, not an end position; npos passes through and takes the rest.
    return std::string(Antwort.substr(start, ende == std::string_view::npos ? ende : ende - start));
}

TKartenAntwort KarteHolen(const TKartenDienst& Dienst, const std::string& Adresse, int Zoomstufe)
{
    if (Dienst.Art == TKartenArt::Osm)
        return OsmKarteHolen(Dienst.Osm, Dienst.Grenzen, Adresse, Zoomstufe);
    TKartenAntwort antwort;
    auto start = TUhr::now();
    const std::string seite = Holen(Dienst, SuchUrl(Dienst, Adresse, Zoomstufe),
                                    "Kartensuche bei " + Dienst.SuchHost, antwort.Fehler);
    antwort.Schritte.push_back({"Kartensuche", MsSeit(start), Dienst.SuchHost});
    if (antwort.Fehler)
        return antwort;
    const std::string url = BildUrlSuchen(seite, Dienst.BildHost);
    // The search succeeded but named no image: Bild and Fehler both stay empty, so a caller has to
    // check for that case too.
    if (url.empty())
        return antwort;
    start = TUhr::now();
    antwort.Bild = Holen(Dienst, url, "Kartenbild von " + Dienst.BildHost, antwort.Fehler);
    antwort.Schritte.push_back({"Kartenbild", MsSeit(start), Dienst.BildHost});
    return antwort;
}
