// The alarm page: the flow of the upper part at fixed millimetres, line breaks in values, long
// values that move the rows below and the map box, the dashed rule and the crew table, read
// from the text recorder and from Bild's pixels. The plain page's lines follow.

#include "common/text.h"
#include "reference/tortinfo.h"
#include "seite/tdruckdepesche.h"
#include "seite/tdrucksimpel.h"
#include "settings/teinstellungen.h"
#include "tdrucksystemaufzeichnung.h"
#include "testhilfe.h"
#include "textgeraet.h"

#include <QRect>
#include <gtest/gtest.h>

namespace {

constexpr int Dpi = 2540; // one device pixel is 0.01 mm

const TGezeichneterText* Finde(const std::vector<TGezeichneterText>& Texte, const QString& Text,
                               int Ab = 0)
{
    for (std::size_t i = std::size_t(Ab); i < Texte.size(); ++i)
        if (Texte[i].Text == Text)
            return &Texte[i];
    return nullptr;
}

// A text run as expected: UTF-8, left edge and top in millimetres.
struct TStelle {
    const char* Text;
    double X, Oben;
};

// The drawn runs below the header, in drawing order, against the expected ones.
void StellenPruefen(const std::vector<TGezeichneterText>& Texte,
                    const std::vector<TStelle>& Erwartet)
{
    std::vector<const TGezeichneterText*> rumpf;
    for (const auto& t : Texte)
        if (t.Oben >= MmZuPixel(30, Dpi))
            rumpf.push_back(&t);
    ASSERT_EQ(rumpf.size(), Erwartet.size());
    for (std::size_t i = 0; i < rumpf.size(); ++i) {
        const QString text = QString::fromUtf8(Erwartet[i].Text);
        EXPECT_EQ(rumpf[i]->Text, text) << i;
        EXPECT_EQ(rumpf[i]->X, MmZuPixel(Erwartet[i].X, Dpi)) << text.toStdString();
        EXPECT_EQ(rumpf[i]->Oben, MmZuPixel(Erwartet[i].Oben, Dpi)) << text.toStdString();
    }
}

// The same, the expected runs given as a shared beginning and the rest.
void StellenPruefen(const std::vector<TGezeichneterText>& Texte, std::vector<TStelle> Anfang,
                    const std::vector<TStelle>& Rest)
{
    Anfang.insert(Anfang.end(), Rest.begin(), Rest.end());
    StellenPruefen(Texte, Anfang);
}

QRect Zelle(const TGezeichneterText& T)
{
    return {T.X, T.Oben, T.Breite, T.Hoehe};
}

// No text cell shares a pixel with another one or with an image (logo, map).
void NichtsUeberdeckt(const TTextGeraet& Geraet)
{
    const auto& texte = Geraet.Texte;
    for (std::size_t i = 0; i < texte.size(); ++i) {
        for (std::size_t j = i + 1; j < texte.size(); ++j)
            EXPECT_FALSE(Zelle(texte[i]).intersects(Zelle(texte[j])))
                << texte[i].Text.toStdString() << " / " << texte[j].Text.toStdString();
        for (const auto& b : Geraet.Bilder)
            EXPECT_FALSE(Zelle(texte[i]).intersects(
                QRect(QPoint(b.Links, b.Oben), QPoint(b.Rechts - 1, b.Unten - 1))))
                << texte[i].Text.toStdString();
    }
}

// The first sample alarm of the simulated control centre, with values that fit their rows.
void BeispielFuellen(TDruckData& Daten)
{
    TDruckFakten& f = *Daten.Fakten;
    f.Telegramm = u8"Wache / Toralarm:12:34*F BMA*Brandmeldeanlage ausgelöst*"
                  u8"Grundschule Neuhof*Schulstraße 12*Schule**Neuhof*"
                  u8"Hausmeister Brandt*ZO 12*4711*SR"_ansi;
    f.Sonderrechte = "--- ACHTUNG SONDERRECHTE ZUGELASSEN ---";
    f.Einsatznummer = "4711";
    f.Datum = "22. Dezember 2026";
    f.Alarm = "12:34";
    f.Stichwort = "F BMA";
    f.Einsatzobjekt = "Grundschule Neuhof";
    f.Hilfesuchender = "Hausmeister Brandt";
    f.Gebaeudeart = "Schule";
    f.Strasse = u8"Schulstraße 12"_ansi;
    f.Ort = "Neuhof";
    f.Sonderinfo = u8"Brandmeldeanlage ausgelöst ZO 12"_ansi;
    TDruckAuswertung& a = *Daten.Auswertung;
    a.Stichwort = "F BMA";
    a.Meldung = u8"Brandmeldeanlage ausgelöst: Laufkarte mitnehmen"_ansi;
    a.Ausrueckeordnung = "LF 1, DLK";
    a.Adresse = u8"Schulstraße 12, Neuhof"_ansi;
    a.Hinweise = u8"Grundschule: Schlüssel im Depot"_ansi;
    a.Anfahrt = u8"Zufahrt Feuerwehr über den Hof"_ansi;
    a.Karte = QImage(3, 2, QImage::Format_RGB32);
    a.Karte.fill(qRgb(0, 0, 255));
}

class DepescheLayoutTest : public ::testing::Test {
protected:
    TTextDrucksystem system{Dpi};
    TMelderAufzeichnung melder;
    TDruckDepesche seite{92};

