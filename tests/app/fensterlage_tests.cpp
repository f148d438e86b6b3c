// What the main window shows beyond its page: the notice while no alarm can arrive, the status
// line that keeps the time and can be read whole, the cover over the previous page while a
// dispatch is evaluated, and dialogs moved aside when an alarm comes.

#include "app/fensterlage.h"
#include "app/statuszeile.h"
#include "app/tmainform.h"
#include "app/tseitenansicht.h"
#include "common/text.h"
#include "ptygeraet.h"
#include "tdrucksystemaufzeichnung.h"
#include "testhilfe.h"
#include "ui/twartenform.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>

namespace {

// "MELVORAD_BILDER=dir": the window as the handbook shows it lands there.
void Foto(QWidget& Fenster, const char* Name)
{
    if (const char* ordner = std::getenv("MELVORAD_BILDER"); ordner && *ordner)
        Fenster.grab().save(QString::fromLocal8Bit(ordner) + "/" + Name + ".png");
}

struct TLage : ::testing::Test {
    TTestVerzeichnis dir;
    TPtyGeraet ausgang{dir.Datei("ausgang")};
    TDrucksystemAufzeichnung drucker;
    std::unique_ptr<TMainForm> fenster;

    void Starten(const std::string& Eingang)
    {
        dir.Schreiben("StichwortInfo.txt", "F1;Feuer klein;TLF;11\r\n");
        dir.Schreiben("OrtInfo.txt", "[Neuhof]\r\n");
        dir.Schreiben("Einstellungen.ini", "[QMX]\r\nFeuerwehr=Nordstadt\r\nGoogleMap=0\r\n"
                                           "[Eingang]\r\nGeraet=" +
                                               Eingang + "\r\n[Ausgang]\r\nGeraet=" +
                                               ausgang.Pfad() + "\r\n[Drucker]\r\n0=1\r\n");
        fenster = std::make_unique<TMainForm>(drucker);
        fenster->resize(1366, 768);
        fenster->show();
        const char* argv[] = {"melvorad"};
        fenster->FormCreate(1, argv);
        QApplication::processEvents();
    }
};

} // namespace

// Without its input device the window says so at the top and in its title until the device is
// there; then both go.
TEST_F(TLage, MissingInputLineShowsAPersistentNoticeUntilItIsThere)
{
    const std::string pfad = dir.Datei("eingang");
    Starten(pfad);
    TFensterLage& lage = *fenster->Lage;
    ASSERT_TRUE(lage.EingangLeiste->isVisible());
    EXPECT_TRUE(lage.EingangHinweis->text().startsWith("KEIN ALARMEMPFANG"));
    EXPECT_TRUE(lage.EingangHinweis->text().contains(QString::fromStdString(pfad)));
    EXPECT_EQ(fenster->windowTitle(), "QMX2 Melvorad - KEIN ALARMEMPFANG");
    Foto(*fenster, "hauptfenster-kein-empfang");
    // A report in the status line does not take it away.
    fenster->Melden("Drucker \"Halle\" - Druckvorgang Nr. 1 fehlgeschlagen");
    lage.EingangPruefen();
    EXPECT_TRUE(lage.EingangLeiste->isVisible());

    TPtyGeraet eingang(pfad); // plugged in; the line reconnects by itself
    EXPECT_TRUE(WarteBis(
        [&] {
            QApplication::processEvents();
            return lage.EingangLeiste->isHidden();
        },
        std::chrono::seconds(15)));
    EXPECT_EQ(fenster->windowTitle(), "QMX2 Melvorad");
}

