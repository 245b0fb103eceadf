#pragma once
// Every thread the program starts, and every piece of work it hands to a pool
// of threads, is started here, so that all of them are ended in one place
// before the application goes. A worker still running as the application
// takes its fonts and windows down would use them after they are gone.
//
// Three kinds of worker:
// - a lasting thread, with an event loop of its own, that keeps what it made
//   (fonts loaded, texts shaped) for the next piece of work queued to it;
// - a job: one piece of work on a thread of its own, which its starter waits for;
// - pooled work, on the toolkit's shared pool of threads.
//
// end_all() ends them all. It runs as the application object goes (Qt's post
// routines, at the start of its destructor, before the fonts and windows go),
// so a program whose application is destroyed at the end of main needs
// nothing more. A program whose application outlives main (a static one, as a
// fuzz harness keeps) calls it itself, after each run. A worker asked for
// after end_all() starts afresh, but for a lasting one once the application
// is going (application_going()).

#include <QDeadlineTimer>
#include <QString>

#include <functional>
#include <memory>
#include <thread>

class QObject;

namespace ilvor::workers {

// Starts a lasting thread named `name` and returns an object living on it:
// work queued to that object (QMetaObject::invokeMethod) runs there, in the
// order queued. When the workers end, the work already queued is done, then
// `last` runs on the thread (what it keeps there goes while its fonts are
// still there), the thread stops, the object is deleted and `gone` runs on
// the thread that ended them, which may start it again.
QObject* start_lasting(const QString& name, std::function<void()> last = {}, std::function<void()> gone = {});

// One piece of work on a thread of its own, started at once, which must not
// raise. Its starter waits for it (wait(), and when the job goes); end_all()
// waits for it too. Throws std::system_error when the system starts no
// further thread.
class Job {
public:
    explicit Job(std::function<void()> work);
    ~Job();
    Job(const Job&) = delete;
    Job& operator=(const Job&) = delete;

    // Waits until the work has ended or `deadline` has passed; whether it has ended.
    bool wait(QDeadlineTimer deadline = QDeadlineTimer(QDeadlineTimer::Forever));

    // What the job and end_all() wait on.
    struct Ended;

private:
    std::shared_ptr<Ended> ended_;
    std::thread thread_;
};

// Starts `work`, which must not raise, on the toolkit's shared pool of threads
// (QThreadPool's global one, on which the toolkit's own picture code splits
// its work).
void start_pooled(std::function<void()> work);
// Whether the calling thread is one of that pool's.
bool on_pool();

// Ends every worker: waits for the jobs and the pooled work, and ends the
// lasting threads as above, the newest first. Called on the application's thread.
void end_all();

// Whether the application is going: its workers were ended as it went, or it
// is closing down. A lasting thread started now would outlive it, nothing
// ending it, and use its fonts as they go: its work is done on the calling
// thread instead. A new application starts false again; end_all() called by
// the program itself (a fuzz harness's, after each run) leaves it false.
bool application_going();

}  // namespace ilvor::workers
