/*
 * Paints the water layer with one QPainter in a fixed order: the symbols, their diameters, the
 * legend, the list of the nearest points and last the note of an approximate point, so that later
 * parts lie over earlier ones. WasserEbeneZeichnen saves the painter, sets the clip and the font,
 * and restores everything at the end. The helpers rely on that: they take the font from the
 * painter and leave their own pen and brush behind, so each one sets both before it draws.
 */
#include "wasserbild.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

namespace {

constexpr double Halb = 9; // half a symbol's side in pixels

// Every shape encloses Ort, which keeps the fill colour at the symbol's centre. The map and the
// legend both draw through here and so cannot differ.
void SymbolZeichnen(QPainter& Maler, QPointF Ort, TWasserArt Art)
{
    Maler.setPen(QPen(Qt::white, 2));
    Maler.setBrush(QColor::fromRgba(WasserFarbe[int(Art)]));
    switch (Art) {
    case TWasserArt::Unterflur:
        Maler.drawEllipse(Ort, Halb, Halb);
        break;
    case TWasserArt::Ueberflur:
        Maler.drawPolygon(QPolygonF({Ort + QPointF(0, -Halb - 2), Ort + QPointF(Halb + 1, Halb),
                                     Ort + QPointF(-Halb - 1, Halb)}));
        break;
    case TWasserArt::Wand:
        Maler.drawRect(QRectF(Ort - QPointF(Halb, Halb), QSizeF(2 * Halb, 2 * Halb)));
        break;
    case TWasserArt::Saugstelle:
        Maler.drawPolygon(QPolygonF({Ort + QPointF(0, -Halb - 2), Ort + QPointF(Halb + 2, 0),
                                     Ort + QPointF(0, Halb + 2), Ort + QPointF(-Halb - 2, 0)}));
        break;
    case TWasserArt::Behaelter:
        // The bar is 24 by 14 pixels: Halb is 9, so the corner lies 12 left of Ort and 7 above it.
        Maler.drawRect(
            QRectF(Ort - QPointF(Halb + 3, Halb - 2), QSizeF(2 * Halb + 6, 2 * Halb - 4)));
        break;
    }
}

// Dark text in a white halo, readable on any tile.
void Beschriften(QPainter& Maler, QPointF Ort, const QString& Text)
{
    // Ort is the left end of the baseline. As a path the text can be stroked first, 2 pixels to
    // each side of the outline, and filled afterwards; the other way round the halo would cover
    // the letters.
    QPainterPath pfad;
    pfad.addText(Ort, Maler.font(), Text);
    Maler.setBrush(Qt::NoBrush);
    Maler.setPen(QPen(QColor(255, 255, 255, 230), 4));
    Maler.drawPath(pfad);
    Maler.setPen(Qt::NoPen);
    Maler.setBrush(QColor(20, 20, 20));
    Maler.drawPath(pfad);
}

// Ecke is the box's top left corner, or its bottom left with Unten. Einzug keeps room for symbols
// before the text, and Zeile is a least row height. The result is the box as cut to the map, which
// the legend needs to place its symbols.
QRect Kasten(QPainter& Maler, QPoint Ecke, const QStringList& Zeilen, int Einzug, bool Unten,
             QSize Groesse, int Zeile = 0)
{
    const QFontMetrics masse(Maler.font());
    const int hoehe = std::max(Zeile, masse.height());
    int breite = 0;
    for (const QString& zeile : Zeilen)
        breite = std::max(breite, masse.horizontalAdvance(zeile));
    static constexpr int Rand = 6;
    QRect flaeche(0, 0, breite + Einzug + 2 * Rand, int(Zeilen.size()) * hoehe + 2 * Rand);
    flaeche.moveTopLeft(Unten ? QPoint(Ecke.x(), Ecke.y() - flaeche.height()) : Ecke);
    // A box taller than the map loses its last rows even with Unten, because its top moves to 0
    // and the text starts from there.
    flaeche = flaeche.intersected(QRect(QPoint(0, 0), Groesse));
    Maler.setPen(QPen(QColor(60, 60, 60), 1));
    Maler.setBrush(QColor(255, 255, 255, 230));
    Maler.drawRect(flaeche);
    Maler.setPen(Qt::black);
    // drawText takes the baseline, hence the ascent; half the spare height centres the text in its
    // row.
    for (int i = 0; i < Zeilen.size(); ++i)
        Maler.drawText(QPoint(flaeche.left() + Rand + Einzug, flaeche.top() + Rand + i * hoehe +
                                                                  (hoehe - masse.height()) / 2 +
                                                                  masse.ascent()),
                       Zeilen[i]);
    return flaeche;
}

} // namespace

