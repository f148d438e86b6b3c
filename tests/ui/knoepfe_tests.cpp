// Enter and Escape in every dialog of the program that has buttons: Enter presses the
// focused button and only that one, which alone looks like the default; with no button
// focused Enter presses the default button; Escape cancels without pressing any.

#include "entry/tdepeschedialog.h"
#include "settingsdialoge/tdruckerhinzufdialog.h"
#include "settingsdialoge/teinstellungendialog.h"
#include "testhilfe.h"
#include "ui/taboutform.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace {

const TDruckerQuelle ZweiDrucker = [] { return QStringList{"Buero", "Halle"}; };

// One row per dialog, so that the tests can treat them alike. Machen builds the dialog ready for
// use; the recorder passed to it has to outlive the dialog.
struct TDialogArt {
    const char* Name;
    std::function<std::unique_ptr<QDialog>(TMelderAufzeichnung&)> Machen;
    // A field without a button, for Enter with no button focused; none in the about box.
    std::function<QWidget*(QDialog&)> Feld;
};

// The casts in the field functions are unchecked: a row's function may only be given a dialog made
// by the same row.
const TDialogArt DialogArten[] = {
    {"Depesche erstellen",
     [](TMelderAufzeichnung& M) {
         auto d = std::make_unique<TDepescheDialog>(M, nullptr);
         d->Vorbereiten();
         return std::unique_ptr<QDialog>(std::move(d));
     },
     [](QDialog& D) -> QWidget* { return static_cast<TDepescheDialog&>(D).OrtEdit; }},
    {"Einstellungen",
     [](TMelderAufzeichnung&) {
         auto d = std::make_unique<TEinstellungenDialog>(ZweiDrucker, nullptr);
         d->SetzeDrucker({"0=1", "1=2"});
         return std::unique_ptr<QDialog>(std::move(d));
     },
     [](QDialog& D) -> QWidget* { return static_cast<TEinstellungenDialog&>(D).FeuerwehrEdit; }},
    {"Drucker hinzufuegen",
     [](TMelderAufzeichnung&) {
         return std::unique_ptr<QDialog>(
             std::make_unique<TDruckerHinzufDialog>(ZweiDrucker, nullptr));
     },
     [](QDialog& D) -> QWidget* { return static_cast<TDruckerHinzufDialog&>(D).AnzahlEdit; }},
    {"Info",
     [](TMelderAufzeichnung&) {
         auto d = std::make_unique<TAboutForm>(nullptr);
         d->Vorbereiten("Melvorad", QPixmap());
         return std::unique_ptr<QDialog>(std::move(d));
     },
     nullptr},
};

// One dialog shown and active, with a spy on every button's clicks. A modal dialog that a
// button opens (the add-printer dialog behind "+") is cancelled as soon as it shows.
struct TOffen {
    // The order of the members matters. Melder must exist before Dialog is built from it, and as
    // members are destroyed in reverse, the timer and the spies go before the dialog, and the
    // dialog before Melder.
    TMelderAufzeichnung Melder;
    std::unique_ptr<QDialog> Dialog;
    QList<QPushButton*> Knoepfe;
    // Klicks[i] belongs to Knoepfe[i]. The spies are held by pointer because a QSignalSpy cannot
    // be copied into a vector.
    std::vector<std::unique_ptr<QSignalSpy>> Klicks;
    QTimer Nebendialog;

    explicit TOffen(const TDialogArt& Art) : Dialog(Art.Machen(Melder))
    {
        Knoepfe = Dialog->findChildren<QPushButton*>();
        for (QPushButton* knopf : Knoepfe)
            Klicks.push_back(std::make_unique<QSignalSpy>(knopf, &QPushButton::clicked));
        Dialog->show();
        Dialog->activateWindow();
        // Without an active window a widget does not get the keyboard focus, and the focus checks
        // below would fail.
        EXPECT_TRUE(QTest::qWaitForWindowActive(Dialog.get()));
        // An interval of 0 fires whenever the event loop has nothing else to do, also in the
        // nested loop of a modal dialog. Without it, pressing "+" would block inside the key click
        // until someone closed the new dialog.
        Nebendialog.setInterval(0);
        QObject::connect(&Nebendialog, &QTimer::timeout, [this] {
            QWidget* modal = QApplication::activeModalWidget();
            // The tested dialog may itself be the active modal widget and must not be cancelled
            // here.
            if (auto* neben = qobject_cast<QDialog*>(modal); neben && neben != Dialog.get())
                neben->reject();
        });
        Nebendialog.start();
    }

    void Fokus(QWidget* Ziel)
    {
        Ziel->setFocus(Qt::TabFocusReason);
        // A failed ASSERT leaves only this function; the calling test goes on.
        ASSERT_TRUE(Ziel->hasFocus());
    }

