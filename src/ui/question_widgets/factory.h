#pragma once
// The one place where a question becomes its input widget. The exam page calls
// widget_for when a question is first shown and takes over the widget; until
// then the question's answer is the value an untouched widget would give.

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

// The value widget_for(question)->value() gives before the child touches it, in
// the stored shape of the question's type, without building the widget. A type
// outside the nineteen raises a KeyError carrying it.
Json untouched_value(const paper::Question& question);

}  // namespace ilvor::question_widgets
