// The check tool's page verbs as a station administrator runs them: seite writes the page of
// a telegram file, testdruck prints a test page on the configured printers of a private cupsd.

#include "common/text.h"
#include "common/zeit.h"
#include "testhilfe.h"
#include "tprivatercupsd.h"

#include <QImage>
#include <cstdlib>
#include <gtest/gtest.h>
#include <regex>

namespace {

// The folder comes from MELVORAD_TESTDATA. When that is not set, the path is relative, so the test
// must then be started from the directory that holds tests/data.
std::string Daten(const std::string& Name)
{
    const char* daten = std::getenv("MELVORAD_TESTDATA");
    return std::string(daten ? daten : "tests/data") + "/" + Name;
}

// The Windows-1252 settings file of a station with a brigade name and a printer list.
void EinstellungenSchreiben(const TTestVerzeichnis& V, const std::string& Drucker = {})
{
    V.Schreiben("Einstellungen.ini",
                Utf8ZuAnsi("[QMX]\r\nFeuerwehr=Nordstadt-Süd\r\n[Drucker]\r\n" + Drucker));
}

// The words of a PDF's first page set in type taller than Mm millimetres.
std::vector<std::string> GrosseWoerter(const std::string& Pdf, double Mm)
{
    // With -bbox, pdftotext gives each word with its box in points, and "-" sends the result to
    // standard output, where Befehl collects it.
    const std::string bbox = Befehl({"pdftotext", "-bbox", "-f", "1", "-l", "1", Pdf, "-"}).Ausgabe;
    // Group 1 is the upper edge of the box, group 2 the lower edge and group 3 the word itself.
    const std::regex wort(
        R"re(<word xMin="[0-9.]+" yMin="([0-9.]+)" xMax="[0-9.]+" yMax="([0-9.]+)">([^<]*)</word>)re");
    std::vector<std::string> woerter;
    // A point is 1/72 inch and an inch 25.4 mm: a box 30 points high is 30 * 25.4 / 72 = 10.6 mm
    // and counts for Mm = 8, one of 12 points is 4.2 mm and does not.
    for (std::sregex_iterator i(bbox.begin(), bbox.end(), wort), ende; i != ende; ++i)
        if ((std::stod((*i)[2]) - std::stod((*i)[1])) * 25.4 / 72 > Mm)
            woerter.push_back((*i)[3]);
    return woerter;
}

} // namespace

TEST(PruefenSeite, BeispielTelegrammAlsPdfUndAlsBild)
{
    TTestVerzeichnis v;
    EinstellungenSchreiben(v);
    const std::string pdf = v.Datei("seite.pdf");
    const auto lauf = Befehl(
        {PRUEFEN_PROGRAMM, "seite", "--verzeichnis", v.Pfad(), Daten("druck_beispiel.txt"), pdf});
    ASSERT_EQ(lauf.Code, 0) << lauf.Ausgabe;
    // pdftotext writes UTF-8, so the umlauts below compare byte for byte with the literals,
    // although the brigade's name was written to the settings in Windows-1252.
    const std::string text = Befehl({"pdftotext", "-layout", pdf, "-"}).Ausgabe;
    EXPECT_NE(text.find("Einsatzdepesche 4711 - FW Nordstadt-Süd"), std::string::npos) << text;
    EXPECT_NE(text.find("Hauptstraße 5 1-19"), std::string::npos) << text;
    EXPECT_NE(text.find("--- ACHTUNG SONDERRECHTE ZUGELASSEN ---"), std::string::npos) << text;
    EXPECT_NE(text.find("GRUPPENFÜHRER"), std::string::npos) << text;

    const std::string png = v.Datei("seite.png");
    ASSERT_EQ(Befehl({PRUEFEN_PROGRAMM, "seite", "--verzeichnis", v.Pfad(),
                      Daten("druck_andere_einheit.txt"), png})
                  .Code,
              0);
    // QImage gives a size of 0 x 0 for a file it cannot load, so this also fails when no picture
    // was written.
    EXPECT_EQ(QImage(QString::fromStdString(png)).size(), QSize(761, 1076));
}

