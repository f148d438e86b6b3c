#pragma once
// The raster tiles of the OpenStreetMap map: which tiles of an XYZ server (256 pixels, Web
// Mercator) cover an image around a point, their URLs, and reading their bytes.

#include "osmsuche.h"

#include <QImage>
#include <QPoint>
#include <QPointF>
#include <QSize>
#include <compare>
#include <string>
#include <vector>

inline constexpr int KachelSeite = 256;
// The levels a tile server may have; a map asks for no others.
inline constexpr int MinStufe = 0;
inline constexpr int MaxStufe = 19;

// One tile of the XYZ scheme: level Z, column X from the west, row Y from the north.
struct TKachel {
    int Z = 0;
    int X = 0;
    int Y = 0;
    auto operator<=>(const TKachel&) const = default;
};

// A tile and where its top left corner lies in the image.
struct TKachelPlatz {
    TKachel Kachel;
    QPoint Ort;
};

// The point in pixels of the whole world at level Z (x from the date line, y from the north).
QPointF WeltPixel(const TOrtsPunkt& Punkt, int Z);

// The tiles an image of Groesse pixels centred on Mitte (world pixels at level Z) needs, and
// where each goes; rows beyond the poles are left out, columns wrap round the date line.
// Punkt gets the position of Mitte in the image.
std::vector<TKachelPlatz> KachelnUm(QPointF Mitte, int Z, QSize Groesse, QPointF& Punkt);

// Whether an XYZ template names all of {z}, {x} and {y}.
bool VorlageGueltig(const std::string& Vorlage);
std::string KachelUrl(const std::string& Vorlage, const TKachel& Kachel);

// The decoded tile; anything that is no image of at most MaxKachelSeite pixels a side raises
// EKartenAntwort.
QImage KachelLesen(const std::string& Bytes);
inline constexpr int MaxKachelSeite = 1024;
