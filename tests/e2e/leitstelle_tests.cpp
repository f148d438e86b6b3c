// The real program at a station, fed as the control centre feeds it: telegrams on the input
// line, and what the station then has: the command on the output line, the print jobs in
// CUPS with their pages, the map requests, the event log and the line trace; then a service
// stop.

#include "common/text.h"
#include "tstation.h"

#include <algorithm>
#include <csignal>
#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

constexpr auto Frist = 20s;

std::string Ausgewertet(const std::string& Telegramm)
{
    return "Depesche ausgewertet: \"" + Telegramm + "\"";
}

// One full dispatch as the control centre sends it, without its NUL.
struct TFall {
    const char* Telegramm; // UTF-8
    const char* Befehl;    // on the output line; empty for none
    const char* Suche;     // the map search target; empty for none
    const char* Titel;     // job name, UTF-8
    const char* Seite[3];  // words on the page, UTF-8
};

const TFall Voll = {
    "Wache / Toralarm:12:34*F1*Brand*Schule*Hauptstraße 5*Schule*1-19*Neuhof*Meier*ZO 7*4711*SR",
    "@010011\r",
    "/maps?q=Hauptstra%DFe+5%2C+Neuhof&output=html&zoom=3",
    "Einsatzdepesche 4711 - FW Nordstadt-Süd",
    {"Feuer klein: Mülleimer", "Von Süden über die B 12", "U1 vor Nr. 5 (Unterflur)"}};
const TFall Andere = {
    "RTW Lindenhain:08:15*RD 1*Sturz*Wohnhaus*Waldweg 3*Wohnhaus**Lindenhain*Schulz**4712*--",
    "",
    "",
    "Einsatzdepesche 4712 - FW Nordstadt-Süd",
    {"Einheit: RTW Lindenhain", "--- Rücksprache Florian Kaltenau 40 ---",
     "RTW Lindenhain:08:15*RD 1*Sturz"}};
const TFall ErsterVonZwei = {
    "Wache / Toralarm:13:05*F BMA*BMA*Schule*Schulstraße 12*Schule**Neuhof*BMA**4713*SR",
    "@010015\r",
    "/maps?q=Schulstra%DFe+12%2C+Neuhof&output=html&zoom=3",
    "Einsatzdepesche 4713 - FW Nordstadt-Süd",
    {"Brandmeldeanlage ausgelöst", "Schlüssel im Depot", "H6 Schulhof"}};
const TFall ZweiterVonZwei = {
    "Wache / Toralarm:13:06*TH1*Ölspur*Straße*Am Markt*Straße**Wendborg*Polizei**4714*--",
    "@010021\r",
    "/maps?q=Am+Markt%2C+Wendborg&output=html&zoom=1",
    "Einsatzdepesche 4714 - FW Nordstadt-Süd",
    {"Technische Hilfe klein", "OHNE Sonderrechte", "Ölspur"}};
const char* const Negativ =
    "Wache / Toralarm:14:00*F2*Brand*Haus*Lange Straße 3*Haus**Neuhof*Meier**-5*SR";
const TFall NachNegativ = {
    "Wache / Toralarm:14:01*F3*Brand*Scheune*Mühlenweg 8*Scheune**Altdorf*Bauer**4715*SR",
    "@010013\r",
    "/maps?q=M%FChlenweg+8%2C+Altdorf&output=html&zoom=3",
    "Einsatzdepesche 4715 - FW Nordstadt-Süd",
    {"Feuer groß: Gebäudebrand", "Mühlenweg 8", "ACHTUNG SONDERRECHTE"}};

class Leitstelle : public ::testing::Test {
protected:
    void SetUp() override
    {
        VORAUSSETZUNG(Station.Mangel());
        Programm = Station.Starten();
        ASSERT_TRUE(Programm);
    }

    // Sends the bytes in one write and waits until the event log holds Zeilen lines.
    void Senden(const std::string& Bytes, std::size_t Zeilen)
    {
        Gesendet += Bytes;
        Station.Eingang.Schreiben(Bytes);
        WarteAufMeldungen(Zeilen);
    }

    void WarteAufMeldungen(std::size_t Zeilen)
    {
        ASSERT_TRUE(WarteBis([&] { return Station.Meldungen().size() >= Zeilen; }, Frist))
            << "FehlerLog:\n"
            << Station.Verzeichnis.Lesen("FehlerLog.txt") << "\nKonsole:\n"
            << Programm->Konsole();
    }

