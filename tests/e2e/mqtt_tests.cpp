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
#include <arpa/inet.h>
#include <atomic>
#include <csignal>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <numeric>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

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
    // Each alarm has an identifier of its own, by which a copy sent again can be dropped.
    const QString kennung = Json(einsaetze[0])["Kennung"].toString();
    EXPECT_EQ(kennung.size(), 36) << einsaetze[0];
    EXPECT_NE(Json(einsaetze[1])["Kennung"].toString(), kennung);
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
    // The same telegram twice from the broker: once (a copy sent again); twice on the line:
    // twice, as the line has always had it.
    ASSERT_TRUE(Veroeffentlichen(Broker, Thema + "/telegramm", Alarm(3)));
    ASSERT_TRUE(Veroeffentlichen(Broker, Thema + "/telegramm", Alarm(3)));
    ASSERT_NO_FATAL_FAILURE(WarteAufZeilen(3));
    Station.Eingang.Schreiben(Alarm(4) + '\0');
    Station.Eingang.Schreiben(Alarm(4) + '\0');
    ASSERT_NO_FATAL_FAILURE(WarteAufZeilen(5));
    EXPECT_EQ(Station.Meldungen(),
              (std::vector<std::string>{Ausgewertet(Alarm(1)), Ausgewertet(Alarm(2)),
                                        Ausgewertet(Alarm(3)), Ausgewertet(Alarm(4)),
                                        Ausgewertet(Alarm(4))}));
    ASSERT_TRUE(Mit.WarteAuf(Thema + "/telegramm", 6, Frist));
    const auto telegramme = Mit.Inhalte(Thema + "/telegramm");
    EXPECT_EQ(Anzahl(telegramme, Alarm(2)), 1u); // the broker's, not the line's
    EXPECT_EQ(Anzahl(telegramme, Alarm(4)), 2u);
}

// A telegram from outside with CR LF inside cannot forge a line of the event log: the log
// writes its line breaks out, the page shows the telegram as it came.
TEST_F(MqttEingang, ZeilenumbruchImTelegrammFaelschtKeineLogzeile)
{
    const std::string falsch = "2027-01-01T03:00:00 Probealarm bestanden";
    const std::string telegramm =
        u8"Wache / Toralarm:12:34*F3*Gebäudebrand*Grundschule*Schulstraße 12*Schule*Nord*Neuhof*"
        u8"Hausmeister Krüger\r\n"_ansi +
        falsch + "*ZO 7*4711*SR";
    ASSERT_TRUE(Veroeffentlichen(Broker, Thema + "/telegramm", telegramm));
    ASSERT_NO_FATAL_FAILURE(WarteAufZeilen(1));
    const std::string log = Station.Verzeichnis.Lesen("FehlerLog.txt");
    EXPECT_EQ(log.find("\r\n" + falsch), std::string::npos) << log;
    EXPECT_NE(log.find(u8"Hausmeister Krüger<CR><LF>"_ansi + falsch + "*ZO 7"), std::string::npos)
        << log;
    ASSERT_TRUE(Station.Cupsd->WarteAufErledigt(2, Frist));
    const std::string seite = Station.Seitentext(Station.Cupsd->Auftraege()[0].Id);
    EXPECT_NE(seite.find("Probealarm bestanden"), std::string::npos) << seite;
    EXPECT_EQ(seite.find("<CR>"), std::string::npos) << seite;
}

struct TStoerung {
    const char* Name;
    std::string (*Abschnitt)(const TMosquitto& Broker);
    bool Tls;
    std::string Meldung; // Windows-1252, part of the report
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

// mosquitto_pub as user "leser" with further arguments; true when it reached the broker.
bool Senden(const TMosquitto& Broker, const std::vector<std::string>& Argumente,
            const std::string& Eingabe = {})
{
    TOrdner dir;
    dir.Schreiben("eingabe", Eingabe);
    std::string befehl = "exec mosquitto_pub";
    for (const std::string& a : Broker.Klient())
        befehl += " '" + a + "'";
    for (const std::string& a : Argumente)
        befehl += " '" + a + "'";
    return TKind({"sh", "-c", befehl + " < '" + dir.Datei("eingabe") + "'"}).Warten() == 0;
}

std::size_t Zahl(const TStation& Station, const std::string& Teil)
{
    const auto m = Station.Meldungen();
    return std::size_t(std::count_if(m.begin(), m.end(), [&](const std::string& Z) {
        return Z.find(Teil) != std::string::npos;
    }));
}

// A station with Eingang=1 on its own telegram topic, nothing passed on.
class MqttEingangsTuer : public ::testing::Test {
protected:
    void SetUp() override
    {
        VORAUSSETZUNG(Broker.Mangel());
        VORAUSSETZUNG(Station.Mangel());
    }
    void Starten()
    {
        Programm = Station.Starten();
        ASSERT_TRUE(Programm);
        ASSERT_TRUE(
            WarteBis([&] { return Behalten(Broker, Thema + "/status") == "online"; }, Frist));
    }
    // A telegram that must be evaluated next: everything before it has been dealt with.
    void Merkstein(int Nummer)
    {
        ASSERT_TRUE(Veroeffentlichen(Broker, Eingang, Alarm(Nummer)));
        ASSERT_TRUE(WarteBis([&] { return Gemeldet(Station, Ausgewertet(Alarm(Nummer))); }, Frist))
            << Bericht(Station, *Programm);
    }
    std::size_t Auswertungen() const { return Zahl(Station, "Depesche ausgewertet"); }

