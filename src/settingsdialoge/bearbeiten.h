#pragma once
// Editing the settings through the settings dialog: the store's values into the dialog, the
// stored printer list checked against the installed printers, and on OK the values back into
// the store and the whole file saved. The store itself stays free of widgets, so this flow
// lives beside the dialogs.

#include "tdruckerhinzufdialog.h"

#include <QStringList>
#include <functional>
#include <string>
#include <vector>

class QWidget;
class TEinstellungen;
class TMelder;

// The dialogs' view of a printing system's list of installed printers (Windows-1252 names in
// the order of their indices, as TDrucksystem::Drucker gives them), asked afresh at each call.
// The window hands over its printing system this way, so the dialogs need none of their own.
TDruckerQuelle DruckerQuelle(std::function<std::vector<std::string>()> Drucker);

// Drucker: the installed printers as they are at each call (DruckerQuelle); Melder: the
// operator report for a corrupt printer list; Eltern: the dialog's owner. Errors other than a
// corrupt printer list leave it as exceptions. A store whose file was not read completely is
// only shown, with a notice why, and never saved. With /setup, a corrupt list keeps only the
// entries found by their recorded queue names; with no printers at all, nothing is cleared.
// The dialog opens on a copy and this returns at once, so that nothing waits in a loop of its
// own on the window's thread; when the dialog closes, Fertig gets the copy as it now stands
// (saved after OK). A save that fails is reported through Melder, and Fertig is not called.
using TBearbeitet = std::function<void(TEinstellungen Einstellungen)>;
void Bearbeiten(const TEinstellungen& Einstellungen, TMelder& Melder, const TDruckerQuelle& Drucker,
                QWidget* Eltern, TBearbeitet Fertig);
