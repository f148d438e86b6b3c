/*
 * Checks the size-bounded rotation of a log on real files: how old files are named, how settings
 * become a bound, and what LogRotieren does to a directory. The table test fills a fresh directory
 * per case, rotates once and compares the whole directory with what is expected. The last two
 * tests cover a log reached through a link and a rename that cannot succeed.
 */
#include "log/logrotation.h"
#include "testhilfe.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <map>

namespace fs = std::filesystem;

namespace {

// The files of a directory with their contents; a directory shows as "<dir>".
std::map<std::string, std::string> Dateien(const TOrdner& Ordner)
{
    std::map<std::string, std::string> dateien;
    for (const auto& e : fs::directory_iterator(Ordner.Pfad()))
        dateien[e.path().filename()] =
            e.is_directory() ? "<dir>" : Ordner.Lesen(e.path().filename());
    return dateien;
}

} // namespace

TEST(LogRotation, NamesOfTheOldFiles)
{
    // The number goes before the extension, or to the end of a name that has none.
    EXPECT_EQ(AlterLogName("/a/DebugLog.txt", 1), "/a/DebugLog.1.txt");
    EXPECT_EQ(AlterLogName("/a/FehlerLog.txt", 12), "/a/FehlerLog.12.txt");
    EXPECT_EQ(AlterLogName("/a/Protokoll", 2), "/a/Protokoll.2");
}

TEST(LogRotation, BoundFromTheSettings)
{
    // The size is given in units of 2^20 bytes, so 10 becomes 10485760. A negative count of old
    // files becomes 0, and a size of 0 or below becomes 0, the value that stands for "no bound" in
    // the table below.
    EXPECT_EQ(LogGrenze(10, 5).Bytes, 10u << 20);
    EXPECT_EQ(LogGrenze(10, 5).Alte, 5);
    EXPECT_EQ(LogGrenze(1, -1).Alte, 0);
    EXPECT_EQ(LogGrenze(0, 5).Bytes, 0u);
    EXPECT_EQ(LogGrenze(-3, 5).Bytes, 0u);
}

// "L.txt" before and after, with the old files beside it.
TEST(LogRotation, AtItsSize)
{
    using TDateien = std::map<std::string, std::string>;
    struct Fall {
        const char* Was;
        TLogGrenze Grenze;
        TDateien Vorher;
        // Bytes about to be added. LogRotieren only weighs them and does not write them: with 9
        // bytes there and a bound of 10, 1 more stays (10 is not past 10) and 2 more rotate (11
        // is).
        std::uint64_t Dazu;
        bool Rotiert;
        // The complete directory afterwards, so a stray file fails the case too. After a rotation
        // "L.txt" is absent: creating it again is left to whoever writes next.
        TDateien Nachher;
    };
    const std::string neun(9, 'n');
    const Fall faelle[] = {
        {"reaches the bound exactly: stays",
         {10, 2},
         {{"L.txt", neun}},
         1,
         false,
         {{"L.txt", neun}}},
        {"would pass it: moved aside", {10, 2}, {{"L.txt", neun}}, 2, true, {{"L.1.txt", neun}}},
        {"already past it, nothing to add: moved aside",
         {8, 2},
         {{"L.txt", neun}},
         0,
         true,
         {{"L.1.txt", neun}}},
        {"the old files shift up",
         {10, 3},
         {{"L.txt", neun}, {"L.1.txt", "1"}, {"L.2.txt", "2"}},
         5,
         true,
         {{"L.1.txt", neun}, {"L.2.txt", "1"}, {"L.3.txt", "2"}}},
        {"the oldest is dropped",
         {10, 2},
         {{"L.txt", neun}, {"L.1.txt", "1"}, {"L.2.txt", "2"}},
         5,
         true,
         {{"L.1.txt", neun}, {"L.2.txt", "1"}}},
        {"a gap in the old files",
         {10, 3},
         {{"L.txt", neun}, {"L.2.txt", "2"}},
         5,
         true,
         {{"L.1.txt", neun}, {"L.3.txt", "2"}}},
        {"no old files kept: the file starts anew",
         {10, 0},
         {{"L.txt", neun}, {"L.1.txt", "1"}},
         5,
         true,
         {}},
        {"left over from a larger count: gone",
         {10, 1},
         {{"L.txt", neun}, {"L.1.txt", "1"}, {"L.2.txt", "2"}, {"L.3.txt", "3"}},
         5,
         true,
         {{"L.1.txt", neun}}},
        {"no bound: grows on", {0, 2}, {{"L.txt", neun}}, 1000, false, {{"L.txt", neun}}},
        {"an empty file takes any entry", {10, 2}, {{"L.txt", ""}}, 1000, false, {{"L.txt", ""}}},
        {"no file: nothing to move", {10, 2}, {{"L.1.txt", "1"}}, 1000, false, {{"L.1.txt", "1"}}},
        {"other files stay",
         {10, 1},
         {{"L.txt", neun}, {"M.txt", "m"}, {"L.txt.1", "x"}},
         5,
         true,
         {{"L.1.txt", neun}, {"M.txt", "m"}, {"L.txt.1", "x"}}},
    };
    for (const Fall& f : faelle) {
        const TOrdner ordner;
        for (const auto& [name, inhalt] : f.Vorher)
            ordner.Schreiben(name, inhalt);
        std::error_code fehler;
        EXPECT_EQ(LogRotieren(ordner.Datei("L.txt"), f.Grenze, f.Dazu, fehler), f.Rotiert) << f.Was;
        // Missing files, as in the gap case or without any log, must not be reported as errors.
        EXPECT_FALSE(fehler) << f.Was << ": " << fehler.message();
        EXPECT_EQ(Dateien(ordner), f.Nachher) << f.Was;
    }
}

// A link stays where it is; its target is moved aside beside itself.
TEST(LogRotation, ALinkMovesItsTarget)
{
    const TOrdner ordner;
    // The target lies in a directory of its own, so that a file moved beside the link could be
    // told from one moved beside the target.
    fs::create_directory(ordner.Datei("log"));
    ordner.Schreiben("log/L.txt", "123456");
    fs::create_symlink(ordner.Datei("log/L.txt"), ordner.Datei("L.txt"));
    std::error_code fehler;
    // Six bytes are already past the bound of 4, so rotation is due with nothing to add.
    EXPECT_TRUE(LogRotieren(ordner.Datei("L.txt"), {4, 1}, 0, fehler));
    EXPECT_TRUE(fs::is_symlink(ordner.Datei("L.txt")));
    EXPECT_EQ(ordner.Lesen("log/L.1.txt"), "123456");
    EXPECT_FALSE(fs::exists(ordner.Datei("log/L.txt")));
}

// An old name taken by a directory with something in it: the rename fails, the file stays
// where it was and grows on.
TEST(LogRotation, AFailedRenameLeavesTheFile)
{
    const TOrdner ordner;
    ordner.Schreiben("L.txt", "123456");
    fs::create_directory(ordner.Datei("L.1.txt"));
    // A file cannot be renamed over a directory, and with an entry inside, the directory cannot
    // simply be removed as an empty one could.
    ordner.Schreiben("L.1.txt/x", "x");
    std::error_code fehler;
    EXPECT_FALSE(LogRotieren(ordner.Datei("L.txt"), {4, 1}, 0, fehler));
    EXPECT_TRUE(fehler);
    EXPECT_EQ(ordner.Lesen("L.txt"), "123456");
}