    void SetUp() override { seite.SetTitel("Einsatzdepesche 4711 - FW Neuhof"); }
    const std::vector<TGezeichneterText>& Drucken()
    {
        seite.Drucken({"0=1"}, system, melder);
        return system.Geraet.Texte;
    }
    // The map's target, the image after the logo.
    TGezeichnetesBild Karte() const
    {
        const auto& bilder = system.Geraet.Bilder;
        return bilder.size() == 2 ? bilder[1] : TGezeichnetesBild{};
    }
};

// The sample's rows from the telegram down to the town, the same on every page of it.
const std::vector<TStelle> BisZumOrt = {
    {"Wache / Toralarm:12:34*F BMA*Brandmeldeanlage ausgelöst*Grundschule", 15, 32},
    {"Neuhof*Schulstraße 12*Schule**Neuhof*Hausmeister Brandt*ZO 12*4711*SR", 15, 36.79},
    {"--- ACHTUNG SONDERRECHTE ZUGELASSEN ---", 47.63, 44.58},
    {"4711", 55, 54.05},
    {"Einsatznummer:", 15, 54.05},
    {"22. Dezember 2026", 55, 60.52},
    {"Datum:", 15, 60.52},
    {"12:34", 55, 66.99},
    {"Alarm:", 15, 66.99},
    {"F BMA", 55, 73.46},
    {"Stichwort:", 15, 73.46},
    {"Grundschule Neuhof", 55, 79.93},
    {"Einsatzobjekt:", 15, 79.93},
    {"Hausmeister Brandt", 55, 86.40},
    {"Hilfesuchender:", 15, 86.40},
    {"Schule", 55, 92.87},
    {"Gebäudeart:", 15, 92.87},
    {"Schulstraße 12", 55, 99.34},
    {"Straße:", 15, 99.34},
    {"Neuhof", 55, 105.81},
    {"Ort:", 15, 105.81},
};

} // namespace

