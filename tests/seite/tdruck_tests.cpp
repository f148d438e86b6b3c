// The page canvas: geometry, the printer list, jobs on the recording printing system and Bild.

#include "common/text.h"
#include "common/zeit.h"
#include "seite/tdruck.h"
#include "seite/tdrucksimpel.h"
#include "tdrucksystemaufzeichnung.h"
#include "testhilfe.h"

#include <QGuiApplication>
#include <QPainter>
#include <algorithm>
#include <gtest/gtest.h>

namespace {

// Dark enough to be ink: text is antialiased, lines are black.
bool Dunkel(const QImage& Bild, int X, int Y)
{
    return qGray(Bild.pixel(X, Y)) < 128;
}

// Pins the clock to 17 May 2008, 14:32:05 for as long as the object lives. The destructor hands
// SetzeUhr an empty function, so the fixed time does not carry over into later tests.
class TFesteUhr {
public:
    TFesteUhr()
    {
        SetzeUhr([] { return KodiereZeit({2008, 5, 17, 14, 32, 5}); });
    }
    ~TFesteUhr() { SetzeUhr({}); }
};

// A 2 x 2 GIF whose top-left and bottom-right pixels are transparent, the other two blue.
const unsigned char DurchsichtigesGif[] = {
    'G',  'I',  'F',  '8',  '9',  'a',  2, 0, 2, 0, 0x80, 0, 0, // screen, 2-colour table
    0xFF, 0,    0,    0,    0,    0xFF,                         // red (transparent), blue
    0x21, 0xF9, 4,    1,    0,    0,    0, 0,                   // colour 0 is transparent
    0x2C, 0,    0,    0,    0,    2,    0, 2, 0, 0,             // the image
    2,    3,    0x44, 0x02, 0x05, 0,                            // LZW: 0 1 1 0
    0x3B};

// A page that fills its middle with text and then stretches an image over part of it.
class TUeberdeckteSeite : public TDruck {
public:
    // Taken by value and moved into the member, so the page holds its own QImage handle during
    // Drucken. The resolution is fixed at 92 dpi, which the pixel arithmetic in the test relies
    // on.
    explicit TUeberdeckteSeite(QImage Bild) : TDruck(92), m_bild(std::move(Bild)) {}

protected:
    void Zeichnen() override
    {
        SetzeSchrift("Times New Roman", 14, true);
        // Lines start every 5 mm from 40 to 95 mm, so text lies above, beside and under the box
        // that spans 50 to 90 mm.
        for (double y = 40; y < 100; y += 5)
            TextAusgeben(std::string(60, 'M'), links, 15, 195, y);
        // Must come after the text: the test asks what happens to ink that is already on the page
        // when the image lands on it.
        BildStrecken(m_bild, 50, 50, 90, 90);
    }

private:
    QImage m_bild;
};

} // namespace

TEST(MmZuPixel, RundetHalbeZurGeradenZahlUndPrueftDenBereich)
{
    // Ties go to the even neighbour: 0.25 mm at 254 dpi is 2.5 pixels and gives 2, 0.75 mm is 7.5
    // and gives 8, and -2.5 gives -2. Other values go to the nearest pixel: 210 mm at 92 dpi is
    // 760.6, hence 761.
    struct {
        double Mm, Dpi;
        int Pixel;
    } const faelle[] = {
        {210, 92, 761}, {297, 92, 1076}, {210, 300, 2480}, {297, 300, 3508},
        {0.25, 254, 2}, {0.75, 254, 8},  {-0.25, 254, -2}, {0.05, 25.4, 0},
        {0.3, 92, 1},   {0.1, 92, 0},    {28, 254, 280},
    };
    for (const auto& f : faelle)
        EXPECT_EQ(MmZuPixel(f.Mm, f.Dpi), f.Pixel) << f.Mm << " mm bei " << f.Dpi;
    // At 300 dpi this is about 1.2e10 pixels, far beyond a 32-bit int. The conversion has to throw
    // in both directions instead of returning a wrapped coordinate.
    EXPECT_THROW(MmZuPixel(1e9, 300), ERangeError);
    EXPECT_THROW(MmZuPixel(-1e9, 300), ERangeError);
}

