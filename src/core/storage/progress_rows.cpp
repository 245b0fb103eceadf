/*
 * Moves the progress counts between SQLite rows and the structs that the sums work on. The readers
 * take columns by position and the inserts bind values by position, so each depends on the column
 * order of the statement it is given. store_shape and kept_questions write and read the questions
 * of a paper version, and CountedTablesHeld blocks writes to the source tables for as long as it
 * lives.
 */
#include "core/storage/progress_rows.h"

#include <sqlite3.h>

#include <string>

namespace ilvor::storage::rows {

using sums::Answer;

// Expects five columns from `first` on: question id, score, maximum, status and response. The
// response is reduced to its blank flag here and its text is not kept.
Answer read_answer(const sqlite::Statement& row, int first)
{
    return Answer{std::string(row.get_utf8(first)), row.get_double(first + 1), row.get_double(first + 2),
                  row.get_utf8(first + 3) == sums::QUEUED, blank_response(row.get_utf8(first + 4))};
}

// `query` takes the attempt id as its first parameter and is reset before binding, since SQLite
// refuses to bind to a statement still in use. Sorting here gives the UTF-16 order the sums need,
// whatever order the rows come in.
std::vector<Answer> marked_answers(sqlite::Statement& query, qint64 attempt_id)
{
    std::vector<Answer> answers;
    query.reset();
    query.bind(1, attempt_id);
    while (query.step()) answers.push_back(read_answer(query, 0));
    sums::sort_answers(answers);
    return answers;
}

// Fills nine columns' worth of fields but leaves `id` and `answers` to the caller. `submitted` is
// set only when the column is not NULL and is never cleared, so `state` should be a fresh one.
void read_attempt(const sqlite::Statement& row, int first, sums::AttemptState& state)
{
    state.exists = true;
    state.student_id = row.get_int(first);
    state.paper_id = row.get_text(first + 1);
    state.version = row.get_int(first + 2);
    state.started = std::string(row.get_utf8(first + 3));
    if (!row.is_null(first + 4)) state.submitted = std::string(row.get_utf8(first + 4));
    state.score = row.get_optional_double(first + 5);
    state.max_score = row.get_optional_double(first + 6);
    state.seconds = row.get_int(first + 7);
    state.mode = std::string(row.get_utf8(first + 8));
}

void insert_totals(sqlite::Statement& insert, qint64 attempt_id, qint64 student_id, const QString& day,
                   const sums::Totals& totals)
{
    insert.reset();
    insert.bind_all(attempt_id, student_id, day, totals.answered, totals.counted, totals.right, totals.marks,
                    totals.max_marks);
    insert.run();
}

// The reset at the start lets one prepared statement insert many rows in turn.
void insert_area(sqlite::Statement& insert, qint64 student_id, const QString& paper_id, qint64 version,
                 const AreaCount& count)
{
    insert.reset();
    insert.bind_all(student_id, paper_id, version, count.area, count.key, count.name,
                    QString::fromStdString(count.first_started), count.first_attempt, count.first_place,
                    count.answered, count.right, count.marks, count.max_marks);
    insert.run();
}

void insert_day(sqlite::Statement& insert, qint64 student_id, const QString& day, const sums::DaySum& sum)
{
    insert.reset();
    insert.bind_all(student_id, day, sum.tests, sum.practice, sum.stars, sum.seconds, sum.percents, sum.answered,
                    sum.counted, sum.right, sum.perfect, sum.mistakes, QString::fromStdString(sum.first),
                    QString::fromStdString(sum.last), sum.plain ? 1 : 0);
    insert.run();
}

sums::DaySum read_day(sqlite3* conn, qint64 student_id, const QString& day)
{
    sqlite::Statement read(conn,
                           "SELECT tests, practice_tests, stars, seconds, percents, marked, answered, right_answers, "
                           "perfect, mistakes_tests, first_submitted, last_submitted, plain FROM day_counts "
                           "WHERE student_id = ? AND day = ?");
    read.bind_all(student_id, day);
    sums::DaySum sum;
    // Without a row, `any` stays false, which moved_day reads as a day with no count.
    if (!read.step()) return sum;
    sum.any = true;
    // Pairs fields with the selected columns by position, so a change to either list needs the
    // same change in the other.
    qint64* const columns[] = {&sum.tests,   &sum.practice, &sum.stars, &sum.seconds, &sum.percents,
                               &sum.answered, &sum.counted, &sum.right, &sum.perfect, &sum.mistakes};
    for (int i = 0; i < 10; ++i) *columns[i] = read.get_int(i);
    sum.first = std::string(read.get_utf8(10));
    sum.last = std::string(read.get_utf8(11));
    sum.plain = read.get_int(12) != 0;
    return sum;
}

void store_shape(sqlite3* conn, const QString& paper_id, qint64 version, const std::vector<QuestionShape>& shape,
                 const std::vector<QuestionShape>& stored)
{
    // An unchanged shape costs no writes. Otherwise all rows are replaced, so that questions no
    // longer in the shape do not linger.
    if (stored == shape) return;
    sqlite::Statement(conn, "DELETE FROM paper_questions WHERE paper_id = ? AND version = ?")
        .bind_all(paper_id, version)
        .run();
    // OR IGNORE skips a row that would break a unique key, so the earlier row stays and the rest
    // still go in.
    sqlite::Statement insert(conn,
                             "INSERT OR IGNORE INTO paper_questions (paper_id, version, question_id, type, topic, place) "
                             "VALUES (?, ?, ?, ?, ?, ?)");
    for (std::size_t place = 0; place < shape.size(); ++place) {
        insert.reset();
        insert.bind_all(paper_id, version, shape[place].id, shape[place].type, shape[place].topic,
                        static_cast<qint64>(place));
        insert.run();
    }
}

namespace {

constexpr const char* HELD_TABLES[] = {"attempts", "responses", "students", "papers", "paper_questions"};
constexpr const char* HELD_WRITES[] = {"INSERT", "UPDATE", "DELETE"};

// The triggers that refuse each write on each held table, or the statements
// that drop them.
std::string held_triggers(bool make)
{
    // Five tables times three writes make fifteen triggers, with names such as
    // held_attempts_INSERT. Being TEMP, they act on this connection alone. Both forms build their
    // names the same way, so each trigger made is also dropped.
    std::string sql;
    for (const char* table : HELD_TABLES)
        for (const char* write : HELD_WRITES) {
            const std::string name = std::string("held_") + table + "_" + write;
            if (make)
                sql += "CREATE TEMP TRIGGER " + name + " BEFORE " + write + " ON main." + table
                       + " BEGIN SELECT RAISE(ABORT, 'The answers being counted changed while they were counted'); "
                         "END;\n";
            else
                sql += "DROP TRIGGER IF EXISTS temp." + name + ";\n";
        }
    return sql;
}

}  // namespace

// While this object lives, a row written to a held table through `conn` aborts with the trigger's
// message. paper_questions is among them, so store_shape cannot insert questions during that time.
CountedTablesHeld::CountedTablesHeld(sqlite3* conn) : conn_(conn)
{
    const int code = sqlite3_exec(conn_, held_triggers(true).c_str(), nullptr, nullptr, nullptr);
    if (code != SQLITE_OK) sqlite::raise(conn_, code);
}

CountedTablesHeld::~CountedTablesHeld()
{
    // Never raises: a transaction rolled back has taken the triggers with it.
    sqlite3_exec(conn_, held_triggers(false).c_str(), nullptr, nullptr, nullptr);
}

// The order by place restores the order store_shape was given, which its comparison of whole
// vectors depends on. A version with no rows gives an empty list.
std::vector<QuestionShape> kept_questions(sqlite3* conn, const QString& paper_id, qint64 version)
{
    sqlite::Statement query(conn,
                            "SELECT question_id, type, topic FROM paper_questions WHERE paper_id = ? AND version = ? "
                            "ORDER BY place");
    query.bind_all(paper_id, version);
    std::vector<QuestionShape> shape;
    while (query.step()) shape.push_back({query.get_text(0), query.get_text(1), query.get_text(2)});
    return shape;
}

}  // namespace ilvor::storage::rows
