// The set-up assistant in the real program on an X display: it opens by itself at a start
// without settings (and stays closed under MELVORAD_OHNE_ASSISTENT=1); opened with F9 under
// /setup, an alarm that arrives meanwhile is printed, and its test alarm at the end, reached by
// keyboard alone, gives the output command and a job on each printer. At a first start the
// settings it writes are in force at once: its test alarm goes out on the lines, printers, map,
// monitor and broker it just set up, without a restart.

#include "common/text.h"
#include "prozess.h"
#include "tmosquitto.h"
#include "tstation.h"
#include "txvfb.h"

#include <algorithm>
#include <arpa/inet.h>
#include <csignal>
#include <cstdlib>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

constexpr auto Frist = 20s;
constexpr const char* AssistentTitel = "^Melvorad einrichten$";

void Foto(const TXvfb& X, const std::string& Fenster, const char* Name)
{
    if (const char* ordner = std::getenv("MELVORAD_BILDER"))
        X.Bildschirmfoto(Fenster, std::string(ordner) + "/" + Name + ".png");
}

std::string Verbunden(const std::vector<std::string>& Zeilen)
{
    std::string text;
    for (const std::string& zeile : Zeilen)
        text += zeile + "\n";
    return text;
}

bool Erreichbar(int Port)
{
    const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in adresse{};
    adresse.sin_family = AF_INET;
    adresse.sin_port = htons(std::uint16_t(Port));
    adresse.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool da = ::connect(s, reinterpret_cast<sockaddr*>(&adresse), sizeof adresse) == 0;
    ::close(s);
    return da;
}

} // namespace

TEST(Assistent, OeffnetSichOhneEinstellungenVonSelbst)
{
    TXvfb x;
    VORAUSSETZUNG(x.Laeuft() ? std::string() : x.Grund());
    for (const bool aus : {false, true}) {
        TOrdner verzeichnis;
        std::vector<std::string> umgebung = {"QT_QPA_PLATFORM=xcb", "DISPLAY=" + x.Anzeige()};
        if (aus)
            umgebung.push_back("MELVORAD_OHNE_ASSISTENT=1");
        TMelvorad programm({verzeichnis.Pfad(), umgebung});
        ASSERT_FALSE(x.WarteAufFenster("^QMX2 Melvorad").empty()) << programm.Konsole();
        const std::string assistent = x.WarteAufFenster(AssistentTitel, aus ? 3s : 10s);
        EXPECT_EQ(assistent.empty(), aus) << programm.Konsole();
        if (!aus)
            Foto(x, assistent, "assistent-start");
        EXPECT_FALSE(std::filesystem::exists(verzeichnis.Datei("Einstellungen.ini")));
        programm.Signal(SIGTERM);
        EXPECT_TRUE(programm.WarteAufEnde(10s));
    }
}

