#pragma once
// Large tappable option buttons for multiple-choice and true/false questions.

#include "ui/question_widgets/question_widget.h"

#include <QString>
#include <utility>
#include <vector>

class QButtonGroup;
class QPushButton;

namespace ilvor::question_widgets {

inline const QString LETTERS = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ");

// The letter of the option at index (from 0): "A" to "Z", then "AA", "AB", ...
// as spreadsheet columns run, so every option of a long list has a label.
QString option_letter(int index);

class ChoiceWidget : public QuestionWidget {
    Q_OBJECT

public:
    explicit ChoiceWidget(paper::Question question);

    // The ids of the checked options in option order; empty while none is checked.
    Json value() const override;
    // Checks exactly the options whose ids are listed; null counts as an empty
    // list and unknown ids are ignored. A single-answer group never unchecks its
    // checked option.
    void set_value(const Json& value) override;

private:
    // Holds every option button; exclusive unless the question has several answers.
    QButtonGroup* group_ = nullptr;
    // Option id to its button, in the order of the question's options.
    std::vector<std::pair<QString, QPushButton*>> buttons_;
};

}  // namespace ilvor::question_widgets
