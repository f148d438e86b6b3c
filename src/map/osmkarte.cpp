#include "osmkarte.h"

#include "anfrageplan.h"
#include "common/text.h"
#include "common/version.h"
#include "kartenschreiber.h"
#include "kartenspeicher.h"
#include "ortsdaten.h"
#include "osmbild.h"
#include "overpass.h"
#include "wasserbild.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>
#include <future>
#include <map>
#include <memory>
#include <mutex>

namespace {

using TUhr = std::chrono::steady_clock;

long MsSeit(TUhr::time_point Start)
{
    return long(std::chrono::duration_cast<std::chrono::milliseconds>(TUhr::now() - Start).count());
}

// A tile of the map: its place, its image and whether it still has to be fetched.
struct TStueck {
    TKachelPlatz Platz;
    QImage Bild;
    std::string Alt; // the cache's bytes when they are old
    bool Holen = false;
};

// Rethrowing is the way to reach the object behind an exception_ptr. The pointer must not be null
// and has to hold a std::exception; anything else would pass through.
std::string MeldungVon(const std::exception_ptr& Fehler)
{
    try {
        std::rethrow_exception(Fehler);
    } catch (const std::exception& E) {
        return E.what();
    }
}

// The cache's tiles (those the writing thread has not yet written included); those it lacks,
// holds old or cannot decode are to be fetched. The ones used go into the job.
int AusDemSpeicher(std::vector<TStueck>& Stuecke, TKartenspeicher* Speicher,
                   const std::filesystem::path& Datei, TSpeicherAuftrag& Auftrag)
{
    int anzahl = 0;
    for (TStueck& stueck : Stuecke) {
        std::optional<TKartenspeicher::TEintrag> eintrag;
        if (!Datei.empty())
            if (auto daten = AusstehendeKachel(Datei, stueck.Platz.Kachel))
                eintrag = TKartenspeicher::TEintrag{std::move(*daten), false};
        if (!eintrag && Speicher)
            eintrag = Speicher->Kachel(stueck.Platz.Kachel);
        stueck.Holen = !eintrag || eintrag->Alt;
        if (!eintrag)
            continue;
        Auftrag.Benutzt.push_back(stueck.Platz.Kachel);
        if (eintrag->Alt) {
            stueck.Alt = eintrag->Daten;
            continue;
        }
        try {
            stueck.Bild = KachelLesen(eintrag->Daten);
            ++anzahl;
        } catch (const EKartenAntwort&) {
            stueck.Holen = true; // bytes the cache mangled are fetched again
        }
    }
    return anzahl;
}

struct TKachelBilanz {
    // Counts places in the image, not requests. Together with the count from AusDemSpeicher the
    // three numbers add up to the number of places.
    int Geholt = 0;
    int Alt = 0; // old ones from the cache, as the service did not answer
    int Fehlen = 0;
    std::exception_ptr ErsterFehler;
};

// Fetches the tiles still wanted side by side; one URL per tile, even where the date line
// makes a tile appear twice, and none that another fetch is fetching now. The new ones go
// into the job.
TKachelBilanz Holen(std::vector<TStueck>& Stuecke, const TOsmDienst& Dienst,
                    const THttpGrenzen& Grenzen, bool Netz, TSpeicherAuftrag* Auftrag)
{
    TKachelBilanz bilanz;
    std::map<TKachel, std::size_t> nummer;
    std::vector<std::string> urls;
    for (const TStueck& stueck : Stuecke)
        if (stueck.Holen && Netz && nummer.emplace(stueck.Platz.Kachel, urls.size()).second)
            urls.push_back(KachelUrl(Dienst.Kacheln, stueck.Platz.Kachel));
    const auto ergebnisse =
        urls.empty() ? std::vector<THttpErgebnis>() : KachelnHolen(urls, Grenzen, "Kachel");
    std::vector<std::pair<TKachel, std::string>> neu;
    for (TStueck& stueck : Stuecke) {
        if (!stueck.Holen)
            continue;
        const auto it = nummer.find(stueck.Platz.Kachel);
        std::exception_ptr fehler = it == nummer.end() ? nullptr : ergebnisse[it->second].Fehler;
        if (it != nummer.end() && !fehler) {
            const std::string& daten = ergebnisse[it->second].Koerper;
            try {
                stueck.Bild = KachelLesen(daten);
                neu.emplace_back(stueck.Platz.Kachel, daten);
                ++bilanz.Geholt;
                continue;
            } catch (const EKartenAntwort&) {
                fehler = std::current_exception();
            }
        }
        if (!stueck.Alt.empty()) {
            try {
                stueck.Bild = KachelLesen(stueck.Alt);
                ++bilanz.Alt;
                continue;
            } catch (const EKartenAntwort&) {
            }
        }
        ++bilanz.Fehlen;
        if (!bilanz.ErsterFehler)
            bilanz.ErsterFehler = fehler;
    }
    if (Auftrag) {
        std::sort(neu.begin(), neu.end());
        neu.erase(std::unique(neu.begin(), neu.end()), neu.end());
        Auftrag->Kacheln = std::move(neu);
    }
    return bilanz;
}

// Makes one report for all missing tiles. It takes the kind of the first failure, so a caller can
// still tell a network failure, an unusable answer and a tile absent from the cache apart.
std::exception_ptr FehlendeMelden(const TKachelBilanz& Bilanz, std::size_t Anzahl,
                                  const std::string& Host)
{
    const std::string text = "Kartenkacheln von " + Host + ": " + std::to_string(Bilanz.Fehlen) +
                             " von " + std::to_string(Anzahl) + " fehlen, grau gezeichnet";
    if (!Bilanz.ErsterFehler)
        return std::make_exception_ptr(EKartenspeicher(text + " (nicht im Kartenspeicher)"));
    const std::string grund = " (" + MeldungVon(Bilanz.ErsterFehler) + ")";
    try {
        // Thrown again just to choose the type by its handler; the text is already complete.
        std::rethrow_exception(Bilanz.ErsterFehler);
    } catch (const EHttpFehler&) {
        return std::make_exception_ptr(EHttpFehler(text + grund));
    } catch (...) {
        return std::make_exception_ptr(EKartenAntwort(text + grund));
    }
}

// For example "20 Kacheln: 12 aus dem Kartenspeicher, 6 geholt, 1 alte aus dem Kartenspeicher, 1
// fehlen"; the part about old tiles is left out when there are none.
std::string KachelZusatz(std::size_t Anzahl, int AusSpeicher, const TKachelBilanz& Bilanz)
{
    std::string text = std::to_string(Anzahl) + " Kacheln: " + std::to_string(AusSpeicher) +
                       " aus dem Kartenspeicher, " + std::to_string(Bilanz.Geholt) + " geholt";
    if (Bilanz.Alt)
        text += ", " + std::to_string(Bilanz.Alt) + " alte aus dem Kartenspeicher";
    return text + ", " + std::to_string(Bilanz.Fehlen) + " fehlen";
}

// The places the service did not know, per service and query, with the time it said so: not
// asked again for NichtGefundenAlter, also without a cache.
struct TNichtGefunden {
    std::mutex Sperre;
    std::map<std::string, std::time_t> Zeiten;
};
TNichtGefunden& NichtGefunden()
{
    static TNichtGefunden* liste = new TNichtGefunden; // used by worker threads up to the end
    return *liste;
}

bool NichtGefundenGemerkt(const std::string& Schluessel, std::time_t Jetzt)
{
    std::lock_guard sperre(NichtGefunden().Sperre);
    auto& zeiten = NichtGefunden().Zeiten;
    const auto it = zeiten.find(Schluessel);
    if (it == zeiten.end())
        return false;
    if (Jetzt - it->second <= NichtGefundenAlter)
        return true;
    zeiten.erase(it);
    return false;
}

void NichtGefundenMerken(const std::string& Schluessel, std::time_t Jetzt)
{
    static constexpr std::size_t MaxAnzahl = 1000;
    std::lock_guard sperre(NichtGefunden().Sperre);
    auto& zeiten = NichtGefunden().Zeiten;
    if (zeiten.size() >= MaxAnzahl)
        zeiten.clear();
    zeiten[Schluessel] = Jetzt;
}

constexpr const char* NichtGefundenText = "beim Dienst: nicht gefunden";
constexpr const char* GemerktText = "nicht gefunden (gemerkt, keine neue Anfrage)";

// The offline data of the fetch: opened when the file is there; a file that cannot be read is
// reported and left alone, the fetch goes on as without it.
std::unique_ptr<TOrtsdaten> OrtsdatenOeffnen(const std::filesystem::path& Datei,
                                             std::vector<std::exception_ptr>& Hinweise)
{
    std::error_code fehler;
    if (Datei.empty() || !std::filesystem::exists(Datei, fehler))
        return nullptr;
    try {
        return std::make_unique<TOrtsdaten>(Datei);
    } catch (...) {
        Hinweise.push_back(std::current_exception());
        return nullptr;
    }
}

// "Straße Nummer, Ort" split at the last comma; the town empty when there is none.
std::pair<std::string, std::string> AnfrageTeilen(const std::string& Anfrage)
{
    const auto komma = Anfrage.rfind(',');
    if (komma == std::string::npos)
        return {Trim(Anfrage), {}};
    return {Trim(Anfrage.substr(0, komma)), Trim(Anfrage.substr(komma + 1))};
}

// The address from the offline data when they cover its town; none sends it to the service.
std::optional<TAdressTreffer> OfflineSuchen(TOrtsdaten* Daten, const std::string& Anfrage,
                                            std::vector<std::exception_ptr>& Hinweise,
                                            std::string& Zusatz)
{
    if (!Daten)
        return std::nullopt;
    const auto [strasse, ort] = AnfrageTeilen(Anfrage);
    if (strasse.empty() || ort.empty())
        return std::nullopt;
    try {
        if (!Daten->Abdeckt(ort))
            return std::nullopt;
        auto treffer = Daten->Suchen(strasse, ort);
        if (!treffer) {
            Zusatz = u8"Straße nicht in den Ortsdaten; "_ansi;
            return std::nullopt;
        }
        Zusatz = treffer->Ungefaehr
                     ? u8"aus den Ortsdaten, ungefähr (Hausnummer nicht gefunden)"_ansi
                     : u8"aus den Ortsdaten"_ansi;
        return treffer;
    } catch (...) {
        Hinweise.push_back(std::current_exception());
        return std::nullopt;
    }
}

// The place of a world pixel at level Z.
TOrtsPunkt WeltOrt(QPointF Pixel, int Z)
{
    const double welt = double(KachelSeite) * std::ldexp(1.0, Z);
    const double pi = 3.14159265358979323846;
    TOrtsPunkt punkt;
    punkt.Laenge = Pixel.x() / welt * 360.0 - 180.0;
    punkt.Breite = std::atan(std::sinh(pi * (1 - 2 * Pixel.y() / welt))) * 180.0 / pi;
    return punkt;
}

// The map's rectangle around the point.
struct TRechteck {
    double Sued = 0, West = 0, Nord = 0, Ost = 0;
};
TRechteck KartenRechteck(const TOrtsPunkt& Punkt, int Stufe, QPointF ImBild)
{
    const QPointF links = WeltPixel(Punkt, Stufe) - ImBild;
    const TOrtsPunkt nw = WeltOrt(links, Stufe);
    const TOrtsPunkt so =
        WeltOrt(links + QPointF(KartenGroesse.width(), KartenGroesse.height()), Stufe);
    return {so.Breite, nw.Laenge, nw.Breite, so.Laenge};
}

// Where the water points go on the map, and the three nearest.
void WasserPlatzieren(std::vector<TWasserstelle> Stellen, const TOrtsPunkt& Punkt, int Stufe,
                      QPointF ImBild, TWasserEbene& Ebene)
{
    const QPointF links = WeltPixel(Punkt, Stufe) - ImBild;
    NachEntfernung(Stellen, Punkt.Breite, Punkt.Laenge);
    for (const TWasserstelle& stelle : Stellen) {
        Ebene.Stellen.push_back(
            {WeltPixel({stelle.Breite, stelle.Laenge, {}}, Stufe) - links, stelle});
        if (Ebene.Naechste.size() < 3)
            Ebene.Naechste.push_back(stelle);
    }
}

// The water points of the offline data within the map.
void WasserSammeln(TOrtsdaten* Daten, const TOrtsPunkt& Punkt, int Stufe, QPointF ImBild,
                   TWasserEbene& Ebene, std::vector<std::exception_ptr>& Hinweise)
{
    if (!Daten) {
        Ebene.Fehlt = "Keine Ortsdaten eingelesen";
        return;
    }
    const TRechteck r = KartenRechteck(Punkt, Stufe, ImBild);
    std::vector<TWasserstelle> stellen;
    try {
        stellen = Daten->Wasserstellen(r.Sued, r.West, r.Nord, r.Ost);
    } catch (...) {
        Hinweise.push_back(std::current_exception());
        Ebene.Fehlt = "Ortsdaten nicht lesbar";
        return;
    }
    WasserPlatzieren(std::move(stellen), Punkt, Stufe, ImBild, Ebene);
}

// Whether the offline data cover the map: then its water points come from them alone.
bool OrtsdatenDecken(TOrtsdaten* Daten, const TRechteck& R,
                     std::vector<std::exception_ptr>& Hinweise)
{
    if (!Daten)
        return false;
    try {
        return Daten->HatDatenIm(R.Sued, R.West, R.Nord, R.Ost);
    } catch (...) {
        Hinweise.push_back(std::current_exception());
        return false;
    }
}

// The water points from the Overpass server for a map the offline data do not cover: from
// the cache when it holds them younger than 30 days, else asked in the server's queue on a
// thread of their own while the tiles come, the answer due within the map's bound.
struct TOverpass {
    std::optional<std::vector<TWasserstelle>> Stellen; // the cache's, at once
    std::optional<std::vector<TWasserstelle>> Alt;     // old ones, should the server fail
    std::future<std::string> Antwort;
    std::string Schluessel;
    std::string Host;
    TOrtsPunkt Mitte; // of the area, kept with the answer
    std::string Woher;
    std::string Fehlt; // the map box's text when there are none
};

TOverpass OverpassBeginnen(const TOsmDienst& Dienst, const THttpGrenzen& Grenzen, bool Netz,
                           const TRechteck& R, TKartenspeicher* Speicher, TUhr::time_point Start)
{
    TOverpass abruf;
    const TOverpassGebiet gebiet = OverpassGebiet(R.Sued, R.West, R.Nord, R.Ost);
    abruf.Schluessel = OverpassSchluessel(Dienst.Overpass, gebiet);
    abruf.Host = UrlHost(Dienst.Overpass);
    abruf.Mitte = {(gebiet.Sued + gebiet.Nord) / 2, (gebiet.West + gebiet.Ost) / 2, {}};
    std::optional<TKartenspeicher::TOrt> gemerkt;
    if (!Dienst.Speicher.empty())
        if (const auto ausstehend = AusstehendeSuche(Dienst.Speicher, abruf.Schluessel);
            ausstehend && ausstehend->has_value())
            gemerkt = TKartenspeicher::TOrt{**ausstehend, false, true};
    if (!gemerkt && Speicher)
        gemerkt = Speicher->Suche(abruf.Schluessel);
    if (gemerkt && gemerkt->Gefunden) {
        auto stellen = WasserstellenAusZeilen(gemerkt->Punkt.Name);
        if (!gemerkt->Alt || !Netz) {
            abruf.Stellen = std::move(stellen);
            abruf.Woher = gemerkt->Alt ? "alt aus dem Kartenspeicher" : "aus dem Kartenspeicher";
            return abruf;
        }
        abruf.Alt = std::move(stellen);
    }
    if (!Netz) {
        // The settings forbid asking (their report is made already).
        abruf.Woher = "nicht im Kartenspeicher, keine Anfrage";
        abruf.Fehlt = "Wasserstellen: keine Anfrage erlaubt (OsmKontakt)";
        return abruf;
    }
    const auto grenze = std::chrono::milliseconds(Grenzen.ZeitMs);
    abruf.Antwort = std::async(
        std::launch::async,
        [url = OverpassUrl(Dienst.Overpass, gebiet), Grenzen,
         wozu = "Wasserstellen bei " + abruf.Host, spaetestens = Start + grenze * 3 / 2,
         ende = Start + 2 * grenze] { return SucheHolen(url, Grenzen, wozu, spaetestens, ende); });
    return abruf;
}

// The server's points, once its answer is there (it comes or fails by the map's bound). A
// failure is reported and the map drawn without them, or with the cache's old ones. The new
// answer goes into the job for the cache.
std::optional<std::vector<TWasserstelle>>
OverpassAbschliessen(TOverpass& Abruf, std::vector<std::exception_ptr>& Hinweise,
                     TSpeicherAuftrag* Auftrag, std::string& Fehlt)
{
    if (!Abruf.Antwort.valid()) {
        if (!Abruf.Stellen)
            Fehlt = Abruf.Fehlt;
        return std::move(Abruf.Stellen);
    }
    try {
        auto stellen = OverpassLesen(Abruf.Antwort.get());
        Abruf.Woher = "beim Dienst " + Abruf.Host;
        if (Auftrag)
            Auftrag->Suchen.emplace_back(
                Abruf.Schluessel,
                TOrtsPunkt{Abruf.Mitte.Breite, Abruf.Mitte.Laenge, WasserstellenZeilen(stellen)});
        return stellen;
    } catch (const EKartenAntwort& E) {
        Hinweise.push_back(std::make_exception_ptr(EKartenAntwort(
            std::string(E.what()) + " (" + Abruf.Host + "); die Karte kommt ohne Wasserstellen")));
        Fehlt = "Wasserstellen: Antwort des Dienstes unbrauchbar";
    } catch (const std::exception& E) {
        Hinweise.push_back(std::make_exception_ptr(
            EHttpFehler(std::string(E.what()) + "; die Karte kommt ohne Wasserstellen")));
        Fehlt = "Wasserstellen: keine rechtzeitige Antwort des Dienstes";
    }
    if (Abruf.Alt) {
        Abruf.Woher = "alt aus dem Kartenspeicher, der Dienst antwortet nicht";
        return std::move(Abruf.Alt);
    }
    Abruf.Woher = "fehlgeschlagen";
    return std::nullopt;
}

} // namespace

