// The connection, the schema and its migrations, children and settings.
#include "core/storage/storage.h"

#include "core/base/clock.h"
#include "core/base/unicode.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>
#include <algorithm>
#include <sqlite3.h>

namespace ilvor::storage {

namespace {

// Each script brings the schema up by one version; the version of a file is the
// number of scripts applied to it, kept in user_version.
constexpr std::array<const char*, SCHEMA_VERSION> MIGRATIONS = {
    R"sql(
CREATE TABLE students (
    id INTEGER PRIMARY KEY,
    name TEXT NOT NULL,
    grade INTEGER NOT NULL,
    created_at TEXT NOT NULL
);
CREATE TABLE papers (
    paper_id TEXT NOT NULL,
    version INTEGER NOT NULL,
    title TEXT NOT NULL,
    grade INTEGER NOT NULL,
    subject TEXT NOT NULL,
    total_marks REAL NOT NULL,
    origin TEXT NOT NULL,
    package_path TEXT NOT NULL,
    installed_at TEXT NOT NULL,
    is_active INTEGER NOT NULL DEFAULT 1,
    PRIMARY KEY (paper_id, version)
);
CREATE TABLE attempts (
    id INTEGER PRIMARY KEY,
    student_id INTEGER NOT NULL REFERENCES students(id),
    paper_id TEXT NOT NULL,
    paper_version INTEGER NOT NULL,
    started_at TEXT NOT NULL,
    submitted_at TEXT,
    status TEXT NOT NULL,
    score REAL,
    max_score REAL,
    time_taken_s INTEGER
);
CREATE TABLE responses (
    attempt_id INTEGER NOT NULL REFERENCES attempts(id) ON DELETE CASCADE,
    question_id TEXT NOT NULL,
    response_json TEXT,
    score REAL,
    max_score REAL,
    grading_status TEXT,
    feedback TEXT,
    grader_meta TEXT,
    graded_at TEXT,
    PRIMARY KEY (attempt_id, question_id)
);
CREATE TABLE settings (
    key TEXT PRIMARY KEY,
    value TEXT
);
)sql",
    R"sql(
ALTER TABLE students ADD COLUMN birthday TEXT;
ALTER TABLE students ADD COLUMN school TEXT;
ALTER TABLE students ADD COLUMN class_section TEXT;
ALTER TABLE students ADD COLUMN avatar TEXT;
ALTER TABLE students ADD COLUMN colour TEXT;
ALTER TABLE papers ADD COLUMN created_for INTEGER;
)sql",
    R"sql(
ALTER TABLE attempts ADD COLUMN mode TEXT NOT NULL DEFAULT 'test';
)sql",
    // The counts the progress summary and the badges read, kept beside the answers
    // they count (storage_count_changes.cpp): each registered paper version's questions,
    // each submitted attempt's totals, and each child's answers on each paper
    // version by kind of question and by topic. Filled from the stored answers
    // when the file is brought up to this version.
    R"sql(
CREATE TABLE paper_questions (
    paper_id TEXT NOT NULL,
    version INTEGER NOT NULL,
    question_id TEXT NOT NULL,
    type TEXT NOT NULL,
    topic TEXT NOT NULL,
    place INTEGER NOT NULL,
    PRIMARY KEY (paper_id, version, question_id)
);
CREATE TABLE attempt_counts (
    attempt_id INTEGER PRIMARY KEY REFERENCES attempts(id) ON DELETE CASCADE,
    marked INTEGER NOT NULL,
    answered INTEGER NOT NULL,
    right_answers INTEGER NOT NULL,
    marks REAL NOT NULL,
    max_marks REAL NOT NULL
);
CREATE TABLE area_counts (
    student_id INTEGER NOT NULL REFERENCES students(id) ON DELETE CASCADE,
    paper_id TEXT NOT NULL,
    paper_version INTEGER NOT NULL,
    area TEXT NOT NULL,
    key TEXT NOT NULL,
    name TEXT NOT NULL,
    first_started TEXT NOT NULL,
    first_attempt INTEGER NOT NULL,
    first_place INTEGER NOT NULL,
    answered INTEGER NOT NULL,
    right_answers INTEGER NOT NULL,
    marks REAL NOT NULL,
    max_marks REAL NOT NULL,
    PRIMARY KEY (student_id, paper_id, paper_version, area, key)
);
CREATE INDEX attempts_by_paper ON attempts (paper_id, paper_version, student_id);
)sql",
    // The counts kept per child and per day on which tests were started, so that a
    // summary reads one row a day however many tests were taken; each attempt's
    // totals then say whose they are and on which day it was started; and per
    // child and subject, the tests and their share of full marks that the subject
    // badges read. The kept tables are stored in the order of their keys (without
    // row ids), so that a child's rows are read in one run. Filled from
    // the stored answers when the file is brought up to this version.
    R"sql(
