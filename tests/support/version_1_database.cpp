/*
 * Builds SQLite files in the schema of older releases. One function starts from an empty path and
 * writes the oldest tables directly; the other walks a current database backwards, step by step,
 * undoing what later schemas added. Those steps build on each other: a request for version 4
 * passes through 7, 6 and 5 first, and each step ends by writing its own number to user_version,
 * where the walk can stop. The statements go through one DatabasePeek on the caller's database.
 */
#include "support/version_1_database.h"

#include "core/storage/sqlite.h"
#include "support/database_peek.h"

#include <sqlite3.h>

#include <span>
#include <string>
#include <vector>
#include <stdexcept>

namespace ilvor::testing {

// The schema comes first and the caller's rows second, so the inserts in `rows` find their tables.
// `rows` may leave out is_active, which then becomes 1, and the INTEGER PRIMARY KEY ids, which
// SQLite then assigns. A second paper row with the same paper_id and version is refused by the
// primary key.
void write_version_1_database(const QString& path, const char* rows)
{
    // A missing file is created, but an existing one is opened as it stands. The CREATE TABLE
    // statements have no IF NOT EXISTS, so a path that already holds these tables does not work.
    sqlite::Connection conn(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    conn.exec(R"sql(
        CREATE TABLE students (id INTEGER PRIMARY KEY, name TEXT NOT NULL, grade INTEGER NOT NULL,
                               created_at TEXT NOT NULL);
        CREATE TABLE papers (paper_id TEXT NOT NULL, version INTEGER NOT NULL, title TEXT NOT NULL,
                             grade INTEGER NOT NULL, subject TEXT NOT NULL, total_marks REAL NOT NULL,
                             origin TEXT NOT NULL, package_path TEXT NOT NULL, installed_at TEXT NOT NULL,
                             is_active INTEGER NOT NULL DEFAULT 1, PRIMARY KEY (paper_id, version));
        CREATE TABLE attempts (id INTEGER PRIMARY KEY, student_id INTEGER NOT NULL REFERENCES students(id),
                               paper_id TEXT NOT NULL, paper_version INTEGER NOT NULL, started_at TEXT NOT NULL,
                               submitted_at TEXT, status TEXT NOT NULL, score REAL, max_score REAL,
                               time_taken_s INTEGER);
        CREATE TABLE responses (attempt_id INTEGER NOT NULL REFERENCES attempts(id) ON DELETE CASCADE,
                                question_id TEXT NOT NULL, response_json TEXT, score REAL, max_score REAL,
                                grading_status TEXT, feedback TEXT, grader_meta TEXT, graded_at TEXT,
                                PRIMARY KEY (attempt_id, question_id));
        CREATE TABLE settings (key TEXT PRIMARY KEY, value TEXT);
        PRAGMA user_version = 1;
    )sql");
    conn.exec(rows);
}

// The database must be newer than version 7 on entry: the first step creates
// attempts_scores_by_child without IF NOT EXISTS, which fails where that index already stands.
void take_back_to_version(const storage::Database& db, int version)
{
    // Both lists start from the version 5 form, not from the current one. This one also drops the
    // attempts_by_paper index that the version 5 step has just rebuilt. The list for version 4
    // keeps that index, makes attempt_counts again empty, and carries the rows of the other two
    // tables over through TEMP tables, which live outside the database file. Its SELECT * copies
    // match columns by position, so the new tables must keep the old column order.
    const char* const to_3[] = {"DROP TABLE paper_questions", "DROP TABLE attempt_counts", "DROP TABLE area_counts",
                                "DROP TABLE day_counts", "DROP TABLE subject_counts", "DROP INDEX attempts_by_paper",
                                "PRAGMA user_version = 3"};
    // Version 4 kept its question and area tables with row ids: they are made
    // again in that form, their rows kept, so that the file is what that release
    // left (the backup check compares it with the schema of its version).
    const char* const to_4[] = {
        "DROP TABLE day_counts", "DROP TABLE subject_counts", "DROP TABLE attempt_counts",
        "CREATE TABLE attempt_counts (attempt_id INTEGER PRIMARY KEY REFERENCES attempts(id) "
        "ON DELETE CASCADE, marked INTEGER NOT NULL, answered INTEGER NOT NULL, right_answers "
        "INTEGER NOT NULL, marks REAL NOT NULL, max_marks REAL NOT NULL)",
        "CREATE TEMP TABLE kept_questions AS SELECT * FROM paper_questions", "DROP TABLE paper_questions",
        "CREATE TABLE paper_questions (paper_id TEXT NOT NULL, version INTEGER NOT NULL, question_id TEXT NOT NULL, "
        "type TEXT NOT NULL, topic TEXT NOT NULL, place INTEGER NOT NULL, PRIMARY KEY (paper_id, version, question_id))",
        "INSERT INTO paper_questions SELECT * FROM kept_questions", "DROP TABLE kept_questions",
        "CREATE TEMP TABLE kept_areas AS SELECT * FROM area_counts", "DROP TABLE area_counts",
        "CREATE TABLE area_counts (student_id INTEGER NOT NULL REFERENCES students(id) ON DELETE CASCADE, "
        "paper_id TEXT NOT NULL, paper_version INTEGER NOT NULL, area TEXT NOT NULL, key TEXT NOT NULL, "
        "name TEXT NOT NULL, first_started TEXT NOT NULL, first_attempt INTEGER NOT NULL, first_place INTEGER NOT NULL, "
        "answered INTEGER NOT NULL, right_answers INTEGER NOT NULL, marks REAL NOT NULL, max_marks REAL NOT NULL, "
        "PRIMARY KEY (student_id, paper_id, paper_version, area, key))",
        "INSERT INTO area_counts SELECT * FROM kept_areas", "DROP TABLE kept_areas",
        "PRAGMA user_version = 4"};
    // Checked before the first change, so a refused number such as 2 or 8 leaves the database as
    // it was.
    if (version < 3 || version > 7) throw std::invalid_argument("only versions 3 to 7");
    // SQLite stores the text of a CREATE INDEX as it was written, so the line break inside the
    // index below becomes part of the stored schema.
    const DatabasePeek peek(db);
    // Version 7 held only each child's handed-in tests in the child's index, and
    // had no index of the papers in the order the parent lists them.
    peek.exec("DROP INDEX IF EXISTS attempts_by_child; DROP INDEX IF EXISTS attempts_versions_by_child;"
              "DROP INDEX IF EXISTS papers_listed;"
              "CREATE INDEX attempts_scores_by_child ON attempts (student_id, started_at, id, paper_id, paper_version, "
              "score, max_score, status,\n    submitted_at) WHERE submitted_at IS NOT NULL;"
              "PRAGMA user_version = 7");
    // The next step drops the attempts_scores_by_child index created just above, so the two steps
    // cannot change places.
    if (version == 7) return;
    // Version 6 had neither the index of the tests waiting for marks nor the one of
    // each child's handed-in tests.
    peek.exec("DROP INDEX IF EXISTS attempts_waiting; DROP INDEX IF EXISTS attempts_scores_by_child;"
              "PRAGMA user_version = 6");
    if (version == 6) return;
    // Version 5 had no stale mark of its counts, nor the triggers that set it,
    // and fewer indexes.
    std::vector<std::string> triggers;
    {
        // In LIKE an underscore matches any one character, so a name needs at least one character
        // before "stales_counts". The names are gathered first and the query ends with this block,
        // before the drops change the schema table it reads.
        auto query = peek.statement("SELECT name FROM sqlite_schema WHERE type = 'trigger' AND name LIKE '%_stales_counts'");
        while (query.step()) triggers.emplace_back(query.get_utf8(0));
    }
    // The name is joined in without quotes, so it must be a plain SQL identifier.
    for (const std::string& trigger : triggers) peek.statement("DROP TRIGGER " + trigger).run();
    peek.statement("DROP TABLE IF EXISTS counts_state").run();
    peek.statement("DROP INDEX IF EXISTS day_counts_by_last").run();
    peek.statement("DROP INDEX IF EXISTS day_counts_not_plain").run();
    // The index keeps its name but changes its columns, so the old one must go before the CREATE
    // INDEX can succeed.
    peek.statement("DROP INDEX attempts_by_paper").run();
    peek.statement("CREATE INDEX attempts_by_paper ON attempts (paper_id, paper_version, student_id)").run();
    peek.statement("PRAGMA user_version = 5").run();
    if (version == 5) return;
    // Only 3 and 4 get this far. The two arrays differ in length and so in type; the spans give
    // both branches one common type to loop over. Each entry is prepared and run by itself, in
    // order.
    for (const char* sql : version == 3 ? std::span<const char* const>(to_3) : std::span<const char* const>(to_4))
        peek.statement(sql).run();
}

}  // namespace ilvor::testing
