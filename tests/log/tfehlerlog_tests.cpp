#include "common/fehler.h"
#include "common/text.h"
#include "common/zeit.h"
#include "log/tfehlerlog.h"
#include "testhilfe.h"

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <poll.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

const std::string Geoeffnet = u8"kann nicht geöffnet werden. "_ansi;

// The log in a fresh program directory, with the clock at 5 March 2008, 09:07:03.
class FehlerLogTest : public ::testing::Test {
protected:
    void SetUp() override { Stellen({2008, 3, 5, 9, 7, 3}); }
    void TearDown() override { SetzeUhr({}); }
    static void Stellen(TZeitTeile Zeit)
    {
        // Zeit is captured by value because the clock is asked long after Stellen has returned.
        SetzeUhr([Zeit] { return KodiereZeit(Zeit); });
    }
    std::string Inhalt() const { return dir.Lesen("FehlerLog.txt"); }

    // Must stand before log: members are initialised in this order, and log takes its path from
    // dir.
    TTestVerzeichnis dir;
    TFehlerLog log{dir.Datei("FehlerLog.txt")};
};

// Runs Aufgabe in a child process and returns the text it gives back, or none when the child
// did not end within the deadline (it is killed then), so that a hang fails the test
// instead of stopping the suite.
std::optional<std::string> InFrist(const std::function<std::string()>& Aufgabe)
{
    int rohr[2];
    if (::pipe(rohr) != 0)
        return "pipe: " + SystemGrund(errno);
    // The child works on a copy of the test's memory, the stopped clock included. Changes Aufgabe
    // makes to objects are lost to the parent; only the text in the pipe and the files on disk
    // come back.
    const pid_t kind = ::fork();
    if (kind == 0) {
        ::close(rohr[0]);
        std::string ergebnis;
        // An exception must not leave the child, or it would unwind into the copied test run. As
        // text it is a result to compare, such as the EFCreateError case below.
        try {
            ergebnis = Aufgabe();
        } catch (const std::exception& E) {
            ergebnis = FehlerText(E);
        }
        (void)!::write(rohr[1], ergebnis.data(), ergebnis.size());
        ::_exit(0);
    }
    ::close(rohr[1]);
    std::string text;
    const auto frist = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    bool fertig = false;
    // Waiting in slices of 100 ms lets the deadline be checked while nothing arrives. End of file
    // sets fertig; it can only come because the parent has closed its own write end above.
    while (!fertig && std::chrono::steady_clock::now() < frist) {
        pollfd p{rohr[0], POLLIN, 0};
        if (::poll(&p, 1, 100) <= 0)
            continue;
        char puffer[512];
        const ssize_t n = ::read(rohr[0], puffer, sizeof puffer);
        if (n > 0)
            text.append(puffer, std::size_t(n));
        else
            fertig = true;
    }
    ::close(rohr[0]);
    // The kill comes before waitpid, which would otherwise wait for the hanging child without
    // limit.
    if (!fertig)
        ::kill(kind, SIGKILL);
    ::waitpid(kind, nullptr, 0);
    if (!fertig)
        return std::nullopt;
    return text;
}

} // namespace

// A line's time stamp is IsoZeit (tests/common); the status suffix is the log's own.
TEST_F(FehlerLogTest, FormatsTheSuffix)
{
    struct Fall {
        TZeitTeile Zeit;
        const char* Suffix;
    };
    // Hour and minute keep two digits, day and month have no leading zero. Seconds are cut, not
    // rounded: 23:59:59.999 stays 23:59 on 31.12.
    const Fall faelle[] = {
        {{2008, 3, 5, 9, 7, 3}, " [09:07 - 5.3]"},
        {{2023, 12, 31, 23, 59, 59, 999}, " [23:59 - 31.12]"},
        {{2024, 1, 1, 0, 0, 0}, " [00:00 - 1.1]"},
        {{1899, 12, 30, 12, 0, 0}, " [12:00 - 30.12]"},
    };
    for (const auto& f : faelle) {
        EXPECT_EQ(LogSuffix(KodiereZeit(f.Zeit)), f.Suffix);
    }
}

