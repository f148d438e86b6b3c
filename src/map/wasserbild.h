#pragma once
// The water points on the OpenStreetMap map: a symbol per kind with the diameter beside it, a
// small legend, the three nearest named with distance and direction, and the note of an
// approximate point. Drawn onto the composed map, inside its bounds.

#include "ortsdaten.h"

#include <QImage>
#include <QPointF>
#include <vector>

class QPainter;

// The fill of each kind's symbol, by TWasserArt; the symbol's centre pixel has it.
inline constexpr unsigned WasserFarbe[WasserArten] = {
    0xFF0050C8, // underground: blue disc
    0xFFE06000, // pillar: orange triangle
    0xFF8000A0, // wall: purple square
    0xFF008080, // suction point: teal diamond
    0xFF00A000, // tank or pond: green bar
};
inline constexpr const char* UngefaehrText = "Hausnummer nicht gefunden \u2013 Stra\u00DFenmitte";

struct TWasserEbene {
    struct TPlatz {
        QPointF Ort; // map pixels
        TWasserstelle Stelle;
    };
    std::vector<TPlatz> Stellen;
    std::vector<TWasserstelle> Naechste; // up to three, nearest first
    bool Hydranten = false;              // draw symbols, legend and the nearest
    bool Ungefaehr = false;              // the point is only near the address
    // Instead of the nearest when there are no data to draw from (UTF-8).
    std::string Fehlt = "Keine Wasserstelle in den Ortsdaten";
};

// Draws onto the map of Groesse pixels; nothing leaves its bounds.
void WasserEbeneZeichnen(QPainter& Maler, QSize Groesse, const TWasserEbene& Ebene);
