// The one check of a file handed to the program from outside: only a regular
// file within its kind's bytes is read, and anything else is refused at once,
// in plain words, without waiting on it.
#include "core/base/outside_file.h"
#include "core/base/write_fault.h"
#include "support/unusual_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <system_error>
#include <cstring>
#include <csignal>
#include <sys/resource.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "support/qt_printers.h"

using namespace ilvor;

namespace {

constexpr outside_file::Bound TEST_BOUND{2 * 1024 * 1024, "a test file"};

QString sized_file(const QString& path, qint64 bytes)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    EXPECT_TRUE(file.resize(bytes));
    return path;
}

}  // namespace

TEST(OutsideFile, OnlyARegularFileWithinItsBoundIsRead)
{
    QTemporaryDir dir;
    const QString pipe = dir.filePath(QStringLiteral("pipe"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const QString heavy = sized_file(dir.filePath(QStringLiteral("heavy")), TEST_BOUND.max_bytes + 1);
    const struct {
        QString path;
        QString message;
        outside_file::Refused::Why why;
    } refused[] = {
        {pipe, "This is a named pipe, not a file: " + pipe, outside_file::Refused::Why::not_a_file},
        {dir.path(), "This is a folder, not a file: " + dir.path(), outside_file::Refused::Why::not_a_file},
        {QStringLiteral("/dev/zero"), QStringLiteral("This is a device, not a file: /dev/zero"),
         outside_file::Refused::Why::not_a_file},
        {heavy, "The file is larger than a test file can be (at most 2 MB): " + heavy,
         outside_file::Refused::Why::too_large},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.path.toStdString());
        for (const bool reading : {false, true}) {
            try {
                if (reading)
                    outside_file::read(c.path, TEST_BOUND);
                else
                    outside_file::check(c.path, TEST_BOUND);
                ADD_FAILURE() << "taken";
            } catch (const outside_file::Refused& e) {
                EXPECT_EQ(e.message(), c.message);
                EXPECT_EQ(e.why(), c.why);
            }
        }
    }

    // A missing file is the system's reason in plain words, not a refusal of what it is.
    const QString missing = dir.filePath(QStringLiteral("missing"));
    try {
        outside_file::read(missing, TEST_BOUND);
        ADD_FAILURE() << "read";
    } catch (const outside_file::Refused&) {
        ADD_FAILURE() << "refused";
    } catch (const outside_file::Unreadable& e) {
        EXPECT_EQ(e.message(), "There is no such file: it may have been moved, renamed or deleted: " + missing);
    }

    // A file of exactly the bound is read whole, as is an empty one.
    const QString full = sized_file(dir.filePath(QStringLiteral("full")), TEST_BOUND.max_bytes);
    EXPECT_NO_THROW(outside_file::check(full, TEST_BOUND));
    EXPECT_EQ(outside_file::read(full, TEST_BOUND).size(), TEST_BOUND.max_bytes);
    EXPECT_EQ(outside_file::read(sized_file(dir.filePath(QStringLiteral("empty")), 0), TEST_BOUND), QByteArray());
}

// A file put in the checked one's place after the check (another file, or a
// named pipe that would hold a reader for ever) is never read: reading and
// copying go on through the handle the check was made on.
TEST(OutsideFile, WhatIsReadIsTheFileThatWasChecked)
{
    QTemporaryDir dir;
    const QString chosen = dir.filePath(QStringLiteral("chosen"));
    const QString other = dir.filePath(QStringLiteral("other"));
    for (const bool to_pipe : {false, true}) {
        SCOPED_TRACE(to_pipe ? "a pipe put in its place" : "another file put in its place");
        QFile file(chosen);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(file.write("checked"), 7);
        file.close();
        const outside_file::detail::AfterCheck swap([&](const QString& path) {
            ASSERT_TRUE(QFile::remove(path));
            if (to_pipe) {
                ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
            } else {
                QFile planted(path);
                ASSERT_TRUE(planted.open(QIODevice::WriteOnly));
                planted.write("planted");
            }
        });
        EXPECT_EQ(outside_file::read(chosen, TEST_BOUND), "checked");
        QFile::remove(chosen);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(file.write("checked"), 7);
        file.close();
        QFile::remove(other);
        outside_file::copy(chosen, TEST_BOUND, other);
        QFile copied(other);
        ASSERT_TRUE(copied.open(QIODevice::ReadOnly));
        EXPECT_EQ(copied.readAll(), "checked");
        QFile::remove(chosen);
    }
}

// A refused copy leaves nothing behind, and a copy never writes over a file
// that is there.
TEST(OutsideFile, ARefusedCopyLeavesNothing)
{
    QTemporaryDir dir;
    const QString pipe = dir.filePath(QStringLiteral("pipe"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const QString heavy = sized_file(dir.filePath(QStringLiteral("heavy")), TEST_BOUND.max_bytes + 1);
    const QString copy = dir.filePath(QStringLiteral("copy"));
    for (const QString& source : {pipe, heavy, dir.filePath(QStringLiteral("missing"))}) {
        SCOPED_TRACE(source.toStdString());
        EXPECT_THROW(outside_file::copy(source, TEST_BOUND, copy), FileError);
        EXPECT_FALSE(QFileInfo::exists(copy));
    }

    // A file that grows past the bound after the check is refused part way.
    const QString growing = sized_file(dir.filePath(QStringLiteral("growing")), 10);
    {
        const outside_file::detail::AfterCheck grow([&](const QString& path) {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::Append));
            ASSERT_TRUE(file.resize(TEST_BOUND.max_bytes + 10));
        });
        EXPECT_THROW(outside_file::copy(growing, TEST_BOUND, copy), outside_file::Refused);
        EXPECT_FALSE(QFileInfo::exists(copy));
    }

    const QString taken = sized_file(dir.filePath(QStringLiteral("taken")), 3);
    EXPECT_THROW(outside_file::copy(heavy, {TEST_BOUND.max_bytes * 2, "a test file"}, taken), FileError);
    EXPECT_EQ(QFileInfo(taken).size(), 3);
}

// A write the system refuses (here a file size limit, as a full disk would)
// carries the system's reason to the caller, which tells it in plain words,
// and leaves nothing behind.
TEST(OutsideFile, AFailedWriteCarriesItsReasonAndLeavesNothing)
{
    QTemporaryDir dir;
    const QString source = sized_file(dir.filePath(QStringLiteral("source")), 64 * 1024);
    const QString copy = dir.filePath(QStringLiteral("copy"));
    rlimit before{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &before), 0);
    const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = before;
    small.rlim_cur = 4096;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    int code = 0;
    try {
        outside_file::copy(source, TEST_BOUND, copy);
    } catch (const std::system_error& error) {
        code = error.code().value();
    } catch (...) {
    }
    ::setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, old_handler);
    EXPECT_EQ(code, EFBIG);
    EXPECT_FALSE(QFileInfo::exists(copy));
}

