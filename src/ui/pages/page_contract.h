#pragma once
// What the main window asks of the page it shows. Every page (the child pages,
// the dashboard, the parent section) implements it beside its widget base; a
// page knows nothing else of the window.

#include "ui/pages/headline.h"

#include <QString>

class QWidget;

namespace ilvor::speech {
class Reader;
}

namespace ilvor::pages {

class PageContract {
public:
    virtual ~PageContract() = default;
    // The text of the header bar while the page is current.
    virtual QString title() const = 0;
    // The same text in its parts, for the header to cut only what was typed
    // (a name, a paper's title) when short of room; by default all of it may be cut.
    virtual pages::Headline headline() const { return {{}, title(), {}}; }
    // The page's read-aloud service, stopped when the page goes; none by default.
    virtual speech::Reader* reader() { return nullptr; }
    // Only the exam page asks: whether the child may leave the running test.
    virtual bool is_exam() const { return false; }
    virtual bool confirm_leave() { return true; }
    // The control that takes the focus when the page is shown; none means the
    // first one in the page's Tab order.
    virtual QWidget* first_control() { return nullptr; }
};

}  // namespace ilvor::pages
