#pragma once
// The answer input of "tap_picture" questions: the child taps the right place
// on the question's picture, a marker shows where, and the answer is the point
// as fractions of the picture [x, y]. From the keyboard, the arrow keys move a
// crosshair over the picture and Space or Enter taps where it is.

#include "ui/question_widgets/question_widget.h"

#include <optional>

class QPainter;

namespace ilvor::question_widgets {

namespace detail {
class KeyCursor;
class PictureCanvas;
enum class Key;
}

// x rounded to 4 decimal places, an exact halfway case going to the even digit.
double round4(double x);

class TapPictureWidget : public QuestionWidget {
    Q_OBJECT

public:
    explicit TapPictureWidget(paper::Question question, std::optional<QString> base_dir = std::nullopt);

    // [x, y] as fractions of the picture, or none before the first tap.
    Json value() const override;
    // A two-number list becomes the point; anything else clears it.
    void set_value(const Json& value) override;

    // The keyboard's crosshair as fractions of the picture: the middle at
    // first, then where the last tap was.
    std::pair<double, double> crosshair() const { return aim_; }

private:
    // A tap at fractions x, y of the picture; replaces the point and emits changed.
    void _tap(double x, double y);
    // The marker: an amber ring with a cross through the point; while the
    // keyboard's cursor is shown, a frame and the crosshair too.
    void _draw(QPainter& p, int w, int h) const;
    // The arrow keys move the crosshair 5% of the picture (1% when fine),
    // never off it; Space or Enter taps the canvas where it is.
    bool _key(detail::Key key, bool fine);

    std::optional<std::pair<double, double>> point_;
    std::pair<double, double> aim_{0.5, 0.5};
    detail::PictureCanvas* canvas_ = nullptr;
    detail::KeyCursor* keys_ = nullptr;
};

}  // namespace ilvor::question_widgets
