// The text primitive: placement, line breaking and the heights it returns. A monospaced font
// at 254 dpi (10 pixels to the millimetre) keeps the columns countable in characters.

#include "common/text.h"
#include "seite/tdruck.h"
#include "testhilfe.h"
#include "textgeraet.h"

#include <QFontMetrics>
#include <cmath>
#include <gtest/gtest.h>
#include <optional>

namespace {

// A page that draws one text in a column Zeichen characters wide (and half a character more).
class TTextSeite : public TDruck {
public:
    TTextSeite() : TDruck(92) {}

    std::string Text;
    TAusrichtung Ausrichtung = links;
    int Zeichen = 10;
    double Hoehe = 0;
    int Vorschub = 0;
    int ZeilenHoehe = 0;
    int Breite = 0; // of the whole text
    int L = 0, R = 0;

protected:
    void Zeichnen() override
    {
        if (DpiX != 254)
            return; // only the recorder's pass is looked at, not Bild
        SetzeSchrift("Courier New", 12, false);
        const QFontMetrics metrik = Canvas->fontMetrics();
        Vorschub = metrik.horizontalAdvance(QChar(u'x'));
        ZeilenHoehe = metrik.height();
        Breite = metrik.horizontalAdvance(AnsiZuQString(Text));
        const double breite = (Zeichen * Vorschub + Vorschub / 2) * 25.4 / DpiX;
        L = MmZuPixel(20, DpiX);
        R = MmZuPixel(20 + breite, DpiX);
        Hoehe = TextAusgeben(Text, Ausrichtung, 20, 20 + breite, 50);
    }
};

class TextAusgebenTest : public ::testing::Test {
protected:
    TTextDrucksystem system{254};
    TMelderAufzeichnung melder;
    TTextSeite seite;

    std::vector<TGezeichneterText> Ausgeben(const std::string& Text,
                                            TAusrichtung Ausrichtung = links)
    {
        seite.Text = Text;
        seite.Ausrichtung = Ausrichtung;
        seite.Drucken({"0=1"}, system, melder);
        return system.Geraet.Texte;
    }
    std::vector<QString> Zeilen(const std::string& Text)
    {
        std::vector<QString> zeilen;
        for (const auto& t : Ausgeben(Text))
            zeilen.push_back(t.Text);
        return zeilen;
    }
};

} // namespace

TEST_F(TextAusgebenTest, UmbruchVorDemLetztenWortDasNichtPasst)
{
    struct {
        const char* Text;
        std::vector<QString> Zeilen;
    } const faelle[] = {
        {"kurz", {"kurz"}},
        {" a  b ", {" a  b "}}, // fits: drawn unchanged, blanks included
        {"aaaa bbbb cccc", {"aaaa bbbb", "cccc"}},
        {"aaaa bbbbbb cc", {"aaaa", "bbbbbb cc"}},
        {"aa bb cc dd ee ff gg", {"aa bb cc", "dd ee ff", "gg"}},
        {"abcdefghijklmnopqrstuvwxy", {"abcdefghij", "klmnopqrst", "uvwxy"}},
        {"aaa abcdefghijklmno", {"aaa", "abcdefghij", "klmno"}},
        // Leading blanks: nothing is drawn twice.
        {"   aaaa bbbb cccc", {"aaaa bbbb", "cccc"}},
        {"  abcdefghijklmno", {"  abcdefgh", "ijklmno"}},
        {"aaaa bbbb      cccc   ", {"aaaa bbbb", "cccc"}},
    };
    for (const auto& f : faelle)
        EXPECT_EQ(Zeilen(f.Text), f.Zeilen) << f.Text;
}

TEST_F(TextAusgebenTest, FortsetzungszeilenUntereinanderUndHoeheJeZeile)
{
    const auto texte = Ausgeben("aa bb cc dd ee ff gg");
    ASSERT_EQ(texte.size(), 3u);
    const int oben = MmZuPixel(50, 254);
    for (std::size_t i = 0; i < texte.size(); ++i) {
        EXPECT_EQ(texte[i].X, seite.L);
        EXPECT_EQ(texte[i].Oben, oben + int(i) * seite.ZeilenHoehe);
    }
    EXPECT_DOUBLE_EQ(seite.Hoehe, 3 * seite.ZeilenHoehe * 25.4 / 254);
    Ausgeben("kurz");
    EXPECT_DOUBLE_EQ(seite.Hoehe, seite.ZeilenHoehe * 25.4 / 254);
    // An empty text draws nothing and counts as one line.
    EXPECT_TRUE(Ausgeben("").empty());
    EXPECT_DOUBLE_EQ(seite.Hoehe, seite.ZeilenHoehe * 25.4 / 254);
}

