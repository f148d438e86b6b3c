#pragma once
// The OpenStreetMap map as the page prints it: the tiles in their places, grey where one is
// missing, a marker at the incident point and the attribution the licence asks for.

#include <QImage>
#include <QPointF>
#include <QSize>
#include <functional>
#include <vector>

// About the 3:2 of the page's map box.
inline constexpr QSize KartenGroesse{960, 640};
// Where a tile is missing.
inline constexpr unsigned KartenGrau = 0xFFC8C8C8;
inline constexpr unsigned MarkeRot = 0xFFD00000;
inline constexpr const char* Namensnennung = "\u00A9 OpenStreetMap-Mitwirkende";

struct TKachelBild {
    QPoint Ort;  // top left corner in the map
    QImage Bild; // null when the tile is missing
};

class QPainter;

// Punkt is the incident point in map pixels. Tiles of any size are drawn on 256 pixels.
// Ebene draws over the tiles and under the marker (the water points).
QImage KarteZusammensetzen(const std::vector<TKachelBild>& Kacheln, QPointF Punkt,
                           QSize Groesse = KartenGroesse,
                           const std::function<void(QPainter&)>& Ebene = {});
