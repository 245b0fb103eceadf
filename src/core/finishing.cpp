#include "core/finishing.h"

#include <QString>
#include <optional>
#include <utility>

namespace ilvor::finishing {

namespace {

// Runs a step taken before the attempt is stored: a database failure there
// leaves everything as it was, which is what NotStored says.
template <typename Step>
auto before_storing(Step&& step)
{
    try {
        return std::forward<Step>(step)();
    } catch (const SqliteError& failed) {
        throw NotStored(failed.code(), failed.message());
    }
}

}  // namespace

Finished finish_attempt(storage::Database& db, const paper::Paper& paper, const paper::AnswerKey& key,
                        const Submission& submission)
{
    const std::optional<storage::Attempt> attempt =
        before_storing([&] { return db.get_attempt(submission.attempt_id); });
    if (!attempt || attempt->submitted_at) throw KeyError(QString::number(submission.attempt_id));

    Finished finished;
    finished.result = grading::grade_attempt(paper, key, submission.responses);
    // Taken while this attempt does not count yet.
    const std::vector<rewards::Badge> before = before_storing([&] {
        auto badges = rewards::badges(db, attempt->student_id);
        db.submit_attempt(submission.attempt_id, submission.responses, finished.result, submission.time_taken_s);
        return badges;
    });
    finished.new_badges = rewards::new_badges(before, rewards::badges(db, attempt->student_id));
    return finished;
}

}  // namespace ilvor::finishing
