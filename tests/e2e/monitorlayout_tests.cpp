// The monitor's alarm view at the screens it is shown on, in headless chromium: the hall
// screens (1920 x 1080, 1366 x 768, 1280 x 800), an upright tablet (800 x 1280) and a phone
// (390 x 844), with a short alarm and one whose every text is long. In the page itself: every
// element's content fits its box (boxes that scroll aside), and keyword, street and town are
// on the screen whole. The monitor's own server serves the page; the alarms are put into its
// state directly. Screenshots go to MELVORAD_BILDER when set.

#include "alarm/talarm.h"
#include "common/text.h"
#include "monitor/tmonitorserver.h"
#include "prozess.h"
#include "tchromium.h"
#include "testhilfe.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

const std::string Zugang = "Halle-Nordstadt-Kiosk-7";

std::string BildDatei(const std::string& Name)
{
    const char* ziel = std::getenv("MELVORAD_BILDER");
    return (ziel && *ziel ? std::string(ziel) + "/" : ::testing::TempDir()) + Name;
}

std::shared_ptr<TAlarm> Alarm(const std::string& Telegramm, bool Abgeschnitten = false)
{
    auto alarm = std::make_shared<TAlarm>();
    if (Abgeschnitten)
        alarm->Depesche.ZerlegenAbgeschnitten(Telegramm);
    else
        alarm->Depesche.Zerlegen(Telegramm);
    alarm->Vollalarm = true;
    alarm->Alarmseite = true;
    alarm->Ausgewertet = TAlarm::TUhr::now();
    alarm->Karte = QImage(960, 640, QImage::Format_RGB32);
    alarm->Karte.fill(qRgb(90, 140, 90));
    return alarm;
}

std::shared_ptr<TAlarm> Kurz()
{
    auto alarm = Alarm(u8"Wache / Toralarm:12:34*F3*Gebäudebrand*Grundschule*Schulstraße 12*"
                       u8"Schule*Nord*Neuhof*Hausmeister Krüger*ZO 7*4711*SR"_ansi);
    alarm->Stichwort = TStichwortElement{"F3", "13", "LF 1, DLK", u8"Feuer groß"_ansi};
    alarm->Ort = TOrtErgebnis{u8"Schlüssel im Depot"_ansi, "", "H6 Schulhof"};
    return alarm;
}

// Every text as long as a control centre sends them: a keyword of several words, a three-line
// message and street, a long town, and more details than any screen holds.
std::shared_ptr<TAlarm> Lang()
{
    auto alarm = Alarm(
        u8"Wache / Toralarm:12:34*TH Gefahrstoff B Großlage Chemiewerk*Austritt unbekannter "
        u8"Flüssigkeit aus beschädigtem Tankcontainer, mehrere Verletzte*Chemiewerk Neuhof "
        u8"GmbH, Tanklager Nord, Halle 7*Mühlenweg gegenüber dem alten Sägewerk, Zufahrt über "
        u8"Tor 3 und Werkstraße*Industriehalle mit Gefahrstofflager*123a-127*"
        u8"Neuhof-Kleinwasserburg am Mühlbach*Werkfeuerwehr Schichtleiter Dr. Hans-Joachim "
        u8"Kleinschmidt*ZO 7 Tanklager*4711*SR"_ansi);
    alarm->Stichwort = TStichwortElement{
        "TH Gefahrstoff B", "31", u8"LF 1, TLF 2, DLK, ELW, GW-G, RW, Messzug Landkreis"_ansi,
        u8"Gefahrstoffaustritt mit Menschenleben in Gefahr: Atemschutz, "
        u8"Chemikalienschutzanzüge, Dekon-Platz einrichten, Windrichtung beachten, "
        u8"Nachalarmierung Messzug und Rettungsdienst"_ansi};
    std::string hinweise;
    for (int i = 1; i <= 14; ++i)
        hinweise +=
            (i > 1 ? "\r\n" : "") + std::string("Hinweis ") + std::to_string(i) +
            u8": Tor 3 besetzt, Werkfeuerwehr weist ein, Schlüssel im Depot am Pförtner"_ansi;
    alarm->Ort = TOrtErgebnis{hinweise, u8"Über B 3, Abfahrt Industriegebiet Nord"_ansi,
                              "H6 Werkstraße, H7 Tor 3, Löschwasserteich hinter Halle 9"};
    return alarm;
}