TEST_F(DepescheLayoutTest, SeiteDieFasstStehtAufFestenMillimetern)
{
    BeispielFuellen(*seite.Daten);
    const auto& texte = Drucken();
    StellenPruefen(texte, BisZumOrt,
                   {
                       {"Brandmeldeanlage ausgelöst ZO 12", 55, 112.28},
                       {"Sonderinfo:", 15, 112.28},
                       {"F BMA", 55, 129.75},
                       {"Stichwort:", 15, 129.75},
                       {"Brandmeldeanlage ausgelöst: Laufkarte mitnehmen", 55, 136.22},
                       {"Meldung:", 15, 136.22},
                       {"LF 1, DLK", 55, 142.69},
                       {"Ausrückerdnung:", 15, 142.69},
                       {"Schulstraße 12, Neuhof", 55, 155.16},
                       {"Adresse:", 15, 155.16},
                       {"Grundschule: Schlüssel im Depot", 55, 161.63},
                       {"Hinweise:", 15, 161.63},
                       {"Zufahrt Feuerwehr über den Hof", 55, 168.10},
                       {"Anfahrt:", 15, 168.10},
                       {"Hydranten:", 15, 174.57},
                       {"FAHRZEUG", 15, 208.81},
                       {"GRUPPENFÜHRER", 15, 216.12},
                       {"MASCHINIST", 15, 223.43},
                       {"BESATZUNG", 15, 230.74},
                   });
    const auto& linien = system.Geraet.Linien;
    ASSERT_EQ(linien.size(), 1u + 36u + 11u);
    EXPECT_EQ(linien[1].Y1, MmZuPixel(123.75, Dpi));
    EXPECT_EQ(linien[37].Y1, MmZuPixel(208.5, Dpi));
    EXPECT_EQ(linien[47].Y1, MmZuPixel(281.6, Dpi));
    const TGezeichnetesBild karte = Karte();
    EXPECT_EQ(karte.Links, MmZuPixel(73.9, Dpi));
    EXPECT_EQ(karte.Oben, MmZuPixel(201.5, Dpi));
    EXPECT_EQ(karte.Rechts, MmZuPixel(195, Dpi));
    EXPECT_EQ(karte.Unten, MmZuPixel(282, Dpi));
    NichtsUeberdeckt(system.Geraet);
}

