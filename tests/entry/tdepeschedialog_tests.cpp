/*
 * Drives the dispatch dialog through its widgets as an operator would and compares the record in
 * Depesche, the telegram line and the messages given to the reporter. Vorbereiten fills the
 * widgets from the record and the clock; after that each edit goes straight into the record and
 * rebuilds the telegram. The fixture supplies a clock fixed at 09:07 and a keyword table, while
 * the plain tests build a dialog of their own. Clock and beep are hooks outside the dialog, so a
 * test that sets one must clear it again, or it would reach into the next test.
 */
#include "common/text.h"
#include "entry/tdepeschedialog.h"
#include "settings/teinstellungen.h"
#include "testhilfe.h"
#include "ui/formular.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <optional>

namespace {

const std::string LangeMeldung =
    "Brand in Gewerbebetrieb, Atemschutz und Drehleiter mitnehmen, Zufahrt von Norden";

// A keyword table of three rows, read from its file as the program reads it.
struct TTabelle {
    // Declared before Info so that the directory outlives the table read from it. Info is made in
    // the constructor body because the file has to be written first.
    TTestVerzeichnis Verzeichnis;
    std::unique_ptr<TStichwortInfo> Info;
    TTabelle()
    {
        Verzeichnis.Schreiben("StichwortInfo.txt", "B 1;Kleinbrand;LF;01\r\nB 3;" + LangeMeldung +
                                                       ";LF DLK;03\r\nTH 1;Hilfe klein;RW;11\r\n");
        Info = std::make_unique<TStichwortInfo>(TEinstellungen(Verzeichnis.Pfad()));
    }
};

TDateTime Um(int Stunde, int Minute)
{
    return KodiereZeit({2024, 3, 5, Stunde, Minute, 0, 0});
}

struct TDialogTest : ::testing::Test {
    TMelderAufzeichnung Melder;
    TTabelle Tabelle;
    // Declared last, so it is destroyed before the reporter and the table it uses. It is also
    // built before the fixture sets the clock, so the 09:07 the tests expect has to be read in
    // Vorbereiten or later.
    TDepescheDialog Dialog{Melder, nullptr};

    TDialogTest()
    {
        SetzeUhr([] { return Um(9, 7); });
        Dialog.StichwortInfo = Tabelle.Info.get();
    }
    ~TDialogTest() override { SetzeUhr({}); }

    std::string Telegramm() const { return QStringZuAnsi(Dialog.DepescheEdit->text()); }
};

} // namespace

TEST_F(TDialogTest, OpensANewRecordWithTheOwnUnitAndTheOpeningTime)
{
    Dialog.Vorbereiten();
    EXPECT_EQ(Dialog.EinheitComboBox->currentText(), "Wache / Toralarm");
    EXPECT_EQ(Dialog.NummerEdit->text(), "0");
    EXPECT_TRUE(Dialog.SrNoRadioBtn->isChecked());
    EXPECT_FALSE(Dialog.SrRadioBtn->isChecked());
    for (QLineEdit* edit : {Dialog.EinsatzobjektEdit, Dialog.StrasseEdit, Dialog.ZoObjektEdit})
        EXPECT_TRUE(edit->text().isEmpty());
    // After unit and time, stars separate keyword, Sachverhalt, Einsatzobjekt, Strasse,
    // Gebaeudeart, Segment, Ort, Hilfesuchender, ZoObjekt, number and the special-rights mark. The
    // nine empty fields between time and number give ten stars.
    EXPECT_EQ(Telegramm(), "Wache / Toralarm:09:07**********0*--");
    EXPECT_EQ(Dialog.Depesche->Telegramm, Telegramm());
    EXPECT_EQ(Dialog.Depesche->Zeitpunkt, Um(9, 7));
    EXPECT_TRUE(Dialog.Depesche->VonHand); // so the archive tells it from a received one
    EXPECT_EQ(Dialog.StichwortComboBox->count(), 3);
    EXPECT_EQ(Dialog.StichwortComboBox->itemText(1), "B 3");
    EXPECT_TRUE(Dialog.StichwortComboBox->currentText().isEmpty());
    EXPECT_EQ(Dialog.StichwortInfoLabel->text(), QString(11, ' '));
    EXPECT_TRUE(Melder.Meldungen.empty());
}