// "" when the alarm view is sound, else what is wrong with which element.
const char* Pruefung = R"js((() => {
  const fehler = [];
  const name = (e) => e.id || (e.className && String(e.className)) || e.tagName;
  const sichtbar = (e) => e.getClientRects().length > 0 && getComputedStyle(e).visibility !== 'hidden';
  for (const e of document.querySelectorAll('#alarm, #alarm *')) {
    if (!sichtbar(e) || e.tagName === 'IMG') continue;
    const s = getComputedStyle(e);
    if (s.display === 'inline') continue;
    const rollt = /(auto|scroll)/.test(s.overflowY);
    if (e.scrollWidth > e.clientWidth + 1)
      fehler.push(name(e) + ' zu breit ' + e.scrollWidth + '>' + e.clientWidth);
    if (!rollt && e.scrollHeight > e.clientHeight + 1)
      fehler.push(name(e) + ' zu hoch ' + e.scrollHeight + '>' + e.clientHeight);
  }
  for (const id of ['a-stichwort', 'a-strasse', 'a-ort']) {
    const e = document.getElementById(id);
    const r = e.getBoundingClientRect();
    if (!sichtbar(e) || r.height < 1) { fehler.push(id + ' nicht zu sehen'); continue; }
    if (r.top < -0.5 || r.left < -0.5 || r.bottom > innerHeight + 0.5 || r.right > innerWidth + 0.5)
      fehler.push(id + ' nicht ganz auf dem Schirm');
    for (let a = e.parentElement; a; a = a.parentElement) {
      if (getComputedStyle(a).overflow === 'visible') continue;
      const k = a.getBoundingClientRect();
      if (r.top < k.top - 0.5 || r.bottom > k.bottom + 0.5 || r.left < k.left - 0.5 || r.right > k.right + 0.5)
        fehler.push(id + ' abgeschnitten von ' + name(a));
    }
  }
  return fehler.join('; ');
})())js";

struct TSchirm {
    const char* Name;
    int Breite, Hoehe;
    bool Mobil;
};
constexpr TSchirm Schirme[] = {
    {"1920x1080", 1920, 1080, false}, {"1366x768", 1366, 768, false},
    {"1280x800", 1280, 800, false},   {"800x1280", 800, 1280, true},
    {"390x844", 390, 844, true},
};

class MonitorLayout : public ::testing::Test {
protected:
    TMonitorLage lage{u8"Nordstadt-Süd"_ansi, std::chrono::minutes(30)};
    std::unique_ptr<TMonitorServer> server;
    TChromium browser;

    void SetUp() override
    {
        if (!browser.Laeuft())
            return;
        TMonitorServer::TOptionen optionen;
        optionen.Zugang = Zugang;
        server = std::make_unique<TMonitorServer>(lage, optionen);
        server->Starten();
        lage.LeitungenSetzen({true, TAlarm::TUhr::now(), true});
        ASSERT_TRUE(browser.Oeffnen("http://127.0.0.1:" + std::to_string(server->Port()) +
                                    "/?zugang=" + Zugang));
        ASSERT_TRUE(
            browser.WarteBis("document.querySelectorAll('.leitung.gut').length === 2", 15s));
    }
    // Puts the alarm on the monitor and waits until the page shows it.
    void Zeigen(std::shared_ptr<TAlarm> Alarm)
    {
        const std::string kennung = IsoZeit(Alarm->Ausgewertet);
        lage.AlarmAufnehmen(std::move(Alarm));
        ASSERT_TRUE(browser.WarteBis("document.body.dataset.alarm === '" + kennung + "'", 10s));
    }
    std::string Text(const std::string& Id)
    {
        return browser.Auswerten("document.getElementById('" + Id + "').textContent")
            .toString()
            .toStdString();
    }
    bool Sichtbar(const std::string& Id)
    {
        return browser
            .Auswerten("document.getElementById('" + Id + "').getClientRects().length > 0")
            .toBool();
    }
};

} // namespace