int OsmStufe(int Zoomstufe)
{
    static constexpr int NahStufe = 17;
    // The two scales run in opposite directions: Zoomstufe 0 gives level 17 and 3 gives 14. Values
    // beyond the range are held at its ends, so -5 gives 19 and 20 gives 0.
    return std::clamp(NahStufe - Zoomstufe, MinStufe, MaxStufe);
}

std::string OsmKennung(const std::string& Kontakt)
{
    const std::string kontakt = Trim(Kontakt);
    if (kontakt.empty())
        throw EKartenEinstellung(
            u8"Kartendienst osm: OsmKontakt fehlt in Einstellungen.ini ([QMX]). Die öffentlichen "
            u8"Kartendienste verlangen eine Kontaktadresse der Wache (Mail- oder Webadresse); "
            u8"ohne sie fragt Melvorad nicht an."_ansi);
    // The contact becomes part of a header line, which a line break would end early.
    for (const char c : kontakt)
        if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7F)
            throw EKartenEinstellung(
                u8"Kartendienst osm: OsmKontakt darf nur druckbare ASCII-Zeichen enthalten."_ansi);
    return std::string("Melvorad/") + VersionText + " (" + kontakt + ")";
}

// Works on a copy: when a check throws, the caller's limits stay as they were, with their time
// limit still usable.
THttpGrenzen OsmGrenzen(const TOsmDienst& Dienst, THttpGrenzen Grenzen)
{
    Grenzen.Kennung = OsmKennung(Dienst.Kontakt);
    Grenzen.Protokolle = "http,https";
    if (!VorlageGueltig(Dienst.Kacheln))
        throw EKartenEinstellung("Kartendienst osm: OsmKacheln muss {z}, {x} und {y} enthalten.");
    return Grenzen;
}

