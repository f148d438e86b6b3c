/*
 * Checks the settings dialog on its own, with no settings store or file behind it. The tests fill
 * it through its setters or widgets, then read back either the widgets or the getters. Printer
 * entries take two paths: SetzeDrucker checks them and replaces the working copy that Drucker()
 * returns, while the list box rows are drawn from that copy by DruckerAnzeigen or when the dialog
 * is shown. Where a button opens the add dialog, a TWennOffen object has to be armed before the
 * click, since its timer does the acting while KlickenBisZu waits.
 */
#include "common/text.h"
#include "modal.h"
#include "settingsdialoge/tdruckerhinzufdialog.h"
#include "settingsdialoge/teinstellungendialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

namespace {
// The position in this list is the index used in the entries: 0 is Buero, 1 is Halle, and 2 is the
// first index with no printer.
const TDruckerQuelle ZweiDrucker = [] { return QStringList{"Buero", "Halle"}; };

// Gathers the row texts so that one comparison covers the number, order and wording of the rows.
QStringList Zeilen(const QListWidget& Liste)
{
    QStringList zeilen;
    for (int i = 0; i < Liste.count(); ++i)
        zeilen << Liste.item(i)->text();
    return zeilen;
}
// Where Tab goes from a widget: the next one in the focus chain that takes focus by Tab.
const QWidget* NaechsterMitTab(const QWidget* Von)
{
    // The focus chain is a ring, so the walk stops on reaching Von again; if nothing else takes
    // Tab, Von itself is returned. Only the focus policy is looked at, so labels are passed over
    // but disabled widgets are not.
    const QWidget* naechster = Von->nextInFocusChain();
    while (naechster != Von && !(naechster->focusPolicy() & Qt::TabFocus))
        naechster = naechster->nextInFocusChain();
    return naechster;
}
} // namespace

TEST(TEinstellungenDialog, PrinterRowsShowNameAndCopies)
{
    TEinstellungenDialog dialog(ZweiDrucker, nullptr);
    // An entry reads index=copies. The copies text is shown as it stands, so "007" keeps its
    // zeros, and only the value 1 takes the singular. Index -1 is accepted here and gets a row of
    // its own, unlike an index past the last printer, which throws.
    dialog.SetzeDrucker({"0=1", "1=2", "1=0", "0=007", "-1=1"});
    dialog.DruckerAnzeigen();
    EXPECT_EQ(
        Zeilen(*dialog.DruckerListBox),
        QStringList({"Buero (1 Ausdruck)", "Halle (2 Ausdrucke)", "Halle (0 Ausdrucke)",
                     "Buero (007 Ausdrucke)", "Druckerindex -1 existiert nicht (1 Ausdruck)"}));
}

// The profile file keeps blanks inside a value; printing reads "1 = 2" as two copies on
// printer 1, so the dialog reads it so too instead of refusing to open.
TEST(TEinstellungenDialog, EntriesWithBlanksReadAsPrintingReadsThem)
{
    TEinstellungenDialog dialog(ZweiDrucker, nullptr);
    dialog.SetzeDrucker({"1 = 2", "0= 1"});
    dialog.DruckerAnzeigen();
    // The blank behind "=" stays in the copies text, hence "( 2"; it still counts as a number, so
    // " 1" gets the singular.
    EXPECT_EQ(Zeilen(*dialog.DruckerListBox),
              QStringList({"Halle ( 2 Ausdrucke)", "Buero ( 1 Ausdruck)"}));
    // The working copy keeps the blanks; reading an entry does not rewrite it.
    EXPECT_EQ(dialog.Drucker(), (std::vector<std::string>{"1 = 2", "0= 1"}));
}

