// Faults around the real program while it runs: a serial device pulled and plugged in again,
// cupsd stopped and started, a map service that stalls or answers rubbish. Each case says
// what the station sees (the report, which the status line shows in bold as the log has it)
// and ends with the next telegram received and evaluated in full.

#include "common/text.h"
#include "stoerung.h"
#include "tsteckerpty.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <iostream>
#include <optional>
#include <set>
#include <thread>

using namespace std::chrono_literals;

namespace {

// The event log with the line that carries the system's own wording (errno texts) cut
// after Kopf, so that the rest compares exactly.
std::vector<std::string> Gekuerzt(std::vector<std::string> Meldungen, const std::string& Kopf)
{
    for (std::string& m : Meldungen)
        if (m.starts_with(Kopf))
            m = Kopf + "...";
    return Meldungen;
}

} // namespace

// The output device pulled during a run. The station sees "EComPortFehler: "Ausgang <device>
// ausgefallen: ...; neuer Versuch alle 5 Sekunden"", then for a dispatch meanwhile
// "ECommNotOpen: "Schnittstelle <device> ist nicht geöffnet"" as its command is kept, with
// the page printed and logged all the same; plugged in again, "Ausgang wieder verbunden:
// <device>", the kept command goes out with "Ausgangsbefehl @010011<CR> verspätet gesendet
// (nach ...)", and the next dispatch's command reaches the device.
TEST(Stoerung, AusgangGezogenUndWiederGesteckt)
{
    TSteckerPty geraet;
    TStation station({.AusgangGeraet = geraet.Pfad()});
    VORAUSSETZUNG(station.Mangel());
    const auto programm = station.Starten();
    ASSERT_TRUE(programm);
    station.Eingang.Schreiben(Volldepesche(1) + '\0');
    EXPECT_EQ(geraet.Lesen(BefehlF1.size(), 20s), BefehlF1);
    ASSERT_TRUE(WarteAufMeldung(station, Ausgewertet(Volldepesche(1))));

    geraet.Ziehen();
    ASSERT_TRUE(WarteBis([&] { return station.Meldungen().size() >= 2; }, 10s));
    station.Eingang.Schreiben(Volldepesche(2) + '\0');
    ASSERT_TRUE(WarteAufMeldung(station, Ausgewertet(Volldepesche(2))));

    geraet.Stecken();
    ASSERT_TRUE(WarteAufMeldung(station, "Ausgang wieder verbunden: " + geraet.Pfad(), 15s))
        << Zustand(station, *programm);
    EXPECT_EQ(geraet.Lesen(BefehlF1.size(), 5s), BefehlF1); // the kept one
    station.Eingang.Schreiben(Volldepesche(3) + '\0');
    EXPECT_EQ(geraet.Lesen(BefehlF1.size(), 20s), BefehlF1);
    ASSERT_TRUE(WarteAufMeldung(station, Ausgewertet(Volldepesche(3))));
    const std::string ausgefallen = "EComPortFehler: \"Ausgang " + geraet.Pfad() + " ausgefallen: ";
    const std::string verspaetet = u8"Ausgangsbefehl @010011<CR> verspätet gesendet (nach "_ansi;
    auto meldungen = Gekuerzt(station.Meldungen(), verspaetet);
    EXPECT_EQ(Gekuerzt(meldungen, ausgefallen),
              (std::vector<std::string>{Ausgewertet(Volldepesche(1)), ausgefallen + "...",
                                        u8"ECommNotOpen: \"Schnittstelle "_ansi + geraet.Pfad() +
                                            u8" ist nicht geöffnet\""_ansi,
                                        Ausgewertet(Volldepesche(2)),
                                        "Ausgang wieder verbunden: " + geraet.Pfad(),
                                        verspaetet + "...", Ausgewertet(Volldepesche(3))}));
    EXPECT_TRUE(station.Cupsd->WarteAufErledigt(6, 20s));
}

