// The monitor's server against real HTTP clients on 127.0.0.1: this test's own small client
// for exact bytes, curl for a browser-like cookie jar.

#include "common/text.h"
#include "httpklient.h"
#include "monitor/tmonitorserver.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cstdio>
#include <filesystem>
#include <future>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <thread>

using namespace std::chrono_literals;

namespace {

const std::string Zugang = "Wache-Nordstadt-2026";
const std::string Kiosk = "zugang=" + Zugang;
const std::string Bearer = "Authorization: Bearer " + Zugang;
const std::string Cookie = "Cookie: melvorad_zugang=" + Zugang;

std::shared_ptr<TAlarm> Alarm(const std::string& Telegramm, bool Karte = true)
{
    auto alarm = std::make_shared<TAlarm>();
    alarm->Depesche.Zerlegen(Telegramm);
    alarm->Vollalarm = alarm->Depesche.Einheit == "Wache / Toralarm";
    alarm->Ausgewertet = TAlarm::TUhr::now();
    alarm->Seite = QImage(210, 297, QImage::Format_RGB32);
    alarm->Seite.fill(Qt::white);
    if (Karte) {
        alarm->Karte = QImage(64, 48, QImage::Format_RGB32);
        alarm->Karte.fill(Qt::green);
    }
    return alarm;
}

const std::string Voll = "Wache / Toralarm:12:34*F2*Brand*Schule*Lange Strasse 21b*Schule*1-19*"
                         "Neuhof*Meier*ZO 7*4711*SR";

QJsonObject Json(const std::string& Text)
{
    return QJsonDocument::fromJson(QByteArray::fromStdString(Text)).object();
}

// Whether a request gets through again within a few seconds.
bool WarteBisOk(int Port, const std::string& Kopf)
{
    const auto ende = std::chrono::steady_clock::now() + 10s;
    while (std::chrono::steady_clock::now() < ende) {
        if (Holen(Port, "/api/lage", {Kopf}).Status == 200)
            return true;
        std::this_thread::sleep_for(50ms);
    }
    return false;
}

struct Monitor : ::testing::Test {
    TMonitorLage lage{u8"Nordstadt-Süd"_ansi, std::chrono::minutes(30)};
    std::unique_ptr<TMonitorServer> server;
    int port = 0;

    void Starten(TMonitorServer::TOptionen Optionen = {})
    {
        if (Optionen.Zugang.empty())
            Optionen.Zugang = Zugang;
        server = std::make_unique<TMonitorServer>(lage, Optionen);
        server->Starten();
        port = server->Port();
    }
    void SetUp() override { Starten(); }
    THttpAntwort Get(const std::string& Ziel, const std::vector<std::string>& Koepfe = {},
                     const std::string& Methode = "GET")
    {
        return Holen(port, Ziel, Koepfe, Methode);
    }
};

struct TZugangsFall {
    const char* Name;
    std::string Query;
    std::vector<std::string> Koepfe;
    int Status;
};

} // namespace

