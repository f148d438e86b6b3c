// The check tool's table verbs, run as a station administrator runs them.

#include "common/text.h"
#include "testhilfe.h"
#include "werkzeug.h"

#include <QProcess>
#include <algorithm>
#include <cstdlib>
#include <gtest/gtest.h>
#include <regex>
#include <sstream>

namespace {

// Fixture for running the check tool against a directory of its own: a test writes the files it
// needs into m_verzeichnis, calls Lauf and compares exit status and output. Across these tests,
// status 0 stands for a hit, 1 for no hit or for findings, and 2 for a table that is missing.
class PruefenVerben : public ::testing::Test {
protected:
    // No printer is installed: libcups finds no server at this socket. German month names,
    // so that the locale is no finding.
    void SetUp() override
    {
        // The socket path lies in the test's own directory and no test creates a file there, so
        // printers of the machine that runs the tests stay out of the result. The findings
        // expected below state that no printer is installed.
        setenv("CUPS_SERVER", (m_verzeichnis.Pfad() + "kein.sock").c_str(), 1);
        setenv("LANG", "de_DE.UTF-8", 1);
    }
    void TearDown() override { unsetenv("CUPS_SERVER"); }

    // Adds the directory option behind the verb and its arguments, so a test names just what it is
    // about. Argumente is taken by value: the pushes change a copy, and a caller may pass a const
    // vector, as the loop over the missing tables does.
    TLauf Lauf(std::vector<std::string> Argumente)
    {
        Argumente.push_back("--verzeichnis");
        Argumente.push_back(m_verzeichnis.Pfad());
        return Pruefen(Argumente);
    }
    // GoogleTest builds a new fixture object for each test, and the missing-table test relies on
    // starting with an empty directory. Within one test the files stay: a loop over cases rewrites
    // Einstellungen.ini and keeps the tables written before it.
    TTestVerzeichnis m_verzeichnis;
};

} // namespace

TEST_F(PruefenVerben, OrtFindsTheWorkedExampleWithEitherSpelling)
{
    m_verzeichnis.Schreiben("OrtInfo.txt", Fixture("ort_beispiel.txt"));
    // The same row must be found with ss and with ß, and both runs must give identical JSON, in
    // which a column without text is an empty string.
    for (const std::string strasse : {"Lange Strasse 21b", "Lange Straße 21b"}) {
        const TLauf lauf = Lauf({"ort", "Neuhof", strasse, "--json"});
        EXPECT_EQ(lauf.Status, 0) << lauf.Fehler;
        EXPECT_EQ(
            lauf.Ausgabe,
            "{\"Hinweise\": \"\", \"Anfahrt\": \"\", \"Hydranten\": \"H2 Ecke Mühlenweg\"}\n");
    }
    // Finding nothing is not a failure of the tool: status 1 lets a script tell it from a hit, and
    // the plain output says it in words.
    const TLauf leer = Lauf({"ort", "Neustadt", "Am Markt 7"});
    EXPECT_EQ(leer.Status, 1);
    EXPECT_NE(leer.Ausgabe.find("keine Angaben"), std::string::npos) << leer.Ausgabe;
}

TEST_F(PruefenVerben, OrtKeepsLineBreaksOfCombinedRowsInJson)
{
    // Two rows for the same street are merged into one answer, with their hints joined by CR LF.
    // In the JSON that break has to appear as the four characters \r\n, because a raw line break
    // inside a string would make the JSON invalid.
    m_verzeichnis.Schreiben("OrtInfo.txt", "[Neuhof]\r\nAm Markt;;A;;\r\nAm Markt;;B;;\r\n");
    const TLauf lauf = Lauf({"ort", "Neuhof", "Am Markt 1", "--json"});
    EXPECT_EQ(lauf.Status, 0);
    EXPECT_EQ(lauf.Ausgabe,
              "{\"Hinweise\": \"A\\r\\nB\", \"Anfahrt\": \"\", \"Hydranten\": \"\"}\n");
}

TEST_F(PruefenVerben, StichwortPrintsTheRowOrNull)
{
    m_verzeichnis.Schreiben("StichwortInfo.txt", Fixture("stichwort_beispiel.txt"));
    // The lookup ignores case, but the answer shows the keyword as the table spells it: f2 goes
    // in, F2 comes out.
    const TLauf f2 = Lauf({"stichwort", "f2", "--json"});
    EXPECT_EQ(f2.Status, 0) << f2.Fehler;
    EXPECT_EQ(f2.Ausgabe, "{\"Stichwort\": \"F2\", \"Meldung\": \"Feuer mittel\", "
                          "\"Ausrueckeordnung\": \"LF 1, TLF 2\", \"AusgangCode\": \"12\"}\n");
    // Without --json each column is a labelled line. The label is spelled Ausrückeordnung here,
    // while the JSON key stays Ausrueckeordnung, so a change to one must not carry over to the
    // other.
    const TLauf text = Lauf({"stichwort", "th türöffnung"});
    EXPECT_EQ(text.Status, 0);
    EXPECT_EQ(text.Ausgabe, "Stichwort: TH Türöffnung\nMeldung: Person in Not\n"
                            "Ausrückeordnung: LF 1, DLK\nAusgangCode: 26\n");
    // With --json even a miss has to print valid JSON, hence null instead of a sentence. The
    // status alone already tells a miss from a hit.
    const TLauf keins = Lauf({"stichwort", "F7", "--json"});
    EXPECT_EQ(keins.Status, 1);
    EXPECT_EQ(keins.Ausgabe, "null\n");
}

