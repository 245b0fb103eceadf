// The data folder at start: one copy of the program per folder, the leftovers of
// an interrupted restore or install removed, and the faults a family can meet
// told in plain words with the database left as it was.
#include "app/data_folder.h"
#include "app/startup.h"

#include "core/storage/sqlite.h"
#include "core/storage/storage.h"
#include "support/temp_data_dir.h"
#include "support/ui/answering.h"
#include "support/ui/wait_until.h"
#include "ui/window/main_window.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSysInfo>
#include <QCoreApplication>
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <unistd.h>

#include <functional>
#include <string_view>
#include "support/qt_printers.h"

using namespace ilvor;

namespace {

QByteArray bytes_of(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void write_bytes(const QString& path, qint64 at, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.seek(at));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// The process the folder's lock file names, 0 when it names none.
qint64 named_holder(const QString& folder)
{
    const QByteArray bytes = bytes_of(QDir(folder).filePath(data_folder::LOCK_NAME));
    bool ok = false;
    const qint64 pid = bytes.left(bytes.indexOf('\n')).toLongLong(&ok);
    return ok ? pid : 0;
}

// Whether the process is stopped (by SIGSTOP), as the system tells it.
bool stopped(qint64 pid)
{
    const QByteArray stat = bytes_of(QStringLiteral("/proc/%1/stat").arg(pid));
    const qsizetype name_end = stat.lastIndexOf(')');
    return name_end >= 0 && stat.mid(name_end + 2, 1) == "T";
}

// A family's database in the folder with one child, closed.
void make_family(const QString& folder)
{
    storage::Database db(QDir(folder).filePath(QStringLiteral("ilvor.db")));
    db.add_student(QStringLiteral("Asha"), 2);
}

// The text every fault has: the folder, and that nothing was changed.
void expect_plain_words(const QString& text, const QString& folder, const QString& what, const QString& to_do)
{
    EXPECT_TRUE(text.startsWith(what)) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("\n\nData folder: ") + QDir::toNativeSeparators(folder) +
                              QStringLiteral("\n\nNothing was changed. ")))
        << text.toStdString();
    EXPECT_TRUE(text.contains(to_do)) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("Sorry"))) << text.toStdString();
}

}  // namespace

