/*
 * Finds out how a style draws words by letting it draw one letter on a paint device that puts
 * nothing on screen. The style's drawControl paints through a QPainter into PenCatcher's engine,
 * which notes the pen, place and width of the text and ignores shapes and pictures. The notes are
 * read once the painter has ended. Each call makes its own catcher, so no result carries over to
 * the next.
 */
#include "ui/controls/style_pens.h"

#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QStyle>

#include <climits>

namespace ilvor::style_pens {

namespace {

// A paint device that draws nothing and notes how words are drawn on it.
class PenCatcher : public QPaintDevice {
public:
    // The style is given one letter to draw here.
    static Label of_label(const QStyle* style, QStyleOptionButton option, const QWidget* widget)
    {
        PenCatcher catcher;
        option.text = QStringLiteral("x");
        // Without an icon beside it, the letter's place depends on the alignment of the words
        // alone.
        option.icon = {};
        option.rect = QRect(0, 0, 100, 100);
        QPainter painter(&catcher);
        // A style that sets no pen of its own draws in this one, so the palette's colour is then
        // the answer.
        painter.setPen(option.palette.color(QPalette::ButtonText));
        style->drawControl(QStyle::CE_PushButtonLabel, &option, &painter, widget);
        painter.end();
        const Engine& drawn = catcher.engine_;
        // A letter 8 wide in the 100 wide box would start at 46 if centred: a start below 36
        // counts as left, above 56 as right, and between them as centred. If no text is drawn, x
        // and width stay 0, which gives left and a default pen.
        const qreal centred = (option.rect.width() - drawn.width) / 2;
        const Qt::Alignment side = drawn.x < centred - 10 ? Qt::AlignLeft
                                   : drawn.x > centred + 10 ? Qt::AlignRight
                                                            : Qt::AlignHCenter;
        return {drawn.pen, side};
    }

    // The style is given one letter to draw here.
    static QPen of_item(const QStyle* style, QStyleOptionViewItem option)
    {
        PenCatcher catcher;
        option.text = QStringLiteral("x");
        option.icon = {};
        option.features &= ~QStyleOptionViewItem::HasDecoration;
        option.rect = QRect(0, 0, 100, 100);
        QPainter painter(&catcher);
        style->drawControl(QStyle::CE_ItemViewItem, &option, &painter, option.widget);
        painter.end();
        return catcher.engine_.pen;
    }

    QPaintEngine* paintEngine() const override { return &engine_; }

protected:
    // The answers agree with one another: 100 pixels at 96 to the inch are about 26 millimetres.
    // The default branch answers the resolution queries.
    int metric(PaintDeviceMetric metric) const override
    {
        switch (metric) {
        case PdmWidth:
        case PdmHeight: return 100;
        case PdmWidthMM:
        case PdmHeightMM: return 26;
        case PdmNumColors: return INT_MAX;
        case PdmDepth: return 32;
        case PdmDevicePixelRatio: return 1;
        case PdmDevicePixelRatioScaled: return int(devicePixelRatioFScale());
        default: return 96;
        }
    }

private:
    struct Engine : QPaintEngine {
        Engine() : QPaintEngine(AllFeatures) {}
        QPen current;
        QPen pen;
        qreal x = 0;
        qreal width = 0;
        bool begin(QPaintDevice*) override { return true; }
        bool end() override { return true; }
        void updateState(const QPaintEngineState& state) override
        {
            // The state's pen counts only when flagged as changed, so it is kept for texts drawn
            // after it.
            if (state.state() & DirtyPen) current = state.pen();
        }
        void drawTextItem(const QPointF& at, const QTextItem& item) override
        {
            // A later text overwrites an earlier one, so the last one drawn is reported.
            pen = current;
            x = at.x();
            width = item.width();
        }
        // The rest is drawn nowhere.
        void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
        void drawRects(const QRect*, int) override {}
        void drawRects(const QRectF*, int) override {}
        void drawLines(const QLine*, int) override {}
        void drawLines(const QLineF*, int) override {}
        void drawEllipse(const QRectF&) override {}
        void drawEllipse(const QRect&) override {}
        void drawPath(const QPainterPath&) override {}
        void drawPoints(const QPointF*, int) override {}
        void drawPoints(const QPoint*, int) override {}
        void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
        void drawPolygon(const QPoint*, int, PolygonDrawMode) override {}
        void drawTiledPixmap(const QRectF&, const QPixmap&, const QPointF&) override {}
        void drawImage(const QRectF&, const QImage&, const QRectF&, Qt::ImageConversionFlags) override {}
        Type type() const override { return User; }
    };
    // Mutable because paintEngine() is const yet must hand out an engine that can be written to.
    mutable Engine engine_;
};

}  // namespace

Label of_label(const QStyle* style, const QStyleOptionButton& option, const QWidget* widget)
{
    return PenCatcher::of_label(style, option, widget);
}

QPen of_item(const QStyle* style, const QStyleOptionViewItem& option)
{
    return PenCatcher::of_item(style, option);
}

}  // namespace ilvor::style_pens
