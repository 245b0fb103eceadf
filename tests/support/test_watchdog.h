#pragma once
// Stops a test program that has hung, naming where, so that a hang fails
// within minutes wherever the program runs: under ctest, which has a timeout
// of its own, and run whole, as the sanitizer and window runs of
// scripts/test.sh run it, where nothing else would name it.
//
// The watchdog is armed from the start of main until the process ends, one
// phase after another: the program's start (the application made), a global
// set-up, a test suite's set-up, each test, a suite's tear-down, the global
// tear-down and the program's exit (the application going, with the threads
// it ends, then the static objects). Each phase has the bound below, counted
// from its start; one that runs past it is named and the program aborted.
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

// The program's one watchdog: a thread that aborts the program when the phase
// armed last has run past its bound. It is never destroyed, so that it still
// watches while the static objects go at exit; the process's end stops it.
class Watchdog {
public:
    // The watchdog, made and armed for the program's start on the first call.
    static Watchdog& program()
    {
        static Watchdog* const watchdog = new Watchdog;
        return *watchdog;
    }

    // Starts the phase `name`, which may last `bound_s` seconds.
    void arm(std::string name, int bound_s)
    {
        {
            const std::lock_guard lock(mutex_);
            phase_ = std::move(name);
            running_bound_s_ = bound_s;
            deadline_ = std::chrono::steady_clock::now() + std::chrono::seconds(bound_s);
        }
        changed_.notify_all();
    }

    // The bound of a phase: the environment's, else the one built in.
    static int bound_s(bool slow = false)
    {
        bool set = false;
        const int from_environment = qEnvironmentVariableIntValue("ILVOR_TEST_BOUND_S", &set);
        if (set && from_environment > 0) return from_environment;
        return slow ? ILVOR_SLOW_TEST_BOUND_S : ILVOR_TEST_BOUND_S;
    }

    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;

private:
    Watchdog()
    {
        arm("the program's start (before any test)", bound_s());
        std::thread([this] { watch(); }).detach();
    }

    void watch()
    {
        std::unique_lock lock(mutex_);
        for (;;) {
            changed_.wait_until(lock, deadline_);
            if (std::chrono::steady_clock::now() < deadline_) continue;
            std::fflush(stdout);
            std::fprintf(stderr, "\n%s has run for %d s: stopped\n", phase_.c_str(), running_bound_s_);
            std::fflush(stderr);
            std::abort();
        }
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    std::string phase_;
    int running_bound_s_ = 0;
    std::chrono::steady_clock::time_point deadline_;
};

// Arms the program's watchdog for each phase of the run as googletest enters it.
class WatchedPhases : public ::testing::EmptyTestEventListener {
public:
    void OnEnvironmentsSetUpStart(const ::testing::UnitTest&) override { arm("the global set-up (environments)"); }

    void OnTestSuiteStart(const ::testing::TestSuite& suite) override
    {
        arm("the set-up of test suite " + std::string(suite.name()) + " (SetUpTestSuite)");
    }

    void OnTestStart(const ::testing::TestInfo& test) override
    {
        std::string name = std::string(test.test_suite_name()) + '.' + test.name();
        const bool slow = filter_matches(ILVOR_SLOW_TESTS, name);
        Watchdog::program().arm(std::move(name), Watchdog::bound_s(slow));
    }

    // After a test, before the next one starts, only its suite's tear-down runs.
    void OnTestEnd(const ::testing::TestInfo& test) override
    {
        arm("the tear-down of test suite " + std::string(test.test_suite_name()) + " (TearDownTestSuite)");
    }

    void OnEnvironmentsTearDownStart(const ::testing::UnitTest&) override { arm("the global tear-down (environments)"); }

private:
    static void arm(std::string phase) { Watchdog::program().arm(std::move(phase), Watchdog::bound_s()); }
};

// Arms the watchdog for the program's exit: the application going, the
// threads it ends, the static objects.
inline void watch_exit()
{
    Watchdog::program().arm("the program's exit (the application, its threads and the static objects going)",
                            Watchdog::bound_s());
}

// Runs every test (RUN_ALL_TESTS) under the watchdog, then arms it for the exit.
inline int run_all_tests_watched()
{
    Watchdog::program();
    ::testing::UnitTest::GetInstance()->listeners().Append(new WatchedPhases);
    const int status = RUN_ALL_TESTS();
    watch_exit();
    return status;
}

}  // namespace ilvor::testing
