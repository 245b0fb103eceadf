#pragma once
// Stops a test program whose test has run past its bound, naming the test, so
// that a hung test fails within minutes wherever the program runs: under
// ctest, which has a timeout of its own, and run whole, as the sanitizer and
// window runs of scripts/test.sh run it, where nothing else would name it.
//
// The bound, in seconds, is ILVOR_TEST_BOUND_S from the environment when that
// is set; else the one the program was built with (ILVOR_TEST_BOUND_S, longer
// in a sanitized build), or ILVOR_SLOW_TEST_BOUND_S for the tests that the
// program's slow filter ILVOR_SLOW_TESTS names (googletest's filter form:
// patterns with * and ?, apart by ':').

#include <gtest/gtest.h>

#include <QtGlobal>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#ifndef ILVOR_TEST_BOUND_S
#define ILVOR_TEST_BOUND_S 90
#endif
#ifndef ILVOR_SLOW_TESTS
#define ILVOR_SLOW_TESTS ""
#endif
#ifndef ILVOR_SLOW_TEST_BOUND_S
#define ILVOR_SLOW_TEST_BOUND_S ILVOR_TEST_BOUND_S
#endif

namespace ilvor::testing {

// Whether `name` matches the glob `pattern` (* any run of characters, ? one).
inline bool glob_matches(std::string_view pattern, std::string_view name)
{
    if (pattern.empty()) return name.empty();
    if (pattern.front() == '*')
        return glob_matches(pattern.substr(1), name) || (!name.empty() && glob_matches(pattern, name.substr(1)));
    return !name.empty() && (pattern.front() == '?' || pattern.front() == name.front())
           && glob_matches(pattern.substr(1), name.substr(1));
}

// Whether one of the ':'-separated patterns of `filter` matches `name`.
inline bool filter_matches(std::string_view filter, std::string_view name)
{
    while (!filter.empty()) {
        const std::size_t end = filter.find(':');
        if (glob_matches(filter.substr(0, end), name)) return true;
        if (end == std::string_view::npos) break;
        filter.remove_prefix(end + 1);
    }
    return false;
}

class TestWatchdog : public ::testing::EmptyTestEventListener {
public:
    TestWatchdog(int bound_s, std::string slow_filter, int slow_bound_s)
        : bound_s_(bound_s), slow_filter_(std::move(slow_filter)), slow_bound_s_(slow_bound_s), thread_([this] { watch(); })
    {
    }

    ~TestWatchdog() override
    {
        {
            const std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        changed_.notify_all();
        thread_.join();
    }

    void OnTestStart(const ::testing::TestInfo& test) override
    {
        std::string name = std::string(test.test_suite_name()) + '.' + test.name();
        const int bound = filter_matches(slow_filter_, name) ? slow_bound_s_ : bound_s_;
        {
            const std::lock_guard lock(mutex_);
            name_ = std::move(name);
            running_bound_s_ = bound;
            deadline_ = std::chrono::steady_clock::now() + std::chrono::seconds(bound);
            armed_ = true;
        }
        changed_.notify_all();
    }

    void OnTestEnd(const ::testing::TestInfo&) override
    {
        {
            const std::lock_guard lock(mutex_);
            armed_ = false;
        }
        changed_.notify_all();
    }

private:
    void watch()
    {
        std::unique_lock lock(mutex_);
        while (!stopping_) {
            if (!armed_) {
                changed_.wait(lock);
                continue;
            }
            changed_.wait_until(lock, deadline_);
            if (stopping_ || !armed_ || std::chrono::steady_clock::now() < deadline_) continue;
            std::fflush(stdout);
            std::fprintf(stderr, "\n%s has run for %d s: stopped\n", name_.c_str(), running_bound_s_);
            std::fflush(stderr);
            std::abort();
        }
    }

    const int bound_s_;
    const std::string slow_filter_;
    const int slow_bound_s_;
    std::mutex mutex_;
    std::condition_variable changed_;
    bool stopping_ = false;
    bool armed_ = false;
    std::string name_;
    int running_bound_s_ = 0;
    std::chrono::steady_clock::time_point deadline_;
    std::thread thread_;
};

// Runs every test (RUN_ALL_TESTS) under a watchdog with the bounds above.
inline int run_all_tests_watched()
{
    int bound = ILVOR_TEST_BOUND_S;
    int slow_bound = ILVOR_SLOW_TEST_BOUND_S;
    bool set = false;
    const int from_environment = qEnvironmentVariableIntValue("ILVOR_TEST_BOUND_S", &set);
    if (set && from_environment > 0) bound = slow_bound = from_environment;
    TestWatchdog watchdog(bound, ILVOR_SLOW_TESTS, slow_bound);
    ::testing::TestEventListeners& listeners = ::testing::UnitTest::GetInstance()->listeners();
    listeners.Append(&watchdog);
    const int status = RUN_ALL_TESTS();
    listeners.Release(&watchdog);
    return status;
}

}  // namespace ilvor::testing
