// Long work off the window's thread: the result or the error comes back to the
// calling thread, and the window's events go on while the work runs.
#include "ui/base/busy.h"

#include "core/base/errors.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFont>
#include <QFontMetrics>
#include <QProgressDialog>
#include <QSemaphore>
#include <QStyle>
#include <QThread>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

#include <optional>

#include "support/qt_printers.h"
#include "support/ui/indicator_watch.h"
#include "support/ui/when_shown.h"

using namespace ilvor;

TEST(Busy, WorkRunsOnAWorkerWhileTheWindowKeepsGoingAndItsResultOrErrorComesBack)
{
    QWidget window;
    window.show();
    QThread* const window_thread = QThread::currentThread();
    QSemaphore fired;
    int ticks = 0;
    bool indicator_shown = false;
    // Events of the window's thread run while the work waits for them: the
    // work ends only once a timer of the window's thread has fired.
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        ++ticks;
        if (auto* indicator = window.findChild<QProgressDialog*>(QStringLiteral("BusyIndicator")))
            indicator_shown = indicator->isVisible() && indicator->labelText() == QStringLiteral("Working\u2026");
        if (!fired.available()) fired.release();
    });
    timer.start(10);

    QThread* work_thread = nullptr;
    bool let_go = false;
    const int answer = busy::run(&window, QStringLiteral("Working\u2026"), [&] {
        work_thread = QThread::currentThread();
        let_go = fired.tryAcquire(1, ilvor::testing::WhenShown::BOUND_MS);
        return 42;
    });
    timer.stop();
    EXPECT_TRUE(let_go) << "no timer of the window's thread fired while the work waited";
    EXPECT_EQ(answer, 42);
    EXPECT_NE(work_thread, window_thread);
    EXPECT_GE(ticks, 1);
    EXPECT_TRUE(indicator_shown);
    const auto* left = window.findChild<QProgressDialog*>(QStringLiteral("BusyIndicator"));
    EXPECT_TRUE(left == nullptr || !left->isVisible());

    try {
        busy::run(&window, QStringLiteral("Working\u2026"), [] { throw FileError(QStringLiteral("disk gone")); });
        ADD_FAILURE() << "no error";
    } catch (const FileError& error) {
        EXPECT_EQ(error.message(), QStringLiteral("disk gone"));
    }
}

// Work that ends at once shows no indicator (no flash of a bar): the window's
// thread waits QUICK_MS for it first, so a bar that shows at all shows no
// sooner. Work that does not end is waited for behind the indicator, the
// window's events running, as run_void waits: here it ends only once the bar
// has shown. Its error comes back either way.
TEST(Busy, QuickWorkShowsNoIndicatorAndLongWorkShowsIt)
{
    QWidget window;
    window.show();
    QThread* const window_thread = QThread::currentThread();
    QElapsedTimer since_called;
    std::optional<qint64> shown_after_ms;
    const ilvor::testing::AtIndicator at_shown(QEvent::Show, [&] {
        if (!shown_after_ms) shown_after_ms = since_called.elapsed();
    });
    QThread* work_thread = nullptr;
    since_called.start();
    busy::run_void_unless_quick(&window, QStringLiteral("Working\u2026"), [&] { work_thread = QThread::currentThread(); });
    EXPECT_NE(work_thread, window_thread);
    // A machine busy with other work may not have run it within QUICK_MS: then the bar stands, but not at once.
    if (shown_after_ms) {
        EXPECT_GE(*shown_after_ms, busy::QUICK_MS);
    }
    EXPECT_EQ(window.findChild<QProgressDialog*>(QStringLiteral("BusyIndicator")), nullptr);

    // Held until a timer of the window's thread finds the bar shown: the
    // window's events run meanwhile.
    QSemaphore bar_shown;
    const auto held_until_shown = [&bar_shown] {
        return bar_shown.tryAcquire(1, ilvor::testing::WhenShown::BOUND_MS);
    };
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        auto* indicator = window.findChild<QProgressDialog*>(QStringLiteral("BusyIndicator"));
        if (indicator && indicator->isVisible() && !bar_shown.available()) bar_shown.release();
    });
    timer.start(5);
    bool let_go_when_shown = false;
    busy::run_void_unless_quick(&window, QStringLiteral("Working\u2026"), [&] { let_go_when_shown = held_until_shown(); });
    EXPECT_TRUE(let_go_when_shown) << "the busy bar never showed";
    const auto* left = window.findChild<QProgressDialog*>(QStringLiteral("BusyIndicator"));
    EXPECT_TRUE(left == nullptr || !left->isVisible());

    // Quick and held errors alike.
    for (const bool held : {false, true}) {
        bar_shown.tryAcquire(bar_shown.available());  // a bar shown before lets nothing go
        try {
            busy::run_void_unless_quick(&window, QStringLiteral("Working\u2026"), [&] {
                if (held) {
                    EXPECT_TRUE(held_until_shown()) << "the busy bar never showed";
                }
                throw FileError(QStringLiteral("disk gone"));
            });
            ADD_FAILURE() << "no error";
        } catch (const FileError& error) {
            EXPECT_EQ(error.message(), QStringLiteral("disk gone"));
        }
    }
    timer.stop();
}

