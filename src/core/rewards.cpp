#include "core/rewards.h"

#include "core/clock.h"
#include "core/format.h"
#include "core/grading.h"
#include "core/insights.h"
#include "core/storage.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <string>
#include <string_view>

namespace ilvor::rewards {

namespace {

struct BadgeInfo {
    const char* key;
    const char* name;
    const char* description;
    int target;
};

// What the rule badges count over one child's scorable attempts.
struct Counts {
    int tests = 0;
    int perfect = 0;
    int papers = 0;  // distinct paper ids
    int mistakes_tests = 0;
    int answers = 0;  // questions answered (not left blank) in scorable tests
    int best_streak = 0;
    int practice = 0;
};

// The twelve badges earned by reaching a count, in display order.
struct RuleBadge {
    BadgeInfo badge;
    int Counts::*count;
};
constexpr RuleBadge RULE_BADGES[] = {
    {{"first", "First test", "Finish your first test", 1}, &Counts::tests},
    {{"five", "Busy bee", "Finish 5 tests", 5}, &Counts::tests},
    {{"ten", "Super learner", "Finish 10 tests", 10}, &Counts::tests},
    {{"twentyfive", "Champion", "Finish 25 tests", 25}, &Counts::tests},
    {{"perfect", "Perfect score", "Get every mark in a test", 1}, &Counts::perfect},
    {{"hattrick", "Hat-trick", "Get 3 perfect scores", 3}, &Counts::perfect},
    {{"explorer", "Explorer", "Try 5 different tests", 5}, &Counts::papers},
    {{"fixer", "Never give up", "Practise your mistakes", 1}, &Counts::mistakes_tests},
    {{"century", "Century", "Answer 100 questions", 100}, &Counts::answers},
    {{"streak3", "On a roll", "Do a test 3 days in a row", 3}, &Counts::best_streak},
    {{"streak7", "Week warrior", "Do a test 7 days in a row", 7}, &Counts::best_streak},
    {{"practice", "Practice pro", "Finish 5 tests in Practice mode", 5}, &Counts::practice},
};

// The three subject badges, after the rule badges, with the subject code each one reads.
struct SubjectBadge {
    BadgeInfo badge;
    const char* subject;
};
constexpr SubjectBadge SUBJECT_BADGES[] = {
    {{"maths", "Maths star", "Average 80% or more in 3+ Maths tests", 3}, "mathematics"},
    {{"english", "Word wizard", "Average 80% or more in 3+ English tests", 3}, "english"},
    {{"evs", "Nature expert", "Average 80% or more in 3+ EVS tests", 3}, "evs"},
};

bool is_scorable(const storage::Attempt& attempt)
{
    return attempt.max_score && *attempt.max_score != 0;
}

// The questions the child answered (not left blank) in scorable tests.
int answer_count(const storage::Database& db, qint64 student_id)
{
    return static_cast<int>(db.answered_count(student_id));
}

std::vector<Badge> badges_with(const storage::Database& db, qint64 student_id, int answers);

Badge make_badge(const BadgeInfo& info, bool earned, int progress, QString detail = {})
{
    return Badge{info.key, info.name, info.description, earned, progress, info.target, std::move(detail)};
}

}  // namespace

QString Badge::progress_text() const
{
    if (earned) return QStringLiteral("Done!");
    if (!detail.isEmpty()) return detail;
    return QStringLiteral("%1 of %2").arg(std::min(progress, target)).arg(target);
}

int total_stars(const std::vector<storage::Attempt>& attempts)
{
    int stars = 0;
    for (const storage::Attempt& attempt : attempts)
        if (is_scorable(attempt)) stars += grading::stars_for(attempt.score.value_or(0.0), *attempt.max_score);
    return stars;
}

std::vector<Badge> badges(const storage::Database& db, qint64 student_id)
{
    return badges_with(db, student_id, answer_count(db, student_id));
}

std::vector<Badge> badges(const storage::Database& db, qint64 student_id, const insights::Insights& summary)
{
    return badges_with(db, student_id, summary.marked_answers);
}

namespace {

std::vector<Badge> badges_with(const storage::Database& db, qint64 student_id, int answers)
{
    // What the database keeps of the child's tests: per day they were started on,
    // per paper version tried, and per subject (of the version as registered now).
    Counts counts;
    std::set<QDate> days;
    const insights::detail::StampDays stamp_days;
    for (const storage::DayCount& day : db.day_counts(student_id)) {
        if (day.tests == 0) continue;
        counts.tests += day.tests;
        counts.perfect += day.perfect;
        counts.mistakes_tests += day.mistakes_tests;
        counts.practice += day.practice_tests;
        // The days practised on: the local days of a day's submissions with an
        // answer, from its first and last when they tell them all; else from each test.
        if (day.answered == 0) continue;
        if (day.plain) {
            if (const auto span = stamp_days.day_span(day.first_submitted, day.last_submitted)) {
                days.insert(span->first);
                days.insert(span->second);
                continue;
            }
        }
        for (const storage::DayTest& test : db.day_tests(student_id, day.day)) {
            if (test.answered == 0) continue;
            std::optional<QDate> stamp_day;
            if (!stamp_days.offset_stamp_day(test.submitted_at, stamp_day))
                stamp_day = detail::submission_day(QString::fromStdString(test.submitted_at));
            if (stamp_day) days.insert(*stamp_day);
        }
    }
    counts.papers = db.papers_tried(student_id);
    std::map<std::string, std::pair<double, int>, std::less<>> subjects;  // fraction sum and tests per subject code
    for (const storage::SubjectCount& subject : db.subject_counts(student_id))
        subjects.emplace(subject.subject.toStdString(), std::pair(subject.fractions, subject.tests));
    counts.answers = answers;
    counts.best_streak = insights::detail::best_run(days);

    std::vector<Badge> list;
    for (const auto& [info, count] : RULE_BADGES)
        list.push_back(make_badge(info, counts.*count >= info.target, counts.*count));
    for (const auto& [info, subject] : SUBJECT_BADGES) {
        const auto found = subjects.find(std::string_view(subject));
        const auto star = found == subjects.end() ? detail::subject_star_of(0, 0)
                                                  : detail::subject_star_of(found->second.first, found->second.second);
        list.push_back(make_badge(info, star.earned, star.progress, star.detail));
    }
    return list;
}

}  // namespace

std::vector<Badge> new_badges(const std::vector<Badge>& before, const std::vector<Badge>& after)
{
    std::set<QString> earned_before;
    for (const Badge& badge : before)
        if (badge.earned) earned_before.insert(badge.key);
    std::vector<Badge> fresh;
    for (const Badge& badge : after)
        if (badge.earned && !earned_before.count(badge.key)) fresh.push_back(badge);
    return fresh;
}

namespace detail {

std::optional<QDate> submission_day(const QString& stamp)
{
    const auto moment = clock::parse_stamp(stamp);
    if (!moment) return std::nullopt;
    // A stamp without an offset is read as UTC, then converted like any other.
    const QDateTime utc = moment->timeSpec() == Qt::LocalTime
                              ? QDateTime(moment->date(), moment->time(), Qt::UTC)
                              : *moment;
    return utc.toLocalTime().date();
}

int best_streak(const std::vector<storage::Attempt>& attempts)
{
    std::set<QDate> days;
    for (const storage::Attempt& attempt : attempts)
        if (const auto day = submission_day(attempt.submitted_at.value_or(QString()))) days.insert(*day);
    return insights::detail::best_run(days);
}

SubjectStar subject_star(const std::vector<double>& fractions)
{
    double sum = 0;
    for (double fraction : fractions) sum += static_cast<double>(std::llround(fraction * 1e9));
    return subject_star_of(sum, static_cast<int>(fractions.size()));
}

SubjectStar subject_star_of(double billionths, int n)
{
    // The average percentage of whole billionths, worked out on whole numbers: the
    // same however the fractions were added up (0.9, 0.8, 0.7 and 0.5 average
    // 72.5 %, which ties to 72).
    int average = 0;
    if (n > 0) {
        const __int128 numerator = static_cast<__int128>(std::llround(billionths)) * 100;
        const __int128 denominator = static_cast<__int128>(n) * 1'000'000'000;
        __int128 whole = numerator / denominator;
        const __int128 twice_rest = 2 * (numerator % denominator);
        if (twice_rest > denominator || (twice_rest == denominator && whole % 2 != 0)) ++whole;
        average = static_cast<int>(whole);
    }
    SubjectStar star;
    star.earned = n >= 3 && average >= 80;
    star.progress = std::min(n, 3);
    if (n >= 3) star.detail = QStringLiteral("Average %1% (need 80%)").arg(average);
    return star;
}

}  // namespace detail

}  // namespace ilvor::rewards