std::optional<TOrtsPunkt> OsmSuchen(const TOsmDienst& Dienst, const THttpGrenzen& Grenzen,
                                    const std::string& Anfrage, TKartenspeicher* Speicher,
                                    bool Netz, std::string& Zusatz, TSpeicherAuftrag* Auftrag)
{
    const auto start = TPlanUhr::now();
    const std::time_t jetzt = std::time(nullptr);
    const std::string schluessel = Dienst.Suche + "\n" + Anfrage;
    if (NichtGefundenGemerkt(schluessel, jetzt)) {
        Zusatz = GemerktText;
        return std::nullopt;
    }
    std::optional<TKartenspeicher::TOrt> gemerkt;
    if (!Dienst.Speicher.empty())
        if (const auto ausstehend = AusstehendeSuche(Dienst.Speicher, Anfrage))
            gemerkt = TKartenspeicher::TOrt{ausstehend->value_or(TOrtsPunkt{}), false,
                                            ausstehend->has_value()};
    if (!gemerkt && Speicher)
        gemerkt = Speicher->Suche(Anfrage);
    if (gemerkt && (!gemerkt->Alt || !Netz)) {
        if (!gemerkt->Gefunden) {
            Zusatz = GemerktText;
            return std::nullopt;
        }
        Zusatz = gemerkt->Alt ? "alt aus dem Kartenspeicher" : "aus dem Kartenspeicher";
        return gemerkt->Punkt;
    }
    if (!Netz) {
        Zusatz = "nicht im Kartenspeicher, keine Anfrage";
        return std::nullopt;
    }
    try {
        // Its turn in the queue within one time limit, the answer within one and a half: the
        // tiles keep at least half a limit of the two the whole fetch has.
        const auto grenze = std::chrono::milliseconds(Grenzen.ZeitMs);
        const std::string antwort = SucheHolen(OsmSuchUrl(Dienst.Suche, Anfrage), Grenzen,
                                               "Adresssuche bei " + UrlHost(Dienst.Suche),
                                               start + grenze, start + grenze * 3 / 2);
        const auto punkt = SuchAntwortLesen(antwort);
        Zusatz = punkt ? "beim Dienst" : NichtGefundenText;
        if (!punkt)
            NichtGefundenMerken(schluessel, jetzt);
        if (Auftrag)
            Auftrag->Suchen.emplace_back(Anfrage, punkt);
        else if (Speicher)
            Speicher->SucheSpeichern(Anfrage, punkt);
        return punkt;
    } catch (const std::exception&) {
        if (!gemerkt || !gemerkt->Gefunden)
            throw;
        Zusatz = "alt aus dem Kartenspeicher, der Dienst antwortet nicht";
        return gemerkt->Punkt;
    }
}

