#include "app/tauswertung.h"
#include "app/tprogrammteile.h"
#include "auswertungsteile/alarmbau.h"
#include "auswertungsteile/tarchiv.h"
#include "auswertungsteile/tjournal.h"
#include "auswertungsteile/tseitenbau.h"
#include "common/text.h"
#include "ptygeraet.h"
#include "seite/tdrucksimpel.h"
#include "tdrucksystemaufzeichnung.h"
#include "testhilfe.h"

#include <QWidget>
#include <condition_variable>
#include <filesystem>
#include <gtest/gtest.h>
#include <mutex>

namespace {

// Names the station's own unit as it stands by default and a keyword from the table, so it gets
// the alarm page, the full number of copies and a command.
const std::string Voll = "Wache / Toralarm:12:34*F2*Brand*Schule*Lange Strasse 21b*Schule*1-19*"
                         "Neuhof*Meier*ZO 7*4711*SR";
// Another unit and a keyword the table does not hold: one copy on each printer and no command.
const std::string Andere = "LF Nachbarort:08:15*B 1*Brand*-*Dorfweg 1*-*-*Altdorf*-*-*17*--";

// The parts of a station in a temporary directory: the tables, an output line on a pty, a
// recording printing system with three printers.
struct TStation : ::testing::Test {
    TTestVerzeichnis dir;
    TPtyGeraet ausgang{dir.Datei("ausgang")};
    TMelderAufzeichnung melder;
    std::exception_ptr ladefehler;
    std::unique_ptr<TProgrammTeile> teileHalter =
        std::make_unique<TProgrammTeile>(dir.Pfad(), ladefehler, melder, [] { return nullptr; });
    TProgrammTeile& teile = *teileHalter;
    TDrucksystemAufzeichnung drucker;
    std::vector<QImage> gezeigt;
    std::unique_ptr<TAuswertung> auswertung;

    TStation()
    {
        dir.Schreiben("StichwortInfo.txt",
                      "F1;Feuer klein;TLF;11\r\nF2;Feuer mittel;LF 1, TLF 2;12\r\n");
        dir.Schreiben("OrtInfo.txt",
                      u8"[Neuhof]\r\nLange Strasse;21b;;;H2 Ecke Mühlenweg\r\n"_ansi);
        teile.Einstellungen.KarteAn = false;
        teile.Einstellungen.Feuerwehr = "Nordstadt";
        teile.Einstellungen.Drucker = {"0=3", "2=1"};
        teile.Einstellungen.Ausgang.Geraet = ausgang.Pfad();
        teile.Tabellen.StichwortInfo = std::make_unique<TStichwortInfo>(teile.Einstellungen);
        teile.Tabellen.OrtInfo = std::make_unique<TOrtInfo>(teile.Einstellungen);
        teile.Leitungen.AusgangStarten();
        auswertung = std::make_unique<TAuswertung>(
            Teile(), melder, drucker, [this](const QImage& Bild) { gezeigt.push_back(Bild); },
            nullptr);
    }

    TAuswertung::TTeile Teile()
    {
        return {teile.Einstellungen, teile.FehlerLog, teile.Leitungen,
                teile.Tabellen,      teile.Historie,  teile.Alarme};
    }
    // Through the queue the program uses, until the queue has run empty.
    void Auswerten(std::unique_ptr<TDepesche> D)
    {
        auswertung->Einreihen(std::move(D));
        ASSERT_TRUE(WarteBis([&] { return !auswertung->Laeuft(); }));
    }
    void ErneutAuswerten()
    {
        auswertung->ErneutEinreihen();
        ASSERT_TRUE(WarteBis([&] { return !auswertung->Laeuft(); }));
    }
    static std::unique_ptr<TDepesche> Depesche(const std::string& Text)
    {
        auto d = std::make_unique<TDepesche>();
        d->Zerlegen(Text);
        return d;
    }
    std::vector<std::string> LogZeilen() const
    {
        std::vector<std::string> zeilen;
        if (!std::filesystem::is_regular_file(dir.Datei("FehlerLog.txt")))
            return zeilen;
        const std::string log = dir.Lesen("FehlerLog.txt");
        for (std::size_t a = 0, e; (e = log.find("\r\n", a)) != std::string::npos; a = e + 2)
            zeilen.push_back(log.substr(a + 20, e - a - 20)); // without the time stamp
        return zeilen;
    }
};

} // namespace

