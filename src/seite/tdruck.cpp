/*
 * Draws a page laid out in millimetres, to printers and to a screen image. DruckAuftraegePlanen
 * first turns the printer entries into numbered jobs, AuftragDrucken then runs them one at a time,
 * and the image is made last. Both outputs call Durchgang to set canvas, resolution and offset,
 * then SeiteZeichnen for the sheets. The drawing methods read that shared state, so they work only
 * between Durchgang and the reset of Canvas.
 */
#include "tdruck.h"

#include "common/programmicon.h"
#include "common/text.h"
#include "common/version.h"
#include "common/zeit.h"
#include "settings/tdruckereintrag.h"
#include "zeilenumbruch.h"

#include <QFontMetrics>
#include <QPainter>
#include <QRegularExpression>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

namespace {

constexpr const char* ProduktZeile = "QMX2 Melvorad";
constexpr int LogoGroesse = 48;

// Windows-1252 "Druckerindex %d ungültig - Druckvorgang Nr. %d abgebrochen".
std::string IndexUngueltig(int Index, int Nummer)
{
    // Large enough for the text with two numbers of eleven characters; snprintf would cut a longer
    // one.
    char text[96];
    std::snprintf(text, sizeof text,
                  u8"Druckerindex %d ungültig - Druckvorgang Nr. %d abgebrochen"_ansi.c_str(),
                  Index, Nummer);
    return text;
}

std::string KeineDrucker(std::size_t Eintraege)
{
    return "Keine Drucker gefunden: CUPS nicht erreichbar oder keine Warteschlange "
           "eingerichtet - " +
           std::to_string(Eintraege) +
           (Eintraege == 1 ? u8" Druckvorgang abgebrochen"_ansi
                           : u8" Druckvorgänge abgebrochen"_ansi);
}

std::string Verschoben(const std::string& Name, int Alt, int Neu, int Nummer)
{
    return "Drucker \"" + Name + "\" steht jetzt an Druckerindex " + std::to_string(Neu) +
           " statt " + std::to_string(Alt) + " - Druckvorgang Nr. " + std::to_string(Nummer) +
           " geht an \"" + Name + "\"";
}

std::string NameFehlt(const std::string& Name)
{
    return "Drucker \"" + Name + "\" gibt es nicht mehr - ";
}

// The printer entry Nummer (from 1) goes to, with the report it needs; -1 for none.
int ZielWaehlen(const TDruckerEintrag& Eintrag, const std::string& Name, int Nummer,
                const std::vector<std::string>& Installiert, TDrucksystem& System, TMelder& Melder)
{
    const std::int32_t index = Eintrag.DruckIndex();
    const TDruckerZiel ziel = DruckerZielSuchen(index, Name, Installiert);
    // Stays empty unless the name is gone. It then opens either message below: the job is dropped,
    // or it falls back to the printer at the old index.
    const std::string fehlt = ziel.Art == TDruckerZiel::NameFehlt ? NameFehlt(Name) : "";
    if (!DruckerZielInstalliert(ziel, Installiert)) {
        Melder.Melden(fehlt + IndexUngueltig(index, Nummer));
        return -1;
    }
    if (!fehlt.empty())
        Melder.Melden(fehlt + "Druckvorgang Nr. " + std::to_string(Nummer) +
                      " geht an Druckerindex " + std::to_string(ziel.Index) + " \"" +
                      Installiert[std::size_t(ziel.Index)] + "\"");
    // The key for reporting a move once holds name, old index and new index, so a further move has
    // a new key. The line breaks keep the indexes 1 and 12 apart from 11 and 2.
    const std::string anlass =
        Name + '\n' + std::to_string(index) + '\n' + std::to_string(ziel.Index);
    if (ziel.Art == TDruckerZiel::Verschoben && System.ErstesMal(anlass))
        Melder.Melden(Verschoben(Name, index, ziel.Index, Nummer));
    return ziel.Index;
}

std::string AuftragFehlgeschlagen(const std::string& Drucker, int Nummer, const std::exception& E)
{
    return "Drucker \"" + Drucker + "\" - Druckvorgang Nr. " + std::to_string(Nummer) +
           " fehlgeschlagen: " + FehlerText(E);
}

// Ends the last line that the sheet holds when more of the text follows below it.
const QString Gekuerzt = QStringLiteral(" \u2026 [gek\u00fcrzt]");

// Whether a piece after the first holds anything to see.
bool FolgtNoch(const QStringList& Absaetze, qsizetype Nach)
{
    // Codes up to 32, such as blanks and tabs, do not count, so blank pieces at the end cause no
    // mark.
    for (qsizetype i = Nach + 1; i < Absaetze.size(); ++i)
        for (const QChar zeichen : Absaetze[i])
            if (zeichen.unicode() > 32)
                return true;
    return false;
}

} // namespace