TEST(TEinstellungenDialog, CorruptListIsRefusedAndLeavesTheWorkingCopy)
{
    TEinstellungenDialog dialog(ZweiDrucker, nullptr);
    // A valid list goes in first, so the final check can tell an untouched working copy from an
    // emptied or half-replaced one.
    dialog.SetzeDrucker({"1=1"});
    try {
        dialog.SetzeDrucker({"0=1", "5=1", "1=1"});
        FAIL() << "no EDruckerKorrupt";
    } catch (const EDruckerKorrupt& E) {
        // The number in the message counts entries from 1, whereas the printer index is quoted as
        // written.
        EXPECT_EQ(E.Message(), "Drucker Nr. 2 (Druckerindex 5) existiert nicht im System.");
    }
    EXPECT_THROW(dialog.SetzeDrucker({"2=1"}), EDruckerKorrupt);
    try {
        // The good first entry would show up in the working copy if entries were taken over one by
        // one before the bad one was met.
        dialog.SetzeDrucker({"0=1", "a=1"});
        FAIL() << "no EConvertError";
    } catch (const EConvertError& E) {
        EXPECT_EQ(E.Message(), u8"'a' ist kein gültiger Integerwert"_ansi);
    }
    EXPECT_EQ(dialog.Drucker(), std::vector<std::string>{"1=1"});
}

// A recorded queue name counts, not the index: the entry moves to its queue, copy text as it
// stood; a name that no queue has makes the list corrupt even where its index exists.
TEST(TEinstellungenDialog, NamedEntriesAreFoundByTheirQueue)
{
    TEinstellungenDialog dialog(ZweiDrucker, nullptr);
    // Names pair with entries by position, and the name list may be shorter. "1=007" moves to
    // index 0 because Buero stands there, "x=1" never needs its index read, and the third entry
    // has no name, so its index 1 decides and supplies Halle.
    dialog.SetzeDrucker({"1=007", "x=1", "1=1"}, {"Buero", "Halle"});
    EXPECT_EQ(dialog.Drucker(), (std::vector<std::string>{"0=007", "1=1", "1=1"}));
    EXPECT_EQ(dialog.DruckerNamen(), (std::vector<std::string>{"Buero", "Halle", "Halle"}));
    try {
        // The empty name leaves the first entry to its index, so it passes; the second fails on
        // its name.
        dialog.SetzeDrucker({"0=1", "1=1"}, {"", "Kueche"});
        FAIL() << "no EDruckerKorrupt";
    } catch (const EDruckerKorrupt& E) {
        EXPECT_EQ(E.Message(),
                  "Drucker Nr. 2 (Warteschlange \"Kueche\") existiert nicht im System.");
    }
    EXPECT_EQ(dialog.Drucker().size(), 3u);
}

TEST(TEinstellungenDialog, StepButtonsKeepTheirFloors)
{
    struct TFall {
        QLineEdit* TEinstellungenDialog::*Edit;
        QPushButton* TEinstellungenDialog::*Knopf;
        const char* Vorher;
        const char* Nachher;
    };
    using D = TEinstellungenDialog;
    // COM numbers step by 1 and stop at 1; the timeout steps by 500 and stops at 0, so 300 goes to
    // 0 rather than -200. An empty field steps up as if from 0: plus gives 1, or 500 for the
    // timeout.
    const TFall faelle[] = {
        {&D::EingangEdit, &D::EingangMinusBtn, "", "1"},
        {&D::EingangEdit, &D::EingangMinusBtn, "1", "1"},
        {&D::EingangEdit, &D::EingangPlusBtn, "", "1"},
        {&D::AusgangEdit, &D::AusgangMinusBtn, "", "1"},
        {&D::AusgangEdit, &D::AusgangMinusBtn, "3", "2"},
        {&D::AusgangEdit, &D::AusgangPlusBtn, "2", "3"},
        {&D::ConnectTimeoutEdit, &D::ConnectTimeoutMinusBtn, "300", "0"},
        {&D::ConnectTimeoutEdit, &D::ConnectTimeoutPlusBtn, "", "500"},
        {&D::ConnectTimeoutEdit, &D::ConnectTimeoutMinusBtn, "1200", "700"},
    };
    for (const TFall& fall : faelle) {
        TEinstellungenDialog dialog(ZweiDrucker, nullptr);
        // The 9 marks all three fields, so a button wired to the wrong field is noticed below.
        for (QLineEdit* edit : {dialog.EingangEdit, dialog.AusgangEdit, dialog.ConnectTimeoutEdit})
            edit->setText("9");
        (dialog.*fall.Edit)->setText(fall.Vorher);
        QTest::mouseClick(dialog.*fall.Knopf, Qt::LeftButton);
        EXPECT_EQ((dialog.*fall.Edit)->text().toStdString(), fall.Nachher) << fall.Vorher;
        for (QLineEdit* edit : {dialog.EingangEdit, dialog.AusgangEdit, dialog.ConnectTimeoutEdit})
            if (edit != dialog.*fall.Edit) {
                EXPECT_EQ(edit->text(), "9");
            }
    }
}

