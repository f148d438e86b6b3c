// The set-up assistant on the smallest screen it is made for: an X display of 1366 x 768 of
// its own (Xvfb), every page shown in turn. The window stays inside the screen with room for a
// desktop's panels, and no page is squeezed below what its widgets need.

#include "einrichtung/seiten.h"
#include "einrichtung/tassistent.h"
#include "testhilfe.h"
#include "txvfb.h"

#include <QApplication>
#include <QLineEdit>
#include <QScreen>
#include <QTest>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>

namespace {

constexpr int Breite = 1366, Hoehe = 768;
constexpr int Leisten = 40; // a desktop's panels

std::string Mangel; // why there is no X display of that size

} // namespace

TEST(AssistentBildschirm, JedeSeitePasstAuf1366x768)
{
    VORAUSSETZUNG(Mangel);
    TOrdner verzeichnis;
    TAssistentTeile teile;
    teile.IniDatei = verzeichnis.Datei("Einstellungen.ini");
    // Two queue names, so that the printer page shows its rows; nothing is printed.
    teile.Drucker = [] { return QStringList{"Buero", "Halle"}; };
    teile.Orte = {"Neuhof", "Altdorf"};
    teile.ProbeCode = "90";
    TAssistent a(teile);
    a.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&a));
    const QRect schirm = a.screen()->availableGeometry();
    ASSERT_EQ(a.screen()->geometry().size(), QSize(Breite, Hoehe));
    a.Karte->KontaktEdit->setText("wehr@example.org");
    for (int seite = TAssistent::SeiteStation;; ++seite) {
        ASSERT_EQ(a.currentId(), seite);
        QTest::qWait(50); // the layout of what the page just showed
        SCOPED_TRACE(a.currentPage()->title().toStdString());
        const QRect fenster = a.frameGeometry();
        EXPECT_TRUE(schirm.contains(fenster)) << fenster.width() << "x" << fenster.height();
        EXPECT_LE(fenster.height(), Hoehe - Leisten);
        QWidget* page = a.currentPage();
        EXPECT_LE(page->minimumSizeHint().width(), page->width());
        EXPECT_LE(page->minimumSizeHint().height(), page->height());
        for (QWidget* w : a.findChildren<QWidget*>()) {
            if (!w->isVisible() || w->isWindow())
                continue;
            const QRect r(w->mapTo(&a, QPoint(0, 0)), w->size());
            EXPECT_TRUE(a.rect().contains(r))
                << w->metaObject()->className() << " " << w->objectName().toStdString();
        }
        if (seite == TAssistent::SeiteProbe)
            break;
        a.next();
    }
    if (const char* ordner = std::getenv("MELVORAD_BILDER"))
        a.screen()->grabWindow(0).save(QString::fromUtf8(ordner) + "/assistent-1366x768.png");
}

// The display is started before the application, which connects to it once.
int main(int argc, char** argv)
{
    bool auflisten = false;
    for (int i = 1; i < argc; ++i)
        auflisten = auflisten || std::strcmp(argv[i], "--gtest_list_tests") == 0;
    std::unique_ptr<TXvfb> x;
    if (!auflisten) {
        x = std::make_unique<TXvfb>(std::to_string(Breite) + "x" + std::to_string(Hoehe) + "x24");
        if (x->Laeuft()) {
            qputenv("QT_QPA_PLATFORM", "xcb");
            qputenv("DISPLAY", QByteArray::fromStdString(x->Anzeige()));
        } else
            Mangel = "Xvfb: " + x->Grund();
    }
    if (auflisten || !Mangel.empty())
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