// The station's own unit is the one item and the unit of a new record; a kept record keeps
// its unit.
TEST_F(TDialogTest, OffersTheStationsOwnUnit)
{
    // Has to be set before Vorbereiten, which makes it the list's item and enters it into a record
    // that has no unit yet.
    Dialog.EigeneEinheit = u8"LF Wäldern 1"_ansi;
    Dialog.Vorbereiten();
    ASSERT_EQ(Dialog.EinheitComboBox->count(), 1);
    EXPECT_EQ(Dialog.EinheitComboBox->itemText(0), AnsiZuQString(u8"LF Wäldern 1"_ansi));
    EXPECT_EQ(Dialog.EinheitComboBox->currentText(), AnsiZuQString(u8"LF Wäldern 1"_ansi));
    EXPECT_EQ(Telegramm(), u8"LF Wäldern 1:09:07**********0*--"_ansi);
    EXPECT_EQ(Dialog.Depesche->Einheit, u8"LF Wäldern 1"_ansi);

    TDepescheDialog gehalten(Melder, nullptr);
    gehalten.EigeneEinheit = "LF 2";
    gehalten.Depesche->Einheit = "RTW 1";
    gehalten.Vorbereiten();
    EXPECT_EQ(gehalten.EinheitComboBox->itemText(0), "LF 2");
    EXPECT_EQ(gehalten.EinheitComboBox->currentText(), "RTW 1");
    EXPECT_EQ(gehalten.Depesche->Einheit, "RTW 1");
}

TEST_F(TDialogTest, FillingFromAKeptRecordChangesNoField)
{
    Dialog.Depesche->Einheit = "RTW 1";
    Dialog.Depesche->Nummer = 4711;
    Dialog.Depesche->Sonderrechte = true;
    Dialog.Depesche->Stichwort = "B 3";
    Dialog.Depesche->Ort = "Wendborg";
    // Filling a widget can fire the same change signal as typing, so a handler that copied all
    // widgets back would overwrite the record from those still empty. The full telegram below
    // shows that no value was lost.
    Dialog.Vorbereiten();
    EXPECT_TRUE(Dialog.SrRadioBtn->isChecked());
    EXPECT_EQ(Dialog.NummerEdit->text(), "4711");
    EXPECT_EQ(Dialog.StichwortComboBox->currentText(), "B 3");
    EXPECT_EQ(Dialog.OrtEdit->text(), "Wendborg");
    EXPECT_EQ(Telegramm(), "RTW 1:09:07*B 3******Wendborg***4711*SR");
    // Filling the keyword box leaves the hint label alone.
    EXPECT_EQ(Dialog.StichwortInfoLabel->text(), QString(11, ' '));
}

TEST_F(TDialogTest, SpecialRightsSwitchTheEndOfTheTelegram)
{
    Dialog.Vorbereiten();
    Dialog.show();
    QTest::mouseClick(Dialog.SrRadioBtn, Qt::LeftButton);
    EXPECT_TRUE(Dialog.Depesche->Sonderrechte);
    EXPECT_TRUE(Telegramm().ends_with("*0*SR"));
    QTest::mouseClick(Dialog.SrNoRadioBtn, Qt::LeftButton);
    EXPECT_FALSE(Dialog.Depesche->Sonderrechte);
    EXPECT_TRUE(Telegramm().ends_with("*0*--"));
}

TEST_F(TDialogTest, NumberFieldTypingAndDeleting)
{
    int piepse = 0;
    SetzePiepen([&] { ++piepse; });
    Dialog.Vorbereiten();
    // With the 0 selected, the 1 replaces it; the x is refused with one beep, which leaves 12.
    Dialog.NummerEdit->selectAll();
    QTest::keyClicks(Dialog.NummerEdit, "1x2");
    EXPECT_EQ(piepse, 1);
    SetzePiepen({});
    EXPECT_EQ(Telegramm(), "Wache / Toralarm:09:07**********12*--");
    QTest::keyClick(Dialog.NummerEdit, Qt::Key_Backspace);
    EXPECT_EQ(Telegramm(), "Wache / Toralarm:09:07**********1*--");
    EXPECT_TRUE(Melder.Meldungen.empty());
    QTest::keyClick(Dialog.NummerEdit, Qt::Key_Backspace);
    // Empty text is no number: the error goes to the reporter, while record and telegram keep the
    // last valid value, 1.
    EXPECT_EQ(Melder.Meldungen, std::vector<std::string>{
                                    u8"EConvertError: \"'' ist kein gültiger Integerwert\""_ansi});
    EXPECT_EQ(Telegramm(), "Wache / Toralarm:09:07**********1*--");
    EXPECT_EQ(Dialog.Depesche->Nummer, 1u);
    QTest::keyClicks(Dialog.NummerEdit, "99999999999");
    EXPECT_EQ(Dialog.Depesche->Nummer, 999999999u);
    // Nine nines fit; the tenth and the eleventh key each make a number too large to convert, so
    // two messages join the one from the empty field.
    EXPECT_EQ(Melder.Meldungen.size(), 3u);
}

