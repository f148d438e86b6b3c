#pragma once
// The base of every page: an A4 sheet measured in millimetres, the header every page carries,
// the one text primitive of all layouts, and the output. Each printer of a list gets the page
// drawn afresh at its own resolution; then it is drawn once more into Bild for the screen.

#include "common/melder.h"
#include "tdrucksystem.h"

#include <QImage>
#include <QString>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class QFontMetrics;
class QPainter;

enum TAusrichtung { links, rechts, zentriert };

// Millimetres to device pixels at Dpi, halves to the even neighbour; ERangeError when the
// result does not fit 32 bits.
std::int32_t MmZuPixel(double Millimeter, double Dpi);

// Where an entry prints. An entry with the name of its queue recorded (Name not empty) goes
// to that queue wherever it stands now; when the queue is gone, or no name was recorded, it
// goes to its index as before.
struct TDruckerZiel {
    enum TArt {
        OhneName,   // no name recorded: the index
        AmIndex,    // the named queue stands at the index
        Verschoben, // the named queue stands at another index: Index is that one
        NameFehlt,  // the named queue is gone: the index
    };
    TArt Art = OhneName;
    std::int32_t Index = 0;
};
TDruckerZiel DruckerZielSuchen(std::int32_t Index, const std::string& Name,
                               const std::vector<std::string>& Installiert);
// Whether the entry prints at all: the printer it goes to is one of the installed ones.
bool DruckerZielInstalliert(const TDruckerZiel& Ziel, const std::vector<std::string>& Installiert);

// One entry of a printer list on its way through Drucken: where it prints and what it
// reports, in order. The jobs of different entries may run side by side, each on its own copy
// of the page (Kopie) with its own printing system (TDrucksystem::Einzeln).
struct TDruckAuftrag {
    int Nummer = 0;      // the entry's place in the list, from 1
    int Index = -1;      // the installed printer it goes to; -1 when it prints nothing
    int Kopien = 1;      // as printing makes them (TDruckerEintrag::DruckKopien)
    std::string Drucker; // that printer's name
    TMeldungsPuffer Meldungen;
};

// The jobs of a printer list, one per entry in list order, each with its printer as
// DruckerZielSuchen finds it among System's printers and the reports of an invalid index or a
// queue gone or moved (moved: once per run of System). With no printers at all there are no
// jobs and Vorab gets the one report that says so.
std::vector<TDruckAuftrag> DruckAuftraegePlanen(const std::vector<std::string>& Drucker,
                                                const std::vector<std::string>& Namen,
                                                TDrucksystem& System, TMelder& Vorab);
// The same with the installed printers as System listed them already.
std::vector<TDruckAuftrag> DruckAuftraegePlanen(const std::vector<std::string>& Drucker,
                                                const std::vector<std::string>& Namen,
                                                const std::vector<std::string>& Installiert,
                                                TDrucksystem& System, TMelder& Vorab);

class TDruck {
public:
    static constexpr double BlattBreite = 210; // A4, millimetres
    static constexpr double BlattHoehe = 297;
    static constexpr double BlattAbstand = 5; // between the sheets of Bild

    explicit TDruck(std::int32_t BildDPI);
    virtual ~TDruck() = default;
    TDruck(const TDruck&) = delete;
    TDruck& operator=(const TDruck&) = delete;

    QImage Bild; // the page for the screen; null until the first Drucken
    std::int32_t BildDPI;
    std::string Titel;
    QImage Logo; // null until GetLogo makes it

    // The pass in progress; after Drucken they describe the Bild pass.
    QPainter* Canvas = nullptr;
    std::int32_t DpiX = 0;
    std::int32_t DpiY = 0;
    std::int32_t OffsetX = 0;
    std::int32_t OffsetY = 0;
    std::string DruckerName; // the printer of the pass in progress; empty for Bild

    void SetTitel(const std::string& NeuerTitel) { Titel = NeuerTitel; }

    // One job per entry of Drucker (TDruckerEintrag), then Bild. Namen holds each entry's
    // recorded queue (DruckerZielSuchen; empty or missing for none). Entries naming no
    // installed printer, a queue gone or moved (moved: once per run of System), no printers
    // at all, jobs the printing system refuses and a Bild that cannot be made are reported
    // through Melder; the other entries and Bild are done all the same (Bild is null when it
    // failed).
    void Drucken(const std::vector<std::string>& Drucker, const std::vector<std::string>& Namen,
                 TDrucksystem& System, TMelder& Melder);
    // The same without recorded names.
    void Drucken(const std::vector<std::string>& Drucker, TDrucksystem& System, TMelder& Melder);
    // Only Bild, nothing printed.
    void Drucken();

    // The pieces of Drucken, for a caller that runs them side by side: one planned job on
    // System, which no other thread uses meanwhile (a job the printing system refuses is
    // reported into the job's Meldungen), and Bild (a Bild that cannot be made is reported
    // through Melder and left null). One thread at a time per page object.
    // True when the printing system took the job.
    bool AuftragDrucken(TDruckAuftrag& Auftrag, TDrucksystem& System);
    void BildMachen(TMelder& Melder);
    // The page with its data and logo, to be drawn on another thread. Pages that are only
    // drawn where they were made have none and raise EDruckFehler.
    virtual std::unique_ptr<TDruck> Kopie() const;

    // Draws Text between Links and Rechts with the top of its first line at Oben, in the
    // current font; returns the height drawn in millimetres. A line break in Text starts a new
    // line; only links text is wrapped as well. Lines that would reach below the sheet are not
    // drawn: the last one that fits ends with " … [gekürzt]" instead.
    double TextAusgeben(const std::string& Text, TAusrichtung Ausrichtung, double Links,
                        double Rechts, double Oben);

    const QImage& GetLogo();
    // Makes the logo unless it is there: before the page is copied, so that every copy
    // shares the one image.
    void LogoMachen();

protected:
    // For Kopie: title and logo; Bild and the pass are the copy's own.
    void KopieFuellen(TDruck& Kopie) const;

    // Draws the page on Canvas; every page draws the header first by calling this one.
    virtual void Zeichnen();
    // How many sheets the page needs: each job prints all of them per copy, and Bild shows
    // them side by side. Decided from the page's data alone, so every device gets the same.
    virtual int Seitenzahl() { return 1; }
    // The sheet of the pass in progress, from 0.
    int Seite = 0;

    // Font by name and size in points at the pass's resolution; drawing helpers in
    // millimetres.
    void SetzeSchrift(const char* Name, int Punkte, bool Fett);
    void SetzeFett(bool Fett);
    void SetzeStift(double BreiteMm);
    void Linie(double X1, double Y1, double X2, double Y2);
    // Quelle stretched into the rectangle, drawn opaque on white; an empty rectangle draws
    // nothing.
    void BildStrecken(const QImage& Quelle, double Links, double Oben, double Rechts, double Unten);

private:
    void AuftragAusfuehren(TDrucksystem& System, int Index, int Kopien);
    void Durchgang(QPainter& Maler, int Dx, int Dy, int Ox, int Oy);
    void SeiteZeichnen(int Nummer);
    void BildZeichnen();
    // One piece of a text between line breaks, from device row Y on, in at most Platz lines
    // (at least one); returns its lines. The last line that has room ends with a mark when the
    // piece goes on beyond it, or when more is to come after it (Danach).
    int AbsatzAusgeben(const QString& Text, TAusrichtung Ausrichtung, int L, int R, int Y,
                       const QFontMetrics& Metrik, int Platz, bool Danach);
    void ZeileZeichnen(const QString& Zeile, int X, int Y);
};
