#pragma once
// The one place where a question becomes its input widget. The exam page calls
// widget_for once per question, in paper order, and takes over the widget.

#include "ui/question_widgets/question_widget.h"

#include <memory>
#include <optional>

namespace ilvor::question_widgets {

// A new parentless widget for the question, chosen by its type alone (compared
// exactly). The picture and puzzle types also get the paper's folder, against
// which their pictures resolve; the classic types are built from the question
// alone. A type outside the nineteen raises a KeyError carrying it, and nothing
// is built; an error inside a widget's constructor reaches the caller unchanged.
std::unique_ptr<QuestionWidget> widget_for(const paper::Question& question,
                                           const std::optional<QString>& base_dir = std::nullopt);

}  // namespace ilvor::question_widgets
