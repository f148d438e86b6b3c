// pruefen bericht: the fault report's archive holds exactly the files a fault needs, never a
// secret key, and whatever is there when a file is missing.

#include "common/text.h"
#include "testhilfe.h"
#include "werkzeug.h"

#include <QProcess>
#include <filesystem>
#include <gtest/gtest.h>

namespace {

// Settings with keys that must stay home: an access token, a commented-out token and an MQTT
// password file, in any letter case.
constexpr const char* Einstellungen = "[QMX]\r\nFeuerwehr=Neuhof\r\n"
                                      "[Monitor]\r\nPort=8080\r\nzugang=geheim-123\r\n"
                                      ";Token=alt-456\r\n"
                                      "[MQTT]\r\nHost=broker\r\nPasswortDatei=/etc/mqtt-pw\r\n";
// What the packed settings must look like, byte for byte: the zugang, ;Token and PasswortDatei
// lines are gone, while the sections, the order of the other lines and the CRLF ends stay. A
// commented-out key is dropped just like an active one.
constexpr const char* OhneGeheimes = "[QMX]\r\nFeuerwehr=Neuhof\r\n"
                                     "[Monitor]\r\nPort=8080\r\n"
                                     "[MQTT]\r\nHost=broker\r\n";
// Alarm names without folder or extension. Aelter is six minutes earlier than Neuer, so a test can
// tell a named alarm from the newest one.
constexpr const char* Aelter = "2026-12-22_05-35-34_Nr4711";
constexpr const char* Neuer = "2026-12-22_05-41-02_Nr0_hand";

// A program directory and a place for the report, both with umlauts and a character
// Windows-1252 lacks.
class PruefenBericht : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Creates two levels at once, the program directory named by Unter and Archiv in it. It
        // has to come first, because the files below are written into both.
        std::filesystem::create_directories(m_verzeichnis + "Archiv");
        Schreiben("Einstellungen.ini", Einstellungen);
        // The umlaut goes through _ansi and so is not stored as UTF-8. The later byte comparison
        // would notice a log that was re-encoded on its way into the archive.
        Schreiben("FehlerLog.txt", u8"2026-12-22T05:35:34 Depesche ausgewertet: \"Müll\"\r\n"_ansi);
        Schreiben("DebugLog.txt", "Melvorad 0.1.0.0 - Protokoll der seriellen Leitung\r\n");
        Schreiben(std::string("Archiv/") + Aelter + ".txt", "Wache / Toralarm:05:35*F1");
        // Only the older alarm has a PDF. The expected member list leaves it out, which proves
        // that the page is not packed along with the telegram.
        Schreiben(std::string("Archiv/") + Aelter + ".pdf", "%PDF");
        Schreiben(std::string("Archiv/") + Neuer + ".txt", "Wache / Toralarm:05:41*F2");
    }

    void Schreiben(const std::string& Name, const std::string& Inhalt) const
    {
        m_basis.Schreiben(Unter + Name, Inhalt);
    }
    // Takes the arguments by value because it adds to them at both ends: {"--alarm", X} becomes
    // bericht ARCHIVE --alarm X --verzeichnis DIRECTORY.
    TLauf Lauf(std::vector<std::string> Argumente) const
    {
        Argumente.insert(Argumente.begin(), {"bericht", m_archiv});
        Argumente.insert(Argumente.end(), {"--verzeichnis", m_verzeichnis});
        return Pruefen(Argumente);
    }
    // The archive unpacked below "aus/"; returns tar's list of members.
    std::string Auspacken() const
    {
        std::filesystem::create_directory(m_aus);
        QProcess tar;
        // With -v tar prints the members in archive order, so comparing this list as one string
        // checks their order and completeness as well as their names.
        tar.start("/bin/tar",
                  {"-xzvf", QString::fromStdString(m_archiv), "-C", QString::fromStdString(m_aus)});
        tar.waitForFinished();
        // A non-fatal check, since the fatal ASSERT macros cannot be used in a function that
        // returns a value.
        EXPECT_EQ(tar.exitCode(), 0) << tar.readAllStandardError().toStdString();
        return tar.readAllStandardOutput().toStdString();
    }
    std::string Ausgepackt(const std::string& Name) const
    {
        return DateiLesen(m_aus + "melvorad-bericht/" + Name);
    }

    static constexpr const char* Unter = "Wache Stück-€-Ω/";
    // Must stay ahead of the three paths below: members are initialised in the order of
    // declaration, and their initialisers call m_basis.Pfad().
    TTestVerzeichnis m_basis;
    const std::string m_verzeichnis = m_basis.Pfad() + Unter;
    const std::string m_archiv = m_basis.Pfad() + "Bericht für Ωmega.tar.gz";
    const std::string m_aus = m_basis.Pfad() + "aus/";
};

} // namespace

