#include "bearbeiten.h"

#include "common/melder.h"
#include "teinstellungen.h"
#include "teinstellungendialog.h"

#include <memory>

namespace {

constexpr const char* DruckerFehlerText =
    "Fehler beim Einlesen der Drucker aus Einstellungs-Datei: ";
constexpr const char* DruckerGeloeschtText = "Drucker-Einstellungen wurden gel\xF6scht!";

// Why a store that was not read completely can only be viewed, and what the administrator
// does about it.
std::string NurAnsehenText(const TEinstellungen& Einstellungen)
{
    return Einstellungen.IniDatei +
           " wurde beim Start nicht vollst\xE4ndig gelesen: " + Einstellungen.Ladefehler() +
           ". Speichern w\xFCrde die Werte hinter dem Fehler und die Drucker l\xF6schen; "
           "darum lassen sich die Einstellungen nur ansehen. Bitte die Datei von Hand "
           "berichtigen und das Programm neu starten.";
}

// Locked without "/setup", and also when the file was not read to its end.
bool NurAnsehen(const TEinstellungen& Einstellungen)
{
    return Einstellungen.Gesperrt || !Einstellungen.Ladefehler().empty();
}

void DruckerUebernehmen(TEinstellungenDialog& Dialog, TEinstellungen& Einstellungen,
                        TMelder& Melder)
{
    try {
        Dialog.SetzeDrucker(Einstellungen.Drucker);
    } catch (const EDruckerKorrupt& E) {
        if (NurAnsehen(Einstellungen)) {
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
    if (NurAnsehen(Einstellungen))
        for (QWidget* control : dialog->Bearbeitbare())
            control->setEnabled(false);
    if (!Einstellungen.Ladefehler().empty())
        dialog->ZeigeHinweis(NurAnsehenText(Einstellungen));
    if (dialog->exec() != QDialog::Accepted)
        return;
    Zurueckschreiben(*dialog, Einstellungen);
}
