/*
 * Runs the modal settings dialog: fills it from the store and, once accepted, writes the fields
 * back and saves. Printers go in through DruckerUebernehmen, which handles a corrupt list; port
 * numbers come back through ComNummer, which can raise. Cancelling takes nothing over from the
 * dialog, but a corrupt printer list may have been cleared and saved by then.
 */
#include "bearbeiten.h"

#include "common/melder.h"
#include "teinstellungen.h"
#include "teinstellungendialog.h"
#include "verzeichnisanzeige.h"

#include <memory>

namespace {

constexpr const char* DruckerFehlerText =
    "Fehler beim Einlesen der Drucker aus Einstellungs-Datei: ";
// The escape ends at the "s", which is no hex digit; a letter from a to f there would be read as
// part of it.
constexpr const char* DruckerGeloeschtText = "Drucker-Einstellungen wurden gel\xF6scht!";

void DruckerUebernehmen(TEinstellungenDialog& Dialog, TEinstellungen& Einstellungen,
                        TMelder& Melder)
{
    try {
        Dialog.SetzeDrucker(Einstellungen.Drucker);
    } catch (const EDruckerKorrupt& E) {
        // A locked store is neither changed nor saved, so the corrupt list is only reported.
        if (Einstellungen.Gesperrt) {
            Melder.Melden(DruckerFehlerText + E.Message());
            return;
        }
        Einstellungen.Drucker.clear();
        Einstellungen.Speichern();
        Melder.Melden(DruckerFehlerText + E.Message() + "\r\n" + DruckerGeloeschtText);
    }
}

std::uint16_t ComNummer(std::int32_t Wert)
{
    // Checked before narrowing, as the cast would wrap: 65536 to 0, -1 to 65535.
    if (Wert < 0 || Wert > 65535)
        throw ERangeError();
    return std::uint16_t(Wert);
}

void Zurueckschreiben(const TEinstellungenDialog& Dialog, TEinstellungen& Einstellungen)
{
    // Both numbers are checked before anything is taken over, so a number out of range
    // leaves the store as it was instead of half edited.
    const std::uint16_t ausgang = ComNummer(Dialog.Ausgang());
    const std::uint16_t eingang = ComNummer(Dialog.Eingang());
    Einstellungen.Feuerwehr = Dialog.Feuerwehr();
    Einstellungen.Drucker = Dialog.Drucker();
    Einstellungen.Ausgang.ComNumber = ausgang;
    Einstellungen.Eingang.ComNumber = eingang;
    Einstellungen.ConnectTimeout = Dialog.ConnectTimeout();
    Einstellungen.GoogleMap = Dialog.GoogleMap();
    Einstellungen.Speichern();
}

} // namespace

void Bearbeiten(TEinstellungen& Einstellungen, TMelder& Melder, const QStringList& Drucker,
                QWidget* Eltern)
{
    const auto dialog = std::make_unique<TEinstellungenDialog>(Drucker, Eltern);
    dialog->SetzeFeuerwehr(Einstellungen.Feuerwehr);
    DruckerUebernehmen(*dialog, Einstellungen, Melder);
    dialog->SetzeEingang(Einstellungen.Eingang.ComNumber);
    dialog->SetzeAusgang(Einstellungen.Ausgang.ComNumber);
    dialog->SetzeConnectTimeout(Einstellungen.ConnectTimeout);
    dialog->SetzeGoogleMap(Einstellungen.GoogleMap);
    // Keeps the path up to and including the last slash: "/a/b.ini" gives "/a/". Without a slash
    // npos + 1 wraps to 0 and the text is empty.
    VerzeichnisZeigen(*dialog,
                      Einstellungen.IniDatei.substr(0, Einstellungen.IniDatei.rfind('/') + 1));
    if (Einstellungen.Gesperrt)
        for (QWidget* control : dialog->Bearbeitbare())
            control->setEnabled(false);
    if (dialog->exec() != QDialog::Accepted)
        return;
    Zurueckschreiben(*dialog, Einstellungen);
}
