#include "common/text.h"
#include "drucker/tqtdrucksystem.h"
#include "modal.h"
#include "settings/teinstellungen.h"
#include "settingsdialoge/bearbeiten.h"
#include "settingsdialoge/teinstellungendialog.h"
#include "settingsdialoge/verzeichnisanzeige.h"
#include "testhilfe.h"
#include "tprivatercupsd.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <filesystem>

namespace {

// An entry in the printer list is "index=copies", with the index counted from 0 in this list:
// "1=2" is Halle with two copies, and index 2 or above does not exist.
const TDruckerQuelle ZweiDrucker = [] { return QStringList{"Buero", "Halle"}; };
const std::string Praefix = "Fehler beim Einlesen der Drucker aus Einstellungs-Datei: ";

// The dialog as the window opens it, waited for until it closes: the copy it hands back
// stands where the settings were.
void BearbeitenBisZu(TEinstellungen& Einstellungen, TMelder& Melder, const TDruckerQuelle& Drucker)
{
    bool zu = false;
    Bearbeiten(Einstellungen, Melder, Drucker, nullptr, [&](TEinstellungen Kopie) {
        Einstellungen = std::move(Kopie);
        zu = true;
    });
    // A save that failed hands nothing back; the dialog is closed then too.
    EXPECT_TRUE(QTest::qWaitFor([&] { return zu || !QApplication::activeModalWidget(); }, 10000))
        << "der Dialog ging nicht zu";
}

// A store in its own program directory, and the report Bearbeiten gives to.
struct TFlow : ::testing::Test {
    // Must stay declared before Einstellungen, whose initialiser uses its path; members are
    // initialised in the order of declaration.
    TTestVerzeichnis Dir;
    TEinstellungen Einstellungen{Dir.Pfad()};
    TMelderAufzeichnung Melder;

    // Runs Bearbeiten and lets Schritt act in the open dialog; says whether it opened.
    bool Bearbeite(std::function<void(TEinstellungenDialog&)> Schritt,
                   const TDruckerQuelle& Drucker = ZweiDrucker)
    {
        TWennOffen<TEinstellungenDialog> wenn(std::move(Schritt));
        BearbeitenBisZu(Einstellungen, Melder, Drucker);
        return wenn.Gelaufen;
    }
    bool DateiDa() const { return std::filesystem::exists(Einstellungen.IniDatei); }
    std::string Datei() const
    {
        std::string text = Dir.Lesen("Einstellungen.ini");
        std::erase(text, '\r');
        return text;
    }
};

} // namespace

TEST_F(TFlow, LockedShowsTheValuesAndOnlyCloses)
{
    Einstellungen.Feuerwehr = "Wendborg";
    Einstellungen.Drucker = {"1=2"};
    Einstellungen.Eingang.ComNumber = 3;
    Einstellungen.ConnectTimeout = 1500;
    Einstellungen.KarteAn = false;
    const TEinstellungen vorher = Einstellungen;
    ASSERT_TRUE(Bearbeite([](TEinstellungenDialog& D) {
        EXPECT_EQ(D.FeuerwehrEdit->text(), "Wendborg");
        EXPECT_EQ(D.EingangEdit->text(), "3");
        EXPECT_EQ(D.AusgangEdit->text(), "2");
        EXPECT_EQ(D.ConnectTimeoutEdit->text(), "1500");
        EXPECT_FALSE(D.GoogleMapChkBox->isChecked());
        EXPECT_EQ(D.DruckerListBox->item(0)->text(), "Halle (2 Ausdrucke)");
        ASSERT_EQ(D.Bearbeitbare().size(), 17u);
        for (QWidget* control : D.Bearbeitbare())
            EXPECT_FALSE(control->isEnabled()) << control->metaObject()->className();
        EXPECT_TRUE(D.AbbrBtn->isEnabled());
        EXPECT_TRUE(D.Label1->isEnabled());
        EXPECT_TRUE(D.Bevel1->isEnabled());
        QTest::keyClick(&D, Qt::Key_Return);
        EXPECT_TRUE(D.isVisible());
        QTest::keyClick(&D, Qt::Key_Escape);
    }));
    EXPECT_EQ(Einstellungen.Feuerwehr, vorher.Feuerwehr);
    EXPECT_EQ(Einstellungen.Drucker, vorher.Drucker);
    EXPECT_FALSE(DateiDa());
    EXPECT_TRUE(Melder.Meldungen.empty());
}

