#include "app/tmainform.h"
#include "app/tseitenansicht.h"
#include "common/programmicon.h"
#include "common/text.h"
#include "entry/tdepeschedialog.h"
#include "log/tfehlerlog.h"
#include "ptygeraet.h"
#include "tdrucksystemaufzeichnung.h"
#include "testhilfe.h"
#include "ui/autor.h"
#include "ui/formular.h"

#include <QApplication>
#include <QComboBox>
#include <QFontInfo>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QStatusTipEvent>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <gtest/gtest.h>

namespace {

// A station directory with both links on ptys; the tables are written by each test.
struct TFenster : ::testing::Test {
    TTestVerzeichnis dir;
    TPtyGeraet eingang{dir.Datei("eingang")};
    TPtyGeraet ausgang{dir.Datei("ausgang")};
    TDrucksystemAufzeichnung drucker;
    std::unique_ptr<TMainForm> fenster;

    // Qmx: further lines of section [QMX].
    void Starten(std::vector<const char*> Argumente = {"melvorad"}, const std::string& Qmx = {})
    {
        dir.Schreiben("Einstellungen.ini", "[QMX]\r\nFeuerwehr=Nordstadt\r\nGoogleMap=0\r\n" + Qmx +
                                               "[Eingang]\r\n"
                                               "Geraet=" +
                                               eingang.Pfad() + "\r\n[Ausgang]\r\nGeraet=" +
                                               ausgang.Pfad() + "\r\n[Drucker]\r\n0=1\r\n");
        fenster = std::make_unique<TMainForm>(drucker);
        fenster->show();
        fenster->FormCreate(int(Argumente.size()), Argumente.data());
    }
    void Tabellen()
    {
        dir.Schreiben("StichwortInfo.txt", "F1;Feuer klein;TLF;11\r\n");
        dir.Schreiben("OrtInfo.txt", "[Neuhof]\r\n");
    }
    // The window's dialogs open without a loop of their own: waits until the one open has
    // closed again.
    static bool BisDialogZu()
    {
        return QTest::qWaitFor([] { return !QApplication::activeModalWidget(); }, 10000);
    }
    std::string Log() const
    {
        return std::filesystem::exists(dir.Datei("FehlerLog.txt")) ? dir.Lesen("FehlerLog.txt")
                                                                   : std::string();
    }
};

} // namespace

TEST_F(TFenster, StartShowsTheFittedWelcomePageAndPrintsNothing)
{
    Tabellen();
    Starten();
    EXPECT_EQ(fenster->windowTitle(), "QMX2 Melvorad");
    EXPECT_EQ(fenster->ScrollBox->Bild().size(), QSize(761, 1076));
    EXPECT_DOUBLE_EQ(fenster->ScrollBox->Zoom, 1.0);
    EXPECT_TRUE(drucker.Auftraege.empty());
    EXPECT_EQ(Log(), "");
    EXPECT_TRUE(fenster->Einstellungen.Gesperrt);
}

TEST_F(TFenster, SetupSwitchOnlyAsFirstArgumentInAnyCase)
{
    Tabellen();
    Starten({"melvorad", "/SETUP"});
    EXPECT_FALSE(fenster->Einstellungen.Gesperrt);
}

TEST_F(TFenster, ReportGoesToLogAndBoldStatusAndHintCoversIt)
{
    Tabellen();
    Starten();
    fenster->Melden("abc");
    const std::string log = Log();
    EXPECT_EQ(log.substr(log.size() - 5), "abc\r\n");
    EXPECT_EQ(fenster->StatusText->text(), AnsiZuQString(fenster->FehlerLog.LetzteMeldung));
    EXPECT_TRUE(fenster->StatusText->font().bold());

    QStatusTipEvent tipp("Ein Hinweis");
    QApplication::sendEvent(fenster->ScrollBox, &tipp);
    EXPECT_EQ(fenster->StatusText->text(), "Ein Hinweis");
    EXPECT_FALSE(fenster->StatusText->font().bold());
    QStatusTipEvent weg("");
    QApplication::sendEvent(fenster->ScrollBox, &weg);
    EXPECT_EQ(fenster->StatusText->text(), AnsiZuQString(fenster->FehlerLog.LetzteMeldung));
    EXPECT_FALSE(fenster->StatusText->font().bold());
}

