/*
 * Shows a blank page in the scroll box and reads back zoom, panel size and panel position after
 * menu calls, set zooms and resizes. The panel is the scaled page plus a margin of 10 pixels on
 * each side. Horizontal positions are reckoned against the viewport, which is narrower than the
 * box while the vertical scroll bar shows.
 */
#include "app/tseitenansicht.h"

#include <QFrame>
#include <QLabel>
#include <QScrollBar>
#include <gtest/gtest.h>

namespace {

// A view whose scroll box has the main window's design size.
struct Ansicht {
    TSeitenAnsicht box;
    explicit Ansicht(int Breite = 871, int Hoehe = 655)
    {
        box.resize(Breite, Hoehe);
        box.show();
    }
    void Seite(int Breite = 761, int Hoehe = 1076)
    {
        QImage bild(Breite, Hoehe, QImage::Format_RGB32);
        bild.fill(Qt::white);
        box.SeiteZeigen(bild);
    }
};

} // namespace

TEST(TSeitenAnsicht, DefaultPageFitsClampedToFullSize)
{
    Ansicht a;
    a.Seite();
    EXPECT_DOUBLE_EQ(a.box.Zoom, 1.0);
    EXPECT_EQ(a.box.ImagePanel()->size(), QSize(781, 1096));
    EXPECT_EQ(a.box.Image()->geometry(), QRect(10, 10, 761, 1076));
    EXPECT_TRUE(a.box.verticalScrollBar()->isVisible());
    const int client = a.box.viewport()->width();
    EXPECT_EQ(a.box.ImagePanel()->x(), (client - 781) / 2);
}

TEST(TSeitenAnsicht, ZoomStepsClampAndRoundHalfToEven)
{
    Ansicht a;
    a.Seite();
    a.box.AnsichtGroesserMenuClick();
    EXPECT_DOUBLE_EQ(a.box.Zoom, 1.0);
    // Each step divides by 1.5 down to the floor: 1 / 7.59375 is about 0.132, the next step would
    // give 0.088, so 0.1 is expected.
    const double erwartet[] = {1 / 1.5, 1 / 2.25, 1 / 3.375, 1 / 5.0625, 1 / 7.59375, 0.1};
    for (double z : erwartet) {
        a.box.AnsichtKleinerMenuClick();
        EXPECT_NEAR(a.box.Zoom, z, 1e-12);
    }
    // A half pixel goes to the even number: 380.5 becomes 380, and the margins make it 400;
    // rounding up would give 401.
    a.box.ZoomSetzen(0.5); // 380.5 and 538 pixels
    EXPECT_EQ(a.box.ImagePanel()->size(), QSize(400, 558));
    a.box.ZoomSetzen(0.12);
    a.box.AnsichtKleinerMenuClick();
    EXPECT_DOUBLE_EQ(a.box.Zoom, 0.1);
    a.box.AnsichtOriginalMenuClick();
    EXPECT_DOUBLE_EQ(a.box.Zoom, 1.0);
}

TEST(TSeitenAnsicht, NarrowWindowFitsTwiceForTheScrollBar)
{
    Ansicht a(400, 300);
    a.Seite();
    const int client = a.box.viewport()->width();
    EXPECT_LT(client, 400); // the page is taller than the box: a vertical scroll bar
    EXPECT_DOUBLE_EQ(a.box.Zoom, double(client - 20) / 761);
    EXPECT_EQ(a.box.ImagePanel()->width(), int(std::nearbyint(761 * a.box.Zoom)) + 20);
}

TEST(TSeitenAnsicht, ResizeRecentresAndKeepsZoom)
{
    Ansicht a;
    a.Seite();
    a.box.ZoomSetzen(0.5);
    a.box.resize(700, 655);
    const int client = a.box.viewport()->width();
    EXPECT_DOUBLE_EQ(a.box.Zoom, 0.5);
    EXPECT_EQ(a.box.ImagePanel()->x(), (client - 400) / 2);
    a.box.resize(300, 655); // narrower than the panel: at the left edge, scrolled
    EXPECT_EQ(a.box.ImagePanel()->x(), 0);
}

TEST(TSeitenAnsicht, EmptyPictureLeavesZoomAlone)
{
    Ansicht a;
    a.box.ZoomSetzen(0.3);
    // Without a picture there is no width to fit, so the zoom set before must survive.
    a.box.AnsichtFensterMenuClick();
    EXPECT_DOUBLE_EQ(a.box.Zoom, 0.3);
}