// Below the design the dialog names the directory of the station's files, on a line of its
// own that takes nothing from the controls above it.
TEST_F(TFlow, NamesTheProgramDirectoryBelowTheDesign)
{
    ASSERT_TRUE(Bearbeite([this](TEinstellungenDialog& D) {
        // Looked up by object name in the dialog's children.
        const auto* label = D.findChild<QLabel*>(VerzeichnisLabelName);
        ASSERT_TRUE(label);
        EXPECT_EQ(label->text(), QString::fromLocal8Bit("Dateien der Wache: " + Dir.Pfad()));
        // The line for the directory is part of this total height.
        EXPECT_EQ(D.size(), QSize(280, 405));
        EXPECT_GE(label->geometry().top(), D.Label1->geometry().bottom());
        D.reject();
    }));
}

// A device path in force instead of a COM number is shown below the design, once per line
// that has one; the dialog without such a path has no such line.
TEST_F(TFlow, NamesTheDevicePathInForceInsteadOfTheComNumber)
{
    ASSERT_TRUE(Bearbeite([](TEinstellungenDialog& D) {
        EXPECT_FALSE(D.findChild<QLabel*>(GeraeteLabelName));
        D.reject();
    }));
    Einstellungen.Eingang.Geraet = "/dev/ttyUSB0";
    ASSERT_TRUE(Bearbeite([](TEinstellungenDialog& D) {
        const auto* label = D.findChild<QLabel*>(GeraeteLabelName);
        ASSERT_TRUE(label);
        EXPECT_EQ(label->text(),
                  QString::fromUtf8("Eingang: Gerät /dev/ttyUSB0 (gilt statt der COM-Nummer)"));
        EXPECT_LE(label->geometry().bottom(), D.height());
        EXPECT_GE(label->geometry().top(),
                  D.findChild<QLabel*>(VerzeichnisLabelName)->geometry().bottom());
        D.reject();
    }));
}

TEST_F(TFlow, OkTakesEverythingOverAndWritesTheWholeFile)
{
    Einstellungen.Gesperrt = false;
    Einstellungen.Drucker = {"0=1"};
    ASSERT_TRUE(Bearbeite([](TEinstellungenDialog& D) {
        D.FeuerwehrEdit->setText("Wendborg");
        D.EingangEdit->clear();
        QTest::mouseClick(D.AusgangPlusBtn, Qt::LeftButton);
        QTest::mouseClick(D.ConnectTimeoutPlusBtn, Qt::LeftButton);
        QTest::mouseClick(D.GoogleMapChkBox, Qt::LeftButton);
        D.DruckerListBox->setCurrentRow(0);
        QTest::mouseClick(D.LoeschBtn, Qt::LeftButton);
        TWennOffen<QDialog> hinzu([](QDialog& H) { QTest::keyClick(&H, Qt::Key_Return); });
        EXPECT_TRUE(KlickenBisZu(D.HinzufBtn));
        D.DruckerListBox->clearSelection();
        QTest::mouseClick(D.OkBtn, Qt::LeftButton);
    }));
    EXPECT_EQ(Einstellungen.Feuerwehr, "Wendborg");
    EXPECT_EQ(Einstellungen.Eingang.ComNumber, 1);
    EXPECT_EQ(Einstellungen.Ausgang.ComNumber, 3);
    EXPECT_EQ(Einstellungen.ConnectTimeout, 500);
    EXPECT_FALSE(Einstellungen.KarteAn);
    EXPECT_EQ(Einstellungen.Drucker, std::vector<std::string>{"0=1"});
    EXPECT_EQ(Datei(), "[QMX]\nFeuerwehr=Wendborg\nBildDPI=92\nReadTimeout=-1\n"
                       "ConnectTimeout=500\nGoogleMap=0\nNichtWendborgZoom=3\n"
                       "[Eingang]\nBaud=9600\nAbfrageBaud=38400\nDataBits=8\nParity=0\n"
                       "StopBits=1\nHWFlowOptions=0\nSWFlowOptions=0\nComNumber=1\n"
                       "[Ausgang]\nBaud=9600\nAbfrageBaud=0\nDataBits=8\nParity=0\n"
                       "StopBits=1\nHWFlowOptions=0\nSWFlowOptions=0\nComNumber=3\n"
                       "[Drucker]\n0=0=1\n[DruckerNamen]\n0=Buero\n");
    EXPECT_TRUE(Melder.Meldungen.empty());
}

