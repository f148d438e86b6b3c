#pragma once
// The small dialog that picks one installed printer and a copy count and hands back one entry
// of the settings' printer list ("index=copies") with the printer's name. Opened from the
// settings dialog's "+".

#include <QDialog>
#include <QStringList>
#include <functional>
#include <string>

class QComboBox;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QPushButton;

// The installed printers as they are at the moment of the call, in the printing system's
// order, which defines the index.
using TDruckerQuelle = std::function<QStringList()>;

class TDruckerHinzufDialog : public QDialog {
public:
    // Lists the printers Drucker gives now, so a queue set up while the program runs is there.
    TDruckerHinzufDialog(const TDruckerQuelle& Drucker, QWidget* Owner);

    // The selected row's position (-1 for none), "=", the copy count in normal form.
    std::string Eintrag() const;
    // The selected printer's name (Windows-1252); empty for none.
    std::string Name() const;
    // The printers listed, whose positions the index of Eintrag counts.
    const QStringList& Drucker() const { return m_drucker; }

    QComboBox* DruckerComboBox = nullptr;
    QLineEdit* AnzahlEdit = nullptr;
    QPushButton* PlusBtn = nullptr;
    QPushButton* MinusBtn = nullptr;
    QPushButton* HinzufBtn = nullptr;
    QPushButton* AbbrBtn = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;

private:
    void FormCreate();
    bool AnzahlEditKeyPress(const QKeyEvent& Taste);
    void PlusBtnClick();
    void MinusBtnClick();

    QStringList m_drucker;
};
