#pragma once
// The settings dialog: the brigade's name, the COM numbers of both links, the map switch and
// its time-out, and the printer list with copy counts. It edits values handed in and handed
// back by Bearbeiten; it knows neither the store's file nor the main window.

#include "common/fehler.h"
#include "tdruckerhinzufdialog.h"

#include <QDialog>
#include <QStringList>
#include <cstdint>
#include <string>
#include <vector>

class QCheckBox;
class QFrame;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

class TEinstellungenDialog : public QDialog {
public:
    // Installiert gives the installed printers in the printing system's order: once now, for
    // the check of the printer list, and afresh whenever a printer is added.
    TEinstellungenDialog(const TDruckerQuelle& Installiert, QWidget* Owner);

    // The installed printers the working copy's indices count.
    const QStringList& Installiert() const { return m_installiert; }

    std::string Feuerwehr() const;
    void SetzeFeuerwehr(const std::string& Wert);
    // A COM field's text as an integer, 1 when it is none.
    std::int32_t Eingang() const;
    void SetzeEingang(std::int32_t Wert);
    std::int32_t Ausgang() const;
    void SetzeAusgang(std::int32_t Wert);
    // The time-out field's text as an integer, 0 when it is none.
    std::int32_t ConnectTimeout() const;
    void SetzeConnectTimeout(std::int32_t Wert);
    bool KarteAn() const;
    void SetzeKarteAn(bool Wert);
    // The working copy of the printer list, and for each entry its queue's name (empty only
    // for an entry that names no printer).
    const std::vector<std::string>& Drucker() const { return m_drucker; }
    const std::vector<std::string>& DruckerNamen() const { return m_namen; }
    // Takes a copy of the list once every entry names an installed printer (see
    // DruckerAbgleichen), each entry with the name of its queue; otherwise EDruckerKorrupt
    // (EConvertError for an index that is no number) and the working copy stays as it was.
    void SetzeDrucker(const std::vector<std::string>& Liste,
                      const std::vector<std::string>& Namen = {});
    // Takes the list as it is, for when there are no installed printers to check it against.
    void SetzeDruckerUngeprueft(const std::vector<std::string>& Liste,
                                const std::vector<std::string>& Namen);

    void DruckerAnzeigen();
    // A notice in bold red below the design's controls, saying why the settings can only be
    // viewed; the dialog grows by its height.
    void ZeigeHinweis(const std::string& Text);
    // The 17 controls that edit something, disabled while the settings are locked.
    std::vector<QWidget*> Bearbeitbare() const;

    QLineEdit* FeuerwehrEdit = nullptr;
    QLineEdit* EingangEdit = nullptr;
    QLineEdit* AusgangEdit = nullptr;
    QListWidget* DruckerListBox = nullptr;
    QPushButton* HinzufBtn = nullptr;
    QPushButton* LoeschBtn = nullptr;
    QPushButton* OkBtn = nullptr;
    QPushButton* AbbrBtn = nullptr;
    QPushButton* EingangPlusBtn = nullptr;
    QPushButton* EingangMinusBtn = nullptr;
    QPushButton* AusgangPlusBtn = nullptr;
    QPushButton* AusgangMinusBtn = nullptr;
    QLineEdit* ConnectTimeoutEdit = nullptr;
    QPushButton* ConnectTimeoutPlusBtn = nullptr;
    QPushButton* ConnectTimeoutMinusBtn = nullptr;
    QCheckBox* GoogleMapChkBox = nullptr;
    QLabel* GoogleMapLabel = nullptr;
    QLabel* DruckerLabel = nullptr;
    QFrame* Bevel1 = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* HinweisLabel = nullptr; // only when ZeigeHinweis was called

protected:
    void showEvent(QShowEvent* Ereignis) override;

private:
    void Bauen();
    void ComFelderBauen();
    void DruckerBauen();
    void ReihenfolgeSetzen();
    void Verbinden();
    std::string DruckerZeile(std::size_t Eintrag) const;
    void Zuordnen();

    bool EingangEditKeyPress(const QKeyEvent& Taste);
    void EingangPlusBtnClick(QPushButton* Sender);
    void EingangMinusBtnClick(QPushButton* Sender);
    void ConnectTimeoutPlusBtnClick();
    void ConnectTimeoutMinusBtnClick();
    void HinzufBtnClick();
    void LoeschBtnClick();

    TDruckerQuelle m_quelle;
    QStringList m_installiert;
    std::vector<std::string> m_drucker;
    std::vector<std::string> m_namen;
    // For each row of the list box the working copy's entry it shows.
    std::vector<std::size_t> m_zeilenEintrag;
};

// A stored printer list held against the installed printers. An entry with a recorded name
// is found by that name, wherever its queue stands now, and its index is set to that place;
// an entry without one is found by its index, as before.
struct TDruckerAbgleich {
    // The entries that name an installed printer, in order, with their queues' names and
    // whether they were found by their recorded name.
    std::vector<std::string> Drucker;
    std::vector<std::string> Namen;
    std::vector<bool> NachName;
    // The first entry that names none, as EDruckerKorrupt says it; empty when every one does.
    std::string Fehler;
};
// An entry without a name whose index is no number raises EConvertError, unless an entry
// before it named no printer.
TDruckerAbgleich DruckerAbgleichen(const std::vector<std::string>& Liste,
                                   const std::vector<std::string>& Namen,
                                   const QStringList& Installiert);
