// Printing for real: a private cupsd with file queues, the alarm page through Qt and CUPS, and
// what the station would find: the jobs with their names and copy counts, and the printed
// PDF's words at their millimetre positions.

#include "auswertung/seitefuellen.h"
#include "common/text.h"
#include "drucker/tqtdrucksystem.h"
#include "seite/tdrucksimpel.h"
#include "testhilfe.h"
#include "tprivatercupsd.h"

#include <algorithm>
#include <cstdlib>
#include <gtest/gtest.h>
#include <regex>

namespace {

struct TWort {
    double X = 0, Y = 0, XEnde = 0; // millimetres from the sheet's top-left corner
    std::string Text;               // UTF-8
};

std::vector<TWort> PdfWoerter(const std::string& Pdf)
{
    const TBefehlErgebnis e = Befehl({"pdftotext", "-bbox", "-f", "1", "-l", "1", Pdf, "-"});
    const std::regex wort(
        R"re(<word xMin="([0-9.]+)" yMin="([0-9.]+)" xMax="([0-9.]+)" yMax="[0-9.]+">([^<]*)</word>)re");
    std::vector<TWort> woerter;
    const double mm = 25.4 / 72;
    for (std::sregex_iterator i(e.Ausgabe.begin(), e.Ausgabe.end(), wort), ende; i != ende; ++i)
        woerter.push_back(
            {std::stod((*i)[1]) * mm, std::stod((*i)[2]) * mm, std::stod((*i)[3]) * mm, (*i)[4]});
    return woerter;
}

const TWort* Wort(const std::vector<TWort>& Woerter, const std::string& Text)
{
    const auto w = std::find_if(Woerter.begin(), Woerter.end(),
                                [&](const TWort& w) { return w.Text == Text; });
    return w == Woerter.end() ? nullptr : &*w;
}

int Index(const std::vector<std::string>& Namen, const std::string& Name)
{
    return int(std::find(Namen.begin(), Namen.end(), Name) - Namen.begin());
}

// Words at fixed places on the page, millimetres: the header, the telegram line, the crew
// captions.
constexpr struct {
    const char* Wort;
    double X, Y;
} FestePositionen[] = {
    {"QMX2", 27, 15},          {"Einsatzdepesche", 27, 19},   {"Wache", 15, 32},
    {"FAHRZEUG", 15, 208.81},  {"GRUPPENFÜHRER", 15, 216.12}, {"MASCHINIST", 15, 223.43},
    {"BESATZUNG", 15, 230.74},
};

// Rows of the flowing part: the label at 15 mm, the first word of its value at 55 mm on the
// same line.
constexpr struct {
    const char* Beschriftung;
    const char* Wert;
} Zeilen[] = {
    {"Einsatznummer:", "4711"},  {"Alarm:", "12:34"},     {"Gebäudeart:", "Schule"},
    {"Straße:", "Hauptstraße"},  {"Ort:", "Nordstadt"},   {"Sonderinfo:", "Brand"},
    {"Adresse:", "Hauptstraße"}, {"Ausrückerdnung:", ""}, {"Hydranten:", ""},
};

const TWort* WortInZeile(const std::vector<TWort>& Woerter, const std::string& Text, double Y)
{
    for (const TWort& w : Woerter)
        if (w.Text == Text && std::abs(w.Y - Y) < 0.05)
            return &w;
    return nullptr;
}

void PositionenPruefen(const std::string& Pdf)
{
    const std::vector<TWort> woerter = PdfWoerter(Pdf);
    ASSERT_FALSE(woerter.empty()) << Pdf;
    for (const auto& p : FestePositionen) {
        const TWort* w = Wort(woerter, p.Wort);
        ASSERT_TRUE(w) << p.Wort << " fehlt in " << Pdf;
        EXPECT_NEAR(w->X, p.X, 0.15) << p.Wort;
        EXPECT_NEAR(w->Y, p.Y, 0.3) << p.Wort;
    }
    for (const auto& z : Zeilen) {
        const TWort* beschriftung = Wort(woerter, z.Beschriftung);
        ASSERT_TRUE(beschriftung) << z.Beschriftung << " fehlt in " << Pdf;
        EXPECT_NEAR(beschriftung->X, 15, 0.15) << z.Beschriftung;
        if (*z.Wert) {
            const TWort* wert = WortInZeile(woerter, z.Wert, beschriftung->Y);
            ASSERT_TRUE(wert) << z.Wert << " fehlt neben " << z.Beschriftung;
            EXPECT_NEAR(wert->X, 55, 0.15) << z.Wert;
        }
    }
    // The street row is street and segment, a blank between them.
    EXPECT_TRUE(WortInZeile(woerter, "1-19", Wort(woerter, "Straße:")->Y));
    // The special-rights line is centred on the band from 15 to 195 mm.
    const TWort* achtung = Wort(woerter, "ACHTUNG");
    ASSERT_TRUE(achtung && WortInZeile(woerter, "ZUGELASSEN", achtung->Y));
    const TWort* erstes = WortInZeile(woerter, "---", achtung->Y);
    const auto letztes = std::find_if(woerter.rbegin(), woerter.rend(), [&](const TWort& w) {
        return w.Text == "---" && std::abs(w.Y - achtung->Y) < 0.05;
    });
    ASSERT_TRUE(erstes && letztes != woerter.rend());
    EXPECT_NEAR((erstes->X + letztes->XEnde) / 2, 105, 0.3);
}

} // namespace