TEST_F(PruefenVerben, AMissingTableIsAnError)
{
    // The first element spells out its type, from which the type of the whole list is deduced; the
    // second can then be a bare brace list.
    for (const std::vector<std::string>& argumente :
         {std::vector<std::string>{"stichwort", "F1"}, {"ort", "Neuhof", "Am Markt"}}) {
        const TLauf lauf = Lauf(argumente);
        EXPECT_EQ(lauf.Status, 2);
        // rfind with start position 0 can match at the very beginning only, so a result of 0 means
        // "starts with". The path of the test directory is part of the prefix: the message must
        // name the file it looked for with its directory.
        EXPECT_EQ(lauf.Fehler.rfind("EInOutError: \"Die Datei \"" + m_verzeichnis.Pfad(), 0), 0u)
            << lauf.Fehler;
    }
}

TEST_F(PruefenVerben, DateienListsEveryFindingWithFileAndLine)
{
    m_verzeichnis.Schreiben("StichwortInfo.txt", Fixture("stichwort_fehler.txt"));
    m_verzeichnis.Schreiben("OrtInfo.txt", Fixture("ort_fehler.txt"));
    m_verzeichnis.Schreiben("Einstellungen.ini",
                            "[QMX]\r\nNichtWendborgZoom=12\r\n[Eingang]\r\nDataBits=9\r\n"
                            "Geraet=/dev/null\r\n[Drucker]\r\n0=0=1\r\n1=abc=0\r\n3=0=1\r\n"
                            "[Ausgang]\r\nGeraet=/dev/null\r\n");
    const TLauf lauf = Lauf({"dateien"});
    EXPECT_EQ(lauf.Status, 1);
    // Most entries are the beginning of a sentence, enough to tie a finding to its file and line.
    // The total is the strict part: 28 is the 6 settings findings listed here plus the 7 and 15
    // that referenzpruefung_tests.cpp expects from the same two fixtures, so a finding that
    // vanishes or doubles shows up even if its text is not listed.
    for (const char* erwartet : {
             "Einstellungen.ini, Zeile 2: Der Wert von NichtWendborgZoom im Abschnitt [QMX] (12) "
             "liegt nicht zwischen 0 und 9: die Karte wird mit der Zoomstufe 1 geholt.\n",
             "Einstellungen.ini, Zeile 4: Der Wert von DataBits im Abschnitt [Eingang] (9)",
             "Einstellungen.ini, Zeile 7: Der Druckereintrag \"0=1\" nennt den Drucker Nr. 0, es "
             "ist aber kein Drucker installiert: auf ihm wird nicht gedruckt.\n",
             "Einstellungen.ini, Zeile 8: Der Druckereintrag \"abc=0\" beginnt mit keiner",
             "Einstellungen.ini, Zeile 8: Der Druckereintrag \"abc=0\" hat keine Kopienzahl",
             "Einstellungen.ini, Zeile 9: Der Druckereintrag \"3\" folgt auf eine Lücke",
             "StichwortInfo.txt, Zeile 5: Das Stichwort \"f1\" steht schon in Zeile 1",
             "OrtInfo.txt, Zeile 6: Vor \"[\" oder nach \"]\" stehen Leerzeichen",
             "OrtInfo.txt, Zeile 12: Mehr als fünf Spalten",
             "28 Auffälligkeit(en) gefunden.\n",
         })
        EXPECT_NE(lauf.Ausgabe.find(erwartet), std::string::npos) << erwartet << "\n"
                                                                  << lauf.Ausgabe;
    // The JSON form carries the same findings in the same order, beginning with the settings file,
    // and gives the line as a number rather than inside the text.
    const TLauf json = Lauf({"dateien", "--json"});
    EXPECT_EQ(json.Ausgabe.rfind("{\"Befunde\": [{\"Datei\": \"Einstellungen.ini\", \"Zeile\": 2, "
                                 "\"Text\": \"Der Wert von NichtWendborgZoom",
                                 0),
              0u)
        << json.Ausgabe;
}

namespace {

// The first line of every run of dateien on files of a Windows-1252 station.
const std::string AlleWindows1252 = "Kodierung: Einstellungen.ini Windows-1252, StichwortInfo.txt "
                                    "Windows-1252, OrtInfo.txt Windows-1252";

} // namespace

TEST_F(PruefenVerben, DateienFindsNothingInTheSampleFiles)
{
    // The sample tables are read from the source tree, two levels above the test data, so an edit
    // to them that causes a finding fails here.
    const std::string daten = std::string(MELVORAD_TESTDATEN) + "/../../data/";
    m_verzeichnis.Schreiben("StichwortInfo.txt", DateiLesen(daten + "StichwortInfo.txt"));
    m_verzeichnis.Schreiben("OrtInfo.txt", DateiLesen(daten + "OrtInfo.txt"));
    m_verzeichnis.Schreiben("Einstellungen.ini", "[QMX]\r\nFeuerwehr=Neuhof\r\n[Eingang]\r\n"
                                                 "Geraet=/dev/null\r\n[Ausgang]\r\n"
                                                 "Geraet=/dev/null\r\n");
    // Only what the start-up check sees beyond the files: no printer is entered.
    const TLauf lauf = Lauf({"dateien"});
    EXPECT_EQ(lauf.Status, 1) << lauf.Ausgabe;
    // The whole output is compared, not a part of it: the line with the encodings, the one finding
    // and the count. A further finding in one of the sample tables would break the equality.
    EXPECT_EQ(lauf.Ausgabe, AlleWindows1252 +
                                "\nEinstellungen.ini: Kein Drucker eingetragen: die Alarmseite "
                                "wird nur angezeigt, nicht gedruckt.\n1 Auffälligkeit(en) "
                                "gefunden.\n");
}

