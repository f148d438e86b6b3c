/*
 * Runs melvorad-pruefen through Pruefen() with the verbs "telegramm" and "archiv" and compares its
 * exit status, standard output and standard error with fixed texts. Tests that depend on settings
 * or on kept alarms first write them into a TTestVerzeichnis and pass its path with --verzeichnis.
 * Input and archive files are mostly Windows-1252, made with _ansi, while the output is compared
 * as UTF-8. ASSERT_EQ on the status mostly comes first and prints standard error, so a failed run
 * shows its reason instead of a text mismatch.
 */
#include "common/text.h"
#include "testhilfe.h"
#include "werkzeug.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace {
// The fields are told apart by position between the asterisks: the first holds unit and time, the
// eleventh the number 4711, the twelfth the SR that makes "Sonderrechte" true. As Windows-1252 the
// ß is one byte, so a comparison with output has to go through AnsiZuUtf8.
const std::string Beispiel = u8"Wache / Toralarm:12:34*B 2*Brand*Schule*Hauptstraße 5*"
                             u8"Schule*1-19*Nordstadt*Meier*ZO 7*4711*SR"_ansi;
}

TEST(PruefenTelegramm, JsonHoldsEveryFieldInUtf8)
{
    // Adding '\0' as a char keeps it in the std::string. The telegram ends at this NUL, so
    // "danach" must not turn up in any field.
    const TLauf lauf = Pruefen({"telegramm", "--json"}, Beispiel + '\0' + "danach");
    ASSERT_EQ(lauf.Status, 0) << lauf.Fehler;
    // Each fragment is looked up on its own, so the order of the keys is not fixed here. Number
    // and flag are expected without quotes, and "Zeitpunkt" is compared only up to "20", since the
    // rest changes with every run.
    for (const char* teil :
         {"\"Einheit\": \"Wache / Toralarm\"", "\"Nummer\": 4711", "\"Stichwort\": \"B 2\"",
          "\"Hilfesuchender\": \"Meier\"", "\"Segment\": \"1-19\"", "\"Gebaeudeart\": \"Schule\"",
          "\"ZoObjekt\": \"ZO 7\"", "\"Strasse\": \"Hauptstraße 5\"", "\"Alarmzeit\": \"12:34\"",
          "\"Einsatzobjekt\": \"Schule\"", "\"Sachverhalt\": \"Brand\"", "\"Ort\": \"Nordstadt\"",
          "\"Sonderrechte\": true", "\"Zeitpunkt\": \"20"})
        EXPECT_NE(lauf.Ausgabe.find(teil), std::string::npos) << teil << "\n" << lauf.Ausgabe;
    const std::string utf8 = AnsiZuUtf8(Beispiel);
    // The quote right behind the text proves that the telegram stopped at the NUL.
    EXPECT_NE(lauf.Ausgabe.find("\"Telegramm\": \"" + utf8 + "\""), std::string::npos);
    EXPECT_NE(lauf.Ausgabe.find("\"AlsText\": \"" + utf8 + "\""), std::string::npos);
}

TEST(PruefenTelegramm, WithoutNulTheWholeInputIsOneTelegram)
{
    // Only the first colon ends the unit, so "X:08:00" gives the unit X. The fields after F1 are
    // absent, which is no error: the run ends with 0 and the missing SR reads as "nein".
    const TLauf lauf = Pruefen({"telegramm"}, "X:08:00*F1");
    ASSERT_EQ(lauf.Status, 0) << lauf.Fehler;
    EXPECT_NE(lauf.Ausgabe.find("Einheit: X\n"), std::string::npos) << lauf.Ausgabe;
    EXPECT_NE(lauf.Ausgabe.find("Sonderrechte: nein\n"), std::string::npos);
}

TEST(PruefenTelegramm, ThePlainTextNamesTheFieldsInGerman)
{
    const TLauf lauf = Pruefen({"telegramm"}, Beispiel);
    ASSERT_EQ(lauf.Status, 0) << lauf.Fehler;
    // The leading line break and the joined lines fix both the order and that nothing stands
    // between them. The labels carry umlauts and ß here, where the JSON keys are spelled
    // "Gebaeudeart" and "Strasse".
    EXPECT_NE(lauf.Ausgabe.find("\nSegment: 1-19\nGebäudeart: Schule\nZoObjekt: ZO 7\n"
                                "Straße: Hauptstraße 5\n"),
              std::string::npos)
        << lauf.Ausgabe;
}