// Rounds to whole pixels: 15 mm at 96 dpi are 56.69 and give 57. NaN, infinity and values beyond
// 32 bits raise ERangeError before the cast, whose result would be undefined for them.
std::int32_t MmZuPixel(double Millimeter, double Dpi)
{
    const long double pixel = static_cast<long double>(Dpi) / 25.4L * Millimeter;
    const long double gerundet = std::nearbyint(pixel); // to nearest, halves to even
    if (!std::isfinite(gerundet) || gerundet < std::numeric_limits<std::int32_t>::min() ||
        gerundet > std::numeric_limits<std::int32_t>::max())
        throw ERangeError();
    return static_cast<std::int32_t>(gerundet);
}

// The printer at the index is tried before the search by name, so among equal names the configured
// position wins. With {"A", "B", "C"}, index 2 and name "B", the result is Verschoben with index
// 1. Without a name, or with one not found, the index comes back untested; DruckerZielInstalliert
// has to decide whether it can be used.
TDruckerZiel DruckerZielSuchen(std::int32_t Index, const std::string& Name,
                               const std::vector<std::string>& Installiert)
{
    if (Name.empty())
        return {TDruckerZiel::OhneName, Index};
    if (Index >= 0 && std::size_t(Index) < Installiert.size() && Installiert[Index] == Name)
        return {TDruckerZiel::AmIndex, Index};
    const auto gefunden = std::find(Installiert.begin(), Installiert.end(), Name);
    if (gefunden != Installiert.end())
        return {TDruckerZiel::Verschoben, std::int32_t(gefunden - Installiert.begin())};
    return {TDruckerZiel::NameFehlt, Index};
}

bool DruckerZielInstalliert(const TDruckerZiel& Ziel, const std::vector<std::string>& Installiert)
{
    // The sign is tested first, as a negative index cast to size_t would become a huge number.
    return Ziel.Index >= 0 && std::size_t(Ziel.Index) < Installiert.size();
}

TDruck::TDruck(std::int32_t BildDPI) : BildDPI(BildDPI) {}

// Makes only the screen image. Errors reach the caller here, unlike in BildMachen.
void TDruck::Drucken()
{
    BildZeichnen();
}

void TDruck::Drucken(const std::vector<std::string>& Drucker, TDrucksystem& System, TMelder& Melder)
{
    // Without names the entries are resolved by their index alone.
    Drucken(Drucker, {}, System, Melder);
}

std::vector<TDruckAuftrag> DruckAuftraegePlanen(const std::vector<std::string>& Drucker,
                                                const std::vector<std::string>& Namen,
                                                TDrucksystem& System, TMelder& Vorab)
{
    // With no entries there is nothing to resolve, so the print system is not asked for its
    // printers.
    return DruckAuftraegePlanen(Drucker, Namen,
                                Drucker.empty() ? std::vector<std::string>{} : System.Drucker(),
                                System, Vorab);
}

