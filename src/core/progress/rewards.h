#pragma once
// The small rewards that keep children practising: the star total of a list of
// attempts and the fifteen badges of one child with their progress. Worked out from
// the stored results on every call; nothing here is stored.

#include <QDate>
#include <QString>
#include <optional>
#include <vector>

namespace ilvor::storage {
class Database;
struct Attempt;
}  // namespace ilvor::storage

namespace ilvor::insights {
struct Insights;
}

namespace ilvor::rewards {

// One badge of one child with its progress.
struct Badge {
    QString key;          // fixed identifier ("first", "five", ... "evs")
    QString name;         // title shown to the child
    QString description;  // what the child has to do
    bool earned = false;
    int progress = 0;     // count reached so far; may exceed target
    int target = 1;       // count the badge needs
    QString detail;       // progress line shown instead of the count line when not empty

    // "Done!" when earned; else the detail when set; else "<progress> of <target>",
    // the progress capped at the target.
    QString progress_text() const;
};

// Sum of the stars of the attempts that have a maximum score other than 0.
int total_stars(const std::vector<storage::Attempt>& attempts);

// The fifteen badges of one child, always all fifteen and in a fixed order.
std::vector<Badge> badges(const storage::Database& db, qint64 student_id);
// The same with the count of answers taken from that child's progress summary
// just read, instead of counting them again.
std::vector<Badge> badges(const storage::Database& db, qint64 student_id, const insights::Insights& summary);

// The badges a child's scorable test, just handed in, has earned: those earned
// now that were not without it, in the badge list's order. Worked out from the
// kept counts and that test, at a cost that does not grow with the child's
// history (but for the streaks, when the test made a run as long as a badge's).
std::vector<Badge> badges_earned_by(const storage::Database& db, qint64 attempt_id);

// The badges of `after` that are earned and were not earned in `before`, in the
// order of `after`. Only key and earned are compared.
std::vector<Badge> new_badges(const std::vector<Badge>& before, const std::vector<Badge>& after);

namespace detail {

// The local calendar day of a submission stamp; a stamp without a UTC offset is
// taken as UTC. Empty for an empty or unreadable stamp.
std::optional<QDate> submission_day(const QString& stamp);

// The longest run of consecutive local days with a submission.
int best_streak(const std::vector<storage::Attempt>& attempts);

struct SubjectStar {
    bool earned = false;
    int progress = 0;
    QString detail;
};
// A subject badge from that subject's test fractions (score / max), each taken
// in whole billionths: earned with 3 or more tests averaging 80 % or more.
SubjectStar subject_star(const std::vector<double>& fractions);
// The same from the sum of the fractions, each in whole billionths (as storage
// keeps them per subject), and their number.
SubjectStar subject_star_of(double billionths, int n);

}  // namespace detail

}  // namespace ilvor::rewards
