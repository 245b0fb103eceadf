/*
 * Paints a question's picture, or a note in its place, and reports presses as fractions of the
 * canvas, so owners need not know its pixel size. Mouse presses are converted and handed to tap(),
 * which emits tapped(); the owner's overlay is painted last, on top.
 */
#include "ui/question_widgets/picture_canvas.h"

#include "ui/base/interaction.h"
#include "ui/question_widgets/tiles.h"

#include <QMouseEvent>
#include <QPainter>

namespace ilvor::question_widgets::detail {

PictureCanvas::PictureCanvas(std::optional<QPixmap> picture, int max_w, int max_h) : QWidget(nullptr)
{
    if (picture && !picture->isNull()) {
        // The proportions are kept, so an 800 x 800 picture becomes 400 x 400 within 640 x 400.
        pixmap_ = picture->scaled(max_w, max_h, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        setFixedSize(pixmap_->size());
    } else {
        setFixedSize(max_w, 120);
    }
    setCursor(Qt::PointingHandCursor);
}

void PictureCanvas::mousePressEvent(QMouseEvent* event)
{
    event->accept();
    if (!isEnabled() || width() == 0 || height() == 0) return;
    const QPointF at = event->position();
    // On a 640 x 400 canvas, a press at (160, 100) is reported as 0.25, 0.25.
    interaction::guarded([&] { tap(at.x() / width(), at.y() / height()); });
}

void PictureCanvas::tap(double x, double y)
{
    if (isEnabled()) emit tapped(x, y);
}

void PictureCanvas::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    interaction::guarded_paint(this, [&] {
        p.setRenderHint(QPainter::Antialiasing);
        if (pixmap_) {
            p.drawPixmap(0, 0, *pixmap_);
        } else {
            p.setPen(QColor(QStringLiteral("#6B6880")));
            p.drawText(rect(), Qt::AlignCenter, QStringLiteral("(picture missing)"));
        }
        if (overlay_) overlay_(p, width(), height());
    });
}

}  // namespace ilvor::question_widgets::detail