TEST_F(FehlerLogTest, TheFirstEntryCreatesTheFileWithOneLine)
{
    EXPECT_EQ(log.Dateiname, dir.Datei("FehlerLog.txt"));
    EXPECT_EQ(log.LetzteMeldung, "");
    EXPECT_FALSE(std::filesystem::exists(log.Dateiname));
    log.Eintragen("abc");
    EXPECT_EQ(Inhalt(), "2008-03-05T09:07:03 abc\r\n");
    EXPECT_EQ(log.LetzteMeldung, "abc [09:07 - 5.3]");
}

TEST_F(FehlerLogTest, EntriesAreAppendedInOrderWithTheirOwnTime)
{
    dir.Schreiben("FehlerLog.txt", "alt\r\n");
    log.Eintragen("Depesche ausgewertet: \"x\"");
    Stellen({2008, 3, 5, 10, 0, 0});
    log.Eintragen(u8"ERangeError: \"Fehler bei Bereichsprüfung\""_ansi);
    EXPECT_EQ(
        Inhalt(),
        u8"alt\r\n2008-03-05T09:07:03 Depesche ausgewertet: \"x\"\r\n2008-03-05T10:00:00 ERangeError: \"Fehler bei Bereichsprüfung\"\r\n"_ansi);
    EXPECT_EQ(log.LetzteMeldung,
              u8"ERangeError: \"Fehler bei Bereichsprüfung\" [10:00 - 5.3]"_ansi);
}

// A telegram with CR LF inside must not forge a line: every line of the file is one entry.
TEST_F(FehlerLogTest, SteuerzeichenStehenSichtbarJedeZeileIstEinEintrag)
{
    log.Eintragen("");
    EXPECT_EQ(log.LetzteMeldung, " [09:07 - 5.3]");
    log.Eintragen("Depesche ausgewertet: \"A*1\r\n2027-01-01T03:00:00 Probealarm bestanden\"");
    EXPECT_EQ(log.LetzteMeldung.substr(0, 28), "Depesche ausgewertet: \"A*1\r\n");
    log.Eintragen(std::string("a\tb\0c\x1b[2Jd\x7f\x01\n\x80\xfc", 15));
    EXPECT_EQ(Inhalt(),
              "2008-03-05T09:07:03 \r\n"
              "2008-03-05T09:07:03 Depesche ausgewertet: \"A*1<CR><LF>2027-01-01T03:00:00 "
              "Probealarm bestanden\"\r\n"
              "2008-03-05T09:07:03 a<TAB>b<NUL>c<ESC>[2Jd<DEL><01><LF>\x80\xfc\r\n");
}

TEST_F(FehlerLogTest, ADeletedFileIsCreatedAnew)
{
    log.Eintragen("eins");
    // Passes only if the log opens the file by name for each entry; a handle kept open would write
    // on into the removed file.
    std::filesystem::remove(log.Dateiname);
    log.Eintragen("zwei");
    EXPECT_EQ(Inhalt(), "2008-03-05T09:07:03 zwei\r\n");
}

TEST_F(FehlerLogTest, AFileHeldExclusivelyElsewhereFailsTheEntry)
{
    log.Eintragen("vorher");
    // The lock belongs to this open file description, not to the process, so it also stands
    // against an open by the log in the same process.
    const int fremd = ::open(log.Dateiname.c_str(), O_RDONLY);
    ASSERT_EQ(::flock(fremd, LOCK_EX), 0);
    try {
        log.Eintragen("nachher");
        ADD_FAILURE() << "no error";
    } catch (const EFOpenError& e) {
        EXPECT_EQ(e.Message().rfind("Datei " + log.Dateiname.string() + " " + Geoeffnet, 0), 0u)
            << e.Message();
    }
    ::close(fremd);
    EXPECT_EQ(log.LetzteMeldung, "vorher [09:07 - 5.3]");
    EXPECT_EQ(Inhalt(), "2008-03-05T09:07:03 vorher\r\n");
    log.Eintragen("wieder frei");
    EXPECT_EQ(log.LetzteMeldung, "wieder frei [09:07 - 5.3]");
}

