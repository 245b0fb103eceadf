#include "printing/printer_band.h"

#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QImage>
#include <QTextItem>

namespace ilvor::printer::detail {

// Hands every drawing to the target painter in the state the painter on the
// band gives it, unless it is text or a picture wholly outside the band.
class PageBand::Engine : public QPaintEngine {
public:
    // Claiming every feature keeps QPainter from emulating what an engine lacks, so gradients and
    // transforms arrive here as they were asked for.
    Engine(QPainter& target, const QRectF& band) : QPaintEngine(QPaintEngine::AllFeatures), target_(target), band_(band) {}

    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    Type type() const override { return QPaintEngine::User; }

    void updateState(const QPaintEngineState& state) override
    {
        const DirtyFlags dirty = state.state();
        // The whole transform is replaced, not combined, so one set on the target beforehand does
        // not survive.
        if (dirty & DirtyTransform) target_.setTransform(state.transform());
        if (dirty & DirtyPen) target_.setPen(state.pen());
        if (dirty & DirtyBrush) target_.setBrush(state.brush());
        if (dirty & DirtyBrushOrigin) target_.setBrushOrigin(state.brushOrigin());
        if (dirty & DirtyFont) target_.setFont(state.font());
        if (dirty & DirtyBackground) target_.setBackground(state.backgroundBrush());
        if (dirty & DirtyBackgroundMode) target_.setBackgroundMode(state.backgroundMode());
        if (dirty & DirtyHints) target_.setRenderHints(state.renderHints());
        if (dirty & DirtyCompositionMode) target_.setCompositionMode(state.compositionMode());
        if (dirty & DirtyOpacity) target_.setOpacity(state.opacity());
        // (The band's clip is the target's own; the document's layout sets none.)
    }

    void drawTextItem(const QPointF& origin, const QTextItem& text) override
    {
        // The origin lies on the baseline: at y 100 with an ascent of 12 and a descent of 3 the
        // box runs from 88 to 103.
        const QRectF box(origin.x(), origin.y() - text.ascent(), text.width(), text.ascent() + text.descent());
        // Sharing only an edge with the band does not count: a box from 1000 down is dropped by a
        // band that ends at 1000.
        if (inside(box)) target_.drawTextItem(origin, text);
    }
    void drawPixmap(const QRectF& rect, const QPixmap& pixmap, const QRectF& source) override
    {
        if (inside(rect)) target_.drawPixmap(rect, pixmap, source);
    }
    void drawImage(const QRectF& rect, const QImage& image, const QRectF& source, Qt::ImageConversionFlags flags) override
    {
        if (inside(rect)) target_.drawImage(rect, image, source, flags);
    }
    void drawTiledPixmap(const QRectF& rect, const QPixmap& pixmap, const QPointF& offset) override
    {
        target_.drawTiledPixmap(rect, pixmap, offset);
    }
    void drawPath(const QPainterPath& path) override { target_.drawPath(path); }
    void drawPolygon(const QPointF* points, int count, PolygonDrawMode mode) override
    {
        // A polyline stays open and unfilled. Of the closed modes only WindingMode needs the
        // winding rule; a convex polygon fills alike under either.
        if (mode == PolylineMode)
            target_.drawPolyline(points, count);
        else
            target_.drawPolygon(points, count, mode == WindingMode ? Qt::WindingFill : Qt::OddEvenFill);
    }
    void drawLines(const QLineF* lines, int count) override { target_.drawLines(lines, count); }
    void drawRects(const QRectF* rects, int count) override { target_.drawRects(rects, count); }
    void drawEllipse(const QRectF& rect) override { target_.drawEllipse(rect); }
    void drawPoints(const QPointF* points, int count) override { target_.drawPoints(points, count); }

private:
    // Whether a rectangle in the painter's coordinates reaches into the band.
    bool inside(const QRectF& rect) const { return target_.transform().mapRect(rect).intersects(band_); }

    QPainter& target_;
    QRectF band_;
};

// The painter must already be active, since device() is null before begin().
PageBand::PageBand(QPainter& target, const QRectF& band)
    : target_device_(*target.device()), engine_(std::make_unique<Engine>(target, band))
{
}

// Defined here because unique_ptr needs the complete Engine to delete it.
PageBand::~PageBand() = default;

QPaintEngine* PageBand::paintEngine() const
{
    return engine_.get();
}

int PageBand::metric(PaintDeviceMetric metric) const
{
    const QPaintDevice& device = target_device_;
    switch (metric) {
    case PdmWidth: return device.width();
    case PdmHeight: return device.height();
    case PdmWidthMM: return device.widthMM();
    case PdmHeightMM: return device.heightMM();
    case PdmNumColors: return device.colorCount();
    case PdmDepth: return device.depth();
    case PdmDpiX: return device.logicalDpiX();
    case PdmDpiY: return device.logicalDpiY();
    case PdmPhysicalDpiX: return device.physicalDpiX();
    case PdmPhysicalDpiY: return device.physicalDpiY();
    case PdmDevicePixelRatio: return qRound(device.devicePixelRatio());
    // The ratio in fixed point, scaled by 65536, keeps the fraction that the plain one loses: 1.5
    // gives 98304 here but 2 above.
    case PdmDevicePixelRatioScaled: return qRound(device.devicePixelRatio() * devicePixelRatioFScale());
    }
    return QPaintDevice::metric(metric);
}

}  // namespace ilvor::printer::detail
