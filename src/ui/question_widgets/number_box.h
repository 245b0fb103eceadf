#pragma once
// The large centred entry in which a child types a number, and the widget of
// number-answer questions built on it.

#include "ui/question_widgets/question_widget.h"

class QLabel;
class QLineEdit;

namespace ilvor::question_widgets {

namespace detail {
// A new parentless number entry, width px wide: an optional minus sign, up to 7
// digits, then optionally a full stop or comma and up to 3 digits. Keystrokes
// that would break that pattern are refused, and `limits` (what the box takes)
// shows beside it when one is; the text is otherwise kept as typed.
QLineEdit* number_box(int width = 120,
                      const QString& limits = QStringLiteral("A number: up to 7 digits, and 3 after the point"));
}  // namespace detail

class NumericWidget : public QuestionWidget {
    Q_OBJECT

public:
    explicit NumericWidget(paper::Question question);

    // The box's text as typed, decimal comma included; empty until the child types.
    Json value() const override;
    // Shows the text as it stands (not checked against the pattern); null empties the box.
    void set_value(const Json& value) override;

private:
    QLineEdit* edit_ = nullptr;
};

}  // namespace ilvor::question_widgets