// The output device gone for 3 s in a storm of ten dispatches half a second apart, each with
// its own command, while slow maps hold the evaluations back. Every command reaches the
// device once and in order; each one that could not go is in the log before the device is
// back (not at the start of its evaluation), and a second line tells when it went out.
TEST(Stoerung, AusgangImSturmKurzWeg)
{
    // Ten keywords of the station's table and their codes.
    const std::vector<std::pair<std::string, std::string>> stichworte = {{"F1", "11"},
                                                                         {"F2", "12"},
                                                                         {"F3", "13"},
                                                                         {"F4", "14"},
                                                                         {"F BMA", "15"},
                                                                         {"F Wald", "16"},
                                                                         {"F Schornstein", "17"},
                                                                         {"F Kfz", "18"},
                                                                         {"TH1", "21"},
                                                                         {"TH2", "22"}};
    TSteckerPty geraet;
    TStation station({.AusgangGeraet = geraet.Pfad(), .KarteVerzoegerung = 1000ms});
    VORAUSSETZUNG(station.Mangel());
    const auto programm = station.Starten();
    ASSERT_TRUE(programm);
    std::vector<std::string> telegramme, befehle;
    for (std::size_t i = 0; i < stichworte.size(); ++i) {
        std::string t = Volldepesche(int(7001 + i));
        t.replace(t.find("*F1*"), 4, "*" + stichworte[i].first + "*");
        telegramme.push_back(t);
        befehle.push_back("@0100" + stichworte[i].second + "\r");
    }
    std::thread leitstelle([&] {
        for (const std::string& t : telegramme) {
            station.Eingang.Schreiben(t + '\0');
            std::this_thread::sleep_for(500ms);
        }
    });
    const std::size_t vorher = 3; // commands out before the device goes
    std::string angekommen = geraet.Lesen(vorher * 8, 10s);
    std::this_thread::sleep_for(250ms); // halfway to the next telegram
    geraet.Ziehen();
    std::this_thread::sleep_for(3s);
    geraet.Stecken();
    const auto gesteckt = std::chrono::steady_clock::now();
    angekommen += geraet.Lesen((befehle.size() - vorher) * 8, 15s);
    const auto dauer = std::chrono::steady_clock::now() - gesteckt;
    leitstelle.join();
    angekommen += geraet.Lesen(1, 1s); // nothing twice
    std::string alle;
    for (const std::string& b : befehle)
        alle += b;
    EXPECT_EQ(angekommen, alle);
    std::cout << "Alle Befehle da "
              << std::chrono::duration_cast<std::chrono::milliseconds>(dauer).count()
              << " ms nach dem Stecken\n";

    for (const std::string& t : telegramme)
        ASSERT_TRUE(WarteAufMeldung(station, Ausgewertet(t), 60s)) << Zustand(station, *programm);
    // The log: each kept command's report at once, the line back, then each late one in order.
    const auto meldungen = station.Meldungen();
    std::vector<std::string> behalten, nachgesendet;
    std::ptrdiff_t wieder = -1;
    for (std::size_t i = 0; i < meldungen.size(); ++i) {
        const std::string& m = meldungen[i];
        if (m.starts_with("ECommNotOpen: ") || m.starts_with("EComPortFehler: \"Senden auf ")) {
            EXPECT_EQ(wieder, -1) << "reported only after the device was back: " << AnsiZuUtf8(m);
            behalten.push_back(m);
        } else if (m == "Ausgang wieder verbunden: " + geraet.Pfad())
            wieder = std::ptrdiff_t(i);
        else if (m.starts_with("Ausgangsbefehl ")) {
            EXPECT_GT(std::ptrdiff_t(i), wieder) << AnsiZuUtf8(m);
            nachgesendet.push_back(m.substr(0, m.find(" (nach ")));
        }
    }
    ASSERT_GE(wieder, 0) << Zustand(station, *programm);
    EXPECT_GE(behalten.size(), 4u) << Zustand(station, *programm);
    ASSERT_EQ(nachgesendet.size(), behalten.size()) << Zustand(station, *programm);
    // The kept ones are those given while the device was gone, one after the other.
    const auto spaet = [&](std::size_t I) {
        return "Ausgangsbefehl @0100" + stichworte[I].second + u8"<CR> verspätet gesendet"_ansi;
    };
    std::size_t erster = 0;
    while (erster < stichworte.size() && spaet(erster) != nachgesendet[0])
        ++erster;
    ASSERT_LE(erster + nachgesendet.size(), stichworte.size()) << AnsiZuUtf8(nachgesendet[0]);
    for (std::size_t i = 0; i < nachgesendet.size(); ++i)
        EXPECT_EQ(nachgesendet[i], spaet(erster + i));
}
// The input device pulled in the middle of a telegram and plugged in again. The station
// sees "EComPortFehler: "Eingang <device> ausgefallen: ...; neuer Versuch alle 5 Sekunden"",
// then "ETelegrammAbgeschnitten: "Telegramm unvollständig (Eingang ausgefallen): ausgewertet
// mit den Feldern, die ganz ankamen" in Telegramm "..."" with the cut-off telegram evaluated
// as far as it came whole (its keyword F1 did, so its command goes out), then "Eingang
// wieder verbunden: <device>"; the next telegram is evaluated in full.
TEST(Stoerung, EingangGezogenUndWiederGesteckt)
{
    TSteckerPty geraet;
    TStation station({.EingangGeraet = geraet.Pfad()});
    VORAUSSETZUNG(station.Mangel());
    const auto programm = station.Starten();
    ASSERT_TRUE(programm);
    TMitschnitt ausgang(station.Ausgang);
    const std::string angefangen = Volldepesche(2).substr(0, 30);
    geraet.Schreiben(Volldepesche(1) + '\0' + angefangen);
    ASSERT_TRUE(WarteAufMeldung(station, Ausgewertet(Volldepesche(1))));
    // The cut-off bytes must have reached the program before the line goes.
    ASSERT_TRUE(
        WarteBis([&] { return EmpfangeneBytes(station.DebugLog()).ends_with(angefangen); }, 10s));
    geraet.Ziehen();
    ASSERT_TRUE(WarteAufMeldung(station, Ausgewertet(angefangen))) << Zustand(station, *programm);

    geraet.Stecken();
    ASSERT_TRUE(WarteAufMeldung(station, "Eingang wieder verbunden: " + geraet.Pfad(), 15s))
        << Zustand(station, *programm);
    geraet.Schreiben(Volldepesche(3) + '\0');
    ASSERT_TRUE(WarteAufMeldung(station, Ausgewertet(Volldepesche(3))));
    const std::string ausgefallen = "EComPortFehler: \"Eingang " + geraet.Pfad() + " ausgefallen: ";
    EXPECT_EQ(Gekuerzt(station.Meldungen(), ausgefallen),
              (std::vector<std::string>{
                  Ausgewertet(Volldepesche(1)), ausgefallen + "...",
                  u8"ETelegrammAbgeschnitten: \"Telegramm unvollständig (Eingang ausgefallen): "
                  u8"ausgewertet mit den Feldern, die ganz ankamen\" in Telegramm \""_ansi +
                      angefangen + "\"",
                  Ausgewertet(angefangen), "Eingang wieder verbunden: " + geraet.Pfad(),
                  Ausgewertet(Volldepesche(3))}));
    EXPECT_TRUE(WarteBis([&] { return ausgang.Bytes() == BefehlF1 + BefehlF1 + BefehlF1; }, 5s))
        << ausgang.Bytes();
    // The cut telegram's page (jobs 3 and 4) says at the top that it is incomplete, and states
    // neither special rights nor a number that never came.
    ASSERT_TRUE(station.Cupsd->WarteAufErledigt(6, 20s));
    const auto auftraege = station.Cupsd->Auftraege();
    ASSERT_EQ(auftraege.size(), 6u);
    for (std::size_t i : {2u, 3u}) {
        const std::string text = station.Seitentext(auftraege[i].Id);
        EXPECT_NE(text.find("Telegramm unvollständig empfangen – Rücksprache halten"),
                  std::string::npos)
            << text;
        EXPECT_EQ(text.find("Sonderrechte"), std::string::npos) << text;
        EXPECT_EQ(text.find("SONDERRECHTE"), std::string::npos) << text;
        EXPECT_NE(text.find("Einsatzdepesche ohne Nummer"), std::string::npos) << text;
        EXPECT_EQ(auftraege[i].Name, "Einsatzdepesche ohne Nummer - FW Nordstadt-Süd");
    }
    EXPECT_EQ(station.Seitentext(auftraege[0].Id).find("unvollständig"), std::string::npos);
}