TEST(Assistent, AlarmWaehrendOffenUndProbealarmAmEnde)
{
    TXvfb x;
    VORAUSSETZUNG(x.Laeuft() ? std::string() : x.Grund());
    TStation station;
    VORAUSSETZUNG(station.Mangel());
    TMitschnitt ausgang(station.Ausgang);
    const auto programm =
        station.Starten({"QT_QPA_PLATFORM=xcb", "DISPLAY=" + x.Anzeige()}, {"/setup"});
    ASSERT_TRUE(programm);
    const std::string fenster = x.WarteAufFenster("^QMX2 Melvorad");
    ASSERT_FALSE(fenster.empty());
    ASSERT_TRUE(x.Fokus(fenster));
    x.Tasten({"F9"});
    const std::string assistent = x.WarteAufFenster(AssistentTitel);
    ASSERT_FALSE(assistent.empty()) << programm->Konsole();

    // A real alarm while the assistant is open: evaluated, commanded, printed as always.
    const std::string telegramm =
        u8"Wache / Toralarm:12:00*TH1*Ölspur*Straße*Am Markt*Straße**Wendborg*X**4700*--"_ansi;
    station.Eingang.Schreiben(telegramm + '\0');
    EXPECT_TRUE(WarteBis([&] { return ausgang.Bytes().size() >= 8; }, Frist));
    EXPECT_EQ(ausgang.Bytes(), "@010021\r");
    ASSERT_TRUE(station.Cupsd->WarteAufErledigt(2, Frist));
    EXPECT_FALSE(x.WarteAufFenster(AssistentTitel, 0s).empty());

    // By keyboard through every page to the summary, written, then the test alarm.
    ASSERT_TRUE(x.Fokus(assistent));
    for (int seite = 0; seite < 7; ++seite) {
        x.Tasten({"alt+w"});
        std::this_thread::sleep_for(300ms); // a page that asks CUPS takes its moment
    }
    Foto(x, assistent, "assistent-zusammenfassung-station");

    x.Tasten({"alt+s"});
    EXPECT_TRUE(WarteBis(
        [&] {
            return station.Verzeichnis.Lesen("Einstellungen.ini").find("[DruckerNamen]") !=
                   std::string::npos;
        },
        5s))
        << station.Verzeichnis.Lesen("Einstellungen.ini");
    std::this_thread::sleep_for(1s);
    x.Tasten({"alt+p"});
    EXPECT_TRUE(WarteBis([&] { return ausgang.Bytes().size() >= 16; }, Frist));
    EXPECT_EQ(ausgang.Bytes(), "@010021\r@010090\r");
    EXPECT_TRUE(station.Cupsd->WarteAufErledigt(4, Frist));
    std::this_thread::sleep_for(2s); // the checklist looks at the printers once a second
    Foto(x, assistent, "assistent-probealarm-station");
    const auto meldungen = station.Meldungen();
    ASSERT_FALSE(meldungen.empty());
    EXPECT_NE(meldungen.back().find("*Probealarm*"), std::string::npos)
        << AnsiZuUtf8(meldungen.back());
    x.Tasten({"Escape"});
    EXPECT_TRUE(WarteBis([&] { return x.WarteAufFenster(AssistentTitel, 0s).empty(); }, 5s));
    EXPECT_TRUE(programm->Laeuft());
}