// A repeated section is named at its header with the line of the first, which is the one read:
// an out-of-range value under the second header is no finding, as the program never sees it.
TEST_F(PruefenVerben, DateienNamesARepeatedSectionAndTheOneThatHolds)
{
    const std::string daten = std::string(MELVORAD_TESTDATEN) + "/../../data/";
    m_verzeichnis.Schreiben("StichwortInfo.txt", DateiLesen(daten + "StichwortInfo.txt"));
    m_verzeichnis.Schreiben("OrtInfo.txt", DateiLesen(daten + "OrtInfo.txt"));
    m_verzeichnis.Schreiben("Einstellungen.ini",
                            "[QMX]\r\nFeuerwehr=Neuhof\r\n[Eingang]\r\n"
                            "Geraet=/dev/null\r\n[Ausgang]\r\n"
                            "Geraet=/dev/null\r\n[QMX]\r\n"
                            "NichtWendborgZoom=12\r\n[qmx]\r\nFeuerwehr=X\r\n");
    const TLauf lauf = Lauf({"dateien"});
    EXPECT_EQ(lauf.Status, 1) << lauf.Ausgabe;
    for (const char* erwartet : {
             "Einstellungen.ini, Zeile 7: Der Abschnitt [QMX] steht schon in Zeile 1. Melvorad "
             "liest nur den ersten (Zeile 1); was unter diesem steht, gilt nicht. Die Schlüssel "
             "in den ersten übernehmen und diesen Abschnitt löschen.\n",
             "Einstellungen.ini, Zeile 9: Der Abschnitt [qmx] steht schon in Zeile 1.",
             "3 Auffälligkeit(en) gefunden.\n",
         })
        EXPECT_NE(lauf.Ausgabe.find(erwartet), std::string::npos) << erwartet << "\n"
                                                                  << lauf.Ausgabe;
    EXPECT_EQ(lauf.Ausgabe.find("NichtWendborgZoom"), std::string::npos) << lauf.Ausgabe;
}

// The bounds on disk: a negative value is named with what the program makes of it, and a
// margin of free space the disk cannot give (2 PB) warns, with or without a settings file.
TEST_F(PruefenVerben, DateienChecksTheBoundsOnDiskAndTheFreeSpace)
{
    // None of the tables is written here, so the output holds findings about them too; the test
    // therefore looks for its own sentences and leaves the total alone.
    m_verzeichnis.Schreiben("Einstellungen.ini", "[QMX]\r\nDebugLogMB=-1\r\nArchivTage=-30\r\n"
                                                 "MindestFreiMB=2000000000\r\n");
    const TLauf lauf = Lauf({"dateien"});
    EXPECT_EQ(lauf.Status, 1) << lauf.Ausgabe;
    // The amount of free space differs from machine to machine, so that sentence is tested in two
    // pieces, before and after the number. The margin is shown in GB with a decimal comma:
    // 2000000000 MB / 1024 = 1953125,0 GB.
    for (const std::string& erwartet : std::vector<std::string>{
             "Einstellungen.ini, Zeile 2: Der Wert von DebugLogMB im Abschnitt [QMX] (-1) ist "
             "kleiner als 0: das Programm nimmt 0: DebugLog.txt wächst ohne Grenze (Vorgabe "
             "10).\n",
             "Einstellungen.ini, Zeile 3: Der Wert von ArchivTage im Abschnitt [QMX] (-30) ist "
             "kleiner als 0: das Programm nimmt 0: das Archiv behält alle Alarme, so alt sie "
             "auch sind.\n",
             m_verzeichnis.Pfad() + ": Auf dem Datenträger des Programmverzeichnisses sind nur "
                                    "noch ",
             "frei (MindestFreiMB 1953125,0 GB): ist er voll, gehen Einträge im "
             "Ereignisprotokoll, Mitschnitt und Archiv verloren.\n",
         })
        EXPECT_NE(lauf.Ausgabe.find(erwartet), std::string::npos) << erwartet << "\n"
                                                                  << lauf.Ausgabe;
    // Without the settings file the margin of 2000000000 is gone as well, and the key must no
    // longer be mentioned.
    std::filesystem::remove(m_verzeichnis.Datei("Einstellungen.ini"));
    EXPECT_EQ(Lauf({"dateien"}).Ausgabe.find("MindestFreiMB"), std::string::npos);
}

