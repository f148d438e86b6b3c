// Commands the output line cannot take during a short outage: each is reported at once and
// kept, and sent late, in order and once, when the line is back, unless it has grown older
// than the bound. Every case ends with the device plugged in again; what reaches it then and
// the whole report are compared.

#include "common/text.h"
#include "ptygeraet.h"
#include "serial/tleitungen.h"
#include "testhilfe.h"

#include <chrono>
#include <fnmatch.h>
#include <functional>
#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

const std::string F1 = "@0100F1\r", F2 = "@0100F2\r", F3 = "@0100F3\r";

// The output side of the program alone, its line on a pty.
struct Ausgangsstelle {
    TTestVerzeichnis verzeichnis;
    TPtyGeraet ausgang{verzeichnis.Datei("ttyAusgang")};
    TEinstellungen einstellungen{verzeichnis.Pfad()};
    TMelderAufzeichnung melder;
    std::unique_ptr<TLeitungen> leitungen;

    explicit Ausgangsstelle(int Nachsendefrist)
    {
        einstellungen.Ausgang.Geraet = ausgang.Pfad();
        einstellungen.Nachsendefrist = Nachsendefrist;
        leitungen = std::make_unique<TLeitungen>(einstellungen, melder, [] { return nullptr; });
    }
    // A device missing at the start is retried like one that failed later.
    void Starten()
    {
        try {
            leitungen->AusgangStarten();
        } catch (const EComPortFehler&) {
        }
    }
    // The device pulled, and the line has seen it.
    void Ziehen()
    {
        const std::size_t vorher = melder.Meldungen.size();
        ausgang.Trennen();
        EXPECT_TRUE(WarteBis([&] { return melder.Meldungen.size() > vorher; }));
    }
    // A command whose reports (NeueMeldungen of them) are there when ComRaus returns.
    void Raus(const std::string& Befehl, std::size_t NeueMeldungen = 1)
    {
        const std::size_t vorher = melder.Meldungen.size();
        EXPECT_NO_THROW(leitungen->ComRaus(Befehl));
        EXPECT_EQ(melder.Meldungen.size(), vorher + NeueMeldungen) << BefehlText(Befehl);
    }
};

struct TFall {
    const char* Name;
    int Nachsendefrist; // seconds
    std::function<void(Ausgangsstelle&)> Ablauf;
    std::string Ankunft; // what the device receives after the last step, in order
    // The report, each line a pattern: "*" for any text, {G} for the device's path.
    std::vector<std::string> Meldungen;
};

void PrintTo(const TFall& Fall, std::ostream* Aus)
{
    *Aus << Fall.Name;
}

const std::string NichtOffen = u8"ECommNotOpen: \"Schnittstelle {G} ist nicht geöffnet\""_ansi;
const std::string Wieder = "Ausgang wieder verbunden: {G}";
std::string Ausgefallen(const std::string& Abstand)
{
    return "EComPortFehler: \"Ausgang {G} ausgefallen: *; neuer Versuch alle " + Abstand + "\"";
}
std::string Verspaetet(const std::string& Befehl)
{
    return "Ausgangsbefehl " + BefehlText(Befehl) + u8" verspätet gesendet (nach *,* s)"_ansi;
}

