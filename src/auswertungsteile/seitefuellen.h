#pragma once
// Filling the pages of a dispatch from its record, shared by the evaluation and the check
// tool: the title, the facts, the keyword row, the address and the place notes of the alarm
// page, and the lines of the call-back page for another unit. The map is the caller's.

#include "intake/tdepesche.h"
#include "reference/tortinfo.h"
#include "reference/tstichwortinfo.h"
#include "seite/tdruckdepesche.h"
#include "seite/tdrucksimpel.h"
#include "settings/teinstellungen.h"

#include <string>
#include <vector>

// "Einsatzdepesche 4711 - FW Nordstadt"; "Einsatzdepesche ohne Nummer - FW Nordstadt" for a
// cut telegram whose number did not arrive.
std::string DepescheTitel(const TDepesche& Depesche, const TEinstellungen& Einstellungen);

// The dispatch number as text, "ohne Nummer" for a cut telegram whose number did not arrive.
std::string NummerText(const TDepesche& Depesche);
// "Hauptstraße 5, Neuhof": street and town of the record, without a comma when one is missing.
std::string AdressText(const TDepesche& Depesche);

// "17. Mai 2008": day with two digits, the month's full German name, the year; German
// whatever the system's language (Windows-1252).
std::string DatumText(TDateTime Zeit);

// Title, facts and evaluation rows of the alarm page. A cut telegram gets the notice that it
// is incomplete, and what did not arrive is left out or marked, never stated. Stichwort is the
// keyword row found, or null; Ort the place lookup's texts.
void SeiteFuellen(TDruckDepesche& Seite, const TDepesche& Depesche,
                  const TStichwortElement* Stichwort, const TOrtErgebnis& Ort,
                  const TEinstellungen& Einstellungen);

// Title and lines of the call-back page for a dispatch to another unit; the call-back line
// names the station's Rueckspracheruf.
void SimpelFuellen(TDruckSimpel& Seite, const TDepesche& Depesche,
                   const TEinstellungen& Einstellungen);

// The printer list with one copy for every entry, as the call-back page is printed.
std::vector<std::string> EineKopieJeDrucker(const std::vector<std::string>& Drucker);