TEST(TEinstellungenDialog, PropertiesReadEmptyFieldsAsTheirDefaults)
{
    TEinstellungenDialog dialog(ZweiDrucker, nullptr);
    dialog.EingangEdit->clear();
    // Too large for a 32-bit int, so it reads as the default 1, just like an empty field.
    dialog.AusgangEdit->setText("99999999999");
    dialog.ConnectTimeoutEdit->clear();
    EXPECT_EQ(dialog.Eingang(), 1);
    EXPECT_EQ(dialog.Ausgang(), 1);
    EXPECT_EQ(dialog.ConnectTimeout(), 0);
    // The setter and getter work in Windows-1252 bytes while the edit holds Unicode, so both
    // directions of the conversion are checked.
    dialog.SetzeFeuerwehr(u8"Mühlbach"_ansi);
    EXPECT_EQ(dialog.FeuerwehrEdit->text(), QString::fromUtf8("M\u00fchlbach"));
    EXPECT_EQ(dialog.Feuerwehr(), u8"Mühlbach"_ansi);
}

TEST(TEinstellungenDialog, KeyFilterOnAllThreeNumberFields)
{
    // Has to exist before any key is typed, since it replaces the beep only during its lifetime.
    TPiepZaehler piep;
    TEinstellungenDialog dialog(ZweiDrucker, nullptr);
    for (QLineEdit* edit : {dialog.EingangEdit, dialog.AusgangEdit, dialog.ConnectTimeoutEdit}) {
        edit->clear();
        QTest::keyClicks(edit, "4,5");
        EXPECT_EQ(edit->text(), "45");
    }
    // One refused comma per field makes three beeps; the digits make none.
    EXPECT_EQ(piep.Anzahl, 3);
    QTest::keyClicks(dialog.FeuerwehrEdit, "FW 1");
    EXPECT_EQ(dialog.FeuerwehrEdit->text(), "FW 1");
}

