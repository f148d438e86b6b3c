// pruefen karte: fetches the map of an address from the configured map service, as an
// evaluation would, and saves it as a PNG file; says which service it asked, how long each
// step took and what came from the cache.

#include "ausgabe.h"
#include "common/melder.h"
#include "common/text.h"
#include "common/zahl.h"
#include "map/kartenschreiber.h"
#include "map/osmsuche.h"
#include "map/tgooglemap.h"
#include "pruefen.h"
#include "settings/teinstellungen.h"

#include <QBuffer>
#include <QGuiApplication>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <optional>
#include <unistd.h>

namespace {

constexpr const char* KarteAufruf =
    "Aufruf: melvorad-pruefen karte ADRESSE AUSGABE.png [--zoom N]\n";

struct TKartenAufruf {
    std::string Adresse;
    std::filesystem::path Ausgabe;
    std::optional<int> Zoom;
};

// The address is a text (Windows-1252), the output a path as the system gave it.
std::optional<TKartenAufruf> AufrufLesen(const TAufruf& Aufruf)
{
    TKartenAufruf aufruf;
    std::vector<std::size_t> frei;
    for (std::size_t i = 0; i < Aufruf.Argumente.size(); ++i) {
        if (Aufruf.Argumente[i] != "--zoom") {
            frei.push_back(i);
            continue;
        }
        if (i + 1 == Aufruf.Argumente.size() || !(aufruf.Zoom = TextZuInt32(Aufruf.Argumente[++i])))
            return std::nullopt;
    }
    if (frei.size() != 2)
        return std::nullopt;
    aufruf.Adresse = Aufruf.Argumente[frei[0]];
    aufruf.Ausgabe = Aufruf.Roh[frei[1]];
    return aufruf;
}

// Whole or not at all: neither Qt's PNG writer nor QSaveFile notice every write that failed
// (a full disk, a file-size limit), so the bytes are made first and written with each write
// checked, into a temporary file that then takes the name.
bool DateiSchreiben(const std::filesystem::path& Ausgabe, const QByteArray& Bytes)
{
    std::filesystem::path neu = Ausgabe;
    neu += ".neu";
    const int datei = open(neu.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (datei < 0)
        return false;
    qsizetype geschrieben = 0;
    while (geschrieben < Bytes.size()) {
        const ssize_t n =
            write(datei, Bytes.constData() + geschrieben, std::size_t(Bytes.size() - geschrieben));
        if (n <= 0 && errno != EINTR)
            break;
        geschrieben += n > 0 ? n : 0;
    }
    const bool ganz = close(datei) == 0 && geschrieben == Bytes.size();
    if (ganz && std::rename(neu.c_str(), Ausgabe.c_str()) == 0)
        return true;
    std::remove(neu.c_str());
    return false;
}

int Speichern(const QImage& Bild, const std::filesystem::path& Ausgabe)
{
    QByteArray bytes;
    QBuffer puffer(&bytes);
    puffer.open(QIODevice::WriteOnly);
    if (!Bild.save(&puffer, "PNG") || !DateiSchreiben(Ausgabe, bytes)) {
        FehlerAusgeben("Die Datei %p kann nicht geschrieben werden.\n", Ausgabe);
        return 2;
    }
    Ausgeben("Karte gespeichert: %p (" + std::to_string(Bild.width()) + " x " +
                 std::to_string(Bild.height()) + " Pixel)\n",
             Ausgabe);
    return 0;
}

// Which service, and what is asked of it; nothing secret of the settings' URLs.
void DienstZeigen(const TGoogleMap& Karte, const std::string& Adresse)
{
    const TKartenDienst& dienst = Karte.Dienst();
    if (dienst.Art == TKartenArt::Google) {
        Ausgeben("Kartendienst: google (" + dienst.SuchHost + ", " + dienst.BildHost + ")\n");
        Ausgeben("Suche: " + SuchUrl(dienst, Adresse, Karte.Zoomstufe()) + "\n");
        return;
    }
    Ausgeben("Kartendienst: osm (Kacheln von " + UrlHost(dienst.Osm.Kacheln) + ", Stufe " +
             std::to_string(OsmStufe(Karte.Zoomstufe())) + ")\n");
    Ausgeben("Suche: " + UrlZumZeigen(OsmSuchUrl(dienst.Osm.Suche, Adresse)) + "\n");
}

void SchritteZeigen(const std::vector<TKartenSchritt>& Schritte)
{
    for (const TKartenSchritt& schritt : Schritte)
        Ausgeben(schritt.Name + ": " + std::to_string(schritt.Ms) + " ms" +
                 (schritt.Zusatz.empty() ? "" : " (" + schritt.Zusatz + ")") + "\n");
}

// The cache is written on a thread of its own after the map is made; the tool waits for it
// before it ends, so that the next run finds the map there, and reports what went wrong.
void SpeicherAbschliessen(TMelder& Melder)
{
    static constexpr std::chrono::milliseconds Frist{SchreibWarteMs + 5000};
    if (!KartenspeicherAbwarten(Frist))
        FehlerAusgeben(u8"Der Kartenspeicher wurde nicht rechtzeitig fertig geschrieben.\n"_ansi);
    for (const auto& meldung : SchreiberMeldungen()) {
        try {
            std::rethrow_exception(meldung);
        } catch (const std::exception& E) {
            Melder.FehlerMelden(E);
        }
    }
}

int Ergebnis(const TGoogleMap& Karte, const TTerminalMelder& Melder, const TKartenAufruf& Aufruf)
{
    if (Karte.Bitmap)
        return Speichern(*Karte.Bitmap, Aufruf.Ausgabe);
    if (Melder.Anzahl == 0)
        FehlerAusgeben(Karte.Dienst().Art == TKartenArt::Osm
                           ? "Keine Karte: die Adresssuche kennt die Adresse nicht.\n"
                           : "Keine Karte: die Antwort des Kartendienstes nennt kein Bild, "
                             "oder das Bild ist leer.\n");
    return 1;
}

} // namespace

int VerbKarte(const TAufruf& Aufruf)
{
    const auto aufruf = AufrufLesen(Aufruf);
    if (!aufruf) {
        FehlerAusgeben(KarteAufruf);
        return 2;
    }
    try {
        const auto gui = GuiStarten(); // the attribution of the osm map is drawn text
        const TEinstellungen einstellungen;
        TTerminalMelder melder;
        TGoogleMap karte(einstellungen, melder);
        if (aufruf->Zoom)
            karte.SetZoomstufe(*aufruf->Zoom);
        DienstZeigen(karte, aufruf->Adresse);
        TKartenAntwort antwort = KarteHolen(karte.Dienst(), aufruf->Adresse, karte.Zoomstufe());
        SchritteZeigen(antwort.Schritte);
        karte.Uebernehmen(std::move(antwort));
        const int ergebnis = Ergebnis(karte, melder, *aufruf);
        SpeicherAbschliessen(melder);
        return ergebnis;
    } catch (const EBildKorrupt& E) {
        FehlerAusgeben(FehlerText(E) + "\n");
        return 1;
    } catch (const std::exception& E) {
        FehlerAusgeben(FehlerText(E) + "\n");
        return 2;
    }
}
