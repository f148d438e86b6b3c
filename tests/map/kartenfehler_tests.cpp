// What each failure of the map service leaves behind: reported and swallowed for a failed
// request, raised for image bytes that do not decode, never a stalled fetch.

#include "common/text.h"
#include "kartetest.h"
#include "settings/teinstellungen.h"

#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <future>
#include <iostream>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using TUhr = std::chrono::steady_clock;

// A GIF whose header claims 60000 x 60000 pixels.
std::string RiesenGif()
{
    // Width and height stand in bytes 6 to 9 of a GIF, low byte first: 60 EA is 0xEA60, or 60000.
    // Decoded at four bytes a pixel, such an image would need over 14 GB.
    std::string gif = KleinesGif;
    gif[6] = gif[8] = '\x60';
    gif[7] = gif[9] = '\xEA';
    return gif;
}

// A screen of 5000 x 2 pixels behind a signature that is no GIF's: Qt's decoder takes it
// all the same.
std::string FalscheKennung()
{
    // 88 13 is 0x1388, or 5000, as the width; the height stays at 2. No byte is added, so the
    // length remains that of KleinesGif.
    std::string gif = KleinesGif;
    gif[0] = 'X';
    gif[6] = '\x88';
    gif[7] = '\x13';
    return gif;
}

double Sekunden(TUhr::time_point Start)
{
    return std::chrono::duration<double>(TUhr::now() - Start).count();
}

} // namespace

TEST_F(KarteTest, FehlerDerAnfragenWerdenGemeldetUndGeschluckt)
{
    struct TFall {
        const char* Name;
        TServerAntwort Suche, Bild;
        // Requests the server must have seen: 1 when the search fails, since no image may be asked
        // for then, and 2 when the image fails.
        std::size_t Anfragen;
        std::string Meldung; // after "EHttpFehler: \"" and the request's name
    };
    const TServerAntwort gif = Inhalt(KleinesGif, "image/gif");
    const TServerAntwort seite = Inhalt(SuchSeite(BildUrl("a=1")));
    const TServerAntwort fehlt = Status(404, "Not Found", "weg");
    const TServerAntwort kaputt = Status(500, "Internal Server Error");
    // The redirect carries a usable search page as its body. A client that read it in spite of the
    // status would go on to the image, and the count of 1 would not hold.
    const TServerAntwort umleitung = Status(302, "Found", seite.Koerper);
    const TServerAntwort riesig = Inhalt(std::string(5 * 1024 * 1024, 'x'));
    // With no length announced, the limit of 4 MB can only be noticed while the bytes come in, not
    // from the head of the answer.
    TServerAntwort riesigOhneLaenge = riesig;
    riesigOhneLaenge.OhneLaenge = true;
    const TFall faelle[] = {
        {"Suche 404", fehlt, gif, 1, "Kartensuche bei %: Antwort HTTP/1.1 404 Not Found"},
        {"Suche 500", kaputt, gif, 1,
         "Kartensuche bei %: Antwort HTTP/1.1 500 Internal Server Error"},
        {"Umleitung", umleitung, gif, 1, "Kartensuche bei %: Antwort HTTP/1.1 302 Found"},
        {"Suche zu gross", riesig, gif, 1, u8"Kartensuche bei %: Antwort größer als 4 MB"_ansi},
        {"Bild 404", seite, fehlt, 2, "Kartenbild von %: Antwort HTTP/1.1 404 Not Found"},
        {"Bild zu gross", seite, riesig, 2, u8"Kartenbild von %: Antwort größer als 4 MB"_ansi},
        {"Bild zu gross ohne Laenge", seite, riesigOhneLaenge, 2,
         u8"Kartenbild von %: Antwort größer als 4 MB"_ansi},
    };
    for (const TFall& fall : faelle) {
        SCOPED_TRACE(fall.Name);
        Suche = fall.Suche;
        Bild = fall.Bild;
        Melder.Meldungen.clear();
        // The server counts on through all cases, so each case compares the growth and not the
        // total.
        const std::size_t vorher = Server.Anfragen().size();
        TGoogleMap karte(Dienst(), Melder);
        karte.Abrufen("Hauptstr. 1");
        EXPECT_EQ(karte.Bitmap, nullptr);
        EXPECT_EQ(Server.Anfragen().size() - vorher, fall.Anfragen);
        std::string meldung = fall.Meldung;
        meldung.replace(meldung.find('%'), 1, Server.Host());
        // Comparing the whole list also checks that a failure is reported once and not several
        // times.
        EXPECT_EQ(Melder.Meldungen, std::vector<std::string>{"EHttpFehler: \"" + meldung + "\""});
    }
}

