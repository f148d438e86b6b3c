// Filling the pages from a dispatch record.

#include "auswertungsteile/seitefuellen.h"
#include "common/text.h"
#include "testhilfe.h"

#include <cstdlib>
#include <gtest/gtest.h>

namespace {

// A complete telegram: fields are split at "*", the two stars after Meier enclose an empty field,
// and the closing SR grants special rights. Tests that need a variant change the returned record,
// so this text has to stay whole.
TDepesche Beispiel()
{
    TDepesche d;
    d.Zerlegen(u8"Wache / Toralarm:12:34*B 2*Brand*Schule*Hauptstraße 5*Schule*1-19*"
               u8"Nordstadt*Meier**4711*SR"_ansi);
    // The printed date comes from here, the printed alarm time from the telegram. With 14:32 here
    // and 12:34 there, a page that mixed up the two would fail the checks.
    d.Zeitpunkt = KodiereZeit({2008, 5, 17, 14, 32, 5});
    return d;
}

TEinstellungen Einstellungen()
{
    // This directory object ends on return while the settings live on, so a test that needs files
    // under that path must keep a directory of its own.
    TTestVerzeichnis verzeichnis;
    TEinstellungen e(verzeichnis.Pfad());
    e.Feuerwehr = "Nordstadt";
    return e;
}

} // namespace

TEST(SeiteFuellen, FaktenAusDerDepesche)
{
    const TDepesche d = Beispiel();
    const TEinstellungen e = Einstellungen();
    TDruckDepesche seite(92);
    // Without a keyword entry and with an empty place result, the evaluation half has only the
    // address to show, which is built from the telegram itself.
    SeiteFuellen(seite, d, nullptr, {}, e);
    EXPECT_EQ(seite.Titel, "Einsatzdepesche 4711 - FW Nordstadt");
    const TDruckFakten& f = *seite.Daten->Fakten;
    EXPECT_EQ(f.Telegramm, d.Telegramm);
    EXPECT_EQ(f.Sonderrechte, "--- ACHTUNG SONDERRECHTE ZUGELASSEN ---");
    EXPECT_EQ(f.Einsatznummer, "4711");
    EXPECT_EQ(f.Datum, "17. Mai 2008");
    EXPECT_EQ(f.Alarm, "12:34");
    EXPECT_EQ(f.Stichwort, "B 2");
    EXPECT_EQ(f.Einsatzobjekt, "Schule");
    EXPECT_EQ(f.Hilfesuchender, "Meier");
    EXPECT_EQ(f.Gebaeudeart, "Schule");
    // The street line takes in the section field "1-19"; the address further down leaves it out
    // and adds the place instead.
    EXPECT_EQ(f.Strasse, u8"Hauptstraße 5 1-19"_ansi);
    EXPECT_EQ(f.Ort, "Nordstadt");
    EXPECT_EQ(f.Sonderinfo, "Brand "); // empty ZO object, the blank stays
    const TDruckAuswertung& a = *seite.Daten->Auswertung;
    EXPECT_EQ(a.Stichwort, "");
    EXPECT_EQ(a.Meldung, "");
    EXPECT_EQ(a.Ausrueckeordnung, "");
    EXPECT_EQ(a.Adresse, u8"Hauptstraße 5, Nordstadt"_ansi);
    // Filling leaves the map empty; whoever has one sets it afterwards, before the page is drawn.
    EXPECT_TRUE(a.Karte.isNull());
}

TEST(SeiteFuellen, StichwortzeileOrtstexteUndOhneSonderrechte)
{
    TDepesche d = Beispiel();
    // Overrides what the closing SR set when the telegram was split, so the other wording of the
    // line is reached.
    d.Sonderrechte = false;
    d.Zeitpunkt = KodiereZeit({2009, 1, 3});
    const TEinstellungen e = Einstellungen();
    // "F1" differs from "B 2" on purpose of the check: a page that took the second value for the
    // keyword would fail.
    const TStichwortElement stichwort{"B 2", "F1", "LF, DLK", "Brand mittel"};
    const TOrtErgebnis ort{u8"Schule: Schlüssel im Depot"_ansi, u8"über B 3"_ansi,
                           "H 12 vor dem Haus"};
    TDruckDepesche seite(92);
    SeiteFuellen(seite, d, &stichwort, ort, e);
    EXPECT_EQ(seite.Daten->Fakten->Sonderrechte, "OHNE Sonderrechte / normal Fahrt");
    EXPECT_EQ(seite.Daten->Fakten->Datum, "03. Januar 2009");
    const TDruckAuswertung& a = *seite.Daten->Auswertung;
    EXPECT_EQ(a.Stichwort, "B 2");
    EXPECT_EQ(a.Meldung, "Brand mittel");
    EXPECT_EQ(a.Ausrueckeordnung, "LF, DLK");
    EXPECT_EQ(a.Hinweise, ort.Hinweise);
    EXPECT_EQ(a.Anfahrt, ort.Anfahrt);
    EXPECT_EQ(a.Hydranten, ort.Hydranten);
}