TEST_F(TextAusgebenTest, RechtsUndZentriertOhneUmbruch)
{
    auto texte = Ausgeben("abc", rechts);
    ASSERT_EQ(texte.size(), 1u);
    EXPECT_EQ(texte[0].X, seite.R - seite.Breite);
    // Spare pixels R - L - w; with an odd count the extra pixel stays on the right.
    texte = Ausgeben("abc", zentriert);
    const int frei = seite.R - seite.L - seite.Breite;
    ASSERT_EQ(texte.size(), 1u);
    EXPECT_EQ(texte[0].X, seite.L + frei / 2);
    EXPECT_EQ(seite.R - (texte[0].X + seite.Breite), frei - frei / 2);
    // Wider than the column: one line running past both edges.
    texte = Ausgeben("abcdefghijklmnop", zentriert);
    ASSERT_EQ(texte.size(), 1u);
    EXPECT_LT(texte[0].X, seite.L);
    texte = Ausgeben("abcdefghijklmnop qq", rechts);
    ASSERT_EQ(texte.size(), 1u);
    EXPECT_EQ(texte[0].X, seite.R - seite.Breite);
    EXPECT_DOUBLE_EQ(seite.Hoehe, seite.ZeilenHoehe * 25.4 / 254);
}

TEST_F(TextAusgebenTest, UngeradeFreiePixelRechts)
{
    // Search a column width whose spare pixels are odd, so the rule is really tested.
    for (seite.Zeichen = 4; seite.Zeichen < 12; ++seite.Zeichen) {
        const auto texte = Ausgeben("ab", zentriert);
        const int frei = seite.R - seite.L - seite.Breite;
        if (frei % 2 == 0)
            continue;
        EXPECT_EQ(texte[0].X - seite.L + 1, seite.R - (texte[0].X + seite.Breite));
        return;
    }
    FAIL() << "keine Spalte mit ungerader Zahl freier Pixel gefunden";
}

TEST_F(TextAusgebenTest, ZeilenumbruchImTextBeginntEineNeueZeile)
{
    struct {
        const char* Text;
        std::vector<QString> Zeilen;
        std::vector<int> Zeile; // the line each run stands on
    } const faelle[] = {
        {"aa\r\nbb", {"aa", "bb"}, {0, 1}},
        {"aa\nbb\rcc", {"aa", "bb", "cc"}, {0, 1, 2}},
        {"aaaa bbbb cccc\r\ndd", {"aaaa bbbb", "cccc", "dd"}, {0, 1, 2}},
        {"aa\r\n\r\nbb", {"aa", "bb"}, {0, 2}}, // an empty piece is an empty line
        {"aa\r\n", {"aa"}, {0}},
    };
    const int oben = MmZuPixel(50, 254);
    for (const auto& f : faelle) {
        const auto texte = Ausgeben(f.Text);
        ASSERT_EQ(texte.size(), f.Zeilen.size()) << f.Text;
        for (std::size_t i = 0; i < texte.size(); ++i) {
            EXPECT_EQ(texte[i].Text, f.Zeilen[i]) << f.Text;
            EXPECT_EQ(texte[i].X, seite.L) << f.Text;
            EXPECT_EQ(texte[i].Oben, oben + f.Zeile[i] * seite.ZeilenHoehe) << f.Text;
        }
        const int zeilen = f.Zeile.back() + 1 + (std::string(f.Text).ends_with('\n') ? 1 : 0);
        EXPECT_DOUBLE_EQ(seite.Hoehe, zeilen * seite.ZeilenHoehe * 25.4 / 254) << f.Text;
    }
    // Centred and right-aligned pieces are placed one by one.
    auto texte = Ausgeben("ab\r\nabcd", zentriert);
    ASSERT_EQ(texte.size(), 2u);
    for (const auto& t : texte)
        EXPECT_EQ(t.X, seite.L + (seite.R - seite.L - t.Breite) / 2) << t.Text.toStdString();
    EXPECT_EQ(texte[1].Oben - texte[0].Oben, seite.ZeilenHoehe);
    texte = Ausgeben("ab\nabcd", rechts);
    ASSERT_EQ(texte.size(), 2u);
    for (const auto& t : texte)
        EXPECT_EQ(t.X + t.Breite, seite.R) << t.Text.toStdString();
}

