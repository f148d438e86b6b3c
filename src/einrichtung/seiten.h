#pragma once
// The pages of the set-up assistant. Each shows what it found, takes its values from the
// settings file when there is one, can be skipped (its "Seite überspringen" writes nothing of
// it) and adds what it manages to the TEinrichtung the summary writes. All of them live on the
// user-interface thread; anything that could take long (a printer, a broker) runs elsewhere and
// reports back there.

#include "einrichtungsdatei.h"
#include "geraete.h"
#include "settingsdialoge/tdruckerhinzufdialog.h"
#include "verbindungstest.h"

#include <QWizardPage>
#include <array>
#include <memory>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QSerialPort;
class QSpinBox;
class QTableWidget;
class QVBoxLayout;
class TProfilDatei;

// A field's text as the settings file holds it: Windows-1252, without blanks at its ends.
std::string FeldWert(const QString& Text);

class TSeite : public QWizardPage {
public:
    TSeite(const QString& Titel, const QString& Text);
    // Reads the page's values from the file (an empty one for a new file).
    virtual void Laden(const TProfilDatei& Ini) = 0;
    // Adds the page's values, unless it is skipped.
    void Beitragen(TEinrichtung& Einrichtung) const;

    QCheckBox* UeberspringenChkBox = nullptr;

protected:
    virtual void Eintragen(TEinrichtung& Einrichtung) const = 0;
    QVBoxLayout* Inhalt = nullptr; // the page's own controls go here, above the skip box
};

class TStationSeite : public TSeite {
public:
    explicit TStationSeite(const std::vector<std::string>& Orte);
    void Laden(const TProfilDatei& Ini) override;
    // A telegram of the control centre came (on the program's line or in the live view).
    void TelegrammGesehen(const std::string& Einheit);
    // The brigade's name the file will hold (Windows-1252).
    std::string Feuerwehr() const;

    QLineEdit* FeuerwehrEdit = nullptr;
    QLineEdit* EinheitEdit = nullptr;
    QComboBox* HeimatortBox = nullptr;
    QLineEdit* RueckspracheEdit = nullptr;
    // Beside each field the program prefilled with its own default (another brigade's value):
    // shown while the field still holds it.
    QLabel* EinheitVorgabe = nullptr;
    QLabel* HeimatortVorgabe = nullptr;
    QLabel* RueckspracheVorgabe = nullptr;
    QLabel* WarteLabel = nullptr;
    QPushButton* UebernehmenBtn = nullptr;

protected:
    void Eintragen(TEinrichtung& Einrichtung) const override;

private:
    void VorgabenZeigen();
    std::string m_gesehen;        // the unit of the last telegram seen, Windows-1252
    std::string m_dateiFeuerwehr; // the name the file has
    // Unit, home town, call-back: the file leaves them to the built-in defaults.
    std::array<bool, 3> m_vorgabe{true, true, true};
};

// A device box: the serial devices found, editable for a path of one's own, with the notice
// of a device the user may not open.
struct TGeraeteWahl {
    QComboBox* Box = nullptr;
    QLabel* Hinweis = nullptr;
    std::vector<TGeraet> Geraete;
    void Fuellen(QWidget* Eltern, QVBoxLayout* Layout, const QString& Text);
    void Pruefen();
    std::string Pfad() const; // UTF-8
};

class TEingangSeite : public TSeite {
public:
    // Telegramm: called with the unit of every complete telegram the live view sees.
    explicit TEingangSeite(std::function<void(const std::string&)> Telegramm);
    ~TEingangSeite() override;
    void Laden(const TProfilDatei& Ini) override;
    void cleanupPage() override;
    bool validatePage() override;

    TGeraeteWahl Geraet;
    QComboBox* BaudBox = nullptr;
    QSpinBox* DataBitsBox = nullptr;
    QComboBox* ParityBox = nullptr;
    QSpinBox* StopBitsBox = nullptr;
    QPushButton* MithoerenBtn = nullptr;
    QPlainTextEdit* TextAnsicht = nullptr;
    QPlainTextEdit* HexAnsicht = nullptr;
    QLabel* TelegrammLabel = nullptr;

protected:
    void Eintragen(TEinrichtung& Einrichtung) const override;

private:
    void Mithoeren();
    void Lesen();
    void Telegramm(const std::string& Text);

    std::function<void(const std::string&)> m_telegramm;
    std::unique_ptr<QSerialPort> m_port;
    std::string m_puffer;
};

