// Long work off the window's thread: the result or the error comes back to the
// calling thread, and the window's events go on while the work runs.
#include "ui/base/busy.h"

#include "core/base/errors.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFont>
#include <QFontMetrics>
#include <QProgressDialog>
#include <QStyle>
#include <QThread>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

#include <atomic>
#include "support/qt_printers.h"

using namespace ilvor;

TEST(Busy, WorkRunsOnAWorkerWhileTheWindowKeepsGoingAndItsResultOrErrorComesBack)
{
    QWidget window;
    window.show();
    QThread* const window_thread = QThread::currentThread();
    std::atomic<bool> release{false};
    int ticks = 0;
    bool indicator_shown = false;
    // Events of the window's thread run while the work waits for them: the
    // work ends only once a timer of the window's thread has fired.
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        ++ticks;
        if (auto* indicator = window.findChild<QProgressDialog*>(QStringLiteral("BusyIndicator")))
            indicator_shown = indicator->isVisible() && indicator->labelText() == QStringLiteral("Working\u2026");
        release = true;
    });
    timer.start(10);

    QThread* work_thread = nullptr;
    const int answer = busy::run(&window, QStringLiteral("Working\u2026"), [&] {
        work_thread = QThread::currentThread();
        for (int i = 0; i < 2000 && !release; ++i) QThread::msleep(5);
        return 42;
    });
    timer.stop();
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

// Work that ends at once shows no indicator (no flash of a bar); work that
// does not is waited for behind the indicator, the window's events running,
// as run_void waits; its error comes back either way. (A machine busy with
// other work may take longer than the quick wait for a thread to start and end
// at all: then the indicator stands, rightly.)
TEST(Busy, QuickWorkShowsNoIndicatorAndLongWorkShowsIt)
{
    QWidget window;
    window.show();
    QThread* const window_thread = QThread::currentThread();
    int shown = 0;
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        ++ticks;
        if (auto* indicator = window.findChild<QProgressDialog*>(QStringLiteral("BusyIndicator")))
            shown += indicator->isVisible();
    });
    timer.start(5);
    QThread* work_thread = nullptr;
    QElapsedTimer quick;
    quick.start();
    busy::run_void_unless_quick(&window, QStringLiteral("Working\u2026"), [&] { work_thread = QThread::currentThread(); });
    const qint64 quick_ms = quick.elapsed();
    EXPECT_NE(work_thread, window_thread);
    if (quick_ms < busy::QUICK_MS) EXPECT_EQ(shown, 0) << "after " << quick_ms << " ms";
    EXPECT_EQ(window.findChild<QProgressDialog*>(QStringLiteral("BusyIndicator")), nullptr);

    busy::run_void_unless_quick(&window, QStringLiteral("Working\u2026"),
                                [] { QThread::msleep(10 * busy::QUICK_MS); });
    timer.stop();
    EXPECT_GE(shown, 1);
    EXPECT_GE(ticks, 2);

    for (const int ms : {0, 4 * busy::QUICK_MS}) {
        try {
            busy::run_void_unless_quick(&window, QStringLiteral("Working\u2026"), [ms] {
                QThread::msleep(ms);
                throw FileError(QStringLiteral("disk gone"));
            });
            ADD_FAILURE() << "no error";
        } catch (const FileError& error) {
            EXPECT_EQ(error.message(), QStringLiteral("disk gone"));
        }
    }
}

TEST(Busy, TheIndicatorCannotBeClosedWhileTheWorkRuns)
{
    // Without a parent the indicator is a window of its own (the update of the
    // family's records at start): closing it must neither hide it nor end the
    // program, and the work goes on to its end.
    std::atomic<bool> release{false};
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
            release = true;
        }
    });
    timer.start(10);
    bool done = false;
    busy::run_with_progress(nullptr, QStringLiteral("Updating\u2026"), [&](const busy::Report&) {
        for (int i = 0; i < 2000 && !release; ++i) QThread::msleep(5);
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
