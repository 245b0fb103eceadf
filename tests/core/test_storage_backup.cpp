// Backups: a complete copy of the open database, and the check of a chosen file.
#include "core/base/outside_file.h"
#include "core/base/write_fault.h"
#include "core/storage/backup_bounds.h"
#include "core/storage/backup_error.h"
#include "core/marking/grading.h"
#include "core/papers/paper.h"
#include "core/storage/storage.h"
#include "support/paper_file.h"
#include "support/unusual_files.h"
#include "support/package_builder.h"
#include "support/storage_sql.h"
#include "support/temp_data_dir.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <csignal>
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

namespace {

// Makes the database file at `path` (closed) say it holds `pages` pages and
// gives it that length, taking no room: a family's records of any size.
void grow_database_file(const QString& path, qint64 pages)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    const QByteArray head = file.read(100);
    const qint64 page = (uchar(head[16]) << 8 | uchar(head[17])) == 1 ? 65536 : (uchar(head[16]) << 8 | uchar(head[17]));
    ASSERT_EQ(head.mid(24, 4), head.mid(92, 4));  // the count of pages in the header is SQLite's own
    QByteArray count(4, '\0');
    for (int i = 0; i < 4; ++i) count[i] = char(pages >> (8 * (3 - i)));
    ASSERT_TRUE(file.seek(28));
    ASSERT_EQ(file.write(count), 4);
    ASSERT_TRUE(file.resize(pages * page));
}

}  // namespace

// Save and restore hold one bound: records larger than a backup may hold are
// refused when they would be saved, with why and what to do, and nothing is
// written at the chosen place (an earlier backup there stays); a file of
// exactly that bound passes the restore's first check, one page more does not.
TEST_F(StorageBackup, RecordsLargerThanABackupMayHoldAreRefusedAtSaving)
{
    const QString live = db.path();
    const QString earlier = dir.file(QStringLiteral("usb/family.ilvorbackup"));
    ASSERT_TRUE(QDir().mkpath(dir.file(QStringLiteral("usb"))));
    db.add_student(QStringLiteral("Asha"), 2);
    db.backup_to(earlier);
    const QByteArray earlier_bytes = [&] {
        QFile f(earlier);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return f.readAll();
    }();
    db.close();
    const qint64 page = 4096;
    grow_database_file(live, storage::BACKUP_MAX_BYTES / page + 1);
    const Database large(live);
    for (const QString& chosen : {earlier, dir.file(QStringLiteral("usb/new.ilvorbackup"))}) {
        SCOPED_TRACE(chosen.toStdString());
        try {
            large.backup_to(chosen);
            ADD_FAILURE() << "saved";
        } catch (const storage::BackupError& e) {
            EXPECT_EQ(e.message(),
                      QStringLiteral("The backup could not be saved: the family's records take 2049 MB, more than a "
                                     "backup can hold (at most 2048 MB), and a larger backup could not be restored."
                                     "\n\nBackup file: %1\n\nNothing was saved. To keep these records safe, close "
                                     "Ilvor Prax and copy its whole data folder to another disk: %2")
                          .arg(chosen, dir.file(QStringLiteral("data"))));
        }
    }
    EXPECT_EQ(QDir(dir.file(QStringLiteral("usb"))).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("family.ilvorbackup")});
    QFile kept(earlier);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), earlier_bytes);

    // The restore's first check takes a backup of the bound, and refuses one page more.
    const QString at_bound = dir.file(QStringLiteral("at-bound.ilvorbackup"));
    ASSERT_TRUE(QFile::copy(earlier, at_bound));
    grow_database_file(at_bound, storage::BACKUP_MAX_BYTES / page);
    EXPECT_NO_THROW(storage::check_backup_file(at_bound));
    grow_database_file(at_bound, storage::BACKUP_MAX_BYTES / page + 1);
    EXPECT_THROW(storage::check_backup_file(at_bound), ValueError);
}

