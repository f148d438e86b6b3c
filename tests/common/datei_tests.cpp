/*
 * Exercises the file functions and the descriptor owner against real files, with each test working
 * in a TTestVerzeichnis of its own. Failures are provoked in the system itself: missing
 * directories, a directory in place of a file, a foreign lock, a file size limit, a mode without
 * write bits. The checks then cover the exception class or error code, the message, and what is
 * left on disk. The size limit belongs to the whole process, so TVolleDisk lives just around the
 * call that has to fail.
 */
#include "common/datei.h"
#include "common/fehler.h"
#include "common/text.h"
#include "testhilfe.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using testing::ElementsAre;

namespace {

// Gives the permission bits with setuid, setgid and sticky but without the file type: a regular
// file's 0100640 becomes 0640. stat follows links, so a link gives its target's mode.
mode_t Modus(const std::string& Pfad)
{
    struct stat info {};
    ::stat(Pfad.c_str(), &info);
    return info.st_mode & 07777;
}

// Writes beyond Grenze bytes of a file fail with EFBIG while the object lives, as on a disk that
// is full: a real failed write in the middle of a file, not a refused open.
class TVolleDisk {
public:
    explicit TVolleDisk(rlim_t Grenze)
    {
        // The default action of SIGXFSZ ends the process; only with the signal ignored does write
        // return EFBIG.
        m_signal = std::signal(SIGXFSZ, SIG_IGN);
        ::getrlimit(RLIMIT_FSIZE, &m_vorher);
        // Only the soft limit is lowered. The hard limit stays, because an unprivileged process
        // could not raise it again in the destructor.
        const rlimit grenze{Grenze, m_vorher.rlim_max};
        ::setrlimit(RLIMIT_FSIZE, &grenze);
    }
    // The limit goes back first, while the signal is still ignored, so no write in between can end
    // the process.
    ~TVolleDisk()
    {
        ::setrlimit(RLIMIT_FSIZE, &m_vorher);
        std::signal(SIGXFSZ, m_signal);
    }
    // A copy would restore the process-wide limit a second time, perhaps while another object
    // still relies on its own.
    TVolleDisk(const TVolleDisk&) = delete;
    TVolleDisk& operator=(const TVolleDisk&) = delete;

private:
    rlimit m_vorher{};
    void (*m_signal)(int) = nullptr;
};

// Lists names without their directory, including any leftover temporary file. They are sorted
// because directory_iterator promises no order.
std::vector<std::string> Dateien(const std::string& Verzeichnis)
{
    std::vector<std::string> namen;
    for (const auto& eintrag : fs::directory_iterator(Verzeichnis))
        namen.push_back(eintrag.path().filename().string());
    std::sort(namen.begin(), namen.end());
    return namen;
}

} // namespace

TEST(Deskriptor, ClosesOnceWithItsLastOwnerAndIsCloseOnExec)
{
    TTestVerzeichnis dir;
    dir.Schreiben("a", "x");
    // The bare number outlives the owners, so the test can still ask about it after the block.
    int fd = -1;
    {
        TDeskriptor erster = DateiOeffnen(dir.Datei("a"), O_RDONLY);
        fd = erster.Fd();
        EXPECT_NE(::fcntl(fd, F_GETFD) & FD_CLOEXEC, 0);
        TDeskriptor zweiter = std::move(erster);
        EXPECT_FALSE(erster);
        TDeskriptor dritter;
        dritter = std::move(zweiter);
        EXPECT_EQ(dritter.Fd(), fd);
        EXPECT_NE(::fcntl(fd, F_GETFD), -1) << "closed by a moved-from owner";
    }
    // Nothing may open a file between the block and this line: the system would hand out the same
    // number again and the check would find it open.
    EXPECT_EQ(::fcntl(fd, F_GETFD), -1);
    EXPECT_EQ(errno, EBADF);
}

