// Restoring a backup without a window: the staged copy takes the live file's
// place only once it works, and every step that fails leaves the family's
// database as it was, open again, with nothing left beside it.
#include "core/marking/grading.h"
#include "core/library/library.h"
#include "core/base/places.h"
#include "core/base/outside_file.h"
#include "core/library/restore.h"
#include "core/storage/backup_bounds.h"
#include "core/storage/sqlite.h"
#include "core/storage/storage.h"
#include "core/storage/typed_limits.h"
#include "core/base/write_fault.h"
#include "support/package_builder.h"
#include "support/paper_file.h"
#include "support/sample_papers.h"
#include "support/unusual_files.h"
#include "support/storage_sql.h"
#include "support/temp_data_dir.h"
#include "support/version_1_database.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <vector>
#include "support/qt_printers.h"

using namespace ilvor;
using ilvor::storage::Database;

namespace {

QStringList names_of(const Database& db)
{
    QStringList names;
    for (const auto& child : db.list_students()) names << child.name;
    return names;
}

// A family with the child "Zed" in the data folder, and a backup with "Ann"
// saved in a folder of its own.
struct RestoreSteps : ::testing::Test {
    RestoreSteps()
    {
        Database family(live);
        family.add_student(QStringLiteral("Ann"), 2);
        family.backup_to(backup);
        family.add_student(QStringLiteral("Zed"), 4);
    }
    // What the data folder holds besides the live database and its journals.
    QStringList leftovers() const
    {
        QStringList files = QDir(data.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        for (const QString& own : {QStringLiteral("ilvor.db"), QStringLiteral("ilvor.db-wal"), QStringLiteral("ilvor.db-shm")})
            files.removeAll(own);
        return files;
    }

    ilvor::testing::TempDataDir data;
    QTemporaryDir usb;
    QString live = data.file(QStringLiteral("ilvor.db"));
    QString backup = usb.filePath(QStringLiteral("family.ilvorbackup"));
};

}  // namespace

TEST_F(RestoreSteps, StagedCopyTakesThePlaceOfTheLiveFile)
{
    Database open(live);
    // Left by an earlier restore that failed: replaced, not restored.
    QFile::copy(live, restore::staged_path(live));

    restore::stage(backup, live);
    EXPECT_EQ(names_of(open), (QStringList{"Ann", "Zed"}));  // untouched until the swap
    open.close();
    const Database restored = restore::put_in_place(live);

    EXPECT_EQ(names_of(restored), QStringList{"Ann"});
    EXPECT_EQ(restored.path(), live);
    EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(u' ').toStdString();
}

// A restore done without the window leaves the records as the window's restore
// does: every sample paper the program ships is offered, though the backup was
// made before any was installed.
TEST_F(RestoreSteps, RestoredRecordsOfferTheSamplePapers)
{
    restore::stage(backup, live);
    const Database restored = restore::put_in_place(live);

    QStringList files;
    for (const auto& record : restored.list_papers()) {
        EXPECT_EQ(record.origin, storage::ORIGIN_SAMPLE) << record.paper_id.toStdString();
        files << QFileInfo(record.package_path).fileName();
    }
    files.sort();
    QStringList shipped;
    for (const QString& path : ilvor::testing::sample_files()) shipped << QFileInfo(path).fileName();
    shipped.sort();
    ASSERT_FALSE(shipped.isEmpty());
    EXPECT_EQ(files, shipped);
    EXPECT_EQ(names_of(restored), QStringList{"Ann"});
}

// Offering the sample papers comes after the swap, when the earlier file is
// already gone: its failure leaves the restore done, not reported as failed.
TEST_F(RestoreSteps, ASampleOfferThatFailsLeavesTheRestoreDone)
{
    restore::stage(backup, live);
    const write_fault::Failing offer("restore: offer the sample papers");
    std::optional<Database> restored;
    EXPECT_NO_THROW(restored.emplace(restore::put_in_place(live)));
    ASSERT_TRUE(restored);
    EXPECT_EQ(names_of(*restored), QStringList{"Ann"});
    EXPECT_FALSE(QFileInfo::exists(restore::aside_path(live)));
}

// Whatever stops the copy before the swap, the live database is as it was and
// no staged file is left; a disk without room is told in plain words.
// Staging tells how far it has come, for a backup counted afresh and for an
// older one migrated: forward only, and to its end.
TEST_F(RestoreSteps, StagingTellsHowFarItHasCome)
{
    const QString older = usb.filePath(QStringLiteral("older.ilvorbackup"));
    ilvor::testing::write_version_1_database(
        older, "INSERT INTO students VALUES (1, 'Old', 3, '2020-01-01T00:00:00+00:00');");
    for (const QString& chosen : {backup, older}) {
        std::vector<std::pair<qint64, qint64>> told;
        restore::stage(chosen, live, [&told](qint64 done, qint64 total) { told.emplace_back(done, total); });
        ASSERT_FALSE(told.empty()) << chosen.toStdString();
        EXPECT_GT(told.back().second, 0);
        EXPECT_EQ(told.back().first, told.back().second) << chosen.toStdString();
        for (std::size_t i = 1; i < told.size(); ++i)
            EXPECT_LE(told[i - 1].first * told[i].second, told[i].first * told[i - 1].second) << i;
    }
}

TEST_F(RestoreSteps, StagingThatFailsLeavesTheLiveDatabaseAsItWas)
{
    int listening = -1;
    struct Case {
        const char* name;
        std::function<QString()> make;  // gives the file to restore
        QString refusal;                // the start of the words, or empty for an error passed on
    };
    const std::vector<Case> cases = {
        {"not a backup",
         [&] {
             const QString text = usb.filePath(QStringLiteral("notes.ilvorbackup"));
             QFile file(text);
             EXPECT_TRUE(file.open(QIODevice::WriteOnly));
             file.write(QByteArray("just some words\n").repeated(300));
             return text;
         },
         QStringLiteral("This is not an Ilvor Prax backup file.")},
        {"no room for the copy",
         [&] {
             // A real backup made longer than the disk's free space, without taking any of it.
             const QString huge = usb.filePath(QStringLiteral("huge.ilvorbackup"));
             EXPECT_TRUE(QFile::copy(backup, huge));
             EXPECT_EQ(Database::check_backup(huge), 1);
             EXPECT_TRUE(QFile(huge).resize(QStorageInfo(data.path()).bytesAvailable() + (qint64(1) << 30)));
             return huge;
         },
         QStringLiteral("The backup could not be restored: the disk that holds the Ilvor Prax data has not enough "
                        "free space")},
        // Begins as a database does, followed by 2 GB of zeros (taking no room):
        // refused by its header before a byte is copied.
        {"a database's start and 2 GB of zeros",
         [&] {
             const QString zeros = usb.filePath(QStringLiteral("zeros.ilvorbackup"));
             QFile file(zeros);
             EXPECT_TRUE(file.open(QIODevice::WriteOnly));
             file.write(storage::BACKUP_START.data(), qint64(storage::BACKUP_START.size()));
             EXPECT_TRUE(file.resize(16 + 2'000'000'000));
             return zeros;
         },
         QStringLiteral("This is not an Ilvor Prax backup file.\n\nIt is damaged: it begins as a database does, but "
                        "what follows is not one")},
        {"gone since it was chosen", [&] { return usb.filePath(QStringLiteral("gone.ilvorbackup")); },
         QStringLiteral("The backup could not be read.\n\nThere is no such file: ")},
        // Never read, never waited on: refused before anything is copied.
        {"a named pipe",
         [&] {
             const QString pipe = usb.filePath(QStringLiteral("pipe.ilvorbackup"));
             EXPECT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
             return pipe;
         },
         QStringLiteral("This is not an Ilvor Prax backup file.\n\nThis is a named pipe, not a file: ")},
        {"a device", [&] { return QStringLiteral("/dev/zero"); },
         QStringLiteral("This is not an Ilvor Prax backup file.\n\nThis is a device, not a file: ")},
        {"a folder",
         [&] {
             const QString folder = usb.filePath(QStringLiteral("folder.ilvorbackup"));
             EXPECT_TRUE(QDir().mkpath(folder));
             return folder;
         },
         QStringLiteral("This is not an Ilvor Prax backup file.\n\nThis is a folder, not a file: ")},
        {"a socket",
         [&] {
             const QString socket = usb.filePath(QStringLiteral("socket.ilvorbackup"));
             listening = ilvor::testing::socket_at(socket);
             EXPECT_GE(listening, 0);
             return socket;
         },
         QStringLiteral("This is not an Ilvor Prax backup file.\n\nThis is a socket (a channel between running "
                        "programs), not a file: ")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString chosen = c.make();
        try {
            restore::stage(chosen, live);
            ADD_FAILURE() << "staged";
        } catch (const ValueError& refused) {
            EXPECT_FALSE(c.refusal.isEmpty()) << refused.message().toStdString();
            EXPECT_TRUE(refused.message().startsWith(c.refusal)) << refused.message().toStdString();
            if (dynamic_cast<const restore::RestoreError*>(&refused)) {
                EXPECT_TRUE(refused.message().contains(QStringLiteral("\n\nData folder: ") + data.path()));
                EXPECT_TRUE(refused.message().contains(QStringLiteral("Nothing was changed. Free some space")));
            }
        } catch (const std::exception&) {
            EXPECT_TRUE(c.refusal.isEmpty());
        }
        EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(u' ').toStdString();
        EXPECT_EQ(names_of(Database(live)), (QStringList{"Ann", "Zed"}));
    }
    ::close(listening);
}

// A backup the program saved of more than any count the check once refused (a
// class of more than a thousand children, more than a hundred thousand tests
// handed in) with every typed text as long as it can be typed is checked and
// restored whole through the program's own steps.
TEST_F(RestoreSteps, ABackupOfAnyFamilyOrClassRestores)
{
    QTemporaryDir work;
    const QString big = usb.filePath(QStringLiteral("class.ilvorbackup"));
    constexpr qint64 CHILDREN = 1'001;
    constexpr qint64 TESTS = 100'001;
    {
        Database school(work.filePath(QStringLiteral("class.db")));
        const qint64 first = school.add_student(QString(typed_limits::CHILD_NAME, u'\u00e9'), 2,
                                                {{"school", QString(typed_limits::SCHOOL, u'S')},
                                                 {"class_section", QString(typed_limits::CLASS_SECTION, u'C')}})
                                 .id;
        for (qint64 i = 1; i < CHILDREN; ++i) school.add_student(QStringLiteral("Child %1").arg(i), 3);
        const paper::LoadedPaper loaded = ilvor::testing::register_paper_copy(
            school, ilvor::testing::write_paper_file(work.filePath(QStringLiteral("source")),
                                                     ilvor::testing::sample_paper("sums")));
        const qint64 attempt = school.start_attempt(first, loaded.paper);
        grading::AttemptResult result;
        for (const auto& question : loaded.paper.questions())
            result.results.push_back({question.id, question.marks, question.marks, grading::AUTO});
        school.submit_attempt(attempt, {}, result, 60);
        // The one test handed in again and again, as the program stores it, by each child in turn.
        ilvor::testing::sql_exec(
            school, ("INSERT INTO attempts (student_id, paper_id, paper_version, started_at, submitted_at, status, "
                     "score, max_score, time_taken_s, mode) WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 "
                     "FROM n WHERE i < " + std::to_string(TESTS - 1) + ") SELECT 1 + i % " + std::to_string(CHILDREN) +
                     ", paper_id, paper_version, started_at, submitted_at, status, score, max_score, time_taken_s, "
                     "mode FROM attempts, n")
                        .c_str());
        ilvor::testing::sql_exec(school, "INSERT INTO responses SELECT a.id, r.question_id, r.response_json, r.score, "
                                         "r.max_score, r.grading_status, r.feedback, r.grader_meta, r.graded_at FROM "
                                         "attempts a, responses r WHERE a.id > 1 AND r.attempt_id = 1");
        school.backup_to(big);
    }
    EXPECT_EQ(Database::check_backup(big), CHILDREN);
    restore::stage(big, live);
    const Database restored = restore::put_in_place(live);
    EXPECT_EQ(qint64(restored.list_students().size()), CHILDREN);
    EXPECT_EQ(ilvor::testing::sql_int(restored, "SELECT COUNT(*) FROM attempts"), TESTS);
    EXPECT_EQ(ilvor::testing::sql_int(restored, "SELECT COUNT(*) FROM attempt_counts"), TESTS);
    EXPECT_TRUE(names_of(restored).contains(QString(typed_limits::CHILD_NAME, u'\u00e9')));
}

TEST_F(RestoreSteps, ReadOnlyDataFolderIsToldInPlainWords)
{
    if (::geteuid() == 0) GTEST_SKIP() << "permissions do not stop the superuser";
    ASSERT_TRUE(QFile::setPermissions(data.path(), QFile::ReadOwner | QFile::ExeOwner));
    try {
        restore::stage(backup, live);
        ADD_FAILURE() << "staged";
    } catch (const restore::RestoreError& refused) {
        EXPECT_TRUE(refused.message().startsWith(
            QStringLiteral("The backup could not be restored: Ilvor Prax cannot write to its data folder")));
    }
    QFile::setPermissions(data.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_TRUE(leftovers().isEmpty());
}

// Once the live file is closed, a step that fails puts it back under its own
// name before the error goes on: the family goes on with its own database.
TEST_F(RestoreSteps, SwapThatFailsPutsTheEarlierFileBack)
{
    struct Case {
        const char* name;
        std::function<void()> make;  // after the copy was staged, or instead of it
    };
    const std::vector<Case> cases = {
        {"no staged copy", [&] { QFile::remove(restore::staged_path(live)); }},
        {"staged copy spoilt after its check",
         [&] {
             QFile staged(restore::staged_path(live));
             ASSERT_TRUE(staged.open(QIODevice::WriteOnly | QIODevice::Truncate));
             staged.write(QByteArray("these are not the pages of a database\n").repeated(300));
         }},
        {"no place to keep the live file aside",
         [&] { ASSERT_TRUE(QDir().mkpath(restore::aside_path(live) + QStringLiteral("/inside"))); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        restore::stage(backup, live);
        c.make();
        EXPECT_ANY_THROW(restore::put_in_place(live));
        EXPECT_EQ(names_of(Database(live)), (QStringList{"Ann", "Zed"}));
        QDir(restore::aside_path(live)).removeRecursively();  // the obstacle of the last case
        EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(u' ').toStdString();
    }
}

// The file kept aside is the family's until the database in its place opens.
// A restored file that does not open, whose swap back fails too (the disk
// turned read-only for a moment), leaves it as the only copy: the next start
// puts it back instead of removing it. Once the database in place opens, or
// when no restore was cut off, start-up removes the kept file.
TEST_F(RestoreSteps, KeptAsideFileStaysUntilTheDatabaseInPlaceOpens)
{
    const QString aside = restore::aside_path(live);
    const auto spoil = [](const QString& file, const QByteArray& bytes) {
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(bytes);
    };
    restore::stage(backup, live);
    spoil(restore::staged_path(live), QByteArray("these are not the pages of a database\n").repeated(300));
    {
        const write_fault::Failing swap_back(/*step=*/"restore: put back");
        EXPECT_THROW(restore::put_in_place(live), restore::PutBackAtNextStart);
    }
    ASSERT_TRUE(QFileInfo(aside).isFile());
    EXPECT_ANY_THROW(Database{live});  // the spoilt copy lies in its place

    // The broken file in place is moved aside, not deleted.
    const QStringList failed_only = {QFileInfo(restore::failed_path(live)).fileName()};
    restore::recover(live);
    EXPECT_EQ(names_of(Database(live)), (QStringList{"Ann", "Zed"}));
    EXPECT_EQ(leftovers(), failed_only);

    // An empty file in its place is no database of the family's either.
    ASSERT_TRUE(QFile::copy(live, aside));
    spoil(live, {});
    restore::recover(live);
    EXPECT_EQ(names_of(Database(live)), (QStringList{"Ann", "Zed"}));
    EXPECT_EQ(leftovers(), failed_only);
    ASSERT_TRUE(QFile::remove(restore::failed_path(live)));

    // A file in place that cannot be told broken now (here of a newer version)
    // stays, and so does the one kept aside, for a later start.
    ASSERT_TRUE(QFile::copy(live, aside));
    {
        sqlite::Connection newer(live, SQLITE_OPEN_READWRITE);
        newer.exec("PRAGMA user_version = 999");
    }
    restore::recover(live);
    EXPECT_TRUE(QFileInfo(aside).isFile());
    EXPECT_THROW(Database{live}, storage::NewerDatabaseError);
    {
        sqlite::Connection back(live, SQLITE_OPEN_READWRITE);
        back.exec(("PRAGMA user_version = " + std::to_string(storage::SCHEMA_VERSION)).c_str());
    }
    ASSERT_TRUE(QFile::remove(aside));

    // A restore cut off after its swap: the restored database opens and stays.
    ASSERT_TRUE(QFile::copy(live, aside));
    ASSERT_TRUE(QFile::remove(live));
    ASSERT_TRUE(QFile::copy(backup, live));
    restore::recover(live);
    EXPECT_EQ(names_of(Database(live)), QStringList{"Ann"});
    EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(u' ').toStdString();
}

// A backup of an older release (schema 4) is migrated inside the restore, and
// the migration reads the papers of the answers it counts. Paper rows naming a
// named pipe or a device are refused before that, with the backup words: the
// family's database as it was and nothing left behind. A backup from another
// computer, or naming a paper file outside the papers folders, restores; those
// papers are not available here.
TEST_F(RestoreSteps, OlderBackupNamingPipesOrDevicesIsRefusedBeforeItsMigration)
{
    QTemporaryDir work;  // where the old backups are made
    const QString paper_file =
        ilvor::testing::write_paper_file(work.filePath(QStringLiteral("source")), ilvor::testing::sample_paper("old"));
    const paper::Paper old_paper = paper::load_paper(paper_file).paper;
    // A schema-4 backup with the child "Kim" and one finished test of a paper
    // registered at paper_path.
    const auto old_backup = [&](const QString& name, const QString& paper_path) {
        const QString path = usb.filePath(name);
        {
            Database family(work.filePath(name));
            const qint64 kim = family.add_student(QStringLiteral("Kim"), 2).id;
            family.register_paper(old_paper, paper_path, storage::ORIGIN_PURCHASED);
            const qint64 attempt = family.start_attempt(kim, old_paper);
            grading::AttemptResult result;
            for (const auto& question : old_paper.questions())
                result.results.push_back({question.id, question.marks, question.marks, grading::AUTO});
            family.submit_attempt(attempt, {}, result, 60);
            family.backup_to(path);
        }
        {
            const Database old(path);
            ilvor::testing::take_back_to_version(old, 4);
        }
        return path;
    };
    const QString pipe = usb.filePath(QStringLiteral("paper.json"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const QString pipe_in_papers = places::papers_dir() + QStringLiteral("/old/v1/paper.json");
    ASSERT_TRUE(QDir().mkpath(QFileInfo(pipe_in_papers).path()));
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe_in_papers).constData(), 0600), 0);

    for (const QString& crafted : {pipe, pipe_in_papers, QStringLiteral("/dev/zero")}) {
        SCOPED_TRACE(crafted.toStdString());
        const QString backup_file = old_backup(QStringLiteral("crafted.ilvorbackup"), crafted);
        try {
            restore::stage(backup_file, live);
            ADD_FAILURE() << "staged";
        } catch (const ValueError& refused) {
            EXPECT_EQ(refused.message(), QStringLiteral("This is not an Ilvor Prax backup file.\n\nIt was changed outside "
                                                        "Ilvor Prax: it names a paper file where Ilvor Prax keeps none."));
        }
        QStringList left = leftovers();
        left.removeAll(QStringLiteral("papers"));
        EXPECT_TRUE(left.isEmpty()) << left.join(u' ').toStdString();
        EXPECT_EQ(names_of(Database(live)), (QStringList{"Ann", "Zed"}));
        QFile::remove(backup_file);
        QFile::remove(work.filePath(QStringLiteral("crafted.ilvorbackup")));
    }

    for (const QString& elsewhere : {QStringLiteral("/nowhere/Ilvor Prax/papers/old/v1/paper.json"), paper_file}) {
        SCOPED_TRACE(elsewhere.toStdString());
        const QString backup_file = old_backup(QFileInfo(elsewhere).dir().dirName() + ".ilvorbackup", elsewhere);
        restore::stage(backup_file, live);
        const Database restored = restore::put_in_place(live);
        EXPECT_EQ(names_of(restored), QStringList{"Kim"});
        const auto record = restored.get_paper(QStringLiteral("old"), 1);
        ASSERT_TRUE(record);
        EXPECT_EQ(record->package_path, elsewhere);
        EXPECT_THROW(library::open_paper(*record), FileError);
    }
}

// The backup checked and staged is the file that passed the check of an
// outside file: a database put in its place afterwards is never opened.
TEST_F(RestoreSteps, WhatIsStagedIsTheBackupThatWasChecked)
{
    const QString kept = usb.filePath(QStringLiteral("ann.db"));
    ASSERT_TRUE(QFile::copy(backup, kept));
    const QString planted = usb.filePath(QStringLiteral("planted.db"));
    // The chosen file is Ann's backup until its check has passed; then two
    // strangers' database takes its name.
    const auto choose = [&] {
        QFile::remove(backup);
        ASSERT_TRUE(QFile::copy(kept, backup));
        Database other(planted);
        other.add_student(QStringLiteral("Mallory"), 3);
        other.add_student(QStringLiteral("Trent"), 3);
    };
    const outside_file::detail::AfterCheck swap([&](const QString& path) {
        if (path == backup) {
            ASSERT_TRUE(::rename(QFile::encodeName(planted).constData(), QFile::encodeName(path).constData()) == 0);
        }
    });

    choose();
    EXPECT_EQ(Database::check_backup(backup), 1);
    choose();
    restore::stage(backup, live);
    const Database staged(restore::staged_path(live));
    EXPECT_EQ(names_of(staged), QStringList{QStringLiteral("Ann")});
}

// A restored file's counts are counted from its answers, also when its migration
// only adds indexes and would keep the counts it finds: a count that no answer
// makes is gone once the backup is in place. They are counted once: the progress
// told climbs to the end without starting over.
TEST_F(RestoreSteps, RestoredCountsAreCountedAfreshWhateverTheBackupsVersion)
{
    for (const int version : {6, 7, storage::SCHEMA_VERSION}) {
        SCOPED_TRACE(version);
        const QString copy = usb.filePath(QStringLiteral("v%1.ilvorbackup").arg(version));
        ASSERT_TRUE(QFile::copy(backup, copy));
        {
            const Database file(copy);
            ilvor::testing::sql_exec(file, "INSERT INTO subject_counts SELECT id, 'mathematics', 5, 1.0 FROM students");
            if (version != storage::SCHEMA_VERSION) ilvor::testing::take_back_to_version(file, version);
        }
        std::vector<double> told;
        restore::stage(copy, live, [&told](qint64 done, qint64 total) { told.push_back(double(done) / double(total)); });
        ASSERT_FALSE(told.empty());
        EXPECT_TRUE(std::is_sorted(told.begin(), told.end()));
        EXPECT_EQ(told.back(), 1.0);
        const Database restored = restore::put_in_place(live);
        EXPECT_EQ(names_of(restored), QStringList{"Ann"});
        EXPECT_EQ(ilvor::testing::sql_int(restored, "SELECT COUNT(*) FROM subject_counts"), 0);
    }
}