TEST(TEinstellungenDialog, AddingAndDeletingPrinters)
{
    TEinstellungenDialog dialog(ZweiDrucker, nullptr);
    dialog.SetzeDrucker({"0=1", "1=2"});
    // Showing the dialog fills the rows; DruckerAnzeigen is not called here.
    dialog.show();
    ASSERT_EQ(dialog.DruckerListBox->count(), 2);

    // Without a selected row the minus button does nothing.
    dialog.DruckerListBox->clearSelection();
    QTest::mouseClick(dialog.LoeschBtn, Qt::LeftButton);
    EXPECT_EQ(dialog.Drucker().size(), 2u);

    dialog.DruckerListBox->setCurrentRow(0);
    QTest::mouseClick(dialog.LoeschBtn, Qt::LeftButton);
    EXPECT_EQ(dialog.Drucker(), std::vector<std::string>{"1=2"});
    EXPECT_EQ(Zeilen(*dialog.DruckerListBox), QStringList{"Halle (2 Ausdrucke)"});

    TWennOffen<TDruckerHinzufDialog> hinzufuegen([](TDruckerHinzufDialog& D) {
        D.DruckerComboBox->setCurrentIndex(1);
        D.AnzahlEdit->setText("3");
        QTest::mouseClick(D.HinzufBtn, Qt::LeftButton);
    });
    EXPECT_TRUE(KlickenBisZu(dialog.HinzufBtn));
    EXPECT_TRUE(hinzufuegen.Gelaufen);
    // The new entry goes to the end, built from combo box index 1 and the count 3; a printer may
    // be listed twice.
    EXPECT_EQ(dialog.Drucker(), (std::vector<std::string>{"1=2", "1=3"}));
    EXPECT_EQ(dialog.DruckerListBox->count(), 2);

    // The earlier helper is still alive, but it stopped its timer when it ran, so only this step
    // acts on the second dialog.
    TWennOffen<TDruckerHinzufDialog> abbrechen(
        [](TDruckerHinzufDialog& D) { QTest::keyClick(D.AnzahlEdit, Qt::Key_Escape); });
    EXPECT_TRUE(KlickenBisZu(dialog.HinzufBtn));
    EXPECT_TRUE(abbrechen.Gelaufen);
    EXPECT_EQ(dialog.Drucker().size(), 2u);
}

// The add dialog opens without a loop of its own: the click returns while it is still open.
TEST(TEinstellungenDialog, AddDialogLeavesTheClickAtOnce)
{
    TEinstellungenDialog dialog(ZweiDrucker, nullptr);
    dialog.show();
    QTest::mouseClick(dialog.HinzufBtn, Qt::LeftButton);
    // Looked up directly after the click, with no waiting: a click that ran a loop of its own
    // would not get here while the add dialog was open.
    auto* hinzu = dynamic_cast<TDruckerHinzufDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(hinzu, nullptr);
    EXPECT_TRUE(hinzu->isVisible());
    QTest::keyClick(hinzu->AnzahlEdit, Qt::Key_Escape);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_EQ(dialog.Drucker(), std::vector<std::string>{});
}

TEST(TEinstellungenDialog, DesignAndTabOrder)
{
    TEinstellungenDialog dialog(ZweiDrucker, nullptr);
    // This is the bare design; opened through Bearbeiten, the dialog is 405 high because of the
    // directory line below it.
    EXPECT_EQ(dialog.size(), QSize(280, 375));
    EXPECT_EQ(dialog.windowTitle(), "Einstellungen...");
    EXPECT_EQ(dialog.DruckerListBox->geometry(), QRect(8, 171, 231, 78));
    EXPECT_EQ(dialog.ConnectTimeoutMinusBtn->geometry(), QRect(254, 122, 16, 17));
    EXPECT_EQ(dialog.OkBtn->geometry(), QRect(120, 263, 75, 23));
    EXPECT_TRUE(dialog.OkBtn->isDefault());
    // The plus and minus buttons come after OK and Cancel, not beside their fields, so the order
    // cannot be read off the layout.
    const QWidget* reihe[] = {dialog.FeuerwehrEdit,
                              dialog.EingangEdit,
                              dialog.AusgangEdit,
                              dialog.DruckerListBox,
                              dialog.HinzufBtn,
                              dialog.LoeschBtn,
                              dialog.OkBtn,
                              dialog.AbbrBtn,
                              dialog.EingangPlusBtn,
                              dialog.EingangMinusBtn,
                              dialog.AusgangPlusBtn,
                              dialog.AusgangMinusBtn,
                              dialog.ConnectTimeoutEdit,
                              dialog.ConnectTimeoutPlusBtn,
                              dialog.ConnectTimeoutMinusBtn,
                              dialog.GoogleMapChkBox};
    // Checks neighbouring pairs; the way from the last widget back to the first is not covered.
    // The number printed on failure is the position of the expected successor.
    for (std::size_t i = 1; i < std::size(reihe); ++i)
        EXPECT_EQ(NaechsterMitTab(reihe[i - 1]), reihe[i]) << i;
}
