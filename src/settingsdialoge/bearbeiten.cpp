#include "bearbeiten.h"

#include "common/melder.h"
#include "common/text.h"
#include "settings/teinstellungen.h"
#include "teinstellungendialog.h"
#include "verzeichnisanzeige.h"

#include <memory>

namespace {

constexpr const char* DruckerFehlerText =
    "Fehler beim Einlesen der Drucker aus Einstellungs-Datei: ";
constexpr TAnsi DruckerGeloeschtText = u8"Drucker-Einstellungen wurden gelöscht!"_ansi;
constexpr const char* KeineDruckerText =
    "Keine Drucker gefunden: CUPS nicht erreichbar oder keine Warteschlange eingerichtet - die "
    "Druckerliste bleibt, wie sie ist";

// "... bis auf die Drucker, deren Warteschlange noch besteht: Buero, Halle"
std::string TeilsGeloeschtText(const std::vector<std::string>& Namen)
{
    std::string text = u8"Drucker-Einstellungen wurden gelöscht bis auf die Drucker, deren "
                       u8"Warteschlange noch besteht: "_ansi;
    for (std::size_t i = 0; i < Namen.size(); ++i)
        text += (i ? ", " : "") + Namen[i];
    return text;
}

// Why a store that was not read completely can only be viewed, and what the administrator
// does about it.
std::string NurAnsehenText(const TEinstellungen& Einstellungen)
{
    return PfadText(Einstellungen.IniDatei) +
           u8" wurde beim Start nicht vollständig gelesen: "_ansi + Einstellungen.Ladefehler() +
           u8". Speichern würde die Werte hinter dem Fehler und die Drucker löschen; "
           u8"darum lassen sich die Einstellungen nur ansehen. Bitte die Datei von Hand "
           u8"berichtigen und das Programm neu starten."_ansi;
}

// Locked without "/setup", and also when the file was not read to its end.
bool NurAnsehen(const TEinstellungen& Einstellungen)
{
    return Einstellungen.Gesperrt || !Einstellungen.Ladefehler().empty();
}

// A corrupt list under /setup: the entries found by their queue's name stay (at the index
// where the queue stands now), every other one goes, and the file is saved at once.
void DruckerBereinigen(TEinstellungenDialog& Dialog, TEinstellungen& Einstellungen, TMelder& Melder,
                       const std::string& Fehler)
{
    const TDruckerAbgleich abgleich =
        DruckerAbgleichen(Einstellungen.Drucker, Einstellungen.DruckerNamen, Dialog.Installiert());
    std::vector<std::string> drucker, namen;
    for (std::size_t i = 0; i < abgleich.Drucker.size(); ++i)
        if (abgleich.NachName[i]) {
            drucker.push_back(abgleich.Drucker[i]);
            namen.push_back(abgleich.Namen[i]);
        }
    Einstellungen.Drucker = drucker;
    Einstellungen.DruckerNamen = namen;
    Einstellungen.Speichern();
    Dialog.SetzeDrucker(drucker, namen);
    Melder.Melden(DruckerFehlerText + Fehler + "\r\n" +
                  (namen.empty() ? DruckerGeloeschtText : TeilsGeloeschtText(namen)));
}

void DruckerUebernehmen(TEinstellungenDialog& Dialog, TEinstellungen& Einstellungen,
                        TMelder& Melder)
{
    // CUPS down or not set up yet: there is nothing to check the list against, and clearing it
    // would cost every printer the moment CUPS is back.
    if (Dialog.Installiert().isEmpty() && !Einstellungen.Drucker.empty()) {
        Dialog.SetzeDruckerUngeprueft(Einstellungen.Drucker, Einstellungen.DruckerNamen);
        Melder.Melden(KeineDruckerText);
        return;
    }
    try {
        Dialog.SetzeDrucker(Einstellungen.Drucker, Einstellungen.DruckerNamen);
    } catch (const EDruckerKorrupt& E) {
        if (NurAnsehen(Einstellungen))
            Melder.Melden(DruckerFehlerText + E.Message());
        else
            DruckerBereinigen(Dialog, Einstellungen, Melder, E.Message());
    }
}

void Zurueckschreiben(const TEinstellungenDialog& Dialog, TEinstellungen& Einstellungen)
{
    // Both numbers are checked before anything is taken over, so a number out of range
    // leaves the store as it was instead of half edited.
    const std::uint16_t ausgang = TLeitungsEinstellung::Wort(Dialog.Ausgang());
    const std::uint16_t eingang = TLeitungsEinstellung::Wort(Dialog.Eingang());
    Einstellungen.Feuerwehr = Dialog.Feuerwehr();
    Einstellungen.Drucker = Dialog.Drucker();
    Einstellungen.DruckerNamen = Dialog.DruckerNamen();
    Einstellungen.Ausgang.ComNumber = ausgang;
    Einstellungen.Eingang.ComNumber = eingang;
    Einstellungen.ConnectTimeout = Dialog.ConnectTimeout();
    Einstellungen.KarteAn = Dialog.KarteAn();
    Einstellungen.Speichern();
}

} // namespace

TDruckerQuelle DruckerQuelle(std::function<std::vector<std::string>()> Drucker)
{
    return [Drucker = std::move(Drucker)] {
        QStringList namen;
        for (const std::string& name : Drucker())
            namen.push_back(AnsiZuQString(name));
        return namen;
    };
}

void Bearbeiten(const TEinstellungen& Einstellungen, TMelder& Melder, const TDruckerQuelle& Drucker,
                QWidget* Eltern, TBearbeitet Fertig)
{
    auto dialog = std::make_unique<TEinstellungenDialog>(Drucker, Eltern);
    auto kopie = std::make_shared<TEinstellungen>(Einstellungen);
    dialog->SetzeFeuerwehr(kopie->Feuerwehr);
    DruckerUebernehmen(*dialog, *kopie, Melder);
    dialog->SetzeEingang(kopie->Eingang.ComNumber);
    dialog->SetzeAusgang(kopie->Ausgang.ComNumber);
    dialog->SetzeConnectTimeout(kopie->ConnectTimeout);
    dialog->SetzeKarteAn(kopie->KarteAn);
    VerzeichnisZeigen(*dialog, kopie->Verzeichnis());
    GeraeteZeigen(*dialog, kopie->Eingang.Geraet, kopie->Ausgang.Geraet);
    if (NurAnsehen(*kopie))
        for (QWidget* control : dialog->Bearbeitbare())
            control->setEnabled(false);
    if (!kopie->Ladefehler().empty())
        dialog->ZeigeHinweis(NurAnsehenText(*kopie));
    TEinstellungenDialog* offen = dialog.release();
    offen->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(offen, &QDialog::finished, offen,
                     [offen, kopie, &Melder, Fertig = std::move(Fertig)](int Ergebnis) {
                         try {
                             if (Ergebnis == QDialog::Accepted)
                                 Zurueckschreiben(*offen, *kopie);
                         } catch (const std::exception& E) {
                             Melder.FehlerMelden(E);
                             return;
                         }
                         if (Fertig)
                             Fertig(std::move(*kopie));
                     });
    offen->open();
}