// cupsd stopped during a run and started again. While it is gone the station sees one line
// saying that no printer was found at all, not an invalid index per entry; the command goes
// out and the page is shown and logged. Once cupsd is back the next dispatch prints on both
// queues again.
TEST(Stoerung, CupsdAngehaltenUndWiederGestartet)
{
    TStation station;
    VORAUSSETZUNG(station.Mangel());
    const auto programm = station.Starten();
    ASSERT_TRUE(programm);
    TMitschnitt ausgang(station.Ausgang);
    station.Eingang.Schreiben(Volldepesche(1) + '\0');
    ASSERT_TRUE(WarteAufMeldung(station, Ausgewertet(Volldepesche(1))));
    ASSERT_TRUE(station.Cupsd->WarteAufErledigt(2, 20s));

    station.Cupsd->Anhalten();
    station.Eingang.Schreiben(Volldepesche(2) + '\0');
    ASSERT_TRUE(WarteAufMeldung(station, Ausgewertet(Volldepesche(2)), 60s))
        << Zustand(station, *programm);

    station.Cupsd->Wiederstarten();
    ASSERT_TRUE(station.Cupsd->Laeuft()) << station.Cupsd->Grund();
    station.Eingang.Schreiben(Volldepesche(3) + '\0');
    ASSERT_TRUE(WarteAufMeldung(station, Ausgewertet(Volldepesche(3))));
    // An unreachable CUPS costs no page: the second dispatch's two jobs wait and print once
    // CUPS is back, before those of the third.
    ASSERT_TRUE(station.Cupsd->WarteAufErledigt(6, 30s)) << Zustand(station, *programm);
    const auto meldungen = station.Meldungen();
    ASSERT_GE(meldungen.size(), 4u);
    EXPECT_EQ(meldungen[0], Ausgewertet(Volldepesche(1)));
    const auto zweite = std::find(meldungen.begin(), meldungen.end(), Ausgewertet(Volldepesche(2)));
    ASSERT_NE(zweite, meldungen.end()) << Zustand(station, *programm);
    // Each of its jobs said, before its log line, that it prints later.
    EXPECT_EQ(std::count_if(meldungen.begin() + 1, zweite,
                            [](const std::string& M) {
                                return M.find(u8"wird später gedruckt"_ansi) != std::string::npos;
                            }),
              2)
        << Zustand(station, *programm);
    const auto auftraege = station.Cupsd->Auftraege();
    ASSERT_EQ(auftraege.size(), 6u);
    for (std::size_t i = 2; i < 4; ++i)
        EXPECT_EQ(auftraege[i].Name, "Einsatzdepesche 2 - FW Nordstadt-Süd");
    // The last dispatch's two jobs, printed side by side.
    EXPECT_EQ((std::set<std::string>{auftraege[4].Drucker, auftraege[5].Drucker}),
              (std::set<std::string>{"Buero", "Halle"}));
    EXPECT_TRUE(WarteBis([&] { return ausgang.Bytes() == BefehlF1 + BefehlF1 + BefehlF1; }, 5s));
}

