#pragma once
// The dialog in which the crew types a dispatch by hand (a call by telephone, a test run).
// It edits one dispatch record field by field, shows the telegram those fields make as the
// operator types, and offers the keywords of the keyword table with the keyword's message.

#include "intake/tdepesche.h"
#include "reference/tstichwortinfo.h"
#include "settings/teinstellungen.h"

#include <QDialog>
#include <functional>
#include <memory>
#include <string>

class QComboBox;
class QFrame;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class TMelder;

class TDepescheDialog : public QDialog {
public:
    // Melder: where a number that cannot be read is reported; the dialog goes on after it.
    TDepescheDialog(TMelder& Melder, QWidget* Owner);
    ~TDepescheDialog() override;

    // The record being edited, owned by the dialog until the caller takes it after OK.
    std::unique_ptr<TDepesche> Depesche;
    // The keyword table, set by the caller before Ausfuehren; may be absent.
    const TStichwortInfo* StichwortInfo = nullptr; // not owned; none when the table is missing
    // The station's own unit, the one item of the unit box and the unit of a new record; set
    // by the caller before Ausfuehren.
    std::string EigeneEinheit = TEinstellungen::VorgabeEigeneEinheit;

    // Fills the controls from the record, stamps the alarm time and shows the dialog modally
    // over its owner. Returns at once, so that nothing waits in a loop of its own on the
    // window's thread; when the dialog closes, Fertig hears whether the operator confirmed.
    using TFertig = std::function<void(bool Bestaetigt)>;
    void Ausfuehren(TFertig Fertig);
    // Everything Ausfuehren does before showing the dialog.
    void Vorbereiten();

    QRadioButton* SrRadioBtn = nullptr;
    QRadioButton* SrNoRadioBtn = nullptr;
    QComboBox* EinheitComboBox = nullptr;
    QLineEdit* NummerEdit = nullptr;
    QComboBox* StichwortComboBox = nullptr;
    QLineEdit* EinsatzobjektEdit = nullptr;
    QLineEdit* HilfesuchenderEdit = nullptr;
    QLineEdit* GebaeudeartEdit = nullptr;
    QLineEdit* StrasseEdit = nullptr;
    QLineEdit* SegmentEdit = nullptr;
    QLineEdit* OrtEdit = nullptr;
    QLineEdit* SachverhaltEdit = nullptr;
    QLineEdit* ZoObjektEdit = nullptr;
    QLineEdit* DepescheEdit = nullptr;
    QPushButton* OkBtn = nullptr;
    QPushButton* AbbrBtn = nullptr;
    QLabel* StichwortInfoLabel = nullptr;
    QFrame* LineBevel = nullptr;

private:
    void FormCreate();
    void Bauen();
    void LabelsBauen();
    void FelderBauen();
    void ReihenfolgeSetzen();
    void Verbinden();
    void FeldVerbinden(QLineEdit* Edit, std::string TDepesche::*Feld);
    void ControlsFuellen();
    void StichwoerterFuellen();
    void TelegrammZeigen();

    void SrRadioBtnClick();
    void EinheitComboBoxChange();
    void NummerEditChange();
    bool NummerEditKeyPress(const QKeyEvent& Taste);
    void StichwortComboBoxChange();

    TMelder& m_melder;
};

// The message cut to a width in pixels with "..." at its end, one character per pass.
QString Gekuerzt(const QString& Text, const QFontMetrics& Schrift, int Breite);