TEST_F(TFlow, CancelAfterAddingAndDeletingLeavesTheStoreUnchanged)
{
    Einstellungen.Gesperrt = false;
    Einstellungen.Drucker = {"0=1", "1=1"};
    ASSERT_TRUE(Bearbeite([](TEinstellungenDialog& D) {
        D.DruckerListBox->setCurrentRow(1);
        QTest::mouseClick(D.LoeschBtn, Qt::LeftButton);
        TWennOffen<QDialog> hinzu([](QDialog& H) { QTest::keyClick(&H, Qt::Key_Return); });
        EXPECT_TRUE(KlickenBisZu(D.HinzufBtn));
        EXPECT_EQ(D.Drucker(), (std::vector<std::string>{"0=1", "0=1"}));
        D.FeuerwehrEdit->setText("anders");
        QTest::mouseClick(D.AbbrBtn, Qt::LeftButton);
    }));
    EXPECT_EQ(Einstellungen.Drucker, (std::vector<std::string>{"0=1", "1=1"}));
    EXPECT_EQ(Einstellungen.Feuerwehr, "");
    EXPECT_FALSE(DateiDa());
}

TEST_F(TFlow, CorruptListWhileLockedIsReportedAndKept)
{
    // The message counts entries from 1 but gives the index as stored, so "5=1" in second place is
    // reported as Nr. 2 with index 5. One bad entry is enough to leave the dialog's list empty,
    // valid ones included, while the store keeps all three.
    Einstellungen.Drucker = {"0=1", "5=1", "1=1"};
    ASSERT_TRUE(Bearbeite([](TEinstellungenDialog& D) {
        EXPECT_EQ(D.DruckerListBox->count(), 0);
        EXPECT_TRUE(D.Drucker().empty());
        D.reject();
    }));
    EXPECT_EQ(Melder.Meldungen,
              std::vector<std::string>{
                  Praefix + "Drucker Nr. 2 (Druckerindex 5) existiert nicht im System."});
    EXPECT_EQ(Einstellungen.Drucker.size(), 3u);
    EXPECT_FALSE(DateiDa());
}

TEST_F(TFlow, CorruptListWhileUnlockedIsClearedAndSavedBeforeTheDialog)
{
    Einstellungen.Gesperrt = false;
    Einstellungen.Feuerwehr = "Wendborg";
    Einstellungen.Drucker = {"2=1"};
    ASSERT_TRUE(Bearbeite([this](TEinstellungenDialog& D) {
        // Checked while the dialog is still open: the cleared list is on disk before the user can
        // choose, and the reject below does not bring it back.
        EXPECT_TRUE(DateiDa());
        EXPECT_EQ(D.DruckerListBox->count(), 0);
        EXPECT_TRUE(D.OkBtn->isEnabled());
        D.reject();
    }));
    EXPECT_EQ(
        Melder.Meldungen,
        std::vector<std::string>{
            Praefix +
            u8"Drucker Nr. 1 (Druckerindex 2) existiert nicht im System.\r\nDrucker-Einstellungen wurden gelöscht!"_ansi});
    EXPECT_TRUE(Einstellungen.Drucker.empty());
    // The save covers the other settings too, not just the printers.
    EXPECT_NE(Datei().find("Feuerwehr=Wendborg\n"), std::string::npos);
    // Passes whether an emptied list leaves a bare [Drucker] header or no section at all.
    EXPECT_TRUE(Datei().ends_with("[Drucker]\n") || Datei().find("[Drucker]") == std::string::npos);
}

