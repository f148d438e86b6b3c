/*
 * Copies a parsed dispatch into the page objects that are then printed and shown. SeiteFuellen
 * writes through Seite.Daten into its Fakten and Auswertung, which must both exist already, while
 * SimpelFuellen sets plain lines; both take their title from DepescheTitel. Whether a number or
 * the Sonderrechte arrived is asked of helper functions, so a default value in a cut telegram does
 * not pass for a received one.
 */
#include "seitefuellen.h"

#include "alarm/talarm.h"
#include "common/text.h"

#include <array>
#include <cstdio>

namespace {

constexpr const char* NummerFehlt = "ohne Nummer";
constexpr const char* NichtEmpfangen = "(nicht empfangen)";

} // namespace

std::string NummerText(const TDepesche& Depesche)
{
    return NummerEmpfangen(Depesche) ? std::to_string(Depesche.Nummer) : NummerFehlt;
}

// Of a cut telegram only what arrived: no comma before a town that did not come.
std::string AdressText(const TDepesche& Depesche)
{
    // With one part empty, joining the two yields just the other, or an empty text when both are
    // missing.
    return Depesche.Strasse.empty() || Depesche.Ort.empty()
               ? Depesche.Strasse + Depesche.Ort
               : Depesche.Strasse + ", " + Depesche.Ort;
}

std::string DepescheTitel(const TDepesche& Depesche, const TEinstellungen& Einstellungen)
{
    return "Einsatzdepesche " + NummerText(Depesche) + " - FW " + Einstellungen.Feuerwehr;
}

namespace {

// The page is German whatever language the PC's session runs in (Windows-1252).
constexpr std::array<std::string_view, 12> MonatsNamen = {
    "Januar", "Februar", u8"März"_ansi, "April",   "Mai",      "Juni",
    "Juli",   "August",  "September",   "Oktober", "November", "Dezember"};

} // namespace

std::string DatumText(TDateTime Zeit)
{
    const TZeitTeile t = DekodiereZeit(Zeit);
    // Room for two digits, point, blank and the closing zero: day 3 gives "03. ", and the whole
    // date reads "03. Mai 2008".
    char tag[8];
    std::snprintf(tag, sizeof tag, "%02d. ", t.Tag);
    // Months count from 1 and the table from 0; a month outside 1 to 12 makes at() throw instead
    // of reading past the table.
    return tag + std::string(MonatsNamen.at(std::size_t(t.Monat - 1))) + " " +
           std::to_string(t.Jahr);
}

namespace {

void FaktenFuellen(TDruckFakten& F, const TDepesche& D, const TEinstellungen& E)
{
    F.Telegramm = D.Telegramm;
    if (D.Abgeschnitten)
        F.Hinweis = UnvollstaendigHinweis;
    // Three cases: not received leaves the field empty, otherwise SrText[1] stands for true and
    // SrText[0] for false.
    F.Sonderrechte = SonderrechteEmpfangen(D) ? E.SrText[D.Sonderrechte ? 1 : 0] : "";
    F.Einsatznummer = NummerEmpfangen(D) ? std::to_string(D.Nummer) : NichtEmpfangen;
    F.Datum = DatumText(D.Zeitpunkt);
    F.Alarm = D.Alarmzeit;
    F.Stichwort = D.Stichwort;
    F.Einsatzobjekt = D.Einsatzobjekt;
    F.Hilfesuchender = D.Hilfesuchender;
    F.Gebaeudeart = D.Gebaeudeart;
    // A blank between them: "Hauptstraße 5" and "1-19" must not read as house number 51.
    F.Strasse = D.Segment.empty() || D.Strasse.empty() ? D.Strasse + D.Segment
                                                       : D.Strasse + " " + D.Segment;
    F.Ort = D.Ort;
    F.Sonderinfo = D.Sachverhalt + " " + D.ZoObjekt;
}

} // namespace

void SeiteFuellen(TDruckDepesche& Seite, const TDepesche& Depesche,
                  const TStichwortElement* Stichwort, const TOrtErgebnis& Ort,
                  const TEinstellungen& Einstellungen)
{
    Seite.SetTitel(DepescheTitel(Depesche, Einstellungen));
    FaktenFuellen(*Seite.Daten->Fakten, Depesche, Einstellungen);
    TDruckAuswertung& a = *Seite.Daten->Auswertung;
    // Without a keyword row these three fields stay as the page had them; the address and place
    // texts below are set regardless.
    if (Stichwort) {
        a.Stichwort = Stichwort->Stichwort;
        a.Meldung = Stichwort->Meldung;
        a.Ausrueckeordnung = Stichwort->Ausrueckeordnung;
    }
    a.Adresse = AdressText(Depesche);
    a.Hinweise = Ort.Hinweise;
    a.Anfahrt = Ort.Anfahrt;
    a.Hydranten = Ort.Hydranten;
}

void SimpelFuellen(TDruckSimpel& Seite, const TDepesche& Depesche,
                   const TEinstellungen& Einstellungen)
{
    Seite.SetTitel(DepescheTitel(Depesche, Einstellungen));
    // The whole list is replaced, so filling the same page again does not add lines.
    Seite.Zeilen = {" ",
                    " ",
                    Depesche.Telegramm,
                    " ",
                    " ",
                    "Einheit: " + Depesche.Einheit,
                    " ",
                    u8"--- Rücksprache "_ansi + Einstellungen.Rueckspracheruf + " ---"};
}

std::vector<std::string> EineKopieJeDrucker(const std::vector<std::string>& Drucker)
{
    // Builds a new list in the same order and leaves the configured copy counts untouched.
    std::vector<std::string> liste;
    for (const std::string& eintrag : Drucker)
        liste.push_back(TDruckerEintrag(eintrag).MitKopien(1).Text());
    return liste;
}
