// Stars and badges: progress texts, subject averages, submission days, newly
// earned badges, and the fifteen badges worked out from stored attempts.
#include "core/rewards.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

using namespace ilvor;
using rewards::Badge;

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

Badge badge(const char* key, bool earned)
{
    return Badge{key, key, "", earned, 0, 1, ""};
}

QStringList keys(const std::vector<Badge>& list)
{
    QStringList out;
    for (const Badge& b : list) out << b.key;
    return out;
}

}  // namespace

TEST(RewardsBadge, ProgressTextPrefersDoneThenDetailThenCappedCount)
{
    EXPECT_EQ((Badge{"five", "", "", false, 2, 5, ""}).progress_text(), "2 of 5");
    EXPECT_EQ((Badge{"first", "", "", true, 12, 1, ""}).progress_text(), "Done!");
    EXPECT_EQ((Badge{"x", "", "", false, 7, 5, ""}).progress_text(), "5 of 5");  // capped
    EXPECT_EQ((Badge{"maths", "", "", false, 3, 3, "Average 79% (need 80%)"}).progress_text(),
              "Average 79% (need 80%)");
    EXPECT_EQ((Badge{"maths", "", "", true, 3, 3, "Average 90% (need 80%)"}).progress_text(), "Done!");
}

TEST(RewardsSubjectStar, AveragesFractionsOfThreeOrMoreTests)
{
    struct Case {
        std::vector<double> fractions;
        bool earned;
        int progress;
        const char* detail;
    };
    const std::vector<Case> cases = {
        {{}, false, 0, ""},
        {{1.0, 1.0}, false, 2, ""},                          // two full marks are not enough
        {{0.9, 0.8, 0.7}, true, 3, "Average 80% (need 80%)"},  // exactly 80
        {{0.8, 0.8, 0.78}, false, 3, "Average 79% (need 80%)"},
        {{0.5, 1.0, 1.0, 1.0, 1.0}, true, 3, "Average 90% (need 80%)"},
    };
    for (const auto& c : cases) {
        const auto star = rewards::detail::subject_star(c.fractions);
        EXPECT_EQ(star.progress, c.progress) << c.fractions.size();
        EXPECT_EQ(star.detail, c.detail) << c.fractions.size();
        EXPECT_EQ(star.earned, c.earned) << c.fractions.size();
    }
}

TEST(RewardsDays, NaiveStampsAreUtcAndUnreadableOnesAreSkipped)
{
    ScopedTimeZone zone("CET-1");  // one hour ahead of UTC
    using rewards::detail::submission_day;
    EXPECT_EQ(submission_day("2024-03-02T23:30:00+00:00"), QDate(2024, 3, 3));
    EXPECT_EQ(submission_day("2024-03-02T23:30:00"), QDate(2024, 3, 3));
    EXPECT_EQ(submission_day("2024-03-02T22:30:00+00:00"), QDate(2024, 3, 2));
    EXPECT_EQ(submission_day(""), std::nullopt);
    EXPECT_EQ(submission_day("not a time"), std::nullopt);
}

TEST(RewardsNewBadges, ComparesOnlyKeyAndEarned)
{
    const std::vector<Badge> after = {badge("first", true), badge("five", true), badge("ten", false),
                                      badge("perfect", true)};
    // "first" newly earned, "five" earned in both, "perfect" earned but missing before.
    const std::vector<Badge> before = {badge("first", false), badge("five", true), badge("ten", false)};
    EXPECT_EQ(keys(rewards::new_badges(before, after)), (QStringList{"first", "perfect"}));
    EXPECT_EQ(keys(rewards::new_badges({}, after)), (QStringList{"first", "five", "perfect"}));
    EXPECT_TRUE(rewards::new_badges(after, after).empty());
}
