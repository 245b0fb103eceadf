#pragma once
// The answer input of "count_objects" questions: the things to count (drawn
// by the program, or in the question's own picture) and a box for how many.

#include "ui/question_widgets/question_widget.h"

#include <optional>

class QLineEdit;

namespace ilvor::question_widgets {

class CountObjectsWidget : public QuestionWidget {
    Q_OBJECT

public:
    explicit CountObjectsWidget(paper::Question question, std::optional<QString> base_dir = std::nullopt);

    // The answer box's text exactly as typed.
    Json value() const override;
    // Puts a stored answer into the box as text.
    void set_value(const Json& value) override;

private:
    QLineEdit* edit_ = nullptr;
};

}  // namespace ilvor::question_widgets