// Which page the telegram gets at this station: the alarm page only for its own unit.
TEST(PruefenTelegramm, SaysWhichPageTheStationMakesOfIt)
{
    TTestVerzeichnis dir;
    // Everything from the first colon on, ":12:34*B 2*...", so that "LF 2" + rest is the same
    // telegram for another unit.
    const std::string rest = Beispiel.substr(Beispiel.find(':'));
    const struct {
        const char* Ini; // null: no settings file
        std::string Telegramm;
        const char* Seite;
        const char* Json;
    } faelle[] = {
        {nullptr, Beispiel, "Seite: Alarmseite (eigene Einheit)\n", "\"Alarmseite\": true"},
        {nullptr, "LF 2" + rest,
         "Seite: einfache Seite mit Rücksprache (die eigene Einheit ist \"Wache / Toralarm\")\n",
         "\"Alarmseite\": false"},
        {"[QMX]\r\nEigeneEinheit=LF 2\r\n", "LF 2" + rest, "Seite: Alarmseite (eigene Einheit)\n",
         "\"Alarmseite\": true"},
        {"[QMX]\r\nEigeneEinheit=LF 2\r\n", Beispiel,
         "Seite: einfache Seite mit Rücksprache (die eigene Einheit ist \"LF 2\")\n",
         "\"Alarmseite\": false"},
    };
    // The cases share one directory and no step deletes the settings file, so those without one
    // have to stay in front. They show that the own unit is "Wache / Toralarm" when no file names
    // another.
    for (const auto& fall : faelle) {
        SCOPED_TRACE(fall.Telegramm);
        if (fall.Ini)
            dir.Schreiben("Einstellungen.ini", fall.Ini);
        const TLauf text = Pruefen({"telegramm", "--verzeichnis", dir.Pfad()}, fall.Telegramm);
        ASSERT_EQ(text.Status, 0) << text.Fehler;
        // ends_with also fixes the place: the page is the last line of the plain text.
        EXPECT_TRUE(text.Ausgabe.ends_with(fall.Seite)) << text.Ausgabe;
        const TLauf json =
            Pruefen({"telegramm", "--json", "--verzeichnis", dir.Pfad()}, fall.Telegramm);
        EXPECT_NE(json.Ausgabe.find(fall.Json), std::string::npos) << json.Ausgabe;
    }
}

TEST(PruefenTelegramm, ParseErrorIsReportedWithExitTwo)
{
    // The -5 stands in the eleventh field, where Beispiel has 4711; a negative number is out of
    // range there. The letters a to h only fill the eight fields between.
    const TLauf lauf = Pruefen({"telegramm"}, "X:08:00*F1*a*b*c*d*e*f*g*h*-5*SR");
    EXPECT_EQ(lauf.Status, 2);
    EXPECT_EQ(lauf.Fehler, "ERangeError: \"Fehler bei Bereichsprüfung\" in Telegramm "
                           "\"X:08:00*F1*a*b*c*d*e*f*g*h*-5*SR\"\n");
    // Empty input is an error too, not an empty telegram.
    EXPECT_EQ(Pruefen({"telegramm"}, "").Status, 2);
}

TEST(PruefenArchiv, ListsTheKeptAlarmsOldestFirst)
{
    TTestVerzeichnis dir;
    std::filesystem::create_directory(dir.Datei("Archiv"));
    // The newer alarm is written first, so that the expected order cannot come from the order of
    // creation. The PDF of the same name is no entry of its own; it only takes "(ohne Seite)" away
    // from its alarm.
    dir.Schreiben("Archiv/2026-05-17_14-32-05_Nr12.txt", "W:1*B");
    dir.Schreiben("Archiv/2026-05-17_14-32-05_Nr12.pdf", "%PDF-");
    dir.Schreiben("Archiv/2026-01-02_03-04-05_Nr7.txt", u8"X:2*Straße"_ansi);
    const TLauf lauf = Pruefen({"archiv", "--verzeichnis", dir.Pfad()});
    ASSERT_EQ(lauf.Status, 0) << lauf.Fehler;
    EXPECT_EQ(lauf.Ausgabe, "2026-01-02_03-04-05_Nr7  X:2*Straße  (ohne Seite)\n"
                            "2026-05-17_14-32-05_Nr12  W:1*B\n");
    EXPECT_EQ(Pruefen({"archiv", "--json", "--verzeichnis", dir.Pfad()}).Ausgabe,
              "[{\"Name\": \"2026-01-02_03-04-05_Nr7\", \"Telegramm\": \"X:2*Straße\", \"Seite\": "
              "false}, {\"Name\": \"2026-05-17_14-32-05_Nr12\", \"Telegramm\": \"W:1*B\", "
              "\"Seite\": true}]\n");
}