TEST(StartUpFolder, StartUpFaultsAreToldInPlainWordsAndLeaveTheDatabaseAsItWas)
{
    struct Case {
        const char* name;
        std::function<void(const QString& folder)> make;
        QString what;
        QString to_do;
    };
    const QString database = QStringLiteral("ilvor.db");
    const std::vector<Case> cases = {
        {"damaged schema",
         [&](const QString& folder) {
             make_family(folder);
             write_bytes(QDir(folder).filePath(database), 100, QByteArray(3000, '\x5a'));
         },
         QStringLiteral("The Ilvor Prax database (the file ilvor.db) is damaged"), QStringLiteral("Restore from a backup")},
        {"no database at all",
         [&](const QString& folder) {
             QFile file(QDir(folder).filePath(database));
             ASSERT_TRUE(file.open(QIODevice::WriteOnly));
             file.write(QByteArray("these are not the pages of a database\n").repeated(300));
         },
         QStringLiteral("The Ilvor Prax database (the file ilvor.db) is damaged"), QStringLiteral("Restore from a backup")},
        {"newer version",
         [&](const QString& folder) {
             make_family(folder);
             sqlite::Connection conn(QDir(folder).filePath(database), SQLITE_OPEN_READWRITE);
             conn.exec(QStringLiteral("PRAGMA user_version = %1").arg(storage::SCHEMA_VERSION + 1).toUtf8().constData());
         },
         QStringLiteral("The Ilvor Prax database was made by a newer version"),
         QStringLiteral("Install the newest version of Ilvor Prax")},
        {"database a folder",
         [&](const QString& folder) { ASSERT_TRUE(QDir(folder).mkpath(database + QStringLiteral("/inside"))); },
         QStringLiteral("Ilvor Prax cannot open its database: \"ilvor.db\" in its data folder is a folder"),
         QStringLiteral("Move or rename that folder")},
        {"read-only folder",
         [&](const QString& folder) {
             make_family(folder);
             ASSERT_TRUE(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));
         },
         QStringLiteral("Ilvor Prax cannot write to its data folder"), QStringLiteral("can be written to")},
        {"folder a file",
         [&](const QString& folder) {
             ASSERT_TRUE(QDir(folder).removeRecursively());
             QFile file(folder);
             ASSERT_TRUE(file.open(QIODevice::WriteOnly));
         },
         QStringLiteral("Ilvor Prax cannot write to its data folder"), QStringLiteral("can be written to")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Permissions do not stop the superuser: there is no read-only folder to meet.
        if (std::string_view(c.name) == "read-only folder" && ::geteuid() == 0) continue;
        ilvor::testing::TempDataDir data;
        ilvor::testing::Answering answers;
        const QString folder = data.file(QStringLiteral("family"));
        ASSERT_TRUE(QDir().mkpath(folder));
        c.make(folder);
        const QString path = QDir(folder).filePath(database);
        const QByteArray before = bytes_of(path);
        const QStringList files_before = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        qputenv("ILVOR_DATA_DIR", QFile::encodeName(folder));

        const std::optional<startup::Program> program = startup::start_program(nullptr);

        EXPECT_FALSE(program);
        ASSERT_EQ(answers.messages.size(), 1u);
        EXPECT_EQ(answers.messages[0].kind, interaction::Box::Critical);
        EXPECT_EQ(answers.messages[0].title, QStringLiteral("Ilvor Prax"));
        expect_plain_words(answers.messages[0].text, folder, c.what, c.to_do);
        EXPECT_TRUE(answers.errors.empty());
        EXPECT_EQ(bytes_of(path), before);
        // Nothing beside it either, but the lock of a start that went as far as the database.
        QStringList files_after = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        files_after.removeAll(data_folder::LOCK_NAME);
        EXPECT_EQ(files_after, files_before);
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
}

// Two processes on one folder: the built program holds it, and a second start
// is told that Ilvor Prax is already open without touching the database. Once
// that copy is killed, its lock left behind does not stop the next start.
TEST(StartUpFolder, OneCopyOfTheProgramPerFolderAndAKilledCopyDoesNotBlockTheNext)
{
    ilvor::testing::TempDataDir data;
    make_family(data.path());

    QProcess first;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("ILVOR_DATA_DIR"), data.path());
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    first.setProcessEnvironment(environment);
    first.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    first.start(QStringLiteral(ILVOR_PROGRAM), {});
    ASSERT_TRUE(first.waitForStarted(10000));

    // The first copy has the folder once its lock names it. It is then held
    // still, so that what it may still write as it starts is not taken for
    // the second start's doing.
    const QString database = data.file(QStringLiteral("ilvor.db"));
    const QString wal = database + QStringLiteral("-wal");
    ASSERT_TRUE(ilvor::testing::wait_until([&] { return named_holder(data.path()) == first.processId(); },
                                           "the first copy's lock on the folder"));
    ASSERT_EQ(::kill(pid_t(first.processId()), SIGSTOP), 0);
    ASSERT_TRUE(ilvor::testing::wait_until([&] { return stopped(first.processId()); }, "the first copy held still"));
    const QByteArray last = bytes_of(database) + bytes_of(wal);

    {
        ilvor::testing::Answering answers;
        const std::optional<startup::Program> second = startup::start_program(nullptr);
        EXPECT_FALSE(second);
        ASSERT_EQ(answers.messages.size(), 1u);
        expect_plain_words(answers.messages[0].text, data.path(),
                           QStringLiteral("Ilvor Prax is already open on this computer."),
                           QStringLiteral("close it before you start Ilvor Prax again"));
        EXPECT_EQ(bytes_of(database) + bytes_of(wal), last);
    }

    first.kill();
    ASSERT_TRUE(first.waitForFinished(10000));
    ASSERT_TRUE(QFileInfo::exists(data.file(data_folder::LOCK_NAME)));  // left behind by the killed copy
    {
        ilvor::testing::Answering answers;
        std::optional<startup::Program> next = startup::start_program(nullptr);
        ASSERT_TRUE(next);
        EXPECT_TRUE(answers.messages.empty());
        EXPECT_TRUE(answers.errors.empty());
        ASSERT_TRUE(next->lock);
        EXPECT_THROW(data_folder::lock(data.path()), data_folder::StartupFault);
        EXPECT_EQ(next->db->list_students().size(), 1u);
    }
    // Closed, it lets the next one in.
    EXPECT_FALSE(QFileInfo::exists(data.file(data_folder::LOCK_NAME)));
}