TEST_F(MonitorLayout, KeywordStreetAndTownWholeAndEveryElementFitsAtEveryScreen)
{
    VORAUSSETZUNG(browser.Laeuft() ? std::string() : browser.Grund());
    for (const bool lang : {false, true}) {
        Zeigen(lang ? Lang() : Kurz());
        for (const TSchirm& schirm : Schirme) {
            ASSERT_TRUE(browser.Groesse(schirm.Breite, schirm.Hoehe, schirm.Mobil)) << schirm.Name;
            // Two frames, so the layout of the new size stands.
            browser.Auswerten("new Promise((r) => requestAnimationFrame(() => "
                              "requestAnimationFrame(r)))");
            EXPECT_EQ(browser.Auswerten(Pruefung).toString().toStdString(), "")
                << schirm.Name << (lang ? " lang" : " kurz");
            if (lang && std::string(schirm.Name) != "1366x768" &&
                std::string(schirm.Name) != "800x1280")
                browser.Bildschirmfoto(
                    BildDatei(std::string("monitor-alarm-") + schirm.Name + ".png"));
        }
    }
    EXPECT_EQ(Text("a-stichwort"), "TH Gefahrstoff B Großlage Chemiewerk");
}

// More details than the box holds: they scroll by themselves, back to the top after the end.
TEST_F(MonitorLayout, DetailsThatDoNotFitScrollByThemselves)
{
    VORAUSSETZUNG(browser.Laeuft() ? std::string() : browser.Grund());
    ASSERT_TRUE(browser.Groesse(1366, 768));
    Zeigen(Lang());
    const std::string kasten = "document.getElementById('a-angaben')";
    ASSERT_TRUE(browser.Auswerten(kasten + ".scrollHeight > " + kasten + ".clientHeight").toBool());
    EXPECT_EQ(browser.Auswerten(kasten + ".scrollTop").toInt(), 0);
    EXPECT_TRUE(browser.WarteBis(kasten + ".scrollTop > 20", 10s));
}

// The line's state stays in sight during an alarm; a cut telegram says so and claims no
// special rights; a repetition is marked and counts from the first alarm.
TEST_F(MonitorLayout, InputLineCutTelegramAndRepetitionDuringAnAlarm)
{
    VORAUSSETZUNG(browser.Laeuft() ? std::string() : browser.Grund());
    Zeigen(Kurz());
    EXPECT_EQ(Text("a-eingang"), "Eingang verbunden");
    EXPECT_FALSE(Sichtbar("a-unvollstaendig"));
    EXPECT_FALSE(Sichtbar("a-erneut"));
    EXPECT_TRUE(Sichtbar("a-sonderrechte"));
    lage.LeitungenSetzen({false, TAlarm::TUhr::now(), true});
    EXPECT_TRUE(browser.WarteBis(
        "document.getElementById('a-eingang').classList.contains('getrennt')", 10s));
    EXPECT_EQ(Text("a-eingang"), "Eingang getrennt – keine Alarme");
    lage.LeitungenSetzen({true, TAlarm::TUhr::now(), true});

    Zeigen(Alarm("Wache / Toralarm:12:34*F3*Brand*Schule*Schulstrasse 12*Schule", true));
    EXPECT_TRUE(Sichtbar("a-unvollstaendig"));
    EXPECT_EQ(Text("a-unvollstaendig"), "Telegramm unvollständig empfangen – Rücksprache halten");
    EXPECT_FALSE(Sichtbar("a-sonderrechte"));

    auto erneut = Kurz();
    erneut->Erneut = true;
    erneut->Depesche.Zeitpunkt = Jetzt() - 7.0 / (24 * 60); // the first alarm, 7 minutes ago
    Zeigen(erneut);
    EXPECT_TRUE(Sichtbar("a-erneut"));
    EXPECT_EQ(Text("a-erneut"), "erneut");
    EXPECT_TRUE(
        browser.WarteBis("document.getElementById('a-seit').textContent === 'seit 7 Min.'", 5s))
        << Text("a-seit");
}