    // The buttons pressed, once for each click.
    QList<QPushButton*> Gedrueckt() const
    {
        // A button clicked twice appears twice, so comparing with a list of one button catches
        // double clicks as well as clicks on other buttons.
        QList<QPushButton*> knoepfe;
        for (int i = 0; i < Knoepfe.size(); ++i)
            for (int k = 0; k < Klicks[std::size_t(i)]->count(); ++k)
                knoepfe << Knoepfe[i];
        return knoepfe;
    }

    // The buttons that look like the default one.
    QList<QPushButton*> AlsVorgabe() const
    {
        QList<QPushButton*> knoepfe;
        for (QPushButton* knopf : Knoepfe)
            if (knopf->isDefault())
                knoepfe << knopf;
        return knoepfe;
    }
};

} // namespace

TEST(Knoepfe, EnterPressesTheFocusedButtonInEveryDialog)
{
    for (const TDialogArt& art : DialogArten) {
        // A temporary dialog just for counting; it is destroyed at the end of this statement,
        // before the next one opens.
        const int anzahl = TOffen(art).Knoepfe.size();
        ASSERT_GT(anzahl, 0) << art.Name;
        for (int i = 0; i < anzahl; ++i) {
            // A fresh dialog for each button, since a press may close it and the spies must start
            // at zero.
            TOffen offen(art);
            QPushButton* knopf = offen.Knoepfe[i];
            SCOPED_TRACE(std::string(art.Name) + ": " + knopf->text().toStdString());
            offen.Fokus(knopf);
            EXPECT_EQ(offen.AlsVorgabe(), QList{knopf});
            // Told by the label: OK, Abbrechen and the add button close the dialog, while others
            // such as "+" leave it open. The add button is matched by its beginning, which avoids
            // its umlaut.
            const bool schliesst = knopf->text() == "&OK" || knopf->text() == "&Abbrechen" ||
                                   knopf->text().startsWith("&Hinzuf");
            QTest::keyClick(knopf, Qt::Key_Return);
            EXPECT_EQ(offen.Gedrueckt(), QList{knopf});
            EXPECT_EQ(offen.Dialog->isVisible(), !schliesst);
            if (schliesst) {
                EXPECT_EQ(offen.Dialog->result(),
                          knopf->text() == "&Abbrechen" ? QDialog::Rejected : QDialog::Accepted);
            }
        }
    }
}

TEST(Knoepfe, WithoutAFocusedButtonEnterPressesTheDefaultButton)
{
    for (const TDialogArt& art : DialogArten) {
        // The about box has no field to focus, so it is skipped.
        if (!art.Feld)
            continue;
        SCOPED_TRACE(art.Name);
        TOffen offen(art);
        QWidget* feld = art.Feld(*offen.Dialog);
        // Through a button and back: the default returns to its own button.
        offen.Fokus(offen.Knoepfe.back());
        offen.Fokus(feld);
        // Exactly one default button has to remain, otherwise front() below would be an arbitrary
        // choice or fail on an empty list.
        ASSERT_EQ(offen.AlsVorgabe().size(), 1);
        QPushButton* vorgabe = offen.AlsVorgabe().front();
        EXPECT_TRUE(vorgabe->text() == "&OK" || vorgabe->text().startsWith("&Hinzuf"))
            << vorgabe->text().toStdString();
        QTest::keyClick(feld, Qt::Key_Return);
        EXPECT_EQ(offen.Gedrueckt(), QList{vorgabe});
        EXPECT_EQ(offen.Dialog->result(), QDialog::Accepted);
    }
}

TEST(Knoepfe, EscapeCancelsWhateverHasTheFocus)
{
    for (const TDialogArt& art : DialogArten) {
        const int anzahl = TOffen(art).Knoepfe.size();
        // Runs one round more than there are buttons; the extra round uses the field. In the about
        // box that round has no target and is skipped.
        for (int i = 0; i <= anzahl; ++i) {
            TOffen offen(art);
            QWidget* ziel = i < anzahl ? offen.Knoepfe[i]
                            : art.Feld ? art.Feld(*offen.Dialog)
                                       : nullptr;
            if (!ziel)
                continue;
            SCOPED_TRACE(std::string(art.Name) + ": " + ziel->metaObject()->className());
            offen.Fokus(ziel);
            QTest::keyClick(ziel, Qt::Key_Escape);
            // With no click recorded, the Rejected result comes from Escape itself and not from a
            // press of the cancel button.
            EXPECT_TRUE(offen.Gedrueckt().isEmpty());
            EXPECT_FALSE(offen.Dialog->isVisible());
            EXPECT_EQ(offen.Dialog->result(), QDialog::Rejected);
        }
    }
}
