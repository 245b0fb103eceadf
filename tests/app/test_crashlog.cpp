// The crash log: start entries, rotation, entry format, the echo, unexpected
// errors with their apology, and the native crash handler (in child processes).
#include "app/crashlog.h"

#include "core/base/clock.h"
#include "core/base/errors.h"
#include "support/time_zone.h"
#include "support/ui/answering.h"
#include "ui/base/interaction.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <gtest/gtest.h>

#include <csignal>
#include <unistd.h>
#include "support/file_bytes.h"
#include "support/qt_printers.h"

using namespace ilvor;
using ilvor::testing::read_all;
using ilvor::testing::write_file;

namespace {

// Collects what is written to the standard error stream while it lives.
class StderrCapture {
public:
    StderrCapture()
    {
        // Text still in the buffer belongs to the time before the capture, so it is pushed out
        // before descriptor 2 points at the file.
        std::fflush(stderr);
        saved_ = ::dup(STDERR_FILENO);
        // Opening creates the file on disk; until then it has neither the handle that dup2 needs
        // nor the name that text() reads by.
        file_.open();
        ::dup2(file_.handle(), STDERR_FILENO);
    }
    ~StderrCapture() { restore(); }
    // Ends the capture: the stream is restored first, so buffered output is flushed into the file
    // before it is read. Whatever is written afterwards goes to the real stream, and a second call
    // returns the same bytes.
    QByteArray text()
    {
        restore();
        return read_all(file_.fileName());
    }

private:
    void restore()
    {
        // text() and the destructor both come through here. The -1 set at the end turns the second
        // call into a no-op, so the saved descriptor is not closed twice.
        if (saved_ < 0) return;
        std::fflush(stderr);
        ::dup2(saved_, STDERR_FILENO);
        ::close(saved_);
        saved_ = -1;
    }
    // Deletes itself with the capture, so the text must be fetched while the object still lives.
    QTemporaryFile file_;
    int saved_ = -1;
};

// The program's interaction, except that a message box calls `show` instead of appearing.
class ShowMessage : public interaction::DesktopInteraction {
public:
    using Show = std::function<void(const QString& title, const QString& text)>;
    explicit ShowMessage(Show show) : show_(std::move(show)) {}
    QMessageBox::StandardButton message(QWidget*, interaction::Box, const QString& title, const QString& text,
                                        QMessageBox::StandardButtons, QMessageBox::StandardButton) override
    {
        // Whatever `show` throws passes straight on to the caller of message(), which lets a test
        // play a box that fails.
        show_(title, text);
        return QMessageBox::Ok;
    }

private:
    Show show_;
};

// Every test starts without a log, with the interaction answering the apology box.
class Crashlog : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // The installed log belongs to the process, not to the fixture. Clearing it here as well
        // as in TearDown lets a test rely on log_path() being empty until it installs.
        crashlog::detail::uninstall();
    }
    void TearDown() override { crashlog::detail::uninstall(); }
    QString logs() const { return dir.filePath(QStringLiteral("logs")); }
    QString log_file() const { return logs() + QStringLiteral("/ilvor.log"); }

    QTemporaryDir dir;
    ilvor::testing::Answering answers;
    // Bound to a member of `answers`, so it has to stay declared after it: members are initialised
    // in the order of their declaration.
    const std::vector<ilvor::testing::ShownMessage>& warnings = answers.messages;
};

// Ends in a line break because the last line of the box follows directly: the log's path, or "(no
// log file)" when there is none.
const QString APOLOGY_START = QStringLiteral(
    "Sorry, something went wrong. Please try again.\n\nIf it keeps happening, send this file to support:\n");

}  // namespace

TEST_F(Crashlog, InstallCreatesTheFoldersAndWritesTheStartEntry)
{
    // In this notation the offset is what must be added to local time to get UTC, so -5:30 lies
    // east of Greenwich. 08:05:09 UTC therefore has to appear in the entry as 13:35:09.
    ilvor::testing::ScopedTimeZone zone("IST-5:30");
    clock::FixedClock fixed(QDateTime(QDate(2026, 3, 1), QTime(8, 5, 9), Qt::UTC));
    const QString folder = dir.filePath(QStringLiteral("data/deeper/logs"));  // parents missing too

    crashlog::install(folder, QStringLiteral("Ilvor Prax"), QStringLiteral("1.1"));

    ASSERT_EQ(crashlog::log_path(), folder + QStringLiteral("/ilvor.log"));
    const QString log = QString::fromUtf8(read_all(*crashlog::log_path()));
    // Without the multiline option, ^ and $ anchor the whole text, so the file must hold this
    // single entry and nothing else. `[^,]*` takes the rest of the Qt version, and `[^\n]+` keeps
    // what follows the comma on the same line.
    EXPECT_TRUE(QRegularExpression(QStringLiteral(R"(^\[2026-03-01 13:35:09\] --- Ilvor Prax 1\.1 starting \(Qt 6[^,]*, [^\n]+\)\n$)"))
                    .match(log)
                    .hasMatch())
        << log.toStdString();
    EXPECT_TRUE(QFile::exists(folder + QStringLiteral("/crash-native.log")));
}