// The station's own names: each one that can never match, or that the place table spells
// otherwise, with its line and what the program makes of it.
TEST_F(PruefenVerben, DateienChecksTheStationsOwnNames)
{
    m_verzeichnis.Schreiben("StichwortInfo.txt", "F1;Feuer;TLF;11\r\n");
    // One header can hold several places, separated by commas. Neuhof serves as the home town that
    // matches exactly, Alt-Dorf as the one that matches in another spelling only.
    m_verzeichnis.Schreiben("OrtInfo.txt", "[Neuhof, Alt-Dorf]\r\nAm Markt;;;;H1\r\n");
    const struct {
        std::string Qmx;
        std::vector<std::string> Befunde; // the lines of the findings, without the summary
    } faelle[] = {
        {"EigeneEinheit=LF 1\r\nHeimatort=Neuhof\r\nRueckspracheruf=Florian Nord\r\n", {}},
        {"EigeneEinheit=\r\nHeimatort=\r\nRueckspracheruf=  \r\n",
         {"Einstellungen.ini, Zeile 2: Der Wert von EigeneEinheit im Abschnitt [QMX] ist leer: "
          "das Programm nimmt die Vorgabe \"Wache / Toralarm\".",
          "Einstellungen.ini, Zeile 3: Der Wert von Heimatort im Abschnitt [QMX] ist leer: das "
          "Programm nimmt die Vorgabe \"Wendborg\".",
          "Einstellungen.ini, Zeile 4: Der Wert von Rueckspracheruf im Abschnitt [QMX] ist leer: "
          "das Programm nimmt die Vorgabe \"Florian Kaltenau 40\"."}},
        {"EigeneEinheit=LF*1\r\nHeimatort=Neu*hof\r\n",
         {"Einstellungen.ini, Zeile 2: Der Wert von EigeneEinheit im Abschnitt [QMX] (\"LF*1\") "
          "enthält \"*\", das im Telegramm die Felder trennt: keine Depesche passt dazu, jede "
          "bekommt nur die einfache Seite mit Rücksprache und keinen Ausgangsbefehl.",
          "Einstellungen.ini, Zeile 3: Der Wert von Heimatort im Abschnitt [QMX] (\"Neu*hof\") "
          "enthält \"*\", das im Telegramm die Felder trennt: kein Einsatzort passt dazu, jede "
          "Karte wird mit NichtWendborgZoom geholt."}},
        {"EigeneEinheit=Wache: Tor\r\n",
         {"Einstellungen.ini, Zeile 2: Der Wert von EigeneEinheit im Abschnitt [QMX] (\"Wache: "
          "Tor\") enthält \":\": das Programm liest die Alarmzeit ab dem ersten \":\" des "
          "Telegramms, aus \"Wache: Tor:12:34\" also die Alarmzeit \" Tor:\"."}},
        {"Heimatort=Wendborg\r\n",
         {"Einstellungen.ini, Zeile 2: Der Wert von Heimatort im Abschnitt [QMX] (\"Wendborg\") "
          "steht in OrtInfo.txt in keiner Ortszeile: ist er so geschrieben, wie die Leitstelle "
          "ihn sendet? Nur ein Einsatzort genau dieses Namens bekommt die Karte mit der "
          "Zoomstufe 1."}},
        {"Heimatort=Altdorf\r\n",
         {"Einstellungen.ini, Zeile 2: Der Wert von Heimatort im Abschnitt [QMX] (\"Altdorf\") "
          "steht in OrtInfo.txt als \"Alt-Dorf\": die Karte mit der Zoomstufe 1 bekommt nur ein "
          "Einsatzort, der genau \"Altdorf\" lautet, in dieser Schreibweise."}},
    };
    // The station here has its devices but no printer: that one finding stands beside them.
    const std::string keinDrucker = "Einstellungen.ini: Kein Drucker eingetragen: die Alarmseite "
                                    "wird nur angezeigt, nicht gedruckt.";
    for (const auto& fall : faelle) {
        SCOPED_TRACE(fall.Qmx);
        // Both devices are set to /dev/null in each case, so that the findings left are those
        // about the names and the one about the printer.
        m_verzeichnis.Schreiben("Einstellungen.ini", "[QMX]\r\n" + fall.Qmx +
                                                         "[Eingang]\r\nGeraet=/dev/null\r\n"
                                                         "[Ausgang]\r\nGeraet=/dev/null\r\n");
        const TLauf lauf = Lauf({"dateien"});
        std::vector<std::string> erwartet = fall.Befunde;
        // The printer finding has to be added before the size is used for the summary line below.
        erwartet.push_back(keinDrucker);
        std::vector<std::string> zeilen;
        std::istringstream ausgabe(lauf.Ausgabe);
        // getline drops the line feed, so the lines can be compared with the expected sentences
        // directly. A line feed at the end of the output adds no empty last element.
        for (std::string zeile; std::getline(ausgabe, zeile);)
            zeilen.push_back(zeile);
        // back() and pop_back() on an empty vector are undefined, so the test stops here if the
        // tool printed nothing.
        ASSERT_FALSE(zeilen.empty());
        // The count covers findings alone, so it is compared before the encoding line joins the
        // expected lines. For the case with three empty values it is 3 + 1 = 4.
        EXPECT_EQ(zeilen.back(), std::to_string(erwartet.size()) + " Auffälligkeit(en) gefunden.");
        zeilen.pop_back();
        erwartet.push_back(AlleWindows1252);
        // Both sides are sorted because the order of the findings is not the subject here.
        // Equality of the sorted lists still catches a missing, an additional or a doubled line.
        std::sort(zeilen.begin(), zeilen.end());
        std::sort(erwartet.begin(), erwartet.end());
        EXPECT_EQ(zeilen, erwartet);
        EXPECT_EQ(lauf.Status, 1);
    }
}

