#pragma once
// The answer input of "picture_choice" and "odd_one_out" questions: the options
// as a grid of big tiles with picture and text, exactly one of which is chosen.

#include "ui/question_widgets/question_widget.h"

#include <QMap>
#include <optional>

class QButtonGroup;
class QToolButton;

namespace ilvor::question_widgets {

class PictureChoiceWidget : public QuestionWidget {
    Q_OBJECT

public:
    explicit PictureChoiceWidget(paper::Question question, std::optional<QString> base_dir = std::nullopt);

    // A list with the chosen option's id; empty while none is chosen.
    Json value() const override;
    // Checks the listed options in option order; the exclusive group keeps the
    // last of them, and an empty or unknown list leaves the choice as it is.
    void set_value(const Json& value) override;

private:
    QButtonGroup* group_ = nullptr;
    // Option id to tile, in option order.
    std::vector<std::pair<QString, QToolButton*>> buttons_;
};

}  // namespace ilvor::question_widgets
