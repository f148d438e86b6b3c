/*
 * Checks that loading Qt's German translations changes the texts of standard menus and buttons,
 * and that a failed load leaves Qt's own texts in place. The translators hang on the one
 * application object shared by the tests, so each test here holds a guard that removes them at its
 * end. Menus and boxes are created after the load, because they take their texts when they are
 * built.
 */
#include "ui/deutsch.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTranslator>
#include <gtest/gtest.h>
#include <memory>

namespace {

// The texts of a line edit's context menu, without their shortcuts.
QStringList KontextMenue()
{
    QLineEdit edit;
    // The caller owns the menu that Qt creates here, hence the unique_ptr.
    const std::unique_ptr<QMenu> menue(edit.createStandardContextMenu());
    QStringList texte;
    // Qt puts the shortcut behind a tab, so "&Undo\tCtrl+Z" becomes "&Undo".
    for (const QAction* aktion : menue->actions())
        if (!aktion->isSeparator())
            texte << aktion->text().section('\t', 0, 0);
    return texte;
}

// Takes the loaded translations away again, so that the other tests see Qt as it starts.
struct TOhneUebersetzung {
    ~TOhneUebersetzung()
    {
        for (QTranslator* uebersetzung : qApp->findChildren<QTranslator*>()) {
            QCoreApplication::removeTranslator(uebersetzung);
            delete uebersetzung;
        }
    }
};

} // namespace

TEST(DeutscheTexte, ContextMenusAndStandardButtonsReadGerman)
{
    // Stands before the ASSERT, so that its destructor also cleans up when the test returns early.
    TOhneUebersetzung danach;
    ASSERT_TRUE(DeutscheTexteLaden(*qApp))
        << "qtbase_de.qm fehlt in "
        << QLibraryInfo::path(QLibraryInfo::TranslationsPath).toStdString()
        << " (Paket qt6-translations-l10n)";
    const QStringList menue = KontextMenue();
    for (const char* text : {"&R\u00fcckg\u00e4ngig", "&Ausschneiden", "&Kopieren",
                             "Einf&\u00fcgen", "Alles ausw\u00e4hlen"})
        EXPECT_TRUE(menue.contains(QString::fromUtf8(text))) << menue.join('|').toStdString();

    // The close question is such a box: Ja and Nein.
    QMessageBox frage(QMessageBox::Question, "QMX2", "Beenden?",
                      QMessageBox::Yes | QMessageBox::No);
    EXPECT_EQ(frage.button(QMessageBox::Yes)->text().toStdString(), "&Ja");
    EXPECT_EQ(frage.button(QMessageBox::No)->text().toStdString(), "&Nein");
    QDialogButtonBox knoepfe(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    EXPECT_EQ(knoepfe.button(QDialogButtonBox::Cancel)->text().toStdString(), "Abbrechen");
}

TEST(DeutscheTexte, WithoutTheFilesQtKeepsItsOwnTexts)
{
    TOhneUebersetzung danach;
    EXPECT_FALSE(DeutscheTexteLaden(*qApp, "/nirgends"));
    // A failed load must not leave an empty translator behind as a child of the application.
    EXPECT_TRUE(qApp->findChildren<QTranslator*>().isEmpty());
    EXPECT_TRUE(KontextMenue().contains("&Undo")) << KontextMenue().join('|').toStdString();
}
