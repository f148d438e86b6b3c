// Renders every dialog of the program into PNG files of a directory, to look at them
// beside their design: melvorad-dialogbilder DIRECTORY.

#include "common/melder.h"
#include "common/text.h"
#include "entry/tdepeschedialog.h"
#include "settings/teinstellungen.h"
#include "settingsdialoge/tdruckerhinzufdialog.h"
#include "settingsdialoge/teinstellungendialog.h"
#include "ui/taboutform.h"
#include "ui/twartenform.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QWidget>
#include <cstdio>

namespace {

// Swallows messages, so that no message sent through it can hold up a run that only makes
// pictures.
class TStumm : public TMelder {
public:
    void Melden(const std::string&) override {}
};

// Handles the pending events between show and grab, so that the layout has settled before the
// picture is taken. Hiding the window again lets the caller change it and save it once more under
// another name. Returns false when the file cannot be written, for example because the directory
// does not exist.
bool Speichern(QWidget& Fenster, const QString& Verzeichnis, const char* Name)
{
    Fenster.show();
    QApplication::processEvents();
    const bool gut = Fenster.grab().save(Verzeichnis + "/" + Name + ".png");
    Fenster.hide();
    return gut;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName("QMX2");
    if (argc < 2) {
        std::fprintf(stderr, "Aufruf: melvorad-dialogbilder VERZEICHNIS\n");
        return 2;
    }
    const QString ziel = QString::fromLocal8Bit(argv[1]);
    // Fixed names keep the pictures independent of the printers on the machine.
    const TDruckerQuelle drucker = [] { return QStringList{"Buero", "Halle_Laser", "Wache"}; };
    // Gathered with &=, which does not short-circuit: after a failed picture the others are still
    // made, and the exit status is 1 at the end.
    bool gut = true;

    // Declared before the dialog that refers to it, and so destroyed after it; the same holds for
    // the keyword table below.
    TStumm melder;
    QTemporaryDir tabelle;
    QFile datei(tabelle.filePath("StichwortInfo.txt"));
    datei.open(QIODevice::WriteOnly);
    datei.write("B 1;Kleinbrand;LF;01\r\n"
                "B 3;Brand in Gewerbebetrieb, Atemschutz und Drehleiter mitnehmen;LF DLK;03\r\n");
    // Closing flushes the buffered rows; the table is read from this file by its path right after.
    datei.close();
    const TStichwortInfo stichworte(TEinstellungen(tabelle.path().toStdString() + "/"));
    TDepescheDialog depesche(melder, nullptr);
    depesche.StichwortInfo = &stichworte;
    depesche.Vorbereiten();
    // Picks the row with the long text, to show how the dialog copes with it.
    depesche.StichwortComboBox->setEditText("B 3");
    depesche.StrasseEdit->setText(AnsiZuQString(u8"Hauptstraße 5"_ansi));
    gut &= Speichern(depesche, ziel, "depesche");

    TEinstellungenDialog einstellungen(drucker, nullptr);
    einstellungen.SetzeFeuerwehr("Wendborg");
    einstellungen.SetzeDrucker({"0=1", "2=2"});
    einstellungen.SetzeEingang(1);
    einstellungen.SetzeAusgang(2);
    einstellungen.SetzeConnectTimeout(0);
    einstellungen.SetzeKarteAn(true);
    gut &= Speichern(einstellungen, ziel, "einstellungen");
    // The same dialog is used for three pictures in turn: editable, locked, and locked with the
    // hint. The controls are not enabled again, so the order of these steps decides what each
    // picture shows.
    for (QWidget* control : einstellungen.Bearbeitbare())
        control->setEnabled(false);
    gut &= Speichern(einstellungen, ziel, "einstellungen_gesperrt");
    einstellungen.ZeigeHinweis(
        u8"/opt/melvorad/Einstellungen.ini wurde beim Start nicht "
        u8"vollständig gelesen: ERangeError: \"Fehler bei "
        u8"Bereichsprüfung\". Speichern würde die Werte hinter dem Fehler und die Drucker löschen; "
        u8"darum lassen sich die Einstellungen nur ansehen. Bitte die "
        u8"Datei von Hand berichtigen und das Programm neu starten."_ansi);
    gut &= Speichern(einstellungen, ziel, "einstellungen_unvollstaendig");

    TDruckerHinzufDialog hinzu(drucker, nullptr);
    gut &= Speichern(hinzu, ziel, "drucker_hinzufuegen");

    TAboutForm info(nullptr);
    info.Vorbereiten(u8"Melvorad\r\n\r\nSoftware zum automatischen Auswerten der digitalen "
                     u8"Einsatzdepeschen\r\n\r\nEntwickelt für die freiwillige Feuerwehr "
                     u8"Wendborg"_ansi,
                     QPixmap());
    gut &= Speichern(info, ziel, "info");

    TWartenForm warten(nullptr);
    warten.NummerSetzen(4711);
    gut &= Speichern(warten, ziel, "warten");
    return gut ? 0 : 1;
}
