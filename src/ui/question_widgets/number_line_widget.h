#pragma once
// The answer input of "number_line" questions: a number line with a mark for
// every step; a tap snaps to the nearest mark, which a triangle points at.
// From the keyboard, Left and Right move a ring from mark to mark and Space or
// Enter chooses the mark in it.

#include "ui/question_widgets/question_widget.h"

#include <QRectF>
#include <optional>
#include <vector>

class QMouseEvent;
class QPainter;

namespace ilvor::question_widgets {

namespace detail {
class Drawing;
class KeyCursor;
enum class Key;
}

// A stored number-line answer as a number: a number, or a text holding one
// decimal number (blanks around it and an exponent allowed). None for anything
// else, non-finite numbers included.
std::optional<double> read_number(const Json& value);

class NumberLineWidget : public QuestionWidget {
    Q_OBJECT

public:
    explicit NumberLineWidget(paper::Question question, std::optional<QString> base_dir = std::nullopt);

    // The chosen mark as fmt_number writes it; the empty text while none is chosen.
    Json value() const override;
    // Puts the marker on a stored number, not snapped to a mark.
    void set_value(const Json& value) override;

    // The number the marker points at; none while it shows none.
    std::optional<double> marked() const { return marker_; }

private:
    // The canvas's painting: the line 30 px below the canvas's top, with the marker.
    void _paint(QPainter& p, const QRectF& rect) const;
    // A press on the canvas: chooses the mark nearest to it (the smaller on a tie).
    void _tap(QMouseEvent* event);
    // Chooses the mark of that index of values, emits changed and puts the keyboard's ring there.
    void _choose(std::size_t index);
    // The index of the mark nearest to x on the canvas (the smaller on a tie); values is not empty.
    std::size_t _nearest(double x) const;
    // Left and Right move the ring a mark; Space or Enter chooses its mark.
    bool _key(detail::Key key);

    std::vector<double> values_;
    std::optional<double> marker_;
    // The index in values of the keyboard's ring: once focused, the mark nearest the answer or the first.
    std::optional<std::size_t> ring_;
    detail::Drawing* canvas_ = nullptr;
    detail::KeyCursor* keys_ = nullptr;
};

}  // namespace ilvor::question_widgets
