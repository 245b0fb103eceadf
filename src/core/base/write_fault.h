#pragma once
// Why writing into a folder failed, in the terms a family can act on: the
// folder is gone, it may not be written, or its disk has no room. The backup
// and the restore use it to give the reason in plain words instead of a
// system error: `words` builds each of their refusals, in the one form they
// share.

#include <QString>

#include <exception>
#include <optional>
#include <system_error>

namespace ilvor::write_fault {

enum class Fault {
    Unknown,     // neither the error nor the folder tells
    FolderGone,  // the folder does not exist (removed, or its drive taken out)
    ReadOnly,    // the folder or its disk may not be written
    NoRoom,      // the disk has not enough free space
};

// Whether the disk that holds `folder` (or the nearest existing folder above
// it) has fewer than `bytes` free. False when the disk cannot be asked.
bool lacks_room(const QString& folder, qint64 bytes);

// A size as a parent compares it with a disk's free space: whole megabytes,
// rounded up ("3 MB").
QString megabytes(qint64 bytes);

// Whether `folder` exists and this program may create files in it.
bool writable(const QString& folder);

// The fault behind `error`, raised while about `bytes` were written into
// `folder`: the error's own code where it names one (a full disk, a read-only
// file system), else what the folder is like now.
Fault diagnose(std::exception_ptr error, const QString& folder, qint64 bytes);

// What a refusal says of one fault: what went wrong, after the refusal's
// opening, and what to do. Empty: the refusal has no words for that fault.
struct Said {
    QString what;
    QString to_do;
};

// The words of one action a fault stopped (saving a backup, checking one,
// restoring one), each fault's own, in the one form they all take:
//   <opening><what>
//
//   <place><the file or folder>
//
//   Nothing was <unchanged>. <to do>
// No room's what may hold %1, the size needed ("3 MB"); an unknown fault's
// what may hold %1, the error's own reason.
struct Refusal {
    QString opening;    // "The backup could not be saved: "
    QString place;      // "Backup file: "
    QString unchanged;  // "saved"
    Said folder_gone;
    Said read_only;
    Said no_room;
    Said unknown;
};

// The words `refusal` has for `fault`, about `path` (shown whole, as the
// system spells it), `bytes` written and the error's `reason`; none where it
// has no words for the fault.
std::optional<QString> words(const Refusal& refusal, Fault fault, const QString& path, qint64 bytes,
                             const QString& reason = {});

// The same form for words of the action's own, not a fault's: `what` whole
// (with its opening), where (`place` and the path), and what to do.
QString words(const QString& what, const QString& place, const QString& path, const QString& unchanged,
              const QString& to_do);

// A seam for tests: the file steps of a restore (and each write of a copy of
// an outside file) that can fail pass through `step` with their name; while a
// Failing for that name lives, the step fails with its error: by default as on
// a disk that has turned read-only. Without one it does nothing.
void step(const char* name);

class Failing {
public:
    explicit Failing(const char* name, std::errc error = std::errc::read_only_file_system);
    ~Failing();
    Failing(const Failing&) = delete;
    Failing& operator=(const Failing&) = delete;
};

}  // namespace ilvor::write_fault