TEST_F(TDialogTest, EveryFieldGoesUntrimmedIntoItsRecordField)
{
    Dialog.Vorbereiten();
    const std::pair<QLineEdit*, std::string TDepesche::*> felder[] = {
        {Dialog.EinsatzobjektEdit, &TDepesche::Einsatzobjekt},
        {Dialog.HilfesuchenderEdit, &TDepesche::Hilfesuchender},
        {Dialog.GebaeudeartEdit, &TDepesche::Gebaeudeart},
        {Dialog.StrasseEdit, &TDepesche::Strasse},
        {Dialog.SegmentEdit, &TDepesche::Segment},
        {Dialog.OrtEdit, &TDepesche::Ort},
        {Dialog.SachverhaltEdit, &TDepesche::Sachverhalt},
        {Dialog.ZoObjektEdit, &TDepesche::ZoObjekt},
    };
    int i = 0;
    for (const auto& [edit, feld] : felder) {
        // For the first field this is " F1*ä ": blanks at both ends to show that nothing is
        // trimmed, and a star, which is also the telegram's separator. The first four characters
        // are typed, then ä and the last blank follow as single keys.
        const std::string wert = " F" + std::to_string(++i) + u8"*ä "_ansi;
        QTest::keyClicks(edit, AnsiZuQString(wert.substr(0, 4)));
        QTest::sendKeyEvent(QTest::Click, edit, Qt::Key_Adiaeresis, QChar(0xE4), Qt::NoModifier);
        QTest::keyClick(edit, Qt::Key_Space);
        EXPECT_EQ((*Dialog.Depesche).*feld, wert);
    }
    Dialog.EinheitComboBox->setFocus();
    Dialog.EinheitComboBox->lineEdit()->selectAll();
    QTest::keyClicks(Dialog.EinheitComboBox, "LF 2");
    EXPECT_EQ(Dialog.Depesche->Einheit, "LF 2");
    // The telegram has its own field order, 7 1 4 3 5 6 2 8 by the numbers typed, and takes over a
    // typed star unchanged.
    EXPECT_EQ(Telegramm(), u8"LF 2:09:07** F7*ä * F1*ä * F4*ä * F3*ä * F5*ä * F6*ä "
                           u8"* F2*ä * F8*ä *0*--"_ansi);
}

TEST_F(TDialogTest, KeywordHintIsCutToTheLabelWithTheFullMessageAsTooltip)
{
    Dialog.Vorbereiten();
    // Lower case still finds the row B 3, but the record keeps the keyword as typed.
    QTest::keyClicks(Dialog.StichwortComboBox, "b 3");
    EXPECT_EQ(Dialog.Depesche->Stichwort, "b 3");
    const QString voll = AnsiZuQString(LangeMeldung);
    const QString text = Dialog.StichwortInfoLabel->text();
    const QFontMetrics masse(Dialog.StichwortInfoLabel->font());
    ASSERT_GT(masse.horizontalAdvance(voll), 145);
    ASSERT_TRUE(text.endsWith("..."));
    const QString anfang = text.chopped(3);
    EXPECT_TRUE(voll.startsWith(anfang));
    EXPECT_LE(masse.horizontalAdvance(text), 145);
    // One more character before the dots would be too wide, so the cut is the longest that fits.
    EXPECT_GT(masse.horizontalAdvance(voll.left(anfang.size() + 1) + "..."), 145);
    EXPECT_EQ(Dialog.StichwortInfoLabel->toolTip(), voll);

    // What remains, "b ", matches no row, so hint and tooltip must both go.
    QTest::keyClick(Dialog.StichwortComboBox, Qt::Key_Backspace);
    EXPECT_TRUE(Dialog.StichwortInfoLabel->text().isEmpty());
    EXPECT_TRUE(Dialog.StichwortInfoLabel->toolTip().isEmpty());

    Dialog.StichwortComboBox->setCurrentIndex(0);
    EXPECT_EQ(Dialog.StichwortInfoLabel->text(), "Kleinbrand");
    EXPECT_EQ(Dialog.Depesche->Stichwort, "B 1");
}