CREATE TABLE kept_questions (
    paper_id TEXT NOT NULL,
    version INTEGER NOT NULL,
    question_id TEXT NOT NULL,
    type TEXT NOT NULL,
    topic TEXT NOT NULL,
    place INTEGER NOT NULL,
    PRIMARY KEY (paper_id, version, question_id)
) WITHOUT ROWID;
INSERT INTO kept_questions SELECT paper_id, version, question_id, type, topic, place FROM paper_questions;
DROP TABLE paper_questions;
ALTER TABLE kept_questions RENAME TO paper_questions;
DROP TABLE area_counts;
CREATE TABLE area_counts (
    student_id INTEGER NOT NULL REFERENCES students(id) ON DELETE CASCADE,
    paper_id TEXT NOT NULL,
    paper_version INTEGER NOT NULL,
    area TEXT NOT NULL,
    key TEXT NOT NULL,
    name TEXT NOT NULL,
    first_started TEXT NOT NULL,
    first_attempt INTEGER NOT NULL,
    first_place INTEGER NOT NULL,
    answered INTEGER NOT NULL,
    right_answers INTEGER NOT NULL,
    marks REAL NOT NULL,
    max_marks REAL NOT NULL,
    PRIMARY KEY (student_id, paper_id, paper_version, area, key)
) WITHOUT ROWID;
DROP TABLE attempt_counts;
CREATE TABLE attempt_counts (
    attempt_id INTEGER PRIMARY KEY REFERENCES attempts(id) ON DELETE CASCADE,
    student_id INTEGER NOT NULL,
    start_day TEXT NOT NULL,
    marked INTEGER NOT NULL,
    answered INTEGER NOT NULL,
    right_answers INTEGER NOT NULL,
    marks REAL NOT NULL,
    max_marks REAL NOT NULL
);
CREATE INDEX attempt_counts_by_day ON attempt_counts (student_id, start_day);
CREATE TABLE day_counts (
    student_id INTEGER NOT NULL REFERENCES students(id) ON DELETE CASCADE,
    day TEXT NOT NULL,
    tests INTEGER NOT NULL,
    practice_tests INTEGER NOT NULL,
    stars INTEGER NOT NULL,
    seconds INTEGER NOT NULL,
    percents INTEGER NOT NULL,
    marked INTEGER NOT NULL,
    answered INTEGER NOT NULL,
    right_answers INTEGER NOT NULL,
    perfect INTEGER NOT NULL,
    mistakes_tests INTEGER NOT NULL,
    first_submitted TEXT NOT NULL,
    last_submitted TEXT NOT NULL,
    plain INTEGER NOT NULL,
    PRIMARY KEY (student_id, day)
) WITHOUT ROWID;
CREATE TABLE subject_counts (
    student_id INTEGER NOT NULL REFERENCES students(id) ON DELETE CASCADE,
    subject TEXT NOT NULL,
    tests INTEGER NOT NULL,
    fractions REAL NOT NULL,
    PRIMARY KEY (student_id, subject)
) WITHOUT ROWID;
)sql",
    // Whether the kept counts may lag behind what they count. Any change of the
    // tables they count sets the mark, whoever makes it; this program brings the
    // counts up to date in the transaction of each of its changes and clears it
    // there. A file changed otherwise (by another program or a tool) is counted
    // afresh when next opened, and opening a file up to date reads one row.
    // A child's tests of a paper version in the order they were started, and
    // the days handed in on around a day, are found without reading the rest.
    R"sql(
