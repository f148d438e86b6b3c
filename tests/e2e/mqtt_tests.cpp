// The real program with a real Mosquitto broker on 127.0.0.1 (its own configuration, a
// password file and an ACL; TLS with a test CA made by openssl): alarms published as JSON,
// the retained last alarm, status and lines; nothing lost while the broker is away; the
// will when the program dies; telegrams from the broker evaluated like the line's, once
// when both roads bring them; and the reports when the broker cannot be had.

#include "common/text.h"
#include "tmosquitto.h"
#include "tstation.h"
#include "werkzeug.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <csignal>
#include <gtest/gtest.h>
#include <numeric>
#include <sys/stat.h>
#include <thread>

using namespace std::chrono_literals;

namespace {

constexpr auto Frist = 20s;
const std::string Thema = "melvorad/nordstadt-süd"; // from the station's "Nordstadt-Süd"

std::string Ausgewertet(const std::string& Telegramm)
{
    return "Depesche ausgewertet: \"" + Telegramm + "\"";
}

// A full alarm of the station's own unit with the given number (Windows-1252, no NUL).
std::string Alarm(int Nummer, const char* Stichwort = "F3")
{
    return "Wache / Toralarm:12:34*" + std::string(Stichwort) +
           u8"*Gebäudebrand*Grundschule*Schulstraße 12*Schule*Nord*Neuhof*Hausmeister Krüger*ZO 7*"_ansi +
           std::to_string(Nummer) + "*SR";
}

const QJsonObject Json(const std::string& Utf8)
{
    return QJsonDocument::fromJson(QByteArray::fromStdString(Utf8)).object();
}

std::size_t Anzahl(const std::vector<std::string>& Liste, const std::string& Eintrag)
{
    return std::size_t(std::count(Liste.begin(), Liste.end(), Eintrag));
}

bool Gemeldet(const TStation& Station, const std::string& Anfang)
{
    for (const std::string& m : Station.Meldungen())
        if (m.find(Anfang) != std::string::npos)
            return true;
    return false;
}

std::string Bericht(const TStation& Station, TMelvorad& Programm)
{
    return "FehlerLog:\n" + Station.Verzeichnis.Lesen("FehlerLog.txt") + "\nKonsole:\n" +
           Programm.Konsole();
}

} // namespace

TEST(MqttVeroeffentlichen, EinAlarmEinEinsatzDerLetzteUndDerStatus)
{
    TMosquitto broker;
    VORAUSSETZUNG(broker.Mangel());
    TMitleser mit(broker, "melvorad/#", "mit-einsatz");
    TStation station({.Drucker = false, .Karte = false, .IniZusatz = broker.Abschnitt()});
    auto programm = station.Starten();
    ASSERT_TRUE(programm);
    ASSERT_TRUE(mit.WarteAuf(Thema + "/status", 1)) << Bericht(station, *programm);
    EXPECT_EQ(mit.Inhalte(Thema + "/status").back(), "online");

    station.Eingang.Schreiben(Alarm(4711) + '\0');
    ASSERT_TRUE(mit.WarteAuf(Thema + "/einsatz", 1, Frist)) << Bericht(station, *programm);
    const QJsonObject einsatz = Json(mit.Inhalte(Thema + "/einsatz")[0]);
    EXPECT_EQ(einsatz["Nummer"].toInt(), 4711);
    EXPECT_EQ(einsatz["Stichwort"].toString(), "F3");
    EXPECT_EQ(einsatz["Telegramm"].toString(), AnsiZuQString(Alarm(4711)));
    EXPECT_EQ(einsatz["Hilfesuchender"].toString(), QString::fromUtf8("Hausmeister Krüger"));
    EXPECT_TRUE(einsatz["Vollalarm"].toBool());
    EXPECT_TRUE(einsatz["Sonderrechte"].toBool());
    EXPECT_FALSE(einsatz["Erneut"].toBool());
    EXPECT_EQ(einsatz["StichwortZeile"]["AusgangCode"].toString(), "13");

    // A second evaluation comes as a message of its own; the first one stays one.
    station.Eingang.Schreiben(Alarm(4712, "F1") + '\0');
    ASSERT_TRUE(mit.WarteAuf(Thema + "/einsatz", 2, Frist)) << Bericht(station, *programm);
    const auto einsaetze = mit.Inhalte(Thema + "/einsatz");
    EXPECT_EQ(einsaetze.size(), 2u);
    EXPECT_EQ(Json(einsaetze[1])["Nummer"].toInt(), 4712);
    EXPECT_EQ(Behalten(broker, Thema + "/einsatz/letzter"), einsaetze[1]);
    EXPECT_EQ(Behalten(broker, Thema + "/status"), "online");
    // The lines are looked at once a second: the last byte's moment comes with the next look.
    std::string leitungen;
    EXPECT_TRUE(WarteBis([&] {
        leitungen = Behalten(broker, Thema + "/leitungen");
        return Json(leitungen)["Eingang"]["letzteDaten"].isString();
    })) << leitungen;
    EXPECT_TRUE(Json(leitungen)["Eingang"]["verbunden"].toBool());
    EXPECT_TRUE(Json(leitungen)["Ausgang"]["verbunden"].toBool());
    EXPECT_TRUE(Gemeldet(station, "Depesche ausgewertet"));

    // A service stop says goodbye itself.
    programm->Signal(SIGTERM);
    EXPECT_EQ(programm->WarteAufEnde(), 0) << programm->Konsole();
    EXPECT_EQ(Behalten(broker, Thema + "/status"), "offline");
}

