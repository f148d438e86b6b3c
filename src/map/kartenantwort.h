#pragma once
// What a map fetch hands back to the thread that reports and draws: the map (as the old
// service's GIF bytes or as a composed image), its failure, the reports of a map that came
// all the same, and how long each step took.

#include "ortsdaten.h"

#include <QImage>
#include <exception>
#include <string>
#include <vector>

struct TKartenSchritt {
    std::string Name; // "Adresssuche", "Kacheln", ...
    long Ms = 0;
    std::string Zusatz; // where it came from, Windows-1252
};

struct TKartenAntwort {
    std::string Bild; // GIF bytes of the old service; empty when there is none
    QImage Karte;     // the composed map of the OpenStreetMap service; null when there is none
    // The failure that cost the map; for the old service a failed search means no image
    // request.
    std::exception_ptr Fehler;
    // Reported before Fehler: a damaged cache, tiles drawn grey.
    std::vector<std::exception_ptr> Hinweise;
    std::vector<TKartenSchritt> Schritte;
    // The nearest water points of the offline data, nearest first (Hydranten=1).
    std::vector<TWasserstelle> Wasserstellen;
    // The point is only near the address (house number not found).
    bool Ungefaehr = false;
};
