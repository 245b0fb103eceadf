// The tests of the watchdog's program checks (tests/CMakeLists.txt), each run
// under its own filter: the first ends at once, the others never do, in a
// test, in a suite's set-up and at the program's exit, and the watchdog must
// stop each, naming where.
#include "support/test_watchdog.h"

#include <future>
#include <thread>

namespace {

// Which tests the slow filter names, and so which bound each test gets.
TEST(Watchdog, QuickTestEnds)
{
    using ilvor::testing::filter_matches;
    struct Case {
        const char* filter;
        const char* name;
        bool matches;
    };
    for (const Case& c : {
             Case{"EveryPageSize/*", "EveryPageSize/SamplesPrinted.OnThePage/3", true},
             Case{"EveryPageSize/*", "SamplesPrinted.EveryPageSize", false},
             Case{"A.*:EveryPageSize/*", "EveryPageSize/X.Y", true},
             Case{"A.?", "A.B", true},
             Case{"A.?", "A.BC", false},
             Case{"*.Slow*", "Print.SlowSweep", true},
             Case{"", "Print.SlowSweep", false},
         })
        EXPECT_EQ(filter_matches(c.filter, c.name), c.matches) << c.filter << " on " << c.name;
}

TEST(Watchdog, NeverEnds)
{
    std::promise<void> never;
    never.get_future().wait();
}

class HungSuiteSetUp : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        std::promise<void> never;
        never.get_future().wait();
    }
};

TEST_F(HungSuiteSetUp, NeverRuns) { ADD_FAILURE() << "the suite's set-up ended"; }

// A thread never told to stop, joined as the static objects go: the exit
// hangs as it would on a worker thread the program forgot to end.
TEST(HungExit, AThreadJoinedAtExitNeverStops)
{
    static struct Joined {
        std::promise<void> never;
        std::thread thread{[ended = never.get_future()] { ended.wait(); }};
        ~Joined() { thread.join(); }
    } joined;
    EXPECT_TRUE(joined.thread.joinable());
}

}  // namespace