TEST_F(TStation, FullDispatchSendsThenPrintsEveryCopyAndKeepsTheRecord)
{
    auto d = Depesche(Voll);
    const TDepesche* roh = d.get();
    Auswerten(std::move(d));
    EXPECT_EQ(ausgang.Lesen(8), "@010012\r");
    ASSERT_EQ(drucker.Auftraege.size(), 2u);
    EXPECT_EQ(drucker.Auftraege[0].Index, 0);
    EXPECT_EQ(drucker.Auftraege[0].Kopien, 3);
    EXPECT_EQ(drucker.Auftraege[1].Index, 2);
    EXPECT_EQ(drucker.Auftraege[1].Kopien, 1);
    EXPECT_EQ(drucker.Auftraege[0].Titel, "Einsatzdepesche 4711 - FW Nordstadt");
    ASSERT_EQ(gezeigt.size(), 1u);
    EXPECT_EQ(gezeigt[0].size(), QSize(761, 1076));
    EXPECT_EQ(LogZeilen(), std::vector<std::string>{"Depesche ausgewertet: \"" + Voll + "\""});
    EXPECT_EQ(teile.Historie.Letzte.get(), roh);
    EXPECT_TRUE(melder.Meldungen.empty());
}

// The history's own record repeated directly: evaluated as a copy, the history keeps it.
TEST_F(TStation, DirectRepetitionOfTheHistorysRecordLeavesItThere)
{
    Auswerten(Depesche(Voll));
    const TDepesche* erste = teile.Historie.Letzte.get();
    ErneutAuswerten();
    EXPECT_EQ(ausgang.Lesen(16), "@010012\r@010012\r");
    EXPECT_EQ(drucker.Auftraege.size(), 4u);
    ASSERT_EQ(LogZeilen().size(), 2u);
    EXPECT_EQ(LogZeilen()[1],
              u8"Depesche nach manuellem Anstoß ERNEUT ausgewertet: \""_ansi + Voll + "\"");
    EXPECT_EQ(teile.Historie.Letzte.get(), erste);
    EXPECT_EQ(erste->Telegramm, Voll);
    EXPECT_TRUE(melder.Meldungen.empty());
}

TEST_F(TStation, RepetitionSendsAndPrintsAgainAndLeavesTheHistory)
{
    auswertung->Einreihen(Depesche(Voll));
    ASSERT_TRUE(WarteBis([&] { return teile.Historie.Letzte != nullptr; }));
    TDepesche* erste = teile.Historie.Letzte.get();
    const TDateTime zeitpunkt = erste->Zeitpunkt;
    auswertung->ErneutEinreihen();
    ASSERT_TRUE(WarteBis([&] { return LogZeilen().size() == 2; }));
    EXPECT_EQ(ausgang.Lesen(16), "@010012\r@010012\r");
    EXPECT_EQ(drucker.Auftraege.size(), 4u);
    EXPECT_EQ(LogZeilen()[1],
              u8"Depesche nach manuellem Anstoß ERNEUT ausgewertet: \""_ansi + Voll + "\"");
    EXPECT_EQ(teile.Historie.Letzte.get(), erste);
    EXPECT_EQ(erste->Zeitpunkt, zeitpunkt);
}

TEST_F(TStation, OtherUnitGetsThePlainPageOnceOnEachPrinterAndNothingSent)
{
    for (const char* einheit : {"LF Nachbarort", "wache / toralarm", ""}) {
        drucker.Auftraege.clear();
        auto d = Depesche(std::string(einheit) + Andere.substr(Andere.find(':')));
        Auswerten(std::move(d));
        ASSERT_EQ(drucker.Auftraege.size(), 2u) << einheit;
        EXPECT_EQ(drucker.Auftraege[0].Kopien, 1);
        EXPECT_EQ(drucker.Auftraege[1].Kopien, 1);
    }
    EXPECT_EQ(ausgang.Lesen(1, 200), "");
}

// A station whose own unit is another name: its dispatches get the alarm page and the
// command, "Wache / Toralarm" then the call-back page like any other unit.
TEST_F(TStation, TheOwnUnitIsTheStationsEigeneEinheit)
{
    teile.Einstellungen.EigeneEinheit = "LF Nachbarort";
    const std::string eigene = "LF Nachbarort:08:15*F1*Brand*-*Dorfweg 1*-*-*Altdorf*-*-*17*--";
    const struct {
        std::string Text;
        std::string Befehl;
        int Kopien;
    } faelle[] = {
        {eigene, "@010011\r", 3}, {Voll, "", 1}, {"lf nachbarort" + eigene.substr(13), "", 1}};
    for (const auto& fall : faelle) {
        SCOPED_TRACE(fall.Text);
        drucker.Auftraege.clear();
        auto d = Depesche(fall.Text);
        Auswerten(std::move(d));
        EXPECT_EQ(ausgang.Lesen(std::max<std::size_t>(1, fall.Befehl.size()), 200), fall.Befehl);
        ASSERT_EQ(drucker.Auftraege.size(), 2u);
        EXPECT_EQ(drucker.Auftraege[0].Kopien, fall.Kopien);
        const TSeitenQuellen quellen{teile.Einstellungen, teile.Tabellen.StichwortInfo.get(),
                                     teile.Tabellen.OrtInfo.get()};
        const bool einfach = dynamic_cast<const TDruckSimpel*>(
            SeiteBauen(*teile.Historie.Letzte, nullptr, quellen, melder).get());
        EXPECT_EQ(einfach, fall.Kopien == 1);
    }
    EXPECT_TRUE(melder.Meldungen.empty());
}

