/*
 * Hands painting and, once a handler is set, mouse presses to callbacks, both run through the
 * interaction guards.
 */
#include "ui/question_widgets/drawn_area.h"

#include "ui/base/interaction.h"
#include "ui/question_widgets/tiles.h"

#include <QMouseEvent>
#include <QPainter>

namespace ilvor::question_widgets::detail {

Drawing::Drawing(PaintFn paint, int w, int h) : QWidget(nullptr), paint_fn_(std::move(paint))
{
    setFixedSize(w, h);
}

void Drawing::mousePressEvent(QMouseEvent* event)
{
    // Without a handler, QWidget's default handling ignores the press, which lets it travel on to
    // the parent widget.
    if (!on_press_) {
        QWidget::mousePressEvent(event);
        return;
    }
    event->accept();
    interaction::guarded([&] { on_press_(event); });
}

void Drawing::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    interaction::guarded_paint(this, [&] { paint_fn_(p, QRectF(rect())); });
}

}  // namespace ilvor::question_widgets::detail