// What cannot be opened at all is told in plain words too, by what it is
// (a socket cannot be opened) or by why the system would not open it; a kind
// with a start of its own refuses an empty file or one that begins otherwise
// before anything more of it is read.
TEST(OutsideFile, EveryRefusalSaysWhyInPlainWords)
{
    QTemporaryDir dir;
    const QString socket = dir.filePath(QStringLiteral("socket"));
    const int fd = ilvor::testing::socket_at(socket);
    ASSERT_GE(fd, 0);
    const QString locked = sized_file(dir.filePath(QStringLiteral("locked")), 100);
    ASSERT_TRUE(ilvor::testing::forbid_reading(locked));
    const QString empty = sized_file(dir.filePath(QStringLiteral("empty")), 0);
    const QString zeros = sized_file(dir.filePath(QStringLiteral("zeros")), 100);
    const QString loop = dir.filePath(QStringLiteral("loop"));
    ASSERT_TRUE(QFile::link(loop, loop));
    constexpr outside_file::Bound STARTING{1024, "a test file", "TEST"};
    const struct {
        QString path;
        QString message;
        bool unreadable;
    } cases[] = {
        {socket, "This is a socket (a channel between running programs), not a file: " + socket, false},
        {locked, "Ilvor Prax may not read this file: its permissions do not allow it: " + locked, true},
        {loop, "This is a link that leads round in a circle, not a file: " + loop, true},
        {empty, "The file is empty: " + empty, false},
        {zeros, "The file does not begin as a test file does: it is another kind of file, or its beginning was lost: " + zeros,
         false},
    };
    const ilvor::testing::WithoutReadOverride as_anyone;
    if (!as_anyone.active()) GTEST_SKIP() << "the power to read past permissions could not be put down";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        for (const int way : {0, 1, 2}) {
            try {
                if (way == 0) outside_file::check(c.path, STARTING);
                if (way == 1) outside_file::read(c.path, STARTING);
                if (way == 2) outside_file::copy(c.path, STARTING, dir.filePath(QStringLiteral("copy")));
                ADD_FAILURE() << "taken";
            } catch (const outside_file::Refused& e) {
                EXPECT_FALSE(c.unreadable);
                EXPECT_EQ(e.message(), c.message);
            } catch (const outside_file::Unreadable& e) {
                EXPECT_TRUE(c.unreadable);
                EXPECT_EQ(e.message(), c.message);
            }
            EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("copy"))));
        }
    }
    ::close(fd);

    QFile good(dir.filePath(QStringLiteral("good")));
    ASSERT_TRUE(good.open(QIODevice::WriteOnly));
    good.write("TEST and more");
    good.close();
    EXPECT_EQ(outside_file::read(good.fileName(), STARTING), "TEST and more");
}

// A copy whose write fails (here the seam's full disk) passes the system's
// reason on as it came, and leaves nothing.
TEST(OutsideFile, ACopyThatMeetsAFullDiskLeavesNothing)
{
    QTemporaryDir dir;
    const QString source = sized_file(dir.filePath(QStringLiteral("source")), 1000);
    const QString copy = dir.filePath(QStringLiteral("copy"));
    const write_fault::Failing full("outside file: copy", std::errc::no_space_on_device);
    try {
        outside_file::copy(source, TEST_BOUND, copy);
        ADD_FAILURE() << "copied";
    } catch (const std::system_error& error) {
        EXPECT_EQ(error.code(), std::errc::no_space_on_device);
    }
    EXPECT_FALSE(QFileInfo::exists(copy));
}
