// How the check tool is called: its help, its paths and the moment of an archived page.

#include "common/text.h"
#include "testhilfe.h"
#include "werkzeug.h"

#include <QProcess>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>

namespace {

// A program directory whose name has umlauts, characters Windows-1252 has (€ …) and one it
// lacks (Ω), with tables and settings that need neither network nor printer.
class PruefenMitUmlautVerzeichnis : public ::testing::Test {
protected:
    void SetUp() override
    {
        setenv("CUPS_SERVER", (m_basis.Pfad() + "kein.sock").c_str(), 1);
        std::filesystem::create_directory(m_verzeichnis);
        Schreiben("Einstellungen.ini", "[QMX]\r\nFeuerwehr=Neuhof\r\nGoogleMap=0\r\n"
                                       "[Eingang]\r\nGeraet=/dev/null\r\n"
                                       "[Ausgang]\r\nGeraet=/dev/null\r\n");
        Schreiben("StichwortInfo.txt", "F1;Feuer klein;TLF;11\r\n");
        Schreiben("OrtInfo.txt", "[Neuhof]\r\nAm Markt;;Zufahrt;;\r\n");
        Schreiben(
            "Depesche.txt",
            u8"Wache / Toralarm:12:34*F1*Brand*Mülleimer*Am Markt 1**0*Neuhof*Meier**4711*SR"_ansi);
    }
    void TearDown() override { unsetenv("CUPS_SERVER"); }

    void Schreiben(const std::string& Name, const std::string& Inhalt) const
    {
        m_basis.Schreiben(Unter + Name, Inhalt);
    }
    TLauf Lauf(std::vector<std::string> Argumente) const
    {
        Argumente.insert(Argumente.end(), {"--verzeichnis", m_verzeichnis});
        return Pruefen(Argumente);
    }

    static constexpr const char* Unter = "Stück-€…-Ω/";
    TTestVerzeichnis m_basis;
    const std::string m_verzeichnis = m_basis.Pfad() + Unter;
};

} // namespace

TEST(PruefenAufruf, TheHelpAskedForGoesToStandardOutputInGerman)
{
    for (const std::vector<std::string>& argumente :
         {std::vector<std::string>{"--help"}, {"-h"}, {"dateien", "--help"}}) {
        const TLauf lauf = Pruefen(argumente);
        EXPECT_EQ(lauf.Status, 0);
        EXPECT_EQ(lauf.Fehler, "");
        EXPECT_EQ(lauf.Ausgabe.rfind("Aufruf: melvorad-pruefen VERB", 0), 0u) << lauf.Ausgabe;
        for (const char* text : {"Prüft die Einrichtung einer Wache", "prüft Einstellungen.ini",
                                 "seite DATEI AUSGABE.pdf|.png [--zeit JJJJ-MM-TT HH:MM:SS]"})
            EXPECT_NE(lauf.Ausgabe.find(text), std::string::npos) << text << "\n" << lauf.Ausgabe;
        for (const char* umschrieben : {"Prueft", "prueft"})
            EXPECT_EQ(lauf.Ausgabe.find(umschrieben), std::string::npos) << lauf.Ausgabe;
    }
    // Without a verb the call is wrong: the help is the reply, on standard error.
    const TLauf ohne = Pruefen({});
    EXPECT_EQ(ohne.Status, 2);
    EXPECT_EQ(ohne.Ausgabe, "");
    EXPECT_EQ(ohne.Fehler.rfind("Aufruf: melvorad-pruefen VERB", 0), 0u);
}

TEST_F(PruefenMitUmlautVerzeichnis, PathsPassThroughByteForByte)
{
    for (const char* name : {"Seite-Ω.png", "Seite-Ω.pdf"}) {
        const std::string ausgabe = m_verzeichnis + name;
        const TLauf lauf = Lauf({"seite", m_verzeichnis + "Depesche.txt", ausgabe});
        ASSERT_EQ(lauf.Status, 0) << lauf.Fehler;
        EXPECT_EQ(lauf.Ausgabe,
                  "Seite \"Einsatzdepesche 4711 - FW Neuhof\" geschrieben: " + ausgabe + "\n");
        const std::string bytes = DateiLesen(ausgabe);
        EXPECT_EQ(bytes.substr(0, 4),
                  std::string(name).ends_with(".pdf") ? u8"%PDF"_ansi : u8"‰PNG"_ansi);
    }
    const TLauf fehlt = Lauf({"seite", m_verzeichnis + "Fehlt-Ω.txt", m_verzeichnis + "x.png"});
    EXPECT_EQ(fehlt.Status, 2);
    EXPECT_NE(fehlt.Fehler.find("Die Datei " + m_verzeichnis +
                                "Fehlt-Ω.txt kann nicht gelesen "
                                "werden.\n"),
              std::string::npos)
        << fehlt.Fehler;
    EXPECT_EQ(Lauf({"archiv"}).Ausgabe, "Keine Alarme im Archiv " + m_verzeichnis + "Archiv/\n");
    // Its tables and settings read without a finding; the station has no printer here.
    const TLauf dateien = Lauf({"dateien"});
    EXPECT_EQ(dateien.Ausgabe, "Kodierung: Einstellungen.ini Windows-1252, StichwortInfo.txt "
                               "Windows-1252, OrtInfo.txt Windows-1252\n"
                               "Einstellungen.ini: Kein Drucker eingetragen: die Alarmseite "
                               "wird nur angezeigt, nicht gedruckt.\n1 Auffälligkeit(en) "
                               "gefunden.\n");
}