// The close zoom (the map fetcher's 1) is for the home town only, compared exactly.
TEST_F(TStation, OnlyTheHomeTownKeepsTheCloseZoom)
{
    teile.Einstellungen.KarteAn = true;
    teile.Einstellungen.NichtWendborgZoom = 4;
    const struct {
        const char* Heimatort; // null: the key is absent
        const char* Ort;
        int Zoomstufe;
    } faelle[] = {{nullptr, "Wendborg", 1},
                  {nullptr, "Neuhof", 4},
                  {"Neuhof", "Neuhof", 1},
                  {"Neuhof", "neuhof", 4},
                  {"Neuhof", "Wendborg", 4}};
    for (const auto& fall : faelle) {
        SCOPED_TRACE(std::string(fall.Heimatort ? fall.Heimatort : "-") + " " + fall.Ort);
        teile.Einstellungen.Heimatort =
            fall.Heimatort ? fall.Heimatort : TEinstellungen::VorgabeHeimatort;
        TDepesche d;
        d.Zerlegen(Voll);
        d.Ort = fall.Ort;
        std::vector<int> zoom;
        const TSeitenQuellen quellen{teile.Einstellungen, teile.Tabellen.StichwortInfo.get(),
                                     teile.Tabellen.OrtInfo.get()};
        SeiteBauen(d, nullptr, quellen, melder,
                   [&](const TKartenDienst&, const std::string&, int Zoomstufe) {
                       zoom.push_back(Zoomstufe);
                       return TKartenAntwort{};
                   });
        EXPECT_EQ(zoom, std::vector<int>{fall.Zoomstufe});
    }
}

// A telegram cut off before its NUL: the alarm page and its command only with a keyword that
// arrived whole; without one the call-back page, marked as incomplete, once on each printer.
TEST_F(TStation, CutTelegramGetsItsCommandOnlyForAWholeKeyword)
{
    const struct {
        std::string Text;
        std::string Befehl;
        int Kopien;
    } faelle[] = {{"Wache / Toralarm:12:34*F2", "", 1},
                  {"Wache / Toralarm:12:34*F2*Brand*Schule*Lange Stra", "@010012\r", 3}};
    for (const auto& fall : faelle) {
        SCOPED_TRACE(fall.Text);
        drucker.Auftraege.clear();
        auto d = std::make_unique<TDepesche>();
        d->ZerlegenAbgeschnitten(fall.Text);
        Auswerten(std::move(d));
        EXPECT_EQ(ausgang.Lesen(std::max<std::size_t>(1, fall.Befehl.size()), 200), fall.Befehl);
        ASSERT_EQ(drucker.Auftraege.size(), 2u);
        EXPECT_EQ(drucker.Auftraege[0].Kopien, fall.Kopien);
        EXPECT_EQ(LogZeilen().back(), "Depesche ausgewertet: \"" + fall.Text + "\"");
    }
    TDepesche d;
    d.ZerlegenAbgeschnitten("Wache / Toralarm:12:34*F2");
    const TSeitenQuellen quellen{teile.Einstellungen, teile.Tabellen.StichwortInfo.get(),
                                 teile.Tabellen.OrtInfo.get()};
    const auto seite = SeiteBauen(d, nullptr, quellen, melder);
    const auto* simpel = dynamic_cast<const TDruckSimpel*>(seite.get());
    ASSERT_TRUE(simpel);
    ASSERT_GE(simpel->Zeilen.size(), 4u);
    EXPECT_EQ(simpel->Zeilen[2], "Wache / Toralarm:12:34*F2");
    EXPECT_EQ(simpel->Zeilen[3], u8"--- Telegramm unvollständig empfangen ---"_ansi);
    EXPECT_TRUE(melder.Meldungen.empty());
}

