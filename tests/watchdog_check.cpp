// The tests of the watchdog's program check (tests/CMakeLists.txt): the first
// ends at once, the second never does, and the watchdog must stop it.
#include "support/test_watchdog.h"

#include <future>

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

}  // namespace
