#include "ui/question_widgets/focus_keeper.h"

#include <QApplication>
#include <QWidget>

namespace ilvor::question_widgets {

namespace {

// A control that can have the focus once shown. A control added by a rebuild
// is hidden until the next turn of the event loop shows it; one hidden on
// purpose (a removed control waiting to be deleted) is left out.
bool takes_focus(const QWidget* w)
{
    const bool hidden_on_purpose = w->isHidden() && w->testAttribute(Qt::WA_WState_ExplicitShowHide);
    return w->isEnabled() && !hidden_on_purpose && (w->focusPolicy() & Qt::TabFocus);
}

}  // namespace

FocusKeeper::FocusKeeper(QWidget* question) : question_(question)
{
    const QWidget* focused = QApplication::focusWidget();
    held_ = focused && (focused == question_ || question_->isAncestorOf(focused));
}

void FocusKeeper::land(QWidget* target) const
{
    if (!held_) return;
    if (!target || !question_->isAncestorOf(target) || !takes_focus(target)) {
        target = nullptr;
        for (QWidget* w = question_->nextInFocusChain(); w && w != question_; w = w->nextInFocusChain())
            if (question_->isAncestorOf(w) && takes_focus(w)) {
                target = w;
                break;
            }
        if (!target) return;
    }
    if (target->hasFocus()) return;
    // A hidden control cannot take the focus.
    if (question_->isVisible()) target->show();
    target->setFocus(Qt::TabFocusReason);
}

}  // namespace ilvor::question_widgets