TEST(MqttVeroeffentlichen, NachKill9MeldetDerBrokerOffline)
{
    TMosquitto broker;
    VORAUSSETZUNG(broker.Mangel());
    TStation station({.Drucker = false, .Karte = false, .IniZusatz = broker.Abschnitt()});
    auto programm = station.Starten();
    ASSERT_TRUE(programm);
    ASSERT_TRUE(WarteBis([&] { return Behalten(broker, Thema + "/status") == "online"; }, Frist));
    programm->Signal(SIGKILL);
    programm->WarteAufEnde();
    // The keep-alive is 30 s; the broker has to notice within one and a half of it.
    EXPECT_TRUE(WarteBis([&] { return Behalten(broker, Thema + "/status") == "offline"; }, 50s));
}

// Verified on the numbers in the JSON: the subscriber (persistent session, QoS 1) sees the
// alarms 1 to 21 each once and in order. The broker was stopped while nothing was in flight,
// so no duplicate can be a protocol retransmission either.
TEST(MqttVeroeffentlichen, BrokerWegFuer20AlarmeAlleKommenDanachInReihenfolge)
{
    TMosquitto broker;
    VORAUSSETZUNG(broker.Mangel());
    TMitleser mit(broker, Thema + "/einsatz", "mit-neustart");
    TStation station({.Drucker = false, .Karte = false, .IniZusatz = broker.Abschnitt()});
    auto programm = station.Starten();
    ASSERT_TRUE(programm);
    station.Eingang.Schreiben(Alarm(1) + '\0');
    ASSERT_TRUE(mit.WarteAuf(Thema + "/einsatz", 1, Frist)) << Bericht(station, *programm);

    broker.Anhalten();
    ASSERT_TRUE(WarteBis([&] { return Gemeldet(station, "MQTT-Broker 127.0.0.1:"); }, Frist))
        << Bericht(station, *programm);
    for (int n = 2; n <= 21; ++n)
        station.Eingang.Schreiben(Alarm(n) + '\0');
    ASSERT_TRUE(WarteBis(
        [&] {
            const auto m = station.Meldungen();
            return Anzahl(m, Ausgewertet(Alarm(21))) == 1;
        },
        60s))
        << Bericht(station, *programm);

    ASSERT_TRUE(broker.Starten()) << broker.Log();
    ASSERT_TRUE(mit.WarteAuf(Thema + "/einsatz", 21, 60s)) << Bericht(station, *programm);
    std::vector<int> nummern;
    for (const std::string& e : mit.Inhalte(Thema + "/einsatz"))
        nummern.push_back(Json(e)["Nummer"].toInt());
    std::vector<int> erwartet(21);
    std::iota(erwartet.begin(), erwartet.end(), 1);
    EXPECT_EQ(nummern, erwartet);
    EXPECT_TRUE(WarteBis([&] { return Gemeldet(station, "wieder verbunden: 20 Nachrichten"); }))
        << Bericht(station, *programm);
    const auto m = station.Meldungen();
    EXPECT_EQ(std::count_if(m.begin(), m.end(),
                            [](const std::string& Z) {
                                return Z.find("nicht erreichbar") != std::string::npos;
                            }),
              1)
        << Bericht(station, *programm);
}

