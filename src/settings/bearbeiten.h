#pragma once
// Editing the settings through the settings dialog: the store's values into the dialog, the
// stored printer list checked against the installed printers, and on OK the values back into
// the store and the whole file saved. The store itself stays free of widgets, so this flow
// lives beside the dialogs.

#include "tdruckerhinzufdialog.h"

#include <QStringList>

class QWidget;
class TEinstellungen;
class TMelder;

// The installed printers now: QPrinterInfo::availablePrinterNames(), in that order.
QStringList InstallierteDrucker();

// Drucker: the installed printers as they are at each call (InstallierteDrucker); Melder: the
// operator report for a corrupt printer list; Eltern: the dialog's owner. Errors other than a
// corrupt printer list leave it as exceptions. A store whose file was not read completely is
// only shown, with a notice why, and never saved. With /setup, a corrupt list keeps only the
// entries found by their recorded queue names; with no printers at all, nothing is cleared.
void Bearbeiten(TEinstellungen& Einstellungen, TMelder& Melder, const TDruckerQuelle& Drucker,
                QWidget* Eltern);