// The status line has room for one line: each CR or LF reads as a blank there, a CR LF pair
// as one; the event log keeps the report on one line, its line breaks written out.
TEST_F(TFenster, ReportWithLineBreaksStandsOnOneStatusLine)
{
    Tabellen();
    Starten();
    const struct {
        std::string Text;
        std::string Zeile;
    } faelle[] = {
        {u8"Fehler beim Einlesen der Drucker: x\r\nDrucker-Einstellungen wurden gelöscht!"_ansi,
         u8"Fehler beim Einlesen der Drucker: x Drucker-Einstellungen wurden gelöscht!"_ansi},
        {"a\nb\rc", "a b c"},
        {"a\r\n\r\nb\n\r", "a  b  "},
    };
    for (const auto& fall : faelle) {
        fenster->Melden(fall.Text);
        const std::string log = Log();
        const std::string zeile = LogZeilenText(fall.Text);
        EXPECT_EQ(log.substr(log.size() - zeile.size() - 2), zeile + "\r\n");
        EXPECT_EQ(QStringZuAnsi(fenster->StatusText->text()),
                  fall.Zeile + fenster->FehlerLog.LetzteMeldung.substr(fall.Text.size()));
        // Also when the last report comes back after a hint.
        QStatusTipEvent tipp("Ein Hinweis");
        QApplication::sendEvent(fenster->ScrollBox, &tipp);
        QStatusTipEvent weg("");
        QApplication::sendEvent(fenster->ScrollBox, &weg);
        EXPECT_EQ(QStringZuAnsi(fenster->StatusText->text()),
                  fall.Zeile + fenster->FehlerLog.LetzteMeldung.substr(fall.Text.size()));
    }
}

TEST_F(TFenster, ReportThatCannotBeLoggedStillReachesTheStatusLine)
{
    Tabellen();
    Starten();
    std::filesystem::create_directory(dir.Datei("FehlerLog.txt"));
    fenster->Melden("nicht protokolliert");
    EXPECT_TRUE(fenster->StatusText->text().startsWith("nicht protokolliert ["));
    EXPECT_TRUE(fenster->StatusText->font().bold());
}

TEST_F(TFenster, WindowHasTheProgramIconAndTheDialogsFonts)
{
    fenster = std::make_unique<TMainForm>(drucker);
    ASSERT_FALSE(fenster->windowIcon().isNull());
    EXPECT_EQ(fenster->windowIcon().availableSizes(), ProgrammIcon().availableSizes());
    const QFont dialoge = FormSchrift(TSchrift::Tahoma, 11);
    EXPECT_EQ(fenster->font().families().join(", ").toStdString(),
              dialoge.families().join(", ").toStdString());
    EXPECT_EQ(fenster->font().pixelSize(), 11);
    EXPECT_EQ(QFontInfo(fenster->StatusText->font()).family().toStdString(),
              QFontInfo(dialoge).family().toStdString());
}

// Ja and Nein also where Qt's German translations are not installed (as here: none are
// loaded); No is the default, and the program runs on with its ports open.
TEST_F(TFenster, CloseQuestionAsksWithJaAndNeinAndNoKeepsTheProgramRunning)
{
    Tabellen();
    Starten();
    QStringList knoepfe;
    bool neinVorgabe = false;
    QTimer::singleShot(0, [&] {
        auto* frage = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(frage, nullptr);
        for (QAbstractButton* knopf : frage->buttons())
            knoepfe.append(knopf->text());
        neinVorgabe = frage->defaultButton() == frage->button(QMessageBox::No);
        frage->button(QMessageBox::No)->click();
    });
    fenster->close();
    ASSERT_TRUE(BisDialogZu());
    knoepfe.sort();
    EXPECT_EQ(knoepfe.join(" ").toStdString(), "&Ja &Nein");
    EXPECT_TRUE(neinVorgabe);
    EXPECT_TRUE(fenster->isVisible());
    EXPECT_TRUE(fenster->Leitungen.EingangPort->Open());
    EXPECT_EQ(Log(), "");
}