TEST_F(Monitor, EveryRouteWantsTheTokenInQueryHeaderOrCookie)
{
    lage.AlarmAufnehmen(Alarm(Voll));
    const TZugangsFall faelle[] = {
        {"ohne", "", {}, 401},
        {"falsch in der query", "?zugang=Wache-Nordstadt-2027", {}, 401},
        {"falsch im kopf", "", {"Authorization: Bearer Wache-Nordstadt-2027"}, 401},
        {"anderes schema", "", {"Authorization: Basic " + Zugang}, 401},
        {"falsches cookie", "", {"Cookie: melvorad_zugang=Wache"}, 401},
        {"leere query", "?zugang=", {}, 401},
        {"query", "?" + Kiosk, {}, 200},
        {"kopf", "", {Bearer}, 200},
        {"cookie", "", {"Cookie: a=b; melvorad_zugang=" + Zugang}, 200},
        {"falsche query, gutes cookie", "?zugang=x", {Cookie}, 200},
    };
    const std::pair<const char*, const char*> wege[] = {
        {"/", "text/html"},
        {"/monitor.css", "text/css"},
        {"/monitor.js", "text/javascript"},
        {"/api/lage", "application/json"},
        {"/seite.png", "image/png"},
        {"/karte.png", "image/png"},
    };
    for (const auto& [weg, art] : wege)
        for (const auto& fall : faelle) {
            const THttpAntwort antwort = Get(weg + fall.Query, fall.Koepfe);
            SCOPED_TRACE(std::string(weg) + ", " + fall.Name);
            // The kiosk address itself: the cookie, then the plain address.
            if (std::string(weg) == "/" && fall.Query == "?" + Kiosk) {
                EXPECT_EQ(antwort.Status, 303);
                EXPECT_EQ(antwort.Kopf("Location"), "/");
                EXPECT_EQ(antwort.Kopf("Set-Cookie").rfind("melvorad_zugang=" + Zugang, 0), 0u);
                continue;
            }
            EXPECT_EQ(antwort.Status, fall.Status);
            EXPECT_EQ(antwort.Kopf("Content-Security-Policy").rfind("default-src 'self'", 0), 0u);
            EXPECT_EQ(antwort.Kopf("X-Content-Type-Options"), "nosniff");
            EXPECT_EQ(antwort.Kopf("Cache-Control"), "no-store");
            if (fall.Status == 401) {
                EXPECT_NE(antwort.Rumpf.find("Kein Zugang"), std::string::npos);
                EXPECT_EQ(antwort.Rumpf.find(Zugang), std::string::npos);
                EXPECT_EQ(antwort.Kopf("Set-Cookie"), "");
                EXPECT_EQ(antwort.Kopf("Connection"), "close");
            } else {
                EXPECT_EQ(antwort.Kopf("Content-Type").rfind(art, 0), 0u)
                    << antwort.Kopf("Content-Type");
                EXPECT_FALSE(antwort.Rumpf.empty());
            }
        }
    EXPECT_EQ(Get("/seite.png?" + Kiosk).Rumpf.substr(1, 3), "PNG");
}

TEST_F(Monitor, KioskAddressSetsAStrictHttpOnlyCookieThatCurlThenUses)
{
    const THttpAntwort antwort = Get("/?" + Kiosk);
    const std::string cookie = antwort.Kopf("Set-Cookie");
    EXPECT_EQ(cookie.rfind("melvorad_zugang=" + Zugang + ";", 0), 0u) << cookie;
    EXPECT_NE(cookie.find("HttpOnly"), std::string::npos);
    EXPECT_NE(cookie.find("SameSite=Strict"), std::string::npos);
    EXPECT_NE(cookie.find("Path=/"), std::string::npos);
    EXPECT_EQ(Get("/api/lage", {Bearer}).Kopf("Set-Cookie"), "");

    // curl as a browser would: the kiosk address once, then only the cookie.
    const std::string basis = "http://127.0.0.1:" + std::to_string(port);
    const std::string dose = ::testing::TempDir() + "monitor-cookies.txt";
    std::remove(dose.c_str());
    const auto curl = [&](const std::string& Argumente) {
        FILE* rohr = ::popen(("curl -s -o /dev/null -w '%{http_code}' " + Argumente).c_str(), "r");
        if (!rohr)
            return std::string();
        char puffer[16] = "";
        const std::size_t n = std::fread(puffer, 1, sizeof puffer - 1, rohr);
        ::pclose(rohr);
        return std::string(puffer, n);
    };
    const std::string erst = curl("-c " + dose + " '" + basis + "/?" + Kiosk + "'");
    if (erst == "000" || erst.empty())
        GTEST_SKIP() << "curl fehlt";
    EXPECT_EQ(erst, "303"); // to the plain address, the token out of the address bar
    EXPECT_EQ(curl("-L -b " + dose + " -c " + dose + " '" + basis + "/?" + Kiosk + "'"), "200");
    EXPECT_EQ(curl("-b " + dose + " " + basis + "/api/lage"), "200");
    EXPECT_EQ(curl(basis + "/api/lage"), "401");
}

