#include "ui/base/keyboard.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QScrollArea>
#include <QScrollBar>

namespace ilvor::keyboard {

namespace {

// Whether nothing from `widget` up to `root` was hidden on purpose.
bool not_hidden_to(const QWidget* widget, const QWidget* root)
{
    for (const QWidget* w = widget; w && w != root; w = w->parentWidget())
        if (w->isHidden() && w->testAttribute(Qt::WA_WState_ExplicitShowHide)) return false;
    return true;
}

// Whether Tab can stop on `widget` once `root` is on screen (or, `waiting`,
// at the next turn of the event loop).
bool takes_tab(const QWidget* widget, const QWidget* root, bool waiting = false)
{
    return (widget->focusPolicy() & Qt::TabFocus) && widget->isEnabled() && !widget->focusProxy()
           && (widget->isVisibleTo(root) || (waiting && not_hidden_to(widget, root)));
}

class ApplicationKeys : public QObject {
public:
    static constexpr const char* NAME = "ilvor::keyboard";

    explicit ApplicationKeys(QObject* application) : QObject(application)
    {
        setObjectName(QLatin1String(NAME));
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        if (type == QEvent::MouseButtonPress || type == QEvent::TouchBegin) pointer_led_ = true;
        if (type != QEvent::KeyPress && type != QEvent::FocusIn) return false;
        auto* widget = qobject_cast<QWidget*>(watched);
        if (!widget) return false;
        if (type == QEvent::KeyPress) {
            pointer_led_ = false;
            return _return_presses(widget, static_cast<QKeyEvent*>(event));
        }
        // A control a click moved the focus to (a word picked hands on to its
        // basket) stays where the pointer left the page: scrolling there would
        // take the question out from under the pointer.
        if (static_cast<QFocusEvent*>(event)->reason() != Qt::MouseFocusReason && !pointer_led_) _reveal(widget);
        return false;
    }

private:
    static bool _return_presses(QWidget* widget, const QKeyEvent* key)
    {
        auto* button = qobject_cast<QAbstractButton*>(widget);
        if (!button || !button->isEnabled()) return false;
        if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) return false;
        if (key->modifiers() & ~Qt::KeypadModifier) return false;
        // A held key presses once, not once per repeat.
        if (!key->isAutoRepeat()) button->click();
        return true;
    }

    // Brings the newly focused widget into view in every scroll area it sits in,
    // innermost first, as Tab within a scroll area already does.
    static void _reveal(QWidget* focused)
    {
        for (QWidget* up = focused->parentWidget(); up; up = up->parentWidget()) {
            auto* area = qobject_cast<QScrollArea*>(up);
            if (area && area->widget() && area->widget()->isAncestorOf(focused)) reveal(area, focused);
        }
    }

    // Whether the latest input was the pointer's (a click or touch), not a key.
    bool pointer_led_ = false;
};

}  // namespace

void reveal(QScrollArea* area, QWidget* control)
{
    // The room kept round a control brought into view, as Qt keeps it.
    constexpr int MARGIN = 50;
    const QWidget* content = area->widget();
    const int top = control->mapTo(content, QPoint(0, 0)).y();
    const int seen_top = -content->y();
    const int seen_height = area->viewport()->height();
    if (control->height() + 2 * MARGIN <= seen_height) {
        area->ensureWidgetVisible(control);
        return;
    }
    if (top >= seen_top && top + MARGIN <= seen_top + seen_height) return;
    area->verticalScrollBar()->setValue(top - MARGIN);
}

void install()
{
    auto* application = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (!application || application->findChild<QObject*>(QLatin1String(ApplicationKeys::NAME), Qt::FindDirectChildrenOnly))
        return;
    application->installEventFilter(new ApplicationKeys(application));
}

QWidget* first_control(QWidget* root)
{
    const std::vector<QWidget*> stops = tab_stops(root);
    return stops.empty() ? nullptr : stops.front();
}

std::vector<QWidget*> tab_stops(QWidget* root, bool waiting)
{
    // The Tab chain runs through the whole window; root's part of it is
    // visited from root on, round to root again.
    std::vector<QWidget*> stops;
    for (QWidget* w = root->nextInFocusChain(); w && w != root; w = w->nextInFocusChain())
        if (root->isAncestorOf(w) && takes_tab(w, root, waiting)) stops.push_back(w);
    return stops;
}

void chain_tab_order(const std::vector<QWidget*>& controls)
{
    if (controls.size() < 2) return;
    // Qt leaves a pair as it is when Tab already goes from the first to the
    // second by going round the window: the window's last stop, then its first
    // (a row of controls rebuilt after a button made before it). The chain
    // from the window's start would keep that button first. While the window
    // itself takes Tab, it is a stop between them, and the pair is joined.
    QWidget* window = controls.front()->window();
    const Qt::FocusPolicy policy = window->focusPolicy();
    window->setFocusPolicy(static_cast<Qt::FocusPolicy>(policy | Qt::TabFocus));
    for (std::size_t i = 1; i < controls.size(); ++i) QWidget::setTabOrder(controls[i - 1], controls[i]);
    window->setFocusPolicy(policy);
}

// Every QApplication gets the keys as it is made, the program's and a test's alike.
Q_COREAPP_STARTUP_FUNCTION(install)

}  // namespace ilvor::keyboard
