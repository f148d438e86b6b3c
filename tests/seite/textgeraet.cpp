/*
 * Turns drawing calls into records instead of pixels. QPainter fetches the engine from the device,
 * reports pen and transform changes to it and then sends lines, images and text, which the engine
 * maps to device pixels and appends to the lists of its device. Beginnen empties those lists
 * before it starts the painter, so they hold one page at a time. Polygons, rectangles, paths and
 * pixmaps leave no record.
 */
#include "textgeraet.h"

#include <QTextItem>
#include <cmath>

namespace {

class TTextEngine : public QPaintEngine {
public:
    // Claiming all features leaves the transformation to the engine, so each recording method maps
    // its coordinates itself.
    explicit TTextEngine(TTextGeraet& Geraet) : QPaintEngine(AllFeatures), m_geraet(Geraet) {}

    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState& Zustand) override
    {
        if (Zustand.state() & DirtyPen)
            m_stift = Zustand.pen();
        if (Zustand.state() & DirtyTransform)
            m_transform = Zustand.transform();
    }
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
    void drawImage(const QRectF& Ziel, const QImage&, const QRectF&,
                   Qt::ImageConversionFlags) override
    {
        // QRect::right() would name the last column inside, so the outer edges are built from the
        // size: a target at 10,20 of 30 by 40 pixels is stored as 10, 20, 40, 60.
        const QRect r = m_transform.mapRect(Ziel).toRect();
        m_geraet.Bilder.push_back({r.left(), r.top(), r.left() + r.width(), r.top() + r.height()});
    }
    void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
    void drawPath(const QPainterPath&) override {}
    void drawRects(const QRectF*, int) override {}
    void drawRects(const QRect*, int) override {}
    void drawLines(const QLine* Linien, int Anzahl) override
    {
        for (int i = 0; i < Anzahl; ++i) {
            const QLine l = m_transform.map(Linien[i]);
            m_geraet.Linien.push_back({l.x1(), l.y1(), l.x2(), l.y2(), m_stift.width()});
        }
    }
    void drawLines(const QLineF* Linien, int Anzahl) override
    {
        for (int i = 0; i < Anzahl; ++i) {
            const QLineF l = m_transform.map(Linien[i]);
            m_geraet.Linien.push_back({int(std::lround(l.x1())), int(std::lround(l.y1())),
                                       int(std::lround(l.x2())), int(std::lround(l.y2())),
                                       m_stift.width()});
        }
    }
    void drawTextItem(const QPointF& Punkt, const QTextItem& Text) override
    {
        const QPointF p = m_transform.map(Punkt);
        // The point lies on the baseline; taking off the ascent gives the top of the cell.
        // Baseline 100 with ascent 12.4 is 87.6, stored as 88.
        m_geraet.Texte.push_back({int(std::lround(p.x())), int(std::lround(p.y() - Text.ascent())),
                                  Text.text(), int(std::lround(Text.width())),
                                  int(std::lround(Text.ascent() + Text.descent()))});
    }
    Type type() const override { return User; }

private:
    TTextGeraet& m_geraet;
    QPen m_stift;
    QTransform m_transform;
};

} // namespace

TTextGeraet::TTextGeraet(int Dpi) : Dpi(Dpi), m_engine(std::make_unique<TTextEngine>(*this)) {}

TTextGeraet::~TTextGeraet() = default;

QPaintEngine* TTextGeraet::paintEngine() const
{
    return m_engine.get();
}

int TTextGeraet::metric(PaintDeviceMetric Metrik) const
{
    switch (Metrik) {
    case PdmWidth:
        // Truncated, not rounded: at 300 dpi the width is 2480 (from 2480.3) and the height 3507
        // (from 3507.9).
        return int(210 / 25.4 * Dpi);
    case PdmHeight:
        return int(297 / 25.4 * Dpi);
    case PdmWidthMM:
        return 210;
    case PdmHeightMM:
        return 297;
    case PdmDpiX:
    case PdmDpiY:
    case PdmPhysicalDpiX:
    case PdmPhysicalDpiY:
        return Dpi;
    case PdmDepth:
        return 32;
    case PdmNumColors:
        return 0x7fffffff;
    case PdmDevicePixelRatio:
        return 1;
    case PdmDevicePixelRatioScaled:
        return int(devicePixelRatioFScale());
    default:
        return 0;
    }
}

QPainter& TTextDrucksystem::Beginnen()
{
    Geraet.Texte.clear();
    Geraet.Linien.clear();
    Geraet.Bilder.clear();
    m_maler.begin(&Geraet);
    // Has to follow begin, which resets the transform. With RandX 50, a text drawn at x 10 is
    // recorded at 60.
    m_maler.translate(RandX, RandY);
    return m_maler;
}
