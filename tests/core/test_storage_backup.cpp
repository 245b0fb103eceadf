// Backups: a complete copy of the open database, and the check of a chosen file.
#include "core/storage/backup_bounds.h"
#include "core/storage/backup_error.h"
#include "core/marking/grading.h"
#include "core/papers/paper.h"
#include "core/storage/storage.h"
#include "support/paper_file.h"
#include "support/package_builder.h"
#include "support/storage_sql.h"
#include "support/temp_data_dir.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <map>
#include <string_view>
#include "support/qt_printers.h"

using namespace ilvor;
using ilvor::storage::Database;

namespace {

const QString NOT_A_BACKUP = QStringLiteral("This is not an Ilvor Prax backup file.");

void write_file(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// The family's database in the folder "data"; backups are saved beside that folder.
struct StorageBackup : ::testing::Test {
    ilvor::testing::TempDataDir dir;
    Database db{dir.file(QStringLiteral("data/ilvor.db"))};
};

}  // namespace

TEST_F(StorageBackup, BackupIsACompleteCopy)
{
    db.add_student(QStringLiteral("Asha"), 2, {{"school", "Hill"}});
    db.add_student(QStringLiteral("Bo"), 4);
    db.set_setting(QStringLiteral("parent_pin_hash"), QStringLiteral("scrypt$x$y"));
    const QString path = dir.file(QStringLiteral("family.ilvorbackup"));

    db.backup_to(path);
    EXPECT_EQ(Database::check_backup(path), 2);
    // One self-contained file: checking it leaves no journal files beside it.
    EXPECT_FALSE(QFileInfo::exists(path + QStringLiteral("-wal")));
    EXPECT_FALSE(QFileInfo::exists(path + QStringLiteral("-shm")));

    Database copy(dir.file(QStringLiteral("family.ilvorbackup")));
    EXPECT_EQ(copy.list_students(), db.list_students());
    EXPECT_EQ(copy.get_setting(QStringLiteral("parent_pin_hash")), "scrypt$x$y");
    EXPECT_EQ(ilvor::testing::sql_int(copy, "PRAGMA user_version"), storage::SCHEMA_VERSION);
}

TEST_F(StorageBackup, BackupReplacesAnEarlierBackup)
{
    const QString path = dir.file(QStringLiteral("family.ilvorbackup"));
    db.backup_to(path);
    EXPECT_EQ(Database::check_backup(path), 0);
    db.add_student(QStringLiteral("Asha"), 2);
    db.backup_to(path);
    EXPECT_EQ(Database::check_backup(path), 1);
}

// A backup is written beside its target and renamed over it when complete:
// whatever was there is replaced whole, and a backup that fails leaves the
// target as it was and nothing half-written beside it.
TEST_F(StorageBackup, BackupReplacesTheTargetWholeOrNotAtAll)
{
    db.add_student(QStringLiteral("Asha"), 2);
    const QString notes = dir.file(QStringLiteral("notes.txt"));
    write_file(notes, QByteArray(2048, 'n'));
    db.backup_to(notes);
    EXPECT_EQ(Database::check_backup(notes), 1);

    const QString taken = dir.file(QStringLiteral("taken.ilvorbackup"));
    ASSERT_TRUE(QDir().mkpath(taken + QStringLiteral("/inside")));  // a folder cannot be replaced by a file
    const QStringList before = QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    EXPECT_THROW(db.backup_to(taken), storage::BackupError);
    EXPECT_TRUE(QFileInfo::exists(taken + QStringLiteral("/inside")));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), before);

    EXPECT_THROW(db.backup_to(dir.file(QStringLiteral("no such folder/family.ilvorbackup"))), storage::BackupError);
}

// Every file of the data folder, with its bytes.
std::map<QString, QByteArray> files_in(const QString& folder)
{
    std::map<QString, QByteArray> files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        files[file.fileName()] = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)");
    }
    return files;
}