// A station with another own unit and call-back line: its unit gets the alarm page, "Wache /
// Toralarm" the call-back page with the station's line.
TEST(PruefenSeite, EigeneEinheitUndRueckspracheDerWache)
{
    TTestVerzeichnis v;
    // Written directly because this station needs other keys; the text is plain ASCII and needs no
    // conversion.
    v.Schreiben("Einstellungen.ini", "[QMX]\r\nEigeneEinheit=LF Nord 2\r\n"
                                     "Rueckspracheruf=Leitstelle Nordkreis\r\nGoogleMap=0\r\n");
    const std::string beispiel = DateiLesen(Daten("druck_beispiel.txt"));
    // Everything before the sample's first colon is replaced by the station's own unit; the colon
    // and the rest stay, so the two telegrams differ in the unit alone.
    v.Schreiben("eigene.txt", "LF Nord 2" + beispiel.substr(beispiel.find(':')));
    const struct {
        std::string Telegramm;
        const char* Erwartet;
    } faelle[] = {{Daten("druck_beispiel.txt"), "--- Rücksprache Leitstelle Nordkreis ---"},
                  {v.Datei("eigene.txt"), "GRUPPENFÜHRER"}};
    for (const auto& fall : faelle) {
        SCOPED_TRACE(fall.Telegramm);
        const std::string pdf = v.Datei("seite.pdf");
        const auto lauf =
            Befehl({PRUEFEN_PROGRAMM, "seite", "--verzeichnis", v.Pfad(), fall.Telegramm, pdf});
        // Both cases write to the same seite.pdf, so a failed second run has to end the test here,
        // or the first case's page would be read again.
        ASSERT_EQ(lauf.Code, 0) << lauf.Ausgabe;
        const std::string text = Befehl({"pdftotext", "-layout", pdf, "-"}).Ausgabe;
        EXPECT_NE(text.find(fall.Erwartet), std::string::npos) << text;
    }
}

TEST(PruefenSeite, MonatsnameDeutschAuchOhneDeutscheSpracheDesSystems)
{
    // A fresh install runs its session in C or English; the page stays German.
    TTestVerzeichnis v;
    EinstellungenSchreiben(v);
    const std::string pdf = v.Datei("seite.pdf");
    const auto monat = [] { return DekodiereZeit(Jetzt()).Monat; };
    // The month is taken before and after the run, as midnight may fall between: begun on 31
    // January and ended on 1 February, the page may say Januar or Februar.
    const int vorher = monat();
    // env sets the variables for this one child only. LC_ALL overrides the other LC_ settings and
    // LANG, so the machine's own language cannot help the test to pass.
    const auto lauf =
        Befehl({"env", "LC_ALL=C", "LANG=C", "LC_TIME=C", "LANGUAGE=", PRUEFEN_PROGRAMM, "seite",
                "--verzeichnis", v.Pfad(), Daten("druck_beispiel.txt"), pdf});
    const int nachher = monat();
    ASSERT_EQ(lauf.Code, 0) << lauf.Ausgabe;
    const std::string text = Befehl({"pdftotext", "-layout", pdf, "-"}).Ausgabe;
    const char* const monate[] = {"Januar",    "Februar", "März",     "April",
                                  "Mai",       "Juni",    "Juli",     "August",
                                  "September", "Oktober", "November", "Dezember"};
    // The month is taken as whatever stands between two spaces, which also fits the two bytes of
    // the umlaut in März.
    const std::regex datum("Datum: +[0-9]{2}\\. ([^ ]+) [0-9]{4}");
    std::smatch treffer;
    ASSERT_TRUE(std::regex_search(text, treffer, datum)) << text;
    // Monat counts from 1, the array from 0.
    EXPECT_TRUE(treffer[1] == monate[vorher - 1] || treffer[1] == monate[nachher - 1])
        << treffer[0];
}

