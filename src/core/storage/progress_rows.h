#pragma once
// The rows of the kept progress counts as the change funnel and counting afresh
// read and write them: one statement text and one reader or writer per row kind.

#include "core/storage/count_sums.h"
#include "core/storage/day_sums.h"
#include "core/storage/sqlite.h"

#include <vector>

struct sqlite3;

namespace ilvor::storage::rows {

// Empties the connection's notes of what a transaction touched.
constexpr const char* CLEAR_NOTES_SQL =
    "DELETE FROM temp.touched_attempts; DELETE FROM temp.answers_before; DELETE FROM temp.touched_papers; "
    "DELETE FROM temp.touched_shapes;";

constexpr const char* INSERT_TOTALS_SQL =
    "INSERT INTO attempt_counts (attempt_id, student_id, start_day, marked, answered, right_answers, marks, "
    "max_marks) VALUES (?, ?, ?, ?, ?, ?, ?, ?)";

constexpr const char* INSERT_AREA_SQL =
    "INSERT INTO area_counts (student_id, paper_id, paper_version, area, key, name, first_started, first_attempt, "
    "first_place, answered, right_answers, marks, max_marks) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";

constexpr const char* INSERT_DAY_SQL =
    "INSERT OR REPLACE INTO day_counts (student_id, day, tests, practice_tests, stars, seconds, percents, marked, "
    "answered, right_answers, perfect, mistakes_tests, first_submitted, last_submitted, plain) "
    "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";

// One attempt's marked answers (bound to its id): the columns read_answer reads.
constexpr const char* MARKED_ANSWERS_SQL =
    "SELECT question_id, score, max_score, grading_status, response_json FROM responses "
    "WHERE attempt_id = ? AND max_score IS NOT NULL";

// An answer from the columns from `first`: question_id, score, max_score,
// grading_status, response_json.
sums::Answer read_answer(const sqlite::Statement& row, int first);

// The attempt's marked answers by `query` (MARKED_ANSWERS_SQL or one with its
// columns and parameter), in question id order.
std::vector<sums::Answer> marked_answers(sqlite::Statement& query, qint64 attempt_id);

// Reads the attempt columns from `first`: student_id, paper_id, paper_version,
// started_at, submitted_at, score, max_score, time_taken_s, mode.
void read_attempt(const sqlite::Statement& row, int first, sums::AttemptState& state);

void insert_totals(sqlite::Statement& insert, qint64 attempt_id, qint64 student_id, const QString& day,
                   const sums::Totals& totals);
void insert_area(sqlite::Statement& insert, qint64 student_id, const QString& paper_id, qint64 version,
                 const AreaCount& count);
void insert_day(sqlite::Statement& insert, qint64 student_id, const QString& day, const sums::DaySum& sum);

// A child's kept count of one day; not `any` when it has none.
sums::DaySum read_day(sqlite3* conn, qint64 student_id, const QString& day);

// Stores a paper version's questions in place of those `stored`; nothing is
// written when they are the same.
void store_shape(sqlite3* conn, const QString& paper_id, qint64 version, const std::vector<QuestionShape>& shape,
                 const std::vector<QuestionShape>& stored);

// Refuses every write to the tables counting afresh reads (attempts, answers,
// children, papers and their questions) while it lives: such a write raises
// SqliteError. Counting afresh reads them in several passes on one connection
// and adds up what it read as it goes; a write between the passes would leave
// counts of answers that are no longer there.
class CountedTablesHeld {
public:
    explicit CountedTablesHeld(sqlite3* conn);
    ~CountedTablesHeld();
    CountedTablesHeld(const CountedTablesHeld&) = delete;
    CountedTablesHeld& operator=(const CountedTablesHeld&) = delete;

private:
    sqlite3* conn_;
};

// The questions a paper version's counts were kept by, in paper order.
std::vector<QuestionShape> kept_questions(sqlite3* conn, const QString& paper_id, qint64 version);

}  // namespace ilvor::storage::rows