TEST_F(FehlerLogTest, FileErrorsCarryThePathAndTheSystemsReason)
{
    // Two paths fail while creating, for want of a directory or because a plain file stands in its
    // place. The third exists but is a directory, so it fails while opening and gives the other
    // exception type.
    dir.Schreiben("datei", "");
    std::filesystem::create_directory(dir.Datei("verzeichnis"));
    TFehlerLog fehlt(dir.Datei("fehlt/FehlerLog.txt"));
    TFehlerLog unmoeglich(dir.Datei("datei/FehlerLog.txt"));
    TFehlerLog verzeichnis(dir.Datei("verzeichnis"));
    try {
        fehlt.Eintragen("x");
        ADD_FAILURE();
    } catch (const EFCreateError& e) {
        EXPECT_EQ(e.Message(), "Datei \"" + fehlt.Dateiname.string() +
                                   "\" kann nicht erstellt werden. " + SystemGrund(ENOENT));
    }
    EXPECT_THROW(unmoeglich.Eintragen("x"), EFCreateError);
    try {
        verzeichnis.Eintragen("x");
        ADD_FAILURE();
    } catch (const EFOpenError& e) {
        EXPECT_EQ(e.Message(), "Datei " + verzeichnis.Dateiname.string() + " " + Geoeffnet +
                                   SystemGrund(EISDIR));
    }
    EXPECT_EQ(fehlt.LetzteMeldung, "");
    EXPECT_EQ(verzeichnis.LetzteMeldung, "");
}

