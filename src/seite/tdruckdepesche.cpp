/*
 * Draws the dispatch page from top to bottom as a chain of heights in millimetres. The text steps
 * take the row they start at and return the row below what they drew, so a longer text moves the
 * later parts down. The evaluation sets no font of its own and prints in the one the facts leave
 * behind, which fixes the order of the two. Map and crew table share whatever height remains at
 * the bottom.
 */
#include "tdruckdepesche.h"

#include "common/text.h"

#include <algorithm>

namespace {

constexpr double WertLinks = 55;
constexpr double SpalteLinks = 15;
constexpr double SpalteRechts = 195;
constexpr int Striche = 36;
constexpr double BesatzungRechts = 68.9;
constexpr double BesatzungAbstand = 7;
constexpr double BeschriftungAbstand = 0.31;

} // namespace

// The assignments go through the pointers, so the copy keeps its own Fakten and Auswertung objects
// and can be drawn while this page is refilled. Both pointers must be set on either side.
std::unique_ptr<TDruck> TDruckDepesche::Kopie() const
{
    auto kopie = std::make_unique<TDruckDepesche>(BildDPI);
    KopieFuellen(*kopie);
    *kopie->Daten->Fakten = *Daten->Fakten;
    *kopie->Daten->Auswertung = *Daten->Auswertung;
    return kopie;
}

void TDruckDepesche::Zeichnen()
{
    TDruck::Zeichnen();
    double y = FaktenZeichnen(32);
    StrichelLinie(y + 5);
    y = AuswertungZeichnen(y + 5 + 6);
    // Text wins over the map: rows that reach the lower part push its top down, and map and
    // crew table shrink to what is left above their bottom.
    const double unterTeil = std::max(KarteOben, y);
    BildStrecken(Daten->Auswertung->Karte, KarteLinks, unterTeil, KarteRechts, KarteUnten);
    BesatzungZeichnen(unterTeil);
}

// A labelled row advances by the taller of label and value, so a value that wraps or holds
// line breaks moves the rows below instead of running under them.
double TDruckDepesche::Zeile(const std::string& Beschriftung, const std::string& Wert, double Y)
{
    // The label wraps inside its own column from 15 to 55 mm. A value 12 mm high beside a label of
    // 6 mm puts the next row at Y + 13.
    const double wert = TextAusgeben(Wert, links, WertLinks, SpalteRechts, Y);
    const double beschriftung = TextAusgeben(Beschriftung, links, SpalteLinks, WertLinks, Y);
    return Y + std::max(wert, beschriftung) + 1;
}

double TDruckDepesche::FaktenZeichnen(double Y)
{
    const TDruckFakten& f = *Daten->Fakten;
    SetzeSchrift("Courier New", 12, false);
    double y = Y + TextAusgeben(f.Telegramm, links, SpalteLinks, SpalteRechts, Y);
    SetzeSchrift("Times New Roman", 14, true);
    y += 3;
    y += 2 + TextAusgeben(f.Sonderrechte, zentriert, SpalteLinks, SpalteRechts, y);
    y += 2;
    SetzeFett(false);
    y = Zeile("Einsatznummer:", f.Einsatznummer, y);
    y = Zeile("Datum:", f.Datum, y);
    y = Zeile("Alarm:", f.Alarm, y);
    y = Zeile("Stichwort:", f.Stichwort, y);
    y = Zeile("Einsatzobjekt:", f.Einsatzobjekt, y);
    y = Zeile("Hilfesuchender:", f.Hilfesuchender, y);
    y = Zeile(u8"Gebäudeart:"_ansi, f.Gebaeudeart, y);
    y = Zeile(u8"Straße:"_ansi, f.Strasse, y);
    y = Zeile("Ort:", f.Ort, y);
    return Zeile("Sonderinfo:", f.Sonderinfo, y);
}

void TDruckDepesche::StrichelLinie(double Y)
{
    // 36 dashes of 3 mm, one every 5 mm: the last runs from 190 to 193 and stays inside the right
    // edge at 195.
    SetzeStift(0.7);
    for (int i = 0; i < Striche; ++i)
        Linie(SpalteLinks + 5 * i, Y, SpalteLinks + 3 + 5 * i, Y);
}

double TDruckDepesche::AuswertungZeichnen(double Y)
{
    const TDruckAuswertung& a = *Daten->Auswertung;
    double y = Zeile("Stichwort:", a.Stichwort, Y);
    y = Zeile("Meldung:", a.Meldung, y);
    y = Zeile(u8"Ausrückerdnung:"_ansi, a.Ausrueckeordnung, y);
    y += 6;
    y = Zeile("Adresse:", a.Adresse, y);
    y = Zeile("Hinweise:", a.Hinweise, y);
    y = Zeile("Anfahrt:", a.Anfahrt, y);
    return Zeile("Hydranten:", a.Hydranten, y);
}

void TDruckDepesche::BesatzungZeichnen(double Oben)
{
    SetzeSchrift("Arial", 6, false);
    SetzeStift(0.1);
    double y = Oben;
    for (const char* feld : BesatzungFelder) {
        // Both steps add up, so rows lie 7.31 mm apart. From 201.5 the eleventh line falls at
        // 281.6, just above the limit of 282; a lower start drops the last rows.
        y += BesatzungAbstand;
        if (y > KarteUnten)
            break;
        Linie(SpalteLinks, y, BesatzungRechts, y);
        y += BeschriftungAbstand;
        TextAusgeben(feld, links, SpalteLinks, KarteLinks, y);
    }
}
