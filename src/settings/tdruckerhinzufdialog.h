#pragma once
// The small dialog that picks one installed printer and a copy count and hands back one entry
// of the settings' printer list ("index=copies"). Opened from the settings dialog's "+".

#include <QDialog>
#include <QStringList>
#include <string>

class QComboBox;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QPushButton;

class TDruckerHinzufDialog : public QDialog {
public:
    // Drucker: the installed printers in the printing system's order, which defines the index.
    TDruckerHinzufDialog(const QStringList& Drucker, QWidget* Owner);

    // The selected row's position (-1 for none), "=", the copy count in normal form.
    std::string Eintrag() const;

    QComboBox* DruckerComboBox = nullptr;
    QLineEdit* AnzahlEdit = nullptr;
    QPushButton* PlusBtn = nullptr;
    QPushButton* MinusBtn = nullptr;
    QPushButton* HinzufBtn = nullptr;
    QPushButton* AbbrBtn = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;

private:
    void FormCreate(const QStringList& Drucker);
    bool AnzahlEditKeyPress(const QKeyEvent& Taste);
    void PlusBtnClick();
    void MinusBtnClick();
};