// A report longer than the line keeps its time at the end; the whole text shows on hover and
// in the list of the last reports, read from the event log.
TEST_F(TLage, StatusLineKeepsTheTimeAndTheWholeTextCanBeRead)
{
    TPtyGeraet eingang(dir.Datei("eingang"));
    Starten(eingang.Pfad());
    auto* zeile = dynamic_cast<TStatusZeile*>(fenster->StatusText);
    ASSERT_TRUE(zeile);
    const std::string lang = "Drucker \"Buero\" gibt es nicht mehr - Druckvorgang Nr. 1 geht an "
                             "Druckerindex 0 \"Halle\"; bitte die Drucker-Einstellungen pruefen "
                             "und die Warteschlange neu zuordnen";
    fenster->Melden(lang);
    const QString ganz = zeile->text();
    ASSERT_TRUE(ganz.startsWith(QString::fromStdString(lang)));
    const QString zeit = ganz.mid(ganz.lastIndexOf(" ["));
    ASSERT_TRUE(zeit.endsWith(']'));
    const QString kurz = zeile->Gekuerzt(300);
    EXPECT_TRUE(kurz.endsWith(zeit)) << kurz.toStdString();
    EXPECT_LE(QFontMetrics(zeile->font()).horizontalAdvance(kurz), 300);
    EXPECT_TRUE(kurz.contains(QChar(0x2026)));
    fenster->resize(900, 500);
    QApplication::processEvents();
    Foto(*fenster, "statuszeile-lang");
    EXPECT_EQ(zeile->Gekuerzt(5000), ganz);

    zeile->ListenKnopf->click();
    QListWidget* liste = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* l = w->findChild<QListWidget*>("MeldungsListe"))
            liste = l;
    ASSERT_TRUE(liste);
    ASSERT_GE(liste->count(), 1);
    EXPECT_TRUE(liste->item(liste->count() - 1)->text().contains(QString::fromStdString(lang)));
    liste->window()->close();
}

// While a dispatch is evaluated the previous page is covered, and the cover names the new one;
// an open dialog moves to the window's lower right corner and keeps what was typed.
TEST_F(TLage, EvaluationCoversThePreviousPageAndMovesDialogsAside)
{
    TPtyGeraet eingang(dir.Datei("eingang"));
    Starten(eingang.Pfad());
    TFensterLage& lage = *fenster->Lage;
    QDialog dialog(fenster.get());
    auto* feld = new QLineEdit(&dialog);
    dialog.resize(300, 200);
    dialog.move(fenster->geometry().center() - QPoint(150, 100));
    dialog.show();
    feld->setText("Am Markt 3");

    lage.AuswertungBeginnt("F1", u8"Hauptstraße 5, Neuhof"_ansi);
    EXPECT_TRUE(lage.Decke->isVisible());
    EXPECT_EQ(lage.Decke->geometry(), fenster->ScrollBox->viewport()->rect());
    EXPECT_TRUE(lage.Decke->text().contains(QString::fromUtf8("F1\nHauptstraße 5, Neuhof")));
    const QRect rahmen = fenster->frameGeometry();
    EXPECT_EQ(dialog.frameGeometry().right(), rahmen.right());
    EXPECT_EQ(dialog.frameGeometry().bottom(), rahmen.bottom());
    EXPECT_EQ(feld->text(), "Am Markt 3");
    Foto(*fenster, "hauptfenster-auswertung");

    lage.SeiteGezeigt();
    EXPECT_FALSE(lage.Decke->isVisible());
}

// The wait box names the dispatch's keyword and address under its number.
TEST(WartenForm, NamesKeywordAndAddress)
{
    TWartenForm warten(nullptr);
    warten.NummerSetzen(4711);
    warten.WasSetzen("F1", u8"Hauptstraße 5, Neuhof"_ansi);
    EXPECT_EQ(warten.Panel->text(),
              QString::fromUtf8("Depesche 4711 wird ausgewertet...\nF1 – Hauptstraße 5, Neuhof"));
    EXPECT_GE(warten.height(), 101);
    TWartenForm ohne(nullptr);
    ohne.NummerSetzen(std::string("ohne Nummer"));
    EXPECT_EQ(ohne.Panel->text(), "Depesche ohne Nummer wird ausgewertet...");
}