TEST_F(TStation, UnknownKeywordSendsNothingButPrints)
{
    auto d = Depesche("Wache / Toralarm:12:34*XY*Brand*-*Dorfweg 1*-*-*Altdorf*-*-*5*--");
    Auswerten(std::move(d));
    EXPECT_EQ(ausgang.Lesen(1, 200), "");
    EXPECT_EQ(drucker.Auftraege.size(), 2u);
}

// A relay box unplugged or a printer out of order must not cost the page, the log or the
// history.
TEST_F(TStation, FailingOutputAndPrinterAreReportedAndTheRestFollows)
{
    teile.Leitungen.Schliessen(); // the relay box is gone
    drucker.Verweigert = {0};
    auto d = Depesche(Voll);
    Auswerten(std::move(d));
    // The line keeps the command for when the box is back; the page does not wait for it.
    ASSERT_EQ(melder.Meldungen.size(), 3u);
    EXPECT_EQ(melder.Meldungen[0].rfind("ECommNotOpen: ", 0), 0u) << melder.Meldungen[0];
    EXPECT_NE(melder.Meldungen[1].find("Druckvorgang Nr. 1"), std::string::npos);
    // The refused page is not dropped: it is tried again until the printer takes it.
    EXPECT_NE(melder.Meldungen[2].find(u8"Druckvorgang Nr. 1 wird später gedruckt"_ansi),
              std::string::npos)
        << melder.Meldungen[2];
    EXPECT_EQ(drucker.Auftraege.size(), 1u);
    EXPECT_EQ(gezeigt.size(), 1u);
    EXPECT_EQ(LogZeilen().size(), 1u);
    EXPECT_TRUE(teile.Historie.Letzte);
}

TEST_F(TStation, MissingTablesAreReportedAndThePageStillPrints)
{
    teile.Tabellen.StichwortInfo.reset();
    teile.Tabellen.OrtInfo.reset();
    auto d = Depesche(Voll);
    Auswerten(std::move(d));
    ASSERT_EQ(melder.Meldungen.size(), 2u);
    EXPECT_EQ(melder.Meldungen[0].rfind("ETeilFehlt: \"Die Stichworttabelle fehlt", 0), 0u);
    EXPECT_EQ(melder.Meldungen[1].rfind("ETeilFehlt: \"Die Ortstabelle fehlt", 0), 0u);
    EXPECT_EQ(drucker.Auftraege.size(), 2u);
    EXPECT_EQ(LogZeilen().size(), 1u);
}

TEST_F(TStation, QueuedRecordsRunInOrderOneAfterAnother)
{
    auswertung->Einreihen(Depesche(Voll));
    auswertung->Einreihen(Depesche(Andere));
    // Called while both records still wait and the history is empty, so it repeats Andere, the one
    // queued last.
    auswertung->ErneutEinreihen();
    ASSERT_TRUE(WarteBis([&] { return LogZeilen().size() == 3; }));
    const auto zeilen = LogZeilen();
    EXPECT_EQ(zeilen[0], "Depesche ausgewertet: \"" + Voll + "\"");
    EXPECT_EQ(zeilen[1], "Depesche ausgewertet: \"" + Andere + "\"");
    EXPECT_EQ(zeilen[2],
              u8"Depesche nach manuellem Anstoß ERNEUT ausgewertet: \""_ansi + Andere + "\"");
}

// The station's alarm equipment must not wait for the evaluations before: each command
// leaves when its record is queued, before anything is evaluated; the repetition of a record
// still waiting repeats that record.
TEST_F(TStation, CommandsLeaveWhenQueuedNotWhenEvaluated)
{
    auswertung->Einreihen(Depesche(Voll));
    auswertung->Einreihen(Depesche(Andere));
    auswertung->Einreihen(
        Depesche("Wache / Toralarm:12:35*F1*Brand*-*Dorfweg 1*-*-*Altdorf*-*-*4712*--"));
    auswertung->ErneutEinreihen();
    EXPECT_EQ(ausgang.Lesen(24, 2000), "@010012\r@010011\r@010011\r");
    EXPECT_TRUE(LogZeilen().empty());
    EXPECT_TRUE(drucker.Auftraege.empty());
    ASSERT_TRUE(WarteBis([&] { return LogZeilen().size() == 4; }));
    EXPECT_EQ(LogZeilen()[3].rfind(u8"Depesche nach manuellem Anstoß ERNEUT "
                                   u8"ausgewertet: \"Wache / Toralarm:12:35"_ansi,
                                   0),
              0u);
    EXPECT_EQ(teile.Historie.Letzte->Nummer, 4712u);
    // Every printer's jobs in the order of the dispatches, with their copies.
    std::vector<std::pair<int, int>> auftraege;
    for (const auto& a : drucker.Auftraege)
        auftraege.emplace_back(a.Index, a.Kopien);
    EXPECT_EQ(auftraege, (std::vector<std::pair<int, int>>{
                             {0, 3}, {2, 1}, {0, 1}, {2, 1}, {0, 3}, {2, 1}, {0, 3}, {2, 1}}));
}