TEST_F(Monitor, FixedRoutesOnlyGetAndHeadOnlyNoFileFromThePath)
{
    for (const char* weg :
         {"/index.html", "/api", "/api/lage/", "/seite", "/seite.pngx", "/../../etc/passwd",
          "/%2e%2e/etc/passwd", "/ereignisse/x", "/monitorXcss", "/seiteXpng"}) {
        const THttpAntwort antwort = Get(std::string(weg) + "?" + Kiosk);
        EXPECT_EQ(antwort.Status, 404) << weg;
        EXPECT_EQ(antwort.Kopf("X-Content-Type-Options"), "nosniff") << weg;
        // Unknown routes answer nothing to a stranger either.
        EXPECT_EQ(Get(weg).Status, 401) << weg;
    }
    for (const char* methode : {"POST", "PUT", "DELETE", "OPTIONS", "PATCH", "TRACE", "BREW"}) {
        const THttpAntwort antwort = Get("/api/lage?" + Kiosk, {}, methode);
        EXPECT_EQ(antwort.Status, 405) << methode;
        EXPECT_EQ(antwort.Kopf("Allow"), "GET, HEAD") << methode;
        EXPECT_EQ(antwort.Kopf("Content-Security-Policy").rfind("default-src 'self'", 0), 0u);
    }
    const THttpAntwort kopf = Get("/", {Bearer}, "HEAD");
    EXPECT_EQ(kopf.Status, 200);
    EXPECT_EQ(kopf.Rumpf, "");
    // No alarm: no page and no map.
    EXPECT_EQ(Get("/seite.png?" + Kiosk).Status, 404);
    lage.AlarmAufnehmen(Alarm(Voll, false));
    EXPECT_EQ(Get("/seite.png?" + Kiosk).Status, 200);
    EXPECT_EQ(Get("/karte.png?" + Kiosk).Status, 404);
}

TEST_F(Monitor, OversizedRequestsAreRefusedAndTheServerGoesOn)
{
    EXPECT_EQ(Get("/api/lage?" + Kiosk + "&x=" + std::string(9000, 'a')).Status, 414);
    EXPECT_EQ(Get("/api/lage?" + Kiosk, {"X-Gross: " + std::string(20000, 'b')}).Status, 431);
    std::vector<std::string> viele(100, "X-Zeile: 1");
    EXPECT_EQ(Get("/api/lage?" + Kiosk, viele).Status, 431);
    // One megabyte of headers, sent whole: the answer is read, not a reset.
    std::vector<std::string> megabyte(1024, "X-Fuellung: " + std::string(1000, 'c'));
    const THttpAntwort gross = Get("/api/lage?" + Kiosk, megabyte);
    EXPECT_EQ(gross.Status, 431);
    EXPECT_NE(gross.Rumpf.find("zu gro"), std::string::npos);
    // A body is not taken, so it cannot be mistaken for the next request.
    THttpVerbindung schmuggel(port);
    schmuggel.Senden("GET /api/lage?" + Kiosk + " HTTP/1.1\r\nContent-Length: 40\r\n\r\n" +
                     Anfrage(port, "/api/lage", {Bearer}));
    EXPECT_EQ(schmuggel.Lesen().Status, 400);
    EXPECT_TRUE(schmuggel.WarteAufEnde(5s));
    EXPECT_EQ(Get("/api/lage?" + Kiosk).Status, 200);
}

TEST_F(Monitor, KeepAliveAndPipelinedRequestsOnOneConnection)
{
    THttpVerbindung verbindung(port);
    verbindung.Senden(Anfrage(port, "/api/lage", {Bearer}) +
                      Anfrage(port, "/monitor.css", {Bearer}));
    EXPECT_EQ(verbindung.Lesen().Status, 200);
    EXPECT_EQ(verbindung.Lesen().Kopf("Content-Type").rfind("text/css", 0), 0u);
    verbindung.Senden(Anfrage(port, "/nichts", {Bearer}));
    EXPECT_EQ(verbindung.Lesen().Status, 404);
}

TEST_F(Monitor, StateAsJson)
{
    TMonitorLage::TLeitungen leitungen;
    leitungen.EingangVerbunden = true;
    leitungen.LetzteDaten = TAlarm::TUhr::now();
    lage.LeitungenSetzen(leitungen);
    for (int i = 0; i < 7; ++i)
        lage.AlarmAufnehmen(Alarm(i == 2 ? Voll
                                         : "LF Nachbarort:08:15*B " + std::to_string(i) +
                                               "*Brand*-*Dorfweg 1*-*-*Altdorf*-*-*17*--"));
    const QJsonObject json = Json(Get("/api/lage?" + Kiosk).Rumpf);
    EXPECT_EQ(json["Feuerwehr"].toString(), QString::fromUtf8("Nordstadt-Süd"));
    EXPECT_FALSE(json["Zeit"].toString().isEmpty());
    EXPECT_TRUE(json["Leitungen"]["Eingang"]["verbunden"].toBool());
    EXPECT_TRUE(json["Leitungen"]["Eingang"]["letzteDaten"].isString());
    EXPECT_FALSE(json["Leitungen"]["Ausgang"]["verbunden"].toBool());
    // The station's own alarm stays current while other units' dispatches come after it.
    EXPECT_EQ(json["Aktuell"]["Nummer"].toInt(), 4711);
    const QJsonArray letzte = json["Letzte"].toArray();
    ASSERT_EQ(letzte.size(), 5);
    EXPECT_EQ(letzte[0]["Stichwort"].toString(), "B 6");
    EXPECT_EQ(letzte[4]["Nummer"].toInt(), 4711);
}