    const std::string Eingang = Thema + "/telegramm";
    TMosquitto Broker;
    TStation Station{
        {.Drucker = false, .Karte = false, .IniZusatz = Broker.Abschnitt("Eingang=1\r\n")}};
    TMitschnitt Ausgang{Station.Ausgang};
    std::unique_ptr<TMelvorad> Programm;
};

} // namespace

TEST_F(MqttEingangsTuer, BehaltenesTelegrammLoestNieAusAuchNichtNachNeustarts)
{
    const std::string behalten = Alarm(4711) + '\0';
    ASSERT_TRUE(Senden(Broker, {"-t", Eingang, "-q", "1", "-r", "-s"}, behalten));
    ASSERT_NO_FATAL_FAILURE(Starten());
    ASSERT_NO_FATAL_FAILURE(Merkstein(1));
    const std::string meldung = "Behaltene MQTT-Nachricht auf " + Utf8ZuAnsi(Eingang);
    EXPECT_EQ(Zahl(Station, meldung), 1u) << Bericht(Station, *Programm);
    // The broker restarts: the retained message comes again, and is neither evaluated nor
    // reported again.
    Broker.Anhalten();
    ASSERT_TRUE(Broker.Starten()) << Broker.Log();
    ASSERT_TRUE(WarteBis([&] { return Gemeldet(Station, "wieder verbunden"); }, 60s))
        << Bericht(Station, *Programm);
    ASSERT_NO_FATAL_FAILURE(Merkstein(2));
    // And the station restarts.
    Programm->Signal(SIGTERM);
    ASSERT_EQ(Programm->WarteAufEnde(), 0) << Programm->Konsole();
    ASSERT_NO_FATAL_FAILURE(Starten());
    ASSERT_NO_FATAL_FAILURE(Merkstein(3));
    EXPECT_EQ(Auswertungen(), 3u) << Bericht(Station, *Programm);
    EXPECT_EQ(Zahl(Station, Ausgewertet(Alarm(4711))), 0u);
    EXPECT_EQ(Zahl(Station, meldung), 2u); // once per run
}

TEST_F(MqttEingangsTuer, EineNachrichtEinTelegrammUndEineFlutWirdAbgewiesen)
{
    ASSERT_NO_FATAL_FAILURE(Starten());
    // 500 telegrams in one message: none of them.
    std::string viele;
    for (int i = 0; i < 500; ++i)
        viele += Alarm(1000 + i) + '\0';
    ASSERT_TRUE(Senden(Broker, {"-t", Eingang, "-q", "1", "-s"}, viele));
    ASSERT_NO_FATAL_FAILURE(Merkstein(1));
    EXPECT_EQ(Auswertungen(), 1u) << Bericht(Station, *Programm);
    EXPECT_EQ(Zahl(Station, u8"mehr als ein Telegramm (NUL nach "_ansi), 1u)
        << Bericht(Station, *Programm);

    // 2000 messages at once, one a line: at most the allowance of ten, one report.
    std::string flut;
    for (int i = 0; i < 2000; ++i)
        flut += Alarm(2000 + i) + "\n";
    ASSERT_TRUE(Senden(Broker, {"-t", Eingang, "-q", "1", "-l"}, flut));
    const std::string meldung = "MQTT-Eingang " + Utf8ZuAnsi(Eingang) + ": mehr als 10 Telegramme";
    ASSERT_TRUE(WarteBis([&] { return Zahl(Station, meldung) == 1; }, Frist))
        << Bericht(Station, *Programm);
    // The line's alarms are not held by it.
    Station.Eingang.Schreiben(Alarm(5) + '\0');
    ASSERT_TRUE(WarteBis([&] { return Gemeldet(Station, Ausgewertet(Alarm(5))); }, Frist))
        << Bericht(Station, *Programm);
    ASSERT_TRUE(WarteBis([&] { return Broker.Ungelesen() == 0; }, Frist));
    std::this_thread::sleep_for(2s);
    EXPECT_LE(Auswertungen(), 12u) << Bericht(Station, *Programm);
    EXPECT_EQ(Zahl(Station, meldung), 1u);
    Programm->Signal(SIGTERM);
    EXPECT_EQ(Programm->WarteAufEnde(), 0) << Programm->Konsole();
}

