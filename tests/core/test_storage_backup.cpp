// Backups: a complete copy of the open database, and the check of a chosen file.
#include "core/storage.h"
#include "support/temp_data_dir.h"
#include "test_storage_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <sqlite3.h>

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

struct StorageBackup : ::testing::Test {
    ilvor::testing::TempDataDir dir;
    Database db{dir.file(QStringLiteral("ilvor.db"))};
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
    EXPECT_EQ(ilvor::testing::sql_int(copy, "PRAGMA user_version"), 3);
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

TEST_F(StorageBackup, BackupOntoAFileThatIsNoDatabaseFails)
{
    const QString path = dir.file(QStringLiteral("notes.txt"));
    write_file(path, QByteArray(2048, 'n'));
    EXPECT_THROW(db.backup_to(path), SqliteError);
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
            // SQLite's own error travels along as the cause.
            EXPECT_THROW(std::rethrow_if_nested(e), SqliteError);
        }
    }
    EXPECT_FALSE(QFileInfo::exists(missing));
    EXPECT_EQ(QFileInfo(empty).size(), 0);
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
