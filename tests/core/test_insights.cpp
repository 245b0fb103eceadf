// The progress summary: streaks, trend windows, local days, area thresholds and
// the whole summary worked out from stored attempts.
#include "core/insights.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

using namespace ilvor;
using insights::Area;

namespace {

// Fixes the process time zone for one test and restores the old one afterwards.
class ScopedTimeZone {
public:
    explicit ScopedTimeZone(const char* tz)
    {
        if (const char* old = std::getenv("TZ")) old_ = old;
        setenv("TZ", tz, 1);
        tzset();
    }
    ~ScopedTimeZone()
    {
        if (old_) setenv("TZ", old_->c_str(), 1);
        else unsetenv("TZ");
        tzset();
    }

private:
    std::optional<std::string> old_;
};

Area area(const char* key, const char* group, int answered, double marks, double max_marks)
{
    Area a{key, key, group};
    a.answered = answered;
    a.marks = marks;
    a.max_marks = max_marks;
    return a;
}

QStringList keys(const std::vector<Area>& areas)
{
    QStringList out;
    for (const Area& a : areas) out << a.key;
    return out;
}

}  // namespace

TEST(InsightsStreaks, CurrentRunCountsBackFromTodayOrYesterday)
{
    const QDate today(2024, 3, 10);
    const auto d = [&](int back) { return today.addDays(-back); };
    struct Case {
        std::set<QDate> days;
        int current;
        int best;
    };
    const std::vector<Case> cases = {
        {{}, 0, 0},
        {{d(1), d(2)}, 2, 2},        // practised yesterday, not yet today: streak kept
        {{d(0), d(1), d(2)}, 3, 3},
        {{d(2)}, 0, 1},              // neither today nor yesterday
        {{d(0), d(2), d(3)}, 1, 2},  // a missing day breaks the run
        {{d(20), d(19), d(18), d(15)}, 0, 3},
        // across a month and a year end
        {{QDate(2023, 12, 31), QDate(2024, 1, 1), QDate(2024, 1, 2)}, 0, 3},
    };
    for (const auto& c : cases) {
        const auto [current, best] = insights::detail::streaks(c.days, today);
        EXPECT_EQ(current, c.current) << c.days.size();
        EXPECT_EQ(best, c.best) << c.days.size();
    }
}

TEST(InsightsTrend, ComparesOlderAndNewerHalves)
{
    struct Case {
        std::vector<int> percents;
        const char* trend;
    };
    const std::vector<Case> cases = {
        {{}, ""},
        {{0, 100, 100}, ""},            // three tests: no trend whatever the scores
        {{50, 50, 60, 60}, "up"},
        {{60, 60, 56, 56}, "steady"},   // a difference of 4
        {{60, 60, 55, 55}, "down"},     // exactly 5
        {{70, 70, 60, 60, 60}, "down"}, // odd count: the newer part is the larger one
        {{60, 60, 60, 65, 65}, "steady"},  // late 63.33: the fraction is kept
        {{60, 60, 64, 65, 66}, "up"},   // late 65 exactly 5 above
    };
    for (const auto& c : cases) EXPECT_EQ(insights::detail::trend(c.percents), c.trend);
}

TEST(InsightsLocalDay, ConvertsOffsetStampsAndKeepsNaiveStampsAsLocal)
{
    ScopedTimeZone zone("CET-1");  // one hour ahead of UTC, no daylight saving
    using insights::detail::local_day;
    EXPECT_EQ(local_day("2024-03-02T23:30:00+00:00"), QDate(2024, 3, 3));
    EXPECT_EQ(local_day("2024-03-02T23:30:00"), QDate(2024, 3, 2));
    EXPECT_EQ(local_day("2024-03-02T22:30:00Z"), QDate(2024, 3, 2));
    EXPECT_EQ(local_day("2024-03-03T00:30:00+02:00"), QDate(2024, 3, 2));
    EXPECT_EQ(local_day(""), std::nullopt);
    EXPECT_EQ(local_day("yesterday"), std::nullopt);
    EXPECT_EQ(local_day("2024-02-30T10:00:00+00:00"), std::nullopt);
}

TEST(InsightsAreas, PercentRoundsHalfToEven)
{
    EXPECT_EQ(area("a", "topic", 1, 1, 8).percent(), 12);
    EXPECT_EQ(area("a", "topic", 1, 27, 200).percent(), 14);
    EXPECT_EQ(area("a", "topic", 0, 0, 0).percent(), 0);

    insights::Insights empty;
    EXPECT_EQ(empty.accuracy(), 0);
    empty.questions = 8;
    empty.right = 1;
    EXPECT_EQ(empty.accuracy(), 12);
}

TEST(InsightsAreas, StrengthsAndPracticeFollowThresholdsAndOrder)
{
    insights::Insights s;
    s.topics = {area("t80", "topic", 3, 8, 10),        // exactly 80 with 3 answers: strength
                area("t100x2", "topic", 2, 2, 2),      // 100 but only 2 answers: neither
                area("t69", "topic", 2, 69, 100),      // practice
                area("t70", "topic", 2, 70, 100),      // exactly 70: not practice
                area("t75", "topic", 9, 75, 100)};     // 70 to 79: neither
    s.kinds = {area("k80", "kind", 5, 80, 100),        // ties t80 on percent, more answered
               area("k10", "kind", 2, 1, 10),
               area("k69", "kind", 2, 69, 100)};       // ties t69: pool order keeps topic first
    s.subjects = {area("s95", "subject", 3, 95, 100),
                  area("s80", "subject", 3, 80, 100),  // ties t80 exactly: topic first
                  area("s1", "subject", 1, 0, 1)};     // too few answers for practice

    EXPECT_EQ(keys(s.strengths()), (QStringList{"s95", "k80", "t80", "s80"}));
    EXPECT_EQ(keys(s.strengths(2)), (QStringList{"s95", "k80"}));
    EXPECT_EQ(keys(s.needs_practice()), (QStringList{"k10", "t69", "k69"}));
    EXPECT_TRUE(s.strengths(0).empty());
    EXPECT_TRUE(s.needs_practice(0).empty());
}
