#pragma once
// One child's progress summary: totals, accuracy, day streaks, the trend of test
// scores, strengths and areas to practise. Worked out on every call from the
// counts the database keeps of the tests and their answers, never stored.

#include <QDate>
#include <QtGlobal>
#include <QString>
#include <optional>
#include <set>
#include <utility>
#include <vector>

namespace ilvor::storage {
class Database;
}

namespace ilvor::insights {

// The fewest counted answers with which an area can be a strength.
inline constexpr int MIN_FOR_STRENGTH = 3;
// The fewest counted answers with which an area can be suggested for practice.
inline constexpr int MIN_FOR_PRACTICE = 2;

// One subject ("subject"), kind of question ("kind") or topic ("topic") of a
// child's work, with the counted answers that fell into it. Made as
// Area{key, name, group}; the counters start at zero.
struct Area {
    QString key;    // subject code, question type code, or topic in lower case
    QString name;   // display name
    QString group;  // "subject", "kind" or "topic"
    int answered = 0;
    int right = 0;  // answers with full marks
    double marks = 0.0;
    double max_marks = 0.0;

    // 100 x marks / max_marks as a whole percentage (ties to even); 0 without marks.
    int percent() const;
};

// One scorable attempt in the list of recent results.
struct RecentResult {
    QString day;      // ISO date ("2024-03-02"), empty when the attempt has no readable day
    int percent = 0;
    QString subject;  // subject code
};

// One day of the week chart.
struct WeekDay {
    QString name;     // abbreviated weekday name: Mon, Tue, ...
    int answers = 0;  // questions answered in tests submitted that day
};

struct Insights {
    int tests = 0;            // scorable attempts, tests and practice together
    int practice_tests = 0;   // of them, taken in practice mode
    // Questions the child answered: answers to questions with marks, in scorable
    // tests, whose response is not blank (a written answer waiting for its mark
    // included). The daily goal, the week and the answer-count badge count these.
    int questions = 0;
    int counted = 0;          // counted answers, left blank or not: what marks and accuracy count
    int right = 0;            // counted answers with full marks
    int stars = 0;            // stars of the scorable attempts
    int seconds = 0;          // their time taken
    int average = 0;          // mean test percentage of every scorable attempt
    // Practice days: the local days a scorable test with at least one question
    // answered was handed in on.
    int streak = 0;           // current run of consecutive practice days
    int best_streak = 0;      // longest run of consecutive practice days
    int today_questions = 0;  // questions answered in tests submitted today
    int marked_answers = 0;   // the questions answered as the badges count them: `questions`
    int perfect_tests = 0;    // for the badges: scorable tests with full marks
    int mistakes_tests = 0;   // for the badges: mistakes tests handed in
    std::vector<RecentResult> recent;  // the 15 newest scorable attempts, oldest first
    QString trend;                     // "up", "down", "steady"; empty with fewer than 4 tests
    std::vector<Area> subjects;        // by name
    std::vector<Area> kinds;           // most answered first
    std::vector<Area> topics;          // by name
    std::vector<WeekDay> week;         // 7 days, six days ago first, today last

    // 100 x right / counted as a whole percentage (ties to even); 0 without counted answers.
    int accuracy() const;
    // strengths_among the topics, kinds and subjects, in that order.
    std::vector<Area> strengths(int limit = 4) const;
    // needs_practice_among the topics, kinds and subjects, in that order.
    std::vector<Area> needs_practice(int limit = 4) const;
};

// Of the areas, at most `limit`: those with at least MIN_FOR_STRENGTH answers
// at 80 % or more, best first, the more answered first of two alike.
std::vector<Area> strengths_among(const std::vector<Area>& areas, int limit);
// Of the areas, at most `limit`: those with at least MIN_FOR_PRACTICE answers
// below 70 %, weakest first, the more answered first of two alike.
std::vector<Area> needs_practice_among(const std::vector<Area>& areas, int limit);

// The progress summary of one child. Without `today` the current local date is used.
// Errors of the database reach the caller; papers that cannot be opened only leave
// their answers out of the kind and topic areas.
Insights insights(const storage::Database& db, qint64 student_id, std::optional<QDate> today = std::nullopt);

// The longest run of consecutive days; 0 without days. The badges use it too.
int best_run(const std::set<QDate>& days);

namespace detail {

// (current run, best run) of consecutive days, given ascending and each once. The
// current run counts back from today, or from yesterday when today is not one of them.
std::pair<int, int> streaks(const std::vector<QDate>& days, QDate today);

// "up", "down" or "steady" from test percentages, oldest first; empty below 4 tests.
QString trend(const std::vector<int>& percents);
// The same from the sums and sizes of the older half (the first n / 2) and the newer.
QString trend_of(double older_sum, int older, double newer_sum, int newer);

}  // namespace detail

}  // namespace ilvor::insights