// A keyword that cannot be looked up is reported where the lookup stood: at the start of
// its evaluation, after the log line of the one before.
TEST_F(TStation, LookupReportsStandBeforeTheirOwnEvaluation)
{
    struct TLogMelder : TMelder {
        TFehlerLog& Log;
        explicit TLogMelder(TFehlerLog& L) : Log(L) {}
        void Melden(const std::string& Text) override { Log.Eintragen(Text); }
    } insLog(teile.FehlerLog);
    auswertung = std::make_unique<TAuswertung>(
        Teile(), insLog, drucker, [](const QImage&) {}, nullptr);
    auswertung->Einreihen(Depesche(Voll));
    teile.Tabellen.StichwortInfo.reset();
    auswertung->Einreihen(Depesche(Voll));
    ASSERT_TRUE(WarteBis([&] { return LogZeilen().size() == 3; }));
    const auto zeilen = LogZeilen();
    EXPECT_EQ(zeilen[0], "Depesche ausgewertet: \"" + Voll + "\"");
    EXPECT_EQ(zeilen[1].rfind("ETeilFehlt: \"Die Stichworttabelle fehlt", 0), 0u) << zeilen[1];
    EXPECT_EQ(zeilen[2], "Depesche ausgewertet: \"" + Voll + "\"");
}

TEST_F(TStation, RepetitionWithoutRecordIsReported)
{
    // Neither the queue nor the history holds a record at this point.
    auswertung->ErneutEinreihen();
    ASSERT_TRUE(WarteBis([&] { return !melder.Meldungen.empty(); }));
    EXPECT_EQ(melder.Meldungen[0],
              u8"Keine Depesche zum erneuten Auslösen im Speicher vorhanden."_ansi);
}

TEST_F(TStation, AnEvaluationThatFailsIsReportedAndTheNextRuns)
{
    dir.Schreiben("FehlerLog.txt", "");
    std::filesystem::remove(dir.Datei("FehlerLog.txt"));
    std::filesystem::create_directory(dir.Datei("FehlerLog.txt")); // the log cannot be written
    auswertung->Einreihen(Depesche(Voll));
    ASSERT_TRUE(WarteBis([&] { return melder.Meldungen.size() == 1; }));
    EXPECT_FALSE(teile.Historie.Letzte); // no log line, no history
    // The log's failure is reported once; the next evaluation's line goes to standard error.
    auswertung->Einreihen(Depesche(Andere));
    ASSERT_TRUE(WarteBis([&] { return drucker.Auftraege.size() == 4u; })); // both were printed
    ASSERT_TRUE(WarteBis([&] { return teile.Historie.Letzte != nullptr; }));
    EXPECT_EQ(melder.Meldungen.size(), 1u);
}

TEST_F(TStation, EveryEvaluationIsArchivedAsPdfWithItsTelegram)
{
    SetzeUhr([] { return KodiereZeit({2026, 5, 17, 14, 32, 5, 0}); });
    auswertung->Einreihen(Depesche(Voll));
    auswertung->ErneutEinreihen();
    ASSERT_TRUE(WarteBis([&] { return LogZeilen().size() == 2; }));
    SetzeUhr({});
    const auto eintraege = ArchivLesen(teile.Einstellungen.ArchivVerzeichnis);
    ASSERT_EQ(eintraege.size(), 2u);
    EXPECT_EQ(eintraege[0].Name, "2026-05-17_14-32-05_Nr4711");
    EXPECT_EQ(eintraege[1].Name, "2026-05-17_14-32-05_Nr4711_erneut");
    EXPECT_EQ(eintraege[0].Telegramm, Voll);
    EXPECT_TRUE(eintraege[0].HatSeite);
    EXPECT_EQ(DateiLesen(teile.Einstellungen.ArchivVerzeichnis / (eintraege[0].Name + ".pdf"))
                  .substr(0, 5),
              "%PDF-");
}