// Eingang=1 and Weitergeben=1 on one topic, as a district's receiver runs it: its own
// telegrams come back and are not evaluated again.
class MqttEingang : public ::testing::Test {
protected:
    void SetUp() override
    {
        VORAUSSETZUNG(Broker.Mangel());
        VORAUSSETZUNG(Station.Mangel());
        Programm = Station.Starten();
        ASSERT_TRUE(Programm);
        ASSERT_TRUE(
            WarteBis([&] { return Behalten(Broker, Thema + "/status") == "online"; }, Frist));
    }

    void WarteAufZeilen(std::size_t Zeilen)
    {
        ASSERT_TRUE(WarteBis([&] { return Station.Meldungen().size() >= Zeilen; }, Frist))
            << Bericht(Station, *Programm);
    }

    TMosquitto Broker;
    TMitleser Mit{Broker, Thema + "/telegramm", "mit-eingang"};
    TStation Station{{.IniZusatz = Broker.Abschnitt("Eingang=1\r\nWeitergeben=1\r\n")}};
    TMitschnitt Ausgang{Station.Ausgang};
    std::unique_ptr<TMelvorad> Programm;
};

TEST_F(MqttEingang, TelegrammVomBrokerGehtDenWegDerLeitung)
{
    // From the broker, with its closing NUL: log line, command, both pages, the map.
    ASSERT_TRUE(Veroeffentlichen(Broker, Thema + "/telegramm", Alarm(4711) + '\0'));
    ASSERT_NO_FATAL_FAILURE(WarteAufZeilen(1));
    EXPECT_EQ(Station.Meldungen(), std::vector<std::string>{Ausgewertet(Alarm(4711))});
    EXPECT_TRUE(WarteBis([&] { return Ausgang.Bytes() == "@010013\r"; }, 5s)) << Ausgang.Bytes();
    ASSERT_TRUE(Station.Cupsd->WarteAufErledigt(2, Frist));
    const auto auftraege = Station.Cupsd->Auftraege();
    ASSERT_EQ(auftraege.size(), 2u);
    // Both printers print at once, so their jobs reach CUPS in either order.
    const auto buero = std::find_if(auftraege.begin(), auftraege.end(),
                                    [](const auto& A) { return A.Drucker == "Buero"; });
    ASSERT_NE(buero, auftraege.end());
    EXPECT_EQ(buero->Name, "Einsatzdepesche 4711 - FW Nordstadt-Süd");
    EXPECT_EQ(buero->Kopien, 2);
    const std::string seite = Station.Seitentext(buero->Id);
    EXPECT_NE(seite.find("Feuer groß: Gebäudebrand"), std::string::npos) << seite;
    EXPECT_EQ(Station.KartenZiele().size(), 2u);

    // Without NUL, a number that fails: reported as on the line, the next one still counts.
    ASSERT_TRUE(Veroeffentlichen(Broker, Thema + "/telegramm", Alarm(-5)));
    ASSERT_TRUE(Veroeffentlichen(Broker, Thema + "/telegramm", Alarm(4712)));
    ASSERT_NO_FATAL_FAILURE(WarteAufZeilen(3));
    EXPECT_EQ(Station.Meldungen()[1],
              u8"ERangeError: \"Fehler bei Bereichsprüfung\" in Telegramm \""_ansi + Alarm(-5) +
                  "\"");
    EXPECT_EQ(Station.Meldungen()[2], Ausgewertet(Alarm(4712)));
}

