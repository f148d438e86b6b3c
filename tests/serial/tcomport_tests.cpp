/*
 * Exercises the serial port class against pseudo-terminals instead of real hardware. Settings are
 * put into Leitung first and take effect when SetOpen(true) runs, so the tests fill them in before
 * opening. Incoming bytes go from the pty into the port's buffer, and the OnTriggerAvail handler
 * empties that into a string the tests wait on with WarteBis; outgoing bytes go through PutString
 * and are read back on the pty side. Failures are expected as exceptions whose text names the
 * device, the setting or the process holding the line. The trace is switched and written through
 * SetLogging, and the tests read the resulting file.
 */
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

// A port on a fresh pty, with its trace file in a temporary directory.
struct PortAufPty : testing::Test {
    // The directory has to be declared before the device, because the device's link is created
    // inside it and members are initialised in order of declaration.
    TTestVerzeichnis verzeichnis;
    TPtyGeraet geraet{verzeichnis.Datei("ttyTest")};
    TComPort port;
    std::string empfangen;

    PortAufPty()
    {
        port.Leitung.Geraet = geraet.Pfad();
        port.LogName = verzeichnis.Datei("DebugLog.tmp");
        // Default handler, which some tests replace. Count must equal the number of unread bytes
        // at the moment of the call, and taking exactly that many leaves the buffer empty.
        port.OnTriggerAvail = [this](TComPort& Sender, std::uint16_t Count) {
            EXPECT_EQ(&Sender, &port);
            EXPECT_EQ(Count, Sender.InBuffUsed());
            for (std::uint16_t i = 0; i < Count; ++i)
                empfangen += Sender.GetChar();
        };
    }
    bool Dump() const { return std::filesystem::exists(port.LogName); }
};

} // namespace

TEST(TComPort, DevicePathFromComNumberOrDevice)
{
    // COM numbers count from 1 and ttyS devices from 0, so 12 gives /dev/ttyS11. Number 0 without
    // a device gives an empty path, and a device that is set wins over the number.
    const struct {
        std::uint16_t ComNumber;
        std::string Geraet;
        std::string Pfad;
    } faelle[] = {{1, "", "/dev/ttyS0"},
                  {2, "", "/dev/ttyS1"},
                  {12, "", "/dev/ttyS11"},
                  {0, "", ""},
                  {2, "/dev/ttyUSB0", "/dev/ttyUSB0"}};
    for (const auto& fall : faelle) {
        TComPort port;
        port.Leitung.ComNumber = fall.ComNumber;
        port.Leitung.Geraet = fall.Geraet;
        EXPECT_EQ(port.Geraetepfad(), fall.Pfad) << fall.ComNumber;
    }
}

TEST(TComPort, CreatedClosedWithoutTrace)
{
    TComPort port;
    EXPECT_FALSE(port.Open());
    EXPECT_EQ(port.Logging(), tlOff);
    EXPECT_EQ(port.InBuffUsed(), 0u);
    // Reading from an empty buffer has to throw; a NUL returned instead could not be told from a
    // received one.
    EXPECT_THROW(port.GetChar(), EComPortFehler);
}

TEST(TComPort, MissingDeviceRaisesNamingIt)
{
    TTestVerzeichnis verzeichnis;
    TComPort port;
    port.Leitung.Geraet = verzeichnis.Datei("ttyFehlt");
    try {
        port.SetOpen(true);
        // FAIL records the failure and returns from the test, so a missing exception does not run
        // on into the checks below.
        FAIL() << "no exception";
    } catch (const EComPortFehler& E) {
        EXPECT_THAT(E.Message(), HasSubstr(port.Leitung.Geraet));
        EXPECT_THAT(E.Message(), HasSubstr("nicht vorhanden"));
    }
    EXPECT_FALSE(port.Open());
}

