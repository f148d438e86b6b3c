// The input link fed by melvorad-leitstelle at its line pace over a virtual serial line, at
// speeds from 1200 to 115200 baud: the pause after which a telegram without NUL is ended
// splits no real telegram, and a telegram without NUL is ended after it while the next one
// is received whole.

#include "common/text.h"
#include "leitstelle/ttaktleitung.h"
#include "ptygeraet.h"
#include "serial/tleitungen.h"
#include "testhilfe.h"
#include "tsocatpaar.h"

#include <QProcess>
#include <future>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <thread>

namespace {

// Telegrams of the usual length and a long one, which at 1200 baud stays on the line for
// longer than the pause.
std::vector<std::string> Telegramme()
{
    std::string lang = "Wache / Toralarm:12:34*F1*";
    for (int i = 0; i < 30; ++i)
        lang += "Brand ";
    lang += "*Schule*Hauptstrasse 5*Schule*1-19*Neuhof*Meier*ZO 7*4712*SR";
    return {"Wache / Toralarm:12:34*F1*Brand*Schule*Hauptstrasse 5*Schule*1-19*Neuhof*Meier*ZO "
            "7*4711*SR",
            lang, "LF Nachbarort:08:15*B 1*Brand*-*Dorfweg 1*-*-*Altdorf*-*-*17*--",
            "Wache / Toralarm:13:00*H 1*Hilfe*Haus*Weg 2*Haus*1*Neuhof*Kurz*-*12*--"};
}

// The receiving side as the main window has it: a fresh record after every completed one.
struct TEmpfang {
    std::unique_ptr<TDepesche> Akt;
    std::vector<TDepesche> Fertig;

    TEmpfang() { Erneuern(); }
    void Erneuern()
    {
        Akt = std::make_unique<TDepesche>();
        Akt->OnDepescheKomplett = [this](TDepesche& Sender) {
            Fertig.push_back(Sender);
            Erneuern();
        };
    }
};

class Telegrammpause : public testing::TestWithParam<int> {};

} // namespace

TEST_P(Telegrammpause, NoPacedTelegramIsSplitAndOneWithoutNulEndsAfterThePause)
{
    const int baud = GetParam();
    const TTestVerzeichnis dir;
    const TSocatPaar leitung(dir.Pfad());
    VORAUSSETZUNG(leitung.Mangel());
    TEinstellungen einstellungen(dir.Pfad());
    ASSERT_EQ(einstellungen.TelegrammPause, 1000);
    einstellungen.Eingang.Geraet = leitung.Programm();
    einstellungen.Eingang.Baud = baud;
    TMelderAufzeichnung melder;
    TEmpfang empfang;
    TLeitungen leitungen(einstellungen, melder, [&] { return empfang.Akt.get(); });
    leitungen.EingangStarten();
    ASSERT_TRUE(leitungen.EingangPort->Open()) << testing::PrintToString(melder.Meldungen);

    const std::vector<std::string> telegramme = Telegramme();
    std::string datei;
    for (const std::string& t : telegramme)
        datei += t + "\n";
    dir.Schreiben("telegramme.txt", datei);
    QProcess simulator;
    simulator.start(LEITSTELLE_PROGRAMM, {QString::fromStdString(leitung.Leitstelle()), "--baud",
                                          QString::number(baud), "--abstand", "0,2", "--datei",
                                          QString::fromStdString(dir.Datei("telegramme.txt"))});
    ASSERT_TRUE(WarteBis([&] { return empfang.Fertig.size() >= telegramme.size(); },
                         std::chrono::seconds(60)))
        << empfang.Fertig.size() << " Telegramme, " << testing::PrintToString(melder.Meldungen);
    // Finished already when the event loop above saw it end.
    ASSERT_TRUE(simulator.state() == QProcess::NotRunning || simulator.waitForFinished(10000));
    EXPECT_EQ(simulator.exitCode(), 0) << simulator.readAllStandardError().toStdString();
    for (std::size_t i = 0; i < telegramme.size(); ++i) {
        EXPECT_EQ(empfang.Fertig[i].Telegramm, telegramme[i]);
        EXPECT_FALSE(empfang.Fertig[i].Abgeschnitten);
    }
    EXPECT_TRUE(melder.Meldungen.empty()) << testing::PrintToString(melder.Meldungen);

    // The simulator's pace for a telegram without NUL, and the next one once it was ended.
    const std::string ohneNul = telegramme[0];
    const std::string danach = telegramme[3];
    std::promise<void> weiter;
    std::string senderFehler;
    std::thread sender([&, zukunft = weiter.get_future()] {
        try {
            TTaktLeitung takt(leitung.Leitstelle(), baud);
            takt.Senden(ohneNul);
            takt.Abwarten();
            zukunft.wait_for(std::chrono::seconds(30));
            takt.Senden(danach + '\0');
            takt.Abwarten();
        } catch (const std::exception& E) {
            senderFehler = FehlerText(E);
        }
    });
    const std::size_t n = telegramme.size();
    const bool beendet =
        WarteBis([&] { return empfang.Fertig.size() > n; }, std::chrono::seconds(20));
    weiter.set_value();
    const bool naechstes =
        WarteBis([&] { return empfang.Fertig.size() > n + 1; }, std::chrono::seconds(20));
    sender.join();
    ASSERT_EQ(senderFehler, "");
    ASSERT_TRUE(beendet);
    ASSERT_TRUE(naechstes);
    EXPECT_EQ(empfang.Fertig[n].Telegramm, ohneNul);
    EXPECT_TRUE(empfang.Fertig[n].Abgeschnitten);
    EXPECT_EQ(empfang.Fertig[n].Nummer, 4711u);
    EXPECT_EQ(empfang.Fertig[n + 1].Telegramm, danach);
    EXPECT_FALSE(empfang.Fertig[n + 1].Abgeschnitten);
    ASSERT_EQ(melder.Meldungen.size(), 1u);
    EXPECT_THAT(melder.Meldungen[0],
                testing::HasSubstr(u8"ETelegrammAbgeschnitten: \"Telegramm unvollständig "
                                   u8"(seit 1000 ms kein Zeichen)"_ansi));
}

INSTANTIATE_TEST_SUITE_P(Baud, Telegrammpause, testing::Values(1200, 2400, 9600, 38400, 115200),
                         [](const testing::TestParamInfo<int>& Info) {
                             return std::to_string(Info.param);
                         });