TEST(Busy, TheIndicatorCannotBeClosedWhileTheWorkRuns)
{
    // Without a parent the indicator is a window of its own (the update of the
    // family's records at start): closing it must neither hide it nor end the
    // program, and the work goes on to its end.
    QSemaphore tried_closing;
    bool tried = false;
    bool refused = false;
    bool still_shown = false;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            auto* indicator = qobject_cast<QProgressDialog*>(top);
            if (!indicator || indicator->objectName() != QStringLiteral("BusyIndicator") || !indicator->isVisible())
                continue;
            tried = true;
            refused = !indicator->close();  // as the window manager's close does
            still_shown = indicator->isVisible();
            if (!tried_closing.available()) tried_closing.release();
        }
    });
    timer.start(10);
    bool done = false;
    busy::run_with_progress(nullptr, QStringLiteral("Updating\u2026"), [&](const busy::Report&) {
        EXPECT_TRUE(tried_closing.tryAcquire(1, ilvor::testing::WhenShown::BOUND_MS))
            << "the indicator was never found shown to be closed";
        done = true;
    });
    timer.stop();
    EXPECT_TRUE(tried);
    EXPECT_TRUE(refused);
    EXPECT_TRUE(still_shown);
    EXPECT_TRUE(done);
    // Once the work is over the indicator goes as before.
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (top->objectName() == QStringLiteral("BusyIndicator")) {
            EXPECT_FALSE(top->isVisible());
        }
    }
}

// The indicator's title, which says what the program is doing, is not cut
// short by a window manager's title bar: the indicator is as wide as the title
// in bold with room for the bar's icon and two buttons, each as wide as the
// bar is high.
TEST(Busy, TheIndicatorIsWideEnoughForItsTitleBesideATitleBarsButtons)
{
    QWidget window;
    window.show();
    const QString title = QStringLiteral("Removing the child and their results\u2026");
    int width = 0;
    busy::run_void(&window, title, [&] {
        QMetaObject::invokeMethod(
            &window,
            [&] {
                const auto* indicator = window.findChild<QProgressDialog*>(QStringLiteral("BusyIndicator"));
                width = indicator && indicator->isVisible() ? indicator->width() : -1;
            },
            Qt::BlockingQueuedConnection);
    });
    QFont bold = QApplication::font("QMdiSubWindowTitleBar");
    bold.setBold(true);
    const int bar = window.style()->pixelMetric(QStyle::PM_TitleBarHeight);
    EXPECT_GE(width, QFontMetrics(bold).horizontalAdvance(title) + 3 * bar);
}