// A station's first start: no settings file, the assistant opens by itself and is walked by
// keyboard through every page (the ptys, both queues, the map on the station's server, the
// monitor, the broker). Its test alarm right after writing needs no restart: the command goes
// out on the output line it named, each queue gets its job, the map is fetched, the monitor
// answers, the broker carries the alarm; a telegram on the input line it named is evaluated.
TEST(Assistent, ErsterStartGiltOhneNeustart)
{
    TXvfb x;
    VORAUSSETZUNG(x.Laeuft() ? std::string() : x.Grund());
    TMosquitto broker;
    VORAUSSETZUNG(broker.Mangel());
    ASSERT_TRUE(broker.Starten());
    TStation station;
    VORAUSSETZUNG(station.Mangel());
    std::filesystem::remove(station.Verzeichnis.Datei("Einstellungen.ini"));
    TMitschnitt ausgang(station.Ausgang);
    TMitleser mitleser(broker, "melvorad/wache-test/#", "erster-start");
    const int monitorPort = FreierPort();
    TMelvorad programm(
        {station.Verzeichnis.Pfad(), {"QT_QPA_PLATFORM=xcb", "DISPLAY=" + x.Anzeige()}});
    const std::string assistent = x.WarteAufFenster(AssistentTitel, 15s);
    ASSERT_FALSE(assistent.empty()) << programm.Konsole();
    ASSERT_TRUE(x.Fokus(assistent));
    // Each key after the one before has taken effect, as a hand at the keyboard gives them.
    const auto taste = [&](const char* Taste) {
        x.Tasten({Taste});
        std::this_thread::sleep_for(200ms);
    };
    const auto feld = [&](const char* Taste, const std::string& Text) {
        taste(Taste);
        taste("ctrl+a");
        x.Tippen(Text);
    };
    const auto weiter = [&] {
        x.Tasten({"alt+w"});
        std::this_thread::sleep_for(400ms); // a page that asks CUPS takes its moment
    };
    feld("alt+f", "Nordstadt");
    weiter();
    feld("alt+g", station.Eingang.Pfad());
    weiter();
    feld("alt+g", station.Ausgang.Pfad());
    weiter();
    weiter(); // both queues, chosen as a new station has them
    taste("alt+a");
    feld("alt+s", station.Karte.Host());
    feld("alt+b", station.Karte.Host());
    weiter();
    taste("alt+e");
    feld("alt+p", std::to_string(monitorPort));
    weiter();
    taste("alt+e");
    feld("alt+b", "127.0.0.1");
    feld("alt+o", std::to_string(broker.Port()));
    feld("alt+u", "wache");
    feld("alt+s", WachePasswort);
    feld("alt+h", "melvorad/wache-test");
    weiter();
    x.Tasten({"alt+s"});

    // Taken over at once: the lines it named are open, the monitor listens.
    ASSERT_TRUE(programm.WarteAufBereit({station.Eingang.Pfad(), station.Ausgang.Pfad()}))
        << programm.Konsole() << station.Verzeichnis.Lesen("Einstellungen.ini");
    const std::string bericht = u8"Neue Einstellungen übernommen, neu eingerichtet: Eingang, "
                                u8"Ausgang, Alarmmonitor, MQTT"_ansi;
    EXPECT_TRUE(WarteBis(
        [&] {
            const auto m = station.Meldungen();
            return std::find(m.begin(), m.end(), bericht) != m.end();
        },
        5s))
        << AnsiZuUtf8(Verbunden(station.Meldungen()));
    EXPECT_TRUE(WarteBis([&] { return Erreichbar(monitorPort); }, 5s));

    x.Tasten({"alt+p"});
    EXPECT_TRUE(WarteBis([&] { return ausgang.Bytes().size() >= 8; }, Frist));
    EXPECT_EQ(ausgang.Bytes(), "@010090\r");
    EXPECT_TRUE(station.Cupsd->WarteAufErledigt(2, Frist));
    EXPECT_FALSE(station.KartenZiele().empty());
    ASSERT_TRUE(mitleser.WarteAuf("melvorad/wache-test/einsatz", 1, Frist));
    EXPECT_NE(mitleser.Inhalte("melvorad/wache-test/einsatz")[0].find("Probealarm"),
              std::string::npos);
    struct stat passwort {};
    ASSERT_EQ(::stat(station.Verzeichnis.Datei("mqtt-passwort").c_str(), &passwort), 0);
    EXPECT_EQ(passwort.st_mode & 0777, 0600);
    std::this_thread::sleep_for(2s); // the checklist looks once a second
    Foto(x, assistent, "assistent-probealarm-erststart");

    // The input line it named carries the control centre's telegrams now.
    const std::string telegramm =
        u8"Wache / Toralarm:12:00*TH1*Ölspur*Straße*Am Markt*Straße**Wendborg*X**4700*--"_ansi;
    station.Eingang.Schreiben(telegramm + '\0');
    EXPECT_TRUE(WarteBis([&] { return ausgang.Bytes().size() >= 16; }, Frist));
    EXPECT_EQ(ausgang.Bytes(), "@010090\r@010021\r");
    EXPECT_TRUE(station.Cupsd->WarteAufErledigt(4, Frist));
    programm.Signal(SIGTERM);
    EXPECT_TRUE(programm.WarteAufEnde(10s));
}

