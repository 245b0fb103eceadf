#pragma once
// Finishing a test: the one action that marks a child's answers, stores the
// attempt as submitted and tells which badges the test has just earned. The
// exam page asks it when the child finishes or the clock runs out, and shows
// what it returns; nothing else marks or submits an attempt.

#include "core/base/errors.h"
#include "core/marking/grading.h"
#include "core/papers/paper.h"
#include "core/progress/rewards.h"
#include "core/storage/storage.h"

#include <vector>

namespace ilvor::finishing {

// The answers of one attempt as the child leaves them.
struct Submission {
    qint64 attempt_id = 0;
    storage::Responses responses;  // question id -> answer; a question left out is unanswered
    qint64 time_taken_s = 0;
};

// A stored attempt's marks and the badges it has just earned, in the badge list's order.
struct Finished {
    grading::AttemptResult result;
    std::vector<rewards::Badge> new_badges;
};

// The attempt could not be stored: it stays as it was, in progress with the
// answers saved so far, and finishing may be tried again. Carries the
// database's failure as it came (code, kind and message).
class NotStored : public SqliteError {
public:
    using SqliteError::SqliteError;
};

// Marks the answers against the paper and key, stores them with the score and
// the time in one transaction, and returns the result with the badges that
// were not earned before it and are now. Throws NotStored when the database
// fails before the attempt is stored; KeyError when no unfinished attempt has
// that id (an attempt is finished once); ValueError, storing nothing, when the
// paper is not the paper id and version the attempt was started on or the key
// is not that paper's (a record for each of its questions and no other). Any
// other error passes unchanged: from
// marking, nothing has been stored; from reading the badges afterwards, the
// attempt is stored.
Finished finish_attempt(storage::Database& db, const paper::Paper& paper, const paper::AnswerKey& key,
                        const Submission& submission);

}  // namespace ilvor::finishing