std::string Muell(std::size_t Laenge)
{
    std::string muell;
    std::uint32_t x = 12345;
    for (std::size_t i = 0; i < Laenge; ++i) {
        x = x * 1103515245 + 12345;
        muell += char(x >> 24);
    }
    return muell;
}

// A GIF whose header claims 60000 x 60000 pixels.
std::string RiesenGif()
{
    std::string gif = KleinesGif;
    gif[6] = gif[8] = char(0x60);
    gif[7] = gif[9] = char(0xEA);
    return gif;
}

// A map service broken in one way; an answer left empty is the working service's.
struct TKartenFall {
    const char* Name;
    std::optional<TServerAntwort> Suche;
    std::optional<TServerAntwort> Bild;
    const char* Meldung; // UTF-8, "%s" for the service's host; empty for none
};

void PrintTo(const TKartenFall& Fall, std::ostream* Aus)
{
    *Aus << Fall.Name;
}

class KartenStoerung : public ::testing::TestWithParam<TKartenFall> {};

// Each case's report is what the station sees, once per dispatch, then "Seite ohne Karte
// gedruckt"; both dispatches of a burst are printed without a map, with their commands, and
// logged.
TEST_P(KartenStoerung, SeiteKommtOhneKarte)
{
    const TKartenFall& fall = GetParam();
    TStation* zeiger = nullptr;
    TStation station({.ConnectTimeout = 1000, .Kartendienst = [&](const std::string& Ziel) {
                          const bool suche = Ziel.starts_with("/maps?");
                          const auto& antwort = suche ? fall.Suche : fall.Bild;
                          return antwort ? *antwort : DienstAntwort(Ziel, zeiger->Karte.Host());
                      }});
    zeiger = &station;
    VORAUSSETZUNG(station.Mangel());
    const auto programm = station.Starten();
    ASSERT_TRUE(programm);
    TMitschnitt ausgang(station.Ausgang);
    station.Eingang.Schreiben(Volldepesche(1) + '\0' + Volldepesche(2) + '\0');
    ASSERT_TRUE(WarteAufMeldung(station, Ausgewertet(Volldepesche(2)), 30s))
        << Zustand(station, *programm);
    std::vector<std::string> erwartet;
    for (int nummer : {1, 2}) {
        if (*fall.Meldung) {
            std::string meldung = Utf8ZuAnsi(fall.Meldung);
            if (const auto host = meldung.find("%s"); host != std::string::npos)
                meldung.replace(host, 2, station.Karte.Host());
            erwartet.push_back(meldung);
        }
        // The effect follows its cause, in its own words; also where the cause says nothing.
        erwartet.push_back("Seite ohne Karte gedruckt");
        erwartet.push_back(Ausgewertet(Volldepesche(nummer)));
    }
    EXPECT_EQ(station.Meldungen(), erwartet);
    EXPECT_EQ(ausgang.Bytes(), BefehlF1 + BefehlF1);
    EXPECT_TRUE(station.Cupsd->WarteAufErledigt(4, 20s));
}

INSTANTIATE_TEST_SUITE_P(
    Dienste, KartenStoerung,
    ::testing::Values(
        TKartenFall{"Schweigt",
                    Schweigend(),
                    {},
                    "EHttpFehler: \"Kartensuche bei %s: keine Antwort innerhalb von 1000 ms\""},
        // No image address in the answer: no map, no cause reported, only the effect.
        TKartenFall{"MuellStattSuchseite", Inhalt(Muell(20000)), {}, ""},
        TKartenFall{"MuellStattBild",
                    {},
                    Inhalt(Muell(20000), "image/gif"),
                    "EBildKorrupt: \"Das Kartenbild ist kein lesbares GIF-Bild (20000 Bytes).\""},
        TKartenFall{"RiesigesBild",
                    {},
                    Inhalt(Muell(8 << 20), "image/gif"),
                    "EHttpFehler: \"Kartenbild von %s: Antwort größer als 4 MB\""},
        TKartenFall{"RiesigeBildmasse",
                    {},
                    Inhalt(RiesenGif(), "image/gif"),
                    "EBildKorrupt: \"Das Kartenbild ist zu groß (60000 x 60000 Pixel).\""}),
    [](const auto& Info) { return std::string(Info.param.Name); });
