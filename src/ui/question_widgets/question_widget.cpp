#include "ui/question_widgets/question_widget.h"

#include "core/errors.h"

namespace ilvor::question_widgets {

QuestionWidget::QuestionWidget(paper::Question question) : QWidget(nullptr), question_(std::move(question)) {}

Json QuestionWidget::value() const
{
    throw NotImplementedError(QString());
}

void QuestionWidget::set_value(const Json&)
{
    throw NotImplementedError(QString());
}

}  // namespace ilvor::question_widgets
