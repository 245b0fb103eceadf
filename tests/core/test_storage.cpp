// The database file: connection settings, schema, migrations, timestamps, and
// the children's operations.
#include "core/base/clock.h"
#include "core/storage/storage.h"
#include "support/storage_sql.h"
#include "support/temp_data_dir.h"
#include "support/version_1_database.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <functional>
#include <tuple>
#include "support/qt_printers.h"

using namespace ilvor;
using ilvor::storage::Database;
using ilvor::storage::ProfileFields;
using ilvor::storage::Student;
using ilvor::testing::sql_exec;
using ilvor::testing::sql_int;
using ilvor::testing::sql_text;

namespace {

// name, type, NOT NULL, default, position in the primary key
using Column = std::tuple<QString, QString, bool, QString, int>;

// Reads the columns as SQLite itself reports them, in table order, so a test compares the real
// schema and not the text of a script. A column with no default gives an empty text in the fourth
// place.
std::vector<Column> table_columns(const Database& db, const QString& table)
{
    auto query = ilvor::testing::DatabasePeek(db).statement(QStringLiteral("PRAGMA table_info(%1)").arg(table).toStdString());
    std::vector<Column> columns;
    while (query.step())
        columns.emplace_back(query.get_text("name"), query.get_text("type"), query.get_int("notnull") != 0,
                             query.get_text("dflt_value"), static_cast<int>(query.get_int("pk")));
    return columns;
}

// table, from column, to table, to column, ON DELETE action
using ForeignKey = std::tuple<QString, QString, QString, QString>;

std::vector<ForeignKey> foreign_keys(const Database& db, const QString& table)
{
    // The rows are kept in the order SQLite returns them; the tables asked about here have one
    // foreign key at most, so that order does not matter.
    auto query = ilvor::testing::DatabasePeek(db).statement(QStringLiteral("PRAGMA foreign_key_list(%1)").arg(table).toStdString());
    std::vector<ForeignKey> keys;
    while (query.step())
        keys.emplace_back(query.get_text("from"), query.get_text("table"), query.get_text("to"),
                          query.get_text("on_delete"));
    return keys;
}

// A file as the first release of the program left it, with a child, a paper
// and a submitted attempt in it.
void make_version_1_file(const QString& path)
{
    // The inserts name no columns, so the values must match the count and order of version 1: four
    // for a child, ten for a paper and ten for an attempt. The 600 seconds are the ten minutes
    // between the attempt's two times.
    ilvor::testing::write_version_1_database(path, R"sql(
        INSERT INTO students VALUES (1, 'Asha', 3, '2023-01-01T10:00:00+00:00');
        INSERT INTO papers VALUES ('maths-1', 1, 'Sums', 3, 'mathematics', 10, 'sample', '/p/paper.json',
                                   '2023-01-01T10:00:00+00:00', 1);
        INSERT INTO attempts VALUES (1, 1, 'maths-1', 1, '2023-01-02T10:00:00+00:00',
                                     '2023-01-02T10:10:00+00:00', 'graded', 8, 10, 600);
    )sql");
}

// The file name is fixed, so a second call with the same folder opens the file the first call
// left; tests that reopen a database depend on that.
Database open_fresh(const ilvor::testing::TempDataDir& dir)
{
    return Database(dir.file(QStringLiteral("ilvor.db")));
}

// A child with one submitted attempt, one stored answer and a passcode row, written
// directly so the children's operations can be tested on their own.
void give_results(Database& db, qint64 student_id, qint64 attempt_id)
{
    // The child must exist, since attempts refer to students, but paper 'p' need not: the table
    // has no foreign key to papers. The attempt id is given by the caller and must not be in use
    // yet.
    const auto id = QString::number(student_id).toStdString();
    const auto attempt = QString::number(attempt_id).toStdString();
    sql_exec(db, ("INSERT INTO attempts (id, student_id, paper_id, paper_version, started_at, status) VALUES (" +
                  attempt + ", " + id + ", 'p', 1, '2024-01-01T00:00:00+00:00', 'graded')")
                     .c_str());
    sql_exec(db, ("INSERT INTO responses (attempt_id, question_id, response_json) VALUES (" + attempt +
                  ", 'q1', '\"a\"')")
                     .c_str());
    db.set_setting(QStringLiteral("child_passcode:") + QString::number(student_id), QStringLiteral("number:x"));
}

}  // namespace

// --- connection, schema, migrations -------------------------------------------

