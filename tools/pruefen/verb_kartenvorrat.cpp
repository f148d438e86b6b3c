// pruefen kartenvorrat: fills the map cache with every tile around a town, so that the
// station's maps come without the network. Only from a tile server that allows it: the
// public OpenStreetMap server forbids bulk downloads.

#include "ausgabe.h"
#include "common/text.h"
#include "map/anfrageplan.h"
#include "map/kartendienst.h"
#include "map/kartenspeicher.h"
#include "map/ortsdaten.h"
#include "map/osmbild.h"
#include "pruefen.h"
#include "reference/tortinfo.h"
#include "settings/teinstellungen.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <map>
#include <optional>
#include <set>
#include <unistd.h>

namespace {

// Turns a place name into a point by the address search, the point into a list of tiles over the
// wanted zoom levels, and loads in batches those the cache does not yet hold fresh. Fuellen runs
// these steps in order and ends before the first tile is fetched if the server is refused, the
// cache is off or does not open, the place is unknown or the user declines. One cache object
// serves the search, the freshness test and the storing. The exit code is 0 if no tile failed, 1
// for an unknown place, a refusal or failed tiles, and 2 for a wrong call, unusable settings or an
// exception.
constexpr const char* VorratAufruf =
    "Aufruf: melvorad-pruefen kartenvorrat ORT [--umkreis KM] [--stufen A-B]\n";
// Beyond this many tiles the tool asks before it starts.
constexpr std::int64_t MaxOhneFrage = 10000;
// What a raster tile of a town weighs on average, for the estimate.
constexpr std::int64_t KachelBytes = 15 * 1024;
// Tiles fetched side by side, and stored in one transaction.
constexpr std::size_t Schub = 16;
// Batches in a row without a single tile end the run: the server is not there.
constexpr int MaxLeereSchuebe = 3;
// Kilometres to one degree of latitude; a degree of longitude shrinks with the cosine of the
// latitude.
constexpr double KmJeGrad = 111.32;

// Umkreis is in kilometres and is half the side of the square, not the radius of a circle. Both
// levels Von and Bis are included.
struct TVorratAufruf {
    std::string Ort;
    double Umkreis = 5;
    int Von = 12;
    int Bis = 17;
};

// The trailing %c is there to catch leftovers: "12-17" converts two values and passes, "12-17x"
// converts three and "12" one, and both are refused. Von and Bis may be overwritten even on
// failure, so the caller must then drop them.
bool StufenLesen(const std::string& Text, int& Von, int& Bis)
{
    char rest = 0;
    return std::sscanf(Text.c_str(), "%d-%d%c", &Von, &Bis, &rest) == 2 && MinStufe <= Von &&
           Von <= Bis && Bis <= MaxStufe;
}

// Options may stand before or after the place, and a repeated one overrides the earlier. An
// unknown option counts as a free word, so beside a place it makes two and the call is refused.
std::optional<TVorratAufruf> AufrufLesen(const std::vector<std::string>& Argumente)
{
    TVorratAufruf aufruf;
    std::vector<std::string> frei;
    for (std::size_t i = 0; i < Argumente.size(); ++i) {
        const std::string& a = Argumente[i];
        if (a != "--umkreis" && a != "--stufen") {
            frei.push_back(a);
            continue;
        }
        if (i + 1 == Argumente.size())
            return std::nullopt;
        const std::string& wert = Argumente[++i];
        if (a == "--umkreis") {
            char* ende = nullptr;
            aufruf.Umkreis = std::strtod(wert.c_str(), &ende);
            // Text after the number is refused here. An empty value reads as 0 and fails the lower
            // bound; the negated form also refuses "nan", for which every comparison is false.
            if (*ende || !(aufruf.Umkreis > 0 && aufruf.Umkreis <= 100))
                return std::nullopt;
        } else if (!StufenLesen(wert, aufruf.Von, aufruf.Bis)) {
            return std::nullopt;
        }
    }
    if (frei.size() != 1 || Trim(frei[0]).empty())
        return std::nullopt;
    aufruf.Ort = frei[0];
    return aufruf;
}

// The rectangle of tiles of the square around the point, level by level; counted, not listed,
// so that even the largest area is known at once.
std::vector<TKartenspeicher::TBereich> GebietsBereiche(const TOrtsPunkt& Mitte,
                                                       const TVorratAufruf& Aufruf)
{
    const double breite = Aufruf.Umkreis / KmJeGrad;
    const double laenge = Aufruf.Umkreis / (KmJeGrad * std::cos(Mitte.Breite * M_PI / 180));
    const TOrtsPunkt nordwest{Mitte.Breite + breite, Mitte.Laenge - laenge, {}};
    const TOrtsPunkt suedost{Mitte.Breite - breite, Mitte.Laenge + laenge, {}};
    std::vector<TKartenspeicher::TBereich> bereiche;
    for (int z = Aufruf.Von; z <= Aufruf.Bis; ++z) {
        const int letzte = (1 << z) - 1;
        const auto spalte = [&](double Pixel) {
            return std::clamp(int(std::floor(Pixel / KachelSeite)), 0, letzte);
        };
        const QPointF a = WeltPixel(nordwest, z);
        const QPointF b = WeltPixel(suedost, z);
        bereiche.push_back({z, spalte(a.x()), spalte(b.x()), spalte(a.y()), spalte(b.y())});
    }
    return bereiche;
}

std::int64_t Anzahl(const TKartenspeicher::TBereich& B)
{
    return std::int64_t(B.X1 - B.X0 + 1) * (B.Y1 - B.Y0 + 1);
}

// What the seeding of some levels means: all their tiles, those the cache holds fresh, the
// fresh ones in a set per level for the list of those to load.
struct TStufe {
    TKartenspeicher::TBereich Bereich;
    std::int64_t Alle = 0;
    std::vector<TKachel> Frisch;
};

// The tiles still to load of the levels, in order.
std::vector<TKachel> Fehlende(const std::vector<TStufe>& Stufen)
{
    std::vector<TKachel> fehlen;
    for (const TStufe& stufe : Stufen) {
        std::vector<TKachel> frisch = stufe.Frisch;
        std::sort(frisch.begin(), frisch.end());
        const auto& b = stufe.Bereich;
        for (int y = b.Y0; y <= b.Y1; ++y)
            for (int x = b.X0; x <= b.X1; ++x)
                if (!std::binary_search(frisch.begin(), frisch.end(), TKachel{b.Z, x, y}))
                    fehlen.push_back({b.Z, x, y});
    }
    return fehlen;
}

// Whether the seeding's area holds the tile at its level.
bool ImGebiet(const TKachel& K, const std::vector<TStufe>& Stufen)
{
    return std::any_of(Stufen.begin(), Stufen.end(), [&](const TStufe& S) {
        const auto& b = S.Bereich;
        return b.Z == K.Z && b.X0 <= K.X && K.X <= b.X1 && b.Y0 <= K.Y && K.Y <= b.Y1;
    });
}

// The tiles of the maps around the points at level Z beyond the area, those the cache holds
// fresh and those in Schon; they join Schon.
std::vector<TKachel> KachelnUmPunkte(const std::vector<TOrtsPunkt>& Punkte, int Z,
                                     const std::vector<TStufe>& Stufen, TKartenspeicher& Speicher,
                                     std::set<TKachel>& Schon)
{
    std::set<TKachel> menge;
    for (const TOrtsPunkt& punkt : Punkte) {
        QPointF imBild;
        for (const TKachelPlatz& platz : KachelnUm(WeltPixel(punkt, Z), Z, KartenGroesse, imBild))
            menge.insert(platz.Kachel);
    }
    std::vector<TKachel> kacheln;
    for (const TKachel& k : menge)
        if (!ImGebiet(k, Stufen) && !Schon.count(k) && !Speicher.HatFrisch(k)) {
            kacheln.push_back(k);
            Schon.insert(k);
        }
    return kacheln;
}

// The tiles the maps around the imported addresses of the town need at the home town's level,
// beyond the area's and those the cache holds fresh; none without offline data for it.
std::vector<TKachel> AdressKacheln(const TEinstellungen& Einstellungen, const std::string& Ort,
                                   const std::vector<TStufe>& Stufen, TKartenspeicher& Speicher,
                                   std::set<TKachel>& Schon, std::size_t& Adressen)
{
    Adressen = 0;
    std::error_code fehler;
    if (!std::filesystem::exists(Einstellungen.OrtsdatenDatei, fehler))
        return {};
    std::vector<TOrtsPunkt> punkte;
    try {
        TOrtsdaten daten(Einstellungen.OrtsdatenDatei);
        punkte = daten.AdressenIn(Ort);
    } catch (const std::exception& E) {
        FehlerAusgeben(FehlerText(E) + "\n");
        return {};
    }
    Adressen = punkte.size();
    return KachelnUmPunkte(punkte, OsmStufe(1), Stufen, Speicher, Schon);
}

std::string Mb(std::int64_t Bytes)
{
    // Rounds to the nearest megabyte: 100 tiles of 15 KB show as 1 MB, anything below half a
    // megabyte as 0 MB.
    return std::to_string((Bytes + 512 * 1024) / (1024 * 1024)) + " MB";
}

bool Fragen(const std::string& Frage)
{
    Ausgeben(Frage + " [j/N] ");
    std::string antwort;
    // End of input counts as no, so a run without anyone to answer loads nothing; so does a bare
    // Enter.
    if (!std::getline(std::cin, antwort)) {
        Ausgeben("\n");
        return false;
    }
    return antwort == "j" || antwort == "J" || antwort == "ja" || antwort == "Ja";
}

// A street of the place table in one of its towns: the query an alarm there would make, the
// map's level there, and where its point comes from.
struct TTabellenStrasse {
    std::string Anfrage;
    std::string Strasse, Ort;
    int Stufe = 0;
    std::optional<TOrtsPunkt> Punkt;
};

// Where the points of the place table's streets came from, for the report before the search.
struct TStrassenHerkunft {
    int AusOrtsdaten = 0;
    int AusSpeicher = 0;
    int Unbekannt = 0; // the service said so lately: not asked again
};

// The place table for the streets; none without one, or when it does not load (said so).
std::unique_ptr<TOrtInfo> TabelleLaden(const TEinstellungen& Einstellungen)
{
    std::error_code fehler;
    if (!std::filesystem::exists(Einstellungen.OrtInfoDatei, fehler))
        return {};
    try {
        return std::make_unique<TOrtInfo>(Einstellungen);
    } catch (const std::exception& E) {
        FehlerAusgeben(FehlerText(E) + u8" – ohne die Straßen der Ortstabelle.\n"_ansi);
        return {};
    }
}

// The offline data for the streets' points; none without them, or when they do not open.
std::unique_ptr<TOrtsdaten> OrtsdatenOeffnen(const TEinstellungen& Einstellungen)
{
    std::error_code fehler;
    if (!std::filesystem::exists(Einstellungen.OrtsdatenDatei, fehler))
        return {};
    try {
        return std::make_unique<TOrtsdaten>(Einstellungen.OrtsdatenDatei);
    } catch (const std::exception& E) {
        FehlerAusgeben(FehlerText(E) + "\n");
        return {};
    }
}

// The names of the towns a row stands for; a row before any town line: the station's town.
std::vector<std::string> ZeilenOrte(const TOrtInfo& Tabelle, const TOrtElement& Element)
{
    std::vector<std::string> orte;
    for (const int nummer : Element.Orte)
        if (nummer >= 0 && std::size_t(nummer) < Tabelle.OrtNamen.size())
            orte.push_back(Tabelle.OrtNamen[std::size_t(nummer)]);
    if (orte.empty())
        orte.push_back({});
    return orte;
}

// The street's point from the offline data; they are dropped at their first error, so that a
// broken file is said once.
void AusOrtsdatenOrten(TTabellenStrasse& Eintrag, std::unique_ptr<TOrtsdaten>& Daten)
{
    if (!Daten || Eintrag.Ort.empty())
        return;
    try {
        if (const auto treffer = Daten->Suchen(Eintrag.Strasse, Eintrag.Ort))
            Eintrag.Punkt = treffer->Punkt;
    } catch (const std::exception& E) {
        FehlerAusgeben(FehlerText(E) + "\n");
        Daten.reset();
    }
}

// The street in the town as an alarm there would ask for it, its point from the offline data or
// else the cache; none when the cache holds a fresh answer that the service does not know it.
std::optional<TTabellenStrasse> StrasseOrten(const std::string& Strasse, const std::string& Ort,
                                             const TEinstellungen& Einstellungen,
                                             std::unique_ptr<TOrtsdaten>& Daten,
                                             TKartenspeicher& Speicher, TStrassenHerkunft& Herkunft)
{
    TTabellenStrasse eintrag;
    eintrag.Strasse = Strasse;
    eintrag.Ort = Ort.empty() ? Einstellungen.Feuerwehr : Ort;
    eintrag.Anfrage = OsmAnfrage(Strasse, Ort, Einstellungen.Feuerwehr);
    eintrag.Stufe = OsmStufe(Ort == Einstellungen.Heimatort ? 1 : Einstellungen.NichtWendborgZoom);
    AusOrtsdatenOrten(eintrag, Daten);
    if (eintrag.Punkt) {
        ++Herkunft.AusOrtsdaten;
    } else if (const auto gemerkt = Speicher.Suche(eintrag.Anfrage); gemerkt && !gemerkt->Alt) {
        if (!gemerkt->Gefunden) {
            ++Herkunft.Unbekannt;
            return std::nullopt;
        }
        eintrag.Punkt = gemerkt->Punkt;
        ++Herkunft.AusSpeicher;
    }
    return eintrag;
}

// Every street of the place table once per town, the point from the offline data where they
// have the street, else from the cache when it holds a fresh answer; the rest is left to the
// search service. None when there is no place table.
std::vector<TTabellenStrasse> TabellenStrassen(const TEinstellungen& Einstellungen,
                                               TKartenspeicher& Speicher,
                                               TStrassenHerkunft& Herkunft)
{
    Herkunft = {};
    const std::unique_ptr<TOrtInfo> tabelle = TabelleLaden(Einstellungen);
    if (!tabelle)
        return {};
    std::unique_ptr<TOrtsdaten> daten = OrtsdatenOeffnen(Einstellungen);
    std::map<std::string, std::size_t> gesehen;
    std::vector<TTabellenStrasse> strassen;
    for (const auto& element : tabelle->Elemente) {
        const std::string strasse = Trim(element->Strasse);
        if (strasse.empty())
            continue;
        for (const std::string& ort : ZeilenOrte(*tabelle, *element)) {
            const std::string schluessel = OrtsSchluessel(strasse) + "\n" + OrtsSchluessel(ort);
            if (!gesehen.emplace(schluessel, strassen.size()).second)
                continue;
            if (auto eintrag = StrasseOrten(strasse, ort, Einstellungen, daten, Speicher, Herkunft))
                strassen.push_back(std::move(*eintrag));
        }
    }
    return strassen;
}

// Asks the search service for the streets still without a point, one after the other in its
// queue; a run of failures in a row ends it (the service is not there).
void StrassenSuchen(std::vector<TTabellenStrasse>& Strassen, const TOsmDienst& Dienst,
                    const THttpGrenzen& Grenzen, TKartenspeicher& Speicher, int& Gefunden,
                    int& Unbekannt, int& Fehler)
{
    static constexpr int MaxFehlerInFolge = 3;
    int inFolge = 0;
    for (TTabellenStrasse& strasse : Strassen) {
        if (strasse.Punkt)
            continue;
        if (inFolge == MaxFehlerInFolge) {
            ++Fehler;
            continue;
        }
        std::string woher;
        try {
            strasse.Punkt = OsmSuchen(Dienst, Grenzen, strasse.Anfrage, &Speicher, true, woher);
            inFolge = 0;
            ++(strasse.Punkt ? Gefunden : Unbekannt);
        } catch (const std::exception& E) {
            if (Fehler++ == 0)
                FehlerAusgeben(FehlerText(E) + "\n");
            ++inFolge;
        }
    }
}

// A bar on a terminal; elsewhere (a log, a pipe) a line at every tenth.
class TFortschritt {
public:
    explicit TFortschritt(std::size_t Gesamt) : m_gesamt(Gesamt), m_terminal(isatty(1)) {}
    void Zeigen(std::size_t Fertig)
    {
        // An empty total counts as done, which avoids dividing by zero.
        const int prozent = m_gesamt ? int(Fertig * 100 / m_gesamt) : 100;
        if (m_terminal) {
            static constexpr int Breite = 40;
            const int voll = prozent * Breite / 100;
            // The carriage return redraws the bar in place, and only the last call ends the line.
            // At 37 % the bar has 14 of its 40 marks.
            Ausgeben("\r[" + std::string(voll, '#') + std::string(Breite - voll, '.') + "] " +
                     std::to_string(prozent) + " % " + std::to_string(Fertig) + "/" +
                     std::to_string(m_gesamt) + (Fertig == m_gesamt ? "\n" : ""));
        } else if (prozent / 10 > m_zehntel || Fertig == m_gesamt) {
            // Remembers the tenth last shown. With 1000 tiles in batches of 16, the first line
            // comes at 112 tiles (11 %), the next at 208 (20 %).
            m_zehntel = prozent / 10;
            Ausgeben(std::to_string(prozent) + " % (" + std::to_string(Fertig) + " von " +
                     std::to_string(m_gesamt) + " Kacheln)\n");
        }
    }

private:
    std::size_t m_gesamt;
    bool m_terminal;
    int m_zehntel = 0;
};

struct TErgebnis {
    std::size_t Geholt = 0;
    std::size_t Fehler = 0;
    bool Abgebrochen = false;
    bool NichtGespeichert = false; // the cache took no more (its report says why)
    bool Voll = false;             // the tiles weighed more than estimated: the cache is full
};

// Loads the tiles batch by batch into the cache; stops when the cache is full, since this
// run's tiles are kept and more would only push the files past their bound.
TErgebnis Laden(const std::vector<TKachel>& Kacheln, const TOsmDienst& Dienst,
                const THttpGrenzen& Grenzen, TKartenspeicher& Speicher, std::int64_t Fasst)
{
    TErgebnis ergebnis;
    TFortschritt fortschritt(Kacheln.size());
    int leer = 0;
    for (std::size_t anfang = 0; anfang < Kacheln.size(); anfang += Schub) {
        const std::size_t ende = std::min(Kacheln.size(), anfang + Schub);
        std::vector<std::string> urls;
        for (std::size_t i = anfang; i < ende; ++i)
            urls.push_back(KachelUrl(Dienst.Kacheln, Kacheln[i]));
        const auto antworten = HttpHolenAlle(urls, Grenzen, "Kachel");
        std::vector<std::pair<TKachel, std::string>> gute;
        for (std::size_t i = 0; i < antworten.size(); ++i) {
            try {
                if (antworten[i].Fehler)
                    std::rethrow_exception(antworten[i].Fehler);
                KachelLesen(antworten[i].Koerper); // no error page into the cache
                gute.emplace_back(Kacheln[anfang + i], antworten[i].Koerper);
            } catch (const std::exception& E) {
                if (ergebnis.Fehler++ == 0)
                    FehlerAusgeben(FehlerText(E) + "\n");
            }
        }
        if (!Speicher.KachelnSpeichern(gute)) {
            ergebnis.Fehler += gute.size();
            ergebnis.NichtGespeichert = true;
            break;
        }
        ergebnis.Geholt += gute.size();
        fortschritt.Zeigen(ende);
        if (ende < Kacheln.size() && Speicher.Belegt() > Fasst) {
            ergebnis.Voll = true;
            break;
        }
        leer = gute.empty() ? leer + 1 : 0;
        if (leer == MaxLeereSchuebe) {
            ergebnis.Abgebrochen = true;
            break;
        }
    }
    return ergebnis;
}

std::int64_t Summe(const std::vector<TStufe>& Stufen, std::size_t Bis)
{
    std::int64_t summe = 0;
    for (std::size_t i = 0; i < Bis; ++i)
        summe += Stufen[i].Alle;
    return summe;
}

// A seeding whose tiles cannot all stay in the cache would push out its own first: it is
// refused, or cut down to the levels that fit when the administrator agrees. False: nothing
// is to be loaded.
bool Passend(std::vector<TStufe>& Stufen, std::int64_t Fasst)
{
    const auto bytes = [&](std::size_t Bis) { return Summe(Stufen, Bis) * KachelBytes; };
    if (bytes(Stufen.size()) <= Fasst)
        return true;
    std::size_t passen = 0;
    while (passen < Stufen.size() && bytes(passen + 1) <= Fasst)
        ++passen;
    const std::string fasst = u8"Der Kartenspeicher fasst nur etwa "_ansi + Mb(Fasst) +
                              " (KartenspeicherMB); das Gebiet braucht etwa " +
                              Mb(bytes(Stufen.size())) + ".";
    if (passen == 0) {
        FehlerAusgeben(fasst + " Schon Stufe " + std::to_string(Stufen[0].Bereich.Z) +
                       u8" allein passt nicht hinein. Nichts geladen.\n"_ansi);
        return false;
    }
    if (!Fragen(fasst + " Es passen die Stufen " + std::to_string(Stufen[0].Bereich.Z) + " bis " +
                std::to_string(Stufen[passen - 1].Bereich.Z) + " (" +
                std::to_string(Summe(Stufen, passen)) + " Kacheln, etwa " + Mb(bytes(passen)) +
                "). Nur diese laden?")) {
        Ausgeben("Abgebrochen, nichts geladen.\n");
        return false;
    }
    Stufen.resize(passen);
    return true;
}

void GebietZeigen(const TOrtsPunkt& Mitte, const TVorratAufruf& Aufruf,
                  const std::vector<TStufe>& Stufen, std::int64_t Fehlen, const std::string& Host)
{
    std::int64_t frisch = 0;
    for (const TStufe& stufe : Stufen)
        frisch += std::int64_t(stufe.Frisch.size());
    char ort[64], umkreis[32];
    std::snprintf(ort, sizeof ort, "(%.5f, %.5f)", Mitte.Breite, Mitte.Laenge);
    std::snprintf(umkreis, sizeof umkreis, "%g", Aufruf.Umkreis);
    Ausgeben(u8"Ort: "_ansi + Mitte.Name + " " + ort + "\n" + "Gebiet: " + umkreis +
             " km um den Ort, Stufen " + std::to_string(Aufruf.Von) + " bis " +
             std::to_string(Aufruf.Bis) + ": " + std::to_string(Summe(Stufen, Stufen.size())) +
             " Kacheln, davon " + std::to_string(frisch) + " schon im Kartenspeicher\n" +
             "Zu laden: " + std::to_string(Fehlen) + " Kacheln, etwa " + Mb(Fehlen * KachelBytes) +
             " (von " + Host + ")\n");
}

// Whether the configured services allow a seeding at all: a tile server that permits bulk
// downloads and a cache to keep the tiles in; says why not.
bool VorratErlaubt(const TOsmDienst& Osm)
{
    if (OeffentlicherKachelserver(Osm.Kacheln)) {
        FehlerAusgeben(
            u8"Der öffentliche Kachelserver tile.openstreetmap.org verbietet das Herunterladen "
            u8"ganzer Gebiete (Nutzungsbedingungen der OpenStreetMap Foundation). Tragen Sie in "
            u8"OsmKacheln einen eigenen Kachelserver oder einen Anbieter ein, der es erlaubt; "
            u8"siehe Handbuch, Abschnitt 15 „Kartenvorrat anlegen“.\n"_ansi);
        return false;
    }
    if (Osm.Speicher.empty()) {
        FehlerAusgeben(u8"KartenspeicherMB=0: ohne Kartenspeicher gibt es keinen "
                       u8"Vorrat.\n"_ansi);
        return false;
    }
    return true;
}

// The cache's reports so far, each once.
void HinweiseZeigen(std::vector<std::exception_ptr>& Hinweise)
{
    for (const auto& hinweis : std::exchange(Hinweise, {})) {
        try {
            std::rethrow_exception(hinweis);
        } catch (const std::exception& E) {
            FehlerAusgeben(FehlerText(E) + "\n");
        }
    }
}

// The levels of the area around the town, each with the tiles the cache holds fresh.
std::vector<TStufe> GebietsStufen(const TOrtsPunkt& Mitte, const TVorratAufruf& Aufruf,
                                  TKartenspeicher& Speicher)
{
    std::vector<TStufe> stufen;
    for (const auto& bereich : GebietsBereiche(Mitte, Aufruf))
        stufen.push_back({bereich, Anzahl(bereich), Speicher.FrischeIm(bereich)});
    return stufen;
}

// The area's tiles the cache does not hold fresh.
std::int64_t FehlendeAnzahl(const std::vector<TStufe>& Stufen)
{
    std::int64_t fehlen = 0;
    for (const TStufe& stufe : Stufen)
        fehlen += stufe.Alle - std::int64_t(stufe.Frisch.size());
    return fehlen;
}

// The tiles around the town's addresses beyond the area, with a line on them when the offline
// data know the town.
std::vector<TKachel> AdressKachelnZeigen(const TEinstellungen& Einstellungen,
                                         const std::string& Ort, const std::vector<TStufe>& Stufen,
                                         TKartenspeicher& Speicher, std::set<TKachel>& Schon)
{
    std::size_t adressen = 0;
    std::vector<TKachel> kacheln =
        AdressKacheln(Einstellungen, Ort, Stufen, Speicher, Schon, adressen);
    if (adressen > 0)
        Ausgeben("Ortsdaten: " + std::to_string(adressen) + " Adressen in " + Ort + ", dazu " +
                 std::to_string(kacheln.size()) + " Kacheln der Stufe " +
                 std::to_string(OsmStufe(1)) + u8" um sie außerhalb des Gebiets, etwa "_ansi +
                 Mb(std::int64_t(kacheln.size()) * KachelBytes) + "\n");
    return kacheln;
}

// The line on the place table's streets: where their points come from, and how long the search
// for the rest would take at the service's pace.
void StrassenHerkunftZeigen(const std::vector<TTabellenStrasse>& Strassen,
                            const TStrassenHerkunft& Herkunft, std::int64_t Suchen,
                            const std::string& SuchHost)
{
    if (Strassen.empty() && Herkunft.Unbekannt == 0)
        return;
    char dauer[32];
    std::snprintf(dauer, sizeof dauer, "%.0f", double(Suchen) * 1.05);
    Ausgeben(
        u8"Ortstabelle: "_ansi + std::to_string(Strassen.size() + std::size_t(Herkunft.Unbekannt)) +
        u8" Straßen, davon "_ansi + std::to_string(Herkunft.AusOrtsdaten) + " aus den Ortsdaten, " +
        std::to_string(Herkunft.AusSpeicher) + " aus dem Kartenspeicher, " +
        std::to_string(Herkunft.Unbekannt) + " dem Suchdienst unbekannt; " +
        std::to_string(Suchen) + " brauchen die Adresssuche bei " + SuchHost +
        " (eine je 1,05 s, etwa " + dauer + " s)\n");
}

// The streets of the place table: their points first, the search service asked only for those
// neither the offline data nor the cache know, and only when the administrator agrees.
std::vector<TTabellenStrasse> StrassenOrten(const TEinstellungen& Einstellungen,
                                            const TOsmDienst& Dienst, const THttpGrenzen& Grenzen,
                                            TKartenspeicher& Speicher)
{
    TStrassenHerkunft herkunft;
    std::vector<TTabellenStrasse> strassen = TabellenStrassen(Einstellungen, Speicher, herkunft);
    const auto suchen = std::count_if(strassen.begin(), strassen.end(),
                                      [](const TTabellenStrasse& S) { return !S.Punkt; });
    StrassenHerkunftZeigen(strassen, herkunft, suchen, UrlHost(Dienst.Suche));
    if (suchen == 0)
        return strassen;
    if (Fragen(std::to_string(suchen) + u8" Straßen beim Suchdienst suchen?"_ansi)) {
        int gefunden = 0, nichtGefunden = 0, fehler = 0;
        StrassenSuchen(strassen, Dienst, Grenzen, Speicher, gefunden, nichtGefunden, fehler);
        Ausgeben("Adresssuche: " + std::to_string(gefunden) + " gefunden, " +
                 std::to_string(nichtGefunden) + " unbekannt, " + std::to_string(fehler) +
                 " fehlgeschlagen\n");
    } else {
        Ausgeben(u8"Ohne diese Straßen weiter.\n"_ansi);
    }
    return strassen;
}

// The tiles around the located streets beyond the area, at each street's level, with a line on
// them; none without streets.
std::vector<TKachel> StrassenKacheln(const std::vector<TTabellenStrasse>& Strassen,
                                     const std::vector<TStufe>& Stufen, TKartenspeicher& Speicher,
                                     std::set<TKachel>& Schon)
{
    std::vector<TKachel> kacheln;
    if (Strassen.empty())
        return kacheln;
    std::map<int, std::vector<TOrtsPunkt>> jeStufe;
    std::size_t mitPunkt = 0;
    for (const TTabellenStrasse& strasse : Strassen)
        if (strasse.Punkt) {
            jeStufe[strasse.Stufe].push_back(*strasse.Punkt);
            ++mitPunkt;
        }
    for (const auto& [z, punkte] : jeStufe) {
        const auto neu = KachelnUmPunkte(punkte, z, Stufen, Speicher, Schon);
        kacheln.insert(kacheln.end(), neu.begin(), neu.end());
    }
    Ausgeben(u8"Ortstabelle: "_ansi + std::to_string(mitPunkt) +
             u8" Straßen mit bekannter Lage, dazu "_ansi + std::to_string(kacheln.size()) +
             u8" Kacheln um sie außerhalb des Gebiets, etwa "_ansi +
             Mb(std::int64_t(kacheln.size()) * KachelBytes) + "\n");
    return kacheln;
}

// A very large seeding, or one that would push other areas' tiles out of the cache, needs the
// administrator's word; false: nothing is to be loaded.
bool LadenBestaetigt(std::int64_t Fehlen, TKartenspeicher& Speicher, std::int64_t Fasst)
{
    std::string grund;
    if (Fehlen > MaxOhneFrage)
        grund = "Das sind mehr als " + std::to_string(MaxOhneFrage) + " Kacheln.";
    else if (Speicher.Belegt() + Fehlen * KachelBytes > Fasst)
        grund = u8"Der Kartenspeicher fasst nur etwa "_ansi + Mb(Fasst) +
                u8" (KartenspeicherMB); ältere Kacheln anderer Gebiete würden verdrängt."_ansi;
    if (!grund.empty() && !Fragen(grund + " Trotzdem laden?")) {
        Ausgeben("Abgebrochen, nichts geladen.\n");
        return false;
    }
    return true;
}

// The run's outcome and why it stopped early; the exit code: 0 only when every tile came.
int ErgebnisZeigen(const TErgebnis& Ergebnis, std::size_t Geplant, TKartenspeicher& Speicher)
{
    Ausgeben("Geladen: " + std::to_string(Ergebnis.Geholt) + " Kacheln, " +
             std::to_string(Ergebnis.Fehler) + " fehlgeschlagen; Kartenspeicher " +
             Mb(Speicher.Belegt()) + "\n");
    if (Ergebnis.Abgebrochen)
        FehlerAusgeben("Abgebrochen: der Kachelserver liefert nichts.\n");
    if (Ergebnis.NichtGespeichert)
        FehlerAusgeben("Abgebrochen: der Kartenspeicher nimmt keine Kacheln mehr an.\n");
    if (Ergebnis.Voll)
        FehlerAusgeben(u8"Abgebrochen: der Kartenspeicher ist voll, die Kacheln sind größer als "
                       u8"geschätzt; "_ansi +
                       std::to_string(Geplant - Ergebnis.Geholt - Ergebnis.Fehler) +
                       u8" Kacheln wurden nicht mehr geladen. Für das ganze Gebiet "
                       u8"KartenspeicherMB erhöhen oder weniger Stufen wählen.\n"_ansi);
    return Ergebnis.Fehler == 0 && !Ergebnis.Voll ? 0 : 1;
}

int Fuellen(const TVorratAufruf& Aufruf, const TEinstellungen& Einstellungen)
{
    const TKartenDienst dienst = KartenDienst(Einstellungen);
    if (!VorratErlaubt(dienst.Osm))
        return 2;
    const THttpGrenzen grenzen = OsmGrenzen(dienst.Osm, dienst.Grenzen);
    std::vector<std::exception_ptr> hinweise;
    TKartenspeicher speicher(dienst.Osm.Speicher, dienst.Osm.SpeicherBytes, hinweise);
    HinweiseZeigen(hinweise);
    if (!speicher.Offen())
        return 2;
    std::string woher;
    const auto mitte = OsmSuchen(dienst.Osm, grenzen, Aufruf.Ort, &speicher, true, woher);
    if (!mitte) {
        FehlerAusgeben(u8"Die Adresssuche kennt den Ort „"_ansi + Aufruf.Ort + u8"“ nicht.\n"_ansi);
        return 1;
    }
    std::vector<TStufe> stufen = GebietsStufen(*mitte, Aufruf, speicher);
    GebietZeigen(*mitte, Aufruf, stufen, FehlendeAnzahl(stufen), UrlHost(dienst.Osm.Kacheln));
    const auto fasst = std::int64_t(double(dienst.Osm.SpeicherBytes) * SpeicherNutzbar);
    if (!Passend(stufen, fasst))
        return 1;
    std::set<TKachel> dazu;
    std::vector<TKachel> umPunkte =
        AdressKachelnZeigen(Einstellungen, Aufruf.Ort, stufen, speicher, dazu);
    const std::vector<TKachel> umStrassen = StrassenKacheln(
        StrassenOrten(Einstellungen, dienst.Osm, grenzen, speicher), stufen, speicher, dazu);
    umPunkte.insert(umPunkte.end(), umStrassen.begin(), umStrassen.end());
    if (!LadenBestaetigt(FehlendeAnzahl(stufen) + std::int64_t(umPunkte.size()), speicher, fasst))
        return 1;
    // The area's tiles, those there already and those loaded now, are this run's: trimming
    // leaves them alone.
    speicher.SchutzAb = speicher.Jetzt;
    for (const TStufe& stufe : stufen)
        speicher.BereichBenutzt(stufe.Bereich);
    std::vector<TKachel> liste = Fehlende(stufen);
    liste.insert(liste.end(), umPunkte.begin(), umPunkte.end());
    const TErgebnis ergebnis = Laden(liste, dienst.Osm, grenzen, speicher, fasst);
    HinweiseZeigen(hinweise);
    return ErgebnisZeigen(ergebnis, liste.size(), speicher);
}

} // namespace

int VerbKartenvorrat(const TAufruf& Aufruf)
{
    const auto aufruf = AufrufLesen(Aufruf.Argumente);
    if (!aufruf) {
        FehlerAusgeben(VorratAufruf);
        return 2;
    }
    try {
        // The settings are built inside the try, so an exception from reading them is reported
        // too; the temporary lives until Fuellen returns.
        return Fuellen(*aufruf, TEinstellungen());
    } catch (const std::exception& E) {
        FehlerAusgeben(FehlerText(E) + "\n");
        return 2;
    }
}