TEST(PruefenSeite, FehlerMitKlarerMeldung)
{
    TTestVerzeichnis v;
    EinstellungenSchreiben(v);
    // fehlt.txt is named inside the fresh directory but never written.
    auto lauf = Befehl({PRUEFEN_PROGRAMM, "seite", "--verzeichnis", v.Pfad(), v.Datei("fehlt.txt"),
                        v.Datei("x.pdf")});
    EXPECT_EQ(lauf.Code, 2);
    EXPECT_NE(lauf.Ausgabe.find("kann nicht gelesen werden"), std::string::npos) << lauf.Ausgabe;
    lauf = Befehl({PRUEFEN_PROGRAMM, "seite", Daten("druck_beispiel.txt"), v.Datei("x.txt")});
    EXPECT_EQ(lauf.Code, 2);
    EXPECT_NE(lauf.Ausgabe.find("Aufruf: melvorad-pruefen seite"), std::string::npos);
}

TEST(PruefenTestdruck, JederEingetrageneDruckerMitSeinenKopien)
{
    TPrivaterCupsd cupsd;
    VORAUSSETZUNG(cupsd.Laeuft() ? std::string()
                                 : "privater cupsd startet nicht: " + cupsd.Grund());
    cupsd.QueueAnlegen("Buero");
    cupsd.QueueAnlegen("Halle");
    TTestVerzeichnis v;
    // An entry reads position=printer index=copies. Buero has index 0 and Halle index 1, so 0=1=3
    // means three copies on Halle, 1=5=1 points at no printer and 2=0=1 means one copy on Buero.
    // The messages count from 1, so position 1 is reported as Nr. 2.
    EinstellungenSchreiben(v, "0=1=3\r\n1=5=1\r\n2=0=1\r\n");
    const auto lauf = Befehl({PRUEFEN_PROGRAMM, "testdruck", "--verzeichnis", v.Pfad()});
    EXPECT_EQ(lauf.Code, 1) << lauf.Ausgabe; // the invalid entry is a finding
    EXPECT_NE(lauf.Ausgabe.find("Nr. 1: 1=3 -> Halle, 3 Exemplare"), std::string::npos)
        << lauf.Ausgabe;
    EXPECT_NE(lauf.Ausgabe.find("Nr. 2: 5=1 -> kein Drucker mit Index 5"), std::string::npos);
    EXPECT_NE(lauf.Ausgabe.find("Druckerindex 5 ungültig - Druckvorgang Nr. 2 abgebrochen"),
              std::string::npos);
    // Two jobs for three entries: the invalid one makes none and does not keep the third from
    // printing.
    ASSERT_TRUE(cupsd.WarteAufErledigt(2));
    const auto auftraege = cupsd.Auftraege();
    ASSERT_EQ(auftraege.size(), 2u);
    // The jobs come in the order of the entries, not of the printer indexes, so Halle is first.
    EXPECT_EQ(auftraege[0].Drucker, "Halle");
    EXPECT_EQ(auftraege[0].Kopien, 3);
    EXPECT_EQ(auftraege[1].Drucker, "Buero");
    EXPECT_EQ(auftraege[1].Kopien, 1);
    EXPECT_EQ(auftraege[0].Name, "Testdruck - FW Nordstadt-Süd");
    const std::string text = Befehl({"pdftotext", "-layout", cupsd.Ausgabe("Halle"), "-"}).Ausgabe;
    // The sheet from Halle also lists the entry for Buero: the page shows the whole list, not just
    // its own printer.
    EXPECT_NE(text.find("Nr. 3: 0=1 -> Buero, 1 Exemplar"), std::string::npos) << text;
    // Each sheet names the queue it came out of, in large type.
    EXPECT_EQ(GrosseWoerter(cupsd.Ausgabe("Halle"), 8), std::vector<std::string>{"Halle"});
    EXPECT_EQ(GrosseWoerter(cupsd.Ausgabe("Buero"), 8), std::vector<std::string>{"Buero"});
}