TEST_F(Monitor, EventStreamSendsTheStateAtOnceAndOnEveryChange)
{
    THttpVerbindung strom(port);
    // A browser asks for compression; the events must still come at once, as they are.
    strom.Senden(Anfrage(port, "/ereignisse", {Cookie, "Accept-Encoding: gzip, deflate, br"}));
    const THttpAntwort kopf = strom.Lesen(true);
    EXPECT_EQ(kopf.Status, 200);
    EXPECT_EQ(kopf.Kopf("Content-Type").rfind("text/event-stream", 0), 0u);
    EXPECT_EQ(kopf.Kopf("Cache-Control"), "no-store");
    EXPECT_EQ(kopf.Kopf("Content-Encoding"), "");
    std::size_t stelle = 0;
    ASSERT_TRUE(strom.WarteAuf("event: lage\ndata: {", 5s, &stelle));
    ASSERT_TRUE(strom.WarteAuf("\"Aktuell\":null", 5s, &stelle));

    lage.AlarmAufnehmen(Alarm(Voll));
    ASSERT_TRUE(strom.WarteAuf("event: lage\ndata: {", 5s, &stelle));
    ASSERT_TRUE(strom.WarteAuf("\"Aktuell\":{\"Einheit\":\"Wache / Toralarm\"", 5s, &stelle));

    TMonitorLage::TLeitungen leitungen;
    leitungen.AusgangVerbunden = true;
    lage.LeitungenSetzen(leitungen);
    ASSERT_TRUE(strom.WarteAuf("\"Ausgang\":{\"verbunden\":true}", 5s, &stelle));
    // The same state again is no change.
    lage.LeitungenSetzen(leitungen);
    EXPECT_FALSE(strom.WarteAuf("event: lage", 700ms, &stelle));
}

TEST(MonitorStrom, CommentWhenQuietAndTheAlarmLeavesAfterItsDisplayTime)
{
    TMonitorLage lage("Nordstadt", 1500ms);
    TMonitorServer::TOptionen optionen;
    optionen.Zugang = Zugang;
    optionen.Lebenszeichen = 300ms;
    TMonitorServer server(lage, optionen);
    server.Starten();
    THttpVerbindung strom(server.Port());
    strom.Senden(Anfrage(server.Port(), "/ereignisse", {Bearer}));
    std::size_t stelle = 0;
    ASSERT_TRUE(strom.WarteAuf("\"Aktuell\":null", 5s, &stelle));
    ASSERT_TRUE(strom.WarteAuf(": lebt\n\n", 5s, &stelle));
    lage.AlarmAufnehmen(Alarm(Voll));
    ASSERT_TRUE(strom.WarteAuf("\"Aktuell\":{", 5s, &stelle));
    // No change from outside: the stream itself notices that the display time is over.
    ASSERT_TRUE(strom.WarteAuf("\"Aktuell\":null", 5s, &stelle));
    EXPECT_EQ(Holen(server.Port(), "/seite.png", {Bearer}).Status, 404);
}

TEST_F(Monitor, FortyClientsAtOnceThirtyTwoStreamsTheRestRefusedUntilOneCloses)
{
    std::vector<std::unique_ptr<THttpVerbindung>> stroeme;
    for (int i = 0; i < 40; ++i) {
        stroeme.push_back(std::make_unique<THttpVerbindung>(port));
        ASSERT_TRUE(stroeme.back()->Senden(Anfrage(port, "/ereignisse", {Bearer})));
    }
    int offen = 0, abgelehnt = 0;
    std::vector<THttpVerbindung*> laufend;
    for (auto& strom : stroeme) {
        const THttpAntwort kopf = strom->Lesen(true);
        if (kopf.Status == 200) {
            ++offen;
            laufend.push_back(strom.get());
        } else if (kopf.Status == 503) {
            ++abgelehnt;
            EXPECT_EQ(kopf.Kopf("Retry-After"), "5");
        }
    }
    EXPECT_EQ(offen, 32);
    EXPECT_EQ(abgelehnt, 8);
    lage.AlarmAufnehmen(Alarm(Voll));
    for (THttpVerbindung* strom : laufend)
        EXPECT_TRUE(strom->WarteAuf("\"Nummer\":4711", 5s));
    // Closed streams free their places, seen at the latest at the stream's next look.
    stroeme.clear();
    EXPECT_TRUE(WarteBisOk(port, Bearer));
}

