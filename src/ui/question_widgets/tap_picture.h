#pragma once
// The answer input of "tap_picture" questions: the child taps the right place
// on the question's picture, a marker shows where, and the answer is the point
// as fractions of the picture [x, y].

#include "ui/question_widgets/question_widget.h"

#include <optional>

class QPainter;

namespace ilvor::question_widgets {

namespace detail {
class PictureCanvas;
}

// x rounded to 4 decimal places, an exact halfway case going to the even digit.
double round4(double x);

class TapPictureWidget : public QuestionWidget {
    Q_OBJECT

public:
    explicit TapPictureWidget(paper::Question question, std::optional<QString> base_dir = std::nullopt);

    // A tap at fractions x, y of the picture; replaces the point and emits changed.
    void _tap(double x, double y);
    // The marker: an amber ring with a cross through the point.
    void _draw(QPainter& p, int w, int h) const;

    // [x, y] as fractions of the picture, or none before the first tap.
    Json value() const override;
    // A two-number list becomes the point; anything else clears it.
    void set_value(const Json& value) override;

    std::optional<std::pair<double, double>> point;
    detail::PictureCanvas* canvas = nullptr;
};

}  // namespace ilvor::question_widgets