// Entries with their queue recorded survive a corrupt list at the place where their queue
// stands now; entries without a name, and the one whose queue is gone, go as before.
TEST_F(TFlow, CorruptListWhileUnlockedKeepsTheEntriesWhoseQueueStillExists)
{
    Einstellungen.Gesperrt = false;
    Einstellungen.Drucker = {"0=1", "1=2", "2=1", "0=3", "1=1"};
    // Names belong to entries by position, and a recorded name outweighs the old index. "0=1" is
    // Halle, now at index 1, and becomes "1=1"; "1=2" is Buero and becomes "0=2", copies kept. The
    // third and fifth have no name and go, although index 1 of the fifth exists. Kueche goes
    // because no such queue is left. The message names entry 3, the one whose index is out of
    // range.
    Einstellungen.DruckerNamen = {"Halle", "Buero", "", "Kueche", ""};
    ASSERT_TRUE(Bearbeite([](TEinstellungenDialog& D) {
        EXPECT_EQ(D.DruckerListBox->count(), 2);
        EXPECT_EQ(D.DruckerListBox->item(0)->text(), "Halle (1 Ausdruck)");
        D.reject();
    }));
    EXPECT_EQ(Melder.Meldungen,
              std::vector<std::string>{
                  Praefix +
                  u8"Drucker Nr. 3 (Druckerindex 2) existiert nicht im "
                  u8"System.\r\nDrucker-Einstellungen wurden gelöscht bis auf die Drucker, deren "
                  u8"Warteschlange noch besteht: Halle, Buero"_ansi});
    EXPECT_EQ(Einstellungen.Drucker, (std::vector<std::string>{"1=1", "0=2"}));
    EXPECT_EQ(Einstellungen.DruckerNamen, (std::vector<std::string>{"Halle", "Buero"}));
    EXPECT_TRUE(Datei().ends_with("[Drucker]\n0=1=1\n1=0=2\n[DruckerNamen]\n0=Halle\n1=Buero\n"))
        << Datei();
}

// CUPS down when the dialog opens: no printer to check against, so nothing is cleared, and
// OK writes the list back as it was.
TEST_F(TFlow, WithoutAnyPrinterTheListIsReportedAndKept)
{
    Einstellungen.Gesperrt = false;
    Einstellungen.Drucker = {"0=1", "1=2"};
    // One name for two entries: a missing name at the end must survive the round trip as well, so
    // the file gets just 0=Buero.
    Einstellungen.DruckerNamen = {"Buero"};
    ASSERT_TRUE(Bearbeite(
        [](TEinstellungenDialog& D) {
            // The dialog shows no entries here, yet OK must not take that empty list over into the
            // store.
            EXPECT_EQ(D.DruckerListBox->count(), 0);
            QTest::mouseClick(D.OkBtn, Qt::LeftButton);
        },
        [] { return QStringList(); }));
    // This message comes without Praefix, since the list itself was not found to be wrong.
    EXPECT_EQ(Melder.Meldungen,
              std::vector<std::string>{"Keine Drucker gefunden: CUPS nicht erreichbar oder keine "
                                       "Warteschlange eingerichtet - die Druckerliste bleibt, "
                                       "wie sie ist"});
    EXPECT_EQ(Einstellungen.Drucker, (std::vector<std::string>{"0=1", "1=2"}));
    EXPECT_TRUE(Datei().ends_with("[Drucker]\n0=0=1\n1=1=2\n[DruckerNamen]\n0=Buero\n")) << Datei();
}