TEST_F(Crashlog, LogLargerThanTheLimitIsMovedAsideAtStart)
{
    struct Case {
        qint64 size;
        bool moved;
    };
    // The two sides of the limit: a log of exactly 2,000,000 bytes is kept and appended to, one
    // byte more and it is moved.
    for (const Case c : {Case{2'000'000, false}, Case{2'000'001, true}}) {
        SCOPED_TRACE(c.size);
        QDir(logs()).removeRecursively();
        QDir().mkpath(logs());
        // There is no line break at the end, so in the kept case the start entry follows directly
        // after the last x.
        const QByteArray old_content(c.size, 'x');
        write_file(log_file(), old_content);
        // An old log is already there, so the move has to replace it; in the kept case it must
        // survive untouched.
        write_file(logs() + QStringLiteral("/ilvor.old.log"), "an earlier old log\n");

        crashlog::install(logs(), QStringLiteral("Ilvor Prax"), QStringLiteral("1.1"));
        crashlog::detail::uninstall();

        const QByteArray log = read_all(log_file());
        const QByteArray old_log = read_all(logs() + QStringLiteral("/ilvor.old.log"));
        if (c.moved) {
            EXPECT_EQ(old_log, old_content);
            EXPECT_TRUE(log.startsWith('[') && log.contains("--- Ilvor Prax 1.1 starting"));
            // One line break means the new log holds only the start entry, with nothing carried
            // over from the moved one.
            EXPECT_EQ(log.count('\n'), 1);
        } else {
            EXPECT_EQ(old_log, "an earlier old log\n");
            EXPECT_TRUE(log.startsWith(old_content));
            EXPECT_TRUE(log.mid(old_content.size()).contains("--- Ilvor Prax 1.1 starting"));
        }
    }
}

TEST_F(Crashlog, EntriesAreTrimmedAtTheEndAndEchoedUnchanged)
{
    // Local time equals UTC here, so the stamps show the fixed clock's time unchanged.
    ilvor::testing::ScopedTimeZone zone("UTC0");
    clock::FixedClock fixed(QDateTime(QDate(2026, 12, 31), QTime(23, 59, 58), Qt::UTC));
    crashlog::install(logs(), QStringLiteral("Ilvor Prax"), QStringLiteral("1.1"));
    const qint64 start_size = QFileInfo(log_file()).size();

    struct Case {
        const char* text;
        const char* entry;
        const char* echo;
    };
    // The entry loses white space at its end only: the indent before "second" stays. The echo is
    // the text as given plus one line break, so "abc\n\n" comes out with three. Text that is
    // nothing but white space still gets a stamped entry but echoes nothing.
    const Case cases[] = {
        {"", "[2026-12-31 23:59:58] \n", ""},
        {" \t\n", "[2026-12-31 23:59:58] \n", ""},
        {"abc\n\n", "[2026-12-31 23:59:58] abc\n", "abc\n\n\n"},
        {"first line\n  second  ", "[2026-12-31 23:59:58] first line\n  second\n", "first line\n  second  \n"},
        {"Schöne Grüße", "[2026-12-31 23:59:58] Schöne Grüße\n", "Schöne Grüße\n"},
    };
    // Grows with each case and is compared with the whole file, so a write that disturbed an
    // earlier entry would fail too.
    QByteArray expected_log = read_all(log_file());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        StderrCapture capture;
        crashlog::write(QString::fromUtf8(c.text));
        EXPECT_EQ(capture.text(), QByteArray(c.echo));
        expected_log += c.entry;
        EXPECT_EQ(read_all(log_file()), expected_log);
    }
    EXPECT_GT(start_size, 0);
}

TEST_F(Crashlog, WriteWithoutALogFileOnlyEchoes)
{
    StderrCapture capture;
    crashlog::write(QStringLiteral("before install"));
    EXPECT_EQ(capture.text(), "before install\n");
    EXPECT_EQ(crashlog::log_path(), std::nullopt);
    EXPECT_TRUE(QDir(dir.path()).isEmpty());
}