std::vector<TDruckAuftrag> DruckAuftraegePlanen(const std::vector<std::string>& Drucker,
                                                const std::vector<std::string>& Namen,
                                                const std::vector<std::string>& installiert,
                                                TDrucksystem& System, TMelder& Vorab)
{
    // With no printer at all every index would be "invalid"; the cause is CUPS or its set-up.
    if (!Drucker.empty() && installiert.empty()) {
        Vorab.Melden(KeineDrucker(Drucker.size()));
        return {};
    }
    // One job per entry, even where no printer is found: such a job keeps Index -1 and its
    // message, so numbers and order still match the entries.
    std::vector<TDruckAuftrag> auftraege(Drucker.size());
    for (std::size_t i = 0; i < Drucker.size(); ++i) {
        TDruckAuftrag& auftrag = auftraege[i];
        auftrag.Nummer = int(i) + 1;
        const TDruckerEintrag eintrag(Drucker[i]);
        // Namen may be shorter than Drucker; an entry beyond its end counts as having no name.
        const std::string name = i < Namen.size() ? Namen[i] : std::string();
        auftrag.Index =
            ZielWaehlen(eintrag, name, auftrag.Nummer, installiert, System, auftrag.Meldungen);
        auftrag.Kopien = eintrag.DruckKopien();
        if (auftrag.Index >= 0)
            auftrag.Drucker = installiert[std::size_t(auftrag.Index)];
    }
    return auftraege;
}

void TDruck::Drucken(const std::vector<std::string>& Drucker, const std::vector<std::string>& Namen,
                     TDrucksystem& System, TMelder& Melder)
{
    for (TDruckAuftrag& auftrag : DruckAuftraegePlanen(Drucker, Namen, System, Melder)) {
        // A job's planning messages are held back until the job has run, so they reach Melder
        // together with a failure of the same job and in job order.
        AuftragDrucken(auftrag, System);
        auftrag.Meldungen.Weitergeben(Melder);
    }
    BildMachen(Melder);
}

// Returns false both for a job without a printer and for one that failed. An exception ends this
// job only: it becomes a message in the job, and the caller can go on with the next.
bool TDruck::AuftragDrucken(TDruckAuftrag& Auftrag, TDrucksystem& System)
{
    if (Auftrag.Index < 0)
        return false;
    DruckerName = Auftrag.Drucker;
    bool uebergeben = true;
    try {
        AuftragAusfuehren(System, Auftrag.Index, Auftrag.Kopien);
    } catch (const std::exception& E) {
        // The job is aborted and its painter must not be used any more, hence the reset of Canvas.
        // DruckerName is still needed for the message and is cleared only after it.
        System.Abbrechen();
        Canvas = nullptr;
        Auftrag.Meldungen.Melden(AuftragFehlgeschlagen(DruckerName, Auftrag.Nummer, E));
        uebergeben = false;
    }
    DruckerName.clear();
    return uebergeben;
}

// A screen page that cannot be made (an impossible BildDPI) is reported like a failed job:
// the printed pages, the log line and the history of an alarm must not hang on it.
void TDruck::BildMachen(TMelder& Melder)
{
    try {
        BildZeichnen();
    } catch (const std::exception& E) {
        Canvas = nullptr;
        // Drops an image from an earlier run, so that it is not taken for the current page.
        Bild = QImage();
        Melder.FehlerMelden(E);
    }
}

std::unique_ptr<TDruck> TDruck::Kopie() const
{
    // Copying fails unless a page type supplies its own copy.
    throw EDruckFehler("Die Seite \"" + Titel + u8"\" lässt sich nicht kopieren"_ansi);
}

// Carries over only title and logo; the image and the state of a running pass are left out. A logo
// already made is not drawn again, as LogoMachen keeps one that exists.
void TDruck::KopieFuellen(TDruck& Kopie) const
{
    Kopie.Titel = Titel;
    Kopie.Logo = Logo;
}

