#include "auswertungsteile/archivpflege.h"
#include "auswertungsteile/tarchiv.h"
#include "common/datei.h"
#include "common/fehler.h"
#include "common/zeit.h"
#include "seite/tdrucksimpel.h"
#include "testhilfe.h"

#include <QCoreApplication>
#include <csignal>
#include <filesystem>
#include <gtest/gtest.h>
#include <set>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Alarms of 1, 2, 3, 4 and 5 March 2008, each a 100-byte page and a 10-byte telegram, and the
// second one of 5 March with "-2"; beside them a note of the station's own.
struct TArchivOrdner : TOrdner {
    TArchivOrdner()
    {
        for (const char* name :
             {"2008-03-01_10-00-00_Nr1", "2008-03-02_10-00-00_Nr2", "2008-03-03_10-00-00_Nr3",
              "2008-03-04_10-00-00_Nr4", "2008-03-05_10-00-00_Nr5", "2008-03-05_10-00-00_Nr5-2"}) {
            Schreiben(std::string(name) + ".pdf", std::string(100, 'p'));
            Schreiben(std::string(name) + ".txt", std::string(10, 't'));
        }
        Schreiben("notiz.txt", std::string(1000, 'n'));
    }
    std::set<std::string> Namen() const
    {
        std::set<std::string> namen;
        for (const auto& e : fs::directory_iterator(Pfad()))
            namen.insert(e.path().filename());
        return namen;
    }
};

std::set<std::string> Von(std::initializer_list<const char*> Alarme)
{
    std::set<std::string> namen{"notiz.txt"};
    for (const char* a : Alarme) {
        namen.insert(std::string("2008-03-0") + a + ".pdf");
        namen.insert(std::string("2008-03-0") + a + ".txt");
    }
    return namen;
}

const TDateTime Jetzt5Maerz = KodiereZeit({2008, 3, 5, 12, 0, 0});

} // namespace

TEST(ArchivBegrenzen, ByAgeAndSizeTheOldestGoFirst)
{
    const char* a1 = "1_10-00-00_Nr1";
    const char* a2 = "2_10-00-00_Nr2";
    const char* a3 = "3_10-00-00_Nr3";
    const char* a4 = "4_10-00-00_Nr4";
    const char* a5 = "5_10-00-00_Nr5";
    const char* a52 = "5_10-00-00_Nr5-2";
    struct Fall {
        const char* Was;
        TArchivGrenzen Grenzen;
        std::size_t Geloescht;
        std::set<std::string> Bleibt;
    };
    const Fall faelle[] = {
        {"no bound: everything stays", {0, 0}, 0, Von({a1, a2, a3, a4, a5, a52})},
        {"two days: older than 3 March 12:00 goes", {2, 0}, 3, Von({a4, a5, a52})},
        {"a year: everything stays", {365, 0}, 0, Von({a1, a2, a3, a4, a5, a52})},
        {"330 bytes: three alarms of 110 stay", {0, 330}, 3, Von({a4, a5, a52})},
        {"329 bytes: two stay", {0, 329}, 4, Von({a5, a52})},
        {"the stricter of both", {3, 500}, 2, Von({a3, a4, a5, a52})},
        {"the newest stays whatever the bound", {0, 1}, 5, Von({a52})},
    };
    for (const Fall& f : faelle) {
        const TArchivOrdner ordner;
        EXPECT_EQ(ArchivBegrenzen(ordner.Pfad(), f.Grenzen, Jetzt5Maerz), f.Geloescht) << f.Was;
        EXPECT_EQ(ordner.Namen(), f.Bleibt) << f.Was;
    }
}

TEST(ArchivBegrenzen, AMissingArchiveIsNoError)
{
    const TOrdner ordner;
    EXPECT_EQ(ArchivBegrenzen(ordner.Datei("Archiv/"), {1, 1}, Jetzt5Maerz), 0u);
}

// The hourly pass on its thread: the bound applied soon after the start, its failure reported
// once (a name taken by a directory with something in it cannot be deleted).
TEST(ArchivPflege, TrimsSoonAfterTheStartAndReportsAFailureOnce)
{
    const TArchivOrdner ordner;
    fs::remove(ordner.Datei("2008-03-01_10-00-00_Nr1.txt"));
    fs::create_directory(ordner.Datei("2008-03-01_10-00-00_Nr1.txt"));
    ordner.Schreiben("2008-03-01_10-00-00_Nr1.txt/x", "");
    TMelderAufzeichnung melder;
    {
        TArchivPflege pflege(ordner.Pfad(), {0, 330}, melder, std::chrono::milliseconds(0));
        ASSERT_TRUE(WarteBis(
            [&] {
                QCoreApplication::processEvents();
                return !melder.Meldungen.empty();
            },
            std::chrono::seconds(10)));
    }
    ASSERT_EQ(melder.Meldungen.size(), 1u);
    EXPECT_NE(melder.Meldungen[0].find("2008-03-01_10-00-00_Nr1.txt"), std::string::npos)
        << melder.Meldungen[0];
    EXPECT_FALSE(fs::exists(ordner.Datei("2008-03-03_10-00-00_Nr3.pdf")));
    EXPECT_TRUE(fs::exists(ordner.Datei("2008-03-04_10-00-00_Nr4.pdf")));
}

// A disk that runs full while the page is written (here a bound on the size of any file the
// process writes): the archive raises, keeps no page cut short, and the telegram's file it
// wrote whole stays. In a child process, so that the bound stays there.
TEST(Archivieren, APageCutShortIsNoRecord)
{
    const TOrdner ordner;
    TDruckSimpel seite(92);
    for (int i = 0; i < 200; ++i)
        seite.Zeilen.push_back("Zeile " + std::to_string(i) + " mit etwas Text, der Platz braucht");
    TDepesche d;
    d.Telegramm = "Wache / Toralarm:12:34*F1*Brand*Schule*Weg 1*Schule**Neuhof*Meier**7*SR";
    d.Nummer = 7;
    const pid_t kind = ::fork();
    if (kind == 0) {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit grenze{4096, 4096};
        ::setrlimit(RLIMIT_FSIZE, &grenze);
        try {
            Archivieren(seite, d, false, Jetzt5Maerz, ordner.Pfad());
        } catch (const EFCreateError&) {
            ::_exit(0);
        }
        ::_exit(1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(kind, &status, 0), kind);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "no error raised";
    std::set<std::string> namen;
    for (const auto& e : fs::directory_iterator(ordner.Pfad()))
        namen.insert(e.path().filename());
    EXPECT_EQ(namen, std::set<std::string>{"2008-03-05_12-00-00_Nr7.txt"});
    EXPECT_EQ(ordner.Lesen("2008-03-05_12-00-00_Nr7.txt"), d.Telegramm);
}
