#include "core/progress/rewards.h"

#include "core/base/clock.h"
#include "core/base/clock_days.h"
#include "core/base/format.h"
#include "core/marking/grading.h"
#include "core/progress/insights.h"
#include "core/storage/storage.h"

#include <algorithm>
#include <cmath>
#include <limits>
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

// The badges from the counts of the child's days and the other kept counts.
std::vector<Badge> badges_with(const storage::Database& db, qint64 student_id, int answers);
// The badges from counts already summed (tests, practice, answers, best streak)
// and the kept counts the summary does not carry.
std::vector<Badge> badges_of(const storage::Database& db, qint64 student_id, Counts counts);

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
    // The summary has summed the child's days already, and its practice days are
    // those of the badges wherever every submission stamp is of the stored form
    // in UTC (every day plain): then its tests, practice tests and best streak
    // are the badges', and the days are not read a second time.
    if (!db.every_day_plain(student_id)) return badges_with(db, student_id, summary.marked_answers);
    Counts counts;
    counts.tests = summary.tests;
    counts.practice = summary.practice_tests;
    counts.answers = summary.marked_answers;
    counts.best_streak = summary.best_streak;
    counts.perfect = summary.perfect_tests;
    counts.mistakes_tests = summary.mistakes_tests;
    return badges_of(db, student_id, counts);
}

