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

    using Overlay = std::function<void(QPainter&, int, int)>;

    // Whether a usable picture is painted (else a grey note).
    bool has_picture() const { return pixmap_.has_value(); }
    // What is painted over the picture, given the painter and the canvas width and height.
    void set_overlay(Overlay paint) { overlay_ = std::move(paint); }

    // A tap at fractions of the canvas, reported as a press there is (the
    // keyboard's taps come this way); nothing while disabled.
    void tap(double x, double y);

signals:
    // A press, as fractions of the canvas width and height (not clamped).
    void tapped(double x, double y);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    std::optional<QPixmap> pixmap_;  // the picture as painted
    Overlay overlay_;
};

}  // namespace ilvor::question_widgets::detail