CREATE TABLE counts_state (
    id INTEGER PRIMARY KEY CHECK (id = 1),
    stale INTEGER NOT NULL
);
INSERT INTO counts_state VALUES (1, 1);
DROP INDEX attempts_by_paper;
CREATE INDEX attempts_by_paper ON attempts (paper_id, paper_version, student_id, started_at);
CREATE INDEX day_counts_by_last ON day_counts (student_id, last_submitted);
CREATE INDEX day_counts_not_plain ON day_counts (student_id) WHERE plain = 0;
CREATE TRIGGER students_insert_stales_counts AFTER INSERT ON students WHEN (SELECT stale FROM counts_state) = 0
BEGIN UPDATE counts_state SET stale = 1; END;
CREATE TRIGGER students_update_stales_counts AFTER UPDATE ON students WHEN (SELECT stale FROM counts_state) = 0
BEGIN UPDATE counts_state SET stale = 1; END;
CREATE TRIGGER students_delete_stales_counts AFTER DELETE ON students WHEN (SELECT stale FROM counts_state) = 0
BEGIN UPDATE counts_state SET stale = 1; END;
CREATE TRIGGER papers_insert_stales_counts AFTER INSERT ON papers WHEN (SELECT stale FROM counts_state) = 0
BEGIN UPDATE counts_state SET stale = 1; END;
CREATE TRIGGER papers_update_stales_counts AFTER UPDATE ON papers WHEN (SELECT stale FROM counts_state) = 0
BEGIN UPDATE counts_state SET stale = 1; END;
CREATE TRIGGER papers_delete_stales_counts AFTER DELETE ON papers WHEN (SELECT stale FROM counts_state) = 0
BEGIN UPDATE counts_state SET stale = 1; END;
CREATE TRIGGER attempts_insert_stales_counts AFTER INSERT ON attempts WHEN (SELECT stale FROM counts_state) = 0
BEGIN UPDATE counts_state SET stale = 1; END;
CREATE TRIGGER attempts_update_stales_counts AFTER UPDATE ON attempts WHEN (SELECT stale FROM counts_state) = 0
BEGIN UPDATE counts_state SET stale = 1; END;
CREATE TRIGGER attempts_delete_stales_counts AFTER DELETE ON attempts WHEN (SELECT stale FROM counts_state) = 0
BEGIN UPDATE counts_state SET stale = 1; END;
CREATE TRIGGER responses_insert_stales_counts AFTER INSERT ON responses WHEN (SELECT stale FROM counts_state) = 0
BEGIN UPDATE counts_state SET stale = 1; END;
CREATE TRIGGER responses_update_stales_counts AFTER UPDATE ON responses WHEN (SELECT stale FROM counts_state) = 0
BEGIN UPDATE counts_state SET stale = 1; END;
CREATE TRIGGER responses_delete_stales_counts AFTER DELETE ON responses WHEN (SELECT stale FROM counts_state) = 0
BEGIN UPDATE counts_state SET stale = 1; END;
CREATE TRIGGER paper_questions_insert_stales_counts AFTER INSERT ON paper_questions WHEN (SELECT stale FROM counts_state) = 0
BEGIN UPDATE counts_state SET stale = 1; END;
CREATE TRIGGER paper_questions_update_stales_counts AFTER UPDATE ON paper_questions WHEN (SELECT stale FROM counts_state) = 0
BEGIN UPDATE counts_state SET stale = 1; END;
CREATE TRIGGER paper_questions_delete_stales_counts AFTER DELETE ON paper_questions WHEN (SELECT stale FROM counts_state) = 0
BEGIN UPDATE counts_state SET stale = 1; END;
)sql",
    // The tests waiting for a parent's marks, and a child's handed-in tests with
    // what their scores need, found without reading every test of the family.
    R"sql(
