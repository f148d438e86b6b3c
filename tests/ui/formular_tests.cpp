/*
 * Tests the form helpers: the font choice, the key filter for number fields and the stepping of a
 * field's value. Key presses are simulated on a real line edit, and beeps are counted through a
 * replaced beep handler.
 */
#include "ui/formular.h"

#include <QFontInfo>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Counts the beeps instead of sounding them.
struct TPiepZaehler {
    int Anzahl = 0;
    TPiepZaehler()
    {
        // The handler captures this, so the destructor must take it out again before the counter
        // is gone.
        SetzePiepen([this] { ++Anzahl; });
    }
    ~TPiepZaehler() { SetzePiepen({}); }
};

struct TNumerischesFeld {
    QLineEdit Edit;
    TNumerischesFeld()
    {
        new TTastenFilter(&Edit, [](const QKeyEvent& Taste) { return ZiffernFilter(Taste); });
    }
};

} // namespace

TEST(FormSchrift, MissingWindowsFontsFallBackToLiberationSans)
{
    for (const TSchrift art : {TSchrift::Tahoma, TSchrift::MsSansSerif, TSchrift::Arial}) {
        const QFontInfo info(FormSchrift(art, 11));
        const QString familie = info.family();
        EXPECT_TRUE(familie == "Liberation Sans" || familie == "Tahoma" ||
                    familie == "MS Sans Serif" || familie == "Arial")
            << familie.toStdString();
        EXPECT_EQ(info.pixelSize(), 11);
    }
    EXPECT_TRUE(QFontInfo(FormSchrift(TSchrift::Arial, 16, true)).bold());
}

TEST(ZiffernFilter, DigitsAndBackspacePassOtherCharactersBeep)
{
    TPiepZaehler piep;
    TNumerischesFeld feld;
    // Of the seven keys, 1, 2 and 3 pass; a, -, + and the space are swallowed with one beep each,
    // which makes four.
    QTest::keyClicks(&feld.Edit, "1a2-+ 3");
    EXPECT_EQ(feld.Edit.text(), "123");
    EXPECT_EQ(piep.Anzahl, 4);
    QTest::keyClick(&feld.Edit, Qt::Key_Backspace);
    // Backspace leaves "12", Left puts the cursor between the digits, and Delete removes the 2.
    // None of these keys beeps.
    QTest::keyClick(&feld.Edit, Qt::Key_Left);
    QTest::keyClick(&feld.Edit, Qt::Key_Delete);
    EXPECT_EQ(feld.Edit.text(), "1");
    QTest::keyClick(&feld.Edit, Qt::Key_Return);
    QTest::keyClick(&feld.Edit, Qt::Key_A, Qt::ShiftModifier);
    // Return is silent too; only the shifted A adds the fifth beep.
    EXPECT_EQ(piep.Anzahl, 5);
}

TEST(FeldSchritt, StepsWithFloors)
{
    struct TFall {
        const char* Text;
        int Schritt;
        std::optional<std::int64_t> Boden;
        const char* Ergebnis;
    };
    // Empty or non-numeric text counts as 0, and the floor applies after the step: 300 - 500 =
    // -200 becomes 0. Leading zeros vanish, so "007" gives "8". The last case goes past the 32-bit
    // range, and {} means no floor.
    const TFall faelle[] = {
        {"", 1, 1, "1"},          {"", -1, 1, "1"},
        {"1", -1, 1, "1"},        {"7", 1, 1, "8"},
        {"007", 1, {}, "8"},      {"300", -500, 0, "0"},
        {"", 500, 0, "500"},      {"abc", 500, 0, "500"},
        {"1000", -500, 0, "500"}, {"2147483647", 1, {}, "2147483648"},
    };
    for (const TFall& fall : faelle) {
        QLineEdit edit(fall.Text);
        FeldSchritt(edit, fall.Schritt, fall.Boden);
        EXPECT_EQ(edit.text().toStdString(), fall.Ergebnis) << fall.Text << " " << fall.Schritt;
    }
}
