/*
 * Exercises the dialog that picks a printer and a number of copies, checking the entry it builds
 * in the form "index=copies". Tests of accepting or cancelling go through Ausfuehren, which runs
 * the real modal loop and acts from inside it. The others set fields and click buttons on a dialog
 * that is never opened, since the handlers work without a loop.
 */
#include "modal.h"
#include "settingsdialoge/tdruckerhinzufdialog.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {
// Positions in this list are the indexes seen in the entries, so "Wache" is printer 2.
const TDruckerQuelle DreiDrucker = [] { return QStringList{"Buero", "Halle", "Wache"}; };

// Runs the dialog modally, lets Schritt act in it, and returns the result.
int Ausfuehren(TDruckerHinzufDialog& Dialog, std::function<void(TDruckerHinzufDialog&)> Schritt)
{
    // The watcher has to exist before exec(), which blocks until the dialog closes; its timer then
    // fires inside that loop.
    TWennOffen<TDruckerHinzufDialog> wenn(std::move(Schritt));
    return Dialog.exec();
}
} // namespace

TEST(TDruckerHinzufDialog, ConfirmingAtOnceGivesTheFirstPrinterOnce)
{
    TDruckerHinzufDialog dialog(DreiDrucker, nullptr);
    EXPECT_EQ(dialog.DruckerComboBox->count(), 3);
    EXPECT_EQ(dialog.DruckerComboBox->itemText(2), "Wache");
    const int ergebnis = Ausfuehren(
        dialog, [](TDruckerHinzufDialog& D) { QTest::keyClick(D.AnzahlEdit, Qt::Key_Return); });
    EXPECT_EQ(ergebnis, QDialog::Accepted);
    EXPECT_EQ(dialog.Eintrag(), "0=1");
}

TEST(TDruckerHinzufDialog, ThirdPrinterAndPlusTwice)
{
    TDruckerHinzufDialog dialog(DreiDrucker, nullptr);
    const int ergebnis = Ausfuehren(dialog, [](TDruckerHinzufDialog& D) {
        D.DruckerComboBox->setFocus();
        // Two steps down from the preselected index 0 reach index 2, and two plus clicks raise the
        // initial 1 copy to 3, giving "2=3".
        QTest::keyClick(D.DruckerComboBox, Qt::Key_Down);
        QTest::keyClick(D.DruckerComboBox, Qt::Key_Down);
        QTest::mouseClick(D.PlusBtn, Qt::LeftButton);
        QTest::mouseClick(D.PlusBtn, Qt::LeftButton);
        QTest::mouseClick(D.HinzufBtn, Qt::LeftButton);
    });
    EXPECT_EQ(ergebnis, QDialog::Accepted);
    EXPECT_EQ(dialog.Eintrag(), "2=3");
}

TEST(TDruckerHinzufDialog, StepButtonsAndCopyText)
{
    struct TFall {
        const char* Text;
        QPushButton* TDruckerHinzufDialog::*Knopf;
        const char* Eintrag;
    };
    // Minus stops at 1, and an empty field counts as 0, so plus makes it 1. Without a click the
    // text is still read as a number: "007" gives 7 and empty gives 0, so the floor of 1 belongs
    // to the button alone.
    const TFall faelle[] = {
        {"1", &TDruckerHinzufDialog::MinusBtn, "0=1"},
        {"", &TDruckerHinzufDialog::MinusBtn, "0=1"},
        {"", &TDruckerHinzufDialog::PlusBtn, "0=1"},
        {"007", &TDruckerHinzufDialog::PlusBtn, "0=8"},
        {"5", nullptr, "0=5"},
        {"007", nullptr, "0=7"},
        {"", nullptr, "0=0"},
    };
    for (const TFall& fall : faelle) {
        TDruckerHinzufDialog dialog(DreiDrucker, nullptr);
        dialog.AnzahlEdit->setText(fall.Text);
        if (fall.Knopf)
            QTest::mouseClick(dialog.*fall.Knopf, Qt::LeftButton);
        EXPECT_EQ(dialog.Eintrag(), fall.Eintrag) << fall.Text;
    }
}

TEST(TDruckerHinzufDialog, LettersAreRefusedWithABeep)
{
    TPiepZaehler piep;
    TDruckerHinzufDialog dialog(DreiDrucker, nullptr);
    dialog.AnzahlEdit->clear();
    // The digits around the refused letter still arrive, so one bad key costs one beep and leaves
    // "12".
    QTest::keyClicks(dialog.AnzahlEdit, "1x2");
    EXPECT_EQ(dialog.AnzahlEdit->text(), "12");
    EXPECT_EQ(piep.Anzahl, 1);
}

TEST(TDruckerHinzufDialog, WithoutPrintersNothingCanBeAdded)
{
    TDruckerHinzufDialog dialog({}, nullptr);
    EXPECT_FALSE(dialog.HinzufBtn->isEnabled());
    const int ergebnis = Ausfuehren(dialog, [](TDruckerHinzufDialog& D) {
        QTest::keyClick(D.AnzahlEdit, Qt::Key_Return);
        // Return must not accept here. Escape then ends the loop, without which exec() would never
        // come back; the visibility check skips it if Return did close the dialog.
        if (D.isVisible())
            QTest::keyClick(D.AnzahlEdit, Qt::Key_Escape);
    });
    EXPECT_EQ(ergebnis, QDialog::Rejected);
}

TEST(TDruckerHinzufDialog, Design)
{
    TDruckerHinzufDialog dialog(DreiDrucker, nullptr);
    EXPECT_EQ(dialog.size(), QSize(229, 125));
    EXPECT_EQ(dialog.windowTitle(), QString::fromUtf8("Drucker hinzuf\u00fcgen..."));
    EXPECT_EQ(dialog.DruckerComboBox->geometry(), QRect(8, 27, 217, 21));
    EXPECT_EQ(dialog.PlusBtn->geometry(), QRect(94, 89, 17, 17));
    EXPECT_EQ(dialog.HinzufBtn->geometry(), QRect(150, 64, 75, 23));
    EXPECT_TRUE(dialog.HinzufBtn->isDefault());
    EXPECT_FALSE(dialog.DruckerComboBox->isEditable());
}