TEST(Bild, GroesseWeissUndKopfzeileBeiBeidenAufloesungen)
{
    for (const int dpi : {92, 300}) {
        TDruckSimpel seite(dpi);
        seite.SetTitel("Titel");
        seite.Drucken();
        const QImage& bild = seite.Bild;
        EXPECT_EQ(bild.size(), dpi == 92 ? QSize(761, 1076) : QSize(2480, 3508));
        EXPECT_EQ(bild.pixel(bild.width() / 2, bild.height() - 10), qRgb(255, 255, 255));
        // The rule at 28 mm runs from 15 to 195 mm; below it, the band is white up to the lines.
        const int regel = MmZuPixel(28, dpi);
        // The outer samples sit half a millimetre inside the rule's ends, nearly two pixels at 92
        // dpi, so rounding cannot push them off the line. The misses below are a full millimetre
        // outside.
        for (const double x : {15.5, 100.0, 194.5})
            EXPECT_TRUE(Dunkel(bild, MmZuPixel(x, dpi), regel)) << x << " mm bei " << dpi;
        EXPECT_FALSE(Dunkel(bild, MmZuPixel(14, dpi), regel));
        EXPECT_FALSE(Dunkel(bild, MmZuPixel(196, dpi), regel));
        EXPECT_FALSE(Dunkel(bild, MmZuPixel(100, dpi), MmZuPixel(29, dpi)));
        // The logo fills the 10 mm square at (15, 15): its red shows near its left edge.
        const QRgb mitte = bild.pixel(MmZuPixel(16, dpi), MmZuPixel(20, dpi));
        // Bounds instead of an exact colour, because the 48-pixel logo is scaled to about 36
        // pixels at 92 dpi and 118 at 300, and scaling may blend neighbouring colours.
        EXPECT_GT(qRed(mitte), 150);
        EXPECT_LT(qGreen(mitte), 100);
        EXPECT_EQ(seite.DpiY, dpi);
        EXPECT_EQ(seite.OffsetX, 0);
    }
}

TEST(BildStrecken, DurchsichtigeStellenZeigenWeissNichtWasDarunterLiegt)
{
    const QImage gif = QImage::fromData(DurchsichtigesGif, sizeof DurchsichtigesGif, "GIF");
    // Without a decoded image that has an alpha channel, the colour checks below would say nothing
    // about transparency, so the test stops here.
    ASSERT_FALSE(gif.isNull());
    ASSERT_TRUE(gif.hasAlphaChannel());
    TUeberdeckteSeite seite(gif);
    seite.Drucken();
    const QImage& bild = seite.Bild;
    // At 92 dpi the box runs from pixel 181 up to, but not including, 326: 145 pixels each way for
    // a 2 x 2 image.
    const int l = MmZuPixel(50, 92), o = MmZuPixel(50, 92);
    const int r = MmZuPixel(90, 92), u = MmZuPixel(90, 92);
    int tinteDaneben = 0; // the text runs on beside the box
    for (int y = o; y < u; ++y)
        for (int x = MmZuPixel(40, 92); x < l; ++x)
            tinteDaneben += Dunkel(bild, x, y);
    // Proves that the text really was drawn at the height of the box. Otherwise a white area
    // inside it could simply mean that there was nothing to cover.
    ASSERT_GT(tinteDaneben, 0);
    int weiss = 0, blau = 0, anderes = 0;
    for (int y = o; y < u; ++y)
        for (int x = l; x < r; ++x) {
            // Each pixel must be exactly white or exactly blue. Ink showing through, or a blend at
            // the seam between two image pixels, would land in anderes.
            const QRgb p = bild.pixel(x, y);
            (p == qRgb(255, 255, 255) ? weiss : p == qRgb(0, 0, 255) ? blau : anderes)++;
        }
    EXPECT_EQ(anderes, 0);
    EXPECT_GT(weiss, 0);
    EXPECT_GT(blau, 0);
    // The image's four pixels form a chequerboard, so one sample per quadrant also catches a
    // mirrored image. With 145 pixels the seam falls inside a pixel, and the offsets of 2 and 3
    // keep the samples clear of it and of the box edges.
    const int mx = (l + r) / 2, my = (o + u) / 2;
    EXPECT_EQ(bild.pixel(l + 2, o + 2), qRgb(255, 255, 255));
    EXPECT_EQ(bild.pixel(mx + 2, o + 2), qRgb(0, 0, 255));
    EXPECT_EQ(bild.pixel(l + 2, my + 2), qRgb(0, 0, 255));
    EXPECT_EQ(bild.pixel(r - 3, u - 3), qRgb(255, 255, 255));
}

