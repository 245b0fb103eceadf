#include "ui/parent/tab_focus.h"

#include "ui/base/keyboard.h"

#include <QEvent>
#include <QTabWidget>

#include <algorithm>
#include <utility>

namespace ilvor::parent {

TabFocus::TabFocus(QTabWidget* tabs) : QObject(tabs), tabs_(tabs)
{
    tabs_->installEventFilter(this);
}

bool TabFocus::eventFilter(QObject* watched, QEvent* event)
{
    // The window hands these on to its children before it gives the focus back.
    if (event->type() == QEvent::WindowDeactivate) _note();
    if (event->type() == QEvent::WindowActivate) _land();
    return QObject::eventFilter(watched, event);
}

void TabFocus::_note()
{
    tab_ = tabs_->currentWidget();
    control_ = tabs_->window()->focusWidget();
    place_ = -1;
    if (!tab_ || !control_ || !tab_->isAncestorOf(control_)) return;
    const std::vector<QWidget*> stops = keyboard::tab_stops(tab_);
    const auto at = std::find(stops.begin(), stops.end(), control_.data());
    if (at != stops.end()) place_ = static_cast<int>(at - stops.begin());
}

void TabFocus::_land()
{
    const int place = std::exchange(place_, -1);
    if (place < 0 || !tab_ || tab_ != tabs_->currentWidget()) return;
    if (control_ && tab_->isAncestorOf(control_) && control_->isVisible() && control_->isEnabled()) return;
    // A tab filled again shows its new controls at the next turn of the event loop.
    const std::vector<QWidget*> stops = keyboard::tab_stops(tab_, true);
    if (stops.empty()) return;
    QWidget* nearest = stops[std::min(static_cast<std::size_t>(place), stops.size() - 1)];
    nearest->show();
    nearest->setFocus(Qt::OtherFocusReason);
}

}  // namespace ilvor::parent
