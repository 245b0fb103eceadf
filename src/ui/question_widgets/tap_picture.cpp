#include "ui/question_widgets/tap_picture.h"

#include "ui/question_widgets/picture_canvas.h"
#include "ui/question_widgets/tiles.h"

#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include "core/format.h"

#include <charconv>
#include <cmath>

namespace ilvor::question_widgets {

double round4(double x)
{
    return format::round_decimals(x, 4);
}

TapPictureWidget::TapPictureWidget(paper::Question q, std::optional<QString> base_dir)
    : QuestionWidget(std::move(q))
{
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(_hint(QStringLiteral("Tap the right place on the picture.")));
    canvas = new detail::PictureCanvas(_picture(base_dir, question.image, 900), 600, 340);
    layout->addWidget(canvas, 0, Qt::AlignLeft);
    layout->addStretch();
    connect(canvas, &detail::PictureCanvas::tapped, this, &TapPictureWidget::_tap);
    canvas->overlay = [this](QPainter& p, int w, int h) { _draw(p, w, h); };
}

void TapPictureWidget::_tap(double x, double y)
{
    point = std::pair{round4(x), round4(y)};
    canvas->update();
    emit changed();
}

void TapPictureWidget::_draw(QPainter& p, int w, int h) const
{
    if (!point) return;
    const QPointF c(point->first * w, point->second * h);
    p.setPen(QPen(QColor(QStringLiteral("#D97706")), 5));
    p.setBrush(QColor(217, 119, 6, 60));
    p.drawEllipse(c, 22, 22);
    p.drawLine(QPointF(c.x() - 30, c.y()), QPointF(c.x() + 30, c.y()));
    p.drawLine(QPointF(c.x(), c.y() - 30), QPointF(c.x(), c.y() + 30));
}

Json TapPictureWidget::value() const
{
    if (!point) return nullptr;
    return Json::array({point->first, point->second});
}

void TapPictureWidget::set_value(const Json& value)
{
    // Only numbers can be drawn; a pair of other values counts as no point.
    if (value.is_array() && value.size() == 2 && value[0].is_number() && value[1].is_number())
        point = std::pair{value[0].get<double>(), value[1].get<double>()};
    else
        point.reset();
    canvas->update();
}

}  // namespace ilvor::question_widgets
