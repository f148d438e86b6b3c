#include "tseitenansicht.h"

#include "common/text.h"

#include <QCoreApplication>
#include <QFrame>
#include <QLabel>
#include <QPixmap>
#include <QScrollBar>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

const QColor Dunkelrot(81, 0, 0);

void Einfaerben(QWidget* W)
{
    QPalette palette = W->palette();
    palette.setColor(QPalette::Window, Dunkelrot);
    W->setPalette(palette);
    W->setAutoFillBackground(true);
}

// Rounds to the nearest integer, halves to the even neighbour.
int Runden(double Wert)
{
    return int(std::nearbyint(Wert));
}

// MELVORAD_MESSEN=1: for the latency benchmark, one line on standard error with the
// monotonic clock in nanoseconds whenever a new page is shown. Read once; off, it costs a
// test of a bool.
void SeiteGezeigtMessen()
{
    static const bool messen = [] {
        const char* wert = std::getenv("MELVORAD_MESSEN");
        return wert && std::strcmp(wert, "1") == 0;
    }();
    if (!messen)
        return;
    const auto jetzt = std::chrono::steady_clock::now().time_since_epoch();
    KonsolenZeile("MELVORAD_MESSEN Seite " +
                  std::to_string(std::chrono::nanoseconds(jetzt).count()));
    std::fflush(stderr);
}

} // namespace

TSeitenAnsicht::TSeitenAnsicht(QWidget* Eltern) : QScrollArea(Eltern)
{
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(false);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Einfaerben(viewport());
    m_inhalt = new QWidget;
    Einfaerben(m_inhalt);
    m_imagePanel = new QFrame(m_inhalt);
    Einfaerben(m_imagePanel);
    m_imagePanel->setFrameShape(QFrame::NoFrame);
    m_image = new QLabel(m_imagePanel);
    m_image->setScaledContents(true);
    m_imagePanel->resize(2 * Rahmen, 2 * Rahmen);
    setWidget(m_inhalt);
}

void TSeitenAnsicht::SeiteZeigen(const QImage& Seite)
{
    m_bild = Seite.copy();
    m_image->setPixmap(QPixmap::fromImage(m_bild));
    if (ImmerAnpassen)
        GanzEinpassen();
    else
        AnsichtFensterMenuClick();
    SeiteGezeigtMessen();
}

void TSeitenAnsicht::ZoomSetzen(double Faktor)
{
    Zoom = Faktor;
    if (Zoom > 1.0)
        Zoom = 1.0;
    else if (Zoom < 0.1)
        Zoom = 0.1;
    const int breite = Runden(m_bild.width() * Zoom);
    const int hoehe = Runden(m_bild.height() * Zoom);
    m_imagePanel->resize(breite + 2 * Rahmen, hoehe + 2 * Rahmen);
    m_image->setGeometry(Rahmen, Rahmen, breite, hoehe);
    ScrollBoxResize();
}

void TSeitenAnsicht::AnsichtFensterMenuClick()
{
    // Without a page there is nothing to fit; the zoom stays as it is.
    if (m_bild.width() <= 0)
        return;
    // Twice: the first pass may add or remove the vertical scroll bar, which changes the
    // width the second pass fits to.
    for (int durchgang = 0; durchgang < 2; ++durchgang) {
        ZoomSetzen(double(viewport()->width() - 2 * Rahmen) / m_bild.width());
        QCoreApplication::sendPostedEvents(this, QEvent::MetaCall); // scroll bars shown or hidden
    }
}

void TSeitenAnsicht::GanzEinpassen()
{
    if (m_bild.width() <= 0 || m_bild.height() <= 0)
        return;
    // The whole page, so no scroll bar is needed and the viewport is the box's inside.
    const QSize innen = maximumViewportSize();
    ZoomSetzen(std::min(double(innen.width() - 2 * Rahmen) / m_bild.width(),
                        double(innen.height() - 2 * Rahmen) / m_bild.height()));
}

void TSeitenAnsicht::ScrollBoxResize()
{
    const int client = viewport()->width();
    const int panel = m_imagePanel->width();
    m_imagePanel->move(client > panel ? (client - panel) / 2 : 0, m_imagePanel->y());
    m_inhalt->resize(std::max(client, panel), m_imagePanel->height());
}

void TSeitenAnsicht::resizeEvent(QResizeEvent* Ereignis)
{
    QScrollArea::resizeEvent(Ereignis);
    if (ImmerAnpassen)
        GanzEinpassen();
    ScrollBoxResize();
}