    std::size_t Auftraege() const { return Station.Cupsd->Auftraege().size(); }

    TStation Station;
    TMitschnitt Ausgang{Station.Ausgang};
    std::unique_ptr<TMelvorad> Programm;
    std::string Gesendet; // everything written to the input line
};

std::string Nul(const TFall& Fall)
{
    return Utf8ZuAnsi(Fall.Telegramm) + '\0';
}

} // namespace

TEST_F(Leitstelle, DepeschenWieDieWacheSieSieht)
{
    const std::size_t debugVorher = Station.DebugLog().size();

    // A full dispatch: the command goes out before the page reaches CUPS.
    Gesendet += Nul(Voll);
    Station.Eingang.Schreiben(Nul(Voll));
    ASSERT_TRUE(WarteBis([&] { return Auftraege() > 0; }, Frist));
    const auto auftragGesehen = TMitschnitt::TUhr::now();
    const auto befehlDa = Ausgang.Erreicht(std::string(Voll.Befehl).size());
    ASSERT_TRUE(befehlDa) << "kein Ausgangsbefehl, aber ein Druckauftrag";
    EXPECT_LT(*befehlDa, auftragGesehen);
    ASSERT_NO_FATAL_FAILURE(WarteAufMeldungen(1));
    EXPECT_EQ(Ausgang.Bytes(), Voll.Befehl);
    const std::string debugNachErstem = Station.DebugLog();
    EXPECT_GT(debugNachErstem.size(), debugVorher);

    // Another unit: the call-back page, nothing on the output line, no map.
    ASSERT_NO_FATAL_FAILURE(Senden(Nul(Andere), 2));
    EXPECT_EQ(Ausgang.Bytes(), Voll.Befehl);
    EXPECT_EQ(Station.KartenZiele().size(), 2u);

    // Two telegrams in one burst: both evaluated, in order.
    ASSERT_NO_FATAL_FAILURE(Senden(Nul(ErsterVonZwei) + Nul(ZweiterVonZwei), 4));
    // A negative number is reported, and the telegram right behind it still counts.
    ASSERT_NO_FATAL_FAILURE(Senden(Utf8ZuAnsi(Negativ) + '\0' + Nul(NachNegativ), 6));

    const TFall* faelle[] = {&Voll, &Andere, &ErsterVonZwei, &ZweiterVonZwei, &NachNegativ};
    std::string befehle;
    for (const TFall* fall : faelle)
        befehle += fall->Befehl;
    EXPECT_TRUE(WarteBis([&] { return Ausgang.Bytes().size() >= befehle.size(); }, 2s));
    EXPECT_EQ(Ausgang.Bytes(), befehle);

    EXPECT_EQ(
        Station.Meldungen(),
        (std::vector<std::string>{
            Ausgewertet(Utf8ZuAnsi(Voll.Telegramm)), Ausgewertet(Utf8ZuAnsi(Andere.Telegramm)),
            Ausgewertet(Utf8ZuAnsi(ErsterVonZwei.Telegramm)),
            Ausgewertet(Utf8ZuAnsi(ZweiterVonZwei.Telegramm)),
            u8"ERangeError: \"Fehler bei Bereichsprüfung\" in Telegramm \""_ansi +
                Utf8ZuAnsi(Negativ) + "\"",
            Ausgewertet(Utf8ZuAnsi(NachNegativ.Telegramm))}));

    // Two jobs per dispatch: the alarm page with the configured copies, the call-back page
    // once on each printer. The printers of one dispatch print side by side, so its two jobs
    // are taken by queue; the dispatches follow one another.
    ASSERT_TRUE(Station.Cupsd->WarteAufErledigt(10, Frist));
    auto auftraege = Station.Cupsd->Auftraege();
    ASSERT_EQ(auftraege.size(), 10u);
    for (std::size_t i = 0; i < auftraege.size(); i += 2)
        if (auftraege[i].Drucker > auftraege[i + 1].Drucker)
            std::swap(auftraege[i], auftraege[i + 1]);
    for (std::size_t i = 0; i < auftraege.size(); ++i) {
        const TFall& fall = *faelle[i / 2];
        const bool erster = i % 2 == 0;
        SCOPED_TRACE(fall.Titel);
        EXPECT_EQ(auftraege[i].Drucker, erster ? "Buero" : "Halle");
        EXPECT_EQ(auftraege[i].Name, fall.Titel);
        EXPECT_EQ(auftraege[i].Kopien, erster && &fall != &Andere ? 2 : 1);
        const std::string text = Station.Seitentext(auftraege[i].Id);
        EXPECT_NE(text.find(fall.Titel), std::string::npos) << text;
        for (const char* wort : fall.Seite)
            EXPECT_NE(text.find(wort), std::string::npos) << wort << " fehlt in:\n" << text;
    }

    // Each full dispatch asks the map service twice: the search, then the image it names. The
    // maps of a burst are fetched side by side, so their requests may mix.
    std::vector<std::string> ziele;
    for (const TFall* fall : faelle)
        if (*fall->Suche)
            ziele.insert(ziele.end(), {fall->Suche, "/mapdata?x=1&y=2&zoom=1"});
    std::vector<std::string> gefragt = Station.KartenZiele();
    std::sort(ziele.begin(), ziele.end());
    std::sort(gefragt.begin(), gefragt.end());
    EXPECT_EQ(gefragt, ziele);

    // The trace holds every byte of the line, in order, and only grows.
    const std::string debug = Station.DebugLog();
    EXPECT_EQ(debug.substr(0, debugNachErstem.size()), debugNachErstem);
    EXPECT_EQ(EmpfangeneBytes(debug), Gesendet);

    // A service stop: no question, the close handler runs, a clean exit.
    Programm->Signal(SIGTERM);
    EXPECT_EQ(Programm->WarteAufEnde(), 0) << Programm->Konsole();
    EXPECT_EQ(Station.DebugLog().substr(0, debug.size()), debug);
    EXPECT_TRUE(Station.Meldungen().size() == 6u) << Station.Verzeichnis.Lesen("FehlerLog.txt");
}

