#pragma once
// The alarm page of one dispatch: below the header the facts as the control centre sent them,
// the station's own evaluation (keyword row, address, place notes), a map box and a crew table
// to fill in by hand. The page draws its data as it stands; the evaluation fills it.

#include "common/text.h"
#include "tdruck.h"

#include <QImage>
#include <array>
#include <memory>
#include <string>

class TDruckFakten {
public:
    std::string Telegramm;
    // A notice for the crew above the special-rights line (an incomplete telegram); none
    // when empty, and then the page is laid out as it always was.
    std::string Hinweis;
    std::string Sonderrechte; // empty: no special-rights line
    std::string Einsatznummer;
    std::string Datum;
    std::string Alarm;
    std::string Stichwort;
    std::string Einsatzobjekt;
    std::string Hilfesuchender;
    std::string Gebaeudeart;
    std::string Strasse;
    std::string Ort;
    std::string Sonderinfo;
};

class TDruckAuswertung {
public:
    std::string Stichwort;
    std::string Meldung;
    std::string Ausrueckeordnung;
    std::string Adresse;
    std::string Hinweise;
    std::string Anfahrt;
    std::string Hydranten;
    QImage Karte; // the map; null when none was fetched
};

class TDruckData {
public:
    std::unique_ptr<TDruckFakten> Fakten = std::make_unique<TDruckFakten>();
    std::unique_ptr<TDruckAuswertung> Auswertung = std::make_unique<TDruckAuswertung>();
};

// Captions of the crew table's eleven rows (Windows-1252).
inline constexpr std::array<std::string_view, 11> BesatzungFelder = {
    "FAHRZEUG", u8"GRUPPENFÜHRER"_ansi, "MASCHINIST", "BESATZUNG", "", "", "", "", "", "", ""};

class TDruckDepesche : public TDruck {
public:
    explicit TDruckDepesche(std::int32_t BildDPI) : TDruck(BildDPI) {}

    std::unique_ptr<TDruckData> Daten = std::make_unique<TDruckData>();

    std::unique_ptr<TDruck> Kopie() const override;

    // The lower part of the page, millimetres: map and crew table start at KarteOben, or
    // below the last row where the rows reach further.
    static constexpr double KarteLinks = 73.9;
    static constexpr double KarteOben = 201.5;
    static constexpr double KarteRechts = 195;
    static constexpr double KarteUnten = 282;
    // Rows that leave less than this for the map send map and crew table to a second sheet,
    // where they stand as high as on a page that fits.
    static constexpr double KleinsteKarte = 60;
    static constexpr double KarteHoehe = KarteUnten - KarteOben;
    // "Karte und Besatzung auf Seite 2" under the rows of the first sheet; the second
    // sheet's first line (Windows-1252).
    static const std::string VerweisSeite2;
    static const std::string KopfSeite2;

    // One sheet, or two when the rows leave too little room for the map.
    int Seitenzahl() override;

protected:
    void Zeichnen() override;

private:
    double Zeile(const std::string& Beschriftung, const std::string& Wert, double Y);
    double FaktenZeichnen(double Y);
    void StrichelLinie(double Y);
    // Returns the top of what may follow the last row.
    double AuswertungZeichnen(double Y);
    // The rows of the first sheet; returns the top of what may follow them.
    double ZeilenZeichnen();
    void UnterteilZeichnen(double Oben, double Unten);
    void BesatzungZeichnen(double Oben, double Unten);
    void ZweiteSeiteZeichnen();
};