TEST_F(Monitor, ClientThatNeverReadsBlocksNeitherTheOthersNorTheEvaluation)
{
    THttpVerbindung faul(port);
    const int klein = 4096;
    ::setsockopt(faul.Fd(), SOL_SOCKET, SO_RCVBUF, &klein, sizeof klein);
    faul.Senden(Anfrage(port, "/ereignisse", {Bearer}));
    THttpVerbindung wach(port);
    wach.Senden(Anfrage(port, "/ereignisse", {Bearer}));
    std::size_t stelle = 0;
    ASSERT_TRUE(wach.WarteAuf("event: lage", 5s, &stelle));
    // Big alarms, many of them: the lazy client's buffers are full long before the end.
    const std::string sachverhalt(30000, 'x');
    for (int i = 1; i <= 200; ++i) {
        auto alarm = Alarm(Voll);
        alarm->Depesche.Nummer = std::uint32_t(i);
        alarm->Depesche.Sachverhalt = sachverhalt;
        // Taking an alarm in only touches the state: it returns whatever the clients do.
        auto aufnahme = std::async(std::launch::async, [&] { lage.AlarmAufnehmen(alarm); });
        ASSERT_EQ(aufnahme.wait_for(5s), std::future_status::ready) << i;
        ASSERT_TRUE(wach.WarteAuf("\"Nummer\":" + std::to_string(i) + ",", 5s, &stelle)) << i;
    }
    EXPECT_EQ(Get("/api/lage", {Bearer}).Status, 200);
}

TEST(MonitorOhneZugang, LoopbackOnlyAndOnlyForLoopbackHostNames)
{
    TMonitorLage lage("Nordstadt", std::chrono::minutes(30));
    TMonitorServer server(lage, {});
    server.Starten();
    EXPECT_EQ(Holen(server.Port(), "/api/lage").Status, 200);
    // A page from elsewhere whose name was pointed at 127.0.0.1 gets nothing.
    THttpVerbindung fremd(server.Port());
    fremd.Senden("GET /api/lage HTTP/1.1\r\nHost: boese.example:" + std::to_string(server.Port()) +
                 "\r\n\r\n");
    const THttpAntwort antwort = fremd.Lesen();
    EXPECT_EQ(antwort.Status, 401);
    // No token to ask for: the page says where the monitor shows itself.
    EXPECT_EQ(antwort.Rumpf.find("zugang="), std::string::npos) << antwort.Rumpf;
    EXPECT_NE(antwort.Rumpf.find("http://127.0.0.1"), std::string::npos) << antwort.Rumpf;
}

// "localhost" is served at 127.0.0.1, the address the refusal page names, also where the
// system's hosts file gives it ::1 first.
TEST(MonitorOhneZugang, LocalhostListensOnTheIpv4Loopback)
{
    TMonitorLage lage("Nordstadt", std::chrono::minutes(30));
    TMonitorServer::TOptionen optionen;
    optionen.Adresse = "localhost";
    TMonitorServer server(lage, optionen);
    server.Starten();
    EXPECT_EQ(Holen(server.Port(), "/api/lage").Status, 200);
}

TEST_F(Monitor, StopsWhileStreamsAreOpen)
{
    THttpVerbindung strom(port);
    strom.Senden(Anfrage(port, "/ereignisse", {Bearer}));
    ASSERT_TRUE(strom.WarteAuf("event: lage", 5s));
    server.reset();
    EXPECT_TRUE(strom.WarteAufEnde(5s));
}

// A thread that waits for a client to take bytes is woken by the stop: the bound is the
// feature, since the program's end must not wait for a client that never reads.
TEST_F(Monitor, StopsAtOnceWhileAClientThatNeverReadsHoldsAThread)
{
    THttpVerbindung faul(port);
    const int klein = 4096;
    ::setsockopt(faul.Fd(), SOL_SOCKET, SO_RCVBUF, &klein, sizeof klein);
    faul.Senden(Anfrage(port, "/ereignisse", {Bearer}));
    const std::string sachverhalt(300000, 'x');
    for (int i = 1; i <= 20; ++i) {
        auto alarm = Alarm(Voll);
        alarm->Depesche.Nummer = std::uint32_t(i);
        alarm->Depesche.Sachverhalt = sachverhalt;
        lage.AlarmAufnehmen(alarm);
        std::this_thread::sleep_for(20ms);
    }
    auto halt = std::async(std::launch::async, [&] { server.reset(); });
    EXPECT_EQ(halt.wait_for(3s), std::future_status::ready);
}

