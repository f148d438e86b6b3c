#pragma once
// The set-up assistant: a station set up page by page without the handbook, from the station's
// names to the first test alarm. It writes "Einstellungen.ini" (and the broker's password file)
// itself, keeping every key and comment it does not manage; it opens modeless-modal
// (QDialog::open), so the window's event loop and with it every alarm goes on while it is
// shown. Lives on the user-interface thread.

#include "einrichtungsdatei.h"
#include "settingsdialoge/tdruckerhinzufdialog.h"

#include <QWizard>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class TAlarmNabe;
struct TAlarm;
class TDepesche;
class TStationSeite;
class TEingangSeite;
class TAusgangSeite;
class TDruckerSeite;
class TKarteSeite;
class TMonitorSeite;
class TMqttSeite;
class TZusammenfassungSeite;
class TProbeSeite;

// What the assistant gets from the program around it.
struct TAssistentTeile {
    std::filesystem::path IniDatei; // the file it reads and writes
    TDruckerQuelle Drucker;         // the installed printers, asked afresh
    std::vector<std::string> Orte;  // the place table's towns (Windows-1252)
    std::string ProbeCode;          // the test keyword's output code; empty: none in the table
    // The station's manual-dispatch path and the unit the running program counts as its own;
    // without it no test alarm is offered.
    std::function<void(std::unique_ptr<TDepesche>)> Einreihen;
    std::string LaufendeEinheit;
    int LaufenderMonitor = 0; // the port the running program's monitor listens on; 0: none
    // The program's event log, where the test alarm's failures have their reasons.
    std::filesystem::path Protokoll;
    TAlarmNabe* Alarme = nullptr; // every finished alarm; not owned, may be null
    // The running program takes the written file over; Danach gets, once it has (at once, or
    // after the alarm under way), an empty text or why not, and the unit it now counts as its
    // own. None: the file counts from the next start.
    using TUebernommen = std::function<void(const std::string& Fehler, const std::string& Einheit)>;
    std::function<void(TUebernommen Danach)> Uebernehmen;
    // Whether the broker acknowledged the station's own message of a finished alarm.
    std::function<bool(const std::shared_ptr<const TAlarm>&)> MqttZugestellt;
};

// The keyword of the test alarm, as the sample keyword table has it.
inline constexpr const char* ProbeStichwort = "Probealarm";

// A test alarm as the entry dialog makes one: typed by hand, stamped now.
std::unique_ptr<TDepesche> ProbeDepesche(const std::string& Einheit, const std::string& Strasse,
                                         const std::string& Ort);

class TAssistent : public QWizard {
public:
    enum TSeiten {
        SeiteStation,
        SeiteEingang,
        SeiteAusgang,
        SeiteDrucker,
        SeiteKarte,
        SeiteMonitor,
        SeiteMqtt,
        SeiteZusammenfassung,
        SeiteProbe
    };
    explicit TAssistent(TAssistentTeile Teile, QWidget* Eltern = nullptr);
    ~TAssistent() override;

    // What the pages would write now.
    TEinrichtung Einrichtung() const;
    // Writes the file and the password file; raises as they do.
    void Schreiben();
    const TAssistentTeile& Teile() const { return m_teile; }
    bool Geschrieben() const { return m_geschrieben; }

    TStationSeite* Station = nullptr;
    TEingangSeite* Eingang = nullptr;
    TAusgangSeite* Ausgang = nullptr;
    TDruckerSeite* Drucker = nullptr;
    TKarteSeite* Karte = nullptr;
    TMonitorSeite* MonitorSeite = nullptr;
    TMqttSeite* MqttSeite = nullptr;
    TZusammenfassungSeite* Zusammenfassung = nullptr;
    TProbeSeite* Probe = nullptr;

private:
    TAssistentTeile m_teile;
    int m_abo = 0;
    bool m_geschrieben = false;
};

class TZusammenfassungSeite : public QWizardPage {
public:
    explicit TZusammenfassungSeite(TAssistent& Assistent);
    void initializePage() override;
    bool validatePage() override; // writes

    QLabel* DateiLabel = nullptr;
    QPlainTextEdit* AltAnsicht = nullptr;
    QPlainTextEdit* NeuAnsicht = nullptr;

private:
    TAssistent& m_assistent;
};

class TProbeSeite : public QWizardPage {
public:
    explicit TProbeSeite(TAssistent& Assistent);
    ~TProbeSeite() override;
    void initializePage() override;
    // An alarm the program finished while the page waits for its test alarm.
    void AlarmFertig(const std::shared_ptr<const TAlarm>& Alarm);
    // The running program was asked to take the written file over, and has (Fehler empty) or
    // could not.
    void UebernahmeWartet();
    void Uebernommen(const std::string& Fehler, const std::string& Einheit);

    QLineEdit* StrasseEdit = nullptr;
    QLineEdit* OrtEdit = nullptr;
    QPushButton* ProbeBtn = nullptr;
    QLabel* HinweisLabel = nullptr;
    QLabel* ListeLabel = nullptr; // the checklist

private:
    struct TPunkt {
        TPunkt(QString T, int S = 0, QString G = {})
            : Text(std::move(T)), Stand(S), Grund(std::move(G))
        {
        }
        QString Text;
        int Stand = 0; // 0 open, 1 done, -1 failed
        QString Grund; // why it failed, shown beside it
    };
    void Ausloesen();
    void DruckerNachsehen();
    struct TGefunden {
        bool Da = false;    // the queue has the test alarm's job
        std::string Fehler; // CUPS could not be asked (Windows-1252)
    };
    void DruckerGesehen(const std::vector<TGefunden>& Gefunden);
    void MqttNachsehen();
    void GruendeNachlesen();
    void HinweisZeigen();
    void Zeigen();

    enum class TUebernahme { Keine, Wartet, Gilt, Gescheitert };
    TUebernahme m_uebernahme = TUebernahme::Keine;
    QString m_uebernahmeFehler;
    std::string m_einheit;                 // the unit the running program counts as its own
    std::shared_ptr<const TAlarm> m_probe; // the finished test alarm, while MQTT is looked at
    std::size_t m_mqttPunkt = 0;           // its checklist item; 0 for none
    int m_mqttRunden = 0;
    TAssistent& m_assistent;
    std::vector<TPunkt> m_punkte;
    std::vector<std::string> m_drucker; // queues whose job is still looked for
    std::size_t m_druckerAnfang = 0;    // their first checklist item
    long long m_ausgeloest = 0;         // seconds since the epoch, 0 before the test
    std::string m_ausgeloestLog;        // that moment as the event log writes it
    int m_runden = 0;
    bool m_wartet = false;
    std::shared_ptr<bool> m_lebt = std::make_shared<bool>(true);
};