TEST_F(PortAufPty, DeviceInUseRaisesNamingIt)
{
    port.SetOpen(true);
    TComPort zweiter;
    zweiter.Leitung.Geraet = geraet.Pfad();
    try {
        zweiter.SetOpen(true);
        FAIL() << "no exception";
    } catch (const EComPortFehler& E) {
        EXPECT_THAT(E.Message(), HasSubstr(geraet.Pfad()));
        // This very process holds it, and says so.
        EXPECT_THAT(E.Message(), HasSubstr("belegt von Prozess " + std::to_string(::getpid()) +
                                           " (serial_tests)"));
    }
    // The refused second opening must leave the first port's hold on the line untouched.
    EXPECT_FALSE(zweiter.Open());
    EXPECT_TRUE(port.Open());
}

// The check tool left running on the line, as a station found it: the report names it.
TEST_F(PortAufPty, LineHeldByAnotherProcessNamesIt)
{
    // The tool learns which device to open from this settings file, so it must be written before
    // the tool starts.
    verzeichnis.Schreiben("Einstellungen.ini", "[Eingang]\r\nGeraet=" + geraet.Pfad() + "\r\n");
    QProcess halter;
    halter.start(PRUEFEN_PROGRAMM,
                 {"empfangen", "--verzeichnis", QString::fromStdString(verzeichnis.Pfad())});
    ASSERT_TRUE(halter.waitForStarted());
    // Each read drains the pipe and the message may come in pieces, so the output is collected.
    // The wait is needed because a started process does not yet hold the line; its "Warte auf
    // Telegramme" is taken as the sign that it does.
    std::string fehler;
    ASSERT_TRUE(WarteBis([&] {
        fehler += halter.readAllStandardError().toStdString();
        return fehler.find("Warte auf Telegramme") != std::string::npos;
    })) << fehler;
    try {
        port.SetOpen(true);
        FAIL() << "no exception";
    } catch (const EComPortFehler& E) {
        EXPECT_THAT(E.Message(),
                    HasSubstr(geraet.Pfad() +
                              u8" kann nicht geöffnet werden: belegt von Prozess "_ansi +
                              std::to_string(halter.processId()) + " (melvorad-pruefen)"));
    }
    halter.terminate();
    // The line can only be opened again once the tool has really ended, as terminate merely asks
    // it to.
    ASSERT_TRUE(halter.waitForFinished(10000));
    port.SetOpen(true);
    EXPECT_TRUE(port.Open());
}

// A holder that keeps no lock file is found among the open files; nothing holding, nothing
// named.
TEST(LeitungsHalter, FoundAmongOpenFilesOrNone)
{
    TTestVerzeichnis verzeichnis;
    TPtyGeraet geraet{verzeichnis.Datei("ttyTest")};
    EXPECT_EQ(LeitungsHalter(geraet.Pfad()), "");
    QProcess halter;
    // With the pty as its standard input, sleep keeps the device open without knowing anything of
    // locks.
    halter.setStandardInputFile(QString::fromStdString(geraet.Pfad()));
    halter.start("sleep", {"30"});
    ASSERT_TRUE(halter.waitForStarted());
    EXPECT_TRUE(WarteBis([&] {
        return LeitungsHalter(geraet.Pfad()) ==
               "Prozess " + std::to_string(halter.processId()) + " (sleep)";
    })) << LeitungsHalter(geraet.Pfad());
    halter.kill();
    halter.waitForFinished();
    // A path that does not exist gives an empty answer, not an exception.
    EXPECT_EQ(LeitungsHalter(verzeichnis.Datei("ttyFehlt")), "");
}

