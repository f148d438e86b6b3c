#pragma once
// What will keep an alarm from working, looked for once at start: a missing input or output
// device, no printer or a missing one, a missing table, a program directory that takes no
// files or has little room left, a locale that does not name the months in German. The program
// reports each finding in its event log; the check tool lists them with the findings in the files.

#include "reference/referenzpruefung.h"

#include <string>
#include <vector>

class TEinstellungen;
class TMelder;

// Whether the program directory's disk has less than MindestFreiMB free (a finding then).
std::vector<TBefund> PlatzPruefen(const TEinstellungen& Einstellungen);

// Devices, whether any printer is entered, the program directory, its free space and the
// locale: what the check of the settings file does not see.
std::vector<TBefund> UmgebungPruefen(const TEinstellungen& Einstellungen);

// Everything: the above, the entered printers against the installed ones (Installiert, in
// the system's order), and the two tables.
std::vector<TBefund> StartPruefen(const TEinstellungen& Einstellungen,
                                  const std::vector<std::string>& Installiert);

// The same when the printing system gave no list in time (null): the printers are not
// checked, and a finding says so.
std::vector<TBefund> StartPruefen(const TEinstellungen& Einstellungen,
                                  const std::vector<std::string>* Installiert);

// One report per finding, each beginning with "Startprüfung: "; nothing without settings.
void StartPruefungMelden(const TEinstellungen* Einstellungen, TMelder& Melder);
void StartPruefungMelden(const std::vector<TBefund>& Befunde, TMelder& Melder);
