#include "ui/base/busy.h"

#include "core/base/workers.h"
#include "ui/base/screen_fit.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QProgressBar>
#include <QProgressDialog>
#include <QWidget>

#include <algorithm>

namespace ilvor::busy {

namespace {

// The bar's range when it shows how far the work has come.
constexpr int STEPS = 1000;

// Refuses to let the indicator close while the work runs: the work cannot be
// stopped halfway, and without a parent the indicator is the program's only
// window, whose closing (the window manager's close button, Alt+F4) would end
// the program as soon as the work was done.
class StaysOpen : public QObject {
public:
    using QObject::QObject;
    bool open = true;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (!open || event->type() != QEvent::Close) return false;
        event->ignore();
        return true;
    }
};

// Runs work on a worker thread while the indicator stands over parent; `measured`
// gives the indicator a bar from 0 to STEPS that work's report moves.
void run_showing(QWidget* parent, const QString& text, bool measured, const std::function<void(const Report&)>& work)
{
    // A busy bar without a cancel button: the work cannot be stopped halfway.
    QProgressDialog indicator(text, QString(), 0, measured ? STEPS : 0, parent);
    indicator.setObjectName(QStringLiteral("BusyIndicator"));
    indicator.setWindowTitle(text);
    indicator.setWindowModality(Qt::WindowModal);
    if (!parent) indicator.setWindowFlag(Qt::WindowStaysOnTopHint);
    // A window manager would cut its title, which says what is being done, short.
    indicator.setMinimumWidth(screen_fit::title_bar_width(indicator));
    indicator.setMinimumDuration(0);
    indicator.setAutoClose(false);
    indicator.setAutoReset(false);
    // The bar is moved directly: the dialog's own setValue would run the event loop
    // inside the call that delivers the value.
    auto* bar = new QProgressBar;
    bar->setRange(0, measured ? STEPS : 0);
    indicator.setBar(bar);
    StaysOpen stays_open;
    indicator.installEventFilter(&stays_open);

    // Told on the worker thread, shown on this one, once per step of the bar.
    int shown = -1;
    const Report report = [&indicator, bar, &shown](qint64 done, qint64 total) {
        const int step = total > 0 ? int(std::clamp<qint64>(done * STEPS / total, 0, STEPS)) : 0;
        if (step == shown) return;
        shown = step;
        QMetaObject::invokeMethod(&indicator, [bar, step] { bar->setValue(step); }, Qt::QueuedConnection);
    };

    // The window the indicator stands over has the keyboard once it goes (a
    // window manager may hand it to no window when the indicator closes),
    // unless another window of the program had it: work started as another
    // indicator went may find none active yet.
    QWidget* const over = parent ? parent->window() : nullptr;
    const bool was_active = over && (over->isActiveWindow() || !QApplication::activeWindow());
    QEventLoop loop;
    std::exception_ptr failure;
    workers::Job worker([&work, &report, &failure, &loop] {
        try {
            work(report);
        } catch (...) {
            failure = std::current_exception();
        }
        // Queued to the loop's thread: also quits the loop when the work ends before it runs.
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    indicator.show();
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    worker.wait();
    // The last of what was told reaches the bar before it goes.
    QCoreApplication::sendPostedEvents(&indicator, QEvent::MetaCall);
    stays_open.open = false;
    indicator.close();
    if (was_active) over->activateWindow();

    if (failure) std::rethrow_exception(failure);
}

}  // namespace

void run_void(QWidget* parent, const QString& text, std::function<void()> work)
{
    run_showing(parent, text, false, [&work](const Report&) { work(); });
}

void run_void_unless_quick(QWidget* parent, const QString& text, std::function<void()> work)
{
    std::exception_ptr failure;
    workers::Job worker([&work, &failure] {
        try {
            work();
        } catch (...) {
            failure = std::current_exception();
        }
    });
    if (!worker.wait(QDeadlineTimer(QUICK_MS))) run_void(parent, text, [&worker] { worker.wait(); });
    if (failure) std::rethrow_exception(failure);
}

void run_with_progress(QWidget* parent, const QString& text, std::function<void(const Report&)> work)
{
    run_showing(parent, text, true, work);
}

}  // namespace ilvor::busy