TEST_F(PruefenVerben, DateienSaysWhatASettingsFileThatStopsLoadingLeavesOut)
{
    m_verzeichnis.Schreiben("StichwortInfo.txt", "F1;Feuer;TLF;11\r\n");
    // An empty table is not a missing one: it is listed with an encoding, while the settings file,
    // which is not written yet, is listed as "fehlt".
    m_verzeichnis.Schreiben("OrtInfo.txt", "");
    const TLauf ohne = Lauf({"dateien"});
    EXPECT_EQ(ohne.Status, 1);
    EXPECT_EQ(ohne.Ausgabe.rfind("Kodierung: Einstellungen.ini fehlt, StichwortInfo.txt "
                                 "Windows-1252, OrtInfo.txt Windows-1252\nEinstellungen.ini: Die "
                                 "Datei fehlt: das Programm arbeitet mit den Vorgaben",
                                 0),
              0u)
        << ohne.Ausgabe;
    // Loading stops at the first range error; every finding behind it is shown all the same.
    m_verzeichnis.Schreiben("Einstellungen.ini",
                            "[Eingang]\r\nBaud=9600\r\nstopbits=70000\r\n[Ausgang]\r\n"
                            "ComNumber=-1\r\nDataBits=4\r\n[Drucker]\r\n0=7=1\r\n");
    const TLauf lauf = Lauf({"dateien"});
    EXPECT_EQ(lauf.Status, 1);
    EXPECT_EQ(
        lauf.Ausgabe,
        AlleWindows1252 +
            "\nEinstellungen.ini, Zeile 3: Der Wert von StopBits im Abschnitt [Eingang] (70000) "
            "liegt nicht zwischen 0 und 65535: das Programm meldet beim Start ERangeError: "
            "\"Fehler bei Bereichsprüfung\", liest die Datei nur bis hierher, alle späteren "
            "Werte behalten ihre Vorgaben und die Druckerliste bleibt leer.\n"
            "Einstellungen.ini, Zeile 5: Der Wert von ComNumber im Abschnitt [Ausgang] (-1) "
            "liegt ebenfalls nicht zwischen 0 und 65535: auch hier bricht das Laden ab, sobald "
            "die Stellen davor behoben sind.\n"
            "Einstellungen.ini, Zeile 6: Der Wert von DataBits im Abschnitt [Ausgang] (4) liegt "
            "nicht zwischen 5 und 8: die Ausgangsleitung lässt sich so nicht öffnen, das "
            "Programm meldet beim Start einen Fehler.\n"
            "Einstellungen.ini, Zeile 8: Der Druckereintrag \"7=1\" nennt den Drucker Nr. 7, es "
            "ist aber kein Drucker installiert: auf ihm wird nicht gedruckt.\n"
            "4 Auffälligkeit(en) gefunden.\n");
}

namespace {

// Runs a shell command line in a directory, as an administrator types it there.
int Shell(const std::string& Befehl, const std::string& Verzeichnis)
{
    // Returns the exit code of the command, or -1 if it could not be started, ran longer than a
    // minute or crashed. A caller that expects 0 therefore fails in each of these cases.
    QProcess prozess;
    prozess.setWorkingDirectory(QString::fromStdString(Verzeichnis));
    // The command is handed to the shell as one argument after -c, so its pipes, redirections and
    // quotes work as when typed.
    prozess.start("/bin/sh", {"-c", QString::fromStdString(Befehl)});
    if (!prozess.waitForFinished(60000))
        return -1;
    // After a crash the exit code has no meaning, so it is looked at after a normal exit only.
    return prozess.exitStatus() == QProcess::NormalExit ? prozess.exitCode() : -1;
}

// The command lines at the end of findings ("... mit: COMMAND").
std::vector<std::string> Befehle(const std::string& Ausgabe)
{
    std::vector<std::string> befehle;
    std::size_t anfang = 0;
    while (anfang < Ausgabe.size()) {
        const std::size_t ende = Ausgabe.find('\n', anfang);
        // If the last line has no line feed, ende is npos and the length becomes a huge number,
        // which substr cuts to the rest of the text.
        const std::string zeile = Ausgabe.substr(anfang, ende - anfang);
        // The word Programmverzeichnis marks a finding that ends in a command. The search for
        // "mit: " starts behind it, so an earlier "mit" in the sentence does no harm, and the 5
        // skips those characters themselves.
        if (const std::size_t mit = zeile.find("Programmverzeichnis"); mit != std::string::npos)
            befehle.push_back(zeile.substr(zeile.find("mit: ", mit) + 5));
        anfang = ende == std::string::npos ? Ausgabe.size() : ende + 1;
    }
    return befehle;
}

// The _ansi suffix turns the UTF-8 literal into Windows-1252 bytes, one per character. The tests
// below depend on that: the first row is 14 bytes long, CR LF follows at 14 and 15, and the second
// row starts at 16.
const std::string Stichworte = u8"F1;Müll;TLF;11\r\nF3;Feuer groß;LF;13\r\n"_ansi;
const std::string Orte = u8"[Neuhof]\r\nBrückenstraße;;Brücke;;\r\n"_ansi;

} // namespace

