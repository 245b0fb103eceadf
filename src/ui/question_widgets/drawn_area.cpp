#include "ui/question_widgets/drawn_area.h"

#include "ui/interaction.h"
#include "ui/question_widgets/tiles.h"

#include <QMouseEvent>
#include <QPainter>

namespace ilvor::question_widgets::detail {

Drawing::Drawing(PaintFn paint, int w, int h) : QWidget(nullptr), paint_fn(std::move(paint))
{
    setFixedSize(w, h);
}

void Drawing::mousePressEvent(QMouseEvent* event)
{
    if (!on_press) {
        QWidget::mousePressEvent(event);
        return;
    }
    event->accept();
    interaction::guarded([&] { on_press(event); });
}

void Drawing::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    interaction::guarded_paint(this, [&] { paint_fn(p, QRectF(rect())); });
}

}  // namespace ilvor::question_widgets::detail