namespace {

// Descriptors of this process (the server runs in it).
int Deskriptoren()
{
    int n = 0;
    for ([[maybe_unused]] const auto& eintrag :
         std::filesystem::directory_iterator("/proc/self/fd"))
        ++n;
    return n;
}

} // namespace

// Strangers without the token cannot lock the kiosk out: each refused request ends its
// connection, and connections that never send anything give their place at the door to new
// ones; they never take the places of connections that showed the token.
TEST_F(Monitor, OhneZugangBleibenDieStellenDerKioskeFrei)
{
    // 32 that ask without the token and stay open, as the attack did.
    std::vector<std::unique_ptr<THttpVerbindung>> fremde;
    for (int i = 0; i < 32; ++i) {
        fremde.push_back(std::make_unique<THttpVerbindung>(port));
        ASSERT_TRUE(fremde.back()->Senden(Anfrage(port, "/api/lage")));
    }
    for (auto& f : fremde) {
        EXPECT_EQ(f->Lesen().Status, 401);
        EXPECT_TRUE(f->WarteAufEnde(2s)) << "nach 401 offen";
    }
    // 64 that connect and send nothing, again and again.
    std::vector<std::unique_ptr<THttpVerbindung>> stumme;
    for (int i = 0; i < 64; ++i)
        stumme.push_back(std::make_unique<THttpVerbindung>(port));
    constexpr auto Abstand = 300ms; // past the door's 250 ms
    std::this_thread::sleep_for(Abstand);
    int gut = 0;
    for (int i = 0; i < 8; ++i) {
        for (int j = 0; j < 8; ++j)
            stumme.push_back(std::make_unique<THttpVerbindung>(port));
        gut += Get("/api/lage", {Bearer}).Status == 200;
        std::this_thread::sleep_for(Abstand);
    }
#ifndef __SANITIZE_ADDRESS__
    EXPECT_EQ(gut, 8);
#else
    // The door's budgets are times; slowed down several times over by the sanitizers and the
    // suite's other tests, they say nothing about the server. Its memory is what counts there.
    EXPECT_GE(gut, 1);
#endif
    // One that sends nothing is closed after the first request's short deadline.
    THttpVerbindung still(port);
    EXPECT_TRUE(still.WarteAufEnde(4s));
}

// A refused head is answered and the client read off for a moment; strangers who keep sending
// refused heads, and then stay, hold no thread the kiosks need while that lasts.
TEST_F(Monitor, StrangersReadOffAfterARefusalLeaveTheThreadsToTheKiosks)
{
    std::vector<std::unique_ptr<THttpVerbindung>> fremde;
    for (int i = 0; i < 80; ++i) {
        fremde.push_back(std::make_unique<THttpVerbindung>(port));
        ASSERT_TRUE(fremde.back()->Senden("POST /api/lage HTTP/1.1\r\nHost: x\r\n\r\n"));
    }
    std::this_thread::sleep_for(300ms); // answered, and still read off
    EXPECT_EQ(Get("/api/lage", {Bearer}).Status, 200);
    EXPECT_EQ(Get("/seite.png", {Bearer}).Status, 404);
}

// Idle connections beyond what the server's threads hold are closed at once, so the monitor
// never holds more than its bound of the process's descriptors.
TEST_F(Monitor, VerbindungenUeberDerGrenzeWerdenSofortGeschlossen)
{
    const int vorher = Deskriptoren();
    const int anzahl = 300;
    std::vector<std::unique_ptr<THttpVerbindung>> leere;
    for (int i = 0; i < anzahl; ++i)
        leere.push_back(std::make_unique<THttpVerbindung>(port));
    std::this_thread::sleep_for(200ms);
    int zu = 0;
    for (auto& v : leere)
        zu += v->WarteAufEnde(10ms);
    // The door's and the token holders' places and the threads for refusals: 72 at most.
    const int beimServer = Deskriptoren() - vorher - anzahl;
    std::printf("300 leere Verbindungen: %d sofort geschlossen, %d beim Server offen\n", zu,
                beimServer);
    EXPECT_LE(beimServer, 32 + 32 + 8 + 2);
    EXPECT_GE(zu, anzahl - (32 + 32 + 8));
    // Those with the token still get in.
    EXPECT_TRUE(WarteBisOk(port, Bearer));
}