namespace {

// What every step of one map fetch needs: the service, whether it may be asked, the start (the
// whole fetch has two time limits from it) and the job for the writing thread.
struct TAbruf {
    const TOsmDienst& Dienst;
    THttpGrenzen Grenzen;
    TUhr::time_point Start;
    TSpeicherAuftrag Auftrag;
    bool Netz = true;

    // The job, or none when there is no cache to write.
    TSpeicherAuftrag* FuerSpeicher() { return Dienst.Speicher.empty() ? nullptr : &Auftrag; }
};

// The map as fetched, for the picture: its tiles, where the point lies in it and the water
// points the service gave.
struct TKartenTeile {
    int Stufe = 0;
    QPointF ImBild;
    std::vector<TStueck> Stuecke;
    TWasserEbene Ebene;
    std::optional<std::vector<TWasserstelle>> VomDienst;
    bool MitOverpass = false; // the water points were asked of the server
};

// The cache, opened to read only; none without one or when it does not open (the report is in
// Hinweise).
std::unique_ptr<TKartenspeicher> SpeicherLesen(const TOsmDienst& Dienst,
                                               std::vector<std::exception_ptr>& Hinweise)
{
    if (Dienst.Speicher.empty())
        return nullptr;
    auto speicher = std::make_unique<TKartenspeicher>(Dienst.Speicher, Dienst.SpeicherBytes,
                                                      Hinweise, TSpeicherZugang::Lesen);
    if (!speicher->Offen())
        speicher.reset();
    return speicher;
}

// The job for the writing thread at the cache's time; empty without a cache.
TSpeicherAuftrag AuftragBeginnen(const TOsmDienst& Dienst, const TKartenspeicher* Speicher)
{
    TSpeicherAuftrag auftrag;
    if (!Dienst.Speicher.empty()) {
        auftrag.Datei = Dienst.Speicher;
        auftrag.MaxBytes = Dienst.SpeicherBytes;
        auftrag.Zeit = Speicher ? Speicher->Jetzt : std::time(nullptr);
    }
    return auftrag;
}

// The place of the query from the offline data, else from the service or the cache, with its
// step. A failed search is the answer's error.
std::optional<TOrtsPunkt> AdresseSuchen(TAbruf& Abruf, const std::string& Anfrage,
                                        TOrtsdaten* Ortsdaten, TKartenspeicher* Speicher,
                                        TKartenAntwort& Antwort)
{
    std::string zusatz;
    std::optional<TOrtsPunkt> punkt;
    if (auto treffer = OfflineSuchen(Ortsdaten, Anfrage, Antwort.Hinweise, zusatz)) {
        punkt = std::move(treffer->Punkt);
        Antwort.Ungefaehr = treffer->Ungefaehr;
    } else {
        std::string online;
        try {
            punkt = OsmSuchen(Abruf.Dienst, Abruf.Grenzen, Anfrage, Speicher, Abruf.Netz, online,
                              Abruf.FuerSpeicher());
        } catch (...) {
            Antwort.Fehler = std::current_exception();
            Antwort.Schritte.push_back(
                {"Adresssuche", MsSeit(Abruf.Start), zusatz + "fehlgeschlagen"});
            return std::nullopt;
        }
        zusatz += online;
    }
    Antwort.Schritte.push_back({"Adresssuche", MsSeit(Abruf.Start), zusatz});
    return punkt;
}

// The tiles of the map around the point, none fetched yet.
std::vector<TStueck> KartenStuecke(const TOrtsPunkt& Punkt, int Stufe, QPointF& ImBild)
{
    std::vector<TStueck> stuecke;
    for (const TKachelPlatz& platz :
         KachelnUm(WeltPixel(Punkt, Stufe), Stufe, KartenGroesse, ImBild))
        stuecke.push_back({platz, {}, {}, false});
    return stuecke;
}

// The water points' query, begun before the tiles so that it runs beside them; none when the
// map shows no water points or the offline data cover it.
std::optional<TOverpass> WasserAbrufBeginnen(const TAbruf& Abruf, const TKartenTeile& Teile,
                                             const TOrtsPunkt& Punkt, TOrtsdaten* Ortsdaten,
                                             TKartenspeicher* Speicher,
                                             std::vector<std::exception_ptr>& Hinweise)
{
    if (!Abruf.Dienst.Hydranten || Abruf.Dienst.Overpass.empty())
        return std::nullopt;
    const TRechteck rechteck = KartenRechteck(Punkt, Teile.Stufe, Teile.ImBild);
    if (OrtsdatenDecken(Ortsdaten, rechteck, Hinweise))
        return std::nullopt;
    return OverpassBeginnen(Abruf.Dienst, Abruf.Grenzen, Abruf.Netz, rechteck, Speicher,
                            Abruf.Start);
}

// The search's answer is served from memory at once, so the same address right after is
// not asked again; its tiles follow once fetched.
void SucheVorausGeben(TSpeicherAuftrag& Auftrag)
{
    if (Auftrag.Suchen.empty())
        return;
    TSpeicherAuftrag suche{
        Auftrag.Datei, Auftrag.MaxBytes, Auftrag.Zeit, {}, {}, std::move(Auftrag.Suchen)};
    SpeicherAuftragGeben(std::move(suche));
    Auftrag.Suchen.clear();
}

// The server's water points once its answer is there; the map box says why there are none.
void WasserAbschliessen(std::optional<TOverpass>& Overpass, TAbruf& Abruf, TKartenTeile& Teile,
                        std::vector<std::exception_ptr>& Hinweise)
{
    if (!Overpass)
        return;
    Teile.MitOverpass = true;
    Teile.VomDienst =
        OverpassAbschliessen(*Overpass, Hinweise, Abruf.FuerSpeicher(), Teile.Ebene.Fehlt);
    if (Teile.VomDienst)
        Teile.Ebene.Fehlt = "Keine Wasserstelle beim Dienst";
}

// The tiles from the cache, the rest and the water points from the services within the fetch's
// bound, with their steps; the cache is closed before the network is asked, and the job goes
// to the writing thread.
TKartenTeile KachelnUndWasserHolen(TAbruf& Abruf, const TOrtsPunkt& Punkt, int Stufe,
                                   TOrtsdaten* Ortsdaten, std::unique_ptr<TKartenspeicher> Speicher,
                                   TUhr::time_point KachelStart, TKartenAntwort& Antwort)
{
    TKartenTeile teile;
    teile.Stufe = Stufe;
    teile.Stuecke = KartenStuecke(Punkt, Stufe, teile.ImBild);
    const int ausSpeicher =
        AusDemSpeicher(teile.Stuecke, Speicher.get(), Abruf.Dienst.Speicher, Abruf.Auftrag);
    std::optional<TOverpass> overpass =
        WasserAbrufBeginnen(Abruf, teile, Punkt, Ortsdaten, Speicher.get(), Antwort.Hinweise);
    Speicher.reset();
    SucheVorausGeben(Abruf.Auftrag);
    // The whole fetch within two time limits, each request within one.
    THttpGrenzen& grenzen = Abruf.Grenzen;
    grenzen.ZeitMs =
        std::max(1L, std::min(grenzen.ZeitMs, 2 * grenzen.ZeitMs - MsSeit(Abruf.Start)));
    const TKachelBilanz bilanz =
        Holen(teile.Stuecke, Abruf.Dienst, grenzen, Abruf.Netz, Abruf.FuerSpeicher());
    const long kachelMs = MsSeit(KachelStart);
    WasserAbschliessen(overpass, Abruf, teile, Antwort.Hinweise);
    SpeicherAuftragGeben(std::move(Abruf.Auftrag));
    const std::size_t anzahl = teile.Stuecke.size();
    if (bilanz.Fehlen > 0)
        Antwort.Hinweise.push_back(FehlendeMelden(bilanz, anzahl, UrlHost(Abruf.Dienst.Kacheln)));
    Antwort.Schritte.push_back({"Kacheln", kachelMs, KachelZusatz(anzahl, ausSpeicher, bilanz)});
    // From the tiles' start, as the query ran beside them.
    if (overpass)
        Antwort.Schritte.push_back(
            {"Wasserstellen", MsSeit(KachelStart),
             (teile.VomDienst ? std::to_string(teile.VomDienst->size()) + " " : std::string()) +
                 overpass->Woher});
    return teile;
}

// The map from its tiles with the water layer on it, and its step.
void KarteZeichnen(const TOsmDienst& Dienst, TKartenTeile& Teile, const TOrtsPunkt& Punkt,
                   TOrtsdaten* Ortsdaten, TKartenAntwort& Antwort)
{
    const auto bildStart = TUhr::now();
    std::vector<TKachelBild> bilder;
    for (const TStueck& stueck : Teile.Stuecke)
        bilder.push_back({stueck.Platz.Ort, stueck.Bild});
    TWasserEbene& ebene = Teile.Ebene;
    ebene.Hydranten = Dienst.Hydranten;
    ebene.Ungefaehr = Antwort.Ungefaehr;
    if (Dienst.Hydranten) {
        if (Teile.VomDienst)
            WasserPlatzieren(std::move(*Teile.VomDienst), Punkt, Teile.Stufe, Teile.ImBild, ebene);
        else if (!Teile.MitOverpass)
            WasserSammeln(Ortsdaten, Punkt, Teile.Stufe, Teile.ImBild, ebene, Antwort.Hinweise);
        Antwort.Wasserstellen = ebene.Naechste;
    }
    Antwort.Karte = KarteZusammensetzen(bilder, Teile.ImBild, KartenGroesse, [&](QPainter& Maler) {
        WasserEbeneZeichnen(Maler, KartenGroesse, ebene);
    });
    if (Dienst.Hydranten)
        Antwort.Karte.setText(QStringLiteral("Wasserstellen"),
                              QString::fromUtf8(WasserstellenJson(Antwort.Wasserstellen)));
    Antwort.Schritte.push_back({"Zusammensetzen", MsSeit(bildStart),
                                "Stufe " + std::to_string(Teile.Stufe) + ", " +
                                    std::to_string(KartenGroesse.width()) + " x " +
                                    std::to_string(KartenGroesse.height()) + " Pixel"});
}

} // namespace

