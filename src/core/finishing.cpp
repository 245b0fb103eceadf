#include "core/finishing.h"

#include <QString>
#include <QtGlobal>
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
    before_storing([&] {
        db.submit_attempt(submission.attempt_id, submission.responses, finished.result, submission.time_taken_s);
    });
    // The test is stored: a read of its badges that fails now only leaves the
    // result page without them (they show on the dashboard), never ends the program.
    try {
        finished.new_badges = rewards::badges_earned_by(db, submission.attempt_id);
    } catch (const SqliteError& failed) {
        qWarning("The badges of test %lld could not be read: %s", static_cast<long long>(submission.attempt_id),
                 qPrintable(failed.message()));
    }
    return finished;
}

}  // namespace ilvor::finishing