// Alarms of one second that share a name are told apart by a counter, and listed in order.
TEST(PruefenArchiv, ListsEveryAlarmOfOneSecondInOrder)
{
    TTestVerzeichnis dir;
    std::filesystem::create_directory(dir.Datei("Archiv"));
    const std::string basis = "Archiv/2026-05-17_14-32-05_Nr12";
    // Created out of order on purpose. The counter has to be compared as a number, since as text
    // "-10" would come before "-2"; "_hand" is no counter and comes last. Each telegram repeats
    // its suffix, which ties every listed name to its own content.
    for (const char* zusatz : {"-10", "", "-2", "_hand", "-9"})
        dir.Schreiben(basis + zusatz + ".txt", std::string("W:1*B") + zusatz);
    const TLauf lauf = Pruefen({"archiv", "--verzeichnis", dir.Pfad()});
    ASSERT_EQ(lauf.Status, 0) << lauf.Fehler;
    EXPECT_EQ(lauf.Ausgabe, "2026-05-17_14-32-05_Nr12  W:1*B  (ohne Seite)\n"
                            "2026-05-17_14-32-05_Nr12-2  W:1*B-2  (ohne Seite)\n"
                            "2026-05-17_14-32-05_Nr12-9  W:1*B-9  (ohne Seite)\n"
                            "2026-05-17_14-32-05_Nr12-10  W:1*B-10  (ohne Seite)\n"
                            "2026-05-17_14-32-05_Nr12_hand  W:1*B_hand  (ohne Seite)\n");
}

// Typed in a UTF-8 terminal, or from a Windows-1252 file: the same telegram; with the settings
// saved as UTF-8, "Wache Süd" is the own unit either way. "seite" reads a telegram file by the
// same rule, and a character Windows-1252 lacks is named with its line and column.
TEST(PruefenTelegramm, Utf8OrWindows1252GiveTheSameTelegram)
{
    TTestVerzeichnis dir;
    dir.Schreiben("Einstellungen.ini", "[QMX]\r\nEigeneEinheit=Wache Süd\r\n");
    const std::string ansi = u8"Wache Süd:12:34*B 2*Brand*Schule*Hauptstraße 5*Schule*1-19*"
                             u8"Nordstadt*Meier*ZO 7*4711*SR"_ansi;
    // The third input starts with a byte order mark. If it stayed in the text, the unit would no
    // longer equal the "Wache Süd" of the settings and the page line below would differ.
    for (const std::string& eingabe : {ansi, AnsiZuUtf8(ansi), "\uFEFF" + AnsiZuUtf8(ansi)}) {
        const TLauf lauf = Pruefen({"telegramm", "--verzeichnis", dir.Pfad()}, eingabe);
        ASSERT_EQ(lauf.Status, 0) << lauf.Fehler;
        EXPECT_NE(lauf.Ausgabe.find("Einheit: Wache Süd\n"), std::string::npos) << lauf.Ausgabe;
        EXPECT_TRUE(lauf.Ausgabe.ends_with("Seite: Alarmseite (eigene Einheit)\n")) << lauf.Ausgabe;
        EXPECT_EQ(lauf.Fehler, "");
    }
    const TLauf fremd = Pruefen({"telegramm", "--verzeichnis", dir.Pfad()},
                                "Wache Süd:12:34*B 2*a ≥ b*Schule*Hauptstraße 5");
    EXPECT_NE(fremd.Ausgabe.find("Sachverhalt: a ? b\n"), std::string::npos) << fremd.Ausgabe;
    // The place counts characters, not bytes: "Wache Süd:12:34*" takes 16, "B 2*" brings it to 20,
    // then "a" and a space make 22, so the sign is the 23rd. In UTF-8 bytes it would be the 24th,
    // because of the ü.
    EXPECT_EQ(fremd.Fehler, "Eingabe, Zeile 1: An Zeichen 23 steht U+2265, das Windows-1252 "
                            "nicht kennt; das Programm liest dort \"?\".\n");
}