TEST_F(MqttEingang, AufBeidenWegenEinmalAufEinemZweimal)
{
    // The line's telegram is passed on as it came (a CR LF before it included) and comes
    // back over the broker: once.
    Station.Eingang.Schreiben("\r\n" + Alarm(1) + '\0');
    ASSERT_TRUE(Mit.WarteAuf(Thema + "/telegramm", 1, Frist)) << Bericht(Station, *Programm);
    EXPECT_EQ(Mit.Inhalte(Thema + "/telegramm")[0], "\r\n" + Alarm(1));
    // The broker first, then the line: once, and the line's copy is not passed on.
    ASSERT_TRUE(Veroeffentlichen(Broker, Thema + "/telegramm", Alarm(2)));
    ASSERT_NO_FATAL_FAILURE(WarteAufZeilen(2));
    Station.Eingang.Schreiben(Alarm(2) + '\0');
    // The same telegram twice on one road: twice, as on the line.
    ASSERT_TRUE(Veroeffentlichen(Broker, Thema + "/telegramm", Alarm(3)));
    ASSERT_TRUE(Veroeffentlichen(Broker, Thema + "/telegramm", Alarm(3)));
    ASSERT_NO_FATAL_FAILURE(WarteAufZeilen(4));
    Station.Eingang.Schreiben(Alarm(4) + '\0');
    ASSERT_NO_FATAL_FAILURE(WarteAufZeilen(5));
    EXPECT_EQ(Station.Meldungen(),
              (std::vector<std::string>{Ausgewertet(Alarm(1)), Ausgewertet(Alarm(2)),
                                        Ausgewertet(Alarm(3)), Ausgewertet(Alarm(3)),
                                        Ausgewertet(Alarm(4))}));
    ASSERT_TRUE(Mit.WarteAuf(Thema + "/telegramm", 5, Frist));
    const auto telegramme = Mit.Inhalte(Thema + "/telegramm");
    EXPECT_EQ(Anzahl(telegramme, Alarm(2)), 1u); // the broker's, not the line's
    EXPECT_EQ(Anzahl(telegramme, Alarm(4)), 1u);
}

struct TStoerung {
    const char* Name;
    std::string (*Abschnitt)(const TMosquitto& Broker);
    bool Tls;
    const char* Meldung; // Windows-1252, part of the report
};

const TStoerung Stoerungen[] = {
    {"FalschesPasswort",
     [](const TMosquitto& B) {
         return "[MQTT]\r\nHost=127.0.0.1\r\nPort=" + std::to_string(B.Port()) +
                "\r\nBenutzer=wache\r\nPasswortDatei=" + B.PasswortDatei("falsch", "falsch") +
                "\r\n";
     },
     false, "nicht erreichbar: Anmeldung abgelehnt (Benutzer oder Passwort falsch"},
    {"BrokerNichtErreichbar",
     [](const TMosquitto&) { return std::string("[MQTT]\r\nHost=127.0.0.1\r\nPort=9\r\n"); }, false,
     "MQTT-Broker 127.0.0.1:9 nicht erreichbar: keine Verbindung"},
    {"FremdeCa",
     [](const TMosquitto& B) {
         return "[MQTT]\r\nHost=127.0.0.1\r\nPort=" + std::to_string(B.Port()) +
                "\r\nTLS=1\r\nCaDatei=" + B.FremdeCa() +
                "\r\nBenutzer=wache\r\nPasswortDatei=" + B.PasswortDatei(WachePasswort) + "\r\n";
     },
     true, "nicht erreichbar: TLS-Verbindung gescheitert"},
    {"OffenePasswortdatei",
     [](const TMosquitto& B) {
         const std::string datei = B.PasswortDatei(WachePasswort, "offen");
         ::chmod(datei.c_str(), 0644);
         return "[MQTT]\r\nHost=127.0.0.1\r\nPort=" + std::to_string(B.Port()) +
                "\r\nBenutzer=wache\r\nPasswortDatei=" + datei + "\r\n";
     },
     false, u8"ist für Gruppe oder andere lesbar"_ansi},
};

void PrintTo(const TStoerung& Fall, std::ostream* Aus)
{
    *Aus << Fall.Name;
}

class MqttStoerung : public ::testing::TestWithParam<TStoerung> {};

TEST_P(MqttStoerung, DeutscherBerichtUndDieAlarmeLaufenWeiter)
{
    const TStoerung& fall = GetParam();
    TMosquitto broker(fall.Tls);
    VORAUSSETZUNG(broker.Mangel());
    TStation station({.Drucker = false, .Karte = false, .IniZusatz = fall.Abschnitt(broker)});
    auto programm = station.Starten();
    ASSERT_TRUE(programm);
    ASSERT_TRUE(WarteBis([&] { return Gemeldet(station, fall.Meldung); }, Frist))
        << Bericht(station, *programm);
    station.Eingang.Schreiben(Alarm(4711) + '\0');
    ASSERT_TRUE(WarteBis([&] { return Gemeldet(station, Ausgewertet(Alarm(4711))); }, Frist))
        << Bericht(station, *programm);
    // The password stands nowhere in the log.
    EXPECT_EQ(station.Verzeichnis.Lesen("FehlerLog.txt").find(WachePasswort), std::string::npos);
    programm->Signal(SIGTERM);
    EXPECT_EQ(programm->WarteAufEnde(), 0) << programm->Konsole();
}

