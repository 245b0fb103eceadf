#include "core/base/ordered_reader.h"

#include "core/base/workers.h"

#include <QtGlobal>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

namespace ilvor::ordered_reader {

namespace {

// One item, read by whichever thread claims it first.
struct Slot {
    enum State { WAITING, CLAIMED, READ };
    std::atomic<int> state{WAITING};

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
        threads_.clear();  // each job waits for its work as it goes
    }

    // Starts up to `count` threads running work; fewer when the system gives no more.
    void start(std::size_t count, const std::function<void()>& work)
    {
        for (std::size_t i = 0; i < count; ++i) {
            try {
                threads_.push_back(std::make_unique<workers::Job>(work));
            } catch (const std::system_error&) {
                break;  // the threads there share the rest
            }
        }
    }

    std::atomic<bool> stop{false};

private:
    std::vector<std::unique_ptr<workers::Job>> threads_;
};

}  // namespace

std::size_t files_cap()
{
    return std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, 4);
}

namespace detail {

QString failed(const char* what, std::size_t index, std::exception_ptr error)
{
    QString text;
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& raised) {
        text = QString::fromUtf8(raised.what());
    } catch (...) {
        text = QStringLiteral("an unknown error");
    }
    qWarning("Reading %s %zu failed: %s", what, index, qUtf8Printable(text));
    return text;
}

void run(std::size_t count, std::size_t cap, const std::function<void(std::size_t)>& read,
         const std::function<bool(std::size_t)>& take)
{
    std::vector<Slot> states(count);
    std::mutex read_lock;
    std::condition_variable was_read;
    const auto read_slot = [&](std::size_t i) {
        read(i);
        {
            const std::lock_guard hold(read_lock);
            states[i].state = Slot::READ;
        }
        was_read.notify_all();
    };

    std::atomic<std::size_t> next{0};
    Helpers helpers;  // declared after what the helpers use, so stopped before it goes
    const auto help = [&] {
        for (std::size_t i = next++; i < count && !helpers.stop; i = next++)
            if (states[i].claim()) read_slot(i);
    };
    if (count > 1) helpers.start(std::min(std::max<std::size_t>(cap, 1) - 1, count - 1), help);

    for (std::size_t i = 0; i < count; ++i) {
        Slot& slot = states[i];
        if (slot.claim()) {
            read_slot(i);
        } else {
            std::unique_lock hold(read_lock);
            was_read.wait(hold, [&] { return slot.state == Slot::READ; });
        }
        if (!take(i)) return;
    }
}

}  // namespace detail

}  // namespace ilvor::ordered_reader
