/*
 * Turns a failed write into one of four faults and builds the refusal text shown for it. An
 * exception goes to `diagnose`, which weighs the folder's state and the error's own code; the
 * fault it returns picks the matching words of a `Refusal`, and both `words` overloads end in one
 * shared layout. Apart from these, `step` and `Failing` share two atomics through which a named
 * step can be made to fail.
 */
#include "core/base/write_fault.h"

#include "core/base/errors.h"

#include <QDir>
#include <QFileInfo>
#include <QStorageInfo>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace ilvor::write_fault {

namespace {

// Climbs one folder at a time: with only /media present, /media/usb/backups gives /media. The
// comparison of the two paths ends the loop where a folder is its own parent.
QString nearest_existing(const QString& path)
{
    QFileInfo info(path);
    while (!info.exists() && !info.isRoot() && info.absolutePath() != info.absoluteFilePath())
        info.setFile(info.absolutePath());
    return info.absoluteFilePath();
}

// The fault an error's own code names, if it names one.
Fault fault_of_code(std::exception_ptr error)
{
    // `error` must hold an exception, since std::rethrow_exception may not be given a null
    // pointer.
    try {
        std::rethrow_exception(error);
    } catch (const SqliteError& failure) {  // the kind storage named when it threw
        switch (failure.kind()) {
        case SqliteError::Kind::full:
            return Fault::NoRoom;
        case SqliteError::Kind::read_only:
            return Fault::ReadOnly;
        default:
            return Fault::Unknown;
        }
    } catch (const std::system_error& failure) {  // std::filesystem's errors among them
        const std::error_condition condition = failure.code().default_error_condition();
        // std::errc has no name for an exceeded disk quota, so EDQUOT is compared by its number.
        if (condition == std::errc::no_space_on_device || condition.value() == EDQUOT) return Fault::NoRoom;
        if (condition == std::errc::read_only_file_system) return Fault::ReadOnly;
        // A permission refused may be the file read, not the folder written:
        // the folder itself tells.
        return Fault::Unknown;
    } catch (...) {
        return Fault::Unknown;
    }
}

}  // namespace

QString megabytes(qint64 bytes)
{
    // Adding one byte less than a megabyte before dividing rounds up: 2,621,440 bytes (2.5 MB)
    // gives 3, and exactly 3 MB stays 3.
    constexpr qint64 MB = 1024 * 1024;
    return QString::number((bytes + MB - 1) / MB) + QStringLiteral(" MB");
}

bool lacks_room(const QString& folder, qint64 bytes)
{
    const QStorageInfo disk(nearest_existing(folder));
    // Exactly `bytes` free counts as enough.
    return disk.isValid() && disk.bytesAvailable() >= 0 && disk.bytesAvailable() < bytes;
}

bool writable(const QString& folder)
{
    const QFileInfo info(folder);
    return info.isDir() && info.isWritable() && !QStorageInfo(info.absoluteFilePath()).isReadOnly();
}

Fault diagnose(std::exception_ptr error, const QString& folder, qint64 bytes)
{
    // The order matters: a missing folder outranks any code, then a code that names its fault
    // outranks the folder's present state, which may have changed since the write failed.
    if (!QFileInfo(folder).isDir()) return Fault::FolderGone;
    if (const Fault named = fault_of_code(error); named != Fault::Unknown) return named;
    if (!writable(folder)) return Fault::ReadOnly;
    if (lacks_room(folder, bytes)) return Fault::NoRoom;
    return Fault::Unknown;
}

QString words(const QString& what, const QString& place, const QString& path, const QString& unchanged,
              const QString& to_do)
{
    return what + QStringLiteral("\n\n") + place + QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath()) +
           QStringLiteral("\n\nNothing was ") + unchanged + QStringLiteral(". ") + to_do;
}

std::optional<QString> words(const Refusal& refusal, Fault fault, const QString& path, qint64 bytes,
                             const QString& reason)
{
    // Any fault without words of its own here falls to `unknown`.
    const Said& said = fault == Fault::FolderGone ? refusal.folder_gone
                       : fault == Fault::ReadOnly ? refusal.read_only
                       : fault == Fault::NoRoom   ? refusal.no_room
                                                  : refusal.unknown;
    if (said.what.isEmpty()) return std::nullopt;
    // Only these two texts have %1 filled in; the others are used exactly as written.
    const QString what = fault == Fault::NoRoom    ? said.what.arg(megabytes(bytes))
                         : fault == Fault::Unknown ? said.what.arg(reason)
                                                   : said.what;
    return words(refusal.opening + what, refusal.place, path, refusal.unchanged, said.to_do);
}

namespace {
std::atomic<const char*> failing{nullptr};
std::atomic<std::errc> failing_error{std::errc::read_only_file_system};
}  // namespace

void step(const char* name)
{
    const char* fails = failing.load();
    // Names are compared by their text. The error thrown is a std::system_error, so
    // `fault_of_code` reads it as it would a real disk's.
    if (fails && std::strcmp(fails, name) == 0)
        throw std::filesystem::filesystem_error(name, std::make_error_code(failing_error.load()));
}

Failing::Failing(const char* name, std::errc error)
{
    // The error is stored before the name, so a step that sees the name also finds its error. Only
    // the pointer is kept: `name` must outlive this object. Use one at a time, as a second
    // replaces the first and either one's end clears the name.
    failing_error.store(error);
    failing.store(name);
}

Failing::~Failing() { failing.store(nullptr); }

}  // namespace ilvor::write_fault
