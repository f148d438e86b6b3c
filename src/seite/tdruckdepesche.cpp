#include "tdruckdepesche.h"

#include "common/text.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

namespace {

constexpr double WertLinks = 55;
constexpr double SpalteLinks = 15;
constexpr double SpalteRechts = 195;
constexpr int Striche = 36;
constexpr double BesatzungRechts = 68.9;
constexpr double BesatzungAbstand = 7;
constexpr double BeschriftungAbstand = 0.31;
constexpr double VerweisGrenze = 285; // the note to sheet 2 stays on the sheet
constexpr int MessDpi = 600;
constexpr double Formtoleranz = 0.01;
constexpr const char* Aufzaehlungszeichen = "\x95 "; // a bullet in Windows-1252

// The place table's rows of one value, each marked with a bullet, so that rows that wrap can
// be told apart on paper. A value of one row stays as it is.
std::string Aufzaehlung(const std::string& Wert)
{
    if (Wert.find_first_of("\r\n") == std::string::npos)
        return Wert;
    std::string liste;
    std::size_t anfang = 0;
    while (anfang <= Wert.size()) {
        std::size_t ende = Wert.find_first_of("\r\n", anfang);
        if (ende == std::string::npos)
            ende = Wert.size();
        const std::string zeile = Wert.substr(anfang, ende - anfang);
        if (!Trim(zeile).empty())
            liste += (liste.empty() ? "" : "\n") + std::string(Aufzaehlungszeichen) + zeile;
        anfang = ende + (Wert.compare(ende, 2, "\r\n") == 0 ? 2 : 1);
    }
    return liste;
}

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

const std::string TDruckDepesche::VerweisSeite2 = "Karte und Besatzung auf Seite 2";
const std::string TDruckDepesche::KopfSeite2 = "Seite 2: Karte und Besatzung";

void TDruckDepesche::Zeichnen()
{
    TDruck::Zeichnen();
    if (Seite == 1) {
        ZweiteSeiteZeichnen();
        return;
    }
    const double y = ZeilenZeichnen();
    if (Seitenzahl() > 1) {
        SetzeSchrift("Times New Roman", 14, true);
        TextAusgeben(VerweisSeite2, zentriert, SpalteLinks, SpalteRechts,
                     std::min(y + 2, VerweisGrenze));
        return;
    }
    // Text wins over the map: rows that reach the lower part push its top down, and map and
    // crew table shrink to what is left above their bottom.
    UnterteilZeichnen(std::max(KarteOben, y), KarteUnten);
}

double TDruckDepesche::ZeilenZeichnen()
{
    const double y = FaktenZeichnen(32);
    StrichelLinie(y + 5);
    return AuswertungZeichnen(y + 5 + 6);
}

// Measured once on a small image at a fixed resolution, not on the device of the pass: the
// printers and the screen must agree on the number of sheets.
int TDruckDepesche::Seitenzahl()
{
    QPainter* const canvas = Canvas;
    const std::int32_t dpiX = DpiX, dpiY = DpiY, offsetX = OffsetX, offsetY = OffsetY;
    QImage probe(1, 1, QImage::Format_RGB32);
    QPainter maler(&probe);
    Canvas = &maler;
    DpiX = DpiY = MessDpi;
    OffsetX = OffsetY = 0;
    const double y = ZeilenZeichnen();
    maler.end();
    Canvas = canvas;
    DpiX = dpiX;
    DpiY = dpiY;
    OffsetX = offsetX;
    OffsetY = offsetY;
    return KarteUnten - std::max(KarteOben, y) < KleinsteKarte ? 2 : 1;
}

// Map and crew table side by side from Oben to Unten. The map keeps its shape: it fills the
// box when their shapes differ by no more than 1 % (the 960 x 640 map in the usual box),
// else it stands as large as fits, centred in the box.
void TDruckDepesche::UnterteilZeichnen(double Oben, double Unten)
{
    const QImage& karte = Daten->Auswertung->Karte;
    if (!karte.isNull() && Unten > Oben) {
        const double breite = KarteRechts - KarteLinks, hoehe = Unten - Oben;
        const double bild = double(karte.width()) / karte.height();
        const double kasten = breite / hoehe;
        double b = breite, h = hoehe;
        if (std::abs(kasten / bild - 1) > Formtoleranz) {
            if (bild > kasten)
                h = breite / bild;
            else
                b = hoehe * bild;
        }
        const double links = KarteLinks + (breite - b) / 2, oben = Oben + (hoehe - h) / 2;
        BildStrecken(karte, links, oben, links + b, oben + h);
    }
    BesatzungZeichnen(Oben, Unten);
}

// The same header; a line that names the dispatch, so a sheet that came apart from its first
// one still says what it belongs to; then map and crew table as on a page that fits.
void TDruckDepesche::ZweiteSeiteZeichnen()
{
    SetzeSchrift("Times New Roman", 14, true);
    double y = 32 + TextAusgeben(KopfSeite2, links, SpalteLinks, SpalteRechts, 32);
    SetzeFett(false);
    const TDruckAuswertung& a = *Daten->Auswertung;
    const std::string stichwort =
        Daten->Fakten->Stichwort.empty() ? a.Stichwort : Daten->Fakten->Stichwort;
    std::string was = stichwort;
    if (!a.Adresse.empty())
        was += (was.empty() ? "" : " - ") + a.Adresse;
    y += 1 + TextAusgeben(was, links, SpalteLinks, SpalteRechts, y + 1);
    const double oben = y + 4;
    UnterteilZeichnen(oben, oben + KarteHoehe);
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
    if (f.Hinweis.empty()) {
        y += 2 + TextAusgeben(f.Sonderrechte, zentriert, SpalteLinks, SpalteRechts, y);
    } else {
        // Framed, where the crew looks first; a special-rights line only when one arrived.
        const double oben = y;
        y += 1;
        y += TextAusgeben(f.Hinweis, zentriert, SpalteLinks, SpalteRechts, y) + 1;
        SetzeStift(0.5);
        Linie(SpalteLinks, oben, SpalteRechts, oben);
        Linie(SpalteLinks, y, SpalteRechts, y);
        Linie(SpalteLinks, oben, SpalteLinks, y);
        Linie(SpalteRechts, oben, SpalteRechts, y);
        y += 2;
        if (!f.Sonderrechte.empty())
            y += TextAusgeben(f.Sonderrechte, zentriert, SpalteLinks, SpalteRechts, y);
    }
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
    y = Zeile("Hinweise:", Aufzaehlung(a.Hinweise), y);
    y = Zeile("Anfahrt:", Aufzaehlung(a.Anfahrt), y);
    return Zeile("Hydranten:", Aufzaehlung(a.Hydranten), y);
}

void TDruckDepesche::BesatzungZeichnen(double Oben, double Unten)
{
    SetzeSchrift("Arial", 6, false);
    SetzeStift(0.1);
    double y = Oben;
    for (const std::string_view feld : BesatzungFelder) {
        y += BesatzungAbstand;
        if (y > Unten)
            break;
        Linie(SpalteLinks, y, BesatzungRechts, y);
        y += BeschriftungAbstand;
        TextAusgeben(std::string(feld), links, SpalteLinks, KarteLinks, y);
    }
}