TEST(CupsDruck, DepescheAufZweiQueuesMitKopienTitelnUndMillimeterPositionen)
{
    TPrivaterCupsd cupsd;
    VORAUSSETZUNG(cupsd.Laeuft() ? std::string()
                                 : "privater cupsd startet nicht: " + cupsd.Grund());
    cupsd.QueueAnlegen("Buero", 18, 24); // a laser with unprintable margins
    cupsd.QueueAnlegen("Halle");
    cupsd.QueueAnlegen("Kaputt");
    cupsd.Ablehnen("Kaputt");

    TQtDrucksystem system;
    const std::vector<std::string> namen = system.Drucker();
    ASSERT_EQ(namen.size(), 3u);
    const std::string buero = std::to_string(Index(namen, "Buero"));
    const std::string halle = std::to_string(Index(namen, "Halle"));
    const std::string kaputt = std::to_string(Index(namen, "Kaputt"));

    TTestVerzeichnis verzeichnis;
    TEinstellungen einstellungen(verzeichnis.Pfad());
    einstellungen.Feuerwehr = u8"Nordstadt-Süd"_ansi;
    einstellungen.Drucker = {buero + "=2", halle + "=1", kaputt + "=1", "7=1"};
    TDepesche depesche;
    depesche.Zerlegen(u8"Wache / Toralarm:12:34*B 2*Brand*Schule*Hauptstraße 5*"
                      u8"Schule*1-19*Nordstadt*Meier*ZO 7*4711*SR"_ansi);
    TDruckDepesche seite(einstellungen.BildDPI);
    SeiteFuellen(seite, depesche, nullptr, {}, einstellungen);
    TMelderAufzeichnung melder;
    seite.Drucken(einstellungen.Drucker, system, melder);

    ASSERT_EQ(melder.Meldungen.size(), 2u);
    EXPECT_EQ(melder.Meldungen[0].rfind("Drucker \"Kaputt\" - Druckvorgang Nr. 3 fehlgeschlagen: "
                                        "EDruckFehler: \"CUPS hat den Auftrag abgelehnt: ",
                                        0),
              0u)
        << melder.Meldungen[0];
    EXPECT_EQ(melder.Meldungen[1],
              u8"Druckerindex 7 ungültig - Druckvorgang Nr. 4 abgebrochen"_ansi);
    EXPECT_FALSE(seite.Bild.isNull());

    ASSERT_TRUE(cupsd.WarteAufErledigt(2));
    const auto auftraege = cupsd.Auftraege();
    ASSERT_EQ(auftraege.size(), 2u);
    EXPECT_EQ(auftraege[0].Drucker, "Buero");
    EXPECT_EQ(auftraege[0].Kopien, 2);
    EXPECT_EQ(auftraege[1].Drucker, "Halle");
    EXPECT_EQ(auftraege[1].Kopien, 1);
    for (const auto& auftrag : auftraege)
        EXPECT_EQ(auftrag.Name, "Einsatzdepesche 4711 - FW Nordstadt-Süd");

    // Whatever the margins, every word stands at the same place on the paper.
    PositionenPruefen(cupsd.Ausgabe("Buero"));
    PositionenPruefen(cupsd.Ausgabe("Halle"));
}