// Two telegrams with one number in one second, as a control centre sends a correction; a
// dispatch typed by hand and its repetition: each keeps a record of its own.
TEST_F(TStation, ArchiveNamesNeverCollideAndMarkDispatchesTypedByHand)
{
    SetzeUhr([] { return KodiereZeit({2026, 5, 17, 14, 32, 5, 0}); });
    const std::string berichtigt = "Wache / Toralarm:12:34*F1*Brand*Schule*Lange Strasse 21b*"
                                   "Schule*1-19*Neuhof*Meier*ZO 7*4711*SR";
    auswertung->Einreihen(Depesche(Voll));
    auswertung->Einreihen(Depesche(berichtigt));
    auto vonHand = Depesche(Voll);
    vonHand->VonHand = true;
    auswertung->Einreihen(std::move(vonHand));
    auswertung->ErneutEinreihen();
    auswertung->Einreihen(Depesche(Voll));
    ASSERT_TRUE(WarteBis([&] { return LogZeilen().size() == 5; }));
    SetzeUhr({});
    const auto eintraege = ArchivLesen(teile.Einstellungen.ArchivVerzeichnis);
    const std::string basis = "2026-05-17_14-32-05_Nr4711";
    const std::pair<std::string, std::string> erwartet[] = {{basis, Voll},
                                                            {basis + "-2", berichtigt},
                                                            {basis + "-3", Voll},
                                                            {basis + "_hand", Voll},
                                                            {basis + "_hand_erneut", Voll}};
    ASSERT_EQ(eintraege.size(), std::size(erwartet));
    for (std::size_t i = 0; i < eintraege.size(); ++i) {
        EXPECT_EQ(eintraege[i].Name, erwartet[i].first);
        EXPECT_EQ(eintraege[i].Telegramm, erwartet[i].second) << eintraege[i].Name;
        EXPECT_TRUE(eintraege[i].HatSeite) << eintraege[i].Name;
    }
    EXPECT_TRUE(melder.Meldungen.empty()) << melder.Meldungen[0];
}

TEST_F(TStation, ArchiveOffOrUnwritableNeverStopsTheEvaluation)
{
    teile.Einstellungen.Archiv = false;
    auswertung->Einreihen(Depesche(Voll));
    ASSERT_TRUE(WarteBis([&] { return LogZeilen().size() == 1; }));
    EXPECT_FALSE(std::filesystem::exists(teile.Einstellungen.ArchivVerzeichnis));

    teile.Einstellungen.Archiv = true;
    dir.Schreiben("Archiv", "eine Datei, kein Verzeichnis");
    auswertung->Einreihen(Depesche(Andere));
    ASSERT_TRUE(WarteBis([&] { return LogZeilen().size() == 2; }));
    ASSERT_EQ(melder.Meldungen.size(), 1u);
    EXPECT_EQ(melder.Meldungen[0].rfind("EFCreateError: ", 0), 0u) << melder.Meldungen[0];
    EXPECT_EQ(teile.Historie.Letzte->Telegramm, Andere);
}

TEST_F(TStation, EveryFinishedAlarmGoesToTheHubAndAFailingConsumerCostsNothing)
{
    std::vector<std::shared_ptr<const TAlarm>> alarme;
    teile.Alarme.Abonnieren([&](const auto& Alarm) { alarme.push_back(Alarm); });
    teile.Alarme.Abonnieren([](const auto&) { throw EInOutError("Verbraucher kaputt"); });
    auswertung->Einreihen(Depesche(Voll));
    auswertung->ErneutEinreihen();
    auswertung->Einreihen(Depesche(Andere));
    ASSERT_TRUE(WarteBis([&] { return LogZeilen().size() == 3; }));
    ASSERT_EQ(alarme.size(), 3u);
    const TAlarm& voll = *alarme[0];
    EXPECT_TRUE(voll.Vollalarm);
    EXPECT_FALSE(voll.Erneut);
    EXPECT_EQ(voll.Depesche.Telegramm, Voll);
    EXPECT_FALSE(voll.Depesche.OnDepescheKomplett);
    ASSERT_TRUE(voll.Stichwort);
    EXPECT_EQ(voll.Stichwort->AusgangCode, "12");
    ASSERT_TRUE(voll.Ort);
    EXPECT_EQ(voll.Ort->Hydranten, u8"H2 Ecke Mühlenweg"_ansi);
    EXPECT_EQ(voll.Seite.size(), gezeigt[0].size());
    EXPECT_TRUE(
        std::filesystem::is_regular_file(teile.Einstellungen.ArchivVerzeichnis / voll.Archiv))
        << voll.Archiv;
    EXPECT_EQ(voll.Archiv.find('/'), std::string::npos);
    EXPECT_TRUE(alarme[1]->Erneut);
    EXPECT_FALSE(alarme[2]->Vollalarm);
    EXPECT_FALSE(alarme[2]->Stichwort);
    EXPECT_FALSE(alarme[2]->Ort);
    // Reported once per alarm; printed, logged and kept all the same.
    EXPECT_EQ(melder.Meldungen, std::vector<std::string>(3, "EInOutError: \"Verbraucher kaputt\""));
    EXPECT_EQ(teile.Historie.Letzte->Telegramm, Andere);
}