TEST(DateiLesen, GivesTheBytesOrRaisesInTheWordsOfTheTables)
{
    TTestVerzeichnis dir;
    const std::string bytes = u8"Straße\0\r\nÿ"_ansi;
    // Six bytes for the word, then NUL, CR, LF and one for the last letter; a literal cut at the
    // NUL would have six.
    ASSERT_EQ(bytes.size(), 10u);
    dir.Schreiben("t.txt", bytes);
    EXPECT_EQ(DateiLesen(dir.Datei("t.txt")), bytes);

    fs::create_directory(dir.Datei("Ordner"));
    struct Fall {
        std::string Name;
        int Fehler;
    };
    for (const Fall& f : {Fall{"fehlt.txt", ENOENT}, Fall{"Ordner", EISDIR},
                          Fall{u8"Maße/fehlt.txt"_ansi, ENOENT}}) {
        // The path as the file system spells it (UTF-8), the message in Windows-1252.
        const std::string pfad = dir.Datei(AnsiZuUtf8(f.Name));
        try {
            DateiLesen(pfad);
            ADD_FAILURE() << f.Name << ": no error";
        } catch (const EInOutError& E) {
            EXPECT_EQ(E.Message(), "Die Datei \"" + Utf8ZuAnsi(pfad) +
                                       "\" kann nicht gelesen werden: " + SystemGrund(f.Fehler));
        }
        // The overload with an error_code reports the same reasons without raising and gives an
        // empty text.
        std::error_code fehler;
        EXPECT_EQ(DateiLesen(pfad, fehler), "");
        EXPECT_EQ(fehler.value(), f.Fehler) << f.Name;
    }
}

TEST(DateiAnhaengen, CreatesAMissingFileAndAppendsToAnExistingOne)
{
    TTestVerzeichnis dir;
    DateiAnhaengen(dir.Datei("log.txt"), "eins\r\n", 0600);
    EXPECT_EQ(Modus(dir.Datei("log.txt")), 0600u);
    DateiAnhaengen(dir.Datei("log.txt"), "zwei\r\n");
    EXPECT_EQ(dir.Lesen("log.txt"), "eins\r\nzwei\r\n");

    // A link whose target was rotated away gets its target back; the link stays.
    fs::create_symlink(dir.Datei("ziel.txt"), dir.Datei("link.txt"));
    DateiAnhaengen(dir.Datei("link.txt"), "neu");
    EXPECT_TRUE(fs::is_symlink(dir.Datei("link.txt")));
    EXPECT_EQ(dir.Lesen("ziel.txt"), "neu");
}

TEST(DateiAnhaengen, RaisesTheSystemsClassesWithPathAndReason)
{
    TTestVerzeichnis dir;
    dir.Schreiben("gehalten.txt", "alt");
    const TDeskriptor fremd = DateiOeffnen(dir.Datei("gehalten.txt"), O_RDONLY);
    // flock belongs to the open file description, so a second open in this process meets the lock
    // as another process would. fremd has to live until the loop is done.
    ASSERT_EQ(::flock(fremd.Fd(), LOCK_EX), 0);
    fs::create_directory(dir.Datei("Ordner"));
    std::vector<std::string> meldungen;
    for (const std::string name : {"gehalten.txt", "fehlt/log.txt", "Ordner"}) {
        try {
            DateiAnhaengen(dir.Datei(name), "x");
            ADD_FAILURE() << name << ": no error";
        } catch (const EStreamError& E) {
            // FehlerText puts the class name in front, which tells EFOpenError from EFCreateError
            // although both are caught as EStreamError.
            meldungen.push_back(FehlerText(E));
        }
    }
    EXPECT_THAT(meldungen,
                ElementsAre("EFOpenError: \"Datei " + dir.Datei("gehalten.txt") +
                                u8" kann nicht geöffnet werden. "_ansi + SystemGrund(EBUSY) + "\"",
                            "EFCreateError: \"Datei \"" + dir.Datei("fehlt/log.txt") +
                                "\" kann nicht erstellt werden. " + SystemGrund(ENOENT) + "\"",
                            "EFOpenError: \"Datei " + dir.Datei("Ordner") +
                                u8" kann nicht geöffnet werden. "_ansi + SystemGrund(EISDIR) +
                                "\""));
    EXPECT_EQ(dir.Lesen("gehalten.txt"), "alt");
}

TEST(DateiAnhaengen, AWriteThatFailsHalfwayTakesBackWhatItWrote)
{
    TTestVerzeichnis dir;
    dir.Schreiben("log.txt", "alt\r\n");
    try {
        // The old content takes 5 of the 8 bytes, so 3 of the 12 new ones fit before EFBIG. The
        // object is gone before the handler runs, so the checks there work without the limit.
        const TVolleDisk voll(8);
        DateiAnhaengen(dir.Datei("log.txt"), "neue Zeile\r\n");
        ADD_FAILURE() << "no error";
    } catch (const EInOutError& E) {
        EXPECT_EQ(E.Message(), "Datei " + dir.Datei("log.txt") +
                                   " kann nicht geschrieben werden. " + SystemGrund(EFBIG));
    }
    EXPECT_EQ(dir.Lesen("log.txt"), "alt\r\n");
}

