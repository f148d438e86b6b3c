// The map fetch against a real HTTP server on 127.0.0.1: the requests it sends, how it
// finds and cuts the image URL, and the map it decodes.

#include "common/text.h"
#include "kartetest.h"

// Everything except ASCII letters and digits is encoded, even "-", "." and "_", and a space
// becomes "+". Each umlaut is one byte: Ä gives %C4, where UTF-8 would give %C3%84.
TEST(UrlKodieren, KodiertByteweiseInWindows1252)
{
    const std::pair<std::string, std::string> faelle[] = {
        {u8"Lange Straße 21b, Neuhof"_ansi, "Lange+Stra%DFe+21b%2C+Neuhof"},
        {"Moor-Rege", "Moor%2DRege"},
        {"a.b_c~d/e", "a%2Eb%5Fc%7Ed%2Fe"},
        {u8"ÄÖÜäöü"_ansi, "%C4%D6%DC%E4%F6%FC"},
        {"AZaz09", "AZaz09"},
        {"&q=1+2", "%26q%3D1%2B2"},
        {"", ""},
    };
    for (const auto& [text, erwartet] : faelle)
        EXPECT_EQ(UrlKodieren(text), erwartet) << text;
}

TEST(TGoogleMap, ZoomstufeNimmtNurNullBisNeun)
{
    TMelderAufzeichnung melder;
    TGoogleMap karte(TKartenDienst{}, melder);
    EXPECT_EQ(karte.Zoomstufe(), 1);
    EXPECT_EQ(karte.Bitmap, nullptr);
    const std::pair<int, int> faelle[] = {{0, 0}, {9, 9}, {5, 5}, {-1, 1}, {10, 1}, {-100, 1}};
    for (const auto& [wert, erwartet] : faelle) {
        // Setting 7 first shows that a value out of range falls back to 1: after -1 the result is
        // 1, neither the old 7 nor the nearest bound 0.
        karte.SetZoomstufe(7);
        karte.SetZoomstufe(wert);
        EXPECT_EQ(karte.Zoomstufe(), erwartet) << wert;
    }
}

// One fetch is two requests in a fixed order: the search page, then the image whose address was
// cut from it.
TEST_F(KarteTest, HoltKarteMitSuchanfrageUndBildanfrage)
{
    TGoogleMap karte(Dienst(), Melder);
    karte.Abrufen(u8"Lange Straße 21b, Neuhof"_ansi);
    ASSERT_NE(karte.Bitmap, nullptr);
    EXPECT_EQ(karte.Bitmap->size(), QSize(4, 2));
    // The colours of the upper row from left to right. The lower row is its mirror image, so a
    // picture decoded upside down or reversed is noticed.
    const QRgb erwartet[] = {qRgb(255, 0, 0), qRgb(0, 0, 255), qRgb(0, 255, 0),
                             qRgb(255, 255, 255)};
    for (int x = 0; x < 4; ++x) {
        EXPECT_EQ(karte.Bitmap->pixel(x, 0), erwartet[x]) << x;
        EXPECT_EQ(karte.Bitmap->pixel(x, 1), erwartet[3 - x]) << x;
    }
    EXPECT_EQ(Server.Ziele(),
              (std::vector<std::string>{"/maps?q=Lange+Stra%DFe+21b%2C+Neuhof&output=html&zoom=1",
                                        "/mapdata?a=1&b=2"}));
    EXPECT_EQ(Server.Anfragen().front(),
              "GET /maps?q=Lange+Stra%DFe+21b%2C+Neuhof&output=html&zoom=1 HTTP/1.1");
    EXPECT_TRUE(Melder.Meldungen.empty());
}

TEST_F(KarteTest, SendetZoomstufeUndLeereAdresse)
{
    TGoogleMap karte(Dienst(), Melder);
    karte.SetZoomstufe(3);
    karte.Abrufen("Moor-Rege");
    karte.SetZoomstufe(0);
    karte.Abrufen("");
    // Each fetch adds a search and an image request, so the searches stand at 0 and 2. An empty
    // address is searched for as well.
    const auto ziele = Server.Ziele();
    ASSERT_EQ(ziele.size(), 4u);
    EXPECT_EQ(ziele[0], "/maps?q=Moor%2DRege&output=html&zoom=3");
    EXPECT_EQ(ziele[2], "/maps?q=&output=html&zoom=0");
}

TEST_F(KarteTest, SchneidetBildUrlAusDerSuchantwort)
{
    struct TFall {
        const char* Name;
        std::string Seite;
        std::vector<std::string> BildZiele;
    };
    // An image address on another host. It stands before the right one and must be passed over.
    const std::string anderer = "http://127.0.0.1:1/mapdata?falsch=1 ";
    // The address ends at the first blank or quotation mark, whichever comes earlier, or at the
    // end of the page. Of several matches the first one counts.
    const TFall faelle[] = {
        {"einmal", SuchSeite(BildUrl("x=1&y=2")), {"/mapdata?x=1&y=2"}},
        {"zweimal",
         "<img src=\"" + BildUrl("erste=1") + "\"> " + BildUrl("zweite=2") + " ",
         {"/mapdata?erste=1"}},
        {"gar nicht", "<html>keine Karte /mapdata? http://x/</html>", {}},
        {"am Ende", "Karte: " + BildUrl("ende=1"), {"/mapdata?ende=1"}},
        {"Blank vor Anfuehrung", BildUrl("a=1 b=\"2\""), {"/mapdata?a=1"}},
        {"Anfuehrung vor Blank", BildUrl("a=1\"b c"), {"/mapdata?a=1"}},
        {"anderer Host zuerst", anderer + BildUrl("richtig=1"), {"/mapdata?richtig=1"}},
        {"leere Antwort", "", {}},
    };
    for (const TFall& fall : faelle) {
        SCOPED_TRACE(fall.Name);
        Suche.Koerper = fall.Seite;
        const std::size_t vorher = Server.Anfragen().size();
        TGoogleMap karte(Dienst(), Melder);
        karte.Abrufen("Hauptstr. 1");
        const auto ziele = Server.Ziele();
        // The extra 1 skips this case's search request, so that only image requests are compared.
        EXPECT_EQ(std::vector<std::string>(ziele.begin() + vorher + 1, ziele.end()),
                  fall.BildZiele);
        EXPECT_EQ(karte.Bitmap != nullptr, !fall.BildZiele.empty());
    }
    // A page without an image address leaves the bitmap null and is not reported as an error.
    EXPECT_TRUE(Melder.Meldungen.empty());
}