CREATE INDEX attempts_waiting ON attempts (started_at, id) WHERE status = 'grading_pending' AND submitted_at IS NOT NULL;
CREATE INDEX attempts_scores_by_child ON attempts (student_id, started_at, id, paper_id, paper_version, score, max_score, status,
    submitted_at) WHERE submitted_at IS NOT NULL;
)sql",
    // Every read of one child's tests through the child's own index, not a pass
    // over the family's: the handed-in ones as before, and also all of them (the
    // paper versions a child took, a list with the tests still open), and the
    // versions each child took, each found once in order. And every
    // installed paper in the order the parent's list shows them (made tests
    // first), so that the list is read a page at a time. That index's first
    // term is not the one the children's lists are ordered by: walking it for
    // them would read every paper row by row, slower than reading the table and
    // sorting the few they show.
    R"sql(
DROP INDEX attempts_scores_by_child;
CREATE INDEX attempts_by_child ON attempts (student_id, started_at, id, paper_id, paper_version, score, max_score, status,
    submitted_at);
CREATE INDEX attempts_versions_by_child ON attempts (student_id, paper_id, paper_version);
CREATE INDEX papers_listed ON papers (origin <> 'generated', grade, subject, title, paper_id);
)sql",
};

// The step whose shapes the kept counts follow: a file brought up through it is
// counted afresh in that step's transaction; later steps leave the counts alone.
constexpr int COUNTED_SHAPES_VERSION = 6;

QString checked_name(const QString& name)
{
    const QString trimmed = unicode::strip(name);
    if (trimmed.isEmpty()) throw ValueError(QStringLiteral("Name is required"));
    return trimmed;
}

// Refuses any field name outside PROFILE_FIELDS before anything is written.
void check_profile_fields(const ProfileFields& profile)
{
    QStringList unknown;
    for (const auto& [field, value] : profile) {
        const bool known = std::find(PROFILE_FIELDS.begin(), PROFILE_FIELDS.end(), field) != PROFILE_FIELDS.end();
        if (!known && !unknown.contains(field)) unknown << field;
    }
    if (unknown.isEmpty()) return;
    for (QString& name : unknown) name = QStringLiteral("'%1'").arg(name);
    throw ValueError(QStringLiteral("Unknown profile fields: {%1}").arg(unknown.join(QStringLiteral(", "))));
}

}  // namespace

QString detail::now()
{
    return clock::now_stamp();
}

// --- connection and schema ----------------------------------------------------

Database::Database(const QString& path) : Database(path, true) {}

Database Database::open_unmigrated(const QString& path)
{
    return Database(path, false);
}

Database::Database(const QString& path, bool migrate_now) : path_(path)
{
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder))
        throw FileError(QStringLiteral("Cannot create the folder %1").arg(QDir::toNativeSeparators(folder)));
    // A Database is used by one thread at a time (its cached statement is not shared
    // either), so SQLite's per-call connection lock is left out: reading many rows
    // calls it several times per row.
    conn_ = sqlite::Connection(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX);
    sqlite3_busy_timeout(conn_.handle(), 5000);
    // Read before anything is written: a damaged file or one from a newer program
    // is refused as it lies (turning on the write-ahead journal writes its header).
    version_ = _version();
    conn_.exec("PRAGMA foreign_keys = ON");
    // journal_mode answers with a row; stepping it to its end is all that is needed.
    sqlite::Statement(conn_, "PRAGMA journal_mode = WAL").run();
    _make_notes();
    // A file up to date keeps its counts from here on; any other waits for migrate().
    needs_migration_ = version_ < SCHEMA_VERSION || !_counted_by_this_rule() || _counts_stale();
    if (!needs_migration_)
        _take_notes();
    else if (migrate_now)
        migrate();
}