TEST_F(TStation, LastAlarmsAreRebuiltFromTheArchiveAfterARestart)
{
    auswertung->Einreihen(Depesche(Voll));
    auswertung->ErneutEinreihen();
    auswertung->Einreihen(Depesche(Andere));
    ASSERT_TRUE(WarteBis([&] { return LogZeilen().size() == 3; }));
    const std::string& verzeichnis = teile.Einstellungen.ArchivVerzeichnis;
    dir.Schreiben("Archiv/notiz.txt", "keine Depesche");
    const TSeitenQuellen quellen{teile.Einstellungen, teile.Tabellen.StichwortInfo.get(),
                                 teile.Tabellen.OrtInfo.get()};
    const auto vorher = TAlarm::TUhr::now() - std::chrono::hours(1);
    const auto alarme = ArchivAlarme(quellen, verzeichnis, 2, vorher);
    ASSERT_EQ(alarme.size(), 2u); // the newest two, oldest first
    EXPECT_TRUE(alarme[0]->Erneut);
    EXPECT_TRUE(alarme[0]->Vollalarm);
    EXPECT_EQ(alarme[0]->Depesche.Nummer, 4711u);
    ASSERT_TRUE(alarme[0]->Stichwort && alarme[0]->Ort);
    EXPECT_EQ(alarme[0]->Stichwort->Meldung, "Feuer mittel");
    EXPECT_EQ(alarme[0]->Ort->Hydranten, u8"H2 Ecke Mühlenweg"_ansi);
    EXPECT_FALSE(alarme[0]->Seite.isNull());
    EXPECT_LE(alarme[0]->Ausgewertet, TAlarm::TUhr::now());
    EXPECT_GT(alarme[0]->Ausgewertet, vorher);
    EXPECT_EQ(alarme[1]->Depesche.Telegramm, Andere);
    EXPECT_FALSE(alarme[1]->Vollalarm);
    EXPECT_EQ(alarme[1]->Archiv.substr(alarme[1]->Archiv.size() - 4), ".pdf");
    // Older than the display time: no page drawn again.
    const auto spaeter =
        ArchivAlarme(quellen, verzeichnis, 5, TAlarm::TUhr::now() + std::chrono::hours(1));
    ASSERT_EQ(spaeter.size(), 3u);
    EXPECT_TRUE(spaeter[0]->Seite.isNull());
}

// The output's threads never wait for one another: one thread or two print every job of a
// page with three printers and draw its screen page.
TEST_F(TStation, AnyCountOfOutputThreadsFinishesEveryJob)
{
    teile.Einstellungen.Drucker = {"0=1", "1=2", "2=1"};
    for (const int faeden : {1, 2}) {
        drucker.Auftraege.clear();
        gezeigt.clear();
        auswertung = std::make_unique<TAuswertung>(
            Teile(), melder, drucker, [this](const QImage& Bild) { gezeigt.push_back(Bild); },
            nullptr, faeden);
        Auswerten(Depesche(Voll));
        Auswerten(Depesche(Andere));
        EXPECT_EQ(drucker.Auftraege.size(), 6u) << faeden;
        EXPECT_EQ(gezeigt.size(), 2u) << faeden;
    }
    EXPECT_THROW(TAuswertung(Teile(), melder, drucker, {}, nullptr, 0), Exception);
}

// A printing system that stops answering holds nothing but its own pages: the next alarms'
// log lines and screen pages go on, and every page prints once when it answers again.
TEST_F(TStation, AStalledPrinterHoldsNothingAndPrintsEveryPageOnceLater)
{
    teile.Einstellungen.Drucker = {"0=1", "1=1"};
    teile.Einstellungen.DruckZeitgrenze = 300;
    std::mutex sperre;
    std::condition_variable weiter;
    bool steht = true;
    drucker.BeimUebergeben = [&](int Index) {
        if (Index != 1)
            return;
        std::unique_lock warten(sperre);
        weiter.wait(warten, [&] { return !steht; });
    };
    for (int i = 0; i < 3; ++i)
        auswertung->Einreihen(Depesche(Voll));
    ASSERT_TRUE(WarteBis([&] { return LogZeilen().size() == 3; }, std::chrono::seconds(5)));
    EXPECT_EQ(gezeigt.size(), 3u);
    EXPECT_EQ(drucker.Auftraege.size(), 3u); // printer 0 only
    const auto antwortetNicht =
        std::count_if(melder.Meldungen.begin(), melder.Meldungen.end(), [](const std::string& M) {
            return M.find("antwortet nicht") != std::string::npos;
        });
    EXPECT_EQ(antwortetNicht, 3) << melder.Meldungen.size(); // the hung job and the two behind
    {
        const std::lock_guard los(sperre);
        steht = false;
    }
    weiter.notify_all();
    ASSERT_TRUE(WarteBis([&] { return drucker.Auftraege.size() == 6u; }, std::chrono::seconds(20)));
    WarteBis([] { return false; }, std::chrono::milliseconds(200)); // nothing more comes
    int aufEins = 0;
    for (const auto& a : drucker.Auftraege)
        aufEins += a.Index == 1;
    EXPECT_EQ(aufEins, 3);
    EXPECT_EQ(auswertung->Nachdrucke(), 0u);
}

