#pragma once
// The data folder as the program starts on it: one copy of the program per
// folder (a lock file taken before the database is opened), the leftovers of
// an interrupted restore or install removed, and a start-up that cannot go on
// told in words a parent understands.

#include "core/base/errors.h"

#include <QString>

#include <cstdint>
#include <exception>
#include <memory>
#include <optional>

namespace ilvor::data_folder {

// The lock file in the data folder. What it holds only names the copy that
// holds it; whether a copy holds it is told by the system's lock on the file.
inline const QString LOCK_NAME = QStringLiteral("ilvor.lock");

// The data folder's lock, held by the system for as long as this object lives
// (and released by it when the process ends in any way). Removes the lock file
// when it is let go.
class FolderLock {
public:
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;
    ~FolderLock();

    const QString& path() const noexcept { return path_; }

private:
    friend std::unique_ptr<FolderLock> lock(const QString& folder);
    FolderLock(QString path, std::intptr_t handle) : path_(std::move(path)), handle_(handle) {}

    QString path_;
    std::intptr_t handle_;  // a file descriptor, or a Windows file handle
};

// The program cannot start on its data folder; the message is what the user is told.
class StartupFault : public ValueError {
public:
    using ValueError::ValueError;
};

// Takes the folder's lock, making the folder when it is missing. A lock file
// that no running copy holds is taken over whatever it holds (nothing, other
// bytes, the name of another computer). Raises StartupFault when another copy
// holds it, when something other than a file stands in its place, or when the
// folder cannot be written; nothing else in the folder is touched.
std::unique_ptr<FolderLock> lock(const QString& folder);

// Removes what a restore or a paper install that was cut off left in the folder:
// the staged and the set-aside database files of a restore with their journal
// files, and the unfinished version folders and files under papers/. Run with
// the folder's lock held, before the database is opened. Failures are ignored.
void remove_leftovers(const QString& folder);

// The words for an error raised while taking the folder or opening its
// database: what is wrong, the folder, that nothing was changed and what to do.
// None when the error is not a fault of the folder or its database.
std::optional<QString> fault_text(std::exception_ptr error, const QString& folder);

}  // namespace ilvor::data_folder
