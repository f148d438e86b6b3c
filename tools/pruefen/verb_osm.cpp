// osm-einlesen: the district's addresses and water points from an OpenStreetMap extract into
// the offline data beside the map cache.

#include "ausgabe.h"
#include "common/fehler.h"
#include "map/ortsdaten.h"
#include "pruefen.h"
#include "settings/teinstellungen.h"

#include <cstdio>
#include <unistd.h>

namespace {

// Runs the import in one call and reports on it: the importer is handed the extract, the target
// path from the settings and Balken as its progress callback, and returns the counts that are then
// printed. The bar goes to stderr and leaves its line open on a terminal, so whatever follows must
// first end that line.
constexpr const char* OsmAufruf = "Aufruf: melvorad-pruefen osm-einlesen DATEI.osm.pbf|DATEI.osm\n";

void Balken(int Prozent)
{
    static const bool terminal = isatty(STDERR_FILENO);
    // In a log 30 gets a line of its own and 37 none; a terminal shows both, each drawn over the
    // last.
    if (!terminal && Prozent % 10 != 0)
        return; // a log gets every tenth
    char zeile[80];
    // The bar has 40 places: 37 percent gives 37 * 40 / 100 = 14 marks, cut from the string by the
    // precision and padded to 40, so the closing bracket stays put.
    const int voll = Prozent * 40 / 100;
    std::snprintf(zeile, sizeof zeile, "%s[%-40.*s] %3d %%%s", terminal ? "\r" : "", voll,
                  "########################################", Prozent, terminal ? "" : "\n");
    std::fputs(zeile, stderr);
    std::fflush(stderr);
}

std::string Mb(std::int64_t Bytes)
{
    char text[32];
    // Counts in units of 1024 * 1024, so 1572864 bytes give "1.5 MB".
    std::snprintf(text, sizeof text, "%.1f MB", double(Bytes) / (1024.0 * 1024.0));
    return text;
}

} // namespace

int VerbOsmEinlesen(const TAufruf& Aufruf)
{
    if (Aufruf.Roh.size() != 1) {
        FehlerAusgeben(OsmAufruf);
        return 2;
    }
    try {
        const TEinstellungen einstellungen;
        const std::filesystem::path auszug = Aufruf.Roh[0];
        Ausgeben("Lese %p\n", auszug);
        const TEinleseBilanz bilanz = OsmEinlesen(auszug, einstellungen.OrtsdatenDatei, Balken);
        if (isatty(STDERR_FILENO))
            std::fputs("\n", stderr);
        // The index alone tells the kinds of water point apart, so the labels below must keep the
        // order in which the importer counts.
        const auto* w = bilanz.Wasserstellen;
        char zeit[32];
        std::snprintf(zeit, sizeof zeit, "%.1f s", bilanz.Sekunden);
        Ausgeben(
            "Adressen: " + std::to_string(bilanz.Adressen) + " (davon " +
            std::to_string(bilanz.Gebaeude) + u8" aus Gebäudeumrissen), Orte und Ortsteile: "_ansi +
            std::to_string(bilanz.Orte) + "\n" + "Wasserstellen: " + std::to_string(w[0]) +
            " Unterflurhydranten, " + std::to_string(w[1]) + u8" Überflurhydranten, "_ansi +
            std::to_string(w[2]) + " Wandhydranten, " + std::to_string(w[3]) + " Saugstellen, " +
            std::to_string(w[4]) + u8" Löschwasserbehälter und -teiche\n"_ansi + "Zeit: " + zeit +
            u8", Größe: "_ansi + Mb(bilanz.Bytes) + "\n");
        Ausgeben("Gespeichert in %p\n", einstellungen.OrtsdatenDatei);
        return 0;
    } catch (const std::exception& E) {
        // An exception may come in the middle of the bar; without the line break the message would
        // be written onto it.
        if (isatty(STDERR_FILENO))
            std::fputs("\n", stderr);
        FehlerAusgeben(FehlerText(E) + "\n");
        return 2;
    }
}