TEST_F(Crashlog, FolderThatIsAFileGivesARunWithoutLogFile)
{
    const QString file = dir.filePath(QStringLiteral("logs"));
    write_file(file, "not a folder");

    // Starts before install, because the start entry is echoed as well and is checked below.
    StderrCapture capture;
    crashlog::install(file, QStringLiteral("Ilvor Prax"), QStringLiteral("1.1"));
    crashlog::excepthook(std::make_exception_ptr(ValueError(QStringLiteral("Nothing to see"))));
    const QByteArray echo = capture.text();

    EXPECT_EQ(crashlog::log_path(), std::nullopt);
    EXPECT_EQ(read_all(file), "not a folder");
    // The echo carries no time stamp; that is added only to entries in the file.
    EXPECT_TRUE(echo.startsWith("--- Ilvor Prax 1.1 starting ("));
    EXPECT_TRUE(echo.contains("Unexpected error:\nilvor::ValueError: Nothing to see\n"));
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0].kind, interaction::Box::Warning);
    EXPECT_EQ(warnings[0].title, QStringLiteral("Ilvor Prax"));
    EXPECT_EQ(warnings[0].text, APOLOGY_START + QStringLiteral("(no log file)"));
}

TEST_F(Crashlog, LostLogFolderLosesEntriesQuietly)
{
    crashlog::install(logs(), QStringLiteral("Ilvor Prax"), QStringLiteral("1.1"));
    ASSERT_TRUE(QDir(logs()).removeRecursively());
    crashlog::write(QStringLiteral("goes nowhere"));
    EXPECT_FALSE(QFile::exists(log_file()));
    // The path is still reported after the folder is gone: a failed write does not turn the log
    // off, nor does it make the folder again.
    EXPECT_EQ(crashlog::log_path(), log_file());
}

TEST_F(Crashlog, UnexpectedErrorsAreLoggedAndApologisedForEachTime)
{
    crashlog::install(logs(), QStringLiteral("Ilvor Prax"), QStringLiteral("1.1"));
    {
        StderrCapture quiet;
        crashlog::excepthook(std::make_exception_ptr(KeyError(QStringLiteral("q7"))));
        // Anything can be thrown in C++, not just classes with a message. For an int the entry can
        // still name the type.
        crashlog::excepthook(std::make_exception_ptr(42));
    }

    const QString log = QString::fromUtf8(read_all(log_file()));
    // Cuts the log at each "[" that begins a line, which the multiline option makes ^ match. The
    // empty piece before the first stamp is skipped, leaving three: the start entry and the two
    // errors. Each piece begins with its stamp, without the bracket.
    const QStringList entries = log.split(QRegularExpression(QStringLiteral(R"(^\[)"),
                                                            QRegularExpression::MultilineOption),
                                          Qt::SkipEmptyParts);
    ASSERT_EQ(entries.size(), 3) << log.toStdString();
    EXPECT_TRUE(entries[1].contains(QStringLiteral("] Unexpected error:\nilvor::KeyError: 'q7'\n")));
    EXPECT_TRUE(entries[2].contains(QStringLiteral("] Unexpected error:\nint: ")));
    EXPECT_TRUE(entries[1].contains(QStringLiteral("Calls that reported it, innermost first:\n  ")));

    ASSERT_EQ(warnings.size(), 2u);
    for (const auto& w : warnings) {
        EXPECT_EQ(w.kind, interaction::Box::Warning);
        EXPECT_EQ(w.title, QStringLiteral("Ilvor Prax"));
        EXPECT_EQ(w.text, APOLOGY_START + log_file());
    }
}

TEST_F(Crashlog, FailingWarningIsSwallowedAfterTheEntry)
{
    crashlog::install(logs(), QStringLiteral("Ilvor Prax"), QStringLiteral("1.1"));
    // set_interaction hands back the interaction it replaces. It is kept and put back below, so
    // that the fixture's own is in place again when the test ends.
    auto answering = interaction::set_interaction(
        std::make_unique<ShowMessage>([](const QString&, const QString&) { throw std::runtime_error("no screen"); }));
    StderrCapture quiet;
    EXPECT_NO_THROW(crashlog::excepthook(std::make_exception_ptr(std::runtime_error("first"))));
    interaction::set_interaction(std::move(answering));
    EXPECT_TRUE(read_all(log_file()).contains("Unexpected error:\nstd::runtime_error: first\n"));
}

