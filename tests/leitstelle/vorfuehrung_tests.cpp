// The demonstration's preparation (scripts/vorfuehrung): the directory it writes is read as
// the program reads it, and the program's own links carry the simulator's first alarm in and
// a command out to the reader.

#include "common/text.h"
#include "prozess.h"
#include "serial/tleitungen.h"
#include "settings/teinstellungen.h"
#include "testhilfe.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

// The script running in the background, with what it printed.
class TSkript {
public:
    explicit TSkript(std::vector<std::string> Argumente)
    {
        int rohr[2];
        if (::pipe2(rohr, O_CLOEXEC) != 0)
            throw std::runtime_error("pipe failed");
        posix_spawn_file_actions_t aktionen;
        posix_spawn_file_actions_init(&aktionen);
        posix_spawn_file_actions_adddup2(&aktionen, rohr[1], 1);
        posix_spawn_file_actions_adddup2(&aktionen, rohr[1], 2);
        Argumente.insert(Argumente.begin(), VORFUEHRUNG_SKRIPT);
        const std::vector<char*> argv = ArgvZeiger(Argumente);
        ::setenv("MELVORAD_BUILD", MELVORAD_BAUM, 1);
        const int fehler = posix_spawn(&m_pid, argv[0], &aktionen, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&aktionen);
        ::close(rohr[1]);
        m_ausgabe = rohr[0];
        if (fehler != 0)
            throw std::runtime_error("posix_spawn failed");
    }
    ~TSkript()
    {
        Beenden();
        ::close(m_ausgabe);
    }

    // Waits until the output holds the text; false when the time ran out or the script ended.
    bool WarteAuf(const std::string& Text, int Millisekunden = 10000)
    {
        QDeadlineTimer frist(Millisekunden);
        while (Ausgabe.find(Text) == std::string::npos) {
            QCoreApplication::processEvents();
            pollfd warten{m_ausgabe, POLLIN, 0};
            if (frist.hasExpired() || (::poll(&warten, 1, 10) > 0 && !Lesen()))
                return Ausgabe.find(Text) != std::string::npos;
        }
        return true;
    }

    // SIGTERM, as a service stop or Strg-C would end it; the exit status.
    int Beenden()
    {
        if (m_pid > 0) {
            ::kill(m_pid, SIGTERM);
            ::waitpid(m_pid, &m_status, 0);
            m_pid = -1;
            // Bounded: a child the script left behind would hold the pipe open.
            pollfd warten{m_ausgabe, POLLIN, 0};
            while (::poll(&warten, 1, 500) > 0 && Lesen()) {
            }
        }
        return WIFEXITED(m_status) ? WEXITSTATUS(m_status) : -1;
    }

    std::string Ausgabe;

private:
    bool Lesen()
    {
        char puffer[4096];
        const ssize_t n = ::read(m_ausgabe, puffer, sizeof puffer);
        if (n > 0)
            Ausgabe.append(puffer, std::size_t(n));
        return n > 0;
    }

    pid_t m_pid = -1;
    int m_ausgabe = -1;
    int m_status = 0;
};

} // namespace

