#pragma once
// A fixed-size area painted wholly by a callback: how the clock, number-line
// and counting widgets put the program's own drawings on screen.

#include <QRectF>
#include <QWidget>

#include <functional>

class QMouseEvent;
class QPainter;

namespace ilvor::question_widgets::detail {

class Drawing : public QWidget {
    Q_OBJECT

public:
    using PaintFn = std::function<void(QPainter&, const QRectF&)>;

    // Built without a parent, fixed at w x h (a caller may let it narrow
    // with setMinimumWidth; it asks for w).
    Drawing(PaintFn paint, int w, int h);

    QSize sizeHint() const override { return maximumSize(); }

    // When set, every press on the area goes here instead (the number line's taps).
    void set_on_press(std::function<void(QMouseEvent*)> handler) { on_press_ = std::move(handler); }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    const PaintFn paint_fn_;
    std::function<void(QMouseEvent*)> on_press_;
};

}  // namespace ilvor::question_widgets::detail