INSTANTIATE_TEST_SUITE_P(Faelle, MqttStoerung, ::testing::ValuesIn(Stoerungen),
                         [](const auto& Info) { return std::string(Info.param.Name); });

TEST(MqttTls, MitDerRichtigenCaKommtDerEinsatzVerschluesselt)
{
    TMosquitto broker(true);
    VORAUSSETZUNG(broker.Mangel());
    TMitleser mit(broker, Thema + "/einsatz", "mit-tls");
    TStation station({.Drucker = false, .Karte = false, .IniZusatz = broker.Abschnitt()});
    auto programm = station.Starten();
    ASSERT_TRUE(programm);
    ASSERT_TRUE(WarteBis([&] { return Behalten(broker, Thema + "/status") == "online"; }, Frist))
        << Bericht(station, *programm);
    station.Eingang.Schreiben(Alarm(4711) + '\0');
    ASSERT_TRUE(mit.WarteAuf(Thema + "/einsatz", 1, Frist)) << Bericht(station, *programm);
    EXPECT_EQ(Json(mit.Inhalte(Thema + "/einsatz")[0])["Nummer"].toInt(), 4711);
}

// The check tool beside the running program: a client of its own, so the program's session
// stays; its test alarm is evaluated by the program.
TEST_F(MqttEingang, PruefwerkzeugMeldetWasEsErreichtUndSendetEinenTestalarm)
{
    Station.Verzeichnis.Schreiben("test.txt", Alarm(4711) + '\0');
    const TLauf lauf = Pruefen({"mqtt", "--verzeichnis", Station.Verzeichnis.Pfad(), "--senden",
                                Station.Verzeichnis.Datei("test.txt")});
    EXPECT_EQ(lauf.Status, 0) << lauf.Fehler;
    for (const std::string& zeile :
         {"Broker 127.0.0.1:" + std::to_string(Broker.Port()) + " erreicht\n",
          std::string("TLS: aus (unverschlüsselt)\n"),
          std::string("Anmeldung als wache angenommen\n"),
          "Abonnement von " + Thema + "/telegramm angenommen\n",
          "Telegramm (" + std::to_string(Alarm(4711).size() + 1) + " Bytes) gesendet an " + Thema +
              "/telegramm\n"})
        EXPECT_NE(lauf.Ausgabe.find(zeile), std::string::npos) << zeile << " fehlt in:\n"
                                                               << lauf.Ausgabe;
    ASSERT_NO_FATAL_FAILURE(WarteAufZeilen(1));
    EXPECT_EQ(Station.Meldungen(), std::vector<std::string>{Ausgewertet(Alarm(4711))});
    EXPECT_EQ(Behalten(Broker, Thema + "/status"), "online");

    // A wrong password in the station's password file: the broker's refusal in German.
    Broker.PasswortDatei("falsch");
    const TLauf falsch = Pruefen({"mqtt", "--verzeichnis", Station.Verzeichnis.Pfad()});
    EXPECT_EQ(falsch.Status, 2);
    EXPECT_NE(falsch.Fehler.find("nicht erreicht: Anmeldung abgelehnt (Benutzer oder Passwort "
                                 "falsch"),
              std::string::npos)
        << falsch.Fehler;
}

namespace {

std::size_t Zaehlen(const TStation& Station, const std::string& Teil)
{
    const auto m = Station.Meldungen();
    return std::size_t(std::count_if(m.begin(), m.end(), [&](const std::string& Z) {
        return Z.find(Teil) != std::string::npos;
    }));
}

} // namespace