TEST_F(PortAufPty, SettingThePortCannotTakeIsNamed)
{
    // Each case spoils one setting of an otherwise usable port, and the message must hold the
    // setting together with its value. The COM0 case also clears the device, since a device that
    // is set would hide the number.
    const struct {
        std::function<void(TComPort&)> Setzen;
        std::string Name;
    } faelle[] = {
        {[](TComPort& p) { p.Leitung.DataBits = 9; }, "Datenbits 9"},
        {[](TComPort& p) { p.Leitung.DataBits = 4; }, "Datenbits 4"},
        {[](TComPort& p) { p.Leitung.StopBits = 3; }, "Stoppbits 3"},
        {[](TComPort& p) { p.Leitung.Parity = TParity(7); }, u8"Parität 7"_ansi},
        {[](TComPort& p) { p.Leitung.Baud = 0; }, "Baudrate 0"},
        {[](TComPort& p) { p.Leitung.ComNumber = 0, p.Leitung.Geraet.clear(); }, "COM0"},
    };
    for (const auto& fall : faelle) {
        TComPort falsch;
        falsch.Leitung.Geraet = geraet.Pfad();
        // Runs after the device is set, so that a case can take it away again.
        fall.Setzen(falsch);
        try {
            falsch.SetOpen(true);
            // ADD_FAILURE does not return, so the remaining cases are still tried.
            ADD_FAILURE() << fall.Name << ": no exception";
        } catch (const EComPortFehler& E) {
            EXPECT_THAT(E.Message(), HasSubstr(fall.Name));
        }
        EXPECT_FALSE(falsch.Open()) << fall.Name;
    }
    // The refused settings left the device free.
    EXPECT_NO_THROW(port.SetOpen(true));
}

TEST_F(PortAufPty, SettingsOfTheLineAreTakenAtOpening)
{
    port.Leitung.Baud = 19200;
    port.Leitung.StopBits = 2;
    port.Leitung.SWFlowOptions = swfBoth;
    port.SetOpen(true);
    EXPECT_TRUE(port.Open());
    TComPort rtsCts;
    TPtyGeraet zweites(verzeichnis.Datei("ttyZwei"));
    rtsCts.Leitung.Geraet = zweites.Pfad();
    // Hardware flow control is tried on a second pty because the first is still held by the open
    // port.
    rtsCts.Leitung.HWFlowOptions.Setze(hwfRequireCTS);
    EXPECT_NO_THROW(rtsCts.SetOpen(true));
}

// A pty carries 8 data bits without parity only, so it stands in for a device that
// refuses a setting.
TEST_F(PortAufPty, SettingTheDeviceRefusesIsNamed)
{
    const struct {
        std::function<void(TComPort&)> Setzen;
        std::string Name;
    } faelle[] = {
        {[](TComPort& p) { p.Leitung.DataBits = 7; }, "Datenbits 7"},
        {[](TComPort& p) { p.Leitung.Parity = pEven; }, u8"Parität 2"_ansi},
    };
    for (const auto& fall : faelle) {
        TComPort falsch;
        falsch.Leitung.Geraet = geraet.Pfad();
        fall.Setzen(falsch);
        try {
            falsch.SetOpen(true);
            falsch.SetOpen(false);
            // Whether a pty refuses these settings depends on the system. If one is accepted, the
            // port is closed again and the whole test is skipped, including the cases still to
            // come.
            GTEST_SKIP() << "this pty takes " << fall.Name;
        } catch (const EComPortFehler& E) {
            EXPECT_THAT(E.Message(), HasSubstr(fall.Name));
            EXPECT_THAT(E.Message(), HasSubstr(geraet.Pfad()));
        }
        EXPECT_FALSE(falsch.Open());
    }
    EXPECT_NO_THROW(port.SetOpen(true));
}

TEST_F(PortAufPty, DataEventCountsTheUnreadBytes)
{
    port.SetOpen(true);
    // An octal escape takes at most three digits, so \000 ends before the "d". The literal
    // operator is handed the length as well, so the text is not cut at the NUL.
    const std::string bytes = u8"abc\000defü"_ansi;
    geraet.Schreiben(bytes);
    ASSERT_TRUE(WarteBis([&] { return empfangen.size() == bytes.size(); }));
    EXPECT_EQ(empfangen, bytes);
    EXPECT_EQ(port.InBuffUsed(), 0u);
    EXPECT_THROW(port.GetChar(), EComPortFehler);
}