// A table saved as UTF-8 by an editor is read as it is and named so; one converted back with
// CR CR LF gets the command that mends it, typed in the program directory.
TEST_F(PruefenVerben, DateienNamesEachEncodingAndTheCommandThatMendsLineEnds)
{
    m_verzeichnis.Schreiben("Einstellungen.ini", "[QMX]\r\nFeuerwehr=Neuhof\r\n"
                                                 "[Eingang]\r\nGeraet=/dev/null\r\n"
                                                 "[Ausgang]\r\nGeraet=/dev/null\r\n");
    // Builds a table with mixed line ends. The first 14 bytes are row one without its CR LF, so it
    // gets a bare LF. The 20 bytes from 16 are the 19 of row two plus its CR, so with the LF added
    // it ends in CR LF. Neither this mixture nor the byte-order mark may cause a finding.
    const std::string utf8 = "\uFEFF" + AnsiZuUtf8(Stichworte.substr(0, 14)) + "\n" +
                             AnsiZuUtf8(Stichworte.substr(16, 20)) + "\n";
    m_verzeichnis.Schreiben("StichwortInfo.txt", utf8);
    std::string crcrlf = Orte;
    // The step of 3 skips the CR CR LF just made. In "[Neuhof]" the pair is found at 8, the three
    // characters then fill 8 to 10, and the search goes on at 11. A smaller step would find the CR
    // LF inside them again and never end.
    for (std::size_t i = 0; (i = crcrlf.find("\r\n", i)) != std::string::npos; i += 3)
        crcrlf.insert(i, "\r");
    m_verzeichnis.Schreiben("OrtInfo.txt", crcrlf);
    const TLauf lauf = Lauf({"dateien"});
    EXPECT_EQ(lauf.Status, 1);
    const std::vector<std::string> befehle = Befehle(lauf.Ausgabe);
    // Exactly one command is expected, the one for OrtInfo.txt; the table in UTF-8 needs no
    // repair. The test must stop if there is none, as befehle[0] is run next.
    ASSERT_EQ(befehle.size(), 1u) << lauf.Ausgabe;
    EXPECT_EQ(Shell(befehle[0], m_verzeichnis.Pfad()), 0) << befehle[0];
    const TLauf danach = Lauf({"dateien"}); // only the station's missing printer is left
    EXPECT_EQ(danach.Ausgabe, "Kodierung: Einstellungen.ini Windows-1252, StichwortInfo.txt UTF-8 "
                              "mit Byte-Order-Mark, OrtInfo.txt Windows-1252\n"
                              "Einstellungen.ini: Kein Drucker eingetragen: die Alarmseite "
                              "wird nur angezeigt, nicht gedruckt.\n1 Auffälligkeit(en) "
                              "gefunden.\n");
    // Neither the check nor the repair may touch the UTF-8 table: it still has its byte-order mark
    // and its mixed line ends. The mended table must equal the original byte for byte.
    EXPECT_EQ(m_verzeichnis.Lesen("StichwortInfo.txt"), utf8);
    EXPECT_EQ(m_verzeichnis.Lesen("OrtInfo.txt"), Orte);
}

namespace {

// Every command in a code block of the handbook and the README that converts with iconv or
// sed, as it stands there: continued lines joined, a prompt "$ " dropped, and of a quoted
// finding the command after its "mit: ".
std::vector<std::string> Rezepte(const std::string& Text)
{
    // Matches iconv or sed as a command word, at the start or after a blank or a pipe, followed by
    // an option or a quoted script. "LC_ALL=C sed -i" counts because of the blank before sed; a
    // name that merely contains sed does not.
    static const std::regex konvertiert(R"((^|[ |])(iconv|sed) ['-])");
    std::vector<std::string> rezepte;
    std::istringstream zeilen(Text);
    // Each line that starts with three backticks flips this flag, so an opening fence may also
    // carry a language name. Text outside the blocks is ignored even if it mentions iconv.
    bool imBlock = false;
    std::string zeile, befehl;
    while (std::getline(zeilen, zeile)) {
        const std::string rein = Trim(zeile);
        if (rein.starts_with("```")) {
            imBlock = !imBlock;
            continue;
        }
        if (!imBlock || rein.starts_with("#"))
            continue;
        befehl += rein.starts_with("$ ") ? rein.substr(2) : rein;
        // The backslash is removed and befehl is kept for the next line. Lines are joined without
        // an extra blank, so the one before the backslash separates the words: "iconv -f X \" and
        // "-t Y" become "iconv -f X -t Y".
        if (!befehl.empty() && befehl.back() == '\\') {
            befehl.pop_back();
            continue;
        }
        // Done after the joining, so that it also works for a quoted finding that spans several
        // lines. The 6 is the length of " mit: ".
        if (const std::size_t mit = befehl.find(" mit: "); mit != std::string::npos)
            befehl = befehl.substr(mit + 6);
        if (std::regex_search(befehl, konvertiert))
            rezepte.push_back(befehl);
        // A finished line is dropped whether it was a recipe or not, or it would run into the next
        // command.
        befehl.clear();
    }
    return rezepte;
}

std::string Ersetzt(std::string Text, const std::string& Alt, const std::string& Neu)
{
    // The search goes on behind the inserted text, so Neu may contain Alt: a bare program name can
    // be replaced by a path that ends in it. With an empty Neu the step is 0, and the search
    // resumes where the rest has moved up. Alt must not be empty.
    for (std::size_t i = 0; (i = Text.find(Alt, i)) != std::string::npos; i += Neu.size())
        Text.replace(i, Alt.size(), Neu);
    return Text;
}

} // namespace