TEST(Logo, AchtundvierzigPixelAufWeissEinmalGemacht)
{
    TDruckSimpel seite(92);
    const QImage& logo = seite.GetLogo();
    EXPECT_EQ(logo.size(), QSize(48, 48));
    EXPECT_EQ(logo.pixel(0, 0), qRgb(255, 255, 255)); // the icon's rounded corner
    // Comparing addresses, not contents: the second call must return the very same object, not an
    // equal copy made again.
    EXPECT_EQ(&seite.GetLogo(), &logo);
}

class DruckenTest : public ::testing::Test {
protected:
    TDrucksystemAufzeichnung system;
    TMelderAufzeichnung melder;
    TDruckSimpel seite{92};

    void SetUp() override { seite.SetTitel("Einsatzdepesche 4711 - FW Nordstadt"); }
    // The printer index of each recorded job in recording order, so one comparison checks which
    // printers were used, how many jobs there were and their sequence.
    std::vector<int> Indizes() const
    {
        std::vector<int> indizes;
        for (const auto& auftrag : system.Auftraege)
            indizes.push_back(auftrag.Index);
        return indizes;
    }
};

TEST_F(DruckenTest, EinAuftragJeEintragMitKopienUndTitel)
{
    // An entry reads printer index, equals sign, number of copies. The recorder makes copies
    // itself by default, so two copies still mean a single page in the job.
    seite.Drucken({"0=2", "1=1"}, system, melder);
    ASSERT_EQ(Indizes(), (std::vector<int>{0, 1}));
    EXPECT_EQ(system.Auftraege[0].Kopien, 2);
    EXPECT_EQ(system.Auftraege[1].Kopien, 1);
    for (const auto& auftrag : system.Auftraege) {
        EXPECT_EQ(auftrag.Titel, "Einsatzdepesche 4711 - FW Nordstadt");
        EXPECT_EQ(auftrag.Seiten.size(), 1u);
    }
    EXPECT_TRUE(melder.Meldungen.empty());
    EXPECT_EQ(seite.Bild.size(), QSize(761, 1076));
    EXPECT_EQ(seite.DpiX, 92); // the last pass was Bild's
}

TEST_F(DruckenTest, OhneListeKeinAuftragAberBild)
{
    seite.Drucken({}, system, melder);
    EXPECT_TRUE(system.Auftraege.empty());
    EXPECT_FALSE(seite.Bild.isNull());
}

TEST_F(DruckenTest, UngueltigeEintraegeWerdenGemeldetDieAnderenGedruckt)
{
    // The printers have indices 0 to 2, so 3 is the first one past the end. The number in a
    // message is the entry's position counted from 1, and rejected entries use one up too: "3=1"
    // is fifth in the list and reported as Nr. 5.
    seite.Drucken({"0=1", "5=2", "1=1", "-1=1", "3=1"}, system, melder);
    EXPECT_EQ(Indizes(), (std::vector<int>{0, 1}));
    EXPECT_EQ(melder.Meldungen,
              (std::vector<std::string>{
                  u8"Druckerindex 5 ungültig - Druckvorgang Nr. 2 abgebrochen"_ansi,
                  u8"Druckerindex -1 ungültig - Druckvorgang Nr. 4 abgebrochen"_ansi,
                  u8"Druckerindex 3 ungültig - Druckvorgang Nr. 5 abgebrochen"_ansi}));
    EXPECT_FALSE(seite.Bild.isNull());
}