void TDruck::AuftragAusfuehren(TDrucksystem& System, int Index, int Kopien)
{
    // Printer, copies and title are set before Beginnen opens the job.
    System.Waehlen(Index);
    System.SetzeKopien(Kopien);
    System.SetzeTitel(Titel);
    QPainter& maler = System.Beginnen();
    Durchgang(maler, System.DpiX(), System.DpiY(), System.OffsetX(), System.OffsetY());
    // Every copy holds all sheets of the page, in order.
    const int blaetter = Seitenzahl();
    for (int kopie = 0; kopie < System.Seiten(); ++kopie)
        for (int blatt = 0; blatt < blaetter; ++blatt) {
            // The feed comes before a sheet, not after it, so no blank sheet follows the last one:
            // two rounds of three sheets need five feeds.
            if (kopie > 0 || blatt > 0)
                System.NaechsteSeite();
            SeiteZeichnen(blatt);
        }
    Canvas = nullptr;
    System.Beenden();
}

// Zeichnen takes no argument and learns from Seite which sheet to draw, counted from 0. Outside a
// sheet Seite is back at 0.
void TDruck::SeiteZeichnen(int Nummer)
{
    Seite = Nummer;
    Zeichnen();
    Seite = 0;
}

// A page of several sheets shows them side by side, a grey gap between them.
void TDruck::BildZeichnen()
{
    // At least one sheet, so that a page reporting none still gets an image of valid width.
    const int blaetter = std::max(1, Seitenzahl());
    const int breite = MmZuPixel(BlattBreite, BildDPI);
    const int abstand = MmZuPixel(BlattAbstand, BildDPI);
    QImage bild(breite * blaetter + abstand * (blaetter - 1), MmZuPixel(BlattHoehe, BildDPI),
                QImage::Format_RGB32);
    // QImage is null when the size is invalid or the memory cannot be had, and nothing could be
    // painted on it.
    if (bild.isNull())
        throw EDruckFehler("Seitenbild mit " + std::to_string(BildDPI) +
                           u8" dpi nicht möglich"_ansi);
    bild.fill(Qt::white);
    // Qt wants dots per metre: 96 dpi become 3780.
    const int punkteProMeter = int(std::lround(BildDPI / 0.0254));
    bild.setDotsPerMeterX(punkteProMeter);
    bild.setDotsPerMeterY(punkteProMeter);
    QPainter maler(&bild);
    for (int blatt = 0; blatt < blaetter; ++blatt) {
        const int links = blatt * (breite + abstand);
        if (blatt > 0)
            maler.fillRect(links - abstand, 0, abstand, bild.height(), QColor(0x80, 0x80, 0x80));
        // The sheet's left edge lies at links: an offset to the left of the image's edge.
        Durchgang(maler, BildDPI, BildDPI, -links, 0);
        SeiteZeichnen(blatt);
    }
    // The painter must end before its image is moved, and Canvas would otherwise point to a local
    // object. Bild is replaced only now, after all sheets have been drawn.
    maler.end();
    Canvas = nullptr;
    Bild = std::move(bild);
}

// Starts a pass with fresh pen and background, so a pen left by SetzeStift does not colour or
// widen the next one. Opaque mode fills the cell behind a text with white. The font is not set
// here; a page chooses it with SetzeSchrift before its first text.
void TDruck::Durchgang(QPainter& Maler, int Dx, int Dy, int Ox, int Oy)
{
    Canvas = &Maler;
    DpiX = Dx;
    DpiY = Dy;
    OffsetX = Ox;
    OffsetY = Oy;
    Maler.setPen(Qt::black);
    Maler.setBackground(Qt::white);
    Maler.setBackgroundMode(Qt::OpaqueMode);
}

// Draws the page head, from the logo at 15 mm to the rule at 28 mm. The time is read anew whenever
// a sheet is drawn, so printed sheets and image may show different times. Font and pen stay set
// for whatever is drawn next.
void TDruck::Zeichnen()
{
    BildStrecken(GetLogo(), 15, 15, 25, 25);
    SetzeSchrift("Times New Roman", 8, false);
    TextAusgeben(ProduktZeile, links, 27, 195, 15);
    TextAusgeben(VersionsZeile(), zentriert, 27, 195, 15);
    TextAusgeben(IsoZeit(Jetzt()), rechts, 27, 195, 15);
    SetzeSchrift("Arial", 16, true);
    TextAusgeben(Titel, links, 27, 195, 19);
    SetzeStift(0.3);
    Linie(15, 28, 195, 28);
}

