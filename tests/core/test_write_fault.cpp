// The reason a write into a folder failed, as a family is told it.
#include "core/base/write_fault.h"

#include "core/base/errors.h"
#include "core/storage/sqlite.h"

#include <QStorageInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <system_error>

using namespace ilvor;
using write_fault::Fault;

namespace {

// The error storage raises for an SQLite result code.
std::exception_ptr database_error(int code)
{
    try {
        sqlite::raise(nullptr, code);
    } catch (...) {
        return std::current_exception();
    }
}

}  // namespace

TEST(WriteFault, TheErrorOrTheFolderTellsWhyAWriteFailed)
{
    QTemporaryDir dir;
    const QString folder = dir.path();
    const QString gone = dir.filePath(QStringLiteral("gone"));
    const qint64 more_than_free = QStorageInfo(folder).bytesAvailable() + (qint64(1) << 30);
    const auto system = [](std::errc code) {
        return std::make_exception_ptr(std::filesystem::filesystem_error("copy", std::make_error_code(code)));
    };
    struct Case {
        const char* name;
        std::exception_ptr error;
        QString folder;
        qint64 bytes;
        Fault fault;
    };
    const Case cases[] = {
        {"disk full, says SQLite", database_error(SQLITE_FULL), folder, 0, Fault::NoRoom},
        {"disk full, says the system", system(std::errc::no_space_on_device), folder, 0, Fault::NoRoom},
        {"read-only disk", system(std::errc::read_only_file_system), folder, 0, Fault::ReadOnly},
        {"read-only database file", database_error(SQLITE_READONLY), folder, 0, Fault::ReadOnly},
        {"more than the disk has free", std::make_exception_ptr(FileError(QStringLiteral("x"))), folder, more_than_free,
         Fault::NoRoom},
        {"folder gone", std::make_exception_ptr(FileError(QStringLiteral("x"))), gone, 0, Fault::FolderGone},
        // A permission refused may be the source's: a folder that can be written says otherwise.
        {"permission, folder writable", system(std::errc::permission_denied), folder, 0, Fault::Unknown},
        {"nothing tells", std::make_exception_ptr(FileError(QStringLiteral("x"))), folder, 0, Fault::Unknown},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(write_fault::diagnose(c.error, c.folder, c.bytes), c.fault);
    }
    EXPECT_TRUE(write_fault::lacks_room(gone, more_than_free));  // asked of the folder above
    EXPECT_FALSE(write_fault::lacks_room(folder, 1));
}