// A telegram of the serial line never waits behind records from the message broker that have
// not begun; those keep their order, and one that has begun is never overtaken.
TEST_F(TStation, TheLineGoesBeforeTheBrokersWaitingRecords)
{
    const auto telegramm = [](int Nummer) {
        return "Wache / Toralarm:12:35*F1*Brand*-*Dorfweg 1*-*-*Altdorf*-*-*" +
               std::to_string(Nummer) + "*--";
    };
    for (int n = 1; n <= 3; ++n)
        auswertung->Einreihen(Depesche(telegramm(n)), TAuswertung::TQuelle::Broker);
    auswertung->Einreihen(Depesche(telegramm(4)));
    auswertung->Einreihen(Depesche(telegramm(5)));
    // The latest received is the one a repetition repeats.
    auswertung->ErneutEinreihen();
    ASSERT_TRUE(WarteBis([&] { return !auswertung->Laeuft(); }));
    std::vector<std::string> erwartet;
    for (const int n : {4, 5, 1, 2, 3})
        erwartet.push_back("Depesche ausgewertet: \"" + telegramm(n) + "\"");
    erwartet.push_back(u8"Depesche nach manuellem Anstoß ERNEUT ausgewertet: \""_ansi +
                       telegramm(5) + "\"");
    EXPECT_EQ(LogZeilen(), erwartet);
}

// What a crash left: the first entry's page was handed over, the second's never begun (its
// printer did not answer). The next start prints the second only, marked, and no command.
TEST_F(TStation, TheNextStartPrintsOnlyWhatNoPrinterTook)
{
    {
        TJournal journal(teile.Einstellungen.JournalDatei);
        journal.Lesen(melder);
        TJournalAlarm alarm;
        alarm.Angenommen = std::chrono::system_clock::now() - std::chrono::minutes(1);
        alarm.Telegramm = Voll;
        const std::uint64_t id = journal.Annehmen(alarm);
        journal.BefehlGesendet(id);
        journal.JobBegonnen(id, 1, "Drucker A", std::chrono::system_clock::now());
        journal.JobUebergeben(id, 1);
        // And one older than the bound: reported, not printed.
        alarm.Angenommen = std::chrono::system_clock::now() - std::chrono::minutes(11);
        alarm.Telegramm = Andere;
        journal.Annehmen(alarm);
        ASSERT_TRUE(journal.Abwarten(std::chrono::seconds(5)));
    }
    auswertung->Wiederaufnehmen();
    ASSERT_TRUE(WarteBis([&] { return !auswertung->Laeuft(); }));
    ASSERT_EQ(drucker.Auftraege.size(), 1u);
    EXPECT_EQ(drucker.Auftraege[0].Index, 2);
    EXPECT_EQ(drucker.Auftraege[0].Titel,
              std::string("Einsatzdepesche 4711 - FW Nordstadt") + TAuswertung::NachNeustartTitel);
    EXPECT_EQ(LogZeilen().back(), "Depesche nach Neustart ausgewertet: \"" + Voll + "\"");
    EXPECT_EQ(ausgang.Lesen(8, 300), ""); // no command again
    ASSERT_FALSE(melder.Meldungen.empty());
    EXPECT_NE(melder.Meldungen[0].find(u8"älter als 10 Minuten"_ansi), std::string::npos)
        << melder.Meldungen[0];
    // Done now: a further start prints nothing.
    auswertung.reset();
    drucker.Auftraege.clear();
    auswertung = std::make_unique<TAuswertung>(Teile(), melder, drucker,
                                               TAuswertung::TSeiteZeigen(), nullptr);
    auswertung->Wiederaufnehmen();
    WarteBis([] { return false; }, std::chrono::milliseconds(200));
    EXPECT_TRUE(drucker.Auftraege.empty());
}