// Returns the height used in millimetres, so that a caller can place the next text below. Empty
// lines count, lines cut off at the sheet's end do not.
double TDruck::TextAusgeben(const std::string& Text, TAusrichtung Ausrichtung, double Links,
                            double Rechts, double Oben)
{
    // A line break in the text (CR LF, LF or CR, as the place table joins its rows) starts a
    // new line; each piece is aligned and wrapped on its own.
    // One per thread: pages are drawn on several threads at once.
    static thread_local const QRegularExpression Umbruch(QStringLiteral("\r\n|\r|\n"));
    // CR LF stands first in the pattern, so it is one break and not two. An empty text still
    // yields one empty piece and takes up one line.
    const QStringList absaetze = AnsiZuQString(Text).split(Umbruch);
    const QFontMetrics metrik = Canvas->fontMetrics();
    const double zeilenHoehe = metrik.height() * 25.4 / DpiY;
    const int l = MmZuPixel(Links, DpiX);
    const int r = MmZuPixel(Rechts, DpiX);
    const int unten = MmZuPixel(BlattHoehe, DpiY);
    int y = MmZuPixel(Oben, DpiY);
    double hoehe = 0;
    for (qsizetype i = 0; i < absaetze.size(); ++i) {
        // Lines below the sheet are not laid out: what does not fit is cut, with a mark.
        const int platz = metrik.height() > 0 ? (unten - y) / metrik.height() : 1;
        // Only whole lines count: with unten 1000, y 950 and a line height of 20, platz is 2. A
        // start at or below the edge gives 0 or less and ends the output.
        if (platz <= 0)
            break;
        const int zeilen = AbsatzAusgeben(absaetze[i], Ausrichtung, l, r, y, metrik, platz,
                                          FolgtNoch(absaetze, i));
        y += zeilen * metrik.height();
        for (int z = 0; z < zeilen; ++z)
            hoehe += zeilenHoehe;
    }
    return hoehe;
}

// Returns the number of lines used, from 1 to Platz, which must be at least 1. Only left-aligned
// text is wrapped; centred and right-aligned text stays on one line even if it is wider than the
// space.
int TDruck::AbsatzAusgeben(const QString& Text, TAusrichtung Ausrichtung, int L, int R, int Y,
                           const QFontMetrics& Metrik, int Platz, bool Danach)
{
    if (Ausrichtung != links) {
        const QString zeile = Platz == 1 && Danach ? Text + Gekuerzt : Text;
        const int breite = Metrik.horizontalAdvance(zeile);
        // With L 100, R 700 and a width of 100, the line starts at 600 when right-aligned and at
        // 350 when centred.
        ZeileZeichnen(zeile, Ausrichtung == rechts ? R - breite : L + (R - L - breite) / 2, Y);
        return 1;
    }
    const int breite = R - L;
    // The width left for text on a line that also carries the mark.
    const int gekuerzt = breite - Metrik.horizontalAdvance(Gekuerzt);
    TZeilenUmbruch umbruch(Text, Metrik);
    int zeilen = 0;
    for (;; ++zeilen) {
        const int y = Y + zeilen * Metrik.height();
        const bool letzte = zeilen + 1 == Platz;
        const bool passt = umbruch.PasstGanz(breite);
        // A rest that fits ends the piece, except on the last line when more follows: that line
        // needs the mark and is handled below.
        if (passt && !(letzte && Danach)) {
            ZeileZeichnen(umbruch.Rest(), L, y);
            return zeilen + 1;
        }
        if (letzte) {
            // The whole rest is kept if it fits beside the mark; otherwise the line is broken
            // again at the narrower width.
            const QString zeile = passt && umbruch.PasstGanz(gekuerzt)
                                      ? umbruch.Rest()
                                      : umbruch.NaechsteZeile(gekuerzt);
            ZeileZeichnen(zeile + Gekuerzt, L, y);
            return zeilen + 1;
        }
        // Each round uses one line, so the loop ends at the latest when letzte becomes true.
        ZeileZeichnen(umbruch.NaechsteZeile(breite), L, y);
    }
}

