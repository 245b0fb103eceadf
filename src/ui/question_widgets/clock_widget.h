#pragma once
// The answer input of "clock" questions: a clock face showing the question's
// time, and boxes for the hours and the minutes.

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

private:
    QLineEdit* hour_ = nullptr;
    QLineEdit* minute_ = nullptr;
};

}  // namespace ilvor::question_widgets