TEST_F(PortAufPty, ExceptionOfTheHandlerIsReportedAndTheRestStillComes)
{
    std::vector<std::string> berichte;
    port.OnAusnahme = [&](const std::exception& E) { berichte.push_back(FehlerText(E)); };
    // Takes one byte per call whatever the count, so the rest arrives only if the port calls again
    // while bytes are unread. The "!" has left the buffer before the throw and is not delivered
    // twice: "ab!cd" ends as "abcd" with one report.
    port.OnTriggerAvail = [this](TComPort& Sender, std::uint16_t) {
        const char c = Sender.GetChar();
        if (c == '!')
            throw ERangeError();
        empfangen += c;
    };
    port.SetOpen(true);
    geraet.Schreiben("ab!cd");
    ASSERT_TRUE(WarteBis([&] { return empfangen == "abcd"; })) << empfangen;
    ASSERT_EQ(berichte.size(), 1u);
    EXPECT_THAT(berichte[0], HasSubstr("ERangeError"));
}

TEST_F(PortAufPty, WritesTheStringExactly)
{
    port.SetOpen(true);
    port.PutString("@0100F1\r");
    EXPECT_EQ(geraet.Lesen(8), "@0100F1\r");
    // The other side has read all 8 bytes by now, so the port must find its output sent.
    EXPECT_TRUE(port.Ausgesendet(1000));
}

TEST_F(PortAufPty, WritingOnAClosedPortRaisesCommNotOpen)
{
    // Checked both for a port never opened and, below, for one opened and closed again.
    EXPECT_THROW(port.PutString("@0100F1\r"), ECommNotOpen);
    port.SetOpen(true);
    port.SetOpen(false);
    EXPECT_THROW(port.PutString("x"), ECommNotOpen);
}

// The device removed while no event has told of it yet: the write fails, and the line is
// closed and handed to the owner as on any failure.
TEST_F(PortAufPty, WritingToAVanishedDeviceRaisesAndFailsTheLine)
{
    std::vector<std::string> ausfaelle;
    port.OnLeitungsFehler = [&](TComPort&, const std::string& Grund) {
        ausfaelle.push_back(Grund);
    };
    port.SetOpen(true);
    // No event loop runs between this and PutString, so the write itself is the first to meet the
    // loss.
    geraet.Trennen();
    try {
        port.PutString("@0100F1\r");
        FAIL() << "no exception";
    } catch (const EComPortFehler& E) {
        EXPECT_THAT(E.Message(), HasSubstr("Senden auf " + geraet.Pfad() + " fehlgeschlagen: "));
    }
    EXPECT_FALSE(port.Open());
    // The failure reaches the caller as an exception and the owner through the callback, there
    // exactly once.
    EXPECT_EQ(ausfaelle.size(), 1u);
}

TEST_F(PortAufPty, DumpHoldsHeaderEventsAndBytesAndReplacesTheFile)
{
    verzeichnis.Schreiben("DebugLog.tmp", "alter Inhalt");
    port.SetLogging(tlOn); // before opening: taken up when the port opens
    port.SetOpen(true);
    // The length is given because the constructor would otherwise stop at the NUL.
    geraet.Schreiben(std::string("Wache\0", 6));
    ASSERT_TRUE(WarteBis([&] { return empfangen.size() == 6; }));
    // tlDump is a command, not a lasting state: it writes the file, after which Logging() reads
    // tlOff.
    port.SetLogging(tlDump);
    EXPECT_EQ(port.Logging(), tlOff);

    const std::string dump = verzeichnis.Lesen("DebugLog.tmp");
    EXPECT_THAT(dump, testing::StartsWith("Melvorad "));
    EXPECT_THAT(dump, HasSubstr("Compiler: "));
    EXPECT_THAT(dump, HasSubstr("Betriebssystem: "));
    EXPECT_THAT(dump, HasSubstr(u8"Gerät: "_ansi + geraet.Pfad()));
    EXPECT_THAT(dump, HasSubstr(u8"Geöffnet: "_ansi + geraet.Pfad()));
    // The NUL shows as 00 in the hex column and as a dot in the text column, hence "Wache." below.
    EXPECT_THAT(dump, HasSubstr("Empfangen  57 61 63 68 65 00"));
    EXPECT_THAT(dump, HasSubstr(" Wache.\r\n"));
    EXPECT_THAT(dump, testing::Not(HasSubstr("alter Inhalt")));
}

