#pragma once
// The program's one window: it makes and owns every part at start-up, wires the input line
// to the receiving dispatch record, hands each completed dispatch to the evaluation, shows
// the last page, reports to the operator in the status line and takes everything down at
// the end.

#include "common/melder.h"
#include "mqtt/tdoppelfilter.h"
#include "tprogrammteile.h"

#include <QMainWindow>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QAction;
class QLabel;
class QMenu;
class QMessageBox;
class TAuswertung;
class TMonitorAnschluss;
class TMqttAnschluss;
struct TAutor;
class TDrucksystem;
class TDruckerWache;
class TFensterLage;
class TSeitenAnsicht;
class TArchivPflege;
class TTabellenWache;

class TMainForm : public QMainWindow, public TMelder {
    // Of the settings, reported once the window's start-up steps run; declared before the
    // parts that are made with it.
    std::exception_ptr m_ladefehler;

public:
    // Drucksystem is not owned; the program passes the station's CUPS printers.
    explicit TMainForm(TDrucksystem& Drucksystem);
    ~TMainForm() override;

    // The start-up steps, in their order. A step that fails is reported and the later ones
    // still run, so the program receives and evaluates with whatever could be made.
    void FormCreate(int Argc, const char* const* Argv);

    // Event log, beep, the logged text in bold in the status line. A report that cannot be
    // logged still reaches the status line and standard error.
    void Melden(const std::string& Text) override;

    // Closes without the close question (a service stop, a logout); the close handler runs.
    void OhneFrageSchliessen();

    void aktDepescheDepescheKomplett(TDepesche& Sender);
    // A telegram from the message broker (its bytes, with or without the closing NUL): it
    // takes the road of one completed on the input line, from the record to the log line.
    void TelegrammEinspeisen(const std::string& Telegramm);

    // Settings saved while the program runs (the settings dialog, the set-up assistant) and
    // what comes of taking them over: empty once they are in force, else why not.
    using TUebernommen = std::function<void(const std::string& Fehler)>;
    // Takes Neu over as the program's settings once no evaluation runs and no telegram is
    // half received, so that an alarm under way finishes with the settings it began with;
    // alarms that come meanwhile are evaluated as always. Then every part whose settings
    // changed is made anew as at the start: the lines, the monitor, MQTT, the printer watch;
    // printers and map are read by each evaluation anyway. Danach runs once that is done.
    void EinstellungenUebernehmen(TEinstellungen Neu, TUebernommen Danach = {});
    // The settings file read again and taken over so; a file that cannot be read completely
    // keeps the settings the program has, with the report and Danach given the reason.
    void EinstellungenNeuLesen(TUebernommen Danach = {});

    // The receiving record, which the line feeds; renewed for every telegram. Ends after the
    // line.
    std::unique_ptr<TDepesche> aktDepesche;
    // Made with the window and ended in its destructor, while the window is whole: the parts
    // report to it while they end.
    std::unique_ptr<TProgrammTeile> Teile;
    TAlarmNabe& Alarme;
    TEinstellungen& Einstellungen;
    TFehlerLog& FehlerLog;
    THistorie& Historie;
    TTabellen& Tabellen;
    TLeitungen& Leitungen;

    TSeitenAnsicht* ScrollBox = nullptr;
    QLabel* StatusText = nullptr; // a TStatusZeile
    TFensterLage* Lage = nullptr; // notice, cover and dialogs aside; owned by the window
    // Declared in the reverse of the order the destructor ends them in.
    // The telegrams seen on the line and from the broker, kept here where both roads meet, so
    // that MQTT made anew for changed settings still knows them.
    TDoppelFilter Doppelt;
    std::unique_ptr<TMqttAnschluss> Mqtt;       // none while the settings keep it off
    std::unique_ptr<TMonitorAnschluss> Monitor; // likewise
    std::unique_ptr<TAuswertung> Auswertung;
    // Reads a reference file again when it changes on disk.
    std::unique_ptr<TTabellenWache> TabellenWache;
    // Keeps the archive within ArchivTage and ArchivMB; none while it has no bound.
    std::unique_ptr<TArchivPflege> ArchivPflege;
    std::unique_ptr<TDruckerWache> DruckerWache;

    QAction* EinstellungenMenu = nullptr;
    QAction* AssistentMenu = nullptr;
    QAction* BeendenMenu = nullptr;
    QAction* DepescheDialogMenu = nullptr;
    QAction* NochmalMenu = nullptr;
    QAction* AnsichtFensterMenu = nullptr;
    QAction* AnsichtKleinerMenu = nullptr;
    QAction* AnsichtOriginalMenu = nullptr;
    QAction* AnsichtGroesserMenu = nullptr;
    QAction* InfoMenu = nullptr;
    QAction* AnleitungMenu = nullptr;

protected:
    void closeEvent(QCloseEvent* Ereignis) override;
    bool eventFilter(QObject* Objekt, QEvent* Ereignis) override;

private:
    void MenueAnlegen();
    QAction* Eintrag(QMenu* Menue, const char* Text, Qt::Key Taste, void (TMainForm::*Aktion)());
    void StatusZeigen(const QString& Text, bool Fett);
    void Schritt(void (TMainForm::*Schritt)());
    void TabellenLaden();
    void Willkommen();
    void EingangStarten();
    void AusgangStarten();
    void MonitorStarten();
    void MqttStarten();
    void DruckerWacheStarten();
    bool UebernahmeMoeglich() const;
    void UebernahmeVersuchen();
    void Uebernehmen();
    void NeueEmpfangsDepesche();
    bool VomBrokerSchon(const std::string& Telegramm);
    void FormClose();
    // Opens the close question and returns at once; "Ja" closes the window.
    void SchliessenFragen();
    void AuswertungRuht();

    void EinstellungenMenuClick();
    void AssistentMenuClick();
    void BeendenMenuClick() { close(); }
    void DepescheDialogMenuClick();
    void NochmalMenuClick();
    void InfoMenuClick();
    void AnleitungMenuClick() {}

    TDrucksystem& m_drucksystem;
    bool m_ohneFrage = false;
    bool m_schliessenAngefragt = false;
    bool m_schliessenBestaetigt = false; // the close question was answered yes
    bool m_geschlossen = false;
    QMessageBox* m_frage = nullptr; // the close question while it is open
    // Settings waiting to be taken over, and who waits for them.
    std::optional<TEinstellungen> m_neueEinstellungen;
    std::vector<TUebernommen> m_uebernahmeDanach;
    bool m_uebernahmeGeplant = false;
};

// The lines of the welcome page; the author's web address stands among them when there is one.
std::vector<std::string> WillkommenZeilen(const TAutor& Autor);
