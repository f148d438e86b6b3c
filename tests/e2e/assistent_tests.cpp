// The set-up assistant in the real program on an X display: it opens by itself at a start
// without settings (and stays closed under MELVORAD_OHNE_ASSISTENT=1); opened with F9 under
// /setup, an alarm that arrives meanwhile is printed, and its test alarm at the end, reached by
// keyboard alone, gives the output command and a job on each printer.

#include "common/text.h"
#include "tstation.h"
#include "txvfb.h"

#include <csignal>
#include <cstdlib>
#include <gtest/gtest.h>
#include <thread>

using namespace std::chrono_literals;

namespace {

constexpr auto Frist = 20s;
constexpr const char* AssistentTitel = "^Melvorad einrichten$";

void Foto(const TXvfb& X, const std::string& Fenster, const char* Name)
{
    if (const char* ordner = std::getenv("MELVORAD_BILDER"))
        X.Bildschirmfoto(Fenster, std::string(ordner) + "/" + Name + ".png");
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