TEST_F(TDialogTest, WithoutKeywordTableTypingStillSetsTheKeyword)
{
    // This dialog is not given a StichwortInfo, so the list stays empty and typing must work
    // without a lookup.
    TDepescheDialog dialog(Melder, nullptr);
    dialog.Vorbereiten();
    EXPECT_EQ(dialog.StichwortComboBox->count(), 0);
    QTest::keyClicks(dialog.StichwortComboBox, "B 1");
    EXPECT_EQ(dialog.Depesche->Stichwort, "B 1");
    EXPECT_TRUE(dialog.StichwortInfoLabel->text().isEmpty());
}

TEST(TDepescheDialog, CutKeepsTheLongestBeginningThatFitsWithDots)
{
    const QFontMetrics masse(FormSchrift(TSchrift::Tahoma, 11));
    EXPECT_EQ(Gekuerzt("kurz", masse, 145), "kurz");
    EXPECT_EQ(Gekuerzt("", masse, 145), "");
    const QString lang(60, 'm');
    const QString gekuerzt = Gekuerzt(lang, masse, 145);
    EXPECT_LE(masse.horizontalAdvance(gekuerzt), 145);
    // The result is n letters and three dots, so size minus 2 is n + 1 letters: one more must not
    // fit. Widths are measured, so the test holds for whatever font is installed.
    EXPECT_GT(masse.horizontalAdvance(QString(gekuerzt.size() - 2, 'm') + "..."), 145);
}

// The alarm time is the moment of opening, also when OK comes minutes later; Escape gives
// false and the caller then evaluates nothing. The call returns while the dialog is still
// open: no loop of its own runs on the window's thread.
TEST(TDepescheDialog, AusfuehrenHandsOnTheOperatorsAnswer)
{
    TMelderAufzeichnung melder;
    for (const auto& [taste, antwort] :
         {std::pair{Qt::Key_Return, true}, std::pair{Qt::Key_Escape, false}}) {
        TDepescheDialog dialog(melder, nullptr);
        SetzeUhr([] { return Um(23, 59); });
        // The timer fires once events are processed, which is in qWaitFor below, after Ausfuehren
        // has returned. The clock moves to 00:04 before the closing key, so an alarm time taken on
        // OK would show up as 00:04 instead of 23:59.
        QTimer::singleShot(0, &dialog, [&dialog, taste = taste] {
            SetzeUhr([] { return Um(0, 4); });
            QTest::keyClicks(dialog.OrtEdit, "Wendborg");
            QTest::keyClick(dialog.OrtEdit, taste);
        });
        std::optional<bool> bestaetigt;
        dialog.Ausfuehren([&bestaetigt](bool B) { bestaetigt = B; });
        EXPECT_TRUE(dialog.isVisible());
        // Tests that no answer has arrived yet, not that the answer is false.
        EXPECT_FALSE(bestaetigt);
        ASSERT_TRUE(QTest::qWaitFor([&] { return bestaetigt.has_value(); }, 10000));
        EXPECT_EQ(*bestaetigt, antwort);
        SetzeUhr({});
        EXPECT_EQ(dialog.Depesche->Alarmzeit, "23:59");
        // Holds after Escape too: the typed text stays in the record, so the caller must go by the
        // answer.
        EXPECT_EQ(dialog.Depesche->Ort, "Wendborg");
    }
    EXPECT_TRUE(melder.Meldungen.empty());
}

TEST(TDepescheDialog, Design)
{
    TMelderAufzeichnung melder;
    TDepescheDialog dialog(melder, nullptr);
    EXPECT_EQ(dialog.size(), QSize(487, 353));
    EXPECT_EQ(dialog.windowTitle(), "Depesche erstellen...");
    // The text before Vorbereiten has run; a new record then shows 0.
    EXPECT_EQ(dialog.NummerEdit->text(), "1");
    EXPECT_EQ(dialog.EinheitComboBox->count(), 1);
    EXPECT_EQ(dialog.SegmentEdit->geometry(), QRect(327, 200, 145, 21));
    EXPECT_EQ(dialog.DepescheEdit->geometry(), QRect(176, 281, 296, 21));
    EXPECT_TRUE(dialog.DepescheEdit->isReadOnly());
    // The width of 145 is the limit the hint is cut to. Fields, label and button share the right
    // edge at 472, for example 327 + 145 and 397 + 75.
    EXPECT_EQ(dialog.StichwortInfoLabel->geometry(), QRect(327, 95, 145, 13));
    EXPECT_EQ(dialog.AbbrBtn->geometry(), QRect(397, 316, 75, 23));
    EXPECT_TRUE(dialog.OkBtn->isDefault());
}