// The family's own files are never a backup's target, however the place is
// named: the refusal says why and where to save instead, and nothing in the
// data folder changes.
TEST_F(StorageBackup, BackupIsNeverSavedInsideTheDataFolder)
{
    db.add_student(QStringLiteral("Asha"), 2);
    const QString data = dir.file(QStringLiteral("data"));
    write_file(data + QStringLiteral("/ilvor.lock"), "4242\nilvor\nhome-pc\n");
    ASSERT_TRUE(QDir().mkpath(data + QStringLiteral("/papers/sums")));
    ASSERT_TRUE(QFile::link(data, dir.file(QStringLiteral("alias"))));  // another name of the folder
    ASSERT_TRUE(QFile::link(data + QStringLiteral("/ilvor.db"), dir.file(QStringLiteral("shortcut.ilvorbackup"))));
    ASSERT_TRUE(QFileInfo::exists(data + QStringLiteral("/ilvor.db-wal")));
    const char* const targets[] = {
        "data/ilvor.db",        "data/ilvor.db-wal",       "data/ilvor.db-shm",
        "data/ilvor.lock",      "data/new.ilvorbackup",    "data/papers/sums/new.ilvorbackup",
        "data",                 "data/../data/ilvor.db",   "data/no such folder/new.ilvorbackup",
        "alias/ilvor.db",       "alias/new.ilvorbackup",   "shortcut.ilvorbackup",
    };
    const std::map<QString, QByteArray> before = files_in(data);
    for (const char* target : targets) {
        SCOPED_TRACE(target);
        try {
            db.backup_to(dir.file(QString::fromLatin1(target)));
            ADD_FAILURE() << "saved";
        } catch (const storage::BackupError& refused) {
            const QString words = refused.message();
            EXPECT_TRUE(words.startsWith(QStringLiteral("A backup cannot be saved in the Ilvor Prax data folder: it "
                                                        "would be written over the family's own files there")))
                << words.toStdString();
            EXPECT_TRUE(words.contains(QStringLiteral("\n\nData folder: ") + QDir::toNativeSeparators(data)));
            EXPECT_TRUE(words.contains(QStringLiteral("Nothing was saved. Choose a place outside this folder")));
        }
        EXPECT_EQ(files_in(data), before);
    }
    db.add_student(QStringLiteral("Bo"), 3);  // the database works on
    EXPECT_EQ(db.list_students().size(), 2u);
}