// Ja closes from the answer, after the question has gone; a stop while the question is open
// takes the question away and closes without it. Either way the close handler runs.
TEST_F(TFenster, CloseQuestionAnsweredJaOrTakenAwayClosesTheWindow)
{
    for (const bool ja : {true, false}) {
        SCOPED_TRACE(ja ? "Ja" : "Stopp");
        Tabellen();
        Starten();
        fenster->close();
        auto* frage = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(frage, nullptr);
        EXPECT_TRUE(fenster->isVisible());
        if (ja)
            frage->button(QMessageBox::Yes)->click();
        else
            fenster->OhneFrageSchliessen();
        EXPECT_FALSE(fenster->isVisible());
        EXPECT_FALSE(fenster->Leitungen.EingangPort->Open());
        EXPECT_TRUE(BisDialogZu());
    }
}

// The window's dialogs and its close question open without a loop of their own: the key or
// the close returns while the dialog is still open, and the window's loop serves it.
TEST_F(TFenster, DialogsLeaveTheWindowsLoopTheOnlyOne)
{
    Tabellen();
    Starten();
    for (QAction* aktion : {fenster->DepescheDialogMenu, fenster->InfoMenu,
                            fenster->EinstellungenMenu, fenster->BeendenMenu}) {
        SCOPED_TRACE(aktion->text().toStdString());
        // A loop of the dialog's own would run this step before the call returns; it then
        // closes the dialog so that the test fails rather than hangs.
        bool imAufruf = true;
        bool eigeneSchleife = false;
        QTimer::singleShot(0, [&] {
            eigeneSchleife = imAufruf;
            if (QWidget* modal = QApplication::activeModalWidget(); eigeneSchleife && modal)
                modal->close();
        });
        aktion->trigger();
        imAufruf = false;
        EXPECT_FALSE(eigeneSchleife);
        QWidget* offen = QApplication::activeModalWidget();
        ASSERT_NE(offen, nullptr);
        EXPECT_TRUE(offen->isVisible());
        QTest::keyClick(offen, Qt::Key_Escape);
        ASSERT_TRUE(BisDialogZu());
    }
    EXPECT_TRUE(fenster->isVisible());
    EXPECT_TRUE(drucker.Auftraege.empty());
}

// F2 at a station whose own unit has another name: the dialog offers that unit, and the
// record typed there gets the alarm page and the keyword's command.
TEST_F(TFenster, EntryDialogOffersTheStationsOwnUnit)
{
    Tabellen();
    Starten({"melvorad"}, "EigeneEinheit=LF 7\r\n");
    QString einheit;
    QTimer::singleShot(0, [&] {
        auto* dialog = dynamic_cast<TDepescheDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        einheit = dialog->EinheitComboBox->itemText(0);
        dialog->StichwortComboBox->setEditText("F1");
        dialog->OkBtn->click();
    });
    fenster->DepescheDialogMenu->trigger();
    ASSERT_TRUE(BisDialogZu());
    EXPECT_EQ(einheit, "LF 7");
    ASSERT_TRUE(WarteBis([&] {
        return Log().find("Depesche ausgewertet: \"LF 7:") != std::string::npos;
    })) << Log();
    EXPECT_EQ(ausgang.Lesen(8), "@010011\r");
}

