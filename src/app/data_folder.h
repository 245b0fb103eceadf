#pragma once
// The data folder as the program starts on it: one copy of the program per
// folder (a lock file taken before the database is opened), the leftovers of
// an interrupted restore or install removed, and a start-up that cannot go on
// told in words a parent understands.

#include "core/errors.h"

#include <QString>

#include <exception>
#include <memory>
#include <optional>

class QLockFile;

namespace ilvor::data_folder {

// The lock file in the data folder; it names the copy that holds it.
inline const QString LOCK_NAME = QStringLiteral("ilvor.lock");

// The program cannot start on its data folder; the message is what the user is told.
class StartupFault : public ValueError {
public:
    using ValueError::ValueError;
};

// Takes the folder's lock, making the folder when it is missing. A lock left
// by a copy that no longer runs is taken over. Raises StartupFault when another
// copy holds it or the folder cannot be written; nothing else in the folder is
// touched.
std::unique_ptr<QLockFile> lock(const QString& folder);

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