// dateien holds an entry against the printers as printing finds them: by its recorded queue
// wherever that stands now, by its index when none is recorded.
TEST(PruefenDateien, GemerkterDruckerZaehltAnSeinerNeuenStelle)
{
    TPrivaterCupsd cupsd;
    VORAUSSETZUNG(cupsd.Laeuft() ? std::string()
                                 : "privater cupsd startet nicht: " + cupsd.Grund());
    cupsd.QueueAnlegen("Buero");
    TTestVerzeichnis v;
    // Only Buero is installed, at index 0. Entry 5=1 is recorded as Buero and is found there
    // despite its index; 6=1 has no recorded name, so index 6 decides and fails; 3=2 is recorded
    // as Halle, which does not exist.
    EinstellungenSchreiben(v, "0=5=1\r\n1=6=1\r\n2=3=2\r\n[DruckerNamen]\r\n0=Buero\r\n"
                              "2=Halle\r\n");
    const auto lauf = Befehl({PRUEFEN_PROGRAMM, "dateien", "--verzeichnis", v.Pfad()});
    // A finding quotes its entry, so the absence of the quoted text shows that this entry raised
    // none.
    EXPECT_EQ(lauf.Ausgabe.find("\"5=1\""), std::string::npos) << lauf.Ausgabe;
    EXPECT_NE(lauf.Ausgabe.find("Einstellungen.ini, Zeile 5: Der Druckereintrag \"6=1\" nennt den "
                                "Drucker Nr. 6, installiert ist nur Nr. 0 \"Buero\": auf ihm "
                                "wird nicht gedruckt."),
              std::string::npos)
        << lauf.Ausgabe;
    // A recorded queue that is gone is named by its queue.
    EXPECT_NE(lauf.Ausgabe.find("Einstellungen.ini, Zeile 6: Der Druckereintrag \"3=2\" "
                                "(Warteschlange \"Halle\") nennt den Drucker Nr. 3"),
              std::string::npos)
        << lauf.Ausgabe;
}

TEST(PruefenTestdruck, GemerkterNameFolgtSeinerQueueUndDieVerschiebungIstEinBefund)
{
    TPrivaterCupsd cupsd;
    VORAUSSETZUNG(cupsd.Laeuft() ? std::string()
                                 : "privater cupsd startet nicht: " + cupsd.Grund());
    cupsd.QueueAnlegen("Aufenthalt"); // set up after the entry was made for Buero at 0
    cupsd.QueueAnlegen("Buero");
    TTestVerzeichnis v;
    // By its index alone the entry would print on Aufenthalt, which now stands at 0; the recorded
    // name leads it to Buero at 1.
    EinstellungenSchreiben(v, "0=0=2\r\n[DruckerNamen]\r\n0=Buero\r\n");
    const auto lauf = Befehl({PRUEFEN_PROGRAMM, "testdruck", "--verzeichnis", v.Pfad()});
    // The pages do get printed, yet the shifted index counts as a finding and gives exit code 1.
    EXPECT_EQ(lauf.Code, 1) << lauf.Ausgabe;
    EXPECT_NE(lauf.Ausgabe.find("Nr. 1: 0=2 -> Buero (jetzt Index 1), 2 Exemplare"),
              std::string::npos)
        << lauf.Ausgabe;
    EXPECT_NE(lauf.Ausgabe.find("Drucker \"Buero\" steht jetzt an Druckerindex 1 statt 0"),
              std::string::npos)
        << lauf.Ausgabe;
    ASSERT_TRUE(cupsd.WarteAufErledigt(1));
    const auto auftraege = cupsd.Auftraege();
    // A single job in the whole cupsd also shows that nothing went to Aufenthalt.
    ASSERT_EQ(auftraege.size(), 1u);
    EXPECT_EQ(auftraege[0].Drucker, "Buero");
    EXPECT_EQ(auftraege[0].Kopien, 2);
    EXPECT_EQ(GrosseWoerter(cupsd.Ausgabe("Buero"), 8), std::vector<std::string>{"Buero"});
}