TEST_F(DepescheLayoutTest, MehrereOrtszeilenUndLangeWerteSchiebenZeilenUndKarteNachUnten)
{
    // Two rows of the place table match "Am Markt 3"; their texts are joined by line breaks.
    TTestVerzeichnis verzeichnis;
    verzeichnis.Schreiben(
        "OrtInfo.txt",
        u8"[Neuhof]\r\n"
        u8"Am Markt;;Zufahrt über Kirchgasse;Von Norden über Hafenweg;H1 vor Nr. 3\r\n"
        u8"Am Markt;1-9;Rathaus: Schlüssel beim Hausmeister, Aufzug im Seitenflügel, "
        u8"Archiv im Keller mit Gefahrstoffen;;H2 im Hof\r\n"_ansi);
    const TOrtInfo orte{TEinstellungen(verzeichnis.Pfad())};
    const TOrtErgebnis ort = orte.Finde("Neuhof", "Am Markt 3");
    BeispielFuellen(*seite.Daten);
    TDruckFakten& f = *seite.Daten->Fakten;
    TDruckAuswertung& a = *seite.Daten->Auswertung;
    f.Sonderinfo = u8"Brandmeldeanlage ausgelöst, Melder 12 im Flur des Obergeschosses, "
                   u8"Zugang über den Schulhof ZO 12"_ansi;
    a.Meldung = u8"Brandmeldeanlage ausgelöst: Laufkarte am FIBS mitnehmen, "
                u8"Schlüsseldepot am Haupteingang öffnen"_ansi;
    a.Hinweise = ort.Hinweise;
    a.Anfahrt = ort.Anfahrt;
    a.Hydranten = ort.Hydranten;
    const auto& texte = Drucken();

    // The place table's rows are marked with bullets. Up to Sonderinfo nothing moves (the telegram
    // and special-rights lines above flowed already); from there each extra line of a value,
    // wrapped or after a line break, moves everything below by one line height, 5.47 mm.
    StellenPruefen(
        texte, BisZumOrt,
        {
            {"Brandmeldeanlage ausgelöst, Melder 12 im Flur des Obergeschosses,", 55, 112.28},
            {"Zugang über den Schulhof ZO 12", 55, 117.75},
            {"Sonderinfo:", 15, 112.28},
            {"F BMA", 55, 135.22},
            {"Stichwort:", 15, 135.22},
            {"Brandmeldeanlage ausgelöst: Laufkarte am FIBS mitnehmen,", 55, 141.69},
            {"Schlüsseldepot am Haupteingang öffnen", 55, 147.16},
            {"Meldung:", 15, 141.69},
            {"LF 1, DLK", 55, 153.63},
            {"Ausrückerdnung:", 15, 153.63},
            {"Schulstraße 12, Neuhof", 55, 166.10},
            {"Adresse:", 15, 166.10},
            {"• Zufahrt über Kirchgasse", 55, 172.57},
            {"• Rathaus: Schlüssel beim Hausmeister, Aufzug im Seitenflügel,", 55, 178.04},
            {"Archiv im Keller mit Gefahrstoffen", 55, 183.51},
            {"Hinweise:", 15, 172.57},
            {"Von Norden über Hafenweg", 55, 189.98},
            {"Anfahrt:", 15, 189.98},
            {"• H1 vor Nr. 3", 55, 196.45},
            {"• H2 im Hof", 55, 201.92},
            {"Hydranten:", 15, 196.45},
            {"FAHRZEUG", 15, 215.70},
            {"GRUPPENFÜHRER", 15, 223.01},
            {"MASCHINIST", 15, 230.32},
            {"BESATZUNG", 15, 237.63},
        });
    // The last row ends at 207.39 mm; map and crew table start 1 mm below it. The map keeps
    // its bottom and its shape (3 x 2), centred in the box 73.61 mm high; the crew table keeps
    // the lines that still fit above it: ten of eleven.
    const TGezeichnetesBild karte = Karte();
    const double breite = 73.61 * 1.5;
    EXPECT_NEAR(karte.Links, MmZuPixel(73.9 + (121.1 - breite) / 2, Dpi), 1);
    EXPECT_EQ(karte.Oben, MmZuPixel(208.39, Dpi));
    EXPECT_NEAR(karte.Rechts, MmZuPixel(195 - (121.1 - breite) / 2, Dpi), 1);
    EXPECT_EQ(karte.Unten, MmZuPixel(282, Dpi));
    EXPECT_TRUE(system.Geraet.Blaetter.empty());
    const auto& linien = system.Geraet.Linien;
    ASSERT_EQ(linien.size(), 1u + 36u + 10u);
    EXPECT_EQ(linien[1].Y1, MmZuPixel(129.22, Dpi));
    EXPECT_EQ(linien[37].Y1, MmZuPixel(215.39, Dpi));
    EXPECT_EQ(linien[46].Y1, MmZuPixel(281.18, Dpi));
    const auto& hydranten = *Finde(texte, QString::fromUtf8("• H2 im Hof"));
    EXPECT_LT(hydranten.Oben + hydranten.Hoehe, karte.Oben);
    NichtsUeberdeckt(system.Geraet);
}

