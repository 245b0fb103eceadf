#pragma once
// The tappable question picture inside the tap-picture and label-picture
// widgets: the picture at one fixed size, every press reported as fractions of
// that size, and an overlay that the owner paints over it.

#include <QPixmap>
#include <QWidget>

#include <functional>
#include <optional>

class QPainter;

namespace ilvor::question_widgets::detail {

class PictureCanvas : public QWidget {
    Q_OBJECT

public:
    // The picture fitted once into max_w x max_h (small pictures enlarged), the
    // canvas fixed to its size; without a usable picture max_w x 120.
    explicit PictureCanvas(std::optional<QPixmap> pixmap, int max_w = 640, int max_h = 400);

    // The picture as painted, or none.
    std::optional<QPixmap> pixmap;
    // Painted over the picture with the painter, the canvas width and height.
    std::function<void(QPainter&, int, int)> overlay;

    // A tap at fractions of the canvas, reported as a press there is (the
    // keyboard's taps come this way); nothing while disabled.
    void tap(double x, double y);

signals:
    // A press, as fractions of the canvas width and height (not clamped).
    void tapped(double x, double y);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace ilvor::question_widgets::detail