TEST_F(Crashlog, HookBeforeInstallOnlyEchoes)
{
    StderrCapture capture;
    crashlog::excepthook(std::make_exception_ptr(ValueError(QStringLiteral("Too early"))));
    EXPECT_TRUE(capture.text().startsWith("Unexpected error:\nilvor::ValueError: Too early\n"));
    EXPECT_TRUE(warnings.empty());
}

// ---- hard crashes, each in a child process -------------------------------------

namespace {

[[noreturn]] void throw_escaped()
{
    throw ValueError(QStringLiteral("Escaped"));
}

// An error that reaches a noexcept boundary goes to the terminate handler.
void call_without_catching() noexcept
{
    throw_escaped();
}

// Volatile, so the compiler cannot assume the limit's value and work the recursion out in advance.
// At 1 KiB or more a call, reaching 1 << 30 would take at least 1 TiB of stack.
volatile int recursion_limit = 1 << 30;  // far beyond any stack

int recurse_forever(int depth)
{
    if (depth >= recursion_limit) return 0;
    // Makes every call use at least 1 KiB of stack, so 8 MiB would be gone in under 8,192 calls.
    // Reading frame[0] after the inner call returns keeps the frame needed and the recursion from
    // becoming a loop.
    volatile char frame[1024];
    frame[0] = static_cast<char>(depth);
    return recurse_forever(depth + 1) + frame[0];
}

}  // namespace

// GoogleTest runs suites whose names end in "DeathTest" before the others, so the children are
// forked before other tests can leave threads running. Keep the ending when renaming.
class CrashlogDeathTest : public Crashlog {
protected:
    void SetUp() override
    {
        Crashlog::SetUp();
        // "fast" forks and carries on from this point. The "threadsafe" style would run the test
        // afresh in the child, with another temporary folder, and the parent would find no log in
        // its own.
        GTEST_FLAG_SET(death_test_style, "fast");  // the child shares this test's folder
    }
    QByteArray native_log() const { return read_all(logs() + QStringLiteral("/crash-native.log")); }
};

TEST_F(CrashlogDeathTest, HardCrashesAppendAReportAndStillKillTheProcess)
{
    struct Case {
        const char* name;
        int signal;
        void (*crash)();
    };
    const Case cases[] = {
        {"raised", SIGSEGV, [] { std::raise(SIGSEGV); }},
        {"aborted", SIGABRT, [] { std::abort(); }},
        // A stack overflow can only be reported from the alternate stack.
        {"overflow", SIGSEGV, [] { (void)recurse_forever(0); }},
    };
    // The cases share one folder and the native log is appended to, so the count must go 1, 2, 3.
    // A handler that overwrote the file would fail at the second case.
    int reports = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Install runs inside the child, so the parent keeps its own signal handling.
        // KilledBySignal asks for death by the original signal: a handler that reported and then
        // exited would not pass. The empty pattern accepts any error output.
        EXPECT_EXIT(
            {
                crashlog::install(logs(), QStringLiteral("Ilvor Prax"), QStringLiteral("1.1"));
                c.crash();
            },
            ::testing::KilledBySignal(c.signal), "");
        ++reports;
        const QByteArray log = native_log();
        EXPECT_EQ(log.count("=== Hard crash at "), reports) << log.constData();
        EXPECT_EQ(log.count("=== End of report"), reports);
        EXPECT_TRUE(log.contains("Program: Ilvor Prax 1.1\nSignal " + QByteArray::number(c.signal) + " ("));
    }
    EXPECT_TRUE(native_log().contains("Calls, innermost first:\n"));
}

TEST_F(CrashlogDeathTest, UncaughtErrorIsReportedAndEndsWithExitCodeOne)
{
    EXPECT_EXIT(
        {
            crashlog::install(logs(), QStringLiteral("Ilvor Prax"), QStringLiteral("1.1"));
            interaction::set_interaction(std::make_unique<ShowMessage>([](const QString&, const QString& text) {
                // The child's memory is lost to the parent, so the box's text is passed on through
                // the log file, where the checks below find it.
                crashlog::write(QStringLiteral("apology shown: ") + text);
            }));
            call_without_catching();
        },
        ::testing::ExitedWithCode(1), "");
    const QString log = QString::fromUtf8(read_all(log_file()));
    EXPECT_TRUE(log.contains(QStringLiteral("] Unexpected error:\nilvor::ValueError: Escaped\n"))) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("] apology shown: ") + APOLOGY_START + log_file()));
    // The terminate handler deals with this error and exits with 1. Had it gone on to abort,
    // SIGABRT would have left a hard crash report here.
    EXPECT_FALSE(native_log().contains("=== Hard crash"));
}