TEST(Vorfuehrung, PreparedDirectoryCarriesTheFirstSampleAlarmAndTheOutputCommand)
{
    int argc = 1;
    char name[] = "vorfuehrung_tests";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    const TTestVerzeichnis verzeichnis;
    // The station edited its keyword table: a new start keeps it.
    verzeichnis.Schreiben("StichwortInfo.txt", "F BMA;eigene Zeile;LF 1;15\r\n");

    TSkript skript({"--verzeichnis", verzeichnis.Pfad(), "--ohne-programm", "--verzoegerung", "1"});
    ASSERT_TRUE(skript.WarteAuf("bereit")) << skript.Ausgabe;

    const TEinstellungen einstellungen(verzeichnis.Pfad());
    for (const TComEinstellung* com : {&einstellungen.Eingang, &einstellungen.Ausgang}) {
        EXPECT_EQ(com->Baud, 9600);
        EXPECT_EQ(com->DataBits, 8);
        EXPECT_EQ(com->Parity, pNone);
        EXPECT_EQ(com->StopBits, 1);
        EXPECT_EQ(com->HWFlowOptions.Maske, 0);
        EXPECT_EQ(com->SWFlowOptions, swfNone);
    }
    EXPECT_EQ(einstellungen.Eingang.Geraet, verzeichnis.Datei("eingang-programm"));
    EXPECT_EQ(einstellungen.Ausgang.Geraet, verzeichnis.Datei("ausgang-programm"));
    EXPECT_EQ(einstellungen.Feuerwehr, u8"Neuhof (Vorführung)"_ansi);
    EXPECT_FALSE(einstellungen.KarteAn);
    EXPECT_TRUE(einstellungen.Drucker.empty());
    EXPECT_EQ(verzeichnis.Lesen("OrtInfo.txt"),
              DateiLesen(std::string(MELVORAD_QUELLEN) + "/data/OrtInfo.txt"));
    EXPECT_EQ(verzeichnis.Lesen("StichwortInfo.txt"), "F BMA;eigene Zeile;LF 1;15\r\n");

    // The links as the program opens them.
    TMelderAufzeichnung melder;
    TDepesche depesche;
    bool komplett = false;
    depesche.OnDepescheKomplett = [&](TDepesche&) { komplett = true; };
    TLeitungen leitungen(einstellungen, melder, [&] { return &depesche; });
    leitungen.EingangStarten();
    leitungen.AusgangStarten();
    ASSERT_TRUE(leitungen.EingangPort->Open())
        << (melder.Meldungen.empty() ? "" : melder.Meldungen[0]);
    ASSERT_TRUE(WarteBis([&] { return komplett; }, std::chrono::seconds(10))) << skript.Ausgabe;
    EXPECT_EQ(depesche.Einheit, "Wache / Toralarm");
    EXPECT_EQ(depesche.Stichwort, "F BMA");

    leitungen.ComRaus(AusgangBefehl("15"));
    EXPECT_TRUE(skript.WarteAuf("Ausgabegerät empfängt: @010015<CR>\n")) << skript.Ausgabe;
    leitungen.Schliessen();

    EXPECT_EQ(skript.Beenden(), 143) << skript.Ausgabe;
    EXPECT_TRUE(
        WarteBis([&] { return ::access(verzeichnis.Datei("eingang-programm").c_str(), F_OK) != 0; },
                 std::chrono::seconds(5)))
        << "the virtual lines are gone when the script ends";
}

namespace {

// Processes whose command line is exactly these words.
int Prozesse(const std::vector<std::string>& Worte)
{
    std::string gesucht;
    for (const std::string& wort : Worte)
        gesucht += wort + '\0';
    int anzahl = 0;
    std::error_code fehler; // processes come and go while the list is read
    for (const auto& eintrag : std::filesystem::directory_iterator("/proc", fehler)) {
        std::ifstream datei(eintrag.path() / "cmdline", std::ios::binary);
        const std::string zeile{std::istreambuf_iterator<char>(datei), {}};
        anzahl += zeile == gesucht;
    }
    return anzahl;
}

} // namespace

// Stopped while it waits to send the first alarm: its sleep goes with it.
TEST(Vorfuehrung, StoppedDuringItsDelayLeavesNoSleepBehind)
{
    const TTestVerzeichnis verzeichnis;
    const std::string sekunden = "977"; // a delay nothing else on the machine waits for
    TSkript skript(
        {"--verzeichnis", verzeichnis.Pfad(), "--ohne-programm", "--verzoegerung", sekunden});
    ASSERT_TRUE(skript.WarteAuf("bereit")) << skript.Ausgabe;
    ASSERT_TRUE(WarteBis(
        [&] {
            return Prozesse({"sleep", sekunden}) == 1;
        },
        std::chrono::seconds(5)));
    skript.Beenden();
    EXPECT_TRUE(WarteBis(
        [&] {
            return Prozesse({"sleep", sekunden}) == 0;
        },
        std::chrono::seconds(5)));
}