// Each conversion the handbook and the README show, run as it stands there in a C locale: a
// table goes to UTF-8 and back unchanged, comes back as Windows-1252 with CR LF whatever line
// ends and byte-order mark the editor left, a CR CR LF is mended, a log is read, a telegram
// typed in UTF-8 reaches the check tool in Windows-1252. A recipe no case knows fails.
TEST_F(PruefenVerben, EveryConversionRecipeOfTheHandbookDoesWhatItSays)
{
    const std::string quellen = std::string(MELVORAD_TESTDATEN) + "/../../";
    std::vector<std::string> rezepte = Rezepte(DateiLesen(quellen + "docs/handbuch.md"));
    for (const std::string& r : Rezepte(DateiLesen(quellen + "README.md")))
        rezepte.push_back(r);
    const std::string utf8 = AnsiZuUtf8(Stichworte);
    const std::string lf = Ersetzt(utf8, "\r", "");
    // The telegram ends in a NUL. It is added as a single character, because a NUL inside a plain
    // literal would end the text when it is turned into a string.
    const std::string telegramm =
        std::string(u8"Wache / Toralarm:12:34*B 2*Brand*Schule*Hauptstraße 5*Schule*1-19*Nordstadt*"
                    u8"Meier*ZO 7*4711*SR"_ansi) +
        '\0';
    // The long build path is first cut down to the bare name, then the bare name is replaced by
    // the program under test, so both ways of writing it end up the same. In one step, the
    // directory part would be left standing in front of the inserted path.
    const auto lauf = [&](const std::string& Befehl) {
        const std::string befehl =
            Ersetzt(Ersetzt(Befehl, "build/tools/pruefen/melvorad-pruefen", "melvorad-pruefen"),
                    "melvorad-pruefen", PRUEFEN_PROGRAMM);
        return Shell("export LC_ALL=C; " + befehl, m_verzeichnis.Pfad());
    };
    std::string zurueck; // the way back from UTF-8, run after the way there
    for (const std::string& rezept : rezepte) {
        SCOPED_TRACE(rezept);
        if (rezept.ends_with("> StichwortInfo.txt") ||
            rezept.ends_with("&& mv StichwortInfo.txt.neu StichwortInfo.txt")) {
            // A recipe either converts a separate UTF-8 copy back or works on the table itself.
            // The input has to be written to the file that the recipe reads.
            const std::string quelle = rezept.find("stichworte-utf8.txt") != std::string::npos
                                           ? "stichworte-utf8.txt"
                                           : "StichwortInfo.txt";
            // Four ways an editor may save the text: LF or CR LF, each with and without a
            // byte-order mark. All must give the same Windows-1252 table.
            for (const std::string& eingabe : {lf, utf8, "\uFEFF" + utf8, "\uFEFF" + lf}) {
                m_verzeichnis.Schreiben(quelle, eingabe);
                ASSERT_EQ(lauf(rezept), 0);
                EXPECT_EQ(m_verzeichnis.Lesen("StichwortInfo.txt"), Stichworte)
                    << testing::PrintToString(eingabe);
            }
            if (quelle == "stichworte-utf8.txt")
                zurueck = rezept;
        } else if (rezept.ends_with("StichwortInfo.txt > stichworte-utf8.txt")) {
            m_verzeichnis.Schreiben("StichwortInfo.txt", Stichworte);
            ASSERT_EQ(lauf(rezept), 0);
            EXPECT_EQ(m_verzeichnis.Lesen("stichworte-utf8.txt"), utf8);
        } else if (rezept.starts_with("LC_ALL=C sed -i 's/\\r*$/\\r/' ")) {
            // The expression replaces however many CRs end a line by exactly one, so two, one or
            // none all become CR LF. Running it on a table that is already in order must change
            // nothing.
            for (const std::string& eingabe : {Ersetzt(Stichworte, "\r\n", "\r\r\n"), Stichworte,
                                               Ersetzt(Stichworte, "\r", "")}) {
                m_verzeichnis.Schreiben("StichwortInfo.txt", eingabe);
                ASSERT_EQ(lauf(rezept), 0);
                EXPECT_EQ(m_verzeichnis.Lesen("StichwortInfo.txt"), Stichworte)
                    << testing::PrintToString(eingabe);
            }
        } else if (rezept.find("FehlerLog.txt | tail") != std::string::npos) {
            m_verzeichnis.Schreiben("FehlerLog.txt", u8"2026-12-22T05:35:34 Depesche ausgewertet: "
                                                     u8"\"Straße\"\r\n"_ansi);
            // The recipe names places of an installed station; without those directories it reads
            // the log from the test directory. Shell returns the exit code alone, so the text is
            // caught in a file.
            ASSERT_EQ(lauf(Ersetzt(Ersetzt(rezept, "/opt/melvorad/bin/", ""),
                                   "~/.local/share/melvorad/", "") +
                           " > gelesen.txt"),
                      0);
            EXPECT_EQ(m_verzeichnis.Lesen("gelesen.txt"),
                      "2026-12-22T05:35:34 Depesche ausgewertet: \"Straße\"\r\n");
        } else if (rezept.starts_with("printf 'Wache / Toralarm:12:34*B 2") &&
                   rezept.ends_with("> probe.txt")) {
            ASSERT_EQ(lauf(rezept), 0);
            EXPECT_EQ(m_verzeichnis.Lesen("probe.txt"), telegramm);
        } else if (rezept.starts_with("printf 'Wache / Toralarm:12:34*B 2") &&
                   rezept.find("melvorad-pruefen telegramm") != std::string::npos) {
            ASSERT_EQ(lauf(rezept + " > zerlegt.txt"), 0);
            EXPECT_NE(m_verzeichnis.Lesen("zerlegt.txt").find("Hauptstraße 5"), std::string::npos);
        } else {
            // A new recipe in the documents lands here until it gets a branch of its own that runs
            // it.
            ADD_FAILURE() << "Kein Fall prüft dieses Rezept";
        }
    }
    // There and back without an edit, where a recipe still converts a table: the very same file.
    if (!zurueck.empty()) {
        // Runs after the loop because the two directions may stand in the documents in either
        // order. The way there produces stichworte-utf8.txt, which the way back then needs.
        m_verzeichnis.Schreiben("StichwortInfo.txt", Stichworte);
        for (const std::string& rezept : rezepte)
            if (rezept.ends_with("StichwortInfo.txt > stichworte-utf8.txt")) {
                ASSERT_EQ(lauf(rezept), 0);
            }
        ASSERT_EQ(lauf(zurueck), 0);
        EXPECT_EQ(m_verzeichnis.Lesen("StichwortInfo.txt"), Stichworte);
    }
    // If the blocks were no longer recognised, the loop would have nothing to check and the test
    // would pass. The lower bound prevents that.
    EXPECT_GE(rezepte.size(), 4u); // line ends, the log, a telegram typed in UTF-8
}