// A lock file that no running copy holds stops nothing, whatever it holds: the
// start takes it over and names itself in it. Only something that is not a file
// in its place is told, and left as it is.
TEST(StartUpFolder, ALockFileNoCopyHoldsIsTakenOverAndAFolderInItsPlaceIsTold)
{
    struct Case {
        const char* name;
        std::function<void(const QString& lock)> make;
        QString refusal;  // empty: the start goes on
    };
    const auto write = [](const QByteArray& bytes) {
        return [bytes](const QString& lock) {
            QFile file(lock);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            ASSERT_EQ(file.write(bytes), bytes.size());
        };
    };
    const QByteArray here = QSysInfo::machineHostName().toUtf8();
    const std::vector<Case> cases = {
        {"empty (cut off between making and writing it)", write(""), {}},
        {"other bytes", write(QByteArray("\x00\xff not a lock \n\n\n").repeated(50)), {}},
        {"written on another computer", write("4242\nIlvor Prax\nold-laptop\n"), {}},
        // A process of that number runs here, but holds no lock on the file.
        {"naming a running process of this computer",
         write(QByteArray::number(qint64(::getppid())) + "\nIlvor Prax\n" + here + "\n"), {}},
        {"read-only",
         [&](const QString& lock) {
             write("1\n")(lock);
             ASSERT_TRUE(QFile::setPermissions(lock, QFile::ReadOwner));
         },
         {}},
        {"a folder", [](const QString& lock) { ASSERT_TRUE(QDir().mkpath(lock + QStringLiteral("/inside"))); },
         QStringLiteral("Ilvor Prax cannot start: \"ilvor.lock\" in its data folder is a folder, not a file.")},
        {"a link", [](const QString& lock) { ASSERT_TRUE(QFile::link(QStringLiteral("/dev/null"), lock)); },
         QStringLiteral("Ilvor Prax cannot start: \"ilvor.lock\" in its data folder is not a file.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ilvor::testing::TempDataDir data;
        make_family(data.path());
        const QString lock = data.file(data_folder::LOCK_NAME);
        c.make(lock);
        const QFileInfo before(lock);
        ilvor::testing::Answering answers;
        {
            std::optional<startup::Program> program = startup::start_program(nullptr);
            EXPECT_TRUE(answers.errors.empty());
            if (!c.refusal.isEmpty()) {
                EXPECT_FALSE(program);
                ASSERT_EQ(answers.messages.size(), 1u);
                expect_plain_words(answers.messages[0].text, data.path(), c.refusal,
                                   QStringLiteral("Move or rename \"ilvor.lock\", then start Ilvor Prax again."));
                EXPECT_EQ(QFileInfo(lock).isDir(), before.isDir());
                EXPECT_EQ(QFileInfo(lock).isSymLink(), before.isSymLink());
                continue;
            }
            ASSERT_TRUE(program);
            EXPECT_TRUE(answers.messages.empty());
            EXPECT_EQ(named_holder(data.path()), QCoreApplication::applicationPid());
            EXPECT_EQ(program->db->list_students().size(), 1u);
            EXPECT_THROW(data_folder::lock(data.path()), data_folder::StartupFault);
        }
        EXPECT_FALSE(QFileInfo::exists(lock));
    }
}

// Copies of the built program started at the same instant on a folder with a
// lock file left behind: exactly one runs on the folder, every other is told
// that Ilvor Prax is already open.
TEST(StartUpFolder, CopiesStartedTogetherOnALeftLockEndWithExactlyOneRunning)
{
    ilvor::testing::TempDataDir data;
    make_family(data.path());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("ILVOR_DATA_DIR"), data.path());
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        {
            QFile left(data.file(data_folder::LOCK_NAME));
            ASSERT_TRUE(left.open(QIODevice::WriteOnly));  // empty, as a power cut leaves it
        }
        std::vector<std::unique_ptr<QProcess>> copies;
        for (int i = 0; i < 3; ++i) {
            copies.push_back(std::make_unique<QProcess>());
            copies.back()->setProcessEnvironment(environment);
            copies.back()->setReadChannel(QProcess::StandardError);
        }
        for (auto& copy : copies) copy->start(QStringLiteral(ILVOR_PROGRAM), {});
        for (auto& copy : copies) ASSERT_TRUE(copy->waitForStarted(10000));

        // Every refused copy says so on its error output and waits on its box.
        std::vector<QByteArray> said(copies.size());
        const auto refused = [&] {
            int count = 0;
            for (std::size_t i = 0; i < copies.size(); ++i) {
                said[i] += copies[i]->readAllStandardError();
                count += said[i].contains("Ilvor Prax is already open on this computer.");
            }
            return count;
        };
        QElapsedTimer waited;
        waited.start();
        // Error output is taken in as it arrives, without an event loop.
        const auto take_output = [&](int ms) {
            for (auto& copy : copies) copy->waitForReadyRead(ms);
        };
        while (refused() < int(copies.size()) - 1 && waited.elapsed() < 60000) take_output(50);
        take_output(500);
        EXPECT_EQ(refused(), int(copies.size()) - 1);
        const qint64 holder = named_holder(data.path());
        int running_holders = 0;
        for (std::size_t i = 0; i < copies.size(); ++i) {
            EXPECT_EQ(copies[i]->state(), QProcess::Running);
            if (copies[i]->processId() == holder) {
                ++running_holders;
                EXPECT_FALSE(said[i].contains("already open")) << said[i].toStdString();
            }
        }
        EXPECT_EQ(running_holders, 1);
        for (auto& copy : copies) {
            copy->kill();
            copy->waitForFinished(10000);
        }
    }
}

