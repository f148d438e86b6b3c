// The reference tables changed on disk while alarms arrive, on the real program: the alarm in
// flight keeps the tables it started with, the next one uses the new ones, and a broken new
// table keeps the one in use, each with its report.

#include "common/text.h"
#include "stoerung.h"
#include "tstation.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

std::string Ersetzt(std::string Text, const std::string& Alt, const std::string& Neu)
{
    const std::size_t stelle = Text.find(Alt);
    EXPECT_NE(stelle, std::string::npos) << Alt;
    return stelle == std::string::npos ? Text : Text.replace(stelle, Alt.size(), Neu);
}

// The page of the job, as CUPS spooled it (UTF-8).
bool SeiteZeigt(const TStation& Station, int Id, const char* Text)
{
    return Station.Seitentext(Id).find(Text) != std::string::npos;
}

} // namespace

TEST(Tabellen, NeuGelesenZwischenDenAlarmen)
{
    TStation station({.KarteVerzoegerung = 1000ms});
    VORAUSSETZUNG(station.Mangel());
    TMitschnitt ausgang(station.Ausgang);
    const auto programm = station.Starten();
    ASSERT_TRUE(programm);

    // The first alarm is fetching its map when both tables change.
    station.Eingang.Schreiben(Volldepesche(1) + '\0');
    ASSERT_TRUE(WarteBis([&] { return ausgang.Bytes() == BefehlF1; }, 5s));
    const std::string stichworte = Ersetzt(station.Verzeichnis.Lesen("StichwortInfo.txt"),
                                           "TLF 2;11", "TLF 2, neue Tabelle;19");
    station.Verzeichnis.Schreiben("StichwortInfo.txt", stichworte);
    station.Verzeichnis.Schreiben("OrtInfo.txt", Ersetzt(station.Verzeichnis.Lesen("OrtInfo.txt"),
                                                         u8"1-29;;Von Süden"_ansi,
                                                         u8"1-29;Neuer Hinweis;Von Süden"_ansi));
    const std::string stichwortNeu = u8"Stichworttabelle neu gelesen: 21 Stichwörter"_ansi;
    const std::string ortNeu = u8"Ortstabelle neu gelesen: 4 Orte, 11 Straßenzeilen"_ansi;
    ASSERT_TRUE(WarteAufMeldung(station, ortNeu)) << Zustand(station, *programm);
    EXPECT_EQ(station.Meldungen(),
              (std::vector<std::string>{Ausgewertet(Volldepesche(1)), stichwortNeu, ortNeu}));
    ASSERT_TRUE(station.Cupsd->WarteAufErledigt(2, 20s));
    EXPECT_TRUE(SeiteZeigt(station, 1, "TLF 2")) << station.Seitentext(1);
    EXPECT_FALSE(SeiteZeigt(station, 1, "neue Tabelle")) << station.Seitentext(1);
    EXPECT_FALSE(SeiteZeigt(station, 1, "Neuer Hinweis")) << station.Seitentext(1);

    // The next alarm has the new tables: the new code goes out, the page shows the new rows.
    station.Eingang.Schreiben(Volldepesche(2) + '\0');
    ASSERT_TRUE(WarteAufMeldung(station, Ausgewertet(Volldepesche(2))));
    EXPECT_EQ(ausgang.Bytes(), BefehlF1 + "@010019\r");
    ASSERT_TRUE(station.Cupsd->WarteAufErledigt(4, 20s));
    const int id = station.Cupsd->Auftraege()[2].Id;
    EXPECT_TRUE(SeiteZeigt(station, id, "TLF 2, neue Tabelle")) << station.Seitentext(id);
    EXPECT_TRUE(SeiteZeigt(station, id, "Neuer Hinweis")) << station.Seitentext(id);

    // An emptied keyword table is no table: the one in use stays, and says so.
    station.Verzeichnis.Schreiben("StichwortInfo.txt", "");
    ASSERT_TRUE(WarteAufMeldung(station,
                                u8"Stichworttabelle nicht neu gelesen: die Datei enthält kein "
                                u8"Stichwort; es gilt weiter die bisherige (21 Stichwörter)."_ansi))
        << Zustand(station, *programm);
    station.Eingang.Schreiben(Volldepesche(3) + '\0');
    ASSERT_TRUE(WarteAufMeldung(station, Ausgewertet(Volldepesche(3))));
    EXPECT_EQ(ausgang.Bytes(), BefehlF1 + "@010019\r" + "@010019\r");
}

// Settings and tables saved by a Linux editor in UTF-8: the own unit "Wache Süd" matches the
// line's Windows-1252 telegram, so the command goes out and the page carries the table's
// texts; the title names the brigade as written.
TEST(Tabellen, Utf8DateienGebenDenBefehlDerEigenenEinheit)
{
    TStation station(
        {.QmxZusatz = u8"EigeneEinheit=Wache Süd\r\n"_ansi, .Feuerwehr = u8"Süderwald"_ansi});
    VORAUSSETZUNG(station.Mangel());
    for (const char* datei : {"Einstellungen.ini", "StichwortInfo.txt", "OrtInfo.txt"})
        station.Verzeichnis.Schreiben(datei, AnsiZuUtf8(station.Verzeichnis.Lesen(datei)));
    TMitschnitt ausgang(station.Ausgang);
    const auto programm = station.Starten();
    ASSERT_TRUE(programm);
    const std::string telegramm = Ersetzt(Volldepesche(7), "Wache / Toralarm", u8"Wache Süd"_ansi);
    station.Eingang.Schreiben(telegramm + '\0');
    ASSERT_TRUE(WarteAufMeldung(station, Ausgewertet(telegramm))) << Zustand(station, *programm);
    EXPECT_TRUE(WarteBis([&] { return ausgang.Bytes() == BefehlF1; }, 5s)) << ausgang.Bytes();
    EXPECT_EQ(station.Meldungen(), std::vector<std::string>{Ausgewertet(telegramm)});
    ASSERT_TRUE(station.Cupsd->WarteAufErledigt(2, 20s));
    const auto auftraege = station.Cupsd->Auftraege();
    ASSERT_FALSE(auftraege.empty());
    EXPECT_EQ(auftraege[0].Name, "Einsatzdepesche 7 - FW Süderwald");
    EXPECT_TRUE(SeiteZeigt(station, auftraege[0].Id, "Straße"))
        << station.Seitentext(auftraege[0].Id);
}
