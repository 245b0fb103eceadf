#include "core/base/workers.h"

#include <QCoreApplication>
#include <QObject>
#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <utility>
#include <vector>

namespace ilvor::workers {

struct Job::Ended {
    std::mutex lock;
    std::condition_variable changed;
    bool ended = false;

    bool wait(QDeadlineTimer deadline)
    {
        std::unique_lock held(lock);
        if (deadline.isForever()) {
            changed.wait(held, [this] { return ended; });
            return true;
        }
        return changed.wait_for(held, std::chrono::milliseconds(deadline.remainingTime()), [this] { return ended; });
    }
};

namespace {

struct Lasting {
    QThread* thread = nullptr;
    QObject* on_thread = nullptr;
    std::function<void()> last;
    std::function<void()> gone;
};

// What runs now, started from any thread.
std::mutex running_lock;
std::vector<Lasting> lasting;
std::vector<std::shared_ptr<Job::Ended>> jobs;
bool pool_used = false;
bool ends_with_application = false;
// Set as the application goes, once its workers are ended; a new
// application's start sets it back.
std::atomic<bool> going{false};

void application_starts()
{
    going = false;
}
Q_COREAPP_STARTUP_FUNCTION(application_starts)

// Has end_all() run as the application goes; once for each application.
// Called with running_lock held.
void end_with_application()
{
    if (ends_with_application) return;
    ends_with_application = true;
    qAddPostRoutine([] {
        {
            const std::lock_guard held(running_lock);
            ends_with_application = false;
        }
        going = true;
        end_all();
    });
}

// Ends one lasting thread: what was queued before is done first.
void end(Lasting& ending)
{
    QMetaObject::invokeMethod(ending.on_thread, [&ending] {
        if (ending.last) ending.last();
    }, Qt::BlockingQueuedConnection);
    ending.thread->quit();
    ending.thread->wait();
    delete ending.on_thread;
    delete ending.thread;
    if (ending.gone) ending.gone();
}

}  // namespace

QObject* start_lasting(const QString& name, std::function<void()> last, std::function<void()> gone)
{
    Lasting started{new QThread, new QObject, std::move(last), std::move(gone)};
    started.thread->setObjectName(name);
    // Kept by the application's thread, which ends it, whichever thread started it.
    if (const QCoreApplication* app = QCoreApplication::instance()) started.thread->moveToThread(app->thread());
    started.thread->start();
    started.on_thread->moveToThread(started.thread);
    const std::lock_guard held(running_lock);
    lasting.push_back(started);
    end_with_application();
    return started.on_thread;
}

Job::Job(std::function<void()> work) : ended_(std::make_shared<Ended>())
{
    {
        const std::lock_guard held(running_lock);
        jobs.push_back(ended_);
    }
    const auto forget = [ended = ended_] {
        const std::lock_guard held(running_lock);
        std::erase(jobs, ended);
    };
    try {
        thread_ = std::thread([work = std::move(work), ended = ended_] {
            work();
            {
                const std::lock_guard held(ended->lock);
                ended->ended = true;
            }
            ended->changed.notify_all();
        });
    } catch (...) {
        forget();
        throw;
    }
}

Job::~Job()
{
    thread_.join();
    const std::lock_guard held(running_lock);
    std::erase(jobs, ended_);
}

bool Job::wait(QDeadlineTimer deadline)
{
    return ended_->wait(deadline);
}

void start_pooled(std::function<void()> work)
{
    {
        const std::lock_guard held(running_lock);
        pool_used = true;
        end_with_application();
    }
    QThreadPool::globalInstance()->start(std::move(work));
}

bool on_pool()
{
    return QThreadPool::globalInstance()->contains(QThread::currentThread());
}

void end_all()
{
    Q_ASSERT(!QCoreApplication::instance() || QThread::currentThread() == QCoreApplication::instance()->thread());
    // A job may wait for a lasting thread (printing) or for pooled work, and
    // work of one kind may start another: ended until none is left.
    for (;;) {
        std::vector<std::shared_ptr<Job::Ended>> running_jobs;
        std::vector<Lasting> ending;
        bool pool = false;
        {
            const std::lock_guard held(running_lock);
            for (const auto& job : jobs) {
                const std::lock_guard ended(job->lock);
                if (!job->ended) running_jobs.push_back(job);
            }
            ending.swap(lasting);
            std::swap(pool, pool_used);
        }
        if (running_jobs.empty() && ending.empty() && !pool) return;
        for (const auto& job : running_jobs) job->wait(QDeadlineTimer(QDeadlineTimer::Forever));
        if (pool) QThreadPool::globalInstance()->waitForDone();
        std::for_each(ending.rbegin(), ending.rend(), end);
    }
}

bool application_going()
{
    return going || QCoreApplication::closingDown();
}

}  // namespace ilvor::workers
