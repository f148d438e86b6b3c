#pragma once
// Editing the settings through the settings dialog: the store's values into the dialog, the
// stored printer list checked against the installed printers, and on OK the values back into
// the store and the whole file saved. The store itself stays free of widgets, so this flow
// lives beside the dialogs.

#include <QStringList>

class QWidget;
class TEinstellungen;
class TMelder;

// Drucker: the installed printers (QPrinterInfo::availablePrinterNames(), in that order);
// Melder: the operator report for a corrupt printer list; Eltern: the dialog's owner.
// Errors other than a corrupt printer list leave it as exceptions. A store whose file was not
// read completely is only shown, with a notice why, and never saved.
void Bearbeiten(TEinstellungen& Einstellungen, TMelder& Melder, const QStringList& Drucker,
                QWidget* Eltern);
