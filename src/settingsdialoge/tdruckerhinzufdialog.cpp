#include "tdruckerhinzufdialog.h"

#include "common/text.h"
#include "settings/tdruckereintrag.h"
#include "ui/formular.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

TDruckerHinzufDialog::TDruckerHinzufDialog(const TDruckerQuelle& Drucker, QWidget* Owner)
    : QDialog(Owner), m_drucker(Drucker ? Drucker() : QStringList())
{
    FesterDialog(*this, QString::fromUtf8("Drucker hinzufügen..."), 229, 125);
    Label1 = NeuesLabel(this, "Drucker", 8, 8);
    Label2 = NeuesLabel(this, "Anzahl Kopien", 8, 68);
    DruckerComboBox = new QComboBox(this);
    DruckerComboBox->setGeometry(8, 27, 217, 21);
    AnzahlEdit = NeuesEdit(this, {8, 87, 121, 21});
    AnzahlEdit->setText("1");
    PlusBtn = NeuerStufenKnopf(AnzahlEdit, "+", {94, 89, 17, 17});
    MinusBtn = NeuerStufenKnopf(AnzahlEdit, "-", {111, 89, 16, 17});
    HinzufBtn = NeuerKnopf(this, QString::fromUtf8("&Hinzufügen"), {150, 64, 75, 23});
    HinzufBtn->setDefault(true);
    AbbrBtn = NeuerKnopf(this, "&Abbrechen", {150, 93, 75, 23});
    setTabOrder(DruckerComboBox, AnzahlEdit);
    setTabOrder(AnzahlEdit, PlusBtn);
    setTabOrder(PlusBtn, MinusBtn);
    setTabOrder(MinusBtn, HinzufBtn);
    setTabOrder(HinzufBtn, AbbrBtn);

    new TTastenFilter(AnzahlEdit, [this](const QKeyEvent& T) { return AnzahlEditKeyPress(T); });
    connect(PlusBtn, &QPushButton::clicked, this, [this] { PlusBtnClick(); });
    connect(MinusBtn, &QPushButton::clicked, this, [this] { MinusBtnClick(); });
    connect(HinzufBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(AbbrBtn, &QPushButton::clicked, this, &QDialog::reject);
    FormCreate();
}

void TDruckerHinzufDialog::FormCreate()
{
    DruckerComboBox->addItems(m_drucker);
    DruckerComboBox->setCurrentIndex(m_drucker.isEmpty() ? -1 : 0);
    // Without an installed printer there is nothing to add; an entry with index -1 would
    // name no printer.
    HinzufBtn->setEnabled(!m_drucker.isEmpty());
}

// Row 2 with 3 copies gives "2=3"; the index holds only for the list in m_drucker.
std::string TDruckerHinzufDialog::Eintrag() const
{
    return TDruckerEintrag(DruckerComboBox->currentIndex(), std::int32_t(FeldZahl(*AnzahlEdit)))
        .Text();
}

// The row is tested first, since an empty combo box reports -1, which m_drucker cannot be indexed
// with.
std::string TDruckerHinzufDialog::Name() const
{
    const int zeile = DruckerComboBox->currentIndex();
    return zeile < 0 ? std::string() : QStringZuAnsi(m_drucker[zeile]);
}

bool TDruckerHinzufDialog::AnzahlEditKeyPress(const QKeyEvent& Taste)
{
    return ZiffernFilter(Taste);
}

void TDruckerHinzufDialog::PlusBtnClick()
{
    FeldSchritt(*AnzahlEdit, 1, {});
}

void TDruckerHinzufDialog::MinusBtnClick()
{
    FeldSchritt(*AnzahlEdit, -1, 1);
}