bool Database::needs_migration() const
{
    return needs_migration_;
}

void Database::migrate(const Progress& progress, Counts counts)
{
    // The kept progress counts are filled from the stored answers in the same
    // transaction as the step whose shapes they follow (a file left between two
    // steps is brought up by the rest of them at the next start).
    // Filling them is nearly all of the work, so it is what progress tells of;
    // a file up to date tells nothing.
    if (!needs_migration_) return;
    if (progress) progress(0, 1);
    bool counted = false;
    if (version_ < SCHEMA_VERSION) {
        storage::migrate(conn_, version_, SCHEMA_VERSION, [this, &progress, &counted](int number) {
            if (number != COUNTED_SHAPES_VERSION) return;
            _recount_progress(progress);
            _mark_counted();
            counted = true;
        });
        version_ = SCHEMA_VERSION;
    }
    if (!counted && (counts == Counts::afresh || !_counted_by_this_rule() || _counts_stale())) {
        // Counts kept by an older rule, that may lag behind what they count (a
        // file changed by another program), or asked for afresh, are counted again.
        sqlite::Transaction transaction(conn_);
        _recount_progress(progress);
        _mark_counted();
        transaction.commit();
    }
    needs_migration_ = false;
    _take_notes();
    if (progress) progress(1, 1);
}

int Database::_version() const
{
    // Reading the schema finds a file that is no database or whose schema is damaged.
    sqlite::Statement(conn_, "SELECT COUNT(*) FROM sqlite_schema").run();
    sqlite::Statement query(conn_, "PRAGMA user_version");
    const qint64 version = query.step() ? query.get_int(0) : 0;
    if (version > SCHEMA_VERSION) throw NewerDatabaseError(static_cast<int>(version));
    // user_version is signed; a file set below zero by another tool counts as new.
    return static_cast<int>(std::max<qint64>(version, 0));
}

qint64 stored_schema_version(const QString& path)
{
    const sqlite::Connection file(path, SQLITE_OPEN_READONLY);
    sqlite::Statement query(file, "PRAGMA user_version");
    return query.step() ? query.get_int(0) : 0;
}

void migrate(const sqlite::Connection& conn, int from, int to, const std::function<void(int)>& with_step)
{
    for (int number = from + 1; number <= to; ++number) {
        sqlite::Transaction transaction(conn);
        conn.exec(MIGRATIONS[number - 1]);
        if (with_step) with_step(number);
        conn.exec(QStringLiteral("PRAGMA user_version = %1").arg(number).toUtf8().constData());
        transaction.commit();
    }
}

// --- children -------------------------------------------------------------------

Student Database::add_student(const QString& name, int grade, const ProfileFields& profile)
{
    const QString trimmed = checked_name(name);
    check_profile_fields(profile);
    // The child and the profile are one store: a failed profile leaves no child.
    Change transaction(*this);
    // The id is above every child's and above every id that made tests keep
    // in created_for. SQLite alone would hand a removed child's id out again,
    // and the new child would find the tests made for the removed one.
    sqlite::Statement(conn_,
                      "INSERT INTO students (id, name, grade, created_at) VALUES ("
                      "1 + MAX(IFNULL((SELECT MAX(id) FROM students), 0), "
                      "IFNULL((SELECT MAX(created_for) FROM papers), 0)), ?, ?, ?)")
        .bind_all(trimmed, grade, detail::now())
        .run();
    const qint64 id = conn_.last_insert_rowid();
    update_profile(id, profile);
    Student student = *get_student(id);
    transaction.commit();
    return student;
}

void Database::update_student(qint64 student_id, const QString& name, int grade, const ProfileFields& profile)
{
    const QString trimmed = checked_name(name);
    check_profile_fields(profile);
    Change transaction(*this);
    sqlite::Statement(conn_, "UPDATE students SET name = ?, grade = ? WHERE id = ?")
        .bind_all(trimmed, grade, student_id)
        .run();
    update_profile(student_id, profile);
    transaction.commit();
}

