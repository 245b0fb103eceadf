#pragma once
// What the window asks of a page. Every page (the child pages, the dashboard,
// the parent section) implements it beside its widget base; a page needs only
// this, never the window itself.

#include <QString>

namespace ilvor::speech {
class Reader;
}

namespace ilvor::main_window {

class PageContract {
public:
    virtual ~PageContract() = default;
    // The text of the header bar while the page is current.
    virtual QString title() const = 0;
    // The page's read-aloud service, stopped when the page goes; none by default.
    virtual speech::Reader* reader() { return nullptr; }
    // Only the exam page asks: whether the child may leave the running test.
    virtual bool is_exam() const { return false; }
    virtual bool confirm_leave() { return true; }
};

}  // namespace ilvor::main_window