const TFall Faelle[] = {
    // Retried at the short interval, not the usual 5 seconds: back within the case's 2 s.
    {"GeschlossenBeimStart",
     60,
     [](Ausgangsstelle& S) {
         S.ausgang.Trennen();
         S.Starten();
         S.Raus(F1);
         S.ausgang.Anschliessen();
     },
     F1,
     {NichtOffen, Wieder, Verspaetet(F1)}},
    // The port still looks open (no event has told of the removed device): the write fails.
    {"SchreibenScheitert",
     60,
     [](Ausgangsstelle& S) {
         S.Starten();
         S.ausgang.Trennen();
         S.Raus(F1, 2);
         S.ausgang.Anschliessen();
     },
     F1,
     {Ausgefallen("250 Millisekunden"), "EComPortFehler: \"Senden auf {G} fehlgeschlagen: *\"",
      Wieder, Verspaetet(F1)}},
    // The first command grows too old and is reported; the line goes back to the usual
    // interval until the second comes.
    {"FristAbgelaufen",
     1,
     [](Ausgangsstelle& S) {
         S.Starten();
         S.Ziehen();
         S.Raus(F1);
         EXPECT_TRUE(WarteBis([&] { return S.melder.Meldungen.size() == 3; }, 2s));
         S.Raus(F2);
         S.ausgang.Anschliessen();
     },
     F2,
     {Ausgefallen("5 Sekunden"), NichtOffen,
      "Ausgangsbefehl @0100F1<CR> nicht gesendet: nach 1,* s ist die Nachsendefrist von 1 "
      "Sekunde abgelaufen",
      NichtOffen, Wieder, Verspaetet(F2)}},
    {"Reihenfolge",
     60,
     [](Ausgangsstelle& S) {
         S.Starten();
         S.Ziehen();
         S.Raus(F1);
         S.Raus(F2);
         S.Raus(F3);
         S.ausgang.Anschliessen();
     },
     F1 + F2 + F3,
     {Ausgefallen("5 Sekunden"), NichtOffen, NichtOffen, NichtOffen, Wieder, Verspaetet(F1),
      Verspaetet(F2), Verspaetet(F3)}},
    // The port opened by other means while a command waits: the new one still goes behind.
    {"NeuerHinterWartenden",
     60,
     [](Ausgangsstelle& S) {
         S.Starten();
         S.Ziehen();
         S.Raus(F1);
         S.ausgang.Anschliessen();
         S.leitungen->AusgangPort->SetOpen(true);
         S.Raus(F2);
     },
     F1 + F2,
     {Ausgefallen("5 Sekunden"), NichtOffen, Verspaetet(F1)}},
    // Bound 0: reported and dropped as before, nothing sent late.
    {"FristNull",
     0,
     [](Ausgangsstelle& S) {
         S.leitungen->Wiederverbinden = 50ms;
         S.Starten();
         S.Ziehen();
         S.Raus(F1);
         S.ausgang.Anschliessen();
     },
     "",
     {Ausgefallen("50 Millisekunden"), NichtOffen, Wieder}},
};

std::string Einsetzen(std::string Muster, const std::string& Geraet)
{
    for (auto p = Muster.find("{G}"); p != std::string::npos; p = Muster.find("{G}"))
        Muster.replace(p, 3, Geraet);
    return Muster;
}

class Nachsenden : public testing::TestWithParam<TFall> {};

} // namespace

TEST_P(Nachsenden, Fall)
{
    const TFall& fall = GetParam();
    Ausgangsstelle s(fall.Nachsendefrist);
    fall.Ablauf(s);
    ASSERT_FALSE(HasFailure());
    ASSERT_TRUE(WarteBis([&] { return s.melder.Meldungen.size() >= fall.Meldungen.size(); }, 2s));
    EreignisseAbarbeiten(300); // nothing more comes: each command once
    EXPECT_EQ(s.ausgang.Lesen(fall.Ankunft.size() + 1, 300), fall.Ankunft);
    ASSERT_EQ(s.melder.Meldungen.size(), fall.Meldungen.size())
        << testing::PrintToString(s.melder.Meldungen);
    for (std::size_t i = 0; i < fall.Meldungen.size(); ++i) {
        const std::string muster = Einsetzen(fall.Meldungen[i], s.ausgang.Pfad());
        EXPECT_EQ(::fnmatch(muster.c_str(), s.melder.Meldungen[i].c_str(), 0), 0)
            << AnsiZuUtf8(s.melder.Meldungen[i]) << "\npasst nicht zu\n"
            << AnsiZuUtf8(muster);
    }
}

INSTANTIATE_TEST_SUITE_P(Ausgang, Nachsenden, testing::ValuesIn(Faelle),
                         [](const auto& Info) { return std::string(Info.param.Name); });

// What the log shows of a command: its control characters by name.
TEST(BefehlText, SteuerzeichenSichtbar)
{
    EXPECT_EQ(BefehlText("@0100F1\r"), "@0100F1<CR>");
    EXPECT_EQ(BefehlText(std::string("A\n\x1b\0", 4)), "A<LF><1B><00>");
}
