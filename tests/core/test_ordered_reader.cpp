// Reading many items on a few threads and handing them over in order: the order,
// the cap, the stop, and the fallback of a reader that fails.
#include "core/base/ordered_reader.h"
#include "support/logged_warnings.h"

#include <QtGlobal>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>
#include <utility>
#include <vector>

using namespace ilvor;
using ordered_reader::Item;
using ilvor::testing::LoggedWarnings;

namespace {

// Drives read_in_order with a reading callback, which may run on several threads, and a taking
// callback, which receives the results by index. The tests record what both callbacks see and
// compare it once the call has returned. A result reaches the taker as an Item holding either a
// value or an error text, and the taker's return value decides whether the run goes on. The
// counters are atomic because reading threads share them; the vectors filled by the taker have no
// lock.
TEST(OrderedReader, HandsEveryItemOverInOrderOnAFewThreads)
{
    for (const std::size_t cap : {std::size_t(1), std::size_t(4)}) {
        SCOPED_TRACE(cap);
        constexpr std::size_t COUNT = 200;
        std::atomic<int> reading{0}, most{0};
        std::mutex lock;
        std::set<std::thread::id> threads;
        std::vector<std::size_t> order;
        ordered_reader::read_in_order<std::size_t>(
            COUNT, cap, "item",
            [&](std::size_t i) {
                const int now = ++reading;
                // Raises the recorded peak without losing a larger value from another thread. A
                // failed exchange reloads seen, so with now at 3 and a peak just raised to 4 the
                // loop ends and leaves the 4.
                for (int seen = most; now > seen && !most.compare_exchange_weak(seen, now);) {
                }
                {
                    const std::lock_guard hold(lock);
                    threads.insert(std::this_thread::get_id());
                }
                // The delay runs from 0 to 300 microseconds by index, so item 7 (0) can finish
                // before item 6 (300).
                std::this_thread::sleep_for(std::chrono::microseconds(i % 7 * 50));  // items finish out of order
                --reading;
                return i * 10;
            },
            [&](std::size_t i, Item<std::size_t>& item) {
                EXPECT_EQ(item.value, i * 10);
                order.push_back(i);
                return true;
            });
        ASSERT_EQ(order.size(), COUNT);
        for (std::size_t i = 0; i < COUNT; ++i) EXPECT_EQ(order[i], i);
        EXPECT_LE(most.load(), int(cap));
        EXPECT_LE(threads.size(), cap);
        if (cap == 1) {
            // A cap of one must read on the caller's own thread, not on a single worker.
            EXPECT_EQ(*threads.begin(), std::this_thread::get_id());
        }
    }
    // With no items the taker must not run at all; its one effect would be to clear this flag.
    bool none = true;
    ordered_reader::read_in_order<int>(
        0, 4, "item", [](std::size_t) { return 0; }, [&](std::size_t, Item<int>&) { return none = false; });
    EXPECT_TRUE(none);
}

TEST(OrderedReader, AReaderThatFailsFailsOnlyItsItemAndIsLogged)
{
    LoggedWarnings warnings;
    std::vector<std::optional<int>> values;
    std::vector<QString> errors;
    ordered_reader::read_in_order<int>(
        12, 4, "paper file",
        [](std::size_t i) -> int {
            if (i == 3) throw std::runtime_error("disk on fire");
            if (i == 7) throw 42;  // not even an exception
            return int(i);
        },
        [&](std::size_t, Item<int>& item) {
            values.push_back(item.value);
            errors.push_back(item.error);
            return true;
        });
    ASSERT_EQ(values.size(), 12u);
    for (std::size_t i = 0; i < values.size(); ++i) {
        SCOPED_TRACE(i);
        if (i == 3 || i == 7) {
            EXPECT_FALSE(values[i]);
            EXPECT_FALSE(errors[i].isEmpty());
        } else {
            EXPECT_EQ(values[i], int(i));
            EXPECT_TRUE(errors[i].isEmpty());
        }
    }
    EXPECT_EQ(errors[3], QStringLiteral("disk on fire"));
    const std::vector<QString> logged = warnings.taken();
    ASSERT_EQ(logged.size(), 2u);
    // Two readers can fail in either order, so the lines are looked up in a set and not compared
    // by position.
    std::set<QString> lines(logged.begin(), logged.end());
    EXPECT_TRUE(lines.count(QStringLiteral("Reading paper file 3 failed: disk on fire"))) << logged[0].toStdString();
    EXPECT_TRUE(lines.count(QStringLiteral("Reading paper file 7 failed: an unknown error")));
}

// Asked to stop (take says no, or raises), nothing after is handed over, and
// no reading thread is left behind when the call returns.
TEST(OrderedReader, StopsWhenAsked)
{
    for (const bool raise : {false, true}) {
        SCOPED_TRACE(raise);
        std::atomic<int> reading{0};
        std::vector<std::size_t> taken;
        const auto read = [&] {
            ordered_reader::read_in_order<int>(
                1000, 4, "item",
                [&](std::size_t) {
                    ++reading;
                    std::this_thread::sleep_for(std::chrono::microseconds(200));
                    --reading;
                    return 0;
                },
                [&](std::size_t i, Item<int>&) {
                    taken.push_back(i);
                    if (i == 5 && raise) throw std::runtime_error("full");
                    // Items 0 to 4 return true and item 5 returns false, so six are taken. In the
                    // other round item 5 raises after it was recorded, which gives the same six.
                    return i < 5;
                });
        };
        if (raise)
            EXPECT_THROW(read(), std::runtime_error);
        else
            read();
        EXPECT_EQ(taken.size(), 6u);
        // A reader still asleep would have counted itself in and not yet out, so zero shows that
        // none outlived the call.
        EXPECT_EQ(reading.load(), 0);
    }
}

}  // namespace