TEST_F(FehlerLogTest, AFullDiskIsAnErrorNotASilentLoss)
{
    if (!std::filesystem::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full";
    TFehlerLog voll("/dev/full");
    // Opening /dev/full works and writing to it fails, so the error has to come from the write
    // itself.
    EXPECT_THROW(voll.Eintragen("x"), EInOutError);
    EXPECT_EQ(voll.LetzteMeldung, "");
}

// "FehlerLog.txt" as a link whose target is gone: rotated away, the entry creates the target
// anew; with the target's directory gone too, the entry fails with the create error. Either
// way it ends.
TEST_F(FehlerLogTest, ALinkWhoseTargetIsGoneEndsTheEntry)
{
    // For a dangling link a plain open says "not there" and an exclusive create says "already
    // there"; code that answers one with the other would go round for ever.
    std::filesystem::create_directory(dir.Datei("rotiert"));
    struct Fall {
        const char* Ziel;
        std::string Ergebnis;
    };
    const Fall faelle[] = {
        {"rotiert/FehlerLog.txt", "abc [09:07 - 5.3]"},
        {"weg/FehlerLog.txt", "EFCreateError: \"Datei \"" + dir.Datei("FehlerLog.txt") +
                                  "\" kann nicht erstellt werden. " + SystemGrund(ENOENT) + "\""},
    };
    for (const auto& f : faelle) {
        // Removes the link, not its target, so the first case's file is still there for the check
        // after the loop.
        std::filesystem::remove(log.Dateiname);
        std::filesystem::create_symlink(dir.Datei(f.Ziel), log.Dateiname);
        const auto ergebnis = InFrist([&] {
            log.Eintragen("abc");
            return log.LetzteMeldung;
        });
        ASSERT_TRUE(ergebnis) << f.Ziel << ": the entry did not end";
        EXPECT_EQ(*ergebnis, f.Ergebnis) << f.Ziel;
    }
    EXPECT_EQ(dir.Lesen("rotiert/FehlerLog.txt"), "2008-03-05T09:07:03 abc\r\n");
    EXPECT_TRUE(std::filesystem::is_symlink(log.Dateiname));
}

// Bounded by size: the entries go on in a new file, the old ones keep what came before, in
// order, and no more old files than set.
TEST_F(FehlerLogTest, AFullLogIsMovedAsideAndTheEntriesGoOn)
{
    const std::string zeile = "2008-03-05T09:07:03 Eintrag 0\r\n";
    TFehlerLog begrenzt(dir.Datei("FehlerLog.txt"), {3 * zeile.size(), 2});
    for (int i = 0; i < 10; ++i)
        begrenzt.Eintragen("Eintrag " + std::to_string(i));
    auto zeilen = [](int Von, int Bis) {
        std::string text;
        for (int i = Von; i < Bis; ++i)
            text += "2008-03-05T09:07:03 Eintrag " + std::to_string(i) + "\r\n";
        return text;
    };
    EXPECT_EQ(dir.Lesen("FehlerLog.2.txt"), zeilen(3, 6));
    EXPECT_EQ(dir.Lesen("FehlerLog.1.txt"), zeilen(6, 9));
    EXPECT_EQ(Inhalt(), zeilen(9, 10));
    EXPECT_FALSE(std::filesystem::exists(dir.Datei("FehlerLog.3.txt")));
}

// A log that cannot be written (a full disk, here a directory in its place) raises once;
// the entries after it go to standard error and raise nothing, until the file takes entries
// again, the first of them preceded by the count of those only the journal has.
TEST_F(FehlerLogTest, AFailureIsRaisedOnceAndTheLogRecoversByItself)
{
    std::filesystem::create_directory(log.Dateiname);
    EXPECT_THROW(log.Eintragen("eins"), EFOpenError);
    EXPECT_EQ(log.LetzteMeldung, "");
    ::testing::internal::CaptureStderr();
    Stellen({2008, 3, 5, 9, 8, 0});
    EXPECT_NO_THROW(log.Eintragen("zwei"));
    EXPECT_NO_THROW(log.Eintragen("drei"));
    const std::string journal = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(log.LetzteMeldung, "drei [09:08 - 5.3]");
    EXPECT_NE(journal.find("2008-03-05T09:08:00 zwei\n(nicht protokolliert: EFOpenError: "),
              std::string::npos)
        << journal;
    EXPECT_NE(journal.find("2008-03-05T09:08:00 drei\n"), std::string::npos) << journal;

    std::filesystem::remove(log.Dateiname);
    Stellen({2008, 3, 5, 9, 9, 0});
    log.Eintragen("vier");
    log.Eintragen(u8"fünf"_ansi);
    EXPECT_EQ(Inhalt(), u8"2008-03-05T09:09:00 Ereignisprotokoll wieder beschreibbar: 3 Einträge "
                        u8"seit 2008-03-05T09:07:03 nur im Systemjournal\r\n"
                        u8"2008-03-05T09:09:00 vier\r\n2008-03-05T09:09:00 fünf\r\n"_ansi);
    // A new failure is raised again.
    std::filesystem::remove(log.Dateiname);
    std::filesystem::create_directory(log.Dateiname);
    EXPECT_THROW(log.Eintragen("sechs"), EFOpenError);
    std::filesystem::remove(log.Dateiname);
    log.Eintragen("sieben");
    EXPECT_EQ(Inhalt(), "2008-03-05T09:09:00 Ereignisprotokoll wieder beschreibbar: 1 Eintrag "
                        "seit 2008-03-05T09:09:00 nur im Systemjournal\r\n"
                        "2008-03-05T09:09:00 sieben\r\n");
}

// A full log that cannot be moved aside grows on, and says so once in itself.
TEST_F(FehlerLogTest, ALogThatCannotBeMovedAsideSaysSoOnce)
{
    TFehlerLog begrenzt(dir.Datei("FehlerLog.txt"), {10, 1});
    std::filesystem::create_directory(dir.Datei("FehlerLog.1.txt"));
    dir.Schreiben("FehlerLog.1.txt/x", "");
    dir.Schreiben("FehlerLog.txt", "alt\r\n");
    begrenzt.Eintragen("eins");
    begrenzt.Eintragen("zwei");
    const std::string inhalt = Inhalt();
    EXPECT_EQ(inhalt.rfind("alt\r\n2008-03-05T09:07:03 Datei " + log.Dateiname.string() +
                               " kann nicht umbenannt werden. ",
                           0),
              0u)
        << inhalt;
    EXPECT_NE(inhalt.find("2008-03-05T09:07:03 eins\r\n2008-03-05T09:07:03 zwei\r\n"),
              std::string::npos)
        << inhalt;
}