void Database::update_profile(qint64 student_id, const ProfileFields& profile)
{
    check_profile_fields(profile);
    if (profile.empty()) return;
    Change transaction(*this);
    for (const auto& [field, value] : profile) {
        // The column name comes from the constant list, never from the caller's text.
        const QString& column = *std::find(PROFILE_FIELDS.begin(), PROFILE_FIELDS.end(), field);
        const QString sql = QStringLiteral("UPDATE students SET %1 = ? WHERE id = ?").arg(column);
        sqlite::Statement update(conn_, sql.toStdString());
        if (value && !value->isEmpty())
            update.bind(1, *value);
        else
            update.bind(1, nullptr);
        update.bind(2, student_id).run();
    }
    transaction.commit();
}

void Database::delete_student(qint64 student_id)
{
    Change transaction(*this);
    // The child's tests and answers go without the notes a change of them
    // takes for the kept counts (a note for each answer cost many times its
    // delete): the child's counts are deleted with the child. The answers go
    // first, in one pass over the child's tests.
    const bool noting = !needs_migration_;
    if (noting) _stop_notes();
    sqlite::Statement(conn_, "DELETE FROM responses WHERE attempt_id IN (SELECT id FROM attempts WHERE student_id = ?)")
        .bind_all(student_id)
        .run();
    sqlite::Statement(conn_, "DELETE FROM attempts WHERE student_id = ?").bind_all(student_id).run();
    if (noting) _take_notes();
    sqlite::Statement(conn_, "DELETE FROM students WHERE id = ?").bind_all(student_id).run();
    sqlite::Statement(conn_, "DELETE FROM settings WHERE key = ?").bind_all(child_passcode_key(student_id)).run();
    transaction.commit();
}

Student Database::_student(const sqlite::Statement& row)
{
    return Student{row.get_int("id"),
                   row.get_text("name"),
                   static_cast<int>(row.get_int("grade")),
                   row.get_optional_text("birthday"),
                   row.get_optional_text("school"),
                   row.get_optional_text("class_section"),
                   row.get_optional_text("avatar"),
                   row.get_optional_text("colour")};
}

std::optional<Student> Database::get_student(std::optional<qint64> student_id) const
{
    sqlite::Statement query(conn_, "SELECT * FROM students WHERE id = ?");
    if (!student_id) return std::nullopt;
    query.bind(1, *student_id);
    if (!query.step()) return std::nullopt;
    return _student(query);
}

std::vector<Student> Database::list_students() const
{
    sqlite::Statement query(conn_, "SELECT * FROM students ORDER BY name COLLATE NOCASE");
    std::vector<Student> students;
    while (query.step()) students.push_back(_student(query));
    return students;
}

// --- settings ---------------------------------------------------------------------

QString child_passcode_key(qint64 student_id)
{
    return QStringLiteral("child_passcode:") + QString::number(student_id);
}

std::optional<QString> Database::get_setting(const QString& key, const std::optional<QString>& default_) const
{
    sqlite::Statement query(conn_, "SELECT value FROM settings WHERE key = ?");
    query.bind(1, key);
    if (!query.step()) return default_;
    return query.get_optional_text(0);
}

void Database::set_setting(const QString& key, const QString& value)
{
    Change transaction(*this);
    sqlite::Statement(conn_,
                      "INSERT INTO settings (key, value) VALUES (?, ?) "
                      "ON CONFLICT (key) DO UPDATE SET value = excluded.value")
        .bind_all(key, value)
        .run();
    transaction.commit();
}

void Database::set_settings(const std::vector<std::pair<QString, QString>>& values)
{
    Change transaction(*this);
    for (const auto& [key, value] : values) set_setting(key, value);
    transaction.commit();
}

}  // namespace ilvor::storage
