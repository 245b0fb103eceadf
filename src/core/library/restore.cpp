#include "core/library/restore.h"

#include "core/storage/backup_bounds.h"
#include "core/library/library.h"
#include "core/storage/settings.h"
#include "core/storage/storage.h"
#include "core/base/write_fault.h"

#include <QFileInfo>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <system_error>

namespace ilvor::restore {

namespace {

namespace fs = std::filesystem;

fs::path fs_path(const QString& path)
{
    return fs::path(path.toStdU16String());
}

// Raises the file system's error as it came, with its code, for the reason of a refusal.
void check(const std::error_code& error, const char* what, const QString& path)
{
    if (error) throw fs::filesystem_error(what, fs_path(path), error);
}

// Removes a file if it can, for cleaning up: a failure changes nothing that
// matters and is not reported.
void remove_quietly(const QString& path) noexcept
{
    std::error_code ignored;
    fs::remove(fs_path(path), ignored);
}

void remove_file(const QString& path)
{
    std::error_code error;
    fs::remove(fs_path(path), error);  // a missing file is no error
    check(error, "remove", path);
}

// A database file with every journal file SQLite may leave beside it.
QStringList with_journals(const QString& database)
{
    QStringList files = {database, database + QStringLiteral("-journal")};
    for (const QString& ending : side_endings()) files << database + ending;
    return files;
}

// Removes a database file with its journal files, quietly: used to clean up
// after a restore that did not go through.
void discard_database_file(const QString& path) noexcept
{
    for (const QString& file : with_journals(path)) remove_quietly(file);
}

// Whether both paths name one existing file (links and other spellings included).
bool same_file(const QString& a, const QString& b)
{
    std::error_code error;
    return fs::equivalent(fs_path(a), fs_path(b), error) && !error;
}

// Opens the staged copy as the program will use the restored database: the
// schema migrations run and every table is read once. Whatever the restored
// data needs before it is used is done here, to the copy, where a failure
// still leaves the family's database untouched.
void open_staged(const QString& staged, const storage::Progress& progress)
{
    // Counts are derived, never trusted from a file: they are counted here from
    // its answers once, in its migration when it has one (a step that only adds
    // indexes would keep the counts it finds).
    storage::Database copy = storage::Database::open_unmigrated(staged);
    if (copy.needs_migration())
        copy.migrate(progress, storage::Counts::afresh);
    else
        copy.recount_progress(progress);
    copy.list_students();
    copy.list_papers(std::nullopt, false);
    copy.list_attempts(std::nullopt, false);
    settings::get(copy, settings::PARENT_PIN_HASH);
    copy.close();
    if (progress) progress(1, 1);  // the counting's last pass tells no end of its own
    for (const QString& ending : side_endings())
        if (QFileInfo::exists(staged + ending))
            throw FileError(QStringLiteral("The restored database %1 could not be closed cleanly").arg(staged));
}

// Keeps the closed live file under a second name until the restored one has
// opened: a hard link where the file system has them, else a copy.
void keep_aside(const QString& live, const QString& aside)
{
    remove_file(aside);
    std::error_code error;
    fs::create_hard_link(fs_path(live), fs_path(aside), error);
    if (!error) return;
    fs::copy_file(fs_path(live), fs_path(aside), error);
    check(error, "copy", live);
}

// Puts `from` in the place of `to` in one step; `to` is never missing meanwhile.
// `step` names it for the write-fault seam of the tests.
void rename_over(const QString& from, const QString& to, const char* step)
{
    write_fault::step(step);
    std::error_code error;
    fs::rename(fs_path(from), fs_path(to), error);
    check(error, "rename", from);
}

// ---- the words ---------------------------------------------------------------------

// The words of a restore that a fault stopped, about the data folder: only a
// disk without room and a folder that may not be written have words of their
// own; any other error is passed on as it came.
const write_fault::Refusal NOT_RESTORED{
    QStringLiteral("The backup could not be restored: "),
    QStringLiteral("Data folder: "),
    QStringLiteral("changed"),
    {},
    {QStringLiteral("Ilvor Prax cannot write to its data folder (it may be read-only, or on a drive that is "
                    "locked)."),
     QStringLiteral("Make sure the folder can be written to, then restore the backup again.")},
    {QStringLiteral("the disk that holds the Ilvor Prax data has not enough free space for a copy of it (it needs "
                    "about %1)."),
     QStringLiteral("Free some space on this disk (empty the recycle bin or remove files you no longer need), then "
                    "restore the backup again.")},
    {},
};

// Inside a handler: the error being handled as a RestoreError in plain words
// when it is a disk without room or a folder that may not be written, with
// the error as its cause; else the error itself, unchanged.
[[noreturn]] void refuse_or_rethrow(const QString& folder, qint64 bytes)
{
    const write_fault::Fault fault = write_fault::diagnose(std::current_exception(), folder, bytes);
    if (const auto words = write_fault::words(NOT_RESTORED, fault, folder, bytes))
        std::throw_with_nested(RestoreError(*words));
    throw;
}

enum class InPlace {
    opens,    // as the program opens it: the file kept aside is no longer the family's
    broken,   // empty, no database, damaged or not one of this program's
    unknown,  // could not be told now (a full disk, a newer version, a busy file)
};

// What the database in place is. Only a file shown to be broken gives way to
// the one kept aside; one that merely failed to open now is left for a later start.
InPlace judge(const QString& live) noexcept
{
    try {
        if (storage::stored_schema_version(live) < 1) return InPlace::broken;
        const storage::Database in_place(live);
        return InPlace::opens;
    } catch (const SqliteError& error) {
        return error.kind() == SqliteError::Kind::damaged ? InPlace::broken : InPlace::unknown;
    } catch (...) {
        return InPlace::unknown;
    }
}

qint64 size_of(const QString& path)
{
    std::error_code error;
    const std::uintmax_t size = fs::file_size(fs_path(path), error);
    return error ? 0 : static_cast<qint64>(size);
}

}  // namespace

QString staged_path(const QString& live)
{
    return live + QStringLiteral(".restore.tmp");
}

QString aside_path(const QString& live)
{
    return live + QStringLiteral(".restore.old");
}

QString failed_path(const QString& live)
{
    return live + QStringLiteral(".restore.failed");
}

const QStringList& side_endings()
{
    static const QStringList endings = {QStringLiteral("-wal"), QStringLiteral("-shm")};
    return endings;
}

void refuse_own_file(const QString& backup, const QString& live)
{
    QStringList own = {live, staged_path(live), aside_path(live)};
    for (const QString& ending : side_endings()) own << live + ending;
    for (const QString& file : own)
        if (same_file(backup, file))
            throw RestoreError(QStringLiteral("This is the database Ilvor Prax is using now, not a backup.\n\n"
                                              "Choose a backup file to restore."));
}

void stage(const QString& backup, const QString& live, const std::function<void(qint64 done, qint64 total)>& progress)
{
    const QString folder = QFileInfo(live).absolutePath();
    const QString staged = staged_path(live);
    const qint64 bytes = size_of(backup);
    if (write_fault::lacks_room(folder, bytes))
        throw RestoreError(*write_fault::words(NOT_RESTORED, write_fault::Fault::NoRoom, folder, bytes));
    storage::check_backup_file(backup);  // before anything is copied: never waits on a pipe
    discard_database_file(staged);  // left over from a restore that failed
    try {
        storage::copy_backup_file(backup, staged);
        storage::check_backup_copy(staged);
        storage::cut_long_answers(staged);
        open_staged(staged, progress);
    } catch (const ValueError&) {
        discard_database_file(staged);
        throw;
    } catch (...) {
        discard_database_file(staged);
        refuse_or_rethrow(folder, bytes);
    }
}

storage::Database put_in_place(const QString& live)
{
    const QString folder = QFileInfo(live).absolutePath();
    const QString staged = staged_path(live);
    const QString aside = aside_path(live);
    try {
        for (const QString& ending : side_endings()) remove_file(live + ending);
        keep_aside(live, aside);
        rename_over(staged, live, "restore: swap in");
    } catch (...) {
        discard_database_file(staged);
        remove_quietly(aside);
        refuse_or_rethrow(folder, size_of(live));
    }
    std::optional<storage::Database> restored;
    try {
        restored.emplace(live);
        remove_quietly(aside);
    } catch (...) {
        // The restored file would not open here: the earlier one goes back. If
        // it cannot now, the next start puts it back (recover).
        for (const QString& ending : side_endings()) remove_quietly(live + ending);
        try {
            rename_over(aside, live, "restore: put back");
        } catch (...) {
            std::throw_with_nested(PutBackAtNextStart(QStringLiteral(
                "The backup could not be opened, and your earlier records could not be put back just now. "
                "Ilvor Prax will close; your earlier records come back when it next starts.")));
        }
        throw;
    }
    // The restored records offer the sample papers this program ships, as after
    // every start: a backup made before one was added, or after one was removed,
    // does not take them away. The restore is done by now and the earlier file
    // is gone, so a failure here is only logged: the next start offers them again.
    try {
        write_fault::step("restore: offer the sample papers");
        library::install_sample_papers(*restored);
    } catch (const std::exception& error) {
        qWarning("The restored records were not offered the sample papers: %s", error.what());
    }
    return std::move(*restored);
}

void recover(const QString& live) noexcept
{
    const QString staged = staged_path(live);
    const QString aside = aside_path(live);
    for (const QString& file : with_journals(staged))
        if (QFileInfo(file).isFile()) remove_quietly(file);
    // The kept-aside file is the family's only copy until the database in its
    // place opens: a restore cut off before its swap, or whose restored file
    // did not open and could not be swapped back, leaves it as that. It goes
    // back then, and is removed only once the database in place opens.
    // A broken file in place is moved aside whole (with its journals), not
    // deleted: it may be the family's own, damaged after the restore.
    if (QFileInfo(aside).isFile()) {
        std::error_code ignored;
        if (!QFileInfo::exists(live)) {
            fs::rename(fs_path(aside), fs_path(live), ignored);
            return;
        }
        switch (judge(live)) {
        case InPlace::opens:
            fs::remove(fs_path(aside), ignored);
            break;
        case InPlace::broken: {
            const QString failed = failed_path(live);
            for (const QString& file : with_journals(failed)) remove_quietly(file);
            for (const QString& ending : side_endings())
                if (QFileInfo::exists(live + ending)) fs::rename(fs_path(live + ending), fs_path(failed + ending), ignored);
            fs::rename(fs_path(live), fs_path(failed), ignored);
            if (!ignored) fs::rename(fs_path(aside), fs_path(live), ignored);
            break;
        }
        case InPlace::unknown:
            break;
        }
    }
}

}  // namespace ilvor::restore
