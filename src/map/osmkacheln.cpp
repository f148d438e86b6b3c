/*
 * Does the arithmetic between a place on earth and the tiles of a map image, and decodes tile
 * bytes. WeltPixel projects a point to world pixels, KachelnUm lays the image around it and lists
 * the tiles beneath, and KachelUrl fills the server's template for one of them. The functions keep
 * no state; the level passed to WeltPixel and KachelnUm has to be the same.
 */
#include "osmkacheln.h"

#include "common/text.h"

#include <QBuffer>
#include <QImageReader>
#include <cmath>
#include <numbers>

namespace {

// Web Mercator ends here; a point nearer the poles is drawn at the edge.
constexpr double MaxBreite = 85.05112878;

void Ersetzen(std::string& Text, const std::string& Platzhalter, int Wert)
{
    // Replaces every occurrence. The search may resume at the same place, since the digits put in
    // contain no placeholder.
    for (auto stelle = Text.find(Platzhalter); stelle != std::string::npos;
         stelle = Text.find(Platzhalter, stelle))
        Text.replace(stelle, Platzhalter.size(), std::to_string(Wert));
}

} // namespace

QPointF WeltPixel(const TOrtsPunkt& Punkt, int Z)
{
    // The world is 256 pixels wide at level 0 and doubles with each level: 512 at level 1, where
    // longitude 0 gives x = 256 and the equator y = 256.
    const double welt = KachelSeite * std::ldexp(1.0, Z);
    const double breite = std::clamp(Punkt.Breite, -MaxBreite, MaxBreite) * std::numbers::pi / 180;
    const double x = (Punkt.Laenge + 180) / 360 * welt;
    const double y = (1 - std::asinh(std::tan(breite)) / std::numbers::pi) / 2 * welt;
    return {x, y};
}

std::vector<TKachelPlatz> KachelnUm(QPointF Mitte, int Z, QSize Groesse, QPointF& Punkt)
{
    // The corner is a whole pixel, so tiles stay sharp, and the fraction goes into Punkt: for
    // Mitte (1000.5, 1000.5) and 960 x 640 the corner is (520, 680) and Punkt (480.5, 320.5).
    const int links = int(std::floor(Mitte.x())) - Groesse.width() / 2;
    const int oben = int(std::floor(Mitte.y())) - Groesse.height() / 2;
    Punkt = Mitte - QPointF(links, oben);
    // Integer division would round pixel -1 to tile 0; floor gives -1, the column west of the date
    // line.
    const auto erste = [](int Pixel) { return int(std::floor(double(Pixel) / KachelSeite)); };
    const int anzahl = 1 << Z;
    std::vector<TKachelPlatz> plaetze;
    for (int reihe = erste(oben); reihe <= erste(oben + Groesse.height() - 1); ++reihe) {
        if (reihe < 0 || reihe >= anzahl)
            continue;
        for (int spalte = erste(links); spalte <= erste(links + Groesse.width() - 1); ++spalte) {
            // The remainder of a negative number is negative in C++: with 8 columns, -1 becomes -1
            // + 8 = 7. The position below uses the unwrapped column.
            const int x = ((spalte % anzahl) + anzahl) % anzahl;
            plaetze.push_back(
                {{Z, x, reihe}, {spalte * KachelSeite - links, reihe * KachelSeite - oben}});
        }
    }
    return plaetze;
}

bool VorlageGueltig(const std::string& Vorlage)
{
    for (const char* platzhalter : {"{z}", "{x}", "{y}"})
        if (Vorlage.find(platzhalter) == std::string::npos)
            return false;
    return true;
}

std::string KachelUrl(const std::string& Vorlage, const TKachel& Kachel)
{
    std::string url = Vorlage;
    Ersetzen(url, "{z}", Kachel.Z);
    Ersetzen(url, "{x}", Kachel.X);
    Ersetzen(url, "{y}", Kachel.Y);
    return url;
}

QImage KachelLesen(const std::string& Bytes)
{
    // No copy is made, so Bytes has to stay alive while reading; the image is decoded before the
    // return.
    QByteArray daten = QByteArray::fromRawData(Bytes.data(), static_cast<qsizetype>(Bytes.size()));
    QBuffer puffer(&daten);
    puffer.open(QIODevice::ReadOnly);
    QImageReader leser(&puffer);
    // Asked before decoding, so that an oversized image is not unpacked first. A format that does
    // not tell its size yields -1 here and is checked after reading.
    const QSize groesse = leser.size();
    if (groesse.width() > MaxKachelSeite || groesse.height() > MaxKachelSeite)
        throw EKartenAntwort(u8"Die Kartenkachel ist zu groß ("_ansi +
                             std::to_string(groesse.width()) + " x " +
                             std::to_string(groesse.height()) + " Pixel).");
    QImage bild = leser.read();
    if (bild.isNull() || bild.width() > MaxKachelSeite || bild.height() > MaxKachelSeite)
        throw EKartenAntwort("Die Kartenkachel ist kein lesbares Bild (" +
                             std::to_string(Bytes.size()) + " Bytes).");
    return bild;
}