TEST_F(TextAusgebenTest, ZuSchmaleOderVerkehrteSpalteEndetMitEinemZeichenJeZeile)
{
    // No width, and a right edge left of the start (a negative width): both end.
    for (const int zeichen : {0, -3}) {
        seite.Zeichen = zeichen;
        EXPECT_EQ(Zeilen("abc"), (std::vector<QString>{"a", "b", "c"})) << zeichen;
        EXPECT_EQ(Zeilen("ab cd"), (std::vector<QString>{"a", "b", "c", "d"})) << zeichen;
    }
}

TEST_F(TextAusgebenTest, DruckrandWirdAbgezogen)
{
    system.RandX = 33;
    system.RandY = 44;
    const auto texte = Ausgeben("kurz");
    ASSERT_EQ(texte.size(), 1u);
    // The device's origin is the printable area; translated back, the text is at 20/50 mm.
    EXPECT_EQ(texte[0].X, seite.L);
    EXPECT_EQ(texte[0].Oben, MmZuPixel(50, 254));
}

namespace {

// The breaking rule in its plain form, one character off and measured again: slow, but
// obviously the rule. The fast search must give the same lines.
QString Beschnitten(QString Text)
{
    while (!Text.isEmpty() && Text.back().unicode() <= 32)
        Text.chop(1);
    qsizetype anfang = 0;
    while (anfang < Text.size() && Text[anfang].unicode() <= 32)
        ++anfang;
    return Text.mid(anfang);
}

std::vector<QString> SchlichtUmbrochen(QString Text, int Breite, const QFontMetrics& Metrik)
{
    std::vector<QString> zeilen;
    while (!Text.isEmpty() && Metrik.horizontalAdvance(Text) > Breite) {
        QString zeile = Text;
        while (Metrik.horizontalAdvance(zeile) > Breite) {
            while (!zeile.isEmpty() && zeile.back() != u' ')
                zeile.chop(1);
            zeile = Beschnitten(zeile);
        }
        if (zeile.isEmpty()) {
            zeile = Text;
            while (zeile.size() > 1 && Metrik.horizontalAdvance(zeile) > Breite)
                zeile.chop(1);
        }
        zeilen.push_back(zeile);
        qsizetype anfang = 0;
        if (!Text.startsWith(zeile))
            while (anfang < Text.size() && Text[anfang].unicode() <= 32)
                ++anfang;
        Text = Beschnitten(Text.mid(anfang + zeile.size()));
    }
    zeilen.push_back(Text);
    return zeilen;
}

// A page with one proportional text in a column; keeps what each pass drew.
class TFreieSeite : public TDruck {
public:
    TFreieSeite() : TDruck(254) {}
    std::string Text;
    double Oben = 50;
    double Rechts = 80;
    TAusrichtung Ausrichtung = links;
    int ZeilenHoehe = 0;
    int Breite = 0;
    std::optional<QFontMetrics> Metrik;

protected:
    void Zeichnen() override
    {
        if (DpiX != 254)
            return;
        SetzeSchrift("Times New Roman", 12, false);
        Metrik = Canvas->fontMetrics();
        ZeilenHoehe = Metrik->height();
        Breite = MmZuPixel(Rechts, DpiX) - MmZuPixel(20, DpiX);
        TextAusgeben(Text, Ausrichtung, 20, Rechts, Oben);
    }
};

class LangerTextTest : public ::testing::Test {
protected:
    TTextDrucksystem system{254};
    TMelderAufzeichnung melder;
    TFreieSeite seite;

    std::vector<QString> Zeilen(const std::string& Text)
    {
        seite.Text = Text;
        system.Geraet.Texte.clear();
        seite.Drucken({"0=1"}, system, melder);
        std::vector<QString> zeilen;
        for (const auto& t : system.Geraet.Texte)
            zeilen.push_back(t.Text);
        return zeilen;
    }
};

} // namespace

