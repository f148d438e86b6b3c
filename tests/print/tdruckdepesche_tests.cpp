// The alarm page: the flow of the upper part, the dashed rule, the map box and the crew table,
// read from the text recorder and from Bild's pixels. The plain page's lines follow.

#include "common/text.h"
#include "print/tdruckdepesche.h"
#include "print/tdrucksimpel.h"
#include "testhilfe.h"
#include "textgeraet.h"

#include <QFontMetrics>
#include <QPainter>
#include <gtest/gtest.h>

namespace {

// At 254 dots per inch one millimetre is ten pixels, so a pen of 0.1 mm is one pixel wide.
constexpr int Dpi = 254;

// Scans forward from index Ab for an entry equal to the whole string and returns null when there
// is none. The pointer refers into the recorder's vector, so it holds only until that vector
// changes; its distance from data() tells where to search on.
const TGezeichneterText* Finde(const std::vector<TGezeichneterText>& Texte, const QString& Text,
                               int Ab = 0)
{
    for (std::size_t i = std::size_t(Ab); i < Texte.size(); ++i)
        if (Texte[i].Text == Text)
            return &Texte[i];
    return nullptr;
}

// Measures the line height in pixels from the fonts at hand, since a fixed number would hold for
// one set of installed fonts only. The point size becomes a rounded pixel size: 14 points are 14 *
// 254 / 72 = 49.4, so 49 pixels.
int ZellenHoehe(const char* Schrift, int Punkte, bool Fett)
{
    QFont font{QString::fromLatin1(Schrift)};
    font.setPixelSize(int(std::lround(Punkte * Dpi / 72.0)));
    font.setBold(Fett);
    font.setKerning(false);
    // A painter needs a device to be active; nothing is drawn on this one, it only supplies the
    // metrics.
    QImage bild(10, 10, QImage::Format_RGB32);
    QPainter maler(&bild);
    maler.setFont(font);
    return maler.fontMetrics().height();
}

// Prints to a recorder at 254 dpi from a page built for 92 dpi, so a position computed with the
// page's own resolution would miss the expected values.
class DepescheLayoutTest : public ::testing::Test {
protected:
    TTextDrucksystem system{Dpi};
    TMelderAufzeichnung melder;
    TDruckDepesche seite{92};

    // Fill seite.Daten before the call, because the texts are recorded while printing. The entry
    // "0=1" asks for one copy on printer 0.
    const std::vector<TGezeichneterText>& Drucken()
    {
        seite.Drucken({"0=1"}, system, melder);
        return system.Geraet.Texte;
    }
};

} // namespace

TEST_F(DepescheLayoutTest, ObererTeilFliesstMitDenZeilenhoehen)
{
    seite.Daten->Fakten->Telegramm = "Wache / Toralarm:12:34*B 2";
    seite.Daten->Fakten->Sonderrechte = "--- ACHTUNG SONDERRECHTE ZUGELASSEN ---";
    const auto& texte = Drucken();
    // The heights become millimetres so that y can be summed unrounded; the comparison alone
    // converts to pixels, which keeps rounding from building up over the rows.
    const double hc = ZellenHoehe("Courier New", 12, false) * 25.4 / Dpi;
    const double hb = ZellenHoehe("Times New Roman", 14, true) * 25.4 / Dpi;
    const double hr = ZellenHoehe("Times New Roman", 14, false) * 25.4 / Dpi;

    const auto* telegramm = Finde(texte, "Wache / Toralarm:12:34*B 2");
    ASSERT_TRUE(telegramm);
    EXPECT_EQ(telegramm->X, MmZuPixel(15, Dpi));
    EXPECT_EQ(telegramm->Oben, MmZuPixel(32, Dpi));
    double y = 32 + hc + 3;
    const auto* sr = Finde(texte, "--- ACHTUNG SONDERRECHTE ZUGELASSEN ---");
    ASSERT_TRUE(sr);
    EXPECT_EQ(sr->Oben, MmZuPixel(y, Dpi));
    EXPECT_GT(sr->X, MmZuPixel(15, Dpi));
    y += hb + 2 + 2;

    // The labels are Windows-1252 bytes. A literal is split after \xDF or \xFC where the next
    // letter is a hex digit, because the escape would otherwise take in the e or the c.
    const char* fakten[] = {"Einsatznummer:",
                            "Datum:",
                            "Alarm:",
                            "Stichwort:",
                            "Einsatzobjekt:",
                            "Hilfesuchender:",
                            "Geb\xE4udeart:",
                            "Stra\xDF"
                            "e:",
                            "Ort:",
                            "Sonderinfo:"};
    // Moving the start behind each hit enforces the order of the rows and keeps the second
    // "Stichwort:" apart from the first, which a search from 0 would return again.
    int ab = 0;
    for (const char* beschriftung : fakten) {
        const auto* t = Finde(texte, AnsiZuQString(beschriftung), ab);
        ASSERT_TRUE(t) << beschriftung;
        EXPECT_EQ(t->X, MmZuPixel(15, Dpi)) << beschriftung;
        EXPECT_EQ(t->Oben, MmZuPixel(y, Dpi)) << beschriftung;
        ab = int(t - texte.data()) + 1;
        y += hr + 1;
    }
    y += 5 + 6;
    const char* auswertung[] = {"Stichwort:",
                                "Meldung:",
                                "Ausr\xFC"
                                "ckerdnung:",
                                "Adresse:",
                                "Hinweise:",
                                "Anfahrt:",
                                "Hydranten:"};
    for (const char* beschriftung : auswertung) {
        const auto* t = Finde(texte, AnsiZuQString(beschriftung), ab);
        ASSERT_TRUE(t) << beschriftung;
        EXPECT_EQ(t->Oben, MmZuPixel(y, Dpi)) << beschriftung;
        ab = int(t - texte.data()) + 1;
        y += hr + 1;
        if (std::string(beschriftung) == "Ausr\xFC"
                                         "ckerdnung:")
            y += 6;
    }
}

