#include "ui/question_widgets/question_widget.h"

#include "core/base/errors.h"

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

std::vector<QWidget*> QuestionWidget::keyboard_order() const
{
    // The window's chain from its start: controls added after the widget was
    // placed (a redrawn row of tiles) may stand anywhere in it.
    std::vector<QWidget*> order;
    const QWidget* top = window();
    for (QWidget* w = top->nextInFocusChain(); w && w != top; w = w->nextInFocusChain())
        if (isAncestorOf(w)) order.push_back(w);
    return order;
}

}  // namespace ilvor::question_widgets
