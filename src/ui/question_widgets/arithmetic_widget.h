#pragma once
// Sums with one missing number: in a row (a op b = result, a number box in the
// gap) or as a column sum worked as on paper, one digit box per column, filled
// from the ones on the right.

#include "ui/question_widgets/question_widget.h"

#include <QLineEdit>
#include <QList>
#include <optional>

class QHBoxLayout;
class QLabel;

namespace ilvor::question_widgets {

class ArithmeticWidget;

// Width in px of one digit column.
inline constexpr int DIGIT_W = 52;
// Width in px of the sign column in front of every row of a column sum.
inline constexpr int SIGN_W = 44;

// One digit of the missing number of a column sum. A typed digit carries the
// focus one column to the left, Backspace in an empty box back to the right
// (box_chain); the arrows move it too, which the box asks its sum to do.
class DigitBox : public QLineEdit {
    Q_OBJECT

public:
    // Built without a parent; the sum's row layout gives it one.
    DigitBox(ArithmeticWidget* owner, int column);

    // The box's index among its sum's digit boxes, 0 at the left.
    int column() const { return column_; }

protected:
    void focusInEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    ArithmeticWidget* const owner_;
    const int column_;
};

class ArithmeticWidget : public QuestionWidget {
    Q_OBJECT

public:
    explicit ArithmeticWidget(paper::Question question);

    // Row layout: the box's text as typed. Column layout: the digits from left to
    // right, an empty box between digits as a space, trimmed at both ends.
    Json value() const override;
    // In the column layout, the digit boxes from the ones box leftwards.
    std::vector<QWidget*> keyboard_order() const override;
    // Shows a stored answer, trimmed; a column sum takes its last characters, one
    // per box from the right. Null empties every box.
    void set_value(const Json& value) override;

private:
    friend class DigitBox;

    // Gives the focus to the digit box at column + direction and selects its
    // text; nothing when there is no such box.
    void _step(int column, int direction);

    // The digit boxes of a column sum, leftmost first; empty in the row layout.
    QList<DigitBox*> digits_;
    // The number box of the row layout; null for a column sum.
    QLineEdit* edit_ = nullptr;

    void _build_row(const QString& sign);
    void _build_columns(const QString& sign);
    QHBoxLayout* _number_row(const QString& sign, std::optional<long long> value, int width);
    static QLabel* _sign(const QString& text);
};

}  // namespace ilvor::question_widgets