// The author's web address stands between the brigade line and the hint to F11, or the line
// is left out when the build has none.
TEST(WillkommenZeilen, TheWebAddressOnlyWhenThereIsOne)
{
    const std::vector<std::string> ohne = WillkommenZeilen(TAutor{});
    ASSERT_EQ(ohne.size(), 14u);
    EXPECT_EQ(ohne[5], u8"Entwickelt für die Freiwillige Feuerwehr Wendborg"_ansi);
    EXPECT_EQ(ohne[6], " ");
    EXPECT_EQ(ohne[7], u8"Für weitere Informationen drücke F11."_ansi);
    const std::vector<std::string> mit = WillkommenZeilen(TAutor{"https://wache.test/", ""});
    ASSERT_EQ(mit.size(), 15u);
    EXPECT_EQ(mit[7], "https://wache.test/");
    EXPECT_TRUE(std::equal(mit.begin() + 8, mit.end(), ohne.begin() + 7));
}

// Missing tables are reported; telegrams are still received and evaluated with what exists.
TEST_F(TFenster, MissingTablesLeaveAProgramThatReceivesAndEvaluates)
{
    Starten();
    EXPECT_NE(Log().find("StichwortInfo.txt"), std::string::npos) << Log();
    EXPECT_NE(Log().find("OrtInfo.txt"), std::string::npos) << Log();
    EXPECT_FALSE(fenster->Tabellen.StichwortInfo);
    eingang.Schreiben(std::string("Wache / Toralarm:12:34*F1*Brand*-*Weg 1*-*-*Neuhof*-*-*7*--") +
                      '\0');
    ASSERT_TRUE(WarteBis([&] { return Log().find("Depesche ausgewertet") != std::string::npos; }))
        << Log();
    EXPECT_EQ(drucker.Auftraege.size(), 1u);
    EXPECT_NE(Log().find("Die Stichworttabelle fehlt"), std::string::npos);
}

TEST_F(TFenster, BurstWithTwoTelegramsAndABadOneBetweenIsEvaluatedInOrder)
{
    Tabellen();
    Starten();
    const std::string eins = "Wache / Toralarm:12:34*F1*Brand*-*Weg 1*-*-*Neuhof*-*-*1*--";
    const std::string zwei = "Wache / Toralarm:12:35*F1*Brand*-*Weg 2*-*-*Neuhof*-*-*-2*--";
    const std::string drei = "LF 2:12:36*F1*Brand*-*Weg 3*-*-*Neuhof*-*-*3*--";
    eingang.Schreiben(eins + '\0' + zwei + '\0' + drei + '\0');
    ASSERT_TRUE(WarteBis([&] { return Log().find("*3*--") != std::string::npos; })) << Log();
    const std::string log = Log();
    // The bad one is reported while the burst is read; the good ones follow in order.
    const auto a = log.find("Depesche ausgewertet: \"" + eins + "\"");
    const auto c = log.find("Depesche ausgewertet: \"" + drei + "\"");
    EXPECT_NE(log.find(u8"ERangeError: \"Fehler bei Bereichsprüfung\" in Telegramm \""_ansi + zwei),
              std::string::npos);
    EXPECT_TRUE(a < c && c != std::string::npos) << log;
    EXPECT_EQ(ausgang.Lesen(8), "@010011\r");
    EXPECT_TRUE(fenster->Historie.Letzte);
    EXPECT_EQ(fenster->Historie.Letzte->Telegramm, drei);
}

// A telegram that fails to parse leaves nothing behind: blanks after it are no dispatch,
// and nothing is sent or printed for them.
TEST_F(TFenster, FailedTelegramThenBlanksSendAndPrintNothing)
{
    Tabellen();
    Starten();
    eingang.Schreiben(std::string("Wache / Toralarm:12:34*F1*Brand*-*Weg 1*-*-*Neuhof*-*-*-5*--") +
                      '\0' + " \r\n" + '\0');
    ASSERT_TRUE(WarteBis([&] { return Log().find("ERangeError") != std::string::npos; }));
    EreignisseAbarbeiten(300);
    EXPECT_EQ(ausgang.Lesen(1, 300), "");
    EXPECT_EQ(Log().find("Depesche ausgewertet"), std::string::npos) << Log();
    EXPECT_TRUE(drucker.Auftraege.empty());
}

