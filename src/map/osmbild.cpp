/*
 * Paints the map image from back to front: grey ground, tiles, the caller's layer, marker,
 * attribution. Each step covers the ones before it, so the order decides what stays visible. All
 * share one painter, whose state carries over from step to step.
 */
#include "osmbild.h"

#include "osmkacheln.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

namespace {

// A red disc in a white ring with a dark edge: clear on streets, water and woods alike.
void MarkeZeichnen(QPainter& Maler, QPointF Punkt)
{
    static constexpr double Innen = 14;
    static constexpr double Ring = 5;
    // The 2 pixel pen straddles the circle of radius 14 + 5 = 19, so the marker reaches 20 pixels
    // from the point.
    Maler.setPen(QPen(QColor(40, 40, 40), 2));
    Maler.setBrush(Qt::white);
    Maler.drawEllipse(Punkt, Innen + Ring, Innen + Ring);
    Maler.setPen(Qt::NoPen);
    Maler.setBrush(QColor::fromRgba(MarkeRot));
    Maler.drawEllipse(Punkt, Innen, Innen);
}

// Bottom right, dark on a light box, large enough to read on the printed page.
void NamensnennungZeichnen(QPainter& Maler, QSize Groesse)
{
    QFont schrift(QStringLiteral("Arial"));
    schrift.setPixelSize(18);
    Maler.setFont(schrift);
    const QString text = QString::fromUtf8(Namensnennung);
    const QFontMetrics masse(schrift);
    static constexpr int Rand = 5;
    const QSize kasten(masse.horizontalAdvance(text) + 2 * Rand, masse.height() + 2 * Rand);
    // Text 240 wide and 21 high gives a 250 x 31 box, placed at (710, 609) in a 960 x 640 map.
    const QRect flaeche(Groesse.width() - kasten.width(), Groesse.height() - kasten.height(),
                        kasten.width(), kasten.height());
    Maler.fillRect(flaeche, QColor(255, 255, 255, 220));
    Maler.setPen(Qt::black);
    Maler.drawText(flaeche, Qt::AlignCenter, text);
}

} // namespace

QImage KarteZusammensetzen(const std::vector<TKachelBild>& Kacheln, QPointF Punkt, QSize Groesse,
                           const std::function<void(QPainter&)>& Ebene)
{
    QImage karte(Groesse, QImage::Format_RGB32);
    // A new QImage holds uninitialised pixels, so the fill must come before any drawing.
    karte.fill(QColor::fromRgba(KartenGrau));
    QPainter maler(&karte);
    maler.setRenderHint(QPainter::SmoothPixmapTransform);
    for (const TKachelBild& kachel : Kacheln)
        if (!kachel.Bild.isNull())
            maler.drawImage(QRect(kachel.Ort, QSize(KachelSeite, KachelSeite)), kachel.Bild);
    maler.setRenderHint(QPainter::Antialiasing);
    // The later steps set their own pen, brush and font, but a transform or clip left by the layer
    // would affect them.
    if (Ebene)
        Ebene(maler);
    MarkeZeichnen(maler, Punkt);
    NamensnennungZeichnen(maler, Groesse);
    return karte;
}
