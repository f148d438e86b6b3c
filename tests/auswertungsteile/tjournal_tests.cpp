// The alarm journal on a real file: what one run records, the next start reads back; a torn
// end, a foreign or damaged file, the size bound, the moment a record counts as on disk, and
// a disk that refuses writes.

#include "auswertungsteile/journalformat.h"
#include "auswertungsteile/tjournal.h"
#include "common/text.h"
#include "testhilfe.h"

#include <atomic>
#include <csignal>
#include <filesystem>
#include <gtest/gtest.h>
#include <mutex>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

constexpr auto Frist = 5s;

TJournalAlarm Alarm(const std::string& Telegramm)
{
    TJournalAlarm a;
    a.Angenommen = std::chrono::system_clock::now();
    a.Telegramm = Telegramm;
    a.Zeitpunkt = 47000.123456789;
    return a;
}

// Every byte a telegram may hold: all but NUL, blanks, line ends, "%" and Windows-1252.
std::string AlleBytes()
{
    std::string text;
    for (int b = 1; b < 256; ++b)
        text += char(b);
    return text;
}

struct TBerichte {
    std::mutex Sperre;
    std::vector<std::string> Texte;
    TJournal::TBericht Empfaenger()
    {
        return [this](const std::string& Text) {
            std::lock_guard sperre(Sperre);
            Texte.push_back(Text);
        };
    }
};

// A journal read at start, as the program does it; its reports in Melder.
std::vector<TJournalAlarm> Starten(const fs::path& Datei, TMelderAufzeichnung& Melder)
{
    TJournal j(Datei);
    std::vector<TJournalAlarm> offen = j.Lesen(Melder);
    EXPECT_TRUE(j.Abwarten(Frist));
    return offen;
}

std::vector<std::uint64_t> Ids(const std::vector<TJournalAlarm>& Alarme)
{
    std::vector<std::uint64_t> ids;
    for (const TJournalAlarm& a : Alarme)
        ids.push_back(a.Id);
    return ids;
}

} // namespace

