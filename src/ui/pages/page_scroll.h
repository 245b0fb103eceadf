#pragma once
// The scroll area of a long page, as pages::detail::scroll makes one, that does not
// lay its content out again once its page has been taken out of the main
// window.
//
// When the main window replaces a page it detaches the old one, and under the
// program's style sheet every widget of a detached tree is restyled; a plain
// scroll area answers that, then once more on the next turn of the event
// loop, by measuring its whole content (every wrapped label) for a page that
// is about to be deleted and is never seen again.

#include <QScrollArea>

namespace ilvor::pages {

class PageScroll : public QScrollArea {
public:
    // A border-less scroll area that owns and stretches inner.
    explicit PageScroll(QWidget* inner);

protected:
    bool event(QEvent* event) override;
};

}  // namespace ilvor::pages