// A restore or an install cut off by a kill leaves staged copies beside the
// database and the paper folders: they are gone after the next start, and a
// set-aside copy that is the only one goes back in its place.
TEST(StartUpFolder, LeftoversOfARestoreOrInstallCutOffAreRemovedAtStart)
{
    ilvor::testing::TempDataDir data;
    make_family(data.path());
    const QDir folder(data.path());
    const auto make_file = [&](const QString& name, const QByteArray& bytes = "x") {
        ASSERT_TRUE(folder.mkpath(QFileInfo(folder.filePath(name)).path()));
        QFile file(folder.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    };
    for (const char* name : {"ilvor.db.restore.tmp", "ilvor.db.restore.tmp-wal", "ilvor.db.restore.tmp-shm",
                             "ilvor.db.restore.old", "papers/sums/v1/paper.json", "papers/sums/v1.tmp/paper.json",
                             "papers/sums/v1.old/paper.json", "papers/sums/v2.old/paper.json",
                             "papers/sums/v3.tmp/assets/a.png", "papers/sums/notes.tmp/keep.txt"})
        make_file(QString::fromLatin1(name));
    make_file(QStringLiteral("papers/sums/v1/paper.json"), "current");
    make_file(QStringLiteral("papers/sums/v2.old/paper.json"), "only copy");

    ilvor::testing::Answering answers;
    std::optional<startup::Program> program = startup::start_program(nullptr);
    ASSERT_TRUE(program);
    QStringList left = folder.entryList(QDir::Files | QDir::Hidden);
    left.removeAll(QStringLiteral("ilvor.db-wal"));
    left.removeAll(QStringLiteral("ilvor.db-shm"));
    EXPECT_EQ(left, (QStringList{QStringLiteral("ilvor.db"), data_folder::LOCK_NAME}));
    EXPECT_EQ(QDir(folder.filePath(QStringLiteral("papers/sums"))).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
              (QStringList{QStringLiteral("notes.tmp"), QStringLiteral("v1"), QStringLiteral("v2")}));
    EXPECT_EQ(bytes_of(folder.filePath(QStringLiteral("papers/sums/v1/paper.json"))), "current");
    EXPECT_EQ(bytes_of(folder.filePath(QStringLiteral("papers/sums/v2/paper.json"))), "only copy");
    EXPECT_EQ(program->db->list_students().size(), 1u);
    EXPECT_TRUE(answers.errors.empty());
}

TEST(StartUpFolder, ARestoreCutOffWithNoDatabaseInPlaceGetsTheSetAsideOneBack)
{
    ilvor::testing::TempDataDir data;
    make_family(data.path());
    ASSERT_TRUE(QFile::rename(data.file(QStringLiteral("ilvor.db")), data.file(QStringLiteral("ilvor.db.restore.old"))));

    ilvor::testing::Answering answers;
    std::optional<startup::Program> program = startup::start_program(nullptr);
    ASSERT_TRUE(program);
    EXPECT_EQ(program->db->list_students().size(), 1u);
    EXPECT_FALSE(QFileInfo::exists(data.file(QStringLiteral("ilvor.db.restore.old"))));
}