// Rows that leave less than 60 mm for the map send map and crew table to a second sheet of the
// same job, under the same header; the first sheet says so below its rows.
TEST_F(DepescheLayoutTest, ZeilenBisUnterDenKastenSchickenKarteUndBesatzungAufSeiteZwei)
{
    BeispielFuellen(*seite.Daten);
    std::string hinweise = "Hinweis 1";
    for (int i = 2; i <= 20; ++i)
        hinweise += "\r\nHinweis " + std::to_string(i);
    seite.Daten->Auswertung->Hinweise = hinweise;
    EXPECT_EQ(seite.Seitenzahl(), 2);
    const auto& texte = Drucken();
    const auto& geraet = system.Geraet;
    ASSERT_EQ(geraet.Blaetter.size(), 1u);
    const auto blatt2 = geraet.Blaetter[0];
    EXPECT_EQ(Finde(texte, "Anfahrt:")->Oben, MmZuPixel(161.63 + 20 * 5.47 + 1, Dpi));
    const auto* verweis = Finde(texte, "Karte und Besatzung auf Seite 2");
    ASSERT_TRUE(verweis);
    EXPECT_LT(std::size_t(verweis - texte.data()), blatt2.Texte);
    EXPECT_EQ(blatt2.Bilder, 1u);       // the logo only on the first sheet
    EXPECT_EQ(blatt2.Linien, 1u + 36u); // header rule and dashes, no crew line
    const auto* fahrzeug = Finde(texte, "FAHRZEUG");
    ASSERT_TRUE(fahrzeug);
    EXPECT_GE(std::size_t(fahrzeug - texte.data()), blatt2.Texte);

    // The second sheet: the header again, a line naming the dispatch, then map and crew table
    // as high as on a page that fits.
    const auto* titel = Finde(texte, "Einsatzdepesche 4711 - FW Neuhof", int(blatt2.Texte));
    ASSERT_TRUE(titel);
    const auto* kopf = Finde(texte, "Seite 2: Karte und Besatzung", int(blatt2.Texte));
    ASSERT_TRUE(kopf);
    EXPECT_EQ(kopf->Oben, MmZuPixel(32, Dpi));
    EXPECT_TRUE(
        Finde(texte, QString::fromUtf8("F BMA - Schulstraße 12, Neuhof"), int(blatt2.Texte)));
    ASSERT_EQ(geraet.Bilder.size(), 3u); // logo, logo, map
    const TGezeichnetesBild karte = geraet.Bilder[2];
    EXPECT_NEAR(double(karte.Unten - karte.Oben), MmZuPixel(80.5, Dpi), 2);
    const double form = double(karte.Rechts - karte.Links) / (karte.Unten - karte.Oben);
    EXPECT_NEAR(form / 1.5, 1, 0.01);
    ASSERT_EQ(geraet.Linien.size(), 1u + 36u + 1u + 11u);
    EXPECT_NEAR(geraet.Linien[38].Y1, karte.Oben + MmZuPixel(7, Dpi), 2);
    EXPECT_GT(fahrzeug->Oben, kopf->Oben);
}

// The bound between one sheet and two: rows ending at 219.33 mm leave 62.67 mm for the map,
// one hint line more leaves 57.2 mm.
TEST_F(DepescheLayoutTest, SechzigMillimeterKarteIstDieGrenzeZurZweitenSeite)
{
    for (const auto& [zeilen, seiten] : {std::pair{8, 1}, std::pair{9, 2}}) {
        TDruckDepesche s(92);
        BeispielFuellen(*s.Daten);
        std::string hinweise = "Hinweis 1";
        for (int i = 2; i <= zeilen; ++i)
            hinweise += "\r\nHinweis " + std::to_string(i);
        s.Daten->Auswertung->Hinweise = hinweise;
        EXPECT_EQ(s.Seitenzahl(), seiten) << zeilen;
    }
}