namespace {

// The local day a test was handed in on.
std::optional<QDate> test_day(const clock::StampDays& stamp_days, const std::string& submitted_at)
{
    std::optional<QDate> day;
    if (!stamp_days.offset_stamp_day(submitted_at, day)) day = detail::submission_day(QString::fromStdString(submitted_at));
    return day;
}

// Adds the days practised on of one kept day of a child's tests: the local days of
// its submissions with an answer, from its first and last when they tell them
// all; else from each test, the test `leave_out` left out.
void add_practice_days(const storage::Database& db, qint64 student_id, const storage::DayCount& day,
                       const clock::StampDays& stamp_days, std::set<QDate>& days, qint64 leave_out = 0)
{
    if (day.tests == 0 || day.answered == 0) return;
    if (day.plain && leave_out == 0) {
        if (const auto span = stamp_days.day_span(day.first_submitted, day.last_submitted)) {
            days.insert(span->first);
            days.insert(span->second);
            return;
        }
    }
    for (const storage::DayTest& test : db.day_tests(student_id, day.day)) {
        if (test.answered == 0 || test.id == leave_out) continue;
        if (const auto stamp_day = test_day(stamp_days, test.submitted_at)) days.insert(*stamp_day);
    }
}

std::vector<Badge> badges_with(const storage::Database& db, qint64 student_id, int answers)
{
    // What the database keeps of the child's tests: per day they were started on,
    // per paper version tried, and per subject (of the version as registered now).
    Counts counts;
    std::set<QDate> days;
    const clock::StampDays stamp_days;
    for (const storage::DayCount& day : db.day_counts(student_id)) {
        if (day.tests == 0) continue;
        counts.tests += day.tests;
        counts.perfect += day.perfect;
        counts.mistakes_tests += day.mistakes_tests;
        counts.practice += day.practice_tests;
        add_practice_days(db, student_id, day, stamp_days, days);
    }
    counts.answers = answers;
    counts.best_streak = insights::best_run(days);
    return badges_of(db, student_id, counts);
}

std::vector<Badge> badges_of(const storage::Database& db, qint64 student_id, Counts counts)
{
    counts.papers = db.papers_tried(student_id);
    std::map<std::string, std::pair<double, int>, std::less<>> subjects;  // fraction sum and tests per subject code
    for (const storage::SubjectCount& subject : db.subject_counts(student_id))
        subjects.emplace(subject.subject.toStdString(), std::pair(subject.fractions, subject.tests));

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

// The run of days practised on that the test (`id`, handed in with an answer on
// local day `day`) made, when it is `target` days or more and no such run was
// there without it; else 0. The days around it are read, and every day only when
// the run it made is long enough and neither run beside it was.
int made_streak(const storage::Database& db, qint64 student_id, qint64 id, const std::string& start_day, QDate day,
                 const clock::StampDays& stamp_days, int target, std::optional<std::set<QDate>>& near)
{
    constexpr int REACH = 7;  // the longest run a badge asks for
    if (!near) {
        // A stamp's local day is within a day of the date it is written with.
        near.emplace();
        const auto stamp = [&](int days) { return day.addDays(days).toString(Qt::ISODate).toStdString(); };
        for (const storage::DayCount& kept : db.days_submitted_between(student_id, stamp(-REACH - 2), stamp(REACH + 3)))
            add_practice_days(db, student_id, kept, stamp_days, *near, kept.day == start_day ? id : 0);
    }
    if (near->count(day)) return 0;  // practised on that day without it
    const auto run_from = [&](int step) {
        int run = 0;
        while (run < REACH && near->count(day.addDays(step * (run + 1)))) ++run;
        return run;
    };
    const int before = run_from(-1), after = run_from(1);
    const int run = before + 1 + after;
    if (run < target || before >= target || after >= target) return 0;
    std::set<QDate> all;
    for (const storage::DayCount& kept : db.day_counts(student_id))
        add_practice_days(db, student_id, kept, stamp_days, all, kept.day == start_day ? id : 0);
    return insights::best_run(all) < target ? run : 0;
}

}  // namespace

std::vector<Badge> badges_earned_by(const storage::Database& db, qint64 attempt_id)
{
    const std::optional<storage::Attempt> attempt = db.get_attempt(attempt_id);
    if (!attempt || !attempt->submitted_at || !is_scorable(*attempt)) return {};
    const qint64 child = attempt->student_id;
    const std::string start_day = attempt->started_at.left(10).toStdString();
    std::optional<storage::DayTest> test;
    for (const storage::DayTest& kept : db.day_tests(child, start_day))
        if (kept.id == attempt_id) test = kept;
    if (!test) return {};  // not counted for the child

    // What the test adds to each count, and which day column counts it.
    const double score = attempt->score.value_or(0), max_score = *attempt->max_score;
    const bool tried = db.tried_paper_besides(child, attempt->paper_id, attempt_id);
    const auto added = [&](int Counts::*count) -> std::pair<int, std::optional<storage::DayColumn>> {
        using storage::DayColumn;
        if (count == &Counts::tests) return {1, DayColumn::tests};
        if (count == &Counts::perfect) return {score >= max_score ? 1 : 0, DayColumn::perfect};
        if (count == &Counts::mistakes_tests)
            return {attempt->paper_id.startsWith(QLatin1String("mistakes-")) ? 1 : 0, DayColumn::mistakes_tests};
        if (count == &Counts::practice)
            return {attempt->mode == storage::MODE_PRACTICE ? 1 : 0, DayColumn::practice_tests};
        if (count == &Counts::answers) return {test->answered, DayColumn::answered};
        if (count == &Counts::papers) return {tried ? 0 : 1, std::nullopt};
        return {0, std::nullopt};  // the streaks, worked out on their own
    };

    std::vector<Badge> earned;
    const clock::StampDays stamp_days;
    const std::optional<QDate> day = test->answered > 0 ? test_day(stamp_days, test->submitted_at) : std::nullopt;
    std::optional<std::set<QDate>> near;
    for (const auto& [info, count] : RULE_BADGES) {
        if (count == &Counts::best_streak) {
            if (!day) continue;
            if (const int run = made_streak(db, child, attempt_id, start_day, *day, stamp_days, info.target, near))
                earned.push_back(make_badge(info, true, run));
            continue;
        }
        const auto [by, column] = added(count);
        if (by == 0) continue;
        // Earned now and not before: the count reached the target with this test.
        const qint64 now = column ? db.day_sum_reaching(child, *column, info.target + by) : db.papers_tried(child);
        if (now >= info.target && now - by < info.target) earned.push_back(make_badge(info, true, int(now)));
    }
    for (const auto& [info, subject] : SUBJECT_BADGES) {
        if (attempt->subject != QLatin1String(subject)) continue;
        for (const storage::SubjectCount& kept : db.subject_counts(child)) {
            if (kept.subject != attempt->subject) continue;
            const auto now = detail::subject_star_of(kept.fractions, kept.tests);
            const auto then =
                detail::subject_star_of(kept.fractions - storage::share_billionths(score, max_score), kept.tests - 1);
            if (now.earned && !then.earned) earned.push_back(make_badge(info, true, now.progress, now.detail));
        }
    }
    return earned;
}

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
    return insights::best_run(days);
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