TEST_F(DruckenTest, EinVerweigerterAuftragHaeltDieSpaeterenNichtAuf)
{
    // Two ways for a job to fail, on the first two printers. Each must be reported under its own
    // number while the third entry still prints.
    system.Verweigert = {0};
    system.Abgelehnt = {1};
    seite.Drucken({"0=1", "1=1", "2=3"}, system, melder);
    EXPECT_EQ(Indizes(), (std::vector<int>{2}));
    ASSERT_EQ(melder.Meldungen.size(), 2u);
    EXPECT_EQ(melder.Meldungen[0], u8"Drucker \"Drucker A\" - Druckvorgang Nr. 1 fehlgeschlagen: "
                                   u8"EDruckFehler: \"Der Drucker nimmt keine Aufträge an\""_ansi);
    EXPECT_EQ(
        melder.Meldungen[1].rfind("Drucker \"Drucker B\" - Druckvorgang Nr. 2 fehlgeschlagen", 0),
        0u);
    // Both failed jobs were aborted on the printing system, and neither appears among the recorded
    // jobs.
    EXPECT_EQ(system.Abgebrochen, 2);
    EXPECT_FALSE(seite.Bild.isNull());
}

// Names recorded beside the entries while the printers were A, B, C.
TEST_F(DruckenTest, GemerkteNamenFindenIhrenDruckerWoImmerErSteht)
{
    system.Namen = {"Drucker 0", "Drucker A", "Drucker B", "Drucker C"}; // one set up in front
    // Each entry pairs with the name at the same position. The third has an empty name and keeps
    // index 2, now "Drucker B"; the fourth falls back to index 0; the fifth has neither a known
    // name nor a valid index and is dropped.
    const std::vector<std::string> eintraege = {"0=1", "1=2", "2=1", "0=1", "7=1"};
    const std::vector<std::string> namen = {"Drucker A", "Drucker B", "", "Drucker X", "Drucker Y"};
    const std::string verschobenA = "Drucker \"Drucker A\" steht jetzt an Druckerindex 1 statt 0 - "
                                    "Druckvorgang Nr. 1 geht an \"Drucker A\"";
    const std::string verschobenB = "Drucker \"Drucker B\" steht jetzt an Druckerindex 2 statt 1 - "
                                    "Druckvorgang Nr. 2 geht an \"Drucker B\"";
    const std::string fehltX = "Drucker \"Drucker X\" gibt es nicht mehr - Druckvorgang Nr. 4 "
                               "geht an Druckerindex 0 \"Drucker 0\"";
    const std::string fehltY = u8"Drucker \"Drucker Y\" gibt es nicht mehr - Druckerindex 7 "
                               u8"ungültig - Druckvorgang Nr. 5 abgebrochen"_ansi;
    seite.Drucken(eintraege, namen, system, melder);
    // Named ones by name, the one without a name and the ones whose queue went at the index.
    EXPECT_EQ(Indizes(), (std::vector<int>{1, 2, 2, 0}));
    // The number of copies stays with the entry when its printer is found at another index.
    EXPECT_EQ(system.Auftraege[1].Kopien, 2);
    EXPECT_EQ(melder.Meldungen,
              (std::vector<std::string>{verschobenA, verschobenB, fehltX, fehltY}));

    // The same system again: a move is said once, a queue gone every time.
    melder.Meldungen.clear();
    seite.Drucken(eintraege, namen, system, melder);
    EXPECT_EQ(melder.Meldungen, (std::vector<std::string>{fehltX, fehltY}));
    // Another move of the same queue is news again; so is every move in a new run.
    melder.Meldungen.clear();
    // Moves "Drucker A" on from index 1 to 2, a position not yet reported.
    system.Namen.insert(system.Namen.begin(), "Drucker 00");
    seite.Drucken({"0=1"}, {"Drucker A"}, system, melder);
    EXPECT_EQ(melder.Meldungen.size(), 1u);
    // Page and message recorder stay the same and only the printing system is new, so the memory
    // of reported moves must not outlive the system. The messages are not cleared, hence two in
    // total.
    TDrucksystemAufzeichnung neuerLauf;
    neuerLauf.Namen = system.Namen;
    seite.Drucken({"0=1"}, {"Drucker A"}, neuerLauf, melder);
    EXPECT_EQ(melder.Meldungen.size(), 2u);
}

