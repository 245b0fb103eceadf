#pragma once
// Keeps the keyboard's place in a question whose controls are rebuilt after a
// key press or a click. Removing the focused control would send the focus on
// along the window's chain, out of the question (to a button of the page), and
// a second Space would press that. Made before the rebuild, the keeper notes
// whether the focus is inside the question; the rebuild removes controls with
// detail::clear (tiles.h), which holds a removed control's focus on the layout's
// widget; land() then gives it to the control that is the next thing to do.

class QWidget;

namespace ilvor::question_widgets {

class FocusKeeper {
public:
    explicit FocusKeeper(QWidget* question);

    // Whether the focus was inside the question when the keeper was made.
    bool held() const { return held_; }
    // Gives a held focus to target (left alone when it still has it); with no
    // usable target, to the question's first control that takes the focus.
    // Nothing when the focus was elsewhere.
    void land(QWidget* target) const;

private:
    QWidget* question_;
    bool held_ = false;
};

}  // namespace ilvor::question_widgets