void TDruck::ZeileZeichnen(const QString& Zeile, int X, int Y)
{
    // drawText expects the baseline, while Y is the top of the line, hence the ascent. With Y 100,
    // OffsetY 10 and ascent 20 the baseline is at 110.
    if (!Zeile.isEmpty())
        Canvas->drawText(QPoint(X - OffsetX, Y - OffsetY + Canvas->fontMetrics().ascent()), Zeile);
}

void TDruck::SetzeSchrift(const char* Name, int Punkte, bool Fett)
{
    QFont schrift(QString::fromLatin1(Name));
    // Points at the pass's own resolution, so a page has the same size on every device.
    schrift.setPixelSize(std::max(1, int(std::lround(Punkte * double(DpiY) / 72.0))));
    schrift.setBold(Fett);
    // Advances as the metric-compatible fonts define them, without pair kerning.
    schrift.setKerning(false);
    Canvas->setFont(schrift);
}

void TDruck::SetzeFett(bool Fett)
{
    // Starts from the current font, so family and size are kept. Text widths measured before the
    // change no longer hold.
    QFont schrift = Canvas->font();
    schrift.setBold(Fett);
    Canvas->setFont(schrift);
}

void TDruck::SetzeStift(double BreiteMm)
{
    // Width 0 is Qt's cosmetic pen: the thinnest line the device draws.
    QPen stift(Qt::black, MmZuPixel(BreiteMm, DpiY), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    Canvas->setPen(stift);
}

void TDruck::Linie(double X1, double Y1, double X2, double Y2)
{
    // Millimetres are rounded before the offset is subtracted, so equal positions meet on the same
    // pixel for text, lines and images.
    Canvas->drawLine(QPoint(MmZuPixel(X1, DpiX) - OffsetX, MmZuPixel(Y1, DpiY) - OffsetY),
                     QPoint(MmZuPixel(X2, DpiX) - OffsetX, MmZuPixel(Y2, DpiY) - OffsetY));
}

void TDruck::BildStrecken(const QImage& Quelle, double Links, double Oben, double Rechts,
                          double Unten)
{
    // The image is stretched to the rectangle without regard to its proportions. Right and lower
    // edge are exclusive while QRect includes its corner, hence the minus 1: edges 10 and 20 cover
    // ten pixels.
    const QPoint oben(MmZuPixel(Links, DpiX) - OffsetX, MmZuPixel(Oben, DpiY) - OffsetY);
    const QPoint unten(MmZuPixel(Rechts, DpiX) - OffsetX, MmZuPixel(Unten, DpiY) - OffsetY);
    if (Quelle.isNull() || unten.x() <= oben.x() || unten.y() <= oben.y())
        return;
    // Opaque like a text cell: what the image leaves transparent shows the page, nothing below.
    const QRect ziel(oben, unten - QPoint(1, 1));
    Canvas->fillRect(ziel, Qt::white);
    Canvas->drawImage(ziel, Quelle);
}

void TDruck::LogoMachen()
{
    // Made on first use and then kept; a logo taken over by KopieFuellen also stays.
    if (!Logo.isNull())
        return;
    QImage logo(LogoGroesse, LogoGroesse, QImage::Format_RGB32);
    logo.fill(Qt::white);
    QPainter maler(&logo);
    maler.drawImage(0, 0, ProgrammIconBild(LogoGroesse));
    // The painter has to let go of the image before it is moved.
    maler.end();
    Logo = std::move(logo);
}

const QImage& TDruck::GetLogo()
{
    LogoMachen();
    return Logo;
}