TEST_F(PortAufPty, NoFileWhenNothingTracedOrPortClosed)
{
    port.SetOpen(true);
    port.SetLogging(tlDump); // tracing was never on
    EXPECT_FALSE(Dump());
    port.SetLogging(tlOn);
    port.SetLogging(tlDump); // on, but nothing happened since
    EXPECT_FALSE(Dump());

    port.SetLogging(tlOn);
    geraet.Schreiben("x");
    ASSERT_TRUE(WarteBis([&] { return empfangen == "x"; }));
    port.SetOpen(false);
    port.SetLogging(tlDump);
    EXPECT_FALSE(Dump());
    // The closed port kept its trace; it comes with the next dump of the open port.
    port.SetOpen(true);
    port.SetLogging(tlDump);
    EXPECT_THAT(verzeichnis.Lesen("DebugLog.tmp"), HasSubstr("Empfangen  78"));
}

TEST_F(PortAufPty, TraceDropsTheOldestEntriesWhenFull)
{
    EXPECT_THROW(port.SetLogSize(TComPort::GroessteLogSize + 1), ERangeError);
    // Room for three entries of one full line each. The burst below brings four runs of 16 bytes,
    // so the "A" run has to give way while "B" to "D" stay.
    port.SetLogSize(3 * (TComProtokoll::EintragKosten + TComProtokoll::ZeilenBytes));
    port.SetLogging(tlOn);
    port.SetOpen(true);
    const std::string zeilen =
        std::string(16, 'A') + std::string(16, 'B') + std::string(16, 'C') + std::string(16, 'D');
    geraet.Schreiben(zeilen);
    ASSERT_TRUE(WarteBis([&] { return empfangen.size() == zeilen.size(); }));
    port.SetLogging(tlDump);
    const std::string dump = verzeichnis.Lesen("DebugLog.tmp");
    EXPECT_THAT(dump, testing::Not(HasSubstr("AAAA")));
    EXPECT_THAT(dump, HasSubstr("BBBB"));
    EXPECT_THAT(dump, HasSubstr("DDDD"));
}

TEST_F(PortAufPty, DumpThatCannotBeWrittenKeepsTheTrace)
{
    // The directory "fehlt" does not exist, so creating the file fails with ENOENT.
    port.LogName = verzeichnis.Datei("fehlt/DebugLog.tmp");
    port.SetLogging(tlOn);
    port.SetOpen(true);
    try {
        port.SetLogging(tlDump);
        ADD_FAILURE() << "no error";
    } catch (const EFCreateError& e) {
        EXPECT_EQ(e.Message(), "Datei \"" + port.LogName.string() +
                                   "\" kann nicht erstellt werden. " + SystemGrund(ENOENT));
    }
    // A failed dump leaves tracing on and the entries in place. The second attempt, with a usable
    // path, must therefore still show the opening from before the failure.
    EXPECT_EQ(port.Logging(), tlOn);
    port.LogName = verzeichnis.Datei("DebugLog.tmp");
    port.SetLogging(tlDump);
    EXPECT_THAT(verzeichnis.Lesen("DebugLog.tmp"), HasSubstr(u8"Geöffnet"_ansi));
}