TKartenAntwort OsmKarteHolen(const TOsmDienst& Dienst, THttpGrenzen Grenzen,
                             const std::string& Anfrage, int Zoomstufe)
{
    const auto start = TUhr::now();
    TKartenAntwort antwort;
    antwort.Hinweise = SchreiberMeldungen();
    // Read here; written by the writing thread once the map is made.
    std::unique_ptr<TKartenspeicher> speicher = SpeicherLesen(Dienst, antwort.Hinweise);
    TAbruf abruf{Dienst, Grenzen, start, AuftragBeginnen(Dienst, speicher.get())};
    // Without a contact no request goes out; the cache still serves.
    try {
        abruf.Grenzen = OsmGrenzen(Dienst, abruf.Grenzen);
    } catch (...) {
        antwort.Hinweise.push_back(std::current_exception());
        abruf.Netz = false;
    }
    const auto ortsdaten = OrtsdatenOeffnen(Dienst.Ortsdaten, antwort.Hinweise);
    const auto punkt = AdresseSuchen(abruf, Anfrage, ortsdaten.get(), speicher.get(), antwort);
    if (antwort.Fehler)
        return antwort;
    if (!punkt) {
        SpeicherAuftragGeben(std::move(abruf.Auftrag));
        return antwort;
    }
    const auto kachelStart = TUhr::now();
    // A cache that the writing thread made while this search waited for its turn.
    if (!speicher)
        speicher = SpeicherLesen(Dienst, antwort.Hinweise);
    TKartenTeile teile = KachelnUndWasserHolen(abruf, *punkt, OsmStufe(Zoomstufe), ortsdaten.get(),
                                               std::move(speicher), kachelStart, antwort);
    KarteZeichnen(Dienst, teile, *punkt, ortsdaten.get(), antwort);
    return antwort;
}
