#include "core/progress/finishing.h"

#include <QString>
#include <QtGlobal>
#include <algorithm>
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
        throw NotStored(failed.code(), failed.kind(), failed.message());
    }
}

// Refuses a paper other than the version the attempt was started on, and a key
// that is not that paper's (one record for each of its questions, no other):
// marks worked out against them would be stored as the attempt's own.
void check_belongs(const storage::Attempt& attempt, const paper::Paper& paper, const paper::AnswerKey& key)
{
    if (paper.paper_id != attempt.paper_id || paper.version != attempt.paper_version)
        throw ValueError(QStringLiteral("Test %1 was taken on paper '%2' version %3, not on '%4' version %5.")
                             .arg(attempt.id)
                             .arg(attempt.paper_id)
                             .arg(attempt.paper_version)
                             .arg(paper.paper_id)
                             .arg(paper.version));
    const std::vector<paper::Question> questions = paper.questions();
    const bool key_fits = key.answers.size() == questions.size()
                          && std::all_of(questions.begin(), questions.end(),
                                         [&](const paper::Question& q) { return key.contains(q.id); });
    if (!key_fits)
        throw ValueError(QStringLiteral("The answer key given is not the key of paper '%1' version %2.")
                             .arg(paper.paper_id)
                             .arg(paper.version));
}

}  // namespace

Finished finish_attempt(storage::Database& db, const paper::Paper& paper, const paper::AnswerKey& key,
                        const Submission& submission)
{
    const std::optional<storage::Attempt> attempt =
        before_storing([&] { return db.get_attempt(submission.attempt_id); });
    if (!attempt || attempt->submitted_at) throw KeyError(QString::number(submission.attempt_id));
    check_belongs(*attempt, paper, key);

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
