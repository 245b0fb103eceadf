/*
 * Lets a child mark one point on a picture by pointer or keyboard and keeps it as fractions of the
 * picture's width and height. Two positions are held: the answer, absent until a tap or a stored
 * value sets it, and the keyboard's crosshair, which has a place from the start. Arrow keys move
 * just the crosshair; a tap key sends its place through the canvas, so both kinds of input end in
 * the same handler. Painting and the spoken text read both positions, so each change is followed
 * by telling the key cursor and repainting the canvas.
 */
#include "ui/question_widgets/tap_picture.h"

#include "ui/question_widgets/key_cursor.h"
#include "ui/question_widgets/picture_canvas.h"
#include "ui/question_widgets/tiles.h"

#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include "core/base/format.h"

#include <algorithm>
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
    layout->addWidget(detail::hint(QStringLiteral("Tap the right place on the picture.")));
    const Picture picture = detail::picture(base_dir, question().image, detail::whole_picture_size());
    if (!picture.refused.isEmpty()) layout->addWidget(detail::refused_note(picture.refused));
    canvas_ = new detail::PictureCanvas(picture.pixmap, 600, 340);
    layout->addWidget(canvas_, 0, Qt::AlignLeft);
    layout->addStretch();
    connect(canvas_, &detail::PictureCanvas::tapped, this, &TapPictureWidget::_tap);
    canvas_->set_overlay([this](QPainter& p, int w, int h) { _draw(p, w, h); });
    keys_ = new detail::KeyCursor(canvas_, QStringLiteral("Picture: arrow keys to move, Space to tap"));
    keys_->set_on_key([this](detail::Key key, bool fine) { return _key(key, fine); });
    // The 60 pixel square around the crosshair, in canvas pixels: at the starting 0.5, 0.5 on a
    // canvas of 600 by 340 it begins at 270, 140.
    keys_->set_where([this] {
        return QRectF(aim_.first * canvas_->width() - 30, aim_.second * canvas_->height() - 30, 60, 60);
    });
    // Crosshair and answer are told apart because they differ as soon as an arrow key is pressed
    // after a tap.
    keys_->set_say([this] {
        const auto place = [](double x, double y) {
            return QStringLiteral("%1% across, %2% down")
                .arg(QString::number(format::round_half_even(x * 100)), QString::number(format::round_half_even(y * 100)));
        };
        return detail::KeyCursor::Said{place(aim_.first, aim_.second),
                                       point_ ? QStringLiteral("your tap is at ") + place(point_->first, point_->second)
                                              : QStringLiteral("no tap yet")};
    });
    keys_->tell();
}

void TapPictureWidget::_tap(double x, double y)
{
    point_ = std::pair{round4(x), round4(y)};
    // The answer is rounded but not clamped; the crosshair is held to 0..1 so that later arrow
    // steps start on the picture.
    aim_ = {std::clamp(point_->first, 0.0, 1.0), std::clamp(point_->second, 0.0, 1.0)};
    keys_->tell();
    canvas_->update();
    // Comes last, so that a listener calling value() gets the new point.
    emit changed();
}

bool TapPictureWidget::_key(detail::Key key, bool fine)
{
    const double step = fine ? 0.01 : 0.05;
    // Clamped, then rounded: 0.98 + 0.05 stops at 1, and rounding keeps binary error from building
    // up over many steps.
    const auto move = [&](double& at, double by) { at = round4(std::clamp(at + by, 0.0, 1.0)); };
    switch (key) {
    case detail::Key::left:
        move(aim_.first, -step);
        break;
    case detail::Key::right:
        move(aim_.first, step);
        break;
    case detail::Key::up:
        move(aim_.second, -step);
        break;
    case detail::Key::down:
        move(aim_.second, step);
        break;
    case detail::Key::tap:
        canvas_->tap(aim_.first, aim_.second);
        break;
    }
    return true;
}

void TapPictureWidget::_draw(QPainter& p, int w, int h) const
{
    if (point_) {
        const QPointF c(point_->first * w, point_->second * h);
        p.setPen(QPen(QColor(QStringLiteral("#D97706")), 5));
        p.setBrush(QColor(217, 119, 6, 60));
        p.drawEllipse(c, 22, 22);
        p.drawLine(QPointF(c.x() - 30, c.y()), QPointF(c.x() + 30, c.y()));
        p.drawLine(QPointF(c.x(), c.y() - 30), QPointF(c.x(), c.y() + 30));
    }
    if (!keys_->shown()) return;
    detail::paint_focus_frame(p, QRectF(0, 0, w, h));
    // A crosshair with a white edge, seen on a dark picture and a light one.
    const QPointF c(aim_.first * w, aim_.second * h);
    // The wider white pen goes first; the 3 pixel pen over it leaves 1.5 pixels of white on either
    // side.
    for (const QPen& pen : {QPen(Qt::white, 6, Qt::SolidLine, Qt::RoundCap),
                            QPen(detail::focus_colour(), 3, Qt::SolidLine, Qt::RoundCap)}) {
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(c, 12, 12);
        for (const QPointF d : {QPointF(1, 0), QPointF(-1, 0), QPointF(0, 1), QPointF(0, -1)})
            p.drawLine(c + 17 * d, c + 28 * d);
    }
}

Json TapPictureWidget::value() const
{
    if (!point_) return nullptr;
    return Json::array({point_->first, point_->second});
}

void TapPictureWidget::set_value(const Json& value)
{
    // Only numbers can be drawn; a pair of other values counts as no point.
    if (value.is_array() && value.size() == 2 && value[0].is_number() && value[1].is_number())
        point_ = std::pair{value[0].get<double>(), value[1].get<double>()};
    else
        point_.reset();
    // The crosshair stays where it was and changed() is not emitted, as the child altered nothing.
    keys_->tell();
    canvas_->update();
}

}  // namespace ilvor::question_widgets