// The input device fails in the middle of a telegram. Its command comes only from a keyword
// that arrived whole: "F1" cut from "F12" sends nothing; the fragment is printed all the
// same, and the cut is reported.
TEST_F(TFenster, CutTelegramSendsOnlyForAWholeKeyword)
{
    dir.Schreiben("StichwortInfo.txt", "F1;Feuer klein;TLF;11\r\nF12;Feuer gross;LF;12\r\n");
    dir.Schreiben("OrtInfo.txt", "[Neuhof]\r\n");
    Starten();
    fenster->Leitungen.Wiederverbinden = std::chrono::milliseconds(50);
    const struct {
        std::string Fragment;
        std::string Befehl;
    } faelle[] = {{"Wache / Toralarm:12:34*F1", ""},
                  {"Wache / Toralarm:12:34*F12*Bra", "@010012\r"}};
    std::size_t auftraege = 0;
    for (const auto& fall : faelle) {
        SCOPED_TRACE(fall.Fragment);
        const std::size_t vorher = Log().size();
        const auto neu = [&] { return Log().substr(vorher); };
        eingang.Schreiben(fall.Fragment);
        ASSERT_TRUE(WarteBis([&] { return fenster->aktDepesche->Puffer == fall.Fragment; }));
        eingang.Trennen();
        const std::string zeile = "Depesche ausgewertet: \"" + fall.Fragment + "\"";
        ASSERT_TRUE(WarteBis([&] { return neu().find(zeile) != std::string::npos; })) << Log();
        EXPECT_EQ(ausgang.Lesen(fall.Befehl.size() + 1, 300), fall.Befehl);
        EXPECT_EQ(drucker.Auftraege.size(), ++auftraege);
        EXPECT_LT(neu().find("ETelegrammAbgeschnitten"), neu().find(zeile)) << Log();
        eingang.Anschliessen();
        ASSERT_TRUE(WarteBis([&] { return fenster->Leitungen.EingangPort->Open(); }));
    }
}

// The trace of the line's opening has not been dumped by any data event yet: the close
// handler dumps it before the ports close.
TEST_F(TFenster, CloseWithoutQuestionRunsTheCloseHandler)
{
    Tabellen();
    Starten();
    EXPECT_FALSE(std::filesystem::exists(dir.Datei("DebugLog.txt")));
    fenster->OhneFrageSchliessen();
    EXPECT_FALSE(fenster->isVisible());
    EXPECT_TRUE(std::filesystem::exists(dir.Datei("DebugLog.txt")));
    EXPECT_FALSE(fenster->Leitungen.EingangPort->Open());
}

// The hall screen's key: maximised or full screen, and the whole page fitted anew at every
// size; the normal window without it, and for a value it does not know.
TEST_F(TFenster, FensterOpensMaximisedOrFullScreenWithThePageFitted)
{
    const struct {
        const char* Qmx;
        Qt::WindowStates Zustand;
        bool Anpassen;
    } faelle[] = {
        {"", Qt::WindowNoState, false},
        {"Fenster=maximiert\r\n", Qt::WindowMaximized, true},
        {"Fenster=Vollbild\r\n", Qt::WindowFullScreen, true},
        {"Fenster=riesig\r\n", Qt::WindowNoState, false},
    };
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.Qmx);
        Starten({"melvorad"}, f.Qmx);
        EXPECT_EQ(fenster->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen), f.Zustand);
        TSeitenAnsicht& ansicht = *fenster->ScrollBox;
        EXPECT_EQ(ansicht.ImmerAnpassen, f.Anpassen);
        ansicht.ZoomSetzen(0.2);
        fenster->resize(fenster->width() + 40, fenster->height());
        QApplication::processEvents();
        EXPECT_EQ(ansicht.Zoom > 0.2, f.Anpassen) << ansicht.Zoom;
        if (f.Anpassen) { // the whole page in view, no scrolling
            EXPECT_LE(ansicht.ImagePanel()->height(), ansicht.viewport()->height());
            EXPECT_LE(ansicht.ImagePanel()->width(), ansicht.viewport()->width());
        }
        fenster.reset();
    }
}
