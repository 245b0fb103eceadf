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
    // The scorable attempts, read column by column without building attempts, in
    // the table's order; the subject comes from the paper version taken, as listed.
    // Each subject's fractions are summed newest first (by start, then id), as the
    // attempt list gives them.
    sqlite::Statement query(db.conn(),
                            "SELECT a.paper_id, a.submitted_at, a.score, a.max_score, a.mode, "
                            "COALESCE(p.subject, ''), a.started_at, a.id\n"
                            "FROM attempts a LEFT JOIN papers p ON p.paper_id = a.paper_id AND p.version = "
                            "a.paper_version\n"
                            "WHERE a.student_id = ? AND a.submitted_at IS NOT NULL");
    query.bind(1, student_id);
    const std::string_view mistakes_prefix = "mistakes-";
    Counts counts;
    std::set<std::string, std::less<>> paper_ids;
    struct Fraction {
        std::size_t started = 0;  // where its start stamp begins in `stamps`
        std::size_t started_size = 0;
        qint64 id = 0;
        double value = 0;
    };
    std::string stamps;
    std::map<std::string, std::vector<Fraction>, std::less<>> fractions;  // per subject code
    std::set<QDate> days;
    const insights::detail::StampDays stamp_days;
    while (query.step()) {
        const std::optional<double> max_score = query.get_optional_double(3);
        if (!max_score || *max_score == 0) continue;
        const double score = query.get_optional_double(2).value_or(0.0);
        const std::string_view paper_id = query.get_utf8(0);
        ++counts.tests;
        if (score >= *max_score) ++counts.perfect;
        if (paper_id.substr(0, mistakes_prefix.size()) == mistakes_prefix) ++counts.mistakes_tests;
        if (query.get_utf8(4) == "practice") ++counts.practice;
        if (paper_ids.find(paper_id) == paper_ids.end()) paper_ids.emplace(paper_id);
        const std::string_view subject = query.get_utf8(5);
        auto found = fractions.find(subject);
        if (found == fractions.end()) found = fractions.emplace(std::string(subject), std::vector<Fraction>{}).first;
        const std::string_view started = query.get_utf8(6);
        found->second.push_back({stamps.size(), started.size(), query.get_int(7), score / *max_score});
        stamps.append(started);
        std::optional<QDate> day;
        if (!stamp_days.offset_stamp_day(query.get_utf8(1), day))
            day = detail::submission_day(query.get_text(1));
        if (day) days.insert(*day);
    }
    std::map<std::string, std::vector<double>, std::less<>> newest_first;
    for (auto& [subject, list] : fractions) {
        const auto newer = [&](const Fraction& a, const Fraction& b) {
            const int order = std::string_view(stamps)
                                  .substr(a.started, a.started_size)
                                  .compare(std::string_view(stamps).substr(b.started, b.started_size));
            if (order != 0) return order > 0;
            return a.id > b.id;
        };
        std::sort(list.begin(), list.end(), newer);
        std::vector<double>& values = newest_first[subject];
        for (const Fraction& fraction : list) values.push_back(fraction.value);
    }
    counts.papers = static_cast<int>(paper_ids.size());
    counts.answers = answers;
    counts.best_streak = insights::detail::best_run(days);

    std::vector<Badge> list;
    for (const auto& [info, count] : RULE_BADGES)
        list.push_back(make_badge(info, counts.*count >= info.target, counts.*count));
    for (const auto& [info, subject] : SUBJECT_BADGES) {
        const auto found = newest_first.find(std::string_view(subject));
        const auto star = detail::subject_star(found == newest_first.end() ? std::vector<double>{} : found->second);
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
    const int n = static_cast<int>(fractions.size());
    int average = 0;
    if (n > 0) {
        double sum = 0;
        for (double fraction : fractions) sum += fraction;
        average = static_cast<int>(format::round_half_even(sum * 100.0 / n));
    }
    SubjectStar star;
    star.earned = n >= 3 && average >= 80;
    star.progress = std::min(n, 3);
    if (n >= 3) star.detail = QStringLiteral("Average %1% (need 80%)").arg(average);
    return star;
}

}  // namespace detail

}  // namespace ilvor::rewards
