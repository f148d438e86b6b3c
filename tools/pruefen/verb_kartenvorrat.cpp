// pruefen kartenvorrat: fills the map cache with every tile around a town, so that the
// station's maps come without the network. Only from a tile server that allows it: the
// public OpenStreetMap server forbids bulk downloads.

#include "ausgabe.h"
#include "common/text.h"
#include "map/kartendienst.h"
#include "map/kartenspeicher.h"
#include "pruefen.h"
#include "settings/teinstellungen.h"

#include <QUrl>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <optional>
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

bool OeffentlicherServer(const std::string& Vorlage)
{
    const std::string host = QUrl(QString::fromStdString(Vorlage)).host().toLower().toStdString();
    // The leading dot lets subdomains such as a.tile.openstreetmap.org match, but not a foreign
    // host that merely ends in the same letters.
    return host == "tile.openstreetmap.org" || host.ends_with(".tile.openstreetmap.org");
}

// Every tile of the square around the point, level by level.
std::vector<TKachel> KachelnDesGebiets(const TOrtsPunkt& Mitte, const TVorratAufruf& Aufruf)
{
    // Half the side in degrees: 5 km are about 0.045 degrees of latitude, and at 51 degrees north
    // about 0.071 degrees of longitude.
    const double breite = Aufruf.Umkreis / KmJeGrad;
    const double laenge = Aufruf.Umkreis / (KmJeGrad * std::cos(Mitte.Breite * M_PI / 180));
    const TOrtsPunkt nordwest{Mitte.Breite + breite, Mitte.Laenge - laenge, {}};
    const TOrtsPunkt suedost{Mitte.Breite - breite, Mitte.Laenge + laenge, {}};
    std::vector<TKachel> kacheln;
    for (int z = Aufruf.Von; z <= Aufruf.Bis; ++z) {
        // Level z has 2^z tiles a side, so at level 12 the numbers run from 0 to 4095. Clamping
        // cuts the square at the edge of the map instead of asking for tiles that do not exist.
        const int letzte = (1 << z) - 1;
        const auto spalte = [&](double Pixel) {
            return std::clamp(int(std::floor(Pixel / KachelSeite)), 0, letzte);
        };
        const QPointF a = WeltPixel(nordwest, z);
        const QPointF b = WeltPixel(suedost, z);
        // Pixels count from the northwest, so a holds the smallest row and column and b the
        // largest; spalte serves for both axes.
        for (int y = spalte(a.y()); y <= spalte(b.y()); ++y)
            for (int x = spalte(a.x()); x <= spalte(b.x()); ++x)
                kacheln.push_back({z, x, y});
    }
    return kacheln;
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

// After an early end, tiles never asked for are in neither count.
struct TErgebnis {
    std::size_t Geholt = 0;
    std::size_t Fehler = 0;
    bool Abgebrochen = false;
};

// A failed tile is counted and skipped; it does not stop the run.
TErgebnis Laden(const std::vector<TKachel>& Kacheln, const TOsmDienst& Dienst,
                const THttpGrenzen& Grenzen, TKartenspeicher& Speicher)
{
    TErgebnis ergebnis;
    TFortschritt fortschritt(Kacheln.size());
    int leer = 0;
    for (std::size_t anfang = 0; anfang < Kacheln.size(); anfang += Schub) {
        const std::size_t ende = std::min(Kacheln.size(), anfang + Schub);
        std::vector<std::string> urls;
        for (std::size_t i = anfang; i < ende; ++i)
            urls.push_back(KachelUrl(Dienst.Kacheln, Kacheln[i]));
        // The answers must come in the order of the URLs, since the index alone ties each one to
        // its tile below.
        const auto antworten = HttpHolenAlle(urls, Grenzen, "Kachel");
        std::vector<std::pair<TKachel, std::string>> gute;
        for (std::size_t i = 0; i < antworten.size(); ++i) {
            try {
                // Rethrown so that a failed transfer and an unreadable picture end in the same
                // handler.
                if (antworten[i].Fehler)
                    std::rethrow_exception(antworten[i].Fehler);
                KachelLesen(antworten[i].Koerper); // no error page into the cache
                gute.emplace_back(Kacheln[anfang + i], antworten[i].Koerper);
            } catch (const std::exception& E) {
                // Every failure is counted but only the first is printed, or a dead server would
                // flood the terminal.
                if (ergebnis.Fehler++ == 0)
                    FehlerAusgeben(FehlerText(E) + "\n");
            }
        }
        // Stored batch by batch, so an interrupted run keeps its finished batches and the next run
        // skips them while they are fresh.
        Speicher.KachelnSpeichern(gute);
        ergebnis.Geholt += gute.size();
        fortschritt.Zeigen(ende);
        // A single good tile resets the count, so scattered failures never end the run.
        leer = gute.empty() ? leer + 1 : 0;
        if (leer == MaxLeereSchuebe) {
            ergebnis.Abgebrochen = true;
            break;
        }
    }
    return ergebnis;
}

int Fuellen(const TVorratAufruf& Aufruf, const TEinstellungen& Einstellungen)
{
    const TKartenDienst dienst = KartenDienst(Einstellungen);
    // Checked before the cache is opened and before any request goes out.
    if (OeffentlicherServer(dienst.Osm.Kacheln)) {
        FehlerAusgeben(
            u8"Der öffentliche Kachelserver tile.openstreetmap.org verbietet das Herunterladen "
            u8"ganzer Gebiete (Nutzungsbedingungen der OpenStreetMap Foundation). Tragen Sie in "
            u8"OsmKacheln einen eigenen Kachelserver oder einen Anbieter ein, der es erlaubt; "
            u8"siehe Handbuch, Abschnitt 15 „Kartenvorrat anlegen“.\n"_ansi);
        return 2;
    }
    if (dienst.Osm.Speicher.empty()) {
        FehlerAusgeben(u8"KartenspeicherMB=0: ohne Kartenspeicher gibt es keinen "
                       u8"Vorrat.\n"_ansi);
        return 2;
    }
    const THttpGrenzen grenzen = OsmGrenzen(dienst.Osm, dienst.Grenzen);
    std::vector<std::exception_ptr> hinweise;
    TKartenspeicher speicher(dienst.Osm.Speicher, dienst.Osm.SpeicherBytes, hinweise);
    // Notes from opening the cache are printed but do not end the run by themselves; Offen decides
    // that.
    for (const auto& hinweis : hinweise) {
        try {
            std::rethrow_exception(hinweis);
        } catch (const std::exception& E) {
            FehlerAusgeben(FehlerText(E) + "\n");
        }
    }
    if (!speicher.Offen())
        return 2;
    std::string woher;
    const auto mitte = OsmSuchen(dienst.Osm, grenzen, Aufruf.Ort, &speicher, true, woher);
    if (!mitte) {
        FehlerAusgeben(u8"Die Adresssuche kennt den Ort „"_ansi + Aufruf.Ort + u8"“ nicht.\n"_ansi);
        return 1;
    }
    const std::vector<TKachel> alle = KachelnDesGebiets(*mitte, Aufruf);
    std::vector<TKachel> fehlen;
    // Stale tiles count as missing and are loaded again.
    for (const TKachel& kachel : alle)
        if (!speicher.HatFrisch(kachel))
            fehlen.push_back(kachel);
    char ort[64], umkreis[32];
    std::snprintf(ort, sizeof ort, "(%.5f, %.5f)", mitte->Breite, mitte->Laenge);
    std::snprintf(umkreis, sizeof umkreis, "%g", Aufruf.Umkreis);
    const std::int64_t schaetzung = std::int64_t(fehlen.size()) * KachelBytes;
    Ausgeben(u8"Ort: "_ansi + mitte->Name + " " + ort + "\n" + "Gebiet: " + umkreis +
             " km um den Ort, Stufen " + std::to_string(Aufruf.Von) + " bis " +
             std::to_string(Aufruf.Bis) + ": " + std::to_string(alle.size()) + " Kacheln, davon " +
             std::to_string(alle.size() - fehlen.size()) + " schon im Kartenspeicher\n" +
             "Zu laden: " + std::to_string(fehlen.size()) + " Kacheln, etwa " + Mb(schaetzung) +
             " (von " + UrlHost(dienst.Osm.Kacheln) + ")\n");
    std::string grund;
    // The number of tiles is tested first, so if both reasons hold only this one is named. Exactly
    // 10000 tiles pass without this question.
    if (std::int64_t(fehlen.size()) > MaxOhneFrage)
        grund = "Das sind mehr als " + std::to_string(MaxOhneFrage) + " Kacheln.";
    else if (speicher.Belegt() + schaetzung > dienst.Osm.SpeicherBytes)
        grund = u8"Der Kartenspeicher fasst nur "_ansi + Mb(dienst.Osm.SpeicherBytes) +
                u8" (KartenspeicherMB); ältere Kacheln würden verdrängt."_ansi;
    if (!grund.empty() && !Fragen(grund + " Trotzdem laden?")) {
        Ausgeben("Abgebrochen, nichts geladen.\n");
        return 1;
    }
    const TErgebnis ergebnis = Laden(fehlen, dienst.Osm, grenzen, speicher);
    Ausgeben("Geladen: " + std::to_string(ergebnis.Geholt) + " Kacheln, " +
             std::to_string(ergebnis.Fehler) + " fehlgeschlagen; Kartenspeicher " +
             Mb(speicher.Belegt()) + "\n");
    if (ergebnis.Abgebrochen)
        FehlerAusgeben("Abgebrochen: der Kachelserver liefert nichts.\n");
    // One failed tile is enough for 1, though the others are stored.
    return ergebnis.Fehler == 0 ? 0 : 1;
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