// The add dialog asks CUPS when it opens: a queue set up while the program runs is offered,
// and as it sorts in front, the entry already there moves along with its queue.
TEST_F(TFlow, AddDialogListsAQueueSetUpAfterTheProgramStarted)
{
    TPrivaterCupsd cupsd;
    VORAUSSETZUNG(cupsd.Laeuft() ? std::string()
                                 : "privater cupsd startet nicht: " + cupsd.Grund());
    cupsd.QueueAnlegen("Buero");
    Einstellungen.Gesperrt = false;
    Einstellungen.Drucker = {"0=2"};
    TQtDrucksystem drucksystem; // as the window hands over the one it prints on
    ASSERT_TRUE(Bearbeite(
        [&cupsd](TEinstellungenDialog& D) {
            cupsd.QueueAnlegen("Aufenthalt");
            TWennOffen<TDruckerHinzufDialog> hinzu([](TDruckerHinzufDialog& H) {
                EXPECT_EQ(H.DruckerComboBox->count(), 2);
                EXPECT_EQ(H.DruckerComboBox->itemText(0), "Aufenthalt");
                QTest::keyClick(&H, Qt::Key_Return);
            });
            EXPECT_TRUE(KlickenBisZu(D.HinzufBtn));
            EXPECT_TRUE(hinzu.Gelaufen);
            EXPECT_EQ(D.DruckerListBox->item(0)->text(), "Buero (2 Ausdrucke)");
            EXPECT_EQ(D.DruckerListBox->item(1)->text(), "Aufenthalt (1 Ausdruck)");
            QTest::mouseClick(D.OkBtn, Qt::LeftButton);
        },
        DruckerQuelle([&drucksystem] { return drucksystem.Drucker(); })));
    EXPECT_EQ(Einstellungen.Drucker, (std::vector<std::string>{"1=2", "0=1"}));
    EXPECT_EQ(Einstellungen.DruckerNamen, (std::vector<std::string>{"Buero", "Aufenthalt"}));
}

// The printing system's names are Windows-1252; the dialogs list them as text.
TEST(DruckerQuelle, ListsThePrintingSystemsNamesAskedAtEachCall)
{
    int gefragt = 0;
    const TDruckerQuelle quelle = DruckerQuelle([&gefragt] {
        ++gefragt;
        return std::vector<std::string>{u8"Büro"_ansi, "Halle"};
    });
    // The ü is a single byte in Windows-1252 and would not be valid UTF-8 on its own, so the names
    // have to be decoded from that code page.
    EXPECT_EQ(quelle(), (QStringList{QString::fromUtf8(u8"Büro"), "Halle"}));
    quelle();
    // Two calls, two queries: the source keeps no earlier answer, and creating it asks nothing.
    EXPECT_EQ(gefragt, 2);
}

TEST_F(TFlow, IndexThatIsNoNumberLeavesBeforeTheDialog)
{
    Einstellungen.Gesperrt = false;
    // An index that is no number raises, whereas one that is merely out of range gets reported.
    // Even unlocked, the list is then neither cleared nor saved.
    Einstellungen.Drucker = {"0=1", "x=1"};
    // The step still rejects, so that a dialog opening against expectation would close.
    EXPECT_THROW(Bearbeite([](TEinstellungenDialog& D) { D.reject(); }), EConvertError);
    EXPECT_EQ(Einstellungen.Drucker.size(), 2u);
    EXPECT_FALSE(DateiDa());
    EXPECT_TRUE(Melder.Meldungen.empty());
}

