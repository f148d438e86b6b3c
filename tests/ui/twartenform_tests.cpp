#include "ui/twartenform.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QTimer>
#include <gtest/gtest.h>
#include <memory>

TEST(TWartenForm, CaptionCarriesTheDispatchNumber)
{
    // Zero is shown like any other number and does not mean that the number is absent.
    for (const auto& [nummer, text] : {std::pair{0u, "Depesche 0 wird ausgewertet..."},
                                       std::pair{4711u, "Depesche 4711 wird ausgewertet..."}}) {
        TWartenForm warten(nullptr);
        warten.NummerSetzen(nummer);
        EXPECT_EQ(warten.Panel->text().toStdString(), text);
    }
}

TEST(TWartenForm, DesignSizeIconAndFonts)
{
    TWartenForm warten(nullptr);
    EXPECT_EQ(warten.size(), QSize(619, 101));
    EXPECT_EQ(warten.Panel->geometry(), QRect(0, 0, 619, 101));
    EXPECT_EQ(warten.Image->geometry(), QRect(32, 24, 48, 48));
    EXPECT_TRUE(warten.Panel->font().bold());
    EXPECT_EQ(warten.Panel->font().pixelSize(), 16);
    EXPECT_EQ(warten.windowTitle(), QString::fromUtf8("Auswertung l\u00e4uft..."));
}

// Every wait window shows the one icon's pixmap: a new icon for each put a copy of it into
// Qt's pixmap cache under a key of its own, alarm after alarm.
TEST(TWartenForm, EveryWindowShowsTheSamePixmap)
{
    const TWartenForm erstes(nullptr);
    const TWartenForm zweites(nullptr);
    EXPECT_FALSE(erstes.Image->pixmap().isNull());
    EXPECT_EQ(erstes.Image->pixmap().cacheKey(), zweites.Image->pixmap().cacheKey());
}

// An evaluation that starts while a modal dialog runs its own loop: the wait window comes up
// above the dialog, centred on the main window, and the dialog keeps the keyboard.
TEST(TWartenForm, StandsAboveAModalDialogWithoutTakingTheFocus)
{
    QWidget haupt;
    haupt.setGeometry(100, 100, 871, 674);
    haupt.show();
    QDialog dialog(&haupt);
    bool gesehen = false;
    // Queued before exec, which blocks; the lambda therefore runs inside the dialog's own loop.
    QTimer::singleShot(0, &dialog, [&] {
        auto warten = std::make_unique<TWartenForm>(&haupt);
        warten->NummerSetzen(12);
        warten->Zeigen();
        gesehen = warten->isVisible();
        EXPECT_TRUE(warten->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        EXPECT_TRUE(warten->windowFlags().testFlag(Qt::FramelessWindowHint));
        EXPECT_EQ(warten->frameGeometry().center(), haupt.frameGeometry().center());
        // Visible and on top, yet not the active window: that is how the dialog keeps the
        // keyboard.
        EXPECT_NE(QApplication::activeWindow(), warten.get());
        // The wait window is destroyed while the dialog is still open, and only then is the dialog
        // closed.
        warten.reset();
        dialog.accept();
    });
    dialog.exec();
    // Proves that the lambda ran; otherwise its expectations would be skipped without a failure.
    EXPECT_TRUE(gesehen);
}
