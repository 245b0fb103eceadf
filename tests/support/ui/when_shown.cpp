/*
 * Polls the application's top-level windows from a timer, so it makes progress only while the
 * thread runs an event loop. A look acts on a match and stops the timer, leaves the search to the
 * next tick, or gives up and from then on closes whatever is modal. The flags set on the way tell
 * the destructor whether a failure is still to be reported.
 */
#include "support/ui/when_shown.h"

#include <QApplication>
#include <QDialog>
#include <gtest/gtest.h>

namespace ilvor::testing {

namespace {

QString described(const QWidget* window)
{
    if (!window) return QStringLiteral("none");
    const QString title = window->windowTitle();
    const QString kind = QString::fromLatin1(window->metaObject()->className());
    return title.isEmpty() ? kind : kind + QStringLiteral(" \"") + title + u'"';
}

}  // namespace

WhenShown::WhenShown(QString what, Match match, Act act, int bound_ms, Showing showing)
    : what_(std::move(what)), match_(std::move(match)), act_(std::move(act)), bound_ms_(bound_ms), showing_(showing)
{
    timer_.setInterval(5);
    QObject::connect(&timer_, &QTimer::timeout, [this] { look(); });
    waited_.start();
    timer_.start();
}

WhenShown::~WhenShown()
{
    // Giving up has already added its own failure, so it is not reported twice.
    if (!acted_ && !gave_up_ && showing_ == Showing::Required) ADD_FAILURE() << what_.toStdString() << " never showed";
}

void WhenShown::look()
{
    if (gave_up_) {
        close_modal_windows();
        return;
    }
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (QWidget* window : windows) {
        if (!window->isVisible() || !match_(*window)) continue;
        // Stopped and flagged before acting, because `act_` may run an event loop of its own,
        // where another tick would act again. `done_` can therefore be true while the action is
        // still running.
        timer_.stop();
        acted_ = true;
        done_ = true;
        act_(*window);
        return;
    }
    if (showing_ == Showing::Optional || waited_.elapsed() < bound_ms_) return;
    gave_up_ = true;
    done_ = true;
    ADD_FAILURE() << what_.toStdString() << " did not show within " << bound_ms_
                  << " ms; the modal window up: " << described(QApplication::activeModalWidget()).toStdString()
                  << ", the active window: " << described(QApplication::activeWindow()).toStdString();
    close_modal_windows();
}

WhenShown::Match active_titled(const QString& title)
{
    return [title](QWidget& window) { return QApplication::activeWindow() == &window && window.windowTitle() == title; };
}

void close_modal_windows()
{
    // A popup that is still the active one after its close ends the loop, which would otherwise
    // never finish.
    while (QWidget* popup = QApplication::activePopupWidget()) {
        popup->close();
        if (QApplication::activePopupWidget() == popup) break;
    }
    while (QWidget* modal = QApplication::activeModalWidget()) {
        if (auto* dialog = qobject_cast<QDialog*>(modal))
            dialog->reject();
        else
            modal->close();
        if (QApplication::activeModalWidget() == modal) break;  // one that refuses to close
    }
}

}  // namespace ilvor::testing