TEST_F(DepescheLayoutTest, WerteInIhrerSpalteUndLangeWerteLaufenUeberDieZeilen)
{
    seite.Daten->Fakten->Strasse = "Hauptstra\xDF"
                                   "e 51-19";
    seite.Daten->Auswertung->Hinweise = std::string(30, 'x') + " " + std::string(30, 'y');
    const auto& texte = Drucken();
    const auto* strasse = Finde(texte, AnsiZuQString("Hauptstra\xDF"
                                                     "e 51-19"));
    const auto* label = Finde(texte, AnsiZuQString("Stra\xDF"
                                                   "e:"));
    ASSERT_TRUE(strasse && label);
    EXPECT_EQ(strasse->X, MmZuPixel(55, Dpi));
    EXPECT_EQ(strasse->Oben, label->Oben);
    // The wrapped hint runs into the approach row; the row itself does not move.
    const auto* x = Finde(texte, QString(30, u'x'));
    const auto* y = Finde(texte, QString(30, u'y'));
    const auto* anfahrt = Finde(texte, "Anfahrt:");
    ASSERT_TRUE(x && y && anfahrt);
    const int zeile = ZellenHoehe("Times New Roman", 14, false);
    EXPECT_EQ(y->Oben - x->Oben, zeile);
    EXPECT_LT(anfahrt->Oben - y->Oben, zeile); // the two overlap
    // The row pitch does not depend on wrapping: at ten pixels per millimetre it is zeile + 10.
    // The continuation lies one zeile below the first line, so it starts about 10 pixels above the
    // approach row.
    EXPECT_EQ(anfahrt->Oben - x->Oben, MmZuPixel(25.4 * zeile / Dpi + 1, Dpi));
}

TEST_F(DepescheLayoutTest, StrichelLinieUndBesatzungstabelle)
{
    const auto& texte = Drucken();
    const auto& linien = system.Geraet.Linien;
    // Header rule, 36 dashes, 11 crew lines.
    ASSERT_EQ(linien.size(), 1u + 36u + 11u);
    // The dashes are 3 mm long at a pitch of 5 mm; the last one, i = 35, runs from 190 to 193 mm.
    for (int i = 0; i < 36; ++i) {
        const auto& strich = linien[1 + i];
        EXPECT_EQ(strich.X1, MmZuPixel(15 + 5 * i, Dpi));
        EXPECT_EQ(strich.X2, MmZuPixel(18 + 5 * i, Dpi));
        EXPECT_EQ(strich.Breite, MmZuPixel(0.7, Dpi));
    }
    EXPECT_EQ(linien[36].X2, MmZuPixel(193, Dpi));
    const char* felder[] = {"FAHRZEUG", "GRUPPENF\xDCHRER", "MASCHINIST", "BESATZUNG"};
    // y alternates between a line and the caption under it: 7 mm down to the line, 0.31 mm on to
    // the text. The first line is at 208.5, its caption at 208.81, and the eleventh line at 208.5
    // + 10 * 7.31 = 281.6.
    double y = 201.5;
    for (int j = 0; j < 11; ++j) {
        y += 7;
        const auto& linie = linien[37 + j];
        EXPECT_EQ(linie.Y1, MmZuPixel(y, Dpi)) << j;
        EXPECT_EQ(linie.X1, MmZuPixel(15, Dpi));
        EXPECT_EQ(linie.X2, MmZuPixel(68.9, Dpi));
        EXPECT_EQ(linie.Breite, MmZuPixel(0.1, Dpi));
        y += 0.31;
        if (j < 4) {
            const auto* t = Finde(texte, AnsiZuQString(felder[j]));
            ASSERT_TRUE(t) << felder[j];
            EXPECT_EQ(t->Oben, MmZuPixel(y, Dpi));
        }
    }
    EXPECT_NEAR(y - 0.31, 281.6, 1e-9);
}