// A COM number out of range fails before anything is taken over: the store keeps every
// value and the file is not written.
TEST_F(TFlow, ComNumberOutOfRangeChangesNothing)
{
    for (QLineEdit* TEinstellungenDialog::*feld :
         {&TEinstellungenDialog::EingangEdit, &TEinstellungenDialog::AusgangEdit}) {
        Einstellungen.Gesperrt = false;
        Einstellungen.Drucker = {"0=1"};
        const std::size_t vorher = Melder.Meldungen.size();
        EXPECT_TRUE(Bearbeite([feld](TEinstellungenDialog& D) {
            D.FeuerwehrEdit->setText("neu");
            D.ConnectTimeoutEdit->setText("800");
            (D.*feld)->setText("65536");
            QTest::mouseClick(D.OkBtn, Qt::LeftButton);
        }));
        ASSERT_EQ(Melder.Meldungen.size(), vorher + 1);
        EXPECT_EQ(Melder.Meldungen.back(), FehlerText(ERangeError()));
        EXPECT_EQ(Einstellungen.Feuerwehr, "");
        EXPECT_EQ(Einstellungen.ConnectTimeout, 0);
        EXPECT_EQ(Einstellungen.Eingang.ComNumber, 1);
        EXPECT_EQ(Einstellungen.Ausgang.ComNumber, 2);
        EXPECT_FALSE(DateiDa());
    }
    ASSERT_TRUE(Bearbeite([](TEinstellungenDialog& D) {
        D.EingangEdit->setText("65535");
        QTest::mouseClick(D.OkBtn, Qt::LeftButton);
    }));
    EXPECT_EQ(Einstellungen.Eingang.ComNumber, 65535);
}

// After a load error the program runs with what it read, but OK must not write that back:
// the keys behind the error would become defaults and the printers would be erased. The
// dialog opens for viewing only, says why and what to do, and the file stays byte for byte. The
// notice names the file readably, also in a directory with a letter Windows-1252 lacks ("?").
TEST(TFlowNachLadefehler, OnlyShowsWithTheReasonAndLeavesTheFileAlone)
{
    TTestVerzeichnis dir("Wache Stück-Ω");
    const std::string wurzel = std::filesystem::path(dir.Pfad()).parent_path().parent_path();
    const std::string inhalt = "[QMX]\r\nFeuerwehr=Nordstadt\r\nConnectTimeout=1500\r\n"
                               "EigenerSchluessel=x\r\n"
                               "[Eingang]\r\nComNumber=3\r\nDataBits=70000\r\n[Ausgang]\r\n"
                               "ComNumber=7\r\n[Drucker]\r\n0=0=1\r\n1=1=2\r\n";
    dir.Schreiben("Einstellungen.ini", inhalt);
    std::exception_ptr fehler;
    TEinstellungen einstellungen(dir.Pfad(), fehler);
    ASSERT_TRUE(fehler);
    einstellungen.Gesperrt = false;
    einstellungen.Drucker = {"5=1"}; // a corrupt list is not cleared and saved either
    TMelderAufzeichnung melder;
    TWennOffen<TEinstellungenDialog> wenn([&](TEinstellungenDialog& D) {
        if (!D.HinweisLabel) {
            ADD_FAILURE() << "no notice";
            D.reject();
            return;
        }
        EXPECT_TRUE(D.HinweisLabel->isVisible());
        EXPECT_EQ(QStringZuAnsi(D.HinweisLabel->text()),
                  wurzel +
                      u8"/Wache Stück-?/Einstellungen.ini wurde beim Start nicht vollständig "
                      u8"gelesen: ERangeError: \"Fehler bei "
                      u8"Bereichsprüfung\". Speichern würde die Werte hinter dem Fehler und die "
                      u8"Drucker löschen; darum lassen "
                      u8"sich die Einstellungen nur ansehen. Bitte die Datei von Hand berichtigen "
                      u8"und das Programm neu starten."_ansi);
        // The whole notice lies inside the window.
        EXPECT_LE(D.HinweisLabel->geometry().bottom(), D.height());
        EXPECT_GE(D.HinweisLabel->height(), D.HinweisLabel->heightForWidth(264));
        for (QWidget* control : D.Bearbeitbare())
            EXPECT_FALSE(control->isEnabled()) << control->metaObject()->className();
        EXPECT_EQ(D.FeuerwehrEdit->text(), "Nordstadt");
        // What was read before the error, and defaults behind it.
        EXPECT_EQ(D.ConnectTimeoutEdit->text(), "1500");
        EXPECT_EQ(D.EingangEdit->text(), "1");
        QTest::keyClick(&D, Qt::Key_Return);
        EXPECT_TRUE(D.isVisible());
        QTest::mouseClick(D.OkBtn, Qt::LeftButton);
        EXPECT_TRUE(D.isVisible());
        QTest::keyClick(&D, Qt::Key_Escape);
    });
    BearbeitenBisZu(einstellungen, melder, ZweiDrucker);
    EXPECT_TRUE(wenn.Gelaufen);
    EXPECT_EQ(melder.Meldungen,
              std::vector<std::string>{
                  Praefix + "Drucker Nr. 1 (Druckerindex 5) existiert nicht im System."});
    EXPECT_EQ(einstellungen.Drucker, std::vector<std::string>{"5=1"});
    EXPECT_EQ(dir.Lesen("Einstellungen.ini"), inhalt);
}

