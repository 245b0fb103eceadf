#include "core/rewards.h"

#include "core/clock.h"
#include "core/format.h"
#include "core/grading.h"
#include "core/insights.h"
#include "core/sqlite.h"
#include "core/storage.h"

#include <algorithm>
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
    int answers = 0;  // stored answers with a maximum, in submitted attempts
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

// The child's stored answers that carry a maximum, in submitted attempts of any mode.
int answer_count(const storage::Database& db, qint64 student_id)
{
    sqlite::Statement count(db.conn(), "SELECT TOTAL(marked) FROM day_counts WHERE student_id = ?");
    count.bind(1, student_id);
    count.step();
    return static_cast<int>(count.get_double(0));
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
    {
        sqlite::Statement query(db.conn(),
                                "SELECT day, tests, perfect, mistakes_tests, practice_tests, first_submitted, "
                                "last_submitted, plain FROM day_counts WHERE student_id = ?");
        query.bind(1, student_id);
        sqlite::Statement single(db.conn(),
                                 "SELECT a.submitted_at FROM attempt_counts c JOIN attempts a ON a.id = c.attempt_id "
                                 "WHERE c.student_id = ? AND c.start_day = ? AND a.max_score IS NOT NULL "
                                 "AND a.max_score != 0");
        while (query.step()) {
            const int tests = static_cast<int>(query.get_int(1));
            if (tests == 0) continue;
            counts.tests += tests;
            counts.perfect += static_cast<int>(query.get_int(2));
            counts.mistakes_tests += static_cast<int>(query.get_int(3));
            counts.practice += static_cast<int>(query.get_int(4));
            // The local days of a day's submissions from its first and last, when
            // they tell them all; else from each test.
            if (query.get_int(7) != 0) {
                if (const auto span = stamp_days.day_span(query.get_utf8(5), query.get_utf8(6))) {
                    days.insert(span->first);
                    days.insert(span->second);
                    continue;
                }
            }
            single.reset();
            single.bind_all(student_id, query.get_text(0));
            while (single.step()) {
                std::optional<QDate> day;
                if (!stamp_days.offset_stamp_day(single.get_utf8(0), day))
                    day = detail::submission_day(single.get_text(0));
                if (day) days.insert(*day);
            }
        }
    }
    {
        sqlite::Statement papers(db.conn(),
                                 "SELECT COUNT(DISTINCT paper_id) FROM area_counts WHERE student_id = ? AND "
                                 "area = 'paper'");
        papers.bind(1, student_id);
        papers.step();
        counts.papers = static_cast<int>(papers.get_int(0));
    }
    std::map<std::string, std::pair<double, int>, std::less<>> subjects;  // fraction sum and tests per subject code
    {
        sqlite::Statement query(db.conn(), "SELECT subject, fractions, tests FROM subject_counts WHERE student_id = ?");
        query.bind(1, student_id);
        while (query.step())
            subjects.emplace(std::string(query.get_utf8(0)),
                             std::pair(query.get_double(1), static_cast<int>(query.get_int(2))));
    }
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
    for (double fraction : fractions) sum += fraction;
    return subject_star_of(sum, static_cast<int>(fractions.size()));
}

SubjectStar subject_star_of(double sum, int n)
{
    int average = 0;
    if (n > 0) average = static_cast<int>(format::round_half_even(sum * 100.0 / n));
    SubjectStar star;
    star.earned = n >= 3 && average >= 80;
    star.progress = std::min(n, 3);
    if (n >= 3) star.detail = QStringLiteral("Average %1% (need 80%)").arg(average);
    return star;
}

}  // namespace detail

}  // namespace ilvor::rewards