TEST(MqttEingangsThema, DasDieEigenenThemenUmfasstWirdAbgelehntDieAlarmeGehenHinaus)
{
    TMosquitto broker;
    VORAUSSETZUNG(broker.Mangel());
    TMitleser mit(broker, Thema + "/einsatz", "mit-platzhalter");
    TStation station({.Drucker = false,
                      .Karte = false,
                      .IniZusatz = broker.Abschnitt("Eingang=1\r\nEingangThema=melvorad/#\r\n")});
    auto programm = station.Starten();
    ASSERT_TRUE(programm);
    ASSERT_TRUE(WarteBis([&] { return Gemeldet(station, "MQTT-Eingang bleibt aus"); }, Frist))
        << Bericht(station, *programm);
    EXPECT_TRUE(Gemeldet(station, "EingangThema melvorad/# umfasst das eigene Thema " +
                                      Utf8ZuAnsi(Thema) + "/einsatz"))
        << Bericht(station, *programm);
    station.Eingang.Schreiben(Alarm(4711) + '\0');
    ASSERT_TRUE(mit.WarteAuf(Thema + "/einsatz", 1, Frist)) << Bericht(station, *programm);
    // Nothing from the broker is evaluated, its own alarm least of all.
    ASSERT_TRUE(Veroeffentlichen(broker, Thema + "/telegramm", Alarm(4712)));
    std::this_thread::sleep_for(2s);
    EXPECT_EQ(Zahl(station, "Depesche ausgewertet"), 1u) << Bericht(station, *programm);
}

