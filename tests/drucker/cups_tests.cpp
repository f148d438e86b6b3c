// Printing for real: a private cupsd with file queues, the alarm page through Qt and CUPS, and
// what the station would find: the jobs with their names and copy counts, and the printed
// PDF's words at their millimetre positions.

#include "auswertungsteile/seitefuellen.h"
#include "common/text.h"
#include "drucker/tqtdrucksystem.h"
#include "seite/tdrucksimpel.h"
#include "testhilfe.h"
#include "tprivatercupsd.h"

#include <algorithm>
#include <cstdlib>
#include <gtest/gtest.h>
#include <regex>
#include <sstream>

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

namespace {

// An image of a PDF as pdfimages lists it: its page, pixels and resolution on the paper.
struct TPdfBild {
    int Seite = 0, Breite = 0, Hoehe = 0;
    double PpiX = 0, PpiY = 0;
};

std::vector<TPdfBild> PdfBilder(const std::string& Pdf)
{
    const TBefehlErgebnis e = Befehl({"pdfimages", "-list", Pdf});
    std::vector<TPdfBild> bilder;
    std::istringstream zeilen(e.Ausgabe);
    for (std::string zeile; std::getline(zeilen, zeile);) {
        std::istringstream teile(zeile);
        std::vector<std::string> f;
        for (std::string t; teile >> t;)
            f.push_back(t);
        if (f.size() < 14 || f[0].find_first_not_of("0123456789") != std::string::npos ||
            f[2] != "image")
            continue;
        bilder.push_back({std::stoi(f[0]), std::stoi(f[3]), std::stoi(f[4]), std::stod(f[12]),
                          std::stod(f[13])});
    }
    return bilder;
}

} // namespace

// Long place hints leave too little room for the map: the job holds two sheets, the second
// with the header again, the map in its own shape and the crew table.
TEST(CupsDruck, LangeHinweiseGebenZweiSeitenMitUngestauchterKarte)
{
    TPrivaterCupsd cupsd;
    VORAUSSETZUNG(cupsd.Laeuft() ? std::string()
                                 : "privater cupsd startet nicht: " + cupsd.Grund());
    cupsd.QueueAnlegen("Halle");
    TQtDrucksystem system;
    ASSERT_EQ(system.Drucker().size(), 1u);

    TTestVerzeichnis verzeichnis;
    TEinstellungen einstellungen(verzeichnis.Pfad());
    TDepesche depesche;
    depesche.Zerlegen(u8"Wache / Toralarm:12:34*B 2*Brand*Schule*Hauptstraße 5*"
                      u8"Schule*1-19*Nordstadt*Meier*ZO 7*4711*SR"_ansi);
    TOrtErgebnis ort;
    for (int i = 1; i <= 14; ++i)
        ort.Hinweise += (i > 1 ? "\r\n" : "") + std::string("Hinweis ") + std::to_string(i) +
                        ": Zufahrt und Schluessel beachten";
    TDruckDepesche seite(einstellungen.BildDPI);
    SeiteFuellen(seite, depesche, nullptr, ort, einstellungen);
    QImage karte(960, 640, QImage::Format_RGB32);
    karte.fill(qRgb(40, 120, 200));
    seite.Daten->Auswertung->Karte = karte;
    TMelderAufzeichnung melder;
    seite.Drucken({"0=1"}, system, melder);
    EXPECT_TRUE(melder.Meldungen.empty());

    ASSERT_TRUE(cupsd.WarteAufErledigt(1));
    const std::string pdf = cupsd.Ausgabe("Halle");
    const std::string info = Befehl({"pdfinfo", pdf}).Ausgabe;
    EXPECT_TRUE(std::regex_search(info, std::regex(R"(Pages:\s+2\n)"))) << info;
    const auto bilder = PdfBilder(pdf);
    const auto gross = std::find_if(bilder.begin(), bilder.end(),
                                    [](const TPdfBild& b) { return b.Breite >= 960; });
    ASSERT_NE(gross, bilder.end()) << Befehl({"pdfimages", "-list", pdf}).Ausgabe;
    EXPECT_EQ(gross->Seite, 2);
    // Millimetres on paper: pixels by resolution.
    const double breite = gross->Breite / gross->PpiX, hoehe = gross->Hoehe / gross->PpiY;
    EXPECT_NEAR(breite / hoehe / 1.5, 1, 0.01);
    EXPECT_NEAR(hoehe * 25.4, 80.5, 1);
    const TBefehlErgebnis seite2 = Befehl({"pdftotext", "-f", "2", "-l", "2", pdf, "-"});
    EXPECT_NE(seite2.Ausgabe.find("FAHRZEUG"), std::string::npos);
    EXPECT_NE(seite2.Ausgabe.find("Einsatzdepesche 4711"), std::string::npos);
    const TBefehlErgebnis seite1 = Befehl({"pdftotext", "-f", "1", "-l", "1", pdf, "-"});
    EXPECT_NE(seite1.Ausgabe.find("Karte und Besatzung auf Seite 2"), std::string::npos);
    EXPECT_EQ(seite1.Ausgabe.find("FAHRZEUG"), std::string::npos);
}
