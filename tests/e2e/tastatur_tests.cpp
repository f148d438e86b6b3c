// The crew at the keyboard of the real program on an X display: F2, a dispatch typed into
// the entry dialog, Enter; F3 repeats it; F3 with nothing stored says so.

#include "common/text.h"
#include "fenstertest.h"

#include <csignal>
#include <cstdlib>
#include <gtest/gtest.h>
#include <regex>

using namespace std::chrono_literals;

namespace {

constexpr auto Frist = 15s;

// "MELVORAD_BILDER=dir": screenshots of the main window land there.
void Foto(const TXvfb& X, const std::string& Fenster, const char* Name)
{
    if (const char* ordner = std::getenv("MELVORAD_BILDER"))
        X.Bildschirmfoto(Fenster, std::string(ordner) + "/" + Name + ".png");
}

} // namespace

TEST(Tastatur, DepescheVonHandUndErneutAusloesen)
{
    TXvfb x;
    VORAUSSETZUNG(x.Laeuft() ? std::string() : x.Grund());
    TStation station({.Drucker = false, .Karte = false});
    TMitschnitt ausgang(station.Ausgang);
    const auto programm = station.Starten({"QT_QPA_PLATFORM=xcb", "DISPLAY=" + x.Anzeige()});
    ASSERT_TRUE(programm);
    const std::string fenster = x.WarteAufFenster("^QMX2 Melvorad");
    ASSERT_FALSE(fenster.empty()) << programm->Konsole();
    // The caption as the crew reads it on the title bar and the task bar.
    EXPECT_EQ(x.Xdotool({"getwindowname", fenster}), "QMX2 Melvorad\n");
    const auto meldungen = [&](std::size_t Anzahl) {
        return WarteBis([&] { return station.Meldungen().size() >= Anzahl; }, Frist);
    };

    // Nothing stored yet.
    ASSERT_TRUE(x.Fokus(fenster));
    x.Tasten({"F3"});
    ASSERT_TRUE(meldungen(1));
    EXPECT_EQ(station.Meldungen()[0],
              u8"Keine Depesche zum erneuten Auslösen im Speicher vorhanden."_ansi);

    // The dialog opens with the focus on the special-rights buttons; Tab walks the fields
    // in their order: unit, number, keyword, object, caller, building, street, segment,
    // town, situation.
    x.Tasten({"F2"});
    const std::string dialog = x.WarteAufFenster("^Depesche erstellen");
    ASSERT_FALSE(dialog.empty());

    // While the dialog is open, a telegram from the control centre is evaluated all the same.
    const std::string empfangen =
        u8"Wache / Toralarm:12:00*TH1*Ölspur*Straße*Am Markt*Straße**Wendborg*X**4700*--"_ansi;
    station.Eingang.Schreiben(empfangen + '\0');
    ASSERT_TRUE(meldungen(2)) << programm->Konsole();
    EXPECT_EQ(station.Meldungen()[1], "Depesche ausgewertet: \"" + empfangen + "\"");
    EXPECT_TRUE(WarteBis([&] { return ausgang.Bytes().size() >= 8; }, 2s));
    EXPECT_EQ(ausgang.Bytes(), "@010021\r");
    EXPECT_FALSE(x.WarteAufFenster("^Depesche erstellen").empty());

    ASSERT_TRUE(x.Fokus(dialog));
    const struct {
        std::vector<std::string> Tasten;
        const char* Text; // ASCII: xdotool types other letters through a borrowed key,
                          // which the window may read after the key was given back
    } eingaben[] = {{{"Tab", "Tab"}, "4711"},   {{"Tab"}, "F1"},
                    {{"Tab"}, "Schule"},        {{"Tab", "Tab", "Tab"}, "Kirchweg 8"},
                    {{"Tab", "Tab"}, "Neuhof"}, {{"Tab"}, "Brand"}};
    for (const auto& eingabe : eingaben) {
        x.Tasten(eingabe.Tasten);
        x.Tippen(eingabe.Text);
    }
    Foto(x, dialog, "depeschedialog");
    x.Tasten({"Return"});

    // Evaluated as a received one: the command, then the log line with the typed telegram.
    ASSERT_TRUE(meldungen(3)) << programm->Konsole();
    const std::regex telegramm(
        std::string(u8"Depesche ausgewertet: \"(Wache / Toralarm:\\d\\d:\\d\\d"
                    u8"\\*F1\\*Brand\\*Schule\\*Kirchweg 8\\*\\*\\*Neuhof"
                    u8"\\*\\*\\*4711\\*--)\""_ansi));
    std::smatch teile;
    const std::string zeile = station.Meldungen()[2];
    ASSERT_TRUE(std::regex_match(zeile, teile, telegramm)) << AnsiZuUtf8(zeile);
    const std::string getippt = teile[1];
    EXPECT_TRUE(WarteBis([&] { return ausgang.Bytes().size() >= 16; }, 2s));
    EXPECT_EQ(ausgang.Bytes(), "@010021\r@010011\r");
    Foto(x, fenster, "depeschenseite");

    // The dialog is gone and with it the focus; F3 repeats the stored dispatch.
    ASSERT_TRUE(x.Fokus(fenster));
    x.Tasten({"F3"});
    ASSERT_TRUE(meldungen(4));
    EXPECT_EQ(station.Meldungen()[3],
              u8"Depesche nach manuellem Anstoß ERNEUT ausgewertet: \""_ansi + getippt + "\"");
    EXPECT_TRUE(WarteBis([&] { return ausgang.Bytes().size() >= 24; }, 2s));
    EXPECT_EQ(ausgang.Bytes(), "@010021\r@010011\r@010011\r");
    EXPECT_EQ(station.Meldungen().size(), 4u);

    // F10 asks first, and telegrams are evaluated while the question waits; No (the default,
    // and Escape) keeps the station receiving.
    std::size_t zeilen = station.Meldungen().size();
    for (const char* antwort : {"Escape", "Return"}) {
        ASSERT_TRUE(x.Fokus(fenster));
        x.Tasten({"F10"});
        const std::string frage = x.WarteAufFenster("^QMX2$");
        ASSERT_FALSE(frage.empty()) << antwort;
        station.Eingang.Schreiben(empfangen + '\0');
        ASSERT_TRUE(meldungen(++zeilen)) << antwort;
        EXPECT_EQ(station.Meldungen().back(), "Depesche ausgewertet: \"" + empfangen + "\"");
        ASSERT_TRUE(x.Fokus(frage));
        x.Tasten({antwort});
        EXPECT_TRUE(WarteBis([&] { return x.WarteAufFenster("^QMX2$", 0s).empty(); }, Frist));
        EXPECT_TRUE(programm->Laeuft()) << antwort;
    }
    EXPECT_TRUE(WarteBis([&] { return ausgang.Bytes().size() >= 40; }, 2s));
    EXPECT_EQ(ausgang.Bytes(), "@010021\r@010011\r@010011\r@010021\r@010021\r");

    programm->Signal(SIGTERM);
    EXPECT_EQ(programm->WarteAufEnde(), 0) << programm->Konsole();
}

// A service stop or a logout while a window of the program waits for the crew: no question,
// nothing evaluated from a half-filled dialog, the close handler runs, a clean end.
class StoppBeiOffenemFenster : public TFensterTest {};

TEST_P(StoppBeiOffenemFenster, EndetOhneFrage)
{
    ASSERT_FALSE(FensterOeffnen().empty());
    Programm->Signal(SIGTERM);
    EXPECT_EQ(Programm->WarteAufEnde(), 0) << Programm->Konsole();
    EXPECT_NE(Station.DebugLog().find("Ereignis"), std::string::npos);
    EXPECT_EQ(Station.Meldungen(), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Fenster, StoppBeiOffenemFenster,
                         ::testing::Values(TFensterTaste{"F2", "^Depesche erstellen"},
                                           TFensterTaste{"F10", "^QMX2$"},
                                           TFensterTaste{"F4", "^Einstellungen"},
                                           TFensterTaste{"F11", "^Info: "}),
                         TastenName);