TEST_F(LangerTextTest, SucheBrichtWieDieSchlichteRegel)
{
    // Words of every length, runs of blanks and a word wider than the column. (A tab would split
    // the drawn run in two on the recording device.)
    std::uint32_t zufall = 4711;
    const auto naechste = [&zufall] { return (zufall = zufall * 1103515245u + 12345u) >> 16; };
    const char* teile[] = {"a",  "Wort", "Feuerwehr",
                           "  ", "ii",   "WWW",
                           " ",  "x.",   "Donaudampfschifffahrtsgesellschaftskapitaensmuetze"};
    for (int fall = 0; fall < 40; ++fall) {
        std::string text;
        const int laenge = 5 + int(naechste() % 60);
        for (int i = 0; i < laenge; ++i)
            text += std::string(teile[naechste() % std::size(teile)]) + (naechste() % 3 ? " " : "");
        seite.Rechts = 25 + double(naechste() % 60);
        const auto zeilen = Zeilen(text);
        auto erwartet = SchlichtUmbrochen(AnsiZuQString(text), seite.Breite, *seite.Metrik);
        if (!erwartet.empty() && erwartet.back().isEmpty())
            erwartet.pop_back(); // an empty last line draws nothing
        std::vector<std::string> a, b;
        for (const QString& z : zeilen)
            a.push_back(z.toStdString());
        for (const QString& z : erwartet)
            b.push_back(z.toStdString());
        // A text longer than the sheet is cut: the lines above the cut are compared.
        if (!zeilen.empty() && zeilen.back().endsWith(QStringLiteral("[gek\u00fcrzt]"))) {
            a.pop_back();
            b.resize(std::min(b.size(), a.size()));
        }
        EXPECT_EQ(a, b) << text << " | " << seite.Rechts;
    }
}

TEST_F(LangerTextTest, WasNichtAufsBlattPasstWirdMitZeichenGekuerzt)
{
    const QString zeichen = QStringLiteral(" \u2026 [gek\u00fcrzt]");
    std::string woerter;
    for (int i = 0; i < 5000; ++i)
        woerter += "Wort" + std::to_string(i) + " ";
    struct {
        const char* Name;
        std::string Text;
    } const faelle[] = {
        {"Woerter", woerter},
        {"ein Wort", std::string(65536, 'M')},
        {"Zeilen",
         [] {
             std::string t;
             for (int i = 0; i < 3000; ++i)
                 t += "Zeile " + std::to_string(i) + "\r\n";
             return t;
         }()},
    };
    for (const auto& f : faelle) {
        const auto zeilen = Zeilen(f.Text);
        ASSERT_FALSE(zeilen.empty()) << f.Name;
        // Every line drawn lies on the sheet, and the last one says that more was there.
        const auto& texte = system.Geraet.Texte;
        EXPECT_LE(texte.back().Oben + texte.back().Hoehe, MmZuPixel(297, 254)) << f.Name;
        EXPECT_GT(texte.back().Oben + 2 * seite.ZeilenHoehe, MmZuPixel(297, 254)) << f.Name;
        EXPECT_TRUE(zeilen.back().endsWith(zeichen)) << f.Name;
        EXPECT_LE(texte.back().Breite, seite.Breite) << f.Name;
        for (std::size_t i = 0; i + 1 < zeilen.size(); ++i)
            EXPECT_FALSE(zeilen[i].contains(zeichen)) << f.Name;
    }
    // A text that ends on the sheet gets no mark, nor does one followed only by empty lines.
    seite.Oben = 280;
    EXPECT_EQ(Zeilen("kurz\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n"), std::vector<QString>{"kurz"});
    // Rows that start below the sheet draw nothing; a centred row keeps its place with the mark.
    seite.Oben = 300;
    EXPECT_TRUE(Zeilen("unter dem Blatt").empty());
    seite.Oben = 297 - 1.5 * seite.ZeilenHoehe * 25.4 / 254;
    seite.Ausrichtung = zentriert;
    EXPECT_EQ(Zeilen("oben\r\nunten\r\nweiter"), (std::vector<QString>{"oben" + zeichen}));
}
