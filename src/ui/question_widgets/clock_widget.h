#pragma once
// The answer input of "clock" questions: a clock face showing the question's
// time, and boxes for the hours and the minutes. Typing moves on to the
// minutes once the hour is whole (two digits, or a first digit of 3 to 9) or
// at a colon, point or space after it; a colon or Tab the child then types to
// get there is passed over.

#include "ui/question_widgets/question_widget.h"

#include <optional>

class QLineEdit;

namespace ilvor::question_widgets {

class ClockWidget : public QuestionWidget {
    Q_OBJECT

public:
    explicit ClockWidget(paper::Question question, std::optional<QString> base_dir = std::nullopt);

    // "H:MM": the hours as written, the minutes filled to two digits ("0" when
    // empty); the empty text while the hours box is empty.
    Json value() const override;
    // Splits a stored time at its first ":" into the two boxes, unchanged.
    void set_value(const Json& value) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void _hour_typed(const QString& text);

    QLineEdit* hour_ = nullptr;
    QLineEdit* minute_ = nullptr;
    // The focus came to the minutes by typing in the hours, and no key has
    // been pressed there since.
    bool moved_on_ = false;
};

}  // namespace ilvor::question_widgets
