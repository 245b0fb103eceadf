#pragma once
// The answer input of "number_line" questions: a number line with a mark for
// every step; a tap snaps to the nearest mark, which a triangle points at.

#include "ui/question_widgets/question_widget.h"

#include <QRectF>
#include <optional>
#include <vector>

class QMouseEvent;
class QPainter;

namespace ilvor::question_widgets {

namespace detail {
class Drawing;
}

// A stored number-line answer as a number: a number, or a text holding one
// decimal number (blanks around it and an exponent allowed). None for anything
// else, non-finite numbers included.
std::optional<double> read_number(const Json& value);

class NumberLineWidget : public QuestionWidget {
    Q_OBJECT

public:
    explicit NumberLineWidget(paper::Question question, std::optional<QString> base_dir = std::nullopt);

    // The canvas's painting: the line 30 px below the canvas's top, with the marker.
    void _paint(QPainter& p, const QRectF& rect) const;
    // A press on the canvas: chooses the mark nearest to it (the smaller on a tie).
    void _tap(QMouseEvent* event);

    // The chosen mark in the general number format; the empty text while none is chosen.
    Json value() const override;
    // Puts the marker on a stored number, not snapped to a mark.
    void set_value(const Json& value) override;

    std::vector<double> values;
    std::optional<double> marker;
    detail::Drawing* canvas = nullptr;
};

}  // namespace ilvor::question_widgets