TEST_F(KarteTest, BildOhneBytesGibtKeineKarteUndKeineMeldung)
{
    // A successful answer with an empty body counts as "no map": both requests are made, but
    // nothing is reported or raised, unlike bytes that do not decode.
    Bild.Koerper.clear();
    TGoogleMap karte(Dienst(), Melder);
    karte.Abrufen("Hauptstr. 1");
    EXPECT_EQ(karte.Bitmap, nullptr);
    EXPECT_EQ(Server.Anfragen().size(), 2u);
    EXPECT_TRUE(Melder.Meldungen.empty());
}

TEST_F(KarteTest, BildDasKeinGifIstWirftEBildKorrupt)
{
    // Plain text, a sound image of another format, a GIF cut off after its 13 bytes of header and
    // screen size, one that is too large, and one with a wrong signature. The last must be turned
    // away by its signature, since the decoder would accept it.
    const std::pair<std::string, std::string> faelle[] = {
        {"Das ist kein Bild.", "Das Kartenbild ist kein lesbares GIF-Bild (18 Bytes)."},
        {EinfarbigesPng(3, 3, 0xFFFF0000),
         "Das Kartenbild ist kein lesbares GIF-Bild (" +
             std::to_string(EinfarbigesPng(3, 3, 0xFFFF0000).size()) + " Bytes)."},
        {KleinesGif.substr(0, 13), "Das Kartenbild ist kein lesbares GIF-Bild (13 Bytes)."},
        {RiesenGif(), u8"Das Kartenbild ist zu groß (60000 x 60000 Pixel)."_ansi},
        {FalscheKennung(), "Das Kartenbild ist kein lesbares GIF-Bild (44 Bytes)."},
    };
    for (const auto& [bytes, meldung] : faelle) {
        SCOPED_TRACE(meldung);
        Bild.Koerper = bytes;
        TGoogleMap karte(Dienst(), Melder);
        try {
            karte.Abrufen("Hauptstr. 1");
            ADD_FAILURE() << "no exception";
        } catch (const EBildKorrupt& E) {
            EXPECT_EQ(E.Message(), meldung);
        }
        EXPECT_EQ(karte.Bitmap, nullptr);
    }
    // An error that is raised must not be reported as well, or a caller that reports what it
    // catches would show it twice.
    EXPECT_TRUE(Melder.Meldungen.empty());
}

TEST_F(KarteTest, ZweiterAbrufGibtDieAlteKarteFrei)
{
    TGoogleMap karte(Dienst(), Melder);
    karte.Abrufen("Hauptstr. 1");
    ASSERT_NE(karte.Bitmap, nullptr);
    // The second fetch asks for the same address and fails. The first map must be gone all the
    // same, so that an old picture is never taken for the result of the new fetch.
    Suche = Status(404, "Not Found");
    karte.Abrufen("Hauptstr. 1");
    EXPECT_EQ(karte.Bitmap, nullptr);
    EXPECT_EQ(Melder.Meldungen.size(), 1u);
}

// However the server stalls, a request ends at its time limit, and the report says how it
// stalled. The drips would take seconds; the upper bounds only catch a request that waits
// for them.
TEST_F(KarteTest, LangsamerServerEndetNachDerZeitgrenze)
{
    struct TFall {
        const char* Name;
        // Chooses which of the two requests stalls; the other one gets its normal answer.
        bool BeiDerSuche;
        TServerAntwort Antwort;
        std::string Grund;
    };
    using std::chrono::milliseconds;
    // Copies of the good answers, taken before the loop because it overwrites Suche and Bild in
    // each round.
    const TServerAntwort seite = Suche;
    const TServerAntwort gif = Bild;
    // Each line of the head comes within the limit, the whole answer after five seconds.
    const auto tropfend = [](TServerAntwort Antwort) {
        Antwort.Tropfen = milliseconds(10);
        // The 500 extra bytes at 10 ms each make up the five seconds. A limit on the gap between
        // two bytes would never strike here; only one on the whole request does.
        Antwort.Koerper += std::string(500, ' ');
        return Antwort;
    };
    const auto verstummt = [](TServerAntwort Antwort) {
        Antwort.Schweigen = true;
        Antwort.SchweigenNach = 60; // the status line and part of the head
        return Antwort;
    };
    const std::string zuLangsam = u8"der Server sendet zu langsam: die ganze Anfrage dauerte "
                                  u8"länger als 300 ms"_ansi;
    const std::string verstummen = u8"der Server antwortet nicht mehr: die ganze Anfrage dauerte "
                                   u8"länger als 300 ms"_ansi;
    // Three kinds of stall with three different reasons: no byte at all, bytes that keep coming
    // too slowly, and an answer that breaks off after its start.
    const TFall faelle[] = {
        {"Suche schweigt", true, Schweigend(), "keine Antwort innerhalb von 300 ms"},
        {"Bild schweigt", false, Schweigend(), "keine Antwort innerhalb von 300 ms"},
        {"Suche tropft", true, tropfend(seite), zuLangsam},
        {"Bild tropft", false, tropfend(gif), zuLangsam},
        {"Suche verstummt", true, verstummt(seite), verstummen},
        {"Bild verstummt", false, verstummt(gif), verstummen},
    };
    for (const TFall& fall : faelle) {
        SCOPED_TRACE(fall.Name);
        Suche = fall.BeiDerSuche ? fall.Antwort : seite;
        Bild = fall.BeiDerSuche ? gif : fall.Antwort;
        Melder.Meldungen.clear();
        const std::size_t vorher = Server.Anfragen().size();
        TGoogleMap karte(Dienst(300), Melder);
        const auto start = TUhr::now();
        karte.Abrufen("Hauptstr. 1");
        const double dauer = Sekunden(start);
        std::cout << fall.Name << ": " << int(dauer * 1000) << " ms\n";
        // The lower bound shows that the request was really ended by its limit of 300 ms and not
        // by some earlier error.
        EXPECT_GE(dauer, 0.3);
        EXPECT_LT(dauer, 2.0);
        EXPECT_EQ(karte.Bitmap, nullptr);
        EXPECT_EQ(Server.Anfragen().size() - vorher, fall.BeiDerSuche ? 1u : 2u);
        const std::string wozu = fall.BeiDerSuche ? "Kartensuche bei " : "Kartenbild von ";
        EXPECT_EQ(Melder.Meldungen,
                  std::vector<std::string>{"EHttpFehler: \"" + wozu + Server.Host() + ": " +
                                           fall.Grund + "\""});
    }
}

