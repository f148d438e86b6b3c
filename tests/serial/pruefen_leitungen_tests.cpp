// The check tool's two verbs for the links, run as a station administrator runs them, on
// ptys named in the station's settings file.

#include "common/text.h"
#include "ptygeraet.h"
#include "serial/leitungshalter.h"
#include "serial/tcomport.h"
#include "testhilfe.h"

#include <QProcess>
#include <filesystem>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

using testing::HasSubstr;

namespace {

// Each test writes the settings file, starts the tool as a child process on that directory, and
// plays the device through the pty. The settings must be written before Starten, because the
// line's path reaches the tool only through them. Members are destroyed in reverse order, so
// QProcess kills a tool still running after a failed assertion before the pty and the directory
// go.
struct PruefenAnLeitung : testing::Test {
    TTestVerzeichnis verzeichnis;
    TPtyGeraet geraet{verzeichnis.Datei("ttyLeitung")};
    QProcess prozess;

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
    // "empfangen --json" on the input line, once it waits for telegrams.
    void EmpfangenStarten(std::string& Fehler)
    {
        Einstellen("Eingang");
        Starten({"empfangen", "--json"});
        // The message shows that the tool has got as far as waiting, so a test writes to the pty
        // only after it.
        ASSERT_TRUE(FehlerKanalZeigt("Warte auf Telegramme", Fehler)) << Fehler;
    }
    // Standard output until it holds Text.
    bool AusgabeZeigt(const std::string& Text, std::string& Gesammelt)
    {
        return WarteBis([&] {
            // Reading drains the process's buffer, so the pieces are appended and the whole is
            // searched: a text split over two reads is still found. Later checks must use the same
            // string, as drained bytes do not come back.
            Gesammelt += prozess.readAllStandardOutput().toStdString();
            return Gesammelt.find(Text) != std::string::npos;
        });
    }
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
    // The command is 8 bytes with its CR. With the tool gone, one more byte would mean something
    // extra or a second copy was sent.
    EXPECT_EQ(geraet.Lesen(1, 100), "");
    EXPECT_EQ(prozess.exitCode(), 0) << prozess.readAllStandardError().toStdString();
    EXPECT_THAT(prozess.readAllStandardOutput().toStdString(), HasSubstr("@0100F1"));
}

TEST_F(PruefenAnLeitung, SendenOnAMissingDeviceIsAnError)
{
    Einstellen("Ausgang");
    // The settings still name the path, but its symlink is gone, so the open fails.
    geraet.Trennen();
    Starten({"senden", "F1"});
    ASSERT_TRUE(prozess.waitForFinished(10000));
    EXPECT_EQ(prozess.exitCode(), 2);
    EXPECT_THAT(prozess.readAllStandardError().toStdString(),
                HasSubstr("EComPortFehler: \"Schnittstelle " + geraet.Pfad()));
}

TEST_F(PruefenAnLeitung, EmpfangenPrintsEachTelegramAndKeepsTheTrace)
{
    std::string fehler;
    // An ASSERT in a helper leaves only the helper; this macro ends the test as well.
    ASSERT_NO_FATAL_FAILURE(EmpfangenStarten(fehler));
    const std::string nul(1, '\0');
    // Two telegrams, each closed by NUL. The first must come out as JSON, the second must give the
    // ERangeError on standard error without ending the tool. The NUL is a string of its own
    // because a literal would be cut off at it.
    geraet.Schreiben("Wache / Toralarm:12:34*B 2*Brand*Schule*Weg 5*Schule*1-19*Nordstadt*Meier*"
                     "ZO 7*4711*SR" +
                     nul + "X:1*-5" + nul);
    std::string ausgabe;
    ASSERT_TRUE(AusgabeZeigt("\"Nummer\": 4711", ausgabe)) << ausgabe;
    EXPECT_THAT(ausgabe, HasSubstr("\"Stichwort\": \"B 2\""));
    ASSERT_TRUE(FehlerKanalZeigt("ERangeError", fehler)) << fehler;

    // SIGTERM must be handled: a process killed by it would report CrashExit instead of
    // NormalExit.
    prozess.terminate();
    ASSERT_TRUE(prozess.waitForFinished(10000));
    EXPECT_EQ(prozess.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(prozess.exitCode(), 0);
    // The hex bytes are "Wache", the start of the first telegram.
    EXPECT_THAT(verzeichnis.Lesen("DebugLog.txt"), HasSubstr("Empfangen  57 61 63 68 65"));
    EXPECT_FALSE(std::filesystem::exists(verzeichnis.Datei("DebugLog.tmp")));
}

// A telegram the line cuts off (quiet for TelegrammPause before its NUL): the record's JSON is
// the alarm's, with what did not arrive as null, never as number 0 or "without special rights".
TEST_F(PruefenAnLeitung, EmpfangenShowsWhatACutTelegramLacksAsNull)
{
    std::string fehler;
    ASSERT_NO_FATAL_FAILURE(EmpfangenStarten(fehler));
    // Only 5 of the 12 fields parted by "*" are sent; in the full telegram above, the number is
    // the 11th and the rights are the 12th.
    geraet.Schreiben("Wache / Toralarm:12:34*B 2*Brand*Schule*Weg 5");
    std::string ausgabe;
    ASSERT_TRUE(AusgabeZeigt("\"AlsText\"", ausgabe)) << ausgabe;
    EXPECT_THAT(ausgabe, HasSubstr("\"Stichwort\": \"B 2\""));
    EXPECT_THAT(ausgabe, HasSubstr("\"Nummer\": null"));
    EXPECT_THAT(ausgabe, HasSubstr("\"Sonderrechte\": null"));
    prozess.terminate();
    ASSERT_TRUE(prozess.waitForFinished(10000));
}

// A line the program holds: both verbs give up at once and name the holder, instead of
// waiting to take the line over when the program restarts.
TEST_F(PruefenAnLeitung, LineInUseEndsAtOnceNamingTheHolder)
{
    const struct {
        const char* Abschnitt;
        QStringList Aufruf;
    } faelle[] = {{"Eingang", {"empfangen"}}, {"Ausgang", {"senden", "F1"}}};
    // The test process itself holds the line through both cases, hence its own getpid() as the
    // expected holder.
    TComPort programm;
    programm.Leitung.Geraet = geraet.Pfad();
    programm.SetOpen(true);
    for (const auto& fall : faelle) {
        Einstellen(fall.Abschnitt);
        Starten(fall.Aufruf);
        ASSERT_TRUE(prozess.waitForFinished(10000)) << fall.Abschnitt;
        EXPECT_EQ(prozess.exitCode(), 2);
        const std::string fehler = prozess.readAllStandardError().toStdString();
        EXPECT_THAT(fehler, HasSubstr("belegt von Prozess " + std::to_string(::getpid())));
        EXPECT_THAT(fehler, HasSubstr("Kein neuer Versuch; mit --warten wird es alle 5 Sekunden "
                                      "wieder versucht."));
        // The refused "senden" must not have written its command to the held line.
        EXPECT_EQ(geraet.Lesen(1, 100), "");
    }
}

TEST_F(PruefenAnLeitung, EmpfangenEndsWhenTheLineFails)
{
    Einstellen("Eingang");
    Starten({"empfangen"});
    std::string fehler;
    ASSERT_TRUE(FehlerKanalZeigt("Warte auf Telegramme", fehler)) << fehler;
    geraet.Trennen();
    ASSERT_TRUE(prozess.waitForFinished(10000));
    EXPECT_EQ(prozess.exitCode(), 2);
    // The earlier wait has already drained what came before, so this text was written after that
    // wait, not at the start.
    EXPECT_THAT(prozess.readAllStandardError().toStdString(), HasSubstr("Kein neuer Versuch"));
}

// With --warten both verbs take the line once it is free.
TEST_F(PruefenAnLeitung, WartenTakesTheLineWhenItIsFree)
{
    // On the heap, so that the line can be freed in two ways: by SetOpen(false) for the first verb
    // and by destroying the port for the second.
    auto programm = std::make_unique<TComPort>();
    programm->Leitung.Geraet = geraet.Pfad();
    programm->SetOpen(true);
    Einstellen("Ausgang");
    Starten({"senden", "F1", "--warten"});
    std::string fehler;
    ASSERT_TRUE(FehlerKanalZeigt("Neuer Versuch alle 5 Sekunden", fehler)) << fehler;
    programm->SetOpen(false);
    // Freed just after an attempt, the line is tried again only about 5 seconds later; 15 seconds
    // leave room for that.
    EXPECT_EQ(geraet.Lesen(8, 15000), "@0100F1\r");
    ASSERT_TRUE(prozess.waitForFinished(10000));
    EXPECT_EQ(prozess.exitCode(), 0);

    // The first tool must have ended by now, or it could still hold the line.
    programm->SetOpen(true);
    Einstellen("Eingang");
    Starten({"empfangen", "--warten"});
    // Without this, the "belegt" text left from the first run would satisfy the check below.
    fehler.clear();
    ASSERT_TRUE(FehlerKanalZeigt("Warte auf Telegramme", fehler)) << fehler;
    EXPECT_THAT(fehler, HasSubstr("belegt von Prozess"));
    programm.reset();
    const std::string werkzeug = "Prozess " + std::to_string(prozess.processId());
    // With --warten the waiting message appears while the line is still held, so it does not prove
    // that the tool has it. The telegram is sent only once the holder found is the tool's own
    // process.
    ASSERT_TRUE(WarteBis([&] { return LeitungsHalter(geraet.Pfad()).starts_with(werkzeug); },
                         std::chrono::seconds(15)));
    geraet.Schreiben(std::string("X:12:00*B 1*-*-*-*-*-*-*-*-*17*--") + '\0');
    std::string ausgabe;
    EXPECT_TRUE(AusgabeZeigt("17", ausgabe)) << ausgabe;
    prozess.terminate();
    ASSERT_TRUE(prozess.waitForFinished(10000));
}
