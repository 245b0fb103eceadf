// The program's workers: ending them all finishes what each kind was given and
// stops the lasting threads, which start afresh when asked for again.
#include "core/base/workers.h"

#include <QCoreApplication>
#include <QObject>
#include <QSemaphore>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

using namespace ilvor;

namespace {

// Work held until the test lets it go, as a long text or a large picture holds
// a worker; the bound only ends a failing test that would otherwise hang.
struct Gate {
    QSemaphore open_;
    void pass()
    {
        if (open_.tryAcquire(1, 10000)) open_.release();
    }
    void open() { open_.release(); }
};

TEST(Workers, EndingAllFinishesWhatEveryKindOfWorkerWasGivenAndStopsTheLastingThreads)
{
    constexpr int PIECES = 100;
    Gate gate;
    std::atomic<int> lasting_done{0}, pooled_done{0};
    std::atomic<bool> job_done{false};
    QThread* worked_on = nullptr;
    QThread* last_on = nullptr;
    int done_before_last = -1;
    QThread* gone_on = nullptr;

    QObject* on_thread = workers::start_lasting(
        QStringLiteral("Test"),
        [&] {
            last_on = QThread::currentThread();
            done_before_last = lasting_done;
        },
        [&] { gone_on = QThread::currentThread(); });
    ASSERT_NE(on_thread, nullptr);
    for (int i = 0; i < PIECES; ++i)
        QMetaObject::invokeMethod(on_thread, [&] {
            gate.pass();
            worked_on = QThread::currentThread();
            ++lasting_done;
        });
    for (int i = 0; i < PIECES; ++i)
        workers::start_pooled([&] {
            gate.pass();
            ++pooled_done;
        });
    workers::Job job([&] {
        gate.pass();
        job_done = true;
    });

    // Everything above is still held when the workers are ended.
    gate.open();
    workers::end_all();
    EXPECT_EQ(lasting_done, PIECES);
    EXPECT_EQ(pooled_done, PIECES);
    EXPECT_TRUE(job_done) << "the job's starter has not waited for it yet";
    // What the lasting thread kept went on that thread, after its work.
    EXPECT_NE(worked_on, QThread::currentThread());
    EXPECT_EQ(last_on, worked_on);
    EXPECT_EQ(done_before_last, PIECES);
    EXPECT_EQ(gone_on, QThread::currentThread());

    // A lasting thread asked for again is a new one, which ends the same way.
    bool ran = false;
    QObject* again = workers::start_lasting(QStringLiteral("Test"));
    QMetaObject::invokeMethod(again, [&] { ran = QThread::currentThread() != worked_on; }, Qt::BlockingQueuedConnection);
    EXPECT_TRUE(ran);
    workers::end_all();
}

// A job's starter waits for it, with a bound (as the busy bar first waits for
// quick work) or without.
TEST(Workers, AJobIsWaitedForByItsStarter)
{
    Gate gate;
    std::atomic<bool> done{false};
    {
        workers::Job job([&] {
            gate.pass();
            done = true;
        });
        EXPECT_FALSE(job.wait(QDeadlineTimer(0))) << "held work cannot have ended";
        gate.open();
        EXPECT_TRUE(job.wait());
        EXPECT_TRUE(done);
    }
    // Ending with no worker running returns at once.
    workers::end_all();
}

}  // namespace