// The keys beyond the dialog's: a value the program cannot use is a finding that says what
// the program does with it; sensible values give none.
TEST_F(PruefenVerben, DateienKnowsTheKeysBeyondTheDialog)
{
    // The values sit on both sides of a limit where there is one: Nachsendefrist 0 is accepted
    // while -5 and 1,5 are not. DruckZeitgrenze has two findings, one for a number that is too
    // short and one for text, where the program takes 10000 ms. The last case shows that OSM and
    // VOLLBILD are accepted in capitals.
    const struct {
        std::string Ini;
        std::string Befund; // a piece of the finding; empty for none about these keys
    } faelle[] = {
        {"[Eingang]\r\nTelegrammPause=20\r\n", "TelegrammPause im Abschnitt [Eingang] (20)"},
        {"[Ausgang]\r\nNachsendefrist=-5\r\n",
         "Nachsendefrist im Abschnitt [Ausgang] \"-5\" ist keine ganze Zahl ab 0"},
        {"[Ausgang]\r\nNachsendefrist=1,5\r\n", "Nachsendefrist im Abschnitt [Ausgang] \"1,5\""},
        {"[QMX]\r\nKartendienst=bing\r\n", "weder \"google\" noch \"osm\""},
        {"[QMX]\r\nKartendienst=osm\r\n", "Kartendienst=osm ohne OsmKontakt"},
        {"[QMX]\r\nFenster=gross\r\n", "weder \"maximiert\" noch \"vollbild\""},
        {"[QMX]\r\nDruckZeitgrenze=500\r\n", "kürzer als 2000 ms"},
        {"[QMX]\r\nDruckZeitgrenze=bald\r\n", "keine Zahl über 0: das Programm nimmt 10000 ms"},
        {"[QMX]\r\nDruckZeitgrenze=10000\r\nJournalMinuten=10\r\n", ""},
        {"[QMX]\r\nJournalMinuten=0\r\n", "keine Seite nachgedruckt"},
        {"[QMX]\r\nJournalMinuten=-3\r\n", "keine Zahl ab 0"},
        {"[Monitor]\r\nPort=8080\r\nZugang=kurz\r\n", "kürzer als 16 Zeichen"},
        {"[Monitor]\r\nPort=8080\r\nAdresse=0.0.0.0\r\n", "Ohne Zugang"},
        // Loopback addresses besides 127.0.0.1 that the monitor accepts without a token.
        {"[Monitor]\r\nPort=8080\r\nAdresse=::1\r\n", ""},
        {"[Monitor]\r\nPort=8080\r\nAdresse=127.0.0.2\r\n", ""},
        {"[Monitor]\r\nPort=70000\r\nZugang=wache-nordstadt-3f9a7c21\r\n",
         "Port im Abschnitt [Monitor]"},
        {"[QMX]\r\nKartendienst=OSM\r\nOsmKontakt=wache@example.org\r\nFenster=VOLLBILD\r\n"
         "[Monitor]\r\nPort=8080\r\n"
         "Zugang=wache-nordstadt-3f9a7c21\r\n[Eingang]\r\nTelegrammPause=0\r\n"
         "[Ausgang]\r\nNachsendefrist=0\r\n",
         ""},
    };
    for (const auto& fall : faelle) {
        SCOPED_TRACE(fall.Ini);
        // The file holds just the lines of the case, so the tool also reports absent tables and
        // devices. That is why single pieces are looked for, and why neither status nor count is
        // tested.
        m_verzeichnis.Schreiben("Einstellungen.ini", fall.Ini);
        const TLauf lauf = Lauf({"dateien"});
        if (fall.Befund.empty()) {
            // A case without a finding must not mention any of these names. The section is
            // searched for with its brackets, as a finding writes it.
            for (const char* schluessel :
                 {"TelegrammPause", "Nachsendefrist", "Kartendienst", "[Monitor]",
                  "DruckZeitgrenze", "JournalMinuten", "Fenster"})
                EXPECT_EQ(lauf.Ausgabe.find(schluessel), std::string::npos) << lauf.Ausgabe;
        } else {
            EXPECT_NE(lauf.Ausgabe.find(fall.Befund), std::string::npos) << lauf.Ausgabe;
        }
    }
}