void WasserEbeneZeichnen(QPainter& Maler, QSize Groesse, const TWasserEbene& Ebene)
{
    Maler.save();
    Maler.setClipRect(QRect(QPoint(0, 0), Groesse));
    Maler.setRenderHint(QPainter::Antialiasing);
    QFont schrift(QStringLiteral("Arial"));
    schrift.setPixelSize(15);
    schrift.setBold(true);
    Maler.setFont(schrift);
    if (Ebene.Hydranten) {
        for (const auto& platz : Ebene.Stellen)
            SymbolZeichnen(Maler, platz.Ort, platz.Stelle.Art);
        // A second pass, so that no symbol covers a neighbour's number. A diameter of 0 or less
        // gets no label.
        for (const auto& platz : Ebene.Stellen)
            if (platz.Stelle.Durchmesser > 0)
                Beschriften(Maler, platz.Ort + QPointF(Halb + 5, 5),
                            QString::number(platz.Stelle.Durchmesser));
        schrift.setBold(false);
        schrift.setPixelSize(16);
        Maler.setFont(schrift);
        // The legend, top left: a symbol before each line.
        const QStringList legende = {QStringLiteral("Unterflurhydrant"),
                                     QString::fromUtf8("Überflurhydrant"),
                                     QStringLiteral("Wandhydrant"), QStringLiteral("Saugstelle"),
                                     QString::fromUtf8("Löschwasserbehälter/-teich")};
        // 24 pixels, enough for the diamond, which is 22 high without its outline. The symbols
        // step by this value, so it must not be less than the font's height, which Kasten would
        // use instead.
        static constexpr int Zeile = 2 * int(Halb) + 6;
        const QRect flaeche = Kasten(Maler, QPoint(0, 0), legende, 30, false, Groesse, Zeile);
        const int zeile = Zeile;
        // The legend's lines must stand in the order of TWasserArt. The widest symbol reaches 12
        // pixels to each side, from the box's margin of 6 up to 30, and the text starts at 36.
        for (int i = 0; i < WasserArten; ++i)
            SymbolZeichnen(
                Maler,
                QPointF(flaeche.left() + 6 + 12, flaeche.top() + 6 + i * zeile + zeile / 2.0),
                TWasserArt(i));
        // The nearest, bottom left.
        QStringList naechste;
        for (const TWasserstelle& stelle : Ebene.Naechste)
            naechste << QString::fromUtf8(WasserstelleText(stelle));
        if (naechste.isEmpty())
            naechste << QString::fromUtf8(Ebene.Fehlt);
        schrift.setBold(true);
        Maler.setFont(schrift);
        Kasten(Maler, QPoint(0, Groesse.height()), naechste, 0, true, Groesse);
    }
    // Independent of Hydranten, so the note also appears on a map without symbols.
    if (Ebene.Ungefaehr) {
        schrift.setBold(true);
        schrift.setPixelSize(20);
        Maler.setFont(schrift);
        const QString text = QString::fromUtf8(UngefaehrText);
        const QFontMetrics masse(schrift);
        const int breite = masse.horizontalAdvance(text) + 16;
        const QRect flaeche((Groesse.width() - breite) / 2, 0, breite, masse.height() + 10);
        Maler.setPen(QPen(QColor(160, 0, 0), 2));
        Maler.setBrush(QColor(255, 240, 200, 240));
        Maler.drawRect(flaeche);
        Maler.setPen(QColor(160, 0, 0));
        Maler.drawText(flaeche, Qt::AlignCenter, text);
    }
    Maler.restore();
}