TEST(StorageSchema, NewFileInMissingFolderHasEveryTableAtTheLatestVersion)
{
    ilvor::testing::TempDataDir dir;
    // Neither deep nor deep/er exists yet, so opening has to create the folders as well as the
    // file.
    const QString path = dir.file(QStringLiteral("deep/er/ilvor.db"));
    Database db(path);
    EXPECT_EQ(db.path(), path);
    EXPECT_TRUE(QFileInfo::exists(path));

    // The last number is the place in the primary key, from 1, with 0 for a column outside it. The
    // id shows no NOT NULL because SQLite reports only a declared one, although an INTEGER PRIMARY
    // KEY cannot hold NULL.
    const std::vector<Column> students = {
        {"id", "INTEGER", false, "", 1},     {"name", "TEXT", true, "", 0},   {"grade", "INTEGER", true, "", 0},
        {"created_at", "TEXT", true, "", 0}, {"birthday", "TEXT", false, "", 0}, {"school", "TEXT", false, "", 0},
        {"class_section", "TEXT", false, "", 0}, {"avatar", "TEXT", false, "", 0}, {"colour", "TEXT", false, "", 0}};
    const std::vector<Column> papers = {
        {"paper_id", "TEXT", true, "", 1},      {"version", "INTEGER", true, "", 2},
        {"title", "TEXT", true, "", 0},         {"grade", "INTEGER", true, "", 0},
        {"subject", "TEXT", true, "", 0},       {"total_marks", "REAL", true, "", 0},
        {"origin", "TEXT", true, "", 0},        {"package_path", "TEXT", true, "", 0},
        {"installed_at", "TEXT", true, "", 0},  {"is_active", "INTEGER", true, "1", 0},
        {"created_for", "INTEGER", false, "", 0}};
    // A default is reported as the SQL text that was declared, so the text default of mode carries
    // its own quotes.
    const std::vector<Column> attempts = {
        {"id", "INTEGER", false, "", 1},          {"student_id", "INTEGER", true, "", 0},
        {"paper_id", "TEXT", true, "", 0},        {"paper_version", "INTEGER", true, "", 0},
        {"started_at", "TEXT", true, "", 0},      {"submitted_at", "TEXT", false, "", 0},
        {"status", "TEXT", true, "", 0},          {"score", "REAL", false, "", 0},
        {"max_score", "REAL", false, "", 0},      {"time_taken_s", "INTEGER", false, "", 0},
        {"mode", "TEXT", true, "'test'", 0}};
    const std::vector<Column> responses = {
        {"attempt_id", "INTEGER", true, "", 1}, {"question_id", "TEXT", true, "", 2},
        {"response_json", "TEXT", false, "", 0}, {"score", "REAL", false, "", 0},
        {"max_score", "REAL", false, "", 0},     {"grading_status", "TEXT", false, "", 0},
        {"feedback", "TEXT", false, "", 0},      {"grader_meta", "TEXT", false, "", 0},
        {"graded_at", "TEXT", false, "", 0}};
    const std::vector<Column> settings = {{"key", "TEXT", false, "", 1}, {"value", "TEXT", false, "", 0}};

    EXPECT_EQ(table_columns(db, "students"), students);
    EXPECT_EQ(table_columns(db, "papers"), papers);
    EXPECT_EQ(table_columns(db, "attempts"), attempts);
    EXPECT_EQ(table_columns(db, "responses"), responses);
    EXPECT_EQ(table_columns(db, "settings"), settings);
    EXPECT_EQ(sql_int(db, "SELECT COUNT(*) FROM sqlite_master WHERE type = 'table'"), 11);
    EXPECT_EQ(sql_int(db, "SELECT stale FROM counts_state"), 0);  // a new file's counts are up to date

    // NO ACTION means a child with attempts cannot be deleted by itself, so the attempts must go
    // first; deleting an attempt takes its answers with it through CASCADE.
    EXPECT_EQ(foreign_keys(db, "attempts"), (std::vector<ForeignKey>{{"student_id", "students", "id", "NO ACTION"}}));
    EXPECT_EQ(foreign_keys(db, "responses"), (std::vector<ForeignKey>{{"attempt_id", "attempts", "id", "CASCADE"}}));
    // With no foreign keys, a paper's created_for can still hold the id of a child who has been
    // deleted.
    EXPECT_TRUE(foreign_keys(db, "papers").empty());
    // The kept progress counts go with their attempt or child.
    EXPECT_EQ(foreign_keys(db, "attempt_counts"),
              (std::vector<ForeignKey>{{"attempt_id", "attempts", "id", "CASCADE"}}));
    EXPECT_EQ(foreign_keys(db, "area_counts"), (std::vector<ForeignKey>{{"student_id", "students", "id", "CASCADE"}}));
    EXPECT_EQ(foreign_keys(db, "day_counts"), (std::vector<ForeignKey>{{"student_id", "students", "id", "CASCADE"}}));
    EXPECT_EQ(foreign_keys(db, "subject_counts"),
              (std::vector<ForeignKey>{{"student_id", "students", "id", "CASCADE"}}));
    // Beside the indexes that the primary keys imply, one of attempts by paper version
    // (and start), two of each child's attempts (in order, and by version), one of those waiting for
    // marks, one of the attempts' totals by child and day, two of the days (by
    // last submission, and those not plain) and one of the papers in the order
    // the parent lists them.
    EXPECT_EQ(sql_text(db, "SELECT group_concat(name) FROM (SELECT name FROM sqlite_master WHERE type = 'index' "
                           "AND sql IS NOT NULL ORDER BY name)"),
              "attempt_counts_by_day,attempts_by_child,attempts_by_paper,attempts_versions_by_child,attempts_waiting,"
              "day_counts_by_last,"
              "day_counts_not_plain,papers_listed");

    // user_version and the WAL mode are stored in the file, but foreign_keys belongs to the
    // connection and is off unless SQLite is built otherwise, so it has to be turned on at every
    // opening.
    EXPECT_EQ(sql_int(db, "PRAGMA user_version"), storage::SCHEMA_VERSION);
    EXPECT_EQ(sql_text(db, "PRAGMA journal_mode"), "wal");
    EXPECT_EQ(sql_int(db, "PRAGMA foreign_keys"), 1);
}