TEST_F(DepescheLayoutTest, StrichelLinieUndBesatzungstabelle)
{
    const auto& texte = Drucken();
    const auto& linien = system.Geraet.Linien;
    // Header rule, 36 dashes, 11 crew lines.
    ASSERT_EQ(linien.size(), 1u + 36u + 11u);
    for (int i = 0; i < 36; ++i) {
        const auto& strich = linien[1 + i];
        EXPECT_EQ(strich.X1, MmZuPixel(15 + 5 * i, Dpi));
        EXPECT_EQ(strich.X2, MmZuPixel(18 + 5 * i, Dpi));
        EXPECT_EQ(strich.Breite, MmZuPixel(0.7, Dpi));
    }
    EXPECT_EQ(linien[36].X2, MmZuPixel(193, Dpi));
    const std::string_view felder[] = {"FAHRZEUG", u8"GRUPPENFÜHRER"_ansi, "MASCHINIST",
                                       "BESATZUNG"};
    double y = 201.5;
    for (int j = 0; j < 11; ++j) {
        y += 7;
        const auto& linie = linien[37 + j];
        EXPECT_EQ(linie.Y1, MmZuPixel(y, Dpi)) << j;
        EXPECT_EQ(linie.X1, MmZuPixel(15, Dpi));
        EXPECT_EQ(linie.X2, MmZuPixel(68.9, Dpi));
        EXPECT_EQ(linie.Breite, MmZuPixel(0.1, Dpi));
        y += 0.31;
        if (j < 4) {
            const auto* t = Finde(texte, AnsiZuQString(felder[j]));
            ASSERT_TRUE(t) << felder[j];
            EXPECT_EQ(t->Oben, MmZuPixel(y, Dpi));
        }
    }
    EXPECT_NEAR(y - 0.31, 281.6, 1e-9);
    EXPECT_TRUE(system.Geraet.Bilder.size() == 1u); // the logo; an empty map draws nothing
}

TEST(DepescheBild, KarteFuelltDenKastenGenauUndBesatzungslinienStehen)
{
    for (const int dpi : {92, 300}) {
        TDruckDepesche seite(dpi);
        QImage karte(3, 2, QImage::Format_RGB32);
        karte.fill(qRgb(0, 0, 255));
        seite.Daten->Auswertung->Karte = karte;
        seite.Drucken();
        const QImage& bild = seite.Bild;
        const int l = MmZuPixel(73.9, dpi), o = MmZuPixel(201.5, dpi);
        const int r = MmZuPixel(195, dpi), u = MmZuPixel(282, dpi);
        int fremd = 0;
        for (int y = o; y < u; ++y)
            for (int x = l; x < r; ++x)
                fremd += bild.pixel(x, y) != qRgb(0, 0, 255);
        EXPECT_EQ(fremd, 0) << dpi;
        for (const QPoint aussen : {QPoint(l - 1, o), QPoint(r, o), QPoint(l, o - 1), QPoint(l, u)})
            EXPECT_NE(bild.pixel(aussen), qRgb(0, 0, 255)) << dpi;
        // At 60 mm no caption reaches: the only ink below the map's top is the crew lines.
        std::vector<int> zeilen;
        for (int y = o; y < u + 10; ++y)
            if (qGray(bild.pixel(MmZuPixel(60, dpi), y)) < 128 &&
                (zeilen.empty() || zeilen.back() < y - 1))
                zeilen.push_back(y);
        ASSERT_EQ(zeilen.size(), 11u) << dpi;
        for (int j = 0; j < 11; ++j)
            EXPECT_NEAR(zeilen[j], MmZuPixel(208.5 + 7.31 * j, dpi), 1) << dpi << " " << j;
    }
}