// Each request has its own limit: a slow search that makes it in time, then an image that
// drips, end after about one and a half limits, never after the drip.
TEST_F(KarteTest, GanzerAbrufEndetNachHoechstensZweiZeitgrenzen)
{
    // Uses up 600 of the search's 1000 ms. If both requests shared one limit, the image would have
    // only 400 ms left; with its own it ends after about 0.6 + 1.0 = 1.6 seconds.
    Suche.Verzoegerung = std::chrono::milliseconds(600);
    Bild.Tropfen = std::chrono::milliseconds(20);
    Bild.Koerper += std::string(500, ' '); // about twelve seconds for the whole answer
    TGoogleMap karte(Dienst(1000), Melder);
    const auto start = TUhr::now();
    karte.Abrufen("Hauptstr. 1");
    const double dauer = Sekunden(start);
    std::cout << "Suche nach 600 ms, Bild tropft: " << int(dauer * 1000) << " ms\n";
    RecordProperty("Dauer_ms", int(dauer * 1000));
    // Far above the expected 1.6 seconds to allow for a busy machine, yet far below the twelve of
    // the full drip.
    EXPECT_LT(dauer, 5.0);
    EXPECT_EQ(karte.Bitmap, nullptr);
    EXPECT_EQ(Server.Anfragen().size(), 2u);
    EXPECT_EQ(Melder.Meldungen,
              std::vector<std::string>{"EHttpFehler: \"Kartenbild von " + Server.Host() +
                                       u8": der Server sendet zu langsam: die ganze Anfrage "
                                       u8"dauerte länger als 1000 ms\""_ansi});
}

// A listener whose queue is full drops each new connection request, as an overloaded host
// does: the connect is cut at the time limit.
TEST(KarteOhneVerbindung, VollerServerWirdNachDerZeitgrenzeGemeldet)
{
    const int lauscher = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // The port stays 0, so the system picks a free one at bind; getsockname reads it back into
    // adresse for the connect and for the host name below.
    sockaddr_in adresse{};
    adresse.sin_family = AF_INET;
    adresse.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t laenge = sizeof adresse;
    ASSERT_EQ(bind(lauscher, reinterpret_cast<sockaddr*>(&adresse), laenge), 0);
    // Even with a backlog of 0, Linux lets one finished connection wait. The socket erster takes
    // that place, and as nothing here calls accept, it keeps it.
    ASSERT_EQ(listen(lauscher, 0), 0);
    ASSERT_EQ(getsockname(lauscher, reinterpret_cast<sockaddr*>(&adresse), &laenge), 0);
    const int erster = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_EQ(connect(erster, reinterpret_cast<sockaddr*>(&adresse), laenge), 0);

    TMelderAufzeichnung melder;
    TKartenDienst dienst;
    dienst.SuchHost = dienst.BildHost = "127.0.0.1:" + std::to_string(ntohs(adresse.sin_port));
    dienst.Grenzen.ZeitMs = 300;
    TGoogleMap karte(dienst, melder);
    const auto start = TUhr::now();
    karte.Abrufen("Hauptstr. 1");
    const double dauer = Sekunden(start);
    std::cout << "Server nimmt nicht an: " << int(dauer * 1000) << " ms\n";
    EXPECT_LT(dauer, 2.0);
    EXPECT_EQ(karte.Bitmap, nullptr);
    EXPECT_EQ(melder.Meldungen,
              std::vector<std::string>{"EHttpFehler: \"Kartensuche bei " + dienst.SuchHost +
                                       ": keine Verbindung innerhalb von 300 ms\""});
    // Both sockets stay open until the fetch is over: without erster the queue would have room,
    // and without the listener the connect would be refused at once instead of running into the
    // limit.
    close(erster);
    close(lauscher);
}