TEST(DateiSchreiben, ReplacesTheContentOrRaises)
{
    TTestVerzeichnis dir;
    // Longer than the new content, so a missing truncation would leave a visible rest.
    dir.Schreiben("d.tmp", "ein langer alter Inhalt");
    DateiSchreiben(dir.Datei("d.tmp"), "neu");
    EXPECT_EQ(dir.Lesen("d.tmp"), "neu");
    try {
        DateiSchreiben(dir.Datei("fehlt/d.tmp"), "x");
        ADD_FAILURE() << "no error";
    } catch (const EFCreateError& E) {
        EXPECT_EQ(E.Message(), "Datei \"" + dir.Datei("fehlt/d.tmp") +
                                   "\" kann nicht erstellt werden. " + SystemGrund(ENOENT));
    }
    try {
        const TVolleDisk voll(2);
        DateiSchreiben(dir.Datei("d.tmp"), "zu lang");
        ADD_FAILURE() << "no error";
    } catch (const EInOutError& E) {
        EXPECT_EQ(E.Message(), "Datei " + dir.Datei("d.tmp") + " kann nicht geschrieben werden. " +
                                   SystemGrund(EFBIG));
    }
}

TEST(DateiErsetzen, FollowsALinkAndKeepsTheModeOfItsTarget)
{
    TTestVerzeichnis dir;
    dir.Schreiben("echt.ini", "alt");
    ::chmod(dir.Datei("echt.ini").c_str(), 0640);
    // The target is relative and counts from the link's directory, not from the working directory.
    fs::create_symlink("echt.ini", dir.Datei("t.ini"));
    std::error_code fehler;
    DateiErsetzen(dir.Datei("t.ini"), "neu", fehler);
    EXPECT_FALSE(fehler) << fehler.message();
    EXPECT_TRUE(fs::is_symlink(dir.Datei("t.ini")));
    EXPECT_EQ(dir.Lesen("echt.ini"), "neu");
    EXPECT_EQ(Modus(dir.Datei("echt.ini")), 0640u);
    EXPECT_THAT(Dateien(dir.Pfad()), ElementsAre("echt.ini", "t.ini"));

    DateiErsetzen(dir.Datei("neu.ini"), "erste", fehler);
    EXPECT_FALSE(fehler);
    EXPECT_EQ(dir.Lesen("neu.ini"), "erste");
}

// The settings hold the monitor's token: whatever an editor left for others goes on a save.
TEST(DateiErsetzen, NimmtAnderenIhreRechte)
{
    TTestVerzeichnis dir;
    // Only the last octal digit is cleared: 0666 becomes 0660, and the group keeps its write bit.
    for (const auto& [vorher, nachher] : {std::pair{0644u, 0640u},
                                          {0666u, 0660u},
                                          {0604u, 0600u},
                                          {0600u, 0600u},
                                          {0660u, 0660u}}) {
        dir.Schreiben("t.ini", "alt");
        ::chmod(dir.Datei("t.ini").c_str(), vorher);
        std::error_code fehler;
        DateiErsetzen(dir.Datei("t.ini"), "neu", fehler);
        EXPECT_FALSE(fehler) << fehler.message();
        EXPECT_EQ(Modus(dir.Datei("t.ini")), nachher) << std::oct << vorher;
    }
}

TEST(DateiErsetzen, AFailedWriteLeavesTheOldFileAndNoTemporaryOne)
{
    TTestVerzeichnis dir;
    dir.Schreiben("t.ini", "alt");
    std::error_code fehler;
    {
        const TVolleDisk voll(4);
        DateiErsetzen(dir.Datei("t.ini"), "ein neuer, langer Inhalt", fehler);
    }
    EXPECT_EQ(fehler.value(), EFBIG);
    EXPECT_EQ(dir.Lesen("t.ini"), "alt");
    EXPECT_THAT(Dateien(dir.Pfad()), ElementsAre("t.ini"));

    // A file without any write permission is read-only, also for root.
    ::chmod(dir.Datei("t.ini").c_str(), 0444);
    // The kernel lets root write whatever the mode says, so EACCES has to come from looking at the
    // mode bits. fehler still holds EFBIG here, so the check also shows that the call sets it
    // anew.
    DateiErsetzen(dir.Datei("t.ini"), "neu", fehler);
    EXPECT_EQ(fehler.value(), EACCES);
    EXPECT_EQ(dir.Lesen("t.ini"), "alt");
}
