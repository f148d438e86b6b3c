/*
 * Draws the printed dispatch sheet from top to bottom: the facts of the telegram, a dashed line,
 * the evaluation, then the map with the crew fields beside it. The vertical position is handed
 * from the facts to the line and the evaluation, while the map and crew fields sit at fixed
 * places. Font and pen settings carry over from one step to the next, so the order of the calls
 * matters. Daten must hold both Fakten and Auswertung.
 */
#include "tdruckdepesche.h"

namespace {

constexpr double WertLinks = 55;
constexpr double SpalteLinks = 15;
constexpr double SpalteRechts = 195;
// Dashes are 3 long and start every 5: the last, i = 35, runs from 190 to 193 and so ends before
// SpalteRechts.
constexpr int Striche = 36;

} // namespace

void TDruckDepesche::Zeichnen()
{
    TDruck::Zeichnen();
    double y = FaktenZeichnen(32);
    StrichelLinie(y + 5);
    AuswertungZeichnen(y + 5 + 6);
    BildStrecken(Daten->Auswertung->Karte, KarteLinks, KarteOben, KarteRechts, KarteUnten);
    BesatzungZeichnen();
}

// A labelled row advances by the label's height only, so long values run over the rows
// below instead of moving them.
double TDruckDepesche::Zeile(const std::string& Beschriftung, const std::string& Wert, double Y)
{
    TextAusgeben(Wert, links, WertLinks, SpalteRechts, Y);
    return Y + TextAusgeben(Beschriftung, links, SpalteLinks, WertLinks, Y) + 1;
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
    y = Zeile("Geb\xE4udeart:", f.Gebaeudeart, y);
    // The literal is split because "e" is a hex digit and would otherwise be read as part of the
    // escape \xDF; the "c" after \xFC further down needs the same.
    y = Zeile("Stra\xDF"
              "e:",
              f.Strasse, y);
    y = Zeile("Ort:", f.Ort, y);
    return Zeile("Sonderinfo:", f.Sonderinfo, y);
}

void TDruckDepesche::StrichelLinie(double Y)
{
    SetzeStift(0.7);
    for (int i = 0; i < Striche; ++i)
        Linie(SpalteLinks + 5 * i, Y, SpalteLinks + 3 + 5 * i, Y);
}

// Sets no font itself: the rows use the Times New Roman 14, not bold, that FaktenZeichnen leaves
// behind.
void TDruckDepesche::AuswertungZeichnen(double Y)
{
    const TDruckAuswertung& a = *Daten->Auswertung;
    double y = Zeile("Stichwort:", a.Stichwort, Y);
    y = Zeile("Meldung:", a.Meldung, y);
    y = Zeile("Ausr\xFC"
              "ckerdnung:",
              a.Ausrueckeordnung, y);
    y += 6;
    y = Zeile("Adresse:", a.Adresse, y);
    y = Zeile("Hinweise:", a.Hinweise, y);
    y = Zeile("Anfahrt:", a.Anfahrt, y);
    Zeile("Hydranten:", a.Hydranten, y);
}

void TDruckDepesche::BesatzungZeichnen()
{
    SetzeSchrift("Arial", 6, false);
    SetzeStift(0.1);
    double y = KarteOben;
    // Each field's name stands just under its rule, and both steps add up: the rules lie at
    // KarteOben + 7, + 14.31, + 21.62 and so on.
    for (const char* feld : BesatzungFelder) {
        y += 7;
        Linie(SpalteLinks, y, 68.9, y);
        y += 0.31;
        TextAusgeben(feld, links, SpalteLinks, KarteLinks, y);
    }
}
