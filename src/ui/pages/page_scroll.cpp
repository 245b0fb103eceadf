#include "ui/pages/page_scroll.h"

#include <QEvent>
#include <QMainWindow>

namespace ilvor::pages {

PageScroll::PageScroll(QWidget* inner)
{
    setWidgetResizable(true);
    // No Tab stop of its own: Tab goes through the page's controls, and the
    // area brings the one in focus into view.
    setFocusPolicy(Qt::NoFocus);
    setWidget(inner);
}

bool PageScroll::event(QEvent* event)
{
    // A page detached from the main window is the top of its own hidden tree.
    const QWidget* top = window();
    const bool detached = !top->isVisible() && !qobject_cast<const QMainWindow*>(top);
    // The frame's own handling still runs; only the scroll area's relayout is left out.
    if (detached && (event->type() == QEvent::StyleChange || event->type() == QEvent::LayoutRequest))
        return QFrame::event(event);
    return QScrollArea::event(event);
}

}  // namespace ilvor::pages