// A cut telegram: the notice on top, no special-rights line, no number 0; the fields that
// arrived as they are. Cut after its number, the number stands.
TEST(SeiteFuellen, AbgeschnittenesTelegrammMitHinweisOhneSonderrechteUndOhneNummer)
{
    const TEinstellungen e = Einstellungen();
    for (const bool mitNummer : {false, true}) {
        TDepesche d;
        // With the number, the text breaks off inside SR, so 4711 is closed by its star and
        // counts, but the lone S grants nothing. Without it, the text breaks off inside the
        // street: "Hauptstr" has no closing star and is left off the page, while "B 2" before it
        // stands.
        d.ZerlegenAbgeschnitten(
            mitNummer ? u8"Wache / Toralarm:12:34*B 2*Brand*Schule*Hauptstraße 5*Schule*1-19*"
                        u8"Nordstadt*Meier**4711*S"_ansi
                      : u8"Wache / Toralarm:12:34*B 2*Brand*Schule*Hauptstr"_ansi);
        TDruckDepesche seite(92);
        SeiteFuellen(seite, d, nullptr, {}, e);
        const TDruckFakten& f = *seite.Daten->Fakten;
        EXPECT_EQ(f.Hinweis, u8"Telegramm unvollständig empfangen – Rücksprache halten"_ansi);
        EXPECT_EQ(f.Sonderrechte, "");
        EXPECT_EQ(f.Einsatznummer, mitNummer ? "4711" : "(nicht empfangen)");
        EXPECT_EQ(seite.Titel, mitNummer ? "Einsatzdepesche 4711 - FW Nordstadt"
                                         : "Einsatzdepesche ohne Nummer - FW Nordstadt");
        EXPECT_EQ(f.Stichwort, "B 2");
        EXPECT_EQ(f.Strasse, mitNummer ? u8"Hauptstraße 5 1-19"_ansi : u8""_ansi);
        EXPECT_EQ(seite.Daten->Auswertung->Adresse,
                  mitNummer ? u8"Hauptstraße 5, Nordstadt"_ansi : u8""_ansi);
    }
    // The counter-check: a telegram received whole must carry no notice.
    TDruckDepesche ganz(92);
    SeiteFuellen(ganz, Beispiel(), nullptr, {}, e);
    EXPECT_EQ(ganz.Daten->Fakten->Hinweis, "");
}

TEST(DatumText, DeutscheMonatsnamen)
{
    const std::string_view monate[] = {"Januar",    "Februar", u8"März"_ansi, "April",
                                       "Mai",       "Juni",    "Juli",        "August",
                                       "September", "Oktober", "November",    "Dezember"};
    // 23:59:59 is about 0.99999 of a day, so a conversion that rounded the day instead of cutting
    // it off would print "03." here.
    for (int monat = 1; monat <= 12; ++monat)
        EXPECT_EQ(DatumText(KodiereZeit({2026, monat, 2, 23, 59, 59})),
                  "02. " + std::string(monate[monat - 1]) + " 2026");
    EXPECT_EQ(DatumText(KodiereZeit({2026, 12, 22})), "22. Dezember 2026");
}

