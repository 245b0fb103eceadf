/*
 * Gives each box a Link, a child object that watches the box's typing and its key presses. Typing
 * that fills the box moves the focus forward, and Backspace in an empty box moves it back and
 * erases there.
 */
#include "ui/controls/box_chain.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>

namespace ilvor::box_chain {

namespace {

// The keys of one box of the chain, with its neighbours.
class Link : public QObject {
public:
    Link(QLineEdit* box, QLineEdit* before, QLineEdit* after, int full)
        : QObject(box), box_(box), before_(before), after_(after), full_(full)
    {
        box->installEventFilter(this);
        // textEdited comes from the user's edits and not from setText, so filling a box from code
        // leaves the focus alone.
        if (after) connect(box, &QLineEdit::textEdited, this, [this] { _filled(); });
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress || !before_) return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() != Qt::Key_Backspace || !box_->text().isEmpty()) return false;
        before_->setFocus(Qt::OtherFocusReason);
        // With nothing selected and the cursor at the end, backspace takes one character and not a
        // whole selection.
        before_->deselect();
        before_->end(false);
        before_->backspace();
        return true;
    }

private:
    void _filled()
    {
        // The cursor test keeps the focus here while a character in the middle of a full box is
        // being changed.
        if (box_->text().size() < full_ || box_->cursorPosition() < box_->text().size() || !after_) return;
        hand_on(after_);
    }

    QLineEdit* box_;
    QPointer<QLineEdit> before_;
    QPointer<QLineEdit> after_;
    int full_;
};

}  // namespace

void hand_on(QLineEdit* next)
{
    next->setFocus(Qt::OtherFocusReason);
    next->selectAll();
}

void join(const std::vector<QLineEdit*>& boxes, int full)
{
    for (std::size_t i = 0; i < boxes.size(); ++i)
        new Link(boxes[i], i > 0 ? boxes[i - 1] : nullptr, i + 1 < boxes.size() ? boxes[i + 1] : nullptr, full);
}

}  // namespace ilvor::box_chain