TEST(Journal, JedeArtVonEintragUebersteht)
{
    TOrdner dir;
    const fs::path datei = dir.Datei("Alarmjournal.dat");
    const auto t0 = std::chrono::system_clock::now();
    std::uint64_t erster = 0, zweiter = 0, dritter = 0;
    {
        TJournal j(datei);
        TMelderAufzeichnung melder;
        EXPECT_TRUE(j.Lesen(melder).empty());
        TJournalAlarm a = Alarm(AlleBytes());
        a.Erneut = true;
        a.VonHand = true;
        erster = j.Annehmen(a);
        j.BefehlGesendet(erster);
        j.JobBegonnen(erster, 1, "Halle", t0);
        j.JobUebergeben(erster, 1);
        j.JobBegonnen(erster, 2, u8"Büro oben %1"_ansi, t0 + 1500ms);
        j.JobAufgegeben(erster, 2);
        j.JobBegonnen(erster, 3, "Wache", t0 + 2s);
        j.Archiviert(erster);
        zweiter = j.Annehmen(Alarm("erledigt"));
        j.Erledigt(zweiter);
        dritter = j.Annehmen(Alarm(""));
        j.JobBegonnen(99, 1, "Halle", t0); // an unknown alarm changes nothing
        EXPECT_TRUE(j.Abwarten(Frist));
        EXPECT_TRUE(melder.Meldungen.empty());
    }
    EXPECT_LT(erster, zweiter);
    EXPECT_LT(zweiter, dritter);
    struct stat info {};
    ASSERT_EQ(::stat(datei.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    TMelderAufzeichnung melder;
    const std::vector<TJournalAlarm> offen = Starten(datei, melder);
    EXPECT_TRUE(melder.Meldungen.empty()) << melder.Meldungen[0];
    ASSERT_EQ(Ids(offen), (std::vector<std::uint64_t>{erster, dritter}));
    const TJournalAlarm& a = offen[0];
    EXPECT_EQ(a.Telegramm, AlleBytes());
    EXPECT_EQ(a.Zeitpunkt, 47000.123456789);
    EXPECT_TRUE(a.Erneut && a.VonHand && a.BefehlGesendet && a.Archiviert && !a.Erledigt);
    ASSERT_EQ(a.Jobs.size(), 3u);
    EXPECT_EQ(a.Jobs[0].Nummer, 1);
    EXPECT_EQ(a.Jobs[0].Queue, "Halle");
    EXPECT_EQ(a.Jobs[0].Begonnen, t0);
    EXPECT_TRUE(a.Jobs[0].Uebergeben && !a.Jobs[0].Aufgegeben);
    EXPECT_EQ(a.Jobs[1].Queue, u8"Büro oben %1"_ansi);
    EXPECT_EQ(a.Jobs[1].Begonnen, t0 + 1500ms);
    EXPECT_TRUE(!a.Jobs[1].Uebergeben && a.Jobs[1].Aufgegeben);
    EXPECT_TRUE(!a.Jobs[2].Uebergeben && !a.Jobs[2].Aufgegeben);
    EXPECT_EQ(offen[1].Telegramm, "");
    EXPECT_FALSE(offen[1].Erneut || offen[1].VonHand || offen[1].BefehlGesendet);
    EXPECT_TRUE(offen[1].Jobs.empty());

    // Read twice (the start-up rewrote the file from what it read): the same again, and the
    // ids go on above every one given.
    TJournal j(datei);
    EXPECT_EQ(Ids(j.Lesen(melder)), Ids(offen));
    EXPECT_GT(j.Annehmen(Alarm("neu")), dritter);
}

// A crash in the middle of a write leaves half a line: it is reported and dropped, what came
// before is kept, and the next record does not glue itself to the torn rest.
TEST(Journal, AbgerissenerLetzterEintrag)
{
    TOrdner dir;
    const fs::path datei = dir.Datei("Alarmjournal.dat");
    {
        TJournal j(datei);
        for (const char* t : {"eins", "zwei", "drei"})
            j.Annehmen(Alarm(t));
        ASSERT_TRUE(j.Abwarten(Frist));
    }
    const std::string ganz = DateiLesen(datei);
    ASSERT_EQ(::truncate(datei.c_str(), off_t(ganz.size() - 20)), 0);

    TMelderAufzeichnung melder;
    std::uint64_t neu = 0;
    {
        TJournal j(datei);
        std::vector<TJournalAlarm> offen = j.Lesen(melder);
        ASSERT_EQ(offen.size(), 2u);
        EXPECT_EQ(offen[1].Telegramm, "zwei");
        neu = j.Annehmen(Alarm("vier"));
        EXPECT_TRUE(j.Abwarten(Frist));
    }
    ASSERT_EQ(melder.Meldungen.size(), 1u);
    EXPECT_NE(melder.Meldungen[0].find(u8"unvollständig"_ansi), std::string::npos)
        << melder.Meldungen[0];
    EXPECT_NE(melder.Meldungen[0].find(PfadText(datei)), std::string::npos);

    TMelderAufzeichnung danach;
    const std::vector<TJournalAlarm> offen = Starten(datei, danach);
    EXPECT_TRUE(danach.Meldungen.empty());
    ASSERT_EQ(offen.size(), 3u);
    EXPECT_EQ(offen[2].Id, neu);
    EXPECT_EQ(offen[2].Telegramm, "vier");
}

// A line damaged in the middle of the file (a bad sector, a hand edit) costs that line alone.
TEST(Journal, BeschaedigteZeileInDerMitte)
{
    TOrdner dir;
    const fs::path datei = dir.Datei("Alarmjournal.dat");
    {
        TJournal j(datei);
        for (const char* t : {"eins", "zwei", "drei"})
            j.Annehmen(Alarm(t));
        ASSERT_TRUE(j.Abwarten(Frist));
    }
    std::string inhalt = DateiLesen(datei);
    inhalt[inhalt.find("zwei")] = 'Z';
    DateiSchreiben(datei, inhalt);

    TMelderAufzeichnung melder;
    const std::vector<TJournalAlarm> offen = Starten(datei, melder);
    ASSERT_EQ(offen.size(), 2u);
    EXPECT_EQ(offen[0].Telegramm, "eins");
    EXPECT_EQ(offen[1].Telegramm, "drei");
    ASSERT_EQ(melder.Meldungen.size(), 1u);
    EXPECT_NE(melder.Meldungen[0].find(u8"1 beschädigte Zeilen"_ansi), std::string::npos)
        << melder.Meldungen[0];
}

// Whatever stands in the journal's place, the program starts with a journal that works; a
// file it cannot read as its own is kept beside it.
TEST(Journal, FremdeOderKaputteDatei)
{
    const struct {
        const char* Name;
        std::string Inhalt;
        const char* Meldung; // empty: no report
        bool Beiseite;
    } faelle[] = {
        {"leer", "", "", false},
        {"Kopf abgerissen", "MELVORAD-ALARMJ", "unvollständig", false},
        {"andere Version", journal::Zeile("MELVORAD-ALARMJOURNAL 2 7") + "ALARM 3 neues Format\n",
         "anderen Programmversion (Format 2)", true},
        {"Einstellungen", "[QMX]\nArchiv=1\n", "ist kein Alarmjournal", true},
        {"Binaerdaten",
         std::string("\x7f"
                     "ELF\0\0\x01\xff\n\n",
                     11),
         "ist kein Alarmjournal", true},
    };
    for (const auto& fall : faelle) {
        SCOPED_TRACE(fall.Name);
        TOrdner dir;
        const fs::path datei = dir.Datei("Alarmjournal.dat");
        DateiSchreiben(datei, fall.Inhalt);
        TMelderAufzeichnung melder;
        {
            TJournal j(datei);
            EXPECT_TRUE(j.Lesen(melder).empty());
            j.Annehmen(Alarm("danach"));
            EXPECT_TRUE(j.Abwarten(Frist));
        }
        if (*fall.Meldung) {
            ASSERT_EQ(melder.Meldungen.size(), 1u);
            EXPECT_NE(melder.Meldungen[0].find(Utf8ZuAnsi(fall.Meldung)), std::string::npos)
                << melder.Meldungen[0];
            EXPECT_NE(melder.Meldungen[0].find(PfadText(datei)), std::string::npos);
        } else {
            EXPECT_TRUE(melder.Meldungen.empty());
        }
        const fs::path alt = dir.Datei("Alarmjournal.dat.alt");
        EXPECT_EQ(fs::exists(alt), fall.Beiseite);
        if (fall.Beiseite) {
            EXPECT_EQ(DateiLesen(alt), fall.Inhalt);
        }

        TMelderAufzeichnung danach;
        const std::vector<TJournalAlarm> offen = Starten(datei, danach);
        EXPECT_TRUE(danach.Meldungen.empty());
        ASSERT_EQ(offen.size(), 1u);
        EXPECT_EQ(offen[0].Telegramm, "danach");
    }
}

// Past its bound the file holds only the alarms still open, and the ids keep rising although
// the highest ones were dropped with their alarms.
TEST(Journal, GroesseBleibtBegrenzt)
{
    TOrdner dir;
    const fs::path datei = dir.Datei("Alarmjournal.dat");
    constexpr std::size_t Grenze = 2000;
    const std::string telegramm(120, 'x');
    std::vector<std::uint64_t> offen;
    std::uint64_t hoechste = 0;
    {
        TJournal j(datei, {}, Grenze);
        TMelderAufzeichnung melder;
        j.Lesen(melder);
        for (int i = 1; i <= 200; ++i) {
            hoechste = j.Annehmen(Alarm(telegramm));
            j.BefehlGesendet(hoechste);
            if (i % 50 == 7)
                offen.push_back(hoechste);
            else
                j.Erledigt(hoechste);
        }
        ASSERT_TRUE(j.Abwarten(Frist));
        EXPECT_LE(fs::file_size(datei), Grenze);
    }
    EXPECT_EQ(DateiLesen(datei).find("ALARM " + std::to_string(hoechste) + " "), std::string::npos);
    TMelderAufzeichnung melder;
    TJournal j(datei);
    EXPECT_EQ(Ids(j.Lesen(melder)), offen);
    EXPECT_TRUE(melder.Meldungen.empty());
    EXPECT_GT(j.Annehmen(Alarm("neu")), hoechste);
}

// Durable comes from the writer thread once the record can be read back from the file.
TEST(Journal, DurableErstWennEsAufDerPlatteSteht)
{
    TOrdner dir;
    const fs::path datei = dir.Datei("Alarmjournal.dat");
    TJournal j(datei);
    TMelderAufzeichnung melder;
    j.Lesen(melder);
    const std::thread::id aufrufer = std::this_thread::get_id();
    std::mutex sperre;
    std::vector<std::string> fehler;
    int gemeldet = 0;
    for (int i = 0; i < 20; ++i) {
        const std::string telegramm = "Telegramm " + std::to_string(i);
        auto id = std::make_shared<std::uint64_t>(0);
        std::lock_guard halten(sperre); // the id is known before the callback looks at it
        *id = j.Annehmen(Alarm(telegramm), [&, id, telegramm](std::exception_ptr Grund) {
            std::lock_guard halten(sperre);
            ++gemeldet;
            const journal::TInhalt gelesen = journal::Zerlegen(DateiLesen(datei));
            const auto alarm = gelesen.Stand.Offen.find(*id);
            if (Grund || std::this_thread::get_id() == aufrufer ||
                alarm == gelesen.Stand.Offen.end() || alarm->second.Telegramm != telegramm)
                fehler.push_back(telegramm);
        });
    }
    ASSERT_TRUE(j.Abwarten(Frist));
    std::lock_guard halten(sperre);
    EXPECT_EQ(gemeldet, 20);
    EXPECT_TRUE(fehler.empty()) << fehler[0];
}

// A writer held up (here by a slow Durable, as by a slow disk) holds up no caller: records go
// on being taken, and Abwarten comes back at its bound.
TEST(Journal, AufruferWartetNieAufDenSchreiber)
{
    TOrdner dir;
    TJournal j(dir.Datei("Alarmjournal.dat"));
    TMelderAufzeichnung melder;
    j.Lesen(melder);
    std::atomic<bool> haelt = false, loslassen = false;
    j.Annehmen(Alarm("eins"), [&](std::exception_ptr) {
        haelt = true;
        while (!loslassen)
            std::this_thread::sleep_for(1ms);
    });
    ASSERT_TRUE(WarteBis([&] { return bool(haelt); }));
    const std::uint64_t zwei = j.Annehmen(Alarm("zwei"));
    j.BefehlGesendet(zwei);
    j.Erledigt(zwei);
    EXPECT_FALSE(j.Abwarten(50ms));
    EXPECT_TRUE(haelt && !loslassen); // all of it while the writer was held
    loslassen = true;
    EXPECT_TRUE(j.Abwarten(Frist));
}

// A writer still busy when its journal goes calls none of its owner's functions after that.
TEST(Journal, NachDemEndeKeinRueckruf)
{
    TOrdner dir;
    std::atomic<bool> haelt = false, zweiterGerufen = false;
    {
        TJournal j(dir.Datei("Alarmjournal.dat"));
        TMelderAufzeichnung melder;
        j.Lesen(melder);
        j.Annehmen(Alarm("eins"), [&](std::exception_ptr) {
            haelt = true;
            std::this_thread::sleep_for(TJournal::AbschlussGrenze + 300ms);
        });
        ASSERT_TRUE(WarteBis([&] { return bool(haelt); }));
        j.Annehmen(Alarm("zwei"), [&](std::exception_ptr) { zweiterGerufen = true; });
    }
    std::this_thread::sleep_for(300ms);
    EXPECT_FALSE(zweiterGerufen);
}

// A disk that takes nothing more (here the file size limit, as a full disk): one report for
// many records, each record's Durable with the error, and once writing works again every record
// is in the file, those that failed included.
TEST(Journal, SchreibfehlerEinmalGemeldet)
{
    TOrdner dir;
    const fs::path datei = dir.Datei("Alarmjournal.dat");
    TBerichte berichte;
    TJournal j(datei, berichte.Empfaenger());
    TMelderAufzeichnung melder;
    j.Lesen(melder);
    ASSERT_TRUE(j.Abwarten(Frist));

    rlimit vorher{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &vorher), 0);
    const auto alteBehandlung = std::signal(SIGXFSZ, SIG_IGN); // EFBIG instead of a signal
    rlimit eng = vorher;
    eng.rlim_cur = fs::file_size(datei) + 10;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &eng), 0);
    std::atomic<int> fehlgeschlagen = 0;
    for (int i = 0; i < 20; ++i)
        j.Annehmen(Alarm("voll " + std::to_string(i)), [&](std::exception_ptr Grund) {
            try {
                if (Grund)
                    std::rethrow_exception(Grund);
            } catch (const EInOutError&) {
                ++fehlgeschlagen;
            }
        });
    const bool gesichert = j.Abwarten(Frist);
    ::setrlimit(RLIMIT_FSIZE, &vorher);
    std::signal(SIGXFSZ, alteBehandlung);
    EXPECT_FALSE(gesichert);
    EXPECT_EQ(fehlgeschlagen, 20);
    {
        std::lock_guard sperre(berichte.Sperre);
        ASSERT_EQ(berichte.Texte.size(), 1u);
        EXPECT_NE(berichte.Texte[0].find("kann nicht geschrieben werden"), std::string::npos);
        EXPECT_NE(berichte.Texte[0].find(PfadText(datei)), std::string::npos);
    }

    j.Annehmen(Alarm("wieder"));
    EXPECT_TRUE(j.Abwarten(Frist));
    {
        std::lock_guard sperre(berichte.Sperre);
        ASSERT_EQ(berichte.Texte.size(), 2u);
        EXPECT_NE(berichte.Texte[1].find("wieder geschrieben"), std::string::npos);
    }
    TMelderAufzeichnung danach;
    EXPECT_EQ(Starten(datei, danach).size(), 21u);
    EXPECT_TRUE(danach.Meldungen.empty());
}