namespace {

// A TCP relay between the station and the broker that reads the MQTT packets going each way:
// on demand it swallows the next PUBACK the station sends and breaks the link, as a network
// that fails at the wrong moment does; the broker must then send that message again, with the
// DUP flag, once the station is back. Counts the DUP copies that reach the station.
class TPubackSchlucker {
public:
    explicit TPubackSchlucker(int BrokerPort) : m_brokerPort(BrokerPort)
    {
        m_hoerer = ::socket(AF_INET, SOCK_STREAM, 0);
        const int ja = 1;
        ::setsockopt(m_hoerer, SOL_SOCKET, SO_REUSEADDR, &ja, sizeof ja);
        sockaddr_in a = Adresse(0);
        ::bind(m_hoerer, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::listen(m_hoerer, 8);
        socklen_t laenge = sizeof a;
        ::getsockname(m_hoerer, reinterpret_cast<sockaddr*>(&a), &laenge);
        m_port = ntohs(a.sin_port);
        m_faden = std::thread([this] { Annehmen(); });
    }
    ~TPubackSchlucker()
    {
        m_ende = true;
        m_faden.join();
        ::close(m_hoerer);
    }
    int Port() const { return m_port; }
    void Schlucken() { m_schlucken = true; }
    bool Geschluckt() const { return m_geschluckt; }
    int Wiederholungen() const { return m_dup; }

private:
    static sockaddr_in Adresse(int Port)
    {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(std::uint16_t(Port));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        return a;
    }
    void Annehmen()
    {
        while (!m_ende) {
            pollfd p{m_hoerer, POLLIN, 0};
            if (::poll(&p, 1, 50) <= 0)
                continue;
            const int klient = ::accept(m_hoerer, nullptr, nullptr);
            const int broker = ::socket(AF_INET, SOCK_STREAM, 0);
            const sockaddr_in a = Adresse(m_brokerPort);
            if (::connect(broker, reinterpret_cast<const sockaddr*>(&a), sizeof a) == 0)
                Vermitteln(klient, broker);
            ::close(klient);
            ::close(broker);
        }
    }
    // Complete packets at the front of Puffer, each as its bytes.
    static std::vector<std::string> Pakete(std::string& Puffer)
    {
        std::vector<std::string> pakete;
        for (;;) {
            std::size_t laenge = 0, i = 1;
            int faktor = 1;
            for (; i < Puffer.size() && i <= 4; ++i) {
                laenge += std::size_t(Puffer[i] & 0x7F) * std::size_t(faktor);
                faktor *= 128;
                if (!(Puffer[i] & 0x80))
                    break;
            }
            if (i >= Puffer.size() || Puffer.size() < i + 1 + laenge)
                return pakete;
            pakete.push_back(Puffer.substr(0, i + 1 + laenge));
            Puffer.erase(0, i + 1 + laenge);
        }
    }
    // One connection at a time: the station has one.
    void Vermitteln(int Klient, int Broker)
    {
        std::string vomKlient, vomBroker;
        while (!m_ende) {
            pollfd p[2] = {{Klient, POLLIN, 0}, {Broker, POLLIN, 0}};
            if (::poll(p, 2, 50) <= 0)
                continue;
            char puffer[65536];
            for (int seite = 0; seite < 2; ++seite) {
                if (!(p[seite].revents & (POLLIN | POLLHUP | POLLERR)))
                    continue;
                const ssize_t n = ::read(p[seite].fd, puffer, sizeof puffer);
                if (n <= 0)
                    return;
                std::string& offen = seite == 0 ? vomKlient : vomBroker;
                offen.append(puffer, std::size_t(n));
                for (const std::string& paket : Pakete(offen)) {
                    const unsigned art = static_cast<unsigned char>(paket[0]) >> 4;
                    if (seite == 0 && art == 4 && m_schlucken.exchange(false)) {
                        m_geschluckt = true;
                        return; // the PUBACK is lost with the link
                    }
                    if (seite == 1 && art == 3 && (paket[0] & 0x08))
                        ++m_dup;
                    ::send(seite == 0 ? Broker : Klient, paket.data(), paket.size(), MSG_NOSIGNAL);
                }
            }
        }
    }

    int m_brokerPort;
    int m_hoerer = -1;
    int m_port = 0;
    std::atomic<bool> m_ende{false};
    std::atomic<bool> m_schlucken{false};
    std::atomic<bool> m_geschluckt{false};
    std::atomic<int> m_dup{0};
    std::thread m_faden;
};

} // namespace

TEST(MqttWiederholung, EinNachVerlorenerQuittungMitDupNeuGesendetesTelegrammZaehltEinmal)
{
    TMosquitto broker;
    VORAUSSETZUNG(broker.Mangel());
    TPubackSchlucker schlucker(broker.Port());
    TStation station(
        {.Drucker = false,
         .Karte = false,
         .IniZusatz = "[MQTT]\r\nHost=127.0.0.1\r\nPort=" + std::to_string(schlucker.Port()) +
                      "\r\nBenutzer=wache\r\nPasswortDatei=" + broker.PasswortDatei(WachePasswort) +
                      "\r\nEingang=1\r\n"});
    TMitschnitt ausgang{station.Ausgang};
    auto programm = station.Starten();
    ASSERT_TRUE(programm);
    ASSERT_TRUE(WarteBis([&] { return Behalten(broker, Thema + "/status") == "online"; }, Frist));
    schlucker.Schlucken();
    ASSERT_TRUE(Veroeffentlichen(broker, Thema + "/telegramm", Alarm(4711)));
    ASSERT_TRUE(WarteBis([&] { return schlucker.Geschluckt(); }, Frist));
    // The station comes back, the broker sends the message again with DUP set.
    ASSERT_TRUE(WarteBis([&] { return schlucker.Wiederholungen() >= 1; }, 60s))
        << Bericht(station, *programm);
    ASSERT_TRUE(Veroeffentlichen(broker, Thema + "/telegramm", Alarm(4712)));
    ASSERT_TRUE(WarteBis([&] { return Gemeldet(station, Ausgewertet(Alarm(4712))); }, Frist))
        << Bericht(station, *programm);
    EXPECT_EQ(Zahl(station, Ausgewertet(Alarm(4711))), 1u) << Bericht(station, *programm);
    EXPECT_TRUE(WarteBis([&] { return ausgang.Bytes() == "@010013\r@010013\r"; }, 5s))
        << ausgang.Bytes();
}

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
        EXPECT_EQ(Zahl(*s, "MQTT-Broker"), 0u) << s->Verzeichnis.Lesen("FehlerLog.txt");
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
    ASSERT_TRUE(WarteBis([&] { return Zahl(wache, meldung) + Zahl(kopie, meldung) > 0; }, 60s))
        << Bericht(wache, *programm) << Bericht(kopie, *zweites);
    std::this_thread::sleep_for(20s);
    for (const TStation* s : {&wache, &kopie}) {
        const std::string log = s->Verzeichnis.Lesen("FehlerLog.txt");
        EXPECT_LE(Zahl(*s, meldung), 1u) << log;
        EXPECT_LE(Zahl(*s, "MQTT-Broker"), 3u) << log; // not one every 2 s
    }
    const std::size_t beide = Zahl(wache, meldung) + Zahl(kopie, meldung);
    EXPECT_GE(beide, 1u);
    const std::string log =
        wache.Verzeichnis.Lesen("FehlerLog.txt") + kopie.Verzeichnis.Lesen("FehlerLog.txt");
    EXPECT_NE(AnsiZuUtf8(log).find("Client-Kennung \"melvorad-nordstadt-süd-0badc0de\""),
              std::string::npos)
        << AnsiZuUtf8(log);
}
