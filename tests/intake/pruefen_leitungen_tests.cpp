// The check tool's two verbs for the links, run as a station administrator runs them, on
// ptys named in the station's settings file.

#include "common/text.h"
#include "ptygeraet.h"
#include "testhilfe.h"

#include <QProcess>
#include <filesystem>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

using testing::HasSubstr;

namespace {

// The device link lies inside the test directory, so the directory is declared first and removed
// last. The process is declared last, so its destructor ends a tool that is still running before
// the device goes.
struct PruefenAnLeitung : testing::Test {
    TTestVerzeichnis verzeichnis;
    TPtyGeraet geraet{verzeichnis.Datei("ttyLeitung")};
    QProcess prozess;

    // Writes only the section the verb needs: "Ausgang" for senden, "Eingang" for empfangen.
    void Einstellen(const std::string& Abschnitt)
    {
        verzeichnis.Schreiben("Einstellungen.ini",
                              "[" + Abschnitt + "]\r\nGeraet=" + geraet.Pfad() + "\r\n");
    }
    void Starten(const QStringList& Argumente)
    {
        prozess.start(PRUEFEN_PROGRAMM, QStringList(Argumente)
                                            << "--verzeichnis"
                                            << QString::fromStdString(verzeichnis.Pfad()));
        ASSERT_TRUE(prozess.waitForStarted());
    }
    // Reading drains the channel, and a message may arrive in pieces. The caller therefore keeps
    // the collected text and passes it in again for the next search.
    bool FehlerKanalZeigt(const std::string& Text, std::string& Gesammelt)
    {
        return WarteBis([&] {
            Gesammelt += prozess.readAllStandardError().toStdString();
            return Gesammelt.find(Text) != std::string::npos;
        });
    }
};

} // namespace

TEST_F(PruefenAnLeitung, SendenWritesTheCommandExactly)
{
    Einstellen("Ausgang");
    Starten({"senden", "F1"});
    EXPECT_EQ(geraet.Lesen(8), "@0100F1\r");
    ASSERT_TRUE(prozess.waitForFinished(10000));
    // The eight bytes have been read and the tool has ended, so anything still arriving within 100
    // ms would be a surplus.
    EXPECT_EQ(geraet.Lesen(1, 100), "");
    EXPECT_EQ(prozess.exitCode(), 0) << prozess.readAllStandardError().toStdString();
    EXPECT_THAT(prozess.readAllStandardOutput().toStdString(), HasSubstr("@0100F1"));
}

TEST_F(PruefenAnLeitung, SendenOnAMissingDeviceIsAnError)
{
    Einstellen("Ausgang");
    // Removes the link as well, so the name in the settings leads nowhere.
    geraet.Trennen();
    Starten({"senden", "F1"});
    ASSERT_TRUE(prozess.waitForFinished(10000));
    EXPECT_EQ(prozess.exitCode(), 2);
    EXPECT_THAT(prozess.readAllStandardError().toStdString(),
                HasSubstr("EComPortFehler: \"Schnittstelle " + geraet.Pfad()));
}

TEST_F(PruefenAnLeitung, EmpfangenPrintsEachTelegramAndKeepsTheTrace)
{
    Einstellen("Eingang");
    Starten({"empfangen", "--json"});
    std::string fehler;
    // Nothing is written until the tool reports that it is listening.
    ASSERT_TRUE(FehlerKanalZeigt("Warte auf Telegramme", fehler)) << fehler;
    const std::string nul(1, '\0');
    // Two telegrams in one write. The short second one repeats its last field, so -5 also becomes
    // the number and raises the range error.
    geraet.Schreiben("Wache / Toralarm:12:34*B 2*Brand*Schule*Weg 5*Schule*1-19*Nordstadt*Meier*"
                     "ZO 7*4711*SR" +
                     nul + "X:1*-5" + nul);
    std::string ausgabe;
    ASSERT_TRUE(WarteBis([&] {
        ausgabe += prozess.readAllStandardOutput().toStdString();
        return ausgabe.find("\"Nummer\": 4711") != std::string::npos;
    })) << ausgabe;
    EXPECT_THAT(ausgabe, HasSubstr("\"Stichwort\": \"B 2\""));
    ASSERT_TRUE(FehlerKanalZeigt("ERangeError", fehler)) << fehler;

    // Sends SIGTERM on Unix; a normal exit with code 0 shows that the tool handles it.
    prozess.terminate();
    ASSERT_TRUE(prozess.waitForFinished(10000));
    EXPECT_EQ(prozess.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(prozess.exitCode(), 0);
    EXPECT_THAT(verzeichnis.Lesen("DebugLog.txt"), HasSubstr("Empfangen  57 61 63 68 65"));
    EXPECT_FALSE(std::filesystem::exists(verzeichnis.Datei("DebugLog.tmp")));
}