TEST(StorageSchema, ReopeningRunsNoScript)
{
    ilvor::testing::TempDataDir dir;
    std::optional<QString> schema;
    {
        Database db = open_fresh(dir);
        db.add_student(QStringLiteral("Asha"), 2);
        // The joined CREATE statements of the whole schema serve as a fingerprint: a script that
        // ran again and changed a table or an index would change this text.
        schema = sql_text(db, "SELECT group_concat(sql, ';') FROM sqlite_master");
    }
    Database again = open_fresh(dir);
    EXPECT_EQ(sql_text(again, "SELECT group_concat(sql, ';') FROM sqlite_master"), schema);
    EXPECT_EQ(sql_int(again, "PRAGMA user_version"), storage::SCHEMA_VERSION);
    EXPECT_EQ(again.list_students().size(), 1u);
}

TEST(StorageSchema, Version1FileIsMigratedKeepingItsRows)
{
    ilvor::testing::TempDataDir dir;
    const QString path = dir.file(QStringLiteral("ilvor.db"));
    make_version_1_file(path);

    Database db(path);
    EXPECT_EQ(sql_int(db, "PRAGMA user_version"), storage::SCHEMA_VERSION);
    const auto asha = db.get_student(1);
    ASSERT_TRUE(asha);
    EXPECT_EQ(*asha, (Student{1, "Asha", 3, {}, {}, {}, {}, {}}));
    EXPECT_EQ(sql_int(db, "SELECT created_for IS NULL FROM papers"), 1);
    // The old attempt was stored without a mode and takes the default, which brings its ten
    // columns to eleven.
    EXPECT_EQ(sql_text(db, "SELECT mode FROM attempts WHERE id = 1"), "test");
    EXPECT_EQ(table_columns(db, "attempts").size(), 11u);
}

TEST(StorageSchema, FailingScriptIsRolledBackAndReported)
{
    ilvor::testing::TempDataDir dir;
    const QString path = dir.file(QStringLiteral("ilvor.db"));
    make_version_1_file(path);
    {
        // A column that the second script adds is already there, so that script fails
        // half-way through.
        sqlite::Connection conn(path, SQLITE_OPEN_READWRITE);
        // avatar belongs to a later version, so adding it again fails as a duplicate column; the
        // version number stays 1, so the next opening still runs the scripts.
        conn.exec("ALTER TABLE students ADD COLUMN avatar TEXT");
    }
    EXPECT_THROW(Database{path}, SqliteError);

    sqlite::Connection conn(path, SQLITE_OPEN_READWRITE);
    sqlite::Statement version(conn, "PRAGMA user_version");
    ASSERT_TRUE(version.step());
    // SQLite undoes schema changes with a transaction too, so both the columns the script had
    // added and the version number must be back where they were.
    EXPECT_EQ(version.get_int(0), 1);
    sqlite::Statement columns(conn, "SELECT COUNT(*) FROM pragma_table_info('students')");
    ASSERT_TRUE(columns.step());
    EXPECT_EQ(columns.get_int(0), 5);  // the four first columns and the one added by hand
}