// ConnectTimeout 0 must not mean "wait for ever": it is bounded at 3 seconds a request.
TEST_F(KarteTest, ZeitgrenzeNullIstBegrenzt)
{
    TTestVerzeichnis verzeichnis;
    TEinstellungen einstellungen(verzeichnis.Pfad());
    // Goes through the settings object instead of a ready TKartenDienst, because the replacement
    // for 0 is made on the way from the setting to the request's limit.
    einstellungen.KarteSuchHost = einstellungen.KarteBildHost = Server.Host();
    einstellungen.ConnectTimeout = 0;
    Suche.Schweigen = true;
    TGoogleMap karte(einstellungen, Melder);
    const auto start = TUhr::now();
    karte.Abrufen("Hauptstr. 1");
    const double dauer = Sekunden(start);
    std::cout << "ConnectTimeout=0, Suche schweigt: " << int(dauer * 1000) << " ms\n";
    // At least the full 3 seconds, so 0 is not taken as "give up at once" either.
    EXPECT_GE(dauer, 3.0);
    EXPECT_LT(dauer, 9.0);
    EXPECT_EQ(Melder.Meldungen,
              std::vector<std::string>{"EHttpFehler: \"Kartensuche bei " + Server.Host() +
                                       ": keine Antwort innerhalb von 3000 ms\""});
}

TEST_F(KarteTest, GeschlossenerPortWirdGemeldet)
{
    // Takes the port of a server that has just been shut down, so nothing listens there any more.
    // The connect is refused straight away, and the report differs from the one for a connect that
    // runs out of time.
    std::string host;
    {
        TKartenServer weg([](const std::string&) { return TServerAntwort{}; });
        host = weg.Host();
    }
    TKartenDienst dienst;
    dienst.SuchHost = dienst.BildHost = host;
    TGoogleMap karte(dienst, Melder);
    karte.Abrufen("Hauptstr. 1");
    EXPECT_EQ(karte.Bitmap, nullptr);
    EXPECT_EQ(Melder.Meldungen, std::vector<std::string>{"EHttpFehler: \"Kartensuche bei " + host +
                                                         u8": Verbindung nicht möglich\""_ansi});
}

// The network half runs on a worker thread while the caller's thread stays free, and a
// flag ends a transfer that would otherwise wait out its time-out.
TEST_F(KarteTest, AbrufAufEinemArbeitsfadenMitAbbruch)
{
    TGoogleMap karte(Dienst(), Melder);
    // Only KarteHolen runs on the worker. Its result is handed to Uebernehmen on this thread,
    // which sets Bitmap and reports errors, so the map object and Melder are not touched from two
    // threads.
    auto fertig = std::async(std::launch::async, KarteHolen, karte.Dienst(), "Hauptstr. 1", 1);
    karte.Uebernehmen(fertig.get());
    ASSERT_NE(karte.Bitmap, nullptr);

    std::atomic<bool> abbruch = false;
    TKartenDienst dienst = Dienst(60000);
    // The worker gets a copy of dienst but the same flag through the pointer, so abbruch must
    // outlive the transfer. It is declared before haengt, whose destructor waits for the worker.
    dienst.Grenzen.Abbruch = &abbruch;
    Suche.Schweigen = true;
    const auto start = TUhr::now();
    const std::size_t vorher = Server.Anfragen().size();
    auto haengt = std::async(std::launch::async, KarteHolen, dienst, "Hauptstr. 1", 1);
    // The flag is set only once the request has reached the server, so that it ends a transfer
    // under way and not one that has yet to begin.
    EXPECT_TRUE(Server.WarteAufAnfragen(vorher + 1, std::chrono::seconds(10)));
    abbruch = true;
    karte.Uebernehmen(haengt.get());
    // With a limit of 60 seconds, an end within 5 can only come from the flag.
    EXPECT_LT(Sekunden(start), 5.0);
    // The map fetched at the start is released here as well: a cancelled fetch is treated like a
    // failed one and is reported in the same way.
    EXPECT_EQ(karte.Bitmap, nullptr);
    EXPECT_EQ(Melder.Meldungen, std::vector<std::string>{"EHttpFehler: \"Kartensuche bei " +
                                                         Server.Host() + ": abgebrochen\""});
}