// A settings file an editor saved as UTF-8 (with or without the mark) comes back from the dialog
// in UTF-8: a name typed with umlauts, the comment and the key the dialog does not manage as
// they were, byte for byte; a Windows-1252 file stays Windows-1252.
TEST(TFlowKodierung, OkWritesTheFileInTheEncodingItWasReadIn)
{
    const std::string kopf = "; Wache Süd ≥ 2 Fahrzeuge\r\n[QMX]\r\nFeuerwehr=Süd\r\n"
                             "EigeneEinheit=Wache Süd\r\n";
    const struct {
        const char* Fall;
        std::string Vorher;
        std::string Name; // the bytes of "Nordstadt-Süd" in the file
    } faelle[] = {
        {"UTF-8", kopf, "Nordstadt-Süd"},
        {"UTF-8 mit BOM", "\uFEFF" + kopf, "Nordstadt-Süd"},
        {"Windows-1252", u8"[QMX]\r\nFeuerwehr=Süd\r\nEigeneEinheit=Wache Süd\r\n"_ansi,
         u8"Nordstadt-Süd"_ansi},
    };
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.Fall);
        TTestVerzeichnis dir;
        dir.Schreiben("Einstellungen.ini", f.Vorher);
        TEinstellungen einstellungen(dir.Pfad());
        EXPECT_EQ(einstellungen.Feuerwehr, u8"Süd"_ansi);
        EXPECT_EQ(einstellungen.EigeneEinheit, u8"Wache Süd"_ansi);
        einstellungen.Gesperrt = false;
        TMelderAufzeichnung melder;
        TWennOffen<TEinstellungenDialog> wenn([](TEinstellungenDialog& D) {
            D.FeuerwehrEdit->setText(QString::fromUtf8("Nordstadt-Süd"));
            QTest::mouseClick(D.OkBtn, Qt::LeftButton);
        });
        BearbeitenBisZu(einstellungen, melder, ZweiDrucker);
        ASSERT_TRUE(wenn.Gelaufen);
        const std::string danach = dir.Lesen("Einstellungen.ini");
        const std::string vorher = f.Vorher.substr(0, f.Vorher.find("Feuerwehr="));
        EXPECT_EQ(danach.substr(0, vorher.size()), vorher); // the mark and the comment
        EXPECT_NE(danach.find("\r\nFeuerwehr=" + f.Name + "\r\n"), std::string::npos) << danach;
        EXPECT_NE(danach.find(f.Vorher.substr(f.Vorher.find("EigeneEinheit="))), std::string::npos);
        EXPECT_EQ(TEinstellungen(dir.Pfad()).Feuerwehr, u8"Nordstadt-Süd"_ansi);
    }
}