TEST_F(PruefenBericht, PacksExactlyTheFilesOfAFaultWithoutSecrets)
{
    // Names the older alarm on purpose; a report that ignored --alarm and took the newest would
    // fail the member list below.
    const TLauf lauf = Lauf({"--alarm", Aelter});
    ASSERT_EQ(lauf.Status, 0) << lauf.Fehler;
    EXPECT_EQ(lauf.Fehler, "");
    EXPECT_EQ(Auspacken(), std::string("melvorad-bericht/Bericht.txt\n"
                                       "melvorad-bericht/Einstellungen.ini\n"
                                       "melvorad-bericht/FehlerLog.txt\n"
                                       "melvorad-bericht/DebugLog.txt\n"
                                       "melvorad-bericht/Archiv/") +
                               Aelter + ".txt\n");
    EXPECT_EQ(Ausgepackt("Einstellungen.ini"), OhneGeheimes);
    for (const char* name : {"FehlerLog.txt", "DebugLog.txt"})
        EXPECT_EQ(Ausgepackt(name), DateiLesen(m_verzeichnis + name)) << name;
    EXPECT_EQ(Ausgepackt(std::string("Archiv/") + Aelter + ".txt"), "Wache / Toralarm:05:35*F1");
    const std::string bericht = Ausgepackt("Bericht.txt");
    // The leading and trailing line breaks pin most entries to whole lines. Omitted keys are named
    // by section and key, the commented-out one without its semicolon, but their values must not
    // appear.
    for (const std::string& zeile : std::vector<std::string>{
             "Melvorad-Fehlerbericht\nVersion ", "\nProgrammverzeichnis: " + m_verzeichnis + "\n",
             std::string("\nAlarm: ") + Aelter + "\n",
             "\nAus Einstellungen.ini weggelassen (geheim): [Monitor] zugang\n",
             "\nAus Einstellungen.ini weggelassen (geheim): [Monitor] Token\n",
             "\nAus Einstellungen.ini weggelassen (geheim): [MQTT] PasswortDatei\n"})
        EXPECT_NE(bericht.find(zeile), std::string::npos) << zeile << "\n" << bericht;
    // Searches the report and the terminal output together, as a value could leak through either.
    // "mqtt-pw" is part of the password file's path, so that path counts as secret too.
    for (const char* geheim : {"geheim-123", "alt-456", "mqtt-pw"})
        EXPECT_EQ((bericht + lauf.Ausgabe).find(geheim), std::string::npos) << geheim;
    // rfind with start position 0 can match only at the very beginning, which makes this a prefix
    // test; further output may follow.
    EXPECT_EQ(lauf.Ausgabe.rfind("Bericht geschrieben: " + m_archiv + "\n", 0), 0u) << lauf.Ausgabe;
}

// Whatever is missing is named, on the terminal and in the report, and the rest is packed;
// without --alarm the newest alarm goes in.
TEST_F(PruefenBericht, AMissingFileIsNamedAndTheRestPacked)
{
    std::filesystem::remove(m_verzeichnis + "DebugLog.txt");
    const TLauf lauf = Lauf({});
    // Status 1 means that the archive was written but is incomplete; the unpacking below relies on
    // it being there.
    EXPECT_EQ(lauf.Status, 1);
    EXPECT_EQ(lauf.Fehler,
              "Nicht im Bericht: DebugLog.txt fehlt: " + m_verzeichnis + "DebugLog.txt\n");
    EXPECT_EQ(Auspacken(), std::string("melvorad-bericht/Bericht.txt\n"
                                       "melvorad-bericht/Einstellungen.ini\n"
                                       "melvorad-bericht/FehlerLog.txt\n"
                                       "melvorad-bericht/Archiv/") +
                               Neuer + ".txt\n");
    EXPECT_NE(Ausgepackt("Bericht.txt").find("\nNicht im Bericht: DebugLog.txt fehlt: "),
              std::string::npos);

    // An alarm name that is not in the archive, given as the listing or the file shows it.
    std::filesystem::remove(m_archiv);
    // The name carries the folder and the extension, unlike the bare name in the first test, and
    // must come back in the message as it was given.
    const TLauf falsch = Lauf({"--alarm", "Archiv/2026-12-22_05-00-00_Nr1.txt"});
    EXPECT_EQ(falsch.Status, 1);
    EXPECT_NE(falsch.Fehler.find("Archiv/2026-12-22_05-00-00_Nr1.txt fehlt: "), std::string::npos)
        << falsch.Fehler;
    // Clears the first unpacking, so that no file from it can pass for a member of the second
    // archive.
    std::filesystem::remove_all(m_aus);
    // DebugLog.txt is still missing from above. No Archiv member appears either: a named alarm
    // that is not found is not replaced by the newest one.
    EXPECT_EQ(Auspacken(), "melvorad-bericht/Bericht.txt\n"
                           "melvorad-bericht/Einstellungen.ini\n"
                           "melvorad-bericht/FehlerLog.txt\n");
}

TEST(PruefenBerichtAufruf, AWrongCallNamesTheUsage)
{
    // No archive name, two archive names, and --alarm without its value. The first case spells out
    // its vector type because the list's element type is deduced from it; bare braces give none.
    for (const std::vector<std::string>& argumente : {std::vector<std::string>{"bericht"},
                                                      {"bericht", "a.tar.gz", "b.tar.gz"},
                                                      {"bericht", "a.tar.gz", "--alarm"}}) {
        const TLauf lauf = Pruefen(argumente);
        EXPECT_EQ(lauf.Status, 2);
        EXPECT_EQ(lauf.Fehler,
                  "Aufruf: melvorad-pruefen bericht DATEI.tar.gz [--alarm ARCHIVNAME]\n");
    }
}
