/*
 * Checks how text is split into lines, first on strings in memory and then through real files in a
 * test directory, including the error for paths that can't be read.
 */
#include "common/fehler.h"
#include "common/text.h"
#include "reference/textdatei.h"
#include "testhilfe.h"

#include <filesystem>
#include <gtest/gtest.h>

using Zeilen = std::vector<std::string>;

TEST(TextDatei, LinesEndInCrLfOrALoneLfAndTheLastLineNeedsNoEnd)
{
    struct Fall {
        std::string inhalt;
        Zeilen erwartet;
    };
    // Empty input gives no lines, but a lone CR LF gives one empty line. A CR is dropped at the
    // very end yet kept inside a line, and a NUL byte doesn't cut the line short.
    const Fall faelle[] = {
        {"", {}},
        {"\r\n", {""}},
        {"a\r\nb\r\n", {"a", "b"}},
        {"a\nb", {"a", "b"}},
        {"a\r\n\r\nb", {"a", "", "b"}},
        {"a\rb\r\n", {"a\rb"}}, // a lone CR is no line end
        {"a\r", {"a"}},
        {std::string(u8"ä\000x"_ansi) + "\r\n", {std::string(u8"ä\000x"_ansi)}},
    };
    for (const Fall& f : faelle)
        EXPECT_EQ(InZeilen(f.inhalt), f.erwartet) << testing::PrintToString(f.inhalt);
}

TEST(TextDatei, UnreadableFilesRaiseEInOutErrorWithTheReason)
{
    TTestVerzeichnis verzeichnis;
    // This name exists but is a directory, so it fails differently from the missing file.
    std::filesystem::create_directory(verzeichnis.Datei("Ordner"));
    for (const std::string name : {"fehlt.txt", "Ordner"}) {
        try {
            TextZeilenLesen(verzeichnis.Datei(name));
            // Without this, a call that returns normally would pass, as the other checks sit in
            // the handler.
            ADD_FAILURE() << name << ": no error";
        } catch (const EInOutError& E) {
            const std::string& meldung = E.Message();
            EXPECT_NE(meldung.find("\"" + verzeichnis.Datei(name) + "\""), std::string::npos);
            EXPECT_NE(meldung.find("kann nicht gelesen werden: "), std::string::npos);
            // If ": " were absent, npos + 2 would wrap to 1, so this relies on the check above.
            EXPECT_GT(meldung.size(), meldung.find(": ") + 2) << "reason missing: " << meldung;
        }
    }
}

TEST(TextDatei, ReadsAFileWithItsBytesUnchanged)
{
    TTestVerzeichnis verzeichnis;
    verzeichnis.Schreiben("t.txt", u8"Straße;1\r\nMühle\n"_ansi);
    EXPECT_EQ(TextZeilenLesen(verzeichnis.Datei("t.txt")),
              (Zeilen{u8"Straße;1"_ansi, u8"Mühle"_ansi}));
}