// A service stop, a Ctrl-C, a logout: each closes without the question, the close handler
// dumps the trace (here only the line's opening, as nothing was received) and the program
// ends cleanly.
class Stilllegen : public ::testing::TestWithParam<int> {};

TEST_P(Stilllegen, OhneFrageMitAbschlussDump)
{
    TStation station({.Drucker = false, .Karte = false});
    const auto programm = station.Starten();
    ASSERT_TRUE(programm);
    EXPECT_EQ(station.DebugLog(), "");
    programm->Signal(GetParam());
    EXPECT_EQ(programm->WarteAufEnde(), 0) << programm->Konsole();
    const std::string debug = station.DebugLog();
    EXPECT_EQ(debug.rfind("Melvorad ", 0), 0u) << debug;
    EXPECT_NE(debug.find(u8"Gerät: "_ansi + station.Eingang.Pfad() + "\r\n"), std::string::npos)
        << debug;
    EXPECT_NE(debug.find(u8"Ereignis   Geöffnet: "_ansi + station.Eingang.Pfad()),
              std::string::npos)
        << debug;
    EXPECT_EQ(station.Meldungen(), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Signale, Stilllegen, ::testing::Values(SIGTERM, SIGINT, SIGHUP),
                         [](const auto& Info) { return std::string(sigabbrev_np(Info.param)); });

// A service stop while an evaluation waits on a map service that never answers: the map has
// a few seconds more, then the wait is cut short, the alarm page is still printed and logged,
// and the program ends cleanly.
TEST(StoppWaehrendDerAuswertung, SeiteKommtNochDannEnde)
{
    TStation station({.KarteSchweigt = true, .ConnectTimeout = 60000});
    VORAUSSETZUNG(station.Mangel());
    TMitschnitt ausgang(station.Ausgang);
    const auto programm = station.Starten();
    ASSERT_TRUE(programm);
    station.Eingang.Schreiben(Nul(Voll));
    ASSERT_TRUE(WarteBis([&] { return station.KartenZiele().size() == 1; }, Frist));
    // The command left before the map was asked for; the reader of the line may lag behind.
    EXPECT_TRUE(WarteBis([&] { return ausgang.Bytes() == Voll.Befehl; }, Frist)) << ausgang.Bytes();

    programm->Signal(SIGTERM);
    EXPECT_EQ(programm->WarteAufEnde(Frist), 0) << programm->Konsole();
    EXPECT_EQ(station.Meldungen(),
              (std::vector<std::string>{"EHttpFehler: \"Kartensuche bei " + station.Karte.Host() +
                                            ": abgebrochen\"",
                                        "Seite ohne Karte gedruckt",
                                        Ausgewertet(Utf8ZuAnsi(Voll.Telegramm))}));
    ASSERT_TRUE(station.Cupsd->WarteAufErledigt(2, Frist));
    EXPECT_EQ(station.Cupsd->Auftraege().size(), 2u);
}