TEST(SimpelFuellen, RueckspracheSeiteUndEineKopieJeDrucker)
{
    TDepesche d = Beispiel();
    // Splits a second telegram into a record already filled; the title below must show 815, not
    // the earlier 4711. Its place is "Ort", so "FW Nordstadt" can only come from the settings.
    d.Zerlegen("Wache 2:08:15*TH 1*Baum*x*y*z*1*Ort*H*Z*815*--");
    const TEinstellungen e = Einstellungen();
    TDruckSimpel seite(92);
    SimpelFuellen(seite, d, e);
    EXPECT_EQ(seite.Titel, "Einsatzdepesche 815 - FW Nordstadt");
    // The unit is the text before the first colon: "Wache 2:08:15" gives "Wache 2". The call-back
    // name appears although these settings never assign Rueckspracheruf.
    EXPECT_EQ(seite.Zeilen,
              (std::vector<std::string>{" ", " ", d.Telegramm, " ", " ", "Einheit: Wache 2", " ",
                                        u8"--- Rücksprache Florian Kaltenau 40 ---"_ansi}));
    // Another station's call-back line.
    TEinstellungen andere = Einstellungen();
    andere.Rueckspracheruf = "Leitstelle Nordkreis, Tel. 112";
    // Fills the same page again; only the last line is checked, so this says nothing about whether
    // the earlier lines were replaced.
    SimpelFuellen(seite, d, andere);
    EXPECT_EQ(seite.Zeilen.back(), u8"--- Rücksprache Leitstelle Nordkreis, Tel. 112 ---"_ansi);
    // Whatever follows "=" becomes 1, and an entry without "=" gets "=1" added: "2=1" stays, "4"
    // turns into "4=1". Order and number of entries are kept, even with nothing before the "=".
    EXPECT_EQ(EineKopieJeDrucker({"0=3", "2=1", "4", "=2"}),
              (std::vector<std::string>{"0=1", "2=1", "4=1", "=1"}));
}

// The pages as the handbook shows them: an alarm page whose place notes send map and crew table
// to a second sheet, and a cut telegram's page. To MELVORAD_BILDER when set.
TEST(Seitenbilder, ZweiBlaetterUndUnvollstaendigesTelegramm)
{
    const char* ordner = std::getenv("MELVORAD_BILDER");
    // An unset and an empty variable both lead to the temporary directory. The slash is added only
    // to the variable's value, as TempDir already ends in one.
    const std::string ziel = ordner && *ordner ? std::string(ordner) + "/" : ::testing::TempDir();
    const TEinstellungen e = Einstellungen();
    TOrtErgebnis ort;
    for (int i = 1; i <= 7; ++i)
        ort.Hinweise += (i > 1 ? "\r\n" : "") + std::string("Hinweis ") + std::to_string(i) +
                        u8": Zufahrt über den Hof, Schlüssel im Depot am Haupteingang"_ansi;
    ort.Hydranten = "H 12 vor dem Haus\r\nH 14 Ecke Schulweg";
    const TStichwortElement stichwort{"B 2", "F1", "LF, DLK", "Brand mittel"};
    TDruckDepesche lang(150);
    SeiteFuellen(lang, Beispiel(), &stichwort, ort, e);
    QImage karte(960, 640, QImage::Format_RGB32);
    // A new QImage has undefined pixels, so without the fill the saved picture could differ from
    // run to run.
    karte.fill(qRgb(222, 230, 214));
    lang.Daten->Auswertung->Karte = karte;
    lang.Drucken();
    // Two sheets 210 mm wide with 5 mm between them. The 150 must match the value the page was
    // made with, or the widths cannot agree.
    EXPECT_EQ(lang.Bild.width(), 2 * MmZuPixel(210, 150) + MmZuPixel(5, 150));
    EXPECT_TRUE(lang.Bild.save(QString::fromStdString(ziel + "seite-zwei-blaetter.png")));

    TDepesche d;
    // Cut right after a star, so the street is complete but place and number are absent. With no
    // place notes given, the page must fit on one sheet.
    d.ZerlegenAbgeschnitten(u8"Wache / Toralarm:12:34*B 2*Brand*Schule*Hauptstraße 5*Schule*"_ansi);
    TDruckDepesche geschnitten(150);
    SeiteFuellen(geschnitten, d, &stichwort, {}, e);
    geschnitten.Drucken();
    EXPECT_EQ(geschnitten.Bild.width(), MmZuPixel(210, 150));
    EXPECT_TRUE(geschnitten.Bild.save(QString::fromStdString(ziel + "seite-unvollstaendig.png")));
}