class TAusgangSeite : public TSeite {
public:
    // Befehl: the bytes the test keyword sends; empty when the keyword table has none.
    explicit TAusgangSeite(std::string Befehl);
    void Laden(const TProfilDatei& Ini) override;

    TGeraeteWahl Geraet;
    QPushButton* TestBtn = nullptr;
    QLabel* TestLabel = nullptr;
    QCheckBox* ReagiertChkBox = nullptr;

protected:
    void Eintragen(TEinrichtung& Einrichtung) const override;

private:
    void Testen();
    std::string m_befehl;
};

class TDruckerSeite : public TSeite {
public:
    explicit TDruckerSeite(TDruckerQuelle Quelle);
    ~TDruckerSeite() override;
    void Laden(const TProfilDatei& Ini) override;
    void initializePage() override;

    // One row per queue: use it, its name, copies, test page.
    QTableWidget* Tabelle = nullptr;
    QLabel* KeineLabel = nullptr;
    // The chosen queues' names (Windows-1252), in the list's order.
    std::vector<std::string> Gewaehlt() const;

protected:
    void Eintragen(TEinrichtung& Einrichtung) const override;

private:
    void Fuellen();
    void Testseite(int Zeile);

    TDruckerQuelle m_quelle;
    QStringList m_installiert;
    std::vector<TEinrichtung::TDrucker> m_datei; // the list the file holds
    std::shared_ptr<bool> m_lebt = std::make_shared<bool>(true);
};

class TKarteSeite : public TSeite {
public:
    // Verzeichnis: where the settings and the imported addresses go.
    explicit TKarteSeite(std::filesystem::path Verzeichnis);
    void Laden(const TProfilDatei& Ini) override;
    bool validatePage() override;

    QRadioButton* KeineRadio = nullptr;
    QRadioButton* OsmRadio = nullptr;
    QRadioButton* AltRadio = nullptr;
    QLineEdit* KontaktEdit = nullptr;
    QLineEdit* SuchHostEdit = nullptr;
    QLineEdit* BildHostEdit = nullptr;
    QLabel* FehlerLabel = nullptr;
    QPushButton* AuszugBtn = nullptr;
    QLabel* AuszugLabel = nullptr;

protected:
    void Eintragen(TEinrichtung& Einrichtung) const override;

private:
    void AuszugEinlesen();
    void AuszugEinlesen(const QString& Datei);
    std::filesystem::path m_verzeichnis;
};

class TMonitorSeite : public TSeite {
public:
    // Laufend: the port the running program's own monitor has; 0 for none.
    explicit TMonitorSeite(int Laufend = 0);
    void Laden(const TProfilDatei& Ini) override;
    int Port() const; // 0 when off

    QCheckBox* AnChkBox = nullptr;
    QSpinBox* PortBox = nullptr;
    QLabel* PortLabel = nullptr; // whether the port is free
    QLineEdit* ZugangEdit = nullptr;
    QPushButton* NeuBtn = nullptr;
    QLabel* AdresseLabel = nullptr;
    QLabel* QrLabel = nullptr;

protected:
    void Eintragen(TEinrichtung& Einrichtung) const override;

private:
    void Zeigen();
    int m_laufend;
};

class TMqttSeite : public TSeite {
public:
    // PasswortDatei: where the password goes, beside the settings.
    explicit TMqttSeite(std::filesystem::path PasswortDatei);
    ~TMqttSeite() override;
    void Laden(const TProfilDatei& Ini) override;
    // Writes the password file when a password was typed; raises EFCreateError.
    void PasswortSchreiben() const;
    bool An() const;
    void initializePage() override;
    // The brigade's name the file will hold (Windows-1252), of which an empty topic is made.
    std::function<std::string()> Feuerwehr;

    QCheckBox* AnChkBox = nullptr;
    QLineEdit* HostEdit = nullptr;
    QSpinBox* PortBox = nullptr;
    QCheckBox* TlsChkBox = nullptr;
    QLineEdit* BenutzerEdit = nullptr;
    QLineEdit* PasswortEdit = nullptr;
    QLineEdit* ThemaEdit = nullptr;
    QLabel* ThemaLabel = nullptr; // the topic it will use
    QPushButton* TestBtn = nullptr;
    QLabel* TestLabel = nullptr;

protected:
    void Eintragen(TEinrichtung& Einrichtung) const override;

private:
    void Testen();
    void ThemaZeigen();
    std::filesystem::path m_passwortDatei;
    bool m_passwortDa = false; // the file names a password file already
    std::shared_ptr<bool> m_lebt = std::make_shared<bool>(true);
};