// The broker's part made anew for settings the assistant changed keeps the telegrams it has
// seen: one that came on the line before comes from the broker after it, and is evaluated
// once; the broker's next telegram still counts.
TEST(Assistent, NeuesMqttKenntDieTelegrammeDerLeitung)
{
    TXvfb x;
    VORAUSSETZUNG(x.Laeuft() ? std::string() : x.Grund());
    TMosquitto broker;
    VORAUSSETZUNG(broker.Mangel());
    TStation station(
        {.Drucker = false, .Karte = false, .IniZusatz = broker.Abschnitt("Eingang=1\r\n")});
    VORAUSSETZUNG(station.Mangel());
    const auto programm =
        station.Starten({"QT_QPA_PLATFORM=xcb", "DISPLAY=" + x.Anzeige()}, {"/setup"});
    ASSERT_TRUE(programm);
    const auto ausgewertet = [&](const std::string& Telegramm) {
        const auto m = station.Meldungen();
        return std::count(m.begin(), m.end(), "Depesche ausgewertet: \"" + Telegramm + "\"");
    };
    const auto telegramm = [](int Nummer) {
        return u8"Wache / Toralarm:12:00*TH1*Ölspur*Straße*Am Markt*Straße**Wendborg*X**"_ansi +
               std::to_string(Nummer) + "*--";
    };
    station.Eingang.Schreiben(telegramm(4701) + '\0');
    ASSERT_TRUE(WarteBis([&] { return ausgewertet(telegramm(4701)) == 1; }, Frist))
        << AnsiZuUtf8(Verbunden(station.Meldungen()));

    // The same broker by another name: MQTT is made anew.
    const std::string fenster = x.WarteAufFenster("^QMX2 Melvorad");
    ASSERT_TRUE(x.Fokus(fenster));
    x.Tasten({"F9"});
    const std::string assistent = x.WarteAufFenster(AssistentTitel);
    ASSERT_FALSE(assistent.empty()) << programm->Konsole();
    ASSERT_TRUE(x.Fokus(assistent));
    for (int seite = 0; seite < 6; ++seite) {
        x.Tasten({"alt+w"});
        std::this_thread::sleep_for(300ms);
    }
    x.Tasten({"alt+b"});
    std::this_thread::sleep_for(200ms);
    x.Tasten({"ctrl+a"});
    x.Tippen("localhost");
    std::this_thread::sleep_for(200ms);
    x.Tasten({"alt+w"});
    std::this_thread::sleep_for(300ms);
    x.Tasten({"alt+s"});
    ASSERT_TRUE(WarteBis(
        [&] {
            for (const std::string& m : station.Meldungen())
                if (m.starts_with(u8"Neue Einstellungen übernommen"_ansi) &&
                    m.find("MQTT") != std::string::npos)
                    return true;
            return false;
        },
        Frist))
        << AnsiZuUtf8(Verbunden(station.Meldungen())) << programm->Konsole();
    // Subscribed once connected.
    ASSERT_TRUE(WarteBis(
        [&] {
            const std::string k = programm->Konsole();
            const std::size_t neu = k.find("MQTT-Broker localhost:");
            return neu != std::string::npos && k.find(" verbunden", neu) != std::string::npos;
        },
        Frist))
        << programm->Konsole();

    const std::string eingang = "melvorad/nordstadt-süd/telegramm";
    ASSERT_TRUE(Veroeffentlichen(broker, eingang, telegramm(4701)));
    ASSERT_TRUE(Veroeffentlichen(broker, eingang, telegramm(4702)));
    ASSERT_TRUE(WarteBis([&] { return ausgewertet(telegramm(4702)) == 1; }, Frist))
        << AnsiZuUtf8(Verbunden(station.Meldungen())) << programm->Konsole();
    EXPECT_EQ(ausgewertet(telegramm(4701)), 1) << AnsiZuUtf8(Verbunden(station.Meldungen()));
    programm->Signal(SIGTERM);
    EXPECT_TRUE(programm->WarteAufEnde(10s));
}
