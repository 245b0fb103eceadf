#include "ui/busy.h"

#include <QEventLoop>
#include <QProgressDialog>
#include <QThread>
#include <QWidget>

#include <memory>

namespace ilvor::busy {

void run_void(QWidget* parent, const QString& text, std::function<void()> work)
{
    std::exception_ptr failure;
    std::unique_ptr<QThread> worker(QThread::create([&work, &failure] {
        try {
            work();
        } catch (...) {
            failure = std::current_exception();
        }
    }));

    // A busy bar without a cancel button: the work cannot be stopped halfway.
    QProgressDialog indicator(text, QString(), 0, 0, parent);
    indicator.setObjectName(QStringLiteral("BusyIndicator"));
    indicator.setWindowTitle(text);
    indicator.setWindowModality(Qt::WindowModal);
    indicator.setMinimumDuration(0);
    indicator.setAutoClose(false);
    indicator.setAutoReset(false);

    QEventLoop loop;
    // Queued to this thread: also quits the loop when the work ends before it runs.
    QObject::connect(worker.get(), &QThread::finished, &loop, &QEventLoop::quit, Qt::QueuedConnection);
    worker->start();
    indicator.show();
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    worker->wait();
    indicator.close();

    if (failure) std::rethrow_exception(failure);
}

}  // namespace ilvor::busy