// The text of a PDF file as pdftotext reads it; empty when it cannot.
std::string PdfText(const std::string& Pdf)
{
    QProcess prozess;
    prozess.start("pdftotext", {QString::fromStdString(Pdf), "-"});
    if (!prozess.waitForFinished(60000) || prozess.exitCode() != 0)
        return {};
    return prozess.readAllStandardOutput().toStdString();
}

// A page made again from the archive shows the moment of the alarm, not of the check: in the
// header's time stamp and in the date of the record.
TEST_F(PruefenMitUmlautVerzeichnis, AnArchivedTelegramKeepsTheMomentOfItsAlarm)
{
    const std::string archiviert = "2020-01-02_03-04-05_Nr4711.txt";
    Schreiben(archiviert, m_basis.Lesen(Unter + std::string("Depesche.txt")));
    struct Fall {
        std::string datei;
        std::vector<std::string> weitere;
        std::string zeitpunkt; // the first line of the output
        std::string stempel;   // in the page's header
    };
    const Fall faelle[] = {
        {archiviert,
         {},
         "Zeitpunkt: 2020-01-02T03:04:05 (aus dem Namen der Archivdatei)\n",
         "2020-01-02T03:04:05"},
        {"Depesche.txt",
         {"--zeit", "2020-01-02 03:04:05"},
         "Zeitpunkt: 2020-01-02T03:04:05 (--zeit)\n",
         "2020-01-02T03:04:05"},
        {archiviert,
         {"--zeit", "2021-02-03T04:05:06"},
         "Zeitpunkt: 2021-02-03T04:05:06 (--zeit)\n",
         "2021-02-03T04:05:06"},
        {"Depesche.txt",
         {"--zeit", "2021-02-03_04-05-06"}, // as the archive writes it
         "Zeitpunkt: 2021-02-03T04:05:06 (--zeit)\n",
         "2021-02-03T04:05:06"},
    };
    for (const Fall& f : faelle) {
        std::vector<std::string> argumente = {"seite", m_verzeichnis + f.datei,
                                              m_verzeichnis + "seite.pdf"};
        argumente.insert(argumente.end(), f.weitere.begin(), f.weitere.end());
        const TLauf lauf = Lauf(argumente);
        ASSERT_EQ(lauf.Status, 0) << lauf.Fehler;
        EXPECT_EQ(lauf.Ausgabe.substr(0, lauf.Ausgabe.find('\n') + 1), f.zeitpunkt);
        const std::string text = PdfText(m_verzeichnis + "seite.pdf");
        VORAUSSETZUNG(text.empty() ? "pdftotext liest die Seite nicht" : "");
        EXPECT_NE(text.find(f.stempel), std::string::npos) << f.stempel << "\n" << text;
    }
    // Without a moment the page is made now, and says nothing about it.
    const TLauf jetzt = Lauf({"seite", m_verzeichnis + "Depesche.txt", m_verzeichnis + "j.pdf"});
    EXPECT_EQ(jetzt.Ausgabe.rfind("Seite ", 0), 0u) << jetzt.Ausgabe;
    EXPECT_EQ(PdfText(m_verzeichnis + "j.pdf").find("2020-01-02T"), std::string::npos);
    for (const char* falsch : {"2020-02-30 03:04:05", "2020-01-02", "gestern"}) {
        const TLauf lauf = Lauf({"seite", m_verzeichnis + "Depesche.txt",
                                 m_verzeichnis + "falsch.png", "--zeit", falsch});
        EXPECT_EQ(lauf.Status, 2) << falsch;
        EXPECT_EQ(lauf.Fehler.rfind("Aufruf: melvorad-pruefen seite", 0), 0u) << lauf.Fehler;
    }
}