TEST(DepescheBild, KarteFuelltDenKastenGenauUndBesatzungslinienStehen)
{
    for (const int dpi : {92, 300}) {
        TDruckDepesche seite(dpi);
        QImage karte(3, 2, QImage::Format_RGB32);
        karte.fill(qRgb(0, 0, 255));
        seite.Daten->Auswertung->Karte = karte;
        seite.Drucken();
        const QImage& bild = seite.Bild;
        const int l = MmZuPixel(73.9, dpi), o = MmZuPixel(201.5, dpi);
        const int r = MmZuPixel(195, dpi), u = MmZuPixel(282, dpi);
        // Pixels of another colour are counted and checked once; a check inside the loop could
        // report some 128,000 failures at 92 dpi. The right and bottom edges, r and u, are no
        // longer part of the box.
        int fremd = 0;
        for (int y = o; y < u; ++y)
            for (int x = l; x < r; ++x)
                fremd += bild.pixel(x, y) != qRgb(0, 0, 255);
        EXPECT_EQ(fremd, 0) << dpi;
        for (const QPoint aussen : {QPoint(l - 1, o), QPoint(r, o), QPoint(l, o - 1), QPoint(l, u)})
            EXPECT_NE(bild.pixel(aussen), qRgb(0, 0, 255)) << dpi;
        // At 60 mm no caption reaches: the only ink below the map's top is the crew lines.
        std::vector<int> zeilen;
        // The column crosses the crew lines, which end at 68.9 mm, and stays left of the map. A
        // line two rows thick counts once: with row 100 stored, row 101 is skipped because 100 <
        // 100 is false.
        for (int y = o; y < u + 10; ++y)
            if (qGray(bild.pixel(MmZuPixel(60, dpi), y)) < 128 &&
                (zeilen.empty() || zeilen.back() < y - 1))
                zeilen.push_back(y);
        // A wrong count has to end the test here, as the loop below reads zeilen[0] to zeilen[10].
        ASSERT_EQ(zeilen.size(), 11u) << dpi;
        for (int j = 0; j < 11; ++j)
            EXPECT_NEAR(zeilen[j], MmZuPixel(208.5 + 7.31 * j, dpi), 1) << dpi << " " << j;
    }
}

TEST(DepescheBild, OhneKarteBleibtDerKastenWeiss)
{
    TDruckDepesche seite(92);
    seite.Drucken();
    for (int y = MmZuPixel(201.5, 92); y < MmZuPixel(282, 92); ++y)
        for (int x = MmZuPixel(73.9, 92); x < MmZuPixel(195, 92); ++x)
            ASSERT_EQ(seite.Bild.pixel(x, y), qRgb(255, 255, 255)) << x << "," << y;
}

TEST(SimpelSeite, ZeilenUntereinanderAbDreissigMillimetern)
{
    TTextDrucksystem system(Dpi);
    TMelderAufzeichnung melder;
    TDruckSimpel seite(92);
    // The blank entries keep their rows, which puts "vierte" in row 3. The long entry breaks at
    // its spaces into "vierte", the w's and "x", rows 3 to 5, so "letzte" stands in row 6.
    seite.Zeilen = {"erste", " ", " ", "vierte " + std::string(60, 'w') + " x", "letzte"};
    seite.Drucken({"0=1"}, system, melder);
    const auto& texte = system.Geraet.Texte;
    const double h = ZellenHoehe("Courier New", 16, false) * 25.4 / Dpi;
    const auto* erste = Finde(texte, "erste");
    const auto* vierte = Finde(texte, "vierte");
    const auto* letzte = Finde(texte, "letzte");
    ASSERT_TRUE(erste && vierte && letzte);
    EXPECT_EQ(erste->Oben, MmZuPixel(30, Dpi));
    EXPECT_EQ(erste->X, MmZuPixel(15, Dpi));
    EXPECT_EQ(vierte->Oben, MmZuPixel(30 + 3 * h, Dpi));
    // The long line wraps twice; the next line follows its last continuation.
    EXPECT_EQ(letzte->Oben, MmZuPixel(30 + 6 * h, Dpi));
}