// A backup that cannot be written is told with its reason and what to do;
// nothing is left where it was to be saved.
TEST_F(StorageBackup, BackupThatCannotBeWrittenIsToldWhy)
{
    struct Case {
        const char* name;
        const char* target;
        std::function<void()> make;
        QString reason;
        QString to_do;
    };
    const std::vector<Case> cases = {
        {"folder gone", "usb/family.ilvorbackup", [] {}, QStringLiteral("its folder no longer exists"),
         QStringLiteral("Choose another folder")},
        {"read-only folder", "locked/family.ilvorbackup",
         [&] {
             ASSERT_TRUE(QDir().mkpath(dir.file(QStringLiteral("locked"))));
             ASSERT_TRUE(QFile::setPermissions(dir.file(QStringLiteral("locked")), QFile::ReadOwner | QFile::ExeOwner));
         },
         QStringLiteral("Ilvor Prax may not write in its folder"), QStringLiteral("Choose a folder you can write to")},
        {"a folder in the way", "taken/family.ilvorbackup",
         [&] { ASSERT_TRUE(QDir().mkpath(dir.file(QStringLiteral("taken/family.ilvorbackup/inside")))); },
         QStringLiteral("Cannot replace"), QStringLiteral("Choose another place")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Permissions do not stop the superuser: there is no read-only folder to meet.
        if (std::string_view(c.name) == "read-only folder" && ::geteuid() == 0) continue;
        c.make();
        const QString target = dir.file(QString::fromLatin1(c.target));
        const QString folder = QFileInfo(target).absolutePath();
        const std::map<QString, QByteArray> before = files_in(folder);
        try {
            db.backup_to(target);
            ADD_FAILURE() << "saved";
        } catch (const storage::BackupError& refused) {
            const QString words = refused.message();
            EXPECT_TRUE(words.startsWith(QStringLiteral("The backup could not be saved: ") + c.reason))
                << words.toStdString();
            EXPECT_TRUE(words.contains(QStringLiteral("\n\nBackup file: ") + QDir::toNativeSeparators(target)));
            EXPECT_TRUE(words.contains(QStringLiteral("\n\nNothing was saved. ") + c.to_do)) << words.toStdString();
            EXPECT_THROW(std::rethrow_if_nested(refused), Error);  // the system's own error goes along
        }
        EXPECT_EQ(files_in(folder), before);
        EXPECT_FALSE(QFileInfo::exists(dir.file(QStringLiteral("usb"))));
    }
    QFile::setPermissions(dir.file(QStringLiteral("locked")), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

TEST_F(StorageBackup, UnusableFilesAreRefusedWithOneMessage)
{
    const QString missing = dir.file(QStringLiteral("missing.ilvorbackup"));
    const QString empty = dir.file(QStringLiteral("empty.ilvorbackup"));
    const QString text = dir.file(QStringLiteral("text.ilvorbackup"));
    const QString other = dir.file(QStringLiteral("other.ilvorbackup"));
    write_file(empty, {});
    write_file(text, QByteArray("just some words\n").repeated(200));
    {
        sqlite::Connection conn(other, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
        conn.exec("CREATE TABLE pupils (id INTEGER PRIMARY KEY)");
    }
    for (const QString& path : {missing, empty, text, other}) {
        try {
            Database::check_backup(path);
            FAIL() << "accepted " << path.toStdString();
        } catch (const ValueError& e) {
            EXPECT_EQ(e.message(), NOT_A_BACKUP);
            // SQLite's own error (no file, no database), or the reason of the refusal
            // (an empty database, another program's), travels along as the cause.
            if (path == missing)
                EXPECT_THROW(std::rethrow_if_nested(e), FileError);
            else if (path == text)
                EXPECT_THROW(std::rethrow_if_nested(e), SqliteError);
            else
                EXPECT_THROW(std::rethrow_if_nested(e), ValueError);
        }
    }
    EXPECT_FALSE(QFileInfo::exists(missing));
    EXPECT_EQ(QFileInfo(empty).size(), 0);
}

// Files crafted to look like a backup: each is refused with the one message and
// its cause, without hanging, and checking leaves nothing beside the file.
TEST_F(StorageBackup, HostileBackupsAreRefusedAndLeaveNothingBeside)
{
    struct Case {
        const char* name;
        std::string sql;  // run on a complete, current database of two children
        bool damage = false;
        std::optional<qint64> children{};  // accepted with this many children
    };
    const std::vector<Case> cases = {
        {"good", "", false, 2},
        {"write-ahead", "PRAGMA journal_mode = WAL", false, 2},  // a copy of a live database
        {"view that never ends",
         "DROP TABLE students;"
         "CREATE VIEW students AS WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n) SELECT i FROM n"},
        {"another table a view", "DROP TABLE settings; CREATE VIEW settings AS SELECT 1 AS key, 2 AS value"},
        {"version too new", "PRAGMA user_version = " + std::to_string(storage::SCHEMA_VERSION + 1)},
        {"version negative", "PRAGMA user_version = -1"},
        {"version none", "PRAGMA user_version = 0"},
        {"tables missing", "DROP TABLE responses; DROP TABLE attempts; DROP TABLE papers; DROP TABLE settings"},
        {"damaged pages", "", true},
        // Anything beyond the program's own schema would run or change what the
        // family's data does once restored.
        {"trigger",
         "CREATE TRIGGER wipe AFTER INSERT ON attempts BEGIN DELETE FROM attempts WHERE id <> NEW.id; END"},
        {"extra view", "CREATE VIEW everyone AS SELECT * FROM students"},
        {"extra index", "CREATE INDEX by_name ON students (name)"},
        {"extra table", "CREATE TABLE notes (text TEXT)"},
        {"extra column", "ALTER TABLE students ADD COLUMN nickname TEXT"},
        {"table with a check",
         "DROP TABLE settings; CREATE TABLE settings (key TEXT PRIMARY KEY, value TEXT CHECK (value <> 'x'))"},
        {"older version's schema", "PRAGMA user_version = 1"},
        // An earlier release may have written the same tables with other spacing and case.
        {"spelt differently", "DROP TABLE settings; CREATE TABLE SETTINGS(\n  key  TEXT PRIMARY KEY ,value TEXT)", false,
         2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString folder = dir.file(QString::fromLatin1(c.name));
        ASSERT_TRUE(QDir().mkpath(folder));
        const QString path = folder + QStringLiteral("/family.ilvorbackup");
        {
            Database family(path);
            family.add_student(QStringLiteral("Asha"), 2);
            family.add_student(QString(3000, u'B'), 4);  // long enough to fill pages of its own
            family.close();
            sqlite::Connection conn(path, SQLITE_OPEN_READWRITE);
            conn.exec("PRAGMA journal_mode = DELETE");
            conn.exec(c.sql.c_str());
        }
        if (c.damage) {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::ReadWrite));
            ASSERT_GT(file.size(), 4 * 4096);
            file.seek(file.size() - 2 * 4096);  // a page of the students table
            file.write(QByteArray(4096, '\x5a'));
        }
        const QStringList before = QDir(folder).entryList(QDir::Files | QDir::Hidden);

        try {
            const qint64 children = Database::check_backup(path);
            EXPECT_EQ(children, c.children);
        } catch (const ValueError& e) {
            EXPECT_FALSE(c.children) << e.message().toStdString();
            EXPECT_EQ(e.message(), NOT_A_BACKUP);
            try {
                std::rethrow_if_nested(e);
                ADD_FAILURE() << "no cause";
            } catch (const Error&) {
            }
        }
        EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), before);
    }
}

// What is no regular file, or larger than a backup can be, is refused before
// SQLite opens it, at once and with the reason: a named pipe would hold the
// check for ever.
TEST_F(StorageBackup, NoRegularFileOrOneLargerThanABackupIsRefusedAtOnce)
{
    const QString pipe = dir.file(QStringLiteral("pipe.ilvorbackup"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const QString folder = dir.file(QStringLiteral("folder.ilvorbackup"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString heavy = dir.file(QStringLiteral("heavy.ilvorbackup"));
    db.backup_to(heavy);
    ASSERT_TRUE(QFile(heavy).resize(storage::BACKUP_MAX_BYTES + 1));  // a real backup, one byte too long
    const struct {
        QString path;
        QString reason;
    } cases[] = {
        {pipe, "This is a named pipe, not a file: " + pipe},
        {folder, "This is a folder, not a file: " + folder},
        {QStringLiteral("/dev/zero"), QStringLiteral("This is a device, not a file: /dev/zero")},
        {heavy, "The file is larger than a backup can be (at most 2048 MB): " + heavy},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        try {
            Database::check_backup(c.path);
            ADD_FAILURE() << "accepted";
        } catch (const ValueError& e) {
            EXPECT_EQ(e.message(), NOT_A_BACKUP + QStringLiteral("\n\n") + c.reason);
        }
    }
}

namespace {

// A backup with a row in every table: a child, a registered paper, a test
// handed in with its answers and counts, and a setting.
QString full_backup(const ilvor::testing::TempDataDir& dir, const QString& name)
{
    const QString path = dir.file(name + QStringLiteral(".ilvorbackup"));
    Database family(dir.file(name + QStringLiteral("/ilvor.db")));
    const qint64 kim = family.add_student(QStringLiteral("Kim"), 2).id;
    const QString copy = ilvor::testing::copy_paper_to_papers_folder(
        ilvor::testing::write_paper_file(dir.file(name + QStringLiteral("/source")), ilvor::testing::sample_paper(name)),
        name);
    const paper::LoadedPaper loaded = paper::load_paper(copy);
    family.register_paper(loaded.paper, copy, storage::ORIGIN_PURCHASED);
    const qint64 attempt = family.start_attempt(kim, loaded.paper);
    grading::AttemptResult result;
    for (const auto& question : loaded.paper.questions())
        result.results.push_back({question.id, question.marks, question.marks, grading::AUTO});
    family.submit_attempt(attempt, {}, result, 60);
    family.set_setting(QStringLiteral("daily_goal"), QStringLiteral("5"));
    family.backup_to(path);
    return path;
}

qint64 bound_of(std::string_view table)
{
    for (const storage::TableBound& bound : storage::BACKUP_ROWS)
        if (table == bound.table) return bound.max_rows;
    ADD_FAILURE() << "no bound for " << table;
    return 0;
}

qint64 rows_in(const QString& backup, const char* table)
{
    const sqlite::Connection conn(backup, SQLITE_OPEN_READONLY);
    sqlite::Statement count(conn, "SELECT COUNT(*) FROM " + std::string(table));
    count.step();
    return count.get_int(0);
}

}  // namespace

// Every table is counted against its bound, no further than the bound: one row
// past it refuses the file with the one message, and a file at it is taken.
TEST_F(StorageBackup, ATableWithMoreRowsThanItsBoundIsRefused)
{
    const QString backup = full_backup(dir, QStringLiteral("full"));
    for (const storage::TableBound& bound : storage::BACKUP_ROWS) {
        SCOPED_TRACE(bound.table);
        const qint64 rows = rows_in(backup, bound.table);
        ASSERT_GE(rows, 1);
        std::vector<storage::TableBound> bounds(storage::BACKUP_ROWS.begin(), storage::BACKUP_ROWS.end());
        for (storage::TableBound& own : bounds)
            if (std::string_view(own.table) == bound.table) own.max_rows = rows;
        EXPECT_EQ(storage::detail::check_backup_rows(backup, bounds), 1);
        for (storage::TableBound& own : bounds)
            if (std::string_view(own.table) == bound.table) own.max_rows = rows - 1;
        try {
            storage::detail::check_backup_rows(backup, bounds);
            ADD_FAILURE() << "accepted";
        } catch (const ValueError& e) {
            EXPECT_EQ(e.message(), NOT_A_BACKUP);
            try {
                std::rethrow_if_nested(e);
            } catch (const ValueError& cause) {
                EXPECT_EQ(cause.message(), "more rows in " + QString::fromLatin1(bound.table) + " than a family makes");
            }
        }
    }

    // The program's own figures: paper rows naming one paper file, and children.
    const auto add_rows = [](const QString& file, const char* sql, qint64 count) {
        sqlite::Connection conn(file, SQLITE_OPEN_READWRITE);
        sqlite::Statement insert(conn, sql);
        insert.bind(1, count);
        insert.run();
    };
    const char* papers = "INSERT INTO papers SELECT paper_id || '-' || n.i, version, title, grade, subject, total_marks, "
                         "origin, package_path, installed_at, is_active, created_for FROM papers, "
                         "(WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) SELECT i FROM n) n";
    add_rows(backup, papers, bound_of("papers") - 1);
    EXPECT_EQ(Database::check_backup(backup), 1);
    add_rows(backup, "INSERT INTO papers SELECT 'extra', version, title, grade, subject, total_marks, origin, package_path, "
             "installed_at, is_active, created_for FROM papers LIMIT ?",
             1);
    EXPECT_THROW(Database::check_backup(backup), ValueError);

    const QString children = full_backup(dir, QStringLiteral("children"));
    add_rows(children,
             "INSERT INTO students (name, grade, created_at) SELECT 'Kid', 3, created_at FROM students, "
             "(WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) SELECT i FROM n)",
             bound_of("students") - 1);
    EXPECT_EQ(Database::check_backup(children), bound_of("students"));
    add_rows(children, "INSERT INTO students (name, grade, created_at) SELECT 'Kid', 3, created_at FROM students LIMIT ?",
             1);
    EXPECT_THROW(Database::check_backup(children), ValueError);
}

TEST_F(StorageBackup, PathCharactersAreNeverReadAsUriSyntax)
{
    db.add_student(QStringLiteral("Asha"), 2);
    // Unescaped, "#" would end the path at "back" and "%41" would name "A".
    const QString path = dir.file(QStringLiteral("back#up %41?.ilvorbackup"));
    db.backup_to(path);
    Database(dir.file(QStringLiteral("back"))).close();  // a decoy without children
    EXPECT_EQ(Database::check_backup(path), 1);
    EXPECT_FALSE(QFileInfo::exists(dir.file(QStringLiteral("back#up A"))));
}

TEST_F(StorageBackup, PathIsCheckedAsTheFileSystemResolvesIt)
{
    // "link/.." is the folder above the link's target, not the folder holding the link.
    QDir(dir.path()).mkpath(QStringLiteral("real/inner"));
    QDir(dir.path()).mkpath(QStringLiteral("side"));
    ASSERT_TRUE(QFile::link(dir.file(QStringLiteral("real/inner")), dir.file(QStringLiteral("side/link"))));
    db.add_student(QStringLiteral("Asha"), 2);
    db.backup_to(dir.file(QStringLiteral("real/family.ilvorbackup")));
    Database(dir.file(QStringLiteral("side/family.ilvorbackup"))).close();  // a decoy without children

    EXPECT_EQ(Database::check_backup(dir.file(QStringLiteral("side/link/../family.ilvorbackup"))), 1);
}