TEST_F(DruckenTest, OhneJedenDruckerEineMeldungStattUngueltigerIndizes)
{
    system.Namen.clear();
    // The list of names may be shorter than the list of entries. Each call gives one message that
    // counts its entries, in the plural for two and the singular for one.
    seite.Drucken({"0=1", "1=2"}, {"Drucker A"}, system, melder);
    seite.Drucken({"0=1"}, system, melder);
    EXPECT_TRUE(system.Auftraege.empty());
    EXPECT_EQ(melder.Meldungen,
              (std::vector<std::string>{
                  u8"Keine Drucker gefunden: CUPS nicht erreichbar oder keine Warteschlange "
                  u8"eingerichtet - 2 Druckvorgänge abgebrochen"_ansi,
                  "Keine Drucker gefunden: CUPS nicht erreichbar oder keine Warteschlange "
                  "eingerichtet - 1 Druckvorgang abgebrochen"}));
    EXPECT_FALSE(seite.Bild.isNull());
}

TEST(Drucken, UnmoeglicheBildaufloesungWirdGemeldetDerDruckBleibt)
{
    TDrucksystemAufzeichnung system;
    TMelderAufzeichnung melder;
    // This resolution applies to Bild alone; the print job uses the printing system's own. The job
    // must therefore survive, with one message and a null Bild as the only effects.
    for (const int dpi : {0, -5}) {
        system.Auftraege.clear();
        melder.Meldungen.clear();
        TDruckSimpel seite(dpi);
        seite.Drucken({"0=1"}, system, melder);
        EXPECT_EQ(system.Auftraege.size(), 1u) << dpi;
        ASSERT_EQ(melder.Meldungen.size(), 1u) << dpi;
        EXPECT_EQ(melder.Meldungen[0].rfind("EDruckFehler: \"Seitenbild mit", 0), 0u);
        EXPECT_TRUE(seite.Bild.isNull());
    }
}

TEST_F(DruckenTest, KopienOhneEigeneKopierfunktionAlsSeitenImAuftrag)
{
    // A system that cannot copy by itself gets the page repeated inside one job, so "0=3" yields
    // three pages. Counts of 0 and -2 are raised to 1.
    system.KopienSelbst = false;
    seite.Drucken({"0=3", "1=0", "2=-2"}, system, melder);
    ASSERT_EQ(system.Auftraege.size(), 3u);
    EXPECT_EQ(system.Auftraege[0].Seiten.size(), 3u);
    // A count below one still gives the station its page.
    EXPECT_EQ(system.Auftraege[1].Kopien, 1);
    EXPECT_EQ(system.Auftraege[2].Seiten.size(), 1u);
}

TEST_F(DruckenTest, DieSeiteLiegtAufDemBlattUnabhaengigVomDruckrand)
{
    // The two prints are compared pixel by pixel, so a time drawn on the page must not change
    // between them.
    TFesteUhr uhr;
    system.Dpi = 150;
    seite.Zeilen = {u8"Hauptstraße 51-19"_ansi, " ", "Ende"};
    seite.Drucken({"0=1"}, system, melder);
    // Different values for the two axes, so that mixing them up would shift the page and show in
    // the comparison.
    system.RandX = 71;
    system.RandY = 37;
    seite.Drucken({"0=1"}, system, melder);
    ASSERT_EQ(system.Auftraege.size(), 2u);
    const QImage& ohneRand = system.Auftraege[0].Seiten[0];
    const QImage& mitRand = system.Auftraege[1].Seiten[0];
    // The header rule must be there at 28 mm, since two blank pages would also compare equal.
    EXPECT_TRUE(Dunkel(mitRand, MmZuPixel(100, 150), MmZuPixel(28, 150)));
    EXPECT_EQ(ohneRand, mitRand);
}