// A file of a newer program is refused before anything is written to it: not
// even the write-ahead journal is turned on.
TEST(StorageSchema, NewerFileIsRefusedAndLeftAsItIs)
{
    ilvor::testing::TempDataDir dir;
    const QString path = dir.file(QStringLiteral("ilvor.db"));
    {
        sqlite::Connection conn(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
        conn.exec(("CREATE TABLE future (x); PRAGMA user_version = " + std::to_string(storage::SCHEMA_VERSION + 1)).c_str());
    }
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The bytes are read after the connection has closed and before Database touches the path, so
    // a later difference can only come from the refused opening.
    const QByteArray before = file.readAll();
    file.close();
    try {
        Database db(path);
        ADD_FAILURE() << "opened";
    } catch (const storage::NewerDatabaseError& error) {
        EXPECT_EQ(error.version(), storage::SCHEMA_VERSION + 1);
    }
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Turning on the write-ahead journal would change two version bytes in the file's header, so
    // comparing the whole contents catches that as well as a table written.
    EXPECT_EQ(file.readAll(), before);
}

TEST(StorageSchema, NegativeVersionCountsAsNew)
{
    // user_version is a signed number that other tools can set below zero; such a
    // file is treated as one that no script has reached yet.
    ilvor::testing::TempDataDir dir;
    const QString path = dir.file(QStringLiteral("ilvor.db"));
    {
        sqlite::Connection conn(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
        conn.exec("PRAGMA user_version = -1");
    }
    Database db(path);
    EXPECT_EQ(sql_int(db, "PRAGMA user_version"), storage::SCHEMA_VERSION);
    EXPECT_EQ(table_columns(db, "attempts").size(), 11u);
}

TEST(StorageSchema, PathIsAFileNameNeverAUri)
{
    // SQLite may be built to read names beginning "file:" as URIs; a relative path of
    // that form still names the file itself, for the database and for a backup.
    ilvor::testing::TempDataDir dir;
    // The working folder belongs to the whole process, so it is put back in a destructor; that
    // also runs when an ASSERT leaves the test early.
    struct WorkingFolder {
        QString previous = QDir::currentPath();
        ~WorkingFolder() { QDir::setCurrent(previous); }
    } restore;
    QTemporaryDir usb;  // a backup is saved outside the data folder
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    {
        // Taken as a URI, mode=memory would open a database in memory and leave no file. Taken as
        // a name, the text with its question mark is simply the file name.
        Database db(QStringLiteral("file:family.db?mode=memory"));
        db.add_student(QStringLiteral("Asha"), 2);
        // The folder changes while the database is open, so the backup's relative name is resolved
        // against the new folder, and the database opened by a relative name must go on working.
        ASSERT_TRUE(QDir::setCurrent(usb.path()));
        db.backup_to(QStringLiteral("file:copy.ilvorbackup?mode=memory"));
    }
    EXPECT_EQ(Database::check_backup(QStringLiteral("file:copy.ilvorbackup?mode=memory")), 1);
    EXPECT_TRUE(QFileInfo::exists(dir.file(QStringLiteral("file:family.db?mode=memory"))));
    EXPECT_EQ(Database::check_backup(usb.filePath(QStringLiteral("file:copy.ilvorbackup?mode=memory"))), 1);
}

TEST(StorageSchema, UnusablePathsAreRefused)
{
    ilvor::testing::TempDataDir dir;
    const QString text_file = dir.file(QStringLiteral("notes.db"));
    {
        QFile file(text_file);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // 4096 letters x do not begin with SQLite's file header, so the file is found not to be a
        // database.
        file.write(QByteArray(4096, 'x'));
    }
    EXPECT_THROW(Database{text_file}, SqliteError);
    // A regular file where the folder should be.
    EXPECT_THROW(Database{text_file + QStringLiteral("/sub/ilvor.db")}, FileError);
}

// Storage names the kind of each failure it raises, so that the rest of the
// program reads the kind, never SQLite's codes.
TEST(StorageSchema, EachFailureNamesItsKind)
{
    using Kind = SqliteError::Kind;
    ilvor::testing::TempDataDir dir;
    const QString text_file = dir.file(QStringLiteral("notes.db"));
    {
        QFile file(text_file);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(4096, 'x'));
    }
    // A database whose second page (its table's) was written over.
    const QString damaged = dir.file(QStringLiteral("damaged.db"));
    {
        sqlite::Connection conn(damaged, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
        // Page 1 holds the header and the schema, and the table's root is page 2. A row of 3000
        // random bytes still fits in one page of 4096, so reading x has to go through page 2.
        conn.exec("PRAGMA page_size = 4096; CREATE TABLE t (x); INSERT INTO t VALUES (randomblob(3000));");
    }
    {
        QFile file(damaged);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        // Offset 4096 is the start of page 2. Page 1 stays whole, so opening the file and
        // preparing the query succeed and the damage shows only when a row is read.
        ASSERT_TRUE(file.seek(4096));
        file.write(QByteArray(4096, '\xff'));
    }
    const QString family = dir.file(QStringLiteral("family.db"));
    // Several cases below share this file, so it is made once with the full schema and closed,
    // leaving no connection that could hold a lock.
    Database{family}.close();

    struct Case {
        const char* name;
        std::function<void()> fail;
        Kind kind;
    };
    const Case cases[] = {
        {"not a database", [&] { Database{text_file}; }, Kind::damaged},
        {"a damaged page",
         [&] {
             sqlite::Connection conn(damaged, SQLITE_OPEN_READWRITE);
             sqlite::Statement read(conn, "SELECT x FROM t");
             read.step();
         },
         Kind::damaged},
        {"no room left: the file may not grow",
         [&] {
             sqlite::Connection conn(family, SQLITE_OPEN_READWRITE);
             // SQLite does not set the limit below the file's present size, so a limit of 1 means
             // no further page, and the new table needs one.
             conn.exec("PRAGMA max_page_count = 1; CREATE TABLE more (x)");
         },
         Kind::full},
        {"a file opened only to be read",
         [&] { sqlite::Connection(family, SQLITE_OPEN_READONLY).exec("CREATE TABLE more (x)"); }, Kind::read_only},
        {"a folder that is not there",
         [&] { sqlite::Connection(dir.file(QStringLiteral("gone/family.db")), SQLITE_OPEN_READWRITE); },
         Kind::cannot_open},
        {"written while another holds it",
         [&] {
             // holder must stay alive while the second connection writes, because its transaction
             // is what blocks that write; its end with the block frees the file again.
             sqlite::Connection holder(family, SQLITE_OPEN_READWRITE);
             holder.exec("BEGIN EXCLUSIVE");
             sqlite::Connection(family, SQLITE_OPEN_READWRITE).exec("CREATE TABLE more (x)");
         },
         Kind::busy},
        {"a rule broken",
         [&] {
             // The table is temporary, so the case leaves nothing in the file; the NULL breaks NOT
             // NULL, a failure with no kind of its own.
             sqlite::Connection(family, SQLITE_OPEN_READWRITE)
                 .exec("CREATE TEMP TABLE rule (x NOT NULL); INSERT INTO rule VALUES (NULL)");
         },
         Kind::other},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            c.fail();
            // ADD_FAILURE records the miss and goes on, so one case without an exception does not
            // hide the ones after it.
            ADD_FAILURE() << "no failure";
        } catch (const SqliteError& error) {
            EXPECT_EQ(error.kind(), c.kind) << error.what();
        }
    }
}

TEST(StorageSchema, ForeignKeysAreEnforced)
{
    ilvor::testing::TempDataDir dir;
    Database db = open_fresh(dir);
    const auto child = db.add_student(QStringLiteral("Asha"), 2);
    give_results(db, child.id, 1);
    sql_exec(db, "INSERT INTO papers (paper_id, version, title, grade, subject, total_marks, origin, package_path, "
                 "installed_at) VALUES ('p', 1, 'P', 2, 'english', 5, 'sample', 'x', 'now')");

    try {
        sql_exec(db, "DELETE FROM students");
        FAIL() << "a child with attempts was deleted";
    } catch (const SqliteError& e) {
        // The extended code is compared, so another broken constraint does not pass for the
        // foreign key.
        EXPECT_EQ(e.code(), SQLITE_CONSTRAINT_FOREIGNKEY);
    }
    EXPECT_EQ(sql_int(db, "SELECT COUNT(*) FROM students"), 1);
    EXPECT_THROW(sql_exec(db, "INSERT INTO attempts (student_id, paper_id, paper_version, started_at, status) "
                              "VALUES (99, 'p', 1, 'now', 'in_progress')"),
                 SqliteError);

    // Attempts do not refer to papers by foreign key, so a child's history outlives the paper it
    // was made on; answers do refer to attempts and go with them.
    sql_exec(db, "DELETE FROM papers");
    EXPECT_EQ(sql_int(db, "SELECT COUNT(*) FROM attempts"), 1);
    sql_exec(db, "DELETE FROM attempts");
    EXPECT_EQ(sql_int(db, "SELECT COUNT(*) FROM responses"), 0);
}

TEST(StorageSchema, TimestampsAreUtcTruncatedToTheSecond)
{
    ilvor::testing::TempDataDir dir;
    Database db = open_fresh(dir);
    // 19:37:09.999 at +05:30 is 14:07:09.999 UTC.
    const QDateTime moment(QDate(2024, 3, 5), QTime(19, 37, 9, 999), Qt::OffsetFromUTC, 5 * 3600 + 1800);
    clock::FixedClock fixed(moment);
    // The 999 milliseconds are cut off, not rounded up to 10 seconds, and the offset is written
    // out as +00:00.
    EXPECT_EQ(storage::detail::now(), "2024-03-05T14:07:09+00:00");
    db.add_student(QStringLiteral("Asha"), 2);
    EXPECT_EQ(sql_text(db, "SELECT created_at FROM students"), "2024-03-05T14:07:09+00:00");
}

TEST(StorageSchema, ClosedDatabaseRefusesEveryOperation)
{
    ilvor::testing::TempDataDir dir;
    Database db = open_fresh(dir);
    db.add_student(QStringLiteral("Asha"), 2);
    db.close();
    db.close();
    EXPECT_FALSE(db.is_open());
    EXPECT_THROW(ilvor::testing::DatabasePeek(db).statement("SELECT 1"), SqliteError);
    EXPECT_THROW(db.list_students(), SqliteError);
    // On an open database, asking with no id simply gives none, so this shows that the closed
    // state is noticed before that answer is given.
    EXPECT_THROW(db.get_student(std::nullopt), SqliteError);
    EXPECT_THROW(db.add_student(QStringLiteral("Bo"), 1), SqliteError);
    EXPECT_THROW(db.get_setting(QStringLiteral("k")), SqliteError);
    EXPECT_THROW(db.set_setting(QStringLiteral("k"), QStringLiteral("v")), SqliteError);

    // Everything written before closing is in the file.
    Database again = open_fresh(dir);
    EXPECT_EQ(again.list_students().size(), 1u);
}

// --- children ---------------------------------------------------------------

TEST(StorageChildren, AddTrimsTheNameAndReadsTheChildBack)
{
    ilvor::testing::TempDataDir dir;
    Database db = open_fresh(dir);
    const Student ann = db.add_student(QStringLiteral("  Ann  "), 2);
    EXPECT_EQ(ann, (Student{ann.id, "Ann", 2, {}, {}, {}, {}, {}}));
    EXPECT_EQ(db.get_student(ann.id), ann);

    // An empty text and a null both store NULL, but a single space is kept: profile fields are not
    // trimmed as the name is.
    const Student bo = db.add_student(QStringLiteral("Bo"), 4,
                                      {{"school", ""}, {"class_section", " "}, {"colour", "#ff0000"},
                                       {"birthday", "2016-05-01"}, {"avatar", std::nullopt}});
    EXPECT_EQ(bo, (Student{bo.id, "Bo", 4, "2016-05-01", std::nullopt, " ", std::nullopt, "#ff0000"}));
    // Asked of the row itself, since reading through get_student could hide an empty text stored
    // in place of NULL.
    EXPECT_EQ(sql_int(db, "SELECT school IS NULL FROM students WHERE name = 'Bo'"), 1);
}

TEST(StorageChildren, BlankNamesAreRefused)
{
    ilvor::testing::TempDataDir dir;
    Database db = open_fresh(dir);
    const Student ann = db.add_student(QStringLiteral("Ann"), 2);
    // The last name is a tab, a non-breaking space and a line feed, so blank covers Unicode white
    // space and not just the plain space.
    for (const QString& blank : {QString(), QStringLiteral("   "), QStringLiteral("\t\u00a0\n")}) {
        try {
            db.add_student(blank, 2);
            FAIL() << "blank name added";
        } catch (const ValueError& e) {
            EXPECT_EQ(e.message(), "Name is required");
        }
        // The id is a real one, so only the blank name can cause the refusal; the list below shows
        // that Ann's grade is still 2 and not 3.
        EXPECT_THROW(db.update_student(ann.id, blank, 3), ValueError);
    }
    EXPECT_EQ(db.list_students(), std::vector<Student>{ann});
}

TEST(StorageChildren, UpdatesChangeOnlyWhatIsGiven)
{
    ilvor::testing::TempDataDir dir;
    Database db = open_fresh(dir);
    const Student ann = db.add_student(QStringLiteral("Ann"), 2, {{"school", "Hill"}, {"colour", "blue"}});

    // Name and grade are set from the arguments, while a profile field is touched only when it is
    // in the list: school and colour stay.
    db.update_student(ann.id, QStringLiteral(" Anna "), 3);
    EXPECT_EQ(db.get_student(ann.id), (Student{ann.id, "Anna", 3, {}, "Hill", {}, {}, "blue"}));

    // An empty text clears a field, as a null does in update_profile below, whereas leaving the
    // field out keeps it.
    db.update_student(ann.id, QStringLiteral("Anna"), 3, {{"colour", ""}, {"avatar", "animal:cat"}});
    EXPECT_EQ(db.get_student(ann.id), (Student{ann.id, "Anna", 3, {}, "Hill", {}, "animal:cat", {}}));

    db.update_profile(ann.id, {{"school", std::nullopt}});
    EXPECT_EQ(db.get_student(ann.id)->school, std::nullopt);

    // An id with no row changes nothing and raises nothing.
    db.update_student(999, QStringLiteral("Ghost"), 1, {{"school", "x"}});
    db.update_profile(999, {{"school", "x"}});
    EXPECT_EQ(db.list_students().size(), 1u);
}

TEST(StorageChildren, UnknownProfileFieldsAreRefusedBeforeAnyChange)
{
    ilvor::testing::TempDataDir dir;
    Database db = open_fresh(dir);
    const Student ann = db.add_student(QStringLiteral("Ann"), 2, {{"school", "Hill"}});
    try {
        // school is a known field, yet it must not be saved: the names are checked as a whole
        // before the write.
        db.update_profile(ann.id, {{"school", "Dale"}, {"nickname", "Annie"}});
        FAIL() << "unknown field accepted";
    } catch (const ValueError& e) {
        EXPECT_EQ(e.message(), "Unknown profile fields: {'nickname'}");
    }
    EXPECT_EQ(db.get_student(ann.id)->school, "Hill");

    // A field name can never reach the SQL text.
    EXPECT_THROW(db.update_profile(ann.id, {{"name = 'x', school", "y"}}), ValueError);
    EXPECT_EQ(db.get_student(ann.id)->name, "Ann");

    // Adding and editing look at the profile fields before anything is stored.
    EXPECT_THROW(db.add_student(QStringLiteral("Bo"), 1, {{"nickname", "B"}, {"shoe", "3"}}), ValueError);
    EXPECT_THROW(db.update_student(ann.id, QStringLiteral("Annie"), 3, {{"nickname", "B"}}), ValueError);
    EXPECT_EQ(db.list_students(), (std::vector<Student>{Student{ann.id, "Ann", 2, {}, "Hill", {}, {}, {}}}));
}

TEST(StorageChildren, AChildAndTheirProfileAreStoredTogetherOrNotAtAll)
{
    ilvor::testing::TempDataDir dir;
    Database db = open_fresh(dir);
    const Student ann = db.add_student(QStringLiteral("Ann"), 2, {{"school", "Hill"}});
    // The child's row is written, then the profile's write fails.
    sql_exec(db, "CREATE TRIGGER full_disk BEFORE UPDATE OF school ON students "
                 "BEGIN SELECT RAISE(ABORT, 'disk is full'); END");
    // The trigger fires when an UPDATE sets school, so the insert of Bo succeeds and has to be
    // rolled back with the failed profile.
    EXPECT_THROW(db.add_student(QStringLiteral("Bo"), 1, {{"school", "Dale"}}), SqliteError);
    EXPECT_THROW(db.update_student(ann.id, QStringLiteral("Annie"), 3, {{"school", "Dale"}}), SqliteError);
    EXPECT_EQ(db.list_students(), (std::vector<Student>{Student{ann.id, "Ann", 2, {}, "Hill", {}, {}, {}}}));

    // Once the write works again, adding stores exactly one child.
    sql_exec(db, "DROP TRIGGER full_disk");
    const Student bo = db.add_student(QStringLiteral("Bo"), 1, {{"school", "Dale"}});
    EXPECT_EQ(bo, (Student{bo.id, "Bo", 1, {}, "Dale", {}, {}, {}}));
    EXPECT_EQ(db.list_students().size(), 2u);
}

TEST(StorageChildren, ListIsInNameOrderIgnoringAsciiCase)
{
    ilvor::testing::TempDataDir dir;
    Database db = open_fresh(dir);
    for (const char* name : {"carl", "Bella", "adam"}) db.add_student(QString::fromUtf8(name), 1);
    QStringList names;
    for (const Student& s : db.list_students()) names << s.name;
    // By plain byte order Bella would come first, since capitals sort before small letters.
    EXPECT_EQ(names, QStringList({"adam", "Bella", "carl"}));
}

TEST(StorageChildren, DeleteRemovesTheChildWithAllResults)
{
    ilvor::testing::TempDataDir dir;
    Database db = open_fresh(dir);
    const Student ann = db.add_student(QStringLiteral("Ann"), 2);
    const Student bo = db.add_student(QStringLiteral("Bo"), 2);
    give_results(db, ann.id, 1);
    give_results(db, bo.id, 2);
    sql_exec(db, ("INSERT INTO papers (paper_id, version, title, grade, subject, total_marks, origin, package_path, "
                  "installed_at, created_for) VALUES ('made', 1, 'T', 2, 'english', 5, 'generated', 'x', 'now', " +
                  QString::number(ann.id).toStdString() + ")")
                     .c_str());

    // A removal whose last step fails keeps the child with every result.
    sql_exec(db, "CREATE TRIGGER full_disk BEFORE DELETE ON settings BEGIN SELECT RAISE(ABORT, 'disk is full'); END");
    // The trigger blocks the removal of the passcode row, when the attempts and answers are
    // already gone within the transaction, so both counts of 2 prove the rollback.
    EXPECT_THROW(db.delete_student(ann.id), SqliteError);
    EXPECT_EQ(db.get_student(ann.id), ann);
    EXPECT_EQ(sql_int(db, "SELECT COUNT(*) FROM attempts"), 2);
    EXPECT_EQ(sql_int(db, "SELECT COUNT(*) FROM responses"), 2);
    sql_exec(db, "DROP TRIGGER full_disk");

    db.delete_student(ann.id);
    EXPECT_EQ(db.get_student(ann.id), std::nullopt);
    EXPECT_EQ(sql_int(db, "SELECT COUNT(*) FROM attempts"), 1);
    EXPECT_EQ(sql_int(db, "SELECT COUNT(*) FROM responses WHERE attempt_id = 2"), 1);
    EXPECT_EQ(sql_int(db, "SELECT COUNT(*) FROM responses"), 1);
    EXPECT_EQ(db.get_setting(QStringLiteral("child_passcode:%1").arg(ann.id)), std::nullopt);
    EXPECT_TRUE(db.get_setting(QStringLiteral("child_passcode:%1").arg(bo.id)));
    EXPECT_EQ(sql_int(db, "SELECT created_for FROM papers"), ann.id);

    db.delete_student(999);  // no such child: nothing happens
    EXPECT_EQ(db.list_students(), std::vector<Student>{bo});
}

// Removing a child costs the child's own rows: each answer is deleted, not
// first noted for the kept counts (which go with the child), and the rest of
// the family's history costs nothing. The kept counts of those who stay are
// untouched.
TEST(StorageChildren, RemovingAChildCostsItsOwnRowsOnly)
{
    constexpr int ANSWERS = 5;
    struct Removed {
        long long steps;
        long long answers;
    };
    // Builds a new database with two children, deletes one and returns the steps counted and the
    // number of answers deleted. The two test counts vary apart, so the cost of one child's
    // history can be told from the other's. Both must be at least 1, as the recursion starts with
    // one row.
    const auto remove = [](int tests, int sibling_tests) {
        ilvor::testing::TempDataDir dir;
        Database db = open_fresh(dir);
        const qint64 child = db.add_student(QStringLiteral("Ann"), 2).id;
        const qint64 sibling = db.add_student(QStringLiteral("Bo"), 2).id;
        for (const auto& [who, count] : {std::pair{child, tests}, std::pair{sibling, sibling_tests}}) {
            const std::string n = std::to_string(count), id = std::to_string(who);
            // The recursion counts i from 0 to count - 1, one attempt for each: with 12 the start
            // times run hourly from 00:00 to 11:00 on 1 January, the papers go round p0, p1, p2
            // and the scores 0 to 5.
            sql_exec(db, ("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i + 1 < " + n +
                          ") INSERT INTO attempts (student_id, paper_id, paper_version, started_at, submitted_at, "
                          "status, score, max_score, time_taken_s) SELECT " + id +
                          ", 'p' || (i % 3), 1, strftime('%Y-%m-%dT%H:%M:%S+00:00', '2024-01-01', '+' || i || "
                          "' hours'), '2024-06-01T00:00:00+00:00', 'graded', i % 6, 5, 60 FROM n")
                             .c_str());
        }
        // Joining the attempts of both children with j = 0 to 4 gives five answers to an attempt:
        // 12 and 12 tests make 120 rows, marked 0 and 1 in turn.
        sql_exec(db, ("WITH RECURSIVE q(j) AS (SELECT 0 UNION ALL SELECT j + 1 FROM q WHERE j + 1 < " +
                      std::to_string(ANSWERS) +
                      ") INSERT INTO responses (attempt_id, question_id, response_json, score, max_score, "
                      "grading_status) SELECT a.id, 'q' || j, '\"a\"', (a.id + j) % 2, 1, 'auto' FROM attempts a, q")
                         .c_str());
        // The rows went in by plain SQL, so the kept counts are built here, before the measured
        // delete has to remove them.
        db.recount_progress();
        const long long kept = sql_int(db, "SELECT COUNT(*) FROM day_counts") + sql_int(db, "SELECT COUNT(*) FROM area_counts");
        const long long sibling_kept =
            sql_int(db, ("SELECT (SELECT COUNT(*) FROM day_counts WHERE student_id = " + std::to_string(sibling) +
                         ") + (SELECT COUNT(*) FROM area_counts WHERE student_id = " + std::to_string(sibling) + ")")
                            .c_str());
        EXPECT_GT(kept, sibling_kept);
        // Only the delete is measured, and in steps and not in time, so the result does not hang
        // on the machine's speed.
        const long long steps = ilvor::testing::DatabasePeek(db).steps_of([&] { db.delete_student(child); });

        // The sibling keeps every test, answer and kept count, and the counts
        // stay kept: a later change of the sibling's tests is counted.
        EXPECT_EQ(db.count_attempts(sibling), sibling_tests);
        EXPECT_EQ(sql_int(db, "SELECT COUNT(*) FROM responses"), qint64(sibling_tests) * ANSWERS);
        EXPECT_EQ(sql_int(db, "SELECT COUNT(*) FROM day_counts") + sql_int(db, "SELECT COUNT(*) FROM area_counts"),
                  sibling_kept);
        EXPECT_EQ(sql_int(db, "SELECT COUNT(*) FROM attempt_counts"), sibling_tests);
        db.delete_attempt(db.list_attempts(sibling).front().id);
        EXPECT_EQ(db.count_attempts(sibling), sibling_tests - 1);
        return Removed{steps, qint64(tests) * ANSWERS};
    };
    // The sibling's history grows twentyfold, from 12 to 240 tests, and the steps must be exactly
    // equal: a scan of a whole table would show here.
    const Removed few = remove(12, 12);
    EXPECT_EQ(remove(12, 240).steps, few.steps);
    // Each further answer of the child's costs its delete (its row and its key,
    // and the mark that the counts may lag) and a fifth of its test's: some
    // fifty steps, where noting each for the counts first cost three times as
    // many.
    const Removed many = remove(240, 12);
    // The difference of two runs cancels the fixed cost of a delete. Ann's answers are 240 * 5 =
    // 1200 and 12 * 5 = 60, so the added steps are divided by 1140.
    const double per_answer = double(many.steps - few.steps) / double(many.answers - few.answers);
    EXPECT_GT(per_answer, 0);
    EXPECT_LT(per_answer, 80) << "steps: " << few.steps << " and " << many.steps;
}

TEST(StorageChildren, LookupsOfMissingChildrenGiveNone)
{
    ilvor::testing::TempDataDir dir;
    Database db = open_fresh(dir);
    EXPECT_EQ(db.get_student(1), std::nullopt);
    EXPECT_EQ(db.get_student(std::nullopt), std::nullopt);
}

TEST(StorageChildren, LargestIdIsGivenAgainAfterItsChildIsDeleted)
{
    ilvor::testing::TempDataDir dir;
    Database db = open_fresh(dir);
    db.add_student(QStringLiteral("Ann"), 1);
    const Student bo = db.add_student(QStringLiteral("Bo"), 1);
    db.delete_student(bo.id);
    // SQLite gives a new row the largest id plus one, so Bo's id 2 comes free and goes to Cy.
    // delete_student therefore has to remove the passcode row, which is keyed by id, or Cy would
    // inherit it.
    EXPECT_EQ(db.add_student(QStringLiteral("Cy"), 1).id, bo.id);
}
