#include "core/paper_summary.h"

#include "core/errors.h"
#include "core/file_stamp.h"
#include "core/library.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <unordered_map>

namespace ilvor::paper_summary {

namespace {

using file_stamp::FileStamp;
using file_stamp::stamp_of;

struct Kept {
    FileStamp stamp;
    Opened opened;
};

// Far more papers than a family keeps; the whole store starts again beyond it.
constexpr std::size_t MAX_KEPT = 10'000;

std::mutex kept_lock;
std::unordered_map<QString, Kept>& kept()
{
    static std::unordered_map<QString, Kept> by_path;
    return by_path;
}

Summary read_summary(const storage::PaperRecord& record)
{
    const paper::Paper paper = library::open_paper(record).paper;
    Summary summary{
        .title = paper.title,
        .grade = paper.grade,
        .subject_name = paper.subject_name(),
        .total_marks = paper.total_marks,
        .duration_minutes = paper.duration_minutes,
    };
    for (const paper::Section& section : paper.sections) summary.questions += qsizetype(section.questions.size());
    return summary;
}

// One record's summary, read by whichever thread claims it first.
struct Slot {
    enum State { WAITING, CLAIMED, READ };
    std::atomic<int> state{WAITING};
    Opened opened;
    std::exception_ptr error;

    bool claim()
    {
        int waiting = WAITING;
        return state.compare_exchange_strong(waiting, CLAIMED);
    }
};

// Threads that help read, stopped and joined when this goes out of scope, also
// when the caller's work raised.
class Helpers {
public:
    Helpers() = default;
    Helpers(const Helpers&) = delete;
    Helpers& operator=(const Helpers&) = delete;
    ~Helpers()
    {
        stop = true;
        for (std::thread& thread : threads) thread.join();
    }

    // Starts up to `count` threads running work; fewer when the system gives no more.
    void start(std::size_t count, const std::function<void()>& work)
    {
        for (std::size_t i = 0; i < count; ++i) {
            try {
                threads.emplace_back(work);
            } catch (const std::system_error&) {
                break;  // the threads there share the rest
            }
        }
    }

    std::atomic<bool> stop{false};

private:
    std::vector<std::thread> threads;
};

// Reading threads beside the caller's; the caller reads too when it gets to a
// record no helper has taken yet.
constexpr unsigned MAX_HELPERS = 4;

}  // namespace

Opened summary_of(const storage::PaperRecord& record)
{
    const QString& path = record.package_path;
    // Taken before reading: a file changed while it is read is read again next time.
    const std::optional<FileStamp> stamp = stamp_of(path);
    // A kept summary serves only while the path still leads into the papers
    // folders: a link may since have been turned elsewhere.
    if (stamp && library::is_paper_location(path)) {
        const std::lock_guard hold(kept_lock);
        if (const auto found = kept().find(path); found != kept().end() && found->second.stamp == *stamp)
            return found->second.opened;
    }
    Opened opened;
    try {
        opened.summary = read_summary(record);
    } catch (const ValueError& error) {  // an invalid paper, or text that is no JSON document
        opened.problem = error.message();
    } catch (const FileError& error) {
        // Not kept: what keeps a file from being read can pass without changing
        // it. Nor what was kept of it: a file put back in its place is read
        // afresh, even with the size and time it had.
        opened.problem = error.message();
        const std::lock_guard hold(kept_lock);
        kept().erase(path);
        return opened;
    }
    if (stamp) {
        const std::lock_guard hold(kept_lock);
        if (kept().size() >= MAX_KEPT) kept().clear();
        kept().insert_or_assign(path, Kept{*stamp, opened});
    }
    return opened;
}

void summaries_of(const std::vector<storage::PaperRecord>& records,
                  const std::function<void(std::size_t index, const Opened& opened)>& take)
{
    const std::size_t count = records.size();
    std::vector<Slot> summaries(count);
    std::mutex read_lock;
    std::condition_variable was_read;
    const auto read = [&](std::size_t i) {
        Slot& slot = summaries[i];
        try {
            slot.opened = summary_of(records[i]);
        } catch (...) {
            slot.error = std::current_exception();
        }
        {
            const std::lock_guard hold(read_lock);
            slot.state = Slot::READ;
        }
        was_read.notify_all();
    };

    std::atomic<std::size_t> next{0};
    Helpers helpers;  // declared after what the helpers use, so stopped before it goes
    const auto help = [&] {
        for (std::size_t i = next++; i < count && !helpers.stop; i = next++)
            if (summaries[i].claim()) read(i);
    };
    if (count > 1)
        helpers.start(std::min<std::size_t>({std::clamp(std::thread::hardware_concurrency(), 1u, MAX_HELPERS), count - 1}),
                      help);

    for (std::size_t i = 0; i < count; ++i) {
        Slot& slot = summaries[i];
        if (slot.claim()) {
            read(i);
        } else {
            std::unique_lock hold(read_lock);
            was_read.wait(hold, [&] { return slot.state == Slot::READ; });
        }
        if (slot.error) std::rethrow_exception(slot.error);
        take(i, slot.opened);
    }
}

}  // namespace ilvor::paper_summary