namespace {

std::vector<std::string> Drucker(const std::vector<TPrivaterCupsd::TAuftrag>& Auftraege)
{
    std::vector<std::string> drucker;
    for (const auto& auftrag : Auftraege)
        drucker.push_back(auftrag.Drucker + "x" + std::to_string(auftrag.Kopien));
    return drucker;
}

} // namespace

// The entries were made while Buero and Halle were the only queues (0 and 1). Then one queue is
// set up in front of them and one behind: every index moved, the recorded names did not.
TEST(CupsDruck, GemerkteNamenDruckenAufIhrerQueueNachNeuenQueuesDavorUndDahinter)
{
    TPrivaterCupsd cupsd;
    VORAUSSETZUNG(cupsd.Laeuft() ? std::string()
                                 : "privater cupsd startet nicht: " + cupsd.Grund());
    cupsd.QueueAnlegen("Buero");
    cupsd.QueueAnlegen("Halle");
    TQtDrucksystem system; // lives as long as the program's does
    ASSERT_EQ(system.Drucker(), (std::vector<std::string>{"Buero", "Halle"}));
    cupsd.QueueAnlegen("Aufenthalt");
    cupsd.QueueAnlegen("Werkstatt");
    ASSERT_EQ(system.Drucker(),
              (std::vector<std::string>{"Aufenthalt", "Buero", "Halle", "Werkstatt"}));
    const std::vector<std::string> eintraege = {"1=2", "0=1", "0=1"};
    const std::vector<std::string> namen = {"Halle", "Buero", ""};
    TDruckSimpel seite(92);
    seite.SetTitel("Alarm");
    TMelderAufzeichnung melder;
    for (int auswertung = 0; auswertung < 2; ++auswertung)
        seite.Drucken(eintraege, namen, system, melder);
    EXPECT_EQ(melder.Meldungen,
              (std::vector<std::string>{
                  "Drucker \"Halle\" steht jetzt an Druckerindex 2 statt 1 - Druckvorgang Nr. 1 "
                  "geht an \"Halle\"",
                  "Drucker \"Buero\" steht jetzt an Druckerindex 1 statt 0 - Druckvorgang Nr. 2 "
                  "geht an \"Buero\""}));
    ASSERT_TRUE(cupsd.WarteAufErledigt(6));
    // The entry without a name goes where its index points, as it always did.
    EXPECT_EQ(Drucker(cupsd.Auftraege()),
              (std::vector<std::string>{"Hallex2", "Buerox1", "Aufenthaltx1", "Hallex2", "Buerox1",
                                        "Aufenthaltx1"}));
}

// A recorded queue that is gone: said at every evaluation, and the page goes to the index.
TEST(CupsDruck, VerschwundeneQueueJedesMalGemeldetUndAmIndexGedruckt)
{
    TPrivaterCupsd cupsd;
    VORAUSSETZUNG(cupsd.Laeuft() ? std::string()
                                 : "privater cupsd startet nicht: " + cupsd.Grund());
    cupsd.QueueAnlegen("Buero");
    cupsd.QueueAnlegen("Halle");
    TQtDrucksystem system;
    TDruckSimpel seite(92);
    TMelderAufzeichnung melder;
    for (int auswertung = 0; auswertung < 2; ++auswertung)
        seite.Drucken({"1=1"}, {"Kueche"}, system, melder);
    const std::string fehlt = "Drucker \"Kueche\" gibt es nicht mehr - Druckvorgang Nr. 1 geht "
                              "an Druckerindex 1 \"Halle\"";
    EXPECT_EQ(melder.Meldungen, (std::vector<std::string>{fehlt, fehlt}));
    ASSERT_TRUE(cupsd.WarteAufErledigt(2));
    EXPECT_EQ(Drucker(cupsd.Auftraege()), (std::vector<std::string>{"Hallex1", "Hallex1"}));
}
