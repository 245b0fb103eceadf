#pragma once
// The one check of a file the program is handed from outside (chosen in a
// file dialog, named at start, or named by a database or a backup) before any
// reader opens it: only a regular file of at most its kind's number of bytes
// is read. A named pipe, a socket, a device, a folder, a larger file or one
// that does not begin as its kind does is refused at once in plain words;
// nothing is ever waited on, because the file is opened without blocking and
// looked at through the open handle.
//
// Each reader keeps its own bounds beside it (bytes, entries, depth, time):
//   paper document     core/base/json.h        (MAX_FILE_BYTES, MAX_DEPTH, MAX_ENTRIES)
//   paper package      core/papers/package.h     (MAX_FILE_SIZE, MAX_UNCOMPRESSED)
//   backup             core/storage/backup_bounds.h (BACKUP_MAX_BYTES, the SQLite header, schema, texts)
//   child's picture    ui/painted/avatar.h        (PICTURE_BYTES, PICTURE_PIXELS)

#include "core/base/errors.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <string_view>

namespace ilvor::outside_file {

// A file refused by the check: its message says in plain words what is wrong
// with it, and names it. A FileError, so that every reader that already tells
// a file-system failure tells this one too.
class Refused : public FileError {
public:
    enum class Why { not_a_file, too_large, wrong_start };
    Refused(Why why, const QString& message) : FileError(message), why_(why) {}
    Why why() const noexcept { return why_; }

private:
    Why why_;
};

// A file that could not be opened or read to its end (missing, not permitted,
// a faulty disk): its message says so in plain words, and names it. Only ever
// the outside file's failure, never that of a copy's destination.
class Unreadable : public FileError {
public:
    using FileError::FileError;
};

// The bytes a file of one kind may have, how a sentence names the kind
// ("a backup", "a picture"), and the bytes every file of the kind begins with
// (none: any start), read before anything else of the file. A kind whose
// first bytes say how long the file is checks them with `check_head` (given
// at most `head_bytes` of the file's first bytes and its length), which
// raises its own refusal, before anything else of the file is read.
struct Bound {
    qint64 max_bytes;
    const char* kind;
    std::string_view start = {};
    void (*check_head)(const QByteArray& head, qint64 length) = nullptr;
    qsizetype head_bytes = 0;
};

// Opens path without waiting on it and refuses (Refused) anything but a
// regular file of at most bound.max_bytes that begins with bound.start; a file
// that cannot be opened at all (missing, not permitted) is Unreadable. Only for
// telling early whether a file will do: a reader reads through `read` or
// `copy`, so that what was checked is what is read.
void check(const QString& path, const Bound& bound);

// Checks the file as `check` does and reads all of it through the same handle,
// never more than bound.max_bytes (a file that grows meanwhile is refused).
QByteArray read(const QString& path, const Bound& bound);

// Checks the file as `check` does and copies it through the same handle into
// a new file at `destination` (which must not exist), for readers that need a
// file of their own to open by name (SQLite). Whatever fails, nothing is left
// at `destination`; a file that grows past the bound meanwhile is refused. A
// write that fails is a std::filesystem::filesystem_error with the system's
// reason (a full disk), where the system gave one. Each write passes the
// write-fault seam as the step "outside file: copy".
void copy(const QString& path, const Bound& bound, const QString& destination);

namespace detail {

// A seam for tests: while one lives, `then` runs with the path each time a
// file has passed the check, before a byte of it is read, so a test can put
// another file in its place.
class AfterCheck {
public:
    explicit AfterCheck(std::function<void(const QString&)> then);
    ~AfterCheck();
    AfterCheck(const AfterCheck&) = delete;
    AfterCheck& operator=(const AfterCheck&) = delete;
};

}  // namespace detail

}  // namespace ilvor::outside_file