// Every refusal says its reason in plain words after the one heading; the
// system's own error, or SQLite's, goes along as its cause.
TEST_F(StorageBackup, UnusableFilesAreRefusedWithTheirReason)
{
    const QString missing = dir.file(QStringLiteral("missing.ilvorbackup"));
    const QString empty = dir.file(QStringLiteral("empty.ilvorbackup"));
    const QString text = dir.file(QStringLiteral("text.ilvorbackup"));
    const QString other = dir.file(QStringLiteral("other.ilvorbackup"));
    const QString cut = dir.file(QStringLiteral("cut.ilvorbackup"));
    write_file(empty, {});
    write_file(text, QByteArray("just some words\n").repeated(200));
    {
        sqlite::Connection conn(other, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
        conn.exec("CREATE TABLE pupils (id INTEGER PRIMARY KEY)");
    }
    db.backup_to(cut);
    ASSERT_TRUE(QFile(cut).resize(QFileInfo(cut).size() / 2));  // a copy cut short
    const struct {
        QString path;
        QString words;
    } cases[] = {
        {missing, "The backup could not be read.\n\nThere is no such file: it may have been moved, renamed or deleted: " +
                      missing},
        {empty, NOT_A_BACKUP + "\n\nThe file is empty: " + empty},
        {text, NOT_A_BACKUP + "\n\nThe file does not begin as a backup does: it is another kind of file, or its "
                              "beginning was lost: " + text},
        {other, NOT_A_BACKUP + "\n\nIt is a database, but not one Ilvor Prax saves: it may belong to another program, "
                               "or was changed outside Ilvor Prax."},
        {cut, NOT_A_BACKUP + "\n\nIt is damaged: part of it was changed or lost (for example on a faulty USB stick, or "
                             "by a copy that was cut short). Try another copy of the backup."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        try {
            Database::check_backup(c.path);
            ADD_FAILURE() << "accepted";
        } catch (const ValueError& e) {
            EXPECT_EQ(e.message(), c.words);
            EXPECT_THROW(std::rethrow_if_nested(e), Error);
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
        const char* reason = "It was changed outside Ilvor Prax";  // the start of the reason of a refusal
    };
    // A paper of `title` (an SQL expression) in the file, with a test of it begun by its first child.
    const auto PAPER = [](const std::string& title) {
        return "INSERT INTO papers (paper_id, version, title, grade, subject, total_marks, origin, package_path, "
               "installed_at) VALUES ('apples', 1, " + title + ", 2, 'maths', 1, 'sample', 'x', "
               "'2024-01-01T00:00:00+00:00');"
               "INSERT INTO attempts (id, student_id, paper_id, paper_version, started_at, status) VALUES "
               "(1, (SELECT MIN(id) FROM students), 'apples', 1, '2024-01-01T00:00:00+00:00', 'in_progress');";
    };
    // That test's written answer, the text `text` (an SQL expression).
    const auto ANSWER = [](const std::string& text) {
        return "INSERT INTO responses (attempt_id, question_id, response_json) VALUES (1, 'q1', json_quote(" + text +
               "));";
    };
    const char* const OTHER = "It is a database, but not one Ilvor Prax saves";
    const std::vector<Case> cases = {
        {"good", "", false, 2},
        {"write-ahead", "PRAGMA journal_mode = WAL", false, 2},  // a copy of a live database
        {"view that never ends",
         "DROP TABLE students;"
         "CREATE VIEW students AS WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n) SELECT i FROM n",
         false, {}, OTHER},
        {"another table a view", "DROP TABLE settings; CREATE VIEW settings AS SELECT 1 AS key, 2 AS value", false, {},
         OTHER},
        {"version too new", "PRAGMA user_version = " + std::to_string(storage::SCHEMA_VERSION + 1), false, {},
         "It was saved by a newer version of Ilvor Prax. Install that version"},
        {"version negative", "PRAGMA user_version = -1", false, {}, OTHER},
        {"version none", "PRAGMA user_version = 0", false, {}, OTHER},
        {"tables missing", "DROP TABLE responses; DROP TABLE attempts; DROP TABLE papers; DROP TABLE settings", false, {},
         OTHER},
        {"damaged pages", "", true, {}, "It is damaged"},
        // Anything beyond the program's own schema would run or change what the
        // family's data does once restored.
        {"trigger",
         "CREATE TRIGGER wipe AFTER INSERT ON attempts BEGIN DELETE FROM attempts WHERE id <> NEW.id; END", false, {},
         OTHER},
        {"extra view", "CREATE VIEW everyone AS SELECT * FROM students", false, {}, OTHER},
        {"extra index", "CREATE INDEX by_name ON students (name)", false, {}, OTHER},
        {"extra table", "CREATE TABLE notes (text TEXT)", false, {}, OTHER},
        {"extra column", "ALTER TABLE students ADD COLUMN nickname TEXT", false, {}, OTHER},
        {"table with a check",
         "DROP TABLE settings; CREATE TABLE settings (key TEXT PRIMARY KEY, value TEXT CHECK (value <> 'x'))", false, {},
         OTHER},
        {"older version's schema", "PRAGMA user_version = 1", false, {}, OTHER},
        // An earlier release may have written the same tables with other spacing and case.
        {"spelt differently", "DROP TABLE settings; CREATE TABLE SETTINGS(\n  key  TEXT PRIMARY KEY ,value TEXT)", false,
         2},
        // Rows that refer to rows that are not there.
        {"counts of a child who is not there", "INSERT INTO subject_counts VALUES (999, 'mathematics', 5, 1.0)", false,
         {}, "It was changed outside Ilvor Prax: some of its records refer to records that are not in it"},
        // Texts a person types: as long as anyone can type them, and no longer.
        {"names as long as they are typed",
         "UPDATE students SET name = printf('%.*c', 40, 'x'), school = printf('%.*c', 80, 's'), "
         "class_section = printf('%.*c', 20, 'c')",
         false, 2},
        {"a name of forty characters beyond the first plane",
         "UPDATE students SET name = replace(printf('%.*c', 40, 'x'), 'x', char(128512))", false, 2},
        {"a name longer than anyone types", "UPDATE students SET name = printf('%.*c', 41, 'x') WHERE name = 'Asha'",
         false, {}, "It was changed outside Ilvor Prax: a child's name in it is longer than anyone can type in Ilvor "
                    "Prax (at most 40 characters)."},
        {"a school longer than anyone types", "UPDATE students SET school = printf('%.*c', 81, 's')", false, {},
         "It was changed outside Ilvor Prax: a school in it is longer"},
        {"a class longer than anyone types", "UPDATE students SET class_section = printf('%.*c', 21, 'c')", false, {},
         "It was changed outside Ilvor Prax: a class or section in it is longer"},
        // A letter carries as many marks as a field takes, and no more.
        {"a name whose letter carries as many marks as one may",
         "UPDATE students SET name = 'A' || replace(printf('%.*c', 8, 'x'), 'x', char(769)) WHERE name = 'Asha'",
         false, 2},
        {"a name whose letter carries a tower of marks",
         "UPDATE students SET name = 'A' || replace(printf('%.*c', 9, 'x'), 'x', char(769)) WHERE name = 'Asha'",
         false, {}, "It was changed outside Ilvor Prax: a child's name in it carries more marks on one letter"},
        // The texts of papers and of answers: as long as a paper may hold them, and no longer.
        {"a paper's title as long as a paper holds", PAPER("printf('%.*c', 400, 't')") + ANSWER("'x'"), false, 2},
        {"a paper's title longer than a paper holds", PAPER("printf('%.*c', 100000, 't')"), false, {},
         "It was changed outside Ilvor Prax: a paper's title in it is longer than a paper may hold in Ilvor Prax "
         "(at most 400 characters)."},
        {"a paper's title with a tower of marks",
         PAPER("'A' || replace(printf('%.*c', 9, 'x'), 'x', char(769))"), false, {},
         "It was changed outside Ilvor Prax: a paper's title in it carries more marks on one letter"},
        {"a written answer as long as a paper's longest text",
         PAPER("'Apples'") + ANSWER("printf('%.*c', 4000, 'w')"), false, 2},
        // Typed before the box had its bound: taken, and cut as it is restored.
        {"a written answer longer than any", PAPER("'Apples'") + ANSWER("printf('%.*c', 4001, 'w')"), false, 2},
        {"a text in a list of answers longer than any",
         PAPER("'Apples'") + "INSERT INTO responses (attempt_id, question_id, response_json) VALUES (1, 'q2', "
                             "json_array('a', printf('%.*c', 5000, 'w')));",
         false, {}, "It was changed outside Ilvor Prax: an answer in it is longer"},
        {"a written answer of a letter with 99,999 marks",
         PAPER("'Apples'") + ANSWER("'a' || replace(printf('%.*c', 99999, 'x'), 'x', char(769))"), false, {},
         "It was changed outside Ilvor Prax: an answer in it is longer"},
        {"a written answer of a letter with a tower of marks",
         PAPER("'Apples'") + ANSWER("'a' || replace(printf('%.*c', 9, 'x'), 'x', char(769))"), false, {},
         "It was changed outside Ilvor Prax: an answer in it carries more marks on one letter"},
        {"an answer that is not JSON", PAPER("'Apples'") + "INSERT INTO responses (attempt_id, question_id, "
                                                           "response_json) VALUES (1, 'q1', '[\"a');",
         false, 2},
        {"a name of bytes", "UPDATE students SET name = CAST('Asha' AS BLOB) WHERE name = 'Asha'", false, {},
         "It was changed outside Ilvor Prax: a child's name in it is longer"},
        {"a name with a long tail behind a nul character",
         "UPDATE students SET name = 'Asha' || char(0) || printf('%.*c', 400, 'x') WHERE name = 'Asha'", false, {},
         "It was changed outside Ilvor Prax: a child's name in it is longer"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString folder = dir.file(QString::fromLatin1(c.name));
        ASSERT_TRUE(QDir().mkpath(folder));
        const QString path = folder + QStringLiteral("/family.ilvorbackup");
        {
            Database family(path);
            family.add_student(QStringLiteral("Asha"), 2);
            family.add_student(QStringLiteral("Bo"), 4);
            for (int i = 0; i < 10; ++i)  // enough to fill pages of their own
                family.set_setting(QStringLiteral("notes %1").arg(i), QString(300, u'B'));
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
            EXPECT_TRUE(e.message().startsWith(NOT_A_BACKUP + QStringLiteral("\n\n") + QString::fromUtf8(c.reason)))
                << e.message().toStdString();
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
    const QString socket = dir.file(QStringLiteral("socket.ilvorbackup"));
    const int listening = ilvor::testing::socket_at(socket);
    ASSERT_GE(listening, 0);
    const QString heavy = dir.file(QStringLiteral("heavy.ilvorbackup"));
    db.backup_to(heavy);
    ASSERT_TRUE(QFile(heavy).resize(storage::BACKUP_MAX_BYTES + 1));  // a real backup, one byte too long
    const struct {
        QString path;
        QString reason;
    } cases[] = {
        {pipe, "This is a named pipe, not a file: " + pipe},
        {folder, "This is a folder, not a file: " + folder},
        {socket, "This is a socket (a channel between running programs), not a file: " + socket},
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
    ::close(listening);
}

// A backup the parent may not read is told as such: it may well be a backup.
TEST_F(StorageBackup, ABackupThatMayNotBeReadIsToldSo)
{
    const QString backup = dir.file(QStringLiteral("family.ilvorbackup"));
    db.backup_to(backup);
    ASSERT_TRUE(ilvor::testing::forbid_reading(backup));
    const ilvor::testing::WithoutReadOverride as_anyone;
    if (!as_anyone.active()) GTEST_SKIP() << "the power to read past permissions could not be put down";
    try {
        Database::check_backup(backup);
        ADD_FAILURE() << "read";
    } catch (const ValueError& e) {
        EXPECT_EQ(e.message(), "The backup could not be read.\n\nIlvor Prax may not read this file: its permissions do "
                               "not allow it: " + backup);
    }
}

namespace {

// While it lives, the system's temporary folder is `folder`, made empty.
class TemporaryFolder {
public:
    explicit TemporaryFolder(const QString& folder) : previous_(qgetenv("TMPDIR"))
    {
        EXPECT_TRUE(QDir().mkpath(folder));
        qputenv("TMPDIR", QFile::encodeName(folder));
        EXPECT_EQ(QDir::tempPath(), folder);
    }
    ~TemporaryFolder() { qputenv("TMPDIR", previous_); }
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

    // Everything in it, folders and files, as paths below it.
    static QStringList contents()
    {
        QStringList found;
        QDirIterator it(QDir::tempPath(), QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) found << QDir(QDir::tempPath()).relativeFilePath(it.next());
        return found;
    }

private:
    QByteArray previous_;
};

}  // namespace

// A file as large as a backup may be, of zeros and taking no room, is refused
// by its first bytes, without a byte of it copied anywhere.
TEST_F(StorageBackup, ALargeFileThatIsNoDatabaseIsRefusedBeforeItIsCopied)
{
    const TemporaryFolder temporary(dir.file(QStringLiteral("tmp")));
    const QString zeros = dir.file(QStringLiteral("zeros.ilvorbackup"));
    ASSERT_TRUE(QFile(zeros).open(QIODevice::WriteOnly));
    ASSERT_TRUE(QFile(zeros).resize(storage::BACKUP_MAX_BYTES));
    try {
        Database::check_backup(zeros);
        ADD_FAILURE() << "accepted";
    } catch (const ValueError& e) {
        EXPECT_TRUE(e.message().startsWith(NOT_A_BACKUP + QStringLiteral("\n\nThe file does not begin as a backup does")))
            << e.message().toStdString();
    }
    EXPECT_EQ(TemporaryFolder::contents(), QStringList());
}

// A file that begins as a database does but whose header is no database's,
// or whose length is not what its header says it holds, is refused from its
// first hundred bytes and its length: at once, with why, and without a byte
// of it copied anywhere. Sparse files: they take no room.
TEST_F(StorageBackup, AFileWhoseHeaderDisagreesWithItsLengthIsRefusedBeforeItIsCopied)
{
    const TemporaryFolder temporary(dir.file(QStringLiteral("tmp")));
    const QString real = dir.file(QStringLiteral("real.ilvorbackup"));
    db.backup_to(real);
    const qint64 length = QFileInfo(real).size();
    const auto file = [&](const char* name, const std::function<void(QFile&)>& change) {
        const QString path = dir.file(QString::fromLatin1(name));
        EXPECT_TRUE(QFile::copy(real, path));
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::ReadWrite));
        change(f);
        return path;
    };
    const QString NOT_ONE = QStringLiteral("It is damaged: it begins as a database does, but what follows is not one (it "
                                           "may have been overwritten, for example on a faulty USB stick). Try another "
                                           "copy of the backup.");
    const QString DAMAGED = QStringLiteral("It is damaged: part of it was changed or lost (for example on a faulty USB "
                                           "stick, or by a copy that was cut short). Try another copy of the backup.");
    const struct {
        QString path;
        QString reason;
    } cases[] = {
        {file("zeros.ilvorbackup",
              [](QFile& f) {
                  f.resize(0);
                  f.write(storage::BACKUP_START.data(), qint64(storage::BACKUP_START.size()));
                  f.resize(16 + 2'000'000'000);
              }),
         NOT_ONE},
        {file("start-only.ilvorbackup", [](QFile& f) { f.resize(qint64(storage::BACKUP_START.size())); }), DAMAGED},
        {file("odd-page.ilvorbackup",
              [](QFile& f) {
                  f.seek(16);
                  f.write(QByteArray::fromHex("03e8"));  // 1000 bytes a page
              }),
         NOT_ONE},
        {file("cut.ilvorbackup", [&](QFile& f) { f.resize(length - 4096); }), DAMAGED},
        {file("half-page.ilvorbackup", [&](QFile& f) { f.resize(length - 100); }), DAMAGED},
        {file("padded.ilvorbackup", [&](QFile& f) { f.resize(length + 1'000'000'000); }),
         QStringLiteral("It is damaged: it is longer than the database it holds (%1 bytes, where the database takes "
                        "%2), so something was written after its end. Try another copy of the backup.")
             .arg(QLocale(QLocale::English).toString(length + 1'000'000'000), QLocale(QLocale::English).toString(length))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        try {
            Database::check_backup(c.path);
            ADD_FAILURE() << "accepted";
        } catch (const ValueError& e) {
            EXPECT_EQ(e.message(), NOT_A_BACKUP + QStringLiteral("\n\n") + c.reason);
            EXPECT_THROW(std::rethrow_if_nested(e), Error);
        }
            EXPECT_EQ(TemporaryFolder::contents(), QStringList());
    }
    EXPECT_EQ(Database::check_backup(real), 0);
}

// A temporary folder without room for the copy of the backup to be checked is
// told in plain words, and leaves nothing in it.
TEST_F(StorageBackup, AFullTemporaryFolderIsToldInPlainWords)
{
    db.add_student(QStringLiteral("Asha"), 2);
    const QString backup = dir.file(QStringLiteral("family.ilvorbackup"));
    db.backup_to(backup);
    const TemporaryFolder temporary(dir.file(QStringLiteral("tmp")));
    for (const auto& [error, words] :
         {std::pair{std::errc::no_space_on_device,
                    "The backup could not be checked: the disk of the temporary folder has not enough free space for a "
                    "copy of it (it needs about 1 MB)."},
          std::pair{std::errc::read_only_file_system,
                    "The backup could not be checked: Ilvor Prax cannot write in the temporary folder"}}) {
        const write_fault::Failing full("outside file: copy", error);
        try {
            Database::check_backup(backup);
            ADD_FAILURE() << "checked";
        } catch (const ValueError& e) {
            EXPECT_TRUE(e.message().startsWith(QString::fromUtf8(words))) << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(QStringLiteral("\n\nTemporary folder: ") + QDir::tempPath()));
            EXPECT_TRUE(e.message().contains(QStringLiteral("\n\nNothing was changed. ")));
        }
        EXPECT_EQ(TemporaryFolder::contents(), QStringList());
    }
    EXPECT_EQ(Database::check_backup(backup), 1);
    EXPECT_EQ(TemporaryFolder::contents(), QStringList());
}

// A check cut off by the end of the program leaves its copy in the temporary
// folder; the next start removes it, and never the copy of a check still running.
TEST_F(StorageBackup, ACheckCutOffLeavesNothingPastTheNextStart)
{
    db.add_student(QStringLiteral("Asha"), 2);
    const QString backup = dir.file(QStringLiteral("family.ilvorbackup"));
    db.backup_to(backup);
    const TemporaryFolder temporary(dir.file(QStringLiteral("tmp")));
    EXPECT_EXIT(
        {
            const outside_file::detail::AfterCheck killed([](const QString&) { ::raise(SIGKILL); });
            Database::check_backup(backup);
        },
        ::testing::KilledBySignal(SIGKILL), "");
    ASSERT_FALSE(TemporaryFolder::contents().isEmpty());

    // A check running meanwhile keeps its copy.
    {
        const outside_file::detail::AfterCheck meanwhile([](const QString&) { storage::remove_check_leftovers(); });
        EXPECT_EQ(Database::check_backup(backup), 1);
    }
    EXPECT_EQ(TemporaryFolder::contents(), QStringList());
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