// A second program with the station's settings in a directory of its own (as a weekly test
// once did it) has an id of its own: neither throws the other off the broker, and the station
// evaluates every telegram of the input topic.
TEST(MqttZweiInstallationen, JedeBehaeltIhreSitzungUndDieWacheBekommtJedesTelegramm)
{
    TMosquitto broker;
    VORAUSSETZUNG(broker.Mangel());
    const std::string abschnitt = broker.Abschnitt("Eingang=1\r\n");
    TStation wache({.Drucker = false, .Karte = false, .IniZusatz = abschnitt});
    TStation kopie({.Drucker = false, .Karte = false, .IniZusatz = abschnitt});
    auto programm = wache.Starten();
    ASSERT_TRUE(programm);
    ASSERT_TRUE(WarteBis([&] { return Behalten(broker, Thema + "/status") == "online"; }, Frist));
    auto zweites = kopie.Starten();
    ASSERT_TRUE(zweites);
    const std::string id = wache.Verzeichnis.Lesen("Installationskennung.txt");
    ASSERT_TRUE(
        WarteBis([&] { return Vorhanden(kopie.Verzeichnis.Datei("Installationskennung.txt")); }));
    EXPECT_NE(kopie.Verzeichnis.Lesen("Installationskennung.txt"), id);
    TMitschnitt ausgang(wache.Ausgang);
    for (int n = 1; n <= 8; ++n) {
        ASSERT_TRUE(Veroeffentlichen(broker, Thema + "/telegramm", Alarm(n)));
        std::this_thread::sleep_for(500ms);
    }
    ASSERT_TRUE(WarteBis([&] { return wache.Meldungen().size() >= 8; }, Frist))
        << Bericht(wache, *programm);
    std::vector<std::string> erwartet;
    for (int n = 1; n <= 8; ++n)
        erwartet.push_back(Ausgewertet(Alarm(n)));
    EXPECT_EQ(wache.Meldungen(), erwartet) << Bericht(wache, *programm);
    EXPECT_TRUE(WarteBis([&] { return ausgang.Bytes().size() == 8 * 8; }, 5s)) << ausgang.Bytes();
    for (const TStation* s : {&wache, &kopie})
        EXPECT_EQ(Zaehlen(*s, "MQTT-Broker"), 0u) << s->Verzeichnis.Lesen("FehlerLog.txt");
    // The installation's id survives a restart: the same session, no second file.
    programm.reset();
    programm = wache.Starten();
    ASSERT_TRUE(programm);
    EXPECT_EQ(wache.Verzeichnis.Lesen("Installationskennung.txt"), id);
}

// A copy of the whole directory, id included, against the station: each is thrown off as the
// other logs in; each says so once in German and backs off instead of a line every 2 s.
TEST(MqttZweiInstallationen, GleicheKennungWirdEinmalGemeldetUndWartetLaenger)
{
    TMosquitto broker;
    VORAUSSETZUNG(broker.Mangel());
    TStation wache({.Drucker = false, .Karte = false, .IniZusatz = broker.Abschnitt()});
    TStation kopie({.Drucker = false, .Karte = false, .IniZusatz = broker.Abschnitt()});
    for (TStation* s : {&wache, &kopie})
        s->Verzeichnis.Schreiben("Installationskennung.txt", "0badc0de\r\n");
    auto programm = wache.Starten();
    auto zweites = kopie.Starten();
    ASSERT_TRUE(programm && zweites);
    const std::string meldung = "trennt die Verbindung immer wieder kurz nach dem Aufbau";
    ASSERT_TRUE(
        WarteBis([&] { return Zaehlen(wache, meldung) + Zaehlen(kopie, meldung) > 0; }, 60s))
        << Bericht(wache, *programm) << Bericht(kopie, *zweites);
    std::this_thread::sleep_for(20s);
    for (const TStation* s : {&wache, &kopie}) {
        const std::string log = s->Verzeichnis.Lesen("FehlerLog.txt");
        EXPECT_LE(Zaehlen(*s, meldung), 1u) << log;
        EXPECT_LE(Zaehlen(*s, "MQTT-Broker"), 3u) << log; // not one every 2 s
    }
    const std::size_t beide = Zaehlen(wache, meldung) + Zaehlen(kopie, meldung);
    EXPECT_GE(beide, 1u);
    const std::string log =
        wache.Verzeichnis.Lesen("FehlerLog.txt") + kopie.Verzeichnis.Lesen("FehlerLog.txt");
    EXPECT_NE(AnsiZuUtf8(log).find("Client-Kennung \"melvorad-nordstadt-süd-0badc0de\""),
              std::string::npos)
        << AnsiZuUtf8(log);
}