// Each copy holds both sheets in order, when the printer makes the copies and when the page
// goes in once per copy; the screen shows both sheets side by side.
TEST(DepescheBild, ZweiSeitenJeKopieUndNebeneinanderAufDemBildschirm)
{
    for (const bool selbst : {true, false}) {
        TDrucksystemAufzeichnung system;
        system.KopienSelbst = selbst;
        TMelderAufzeichnung melder;
        TDruckDepesche seite(92);
        seite.Daten->Auswertung->Hinweise = std::string(40, 'x');
        for (int i = 0; i < 25; ++i)
            seite.Daten->Auswertung->Hinweise += "\nZeile";
        seite.Daten->Auswertung->Karte = QImage(960, 640, QImage::Format_RGB32);
        seite.Daten->Auswertung->Karte.fill(qRgb(0, 0, 255));
        seite.Drucken({"0=2"}, system, melder);
        ASSERT_EQ(system.Auftraege.size(), 1u);
        const auto& blaetter = system.Auftraege[0].Seiten;
        ASSERT_EQ(blaetter.size(), selbst ? 2u : 4u) << selbst;
        // The map is on the second sheet of every copy, and on no first one.
        const QPoint mitte(MmZuPixel(134, system.Dpi), MmZuPixel(80, system.Dpi));
        for (std::size_t i = 0; i < blaetter.size(); ++i)
            EXPECT_EQ(blaetter[i].pixel(mitte) == qRgb(0, 0, 255), i % 2 == 1) << i;
        EXPECT_EQ(seite.Bild.width(), 2 * 761 + MmZuPixel(5, 92));
        EXPECT_EQ(seite.Bild.height(), 1076);
        const int rechts = 761 + MmZuPixel(5, 92);
        EXPECT_EQ(seite.Bild.pixel(rechts + MmZuPixel(134, 92), MmZuPixel(80, 92)),
                  qRgb(0, 0, 255));
        EXPECT_NE(seite.Bild.pixel(MmZuPixel(134, 92), MmZuPixel(240, 92)), qRgb(0, 0, 255));
    }
}

TEST(DepescheBild, OhneKarteBleibtDerKastenWeiss)
{
    TDruckDepesche seite(92);
    seite.Drucken();
    for (int y = MmZuPixel(201.5, 92); y < MmZuPixel(282, 92); ++y)
        for (int x = MmZuPixel(73.9, 92); x < MmZuPixel(195, 92); ++x)
            ASSERT_EQ(seite.Bild.pixel(x, y), qRgb(255, 255, 255)) << x << "," << y;
}

TEST(SimpelSeite, ZeilenUntereinanderAbDreissigMillimetern)
{
    TTextDrucksystem system(Dpi);
    TMelderAufzeichnung melder;
    TDruckSimpel seite(92);
    seite.Zeilen = {"erste", " ", " ", "vierte " + std::string(60, 'w') + " x", "letzte"};
    seite.Drucken({"0=1"}, system, melder);
    // A one-blank line is a line of its own; the long line wraps twice, at 51 characters (what
    // fits at every resolution), and the next line follows its last continuation.
    StellenPruefen(system.Geraet.Texte,
                   {
                       {"erste", 15, 30},
                       {" ", 15, 36.39},
                       {" ", 15, 42.78},
                       {"vierte", 15, 49.17},
                       {"wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww", 15, 55.56},
                       {"wwwwwwwww x", 15, 61.95},
                       {"letzte", 15, 68.34},
                   });
}

// The plain page breaks its lines at the same places whatever the device: the screen at 92 dpi
// and printers at 300, 600 and 1200 dpi draw the same pieces.
TEST(SimpelSeite, GleicheUmbruecheAufBildschirmUndDrucker)
{
    std::vector<QString> vorher;
    for (const int dpi : {92, 300, 600, 1200, 2540}) {
        TTextDrucksystem system(dpi);
        TMelderAufzeichnung melder;
        TDruckSimpel seite(92);
        seite.Zeilen = {"Wache / Toralarm:12:34*F3*Brand*Grundschule Neuhof*Schulstrasse "
                        "12*Schule*Nord*Neuhof*Hausmeister Brandt*ZO 7*4711*SR",
                        "--- Rueckruf bei der Leitstelle unter 0441 12345 mit Nennung der "
                        "Einsatznummer ---"};
        seite.Drucken({"0=1"}, system, melder);
        std::vector<QString> stuecke;
        for (const auto& t : system.Geraet.Texte)
            if (t.Oben >= MmZuPixel(30, dpi))
                stuecke.push_back(t.Text);
        EXPECT_GT(stuecke.size(), 2u);
        if (!vorher.empty()) {
            EXPECT_EQ(stuecke, vorher) << dpi;
        }
        vorher = stuecke;
    }
}
