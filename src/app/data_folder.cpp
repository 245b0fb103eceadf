#include "app/data_folder.h"

#include "core/package.h"
#include "core/restore.h"
#include "core/storage.h"

#include <QDir>
#include <QFileInfo>
#include <QLockFile>
#include <QRegularExpression>
#include <QStorageInfo>

#include <filesystem>
#include <sqlite3.h>
#include <system_error>

namespace ilvor::data_folder {

namespace {

namespace fs = std::filesystem;

const QString DATABASE_NAME = QStringLiteral("ilvor.db");

fs::path fs_path(const QString& path)
{
    return fs::path(path.toStdU16String());
}

void remove_quietly(const QString& path) noexcept
{
    std::error_code ignored;
    fs::remove_all(fs_path(path), ignored);
}

// Below this much free space a failed write is taken for a full disk.
constexpr qint64 FULL_BELOW = 1024 * 1024;

// The nearest existing folder on the way to `path`: what the disk is asked about.
QString existing_folder(QString path)
{
    QFileInfo info(path);
    while (!info.exists() && !info.isRoot() && info.absolutePath() != info.absoluteFilePath()) {
        info.setFile(info.absolutePath());
    }
    return info.absoluteFilePath();
}

bool disk_full(const QString& folder)
{
    const QStorageInfo disk(existing_folder(folder));
    return disk.isValid() && disk.bytesAvailable() < FULL_BELOW;
}

bool writable(const QString& folder)
{
    const QFileInfo info(existing_folder(folder));
    return info.isDir() && info.isWritable() && !QStorageInfo(info.absoluteFilePath()).isReadOnly();
}

// ---- the words -------------------------------------------------------------------

QString folder_line(const QString& folder)
{
    return QStringLiteral("Data folder: ") + QDir::toNativeSeparators(QFileInfo(folder).absoluteFilePath());
}

QString text(const QString& what, const QString& folder, const QString& to_do)
{
    return what + QStringLiteral("\n\n") + folder_line(folder) + QStringLiteral("\n\nNothing was changed. ") + to_do;
}

QString already_open(const QString& folder)
{
    return text(QStringLiteral("Ilvor Prax is already open on this computer."), folder,
                QStringLiteral("Use the Ilvor Prax window that is already open, or close it before you start "
                               "Ilvor Prax again."));
}

QString disk_full_text(const QString& folder)
{
    return text(QStringLiteral("The disk that holds the Ilvor Prax data is full, so Ilvor Prax cannot start."), folder,
                QStringLiteral("Free some space on this disk (empty the recycle bin or remove files you no longer "
                               "need), then start Ilvor Prax again."));
}

QString read_only_text(const QString& folder)
{
    return text(QStringLiteral("Ilvor Prax cannot write to its data folder, so it cannot start."), folder,
                QStringLiteral("Make sure the folder can be written to (it may be read-only, or on a drive that is "
                               "locked or removed), then start Ilvor Prax again."));
}

QString damaged_text(const QString& folder)
{
    return text(QStringLiteral("The Ilvor Prax database (the file ilvor.db) is damaged and cannot be opened."), folder,
                QStringLiteral("To go on with your latest backup: close Ilvor Prax, move the file ilvor.db out of "
                               "the data folder (keep it), start Ilvor Prax again and choose Restore from a backup "
                               "in the Settings of the Parent / Teacher area."));
}

QString newer_text(const QString& folder)
{
    return text(QStringLiteral("The Ilvor Prax database was made by a newer version of Ilvor Prax and cannot be "
                               "opened by this one."),
                folder, QStringLiteral("Install the newest version of Ilvor Prax, then start it again."));
}

QString database_is_folder_text(const QString& folder)
{
    return text(QStringLiteral("Ilvor Prax cannot open its database: \"ilvor.db\" in its data folder is a folder, "
                               "not a file."),
                folder, QStringLiteral("Move or rename that folder, then start Ilvor Prax again."));
}

// A write that failed: for want of space, or of permission to write.
std::optional<QString> write_failure(const QString& folder)
{
    if (disk_full(folder)) return disk_full_text(folder);
    if (!writable(folder)) return read_only_text(folder);
    return std::nullopt;
}

// Leftovers of a paper install cut short in one paper's folder: "v<N>.tmp" is
// an unfinished copy, "v<N>.old" the previous copy set aside during the swap
// (put back when the new one never arrived).
void remove_paper_leftovers(const QDir& paper)
{
    static const QRegularExpression LEFTOVER(QStringLiteral("^(v[0-9]+)\\.(tmp|old)$"));
    for (const QString& name : paper.entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot)) {
        const QRegularExpressionMatch match = LEFTOVER.match(name);
        if (!match.hasMatch()) continue;
        const QString target = paper.filePath(match.captured(1));
        if (match.captured(2) == QLatin1String("old")) {
            try {
                package::recover_version_folder(target);
            } catch (const Error&) {
            }
            if (!QFileInfo(target).isDir()) continue;  // could not be put back: keep it
        }
        remove_quietly(paper.filePath(name));
    }
}

}  // namespace

std::unique_ptr<QLockFile> lock(const QString& folder)
{
    if (!QDir().mkpath(folder)) {
        if (auto words = write_failure(folder)) throw StartupFault(*words);
        throw FileError(QStringLiteral("Cannot create the folder %1").arg(QDir::toNativeSeparators(folder)));
    }
    auto file = std::make_unique<QLockFile>(QDir(folder).filePath(LOCK_NAME));
    // Held for as long as the program runs: only a copy that no longer runs
    // leaves a stale lock, never age.
    file->setStaleLockTime(0);
    if (file->tryLock(0)) return file;
    switch (file->error()) {
    case QLockFile::LockFailedError:
        // A lock left by a copy that is gone but cannot be removed here is no
        // other copy: the folder cannot be written.
        if (!writable(folder)) throw StartupFault(read_only_text(folder));
        throw StartupFault(already_open(folder));
    default:
        if (auto words = write_failure(folder)) throw StartupFault(*words);
        throw FileError(QStringLiteral("Cannot take the lock %1").arg(QDir::toNativeSeparators(file->fileName())));
    }
}

void remove_leftovers(const QString& folder)
{
    const QDir data(folder);
    restore::recover(data.filePath(DATABASE_NAME));
    const QDir papers(data.filePath(QStringLiteral("papers")));
    for (const QString& paper : papers.entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot))
        remove_paper_leftovers(QDir(papers.filePath(paper)));
}

std::optional<QString> fault_text(std::exception_ptr error, const QString& folder)
{
    try {
        std::rethrow_exception(error);
    } catch (const StartupFault& fault) {
        return fault.message();
    } catch (const storage::NewerDatabaseError&) {
        return newer_text(folder);
    } catch (const SqliteError& failure) {
        if (QFileInfo(QDir(folder).filePath(DATABASE_NAME)).isDir()) return database_is_folder_text(folder);
        switch (failure.code() & 0xff) {
        case SQLITE_CORRUPT:
        case SQLITE_NOTADB:
            return damaged_text(folder);
        case SQLITE_FULL:
            return disk_full_text(folder);
        case SQLITE_READONLY:
        case SQLITE_PERM:
            return read_only_text(folder);
        case SQLITE_CANTOPEN:
        case SQLITE_IOERR:
            return write_failure(folder);
        default:
            return std::nullopt;
        }
    } catch (const FileError&) {
        return write_failure(folder);
    } catch (...) {
        return std::nullopt;
    }
}

}  // namespace ilvor::data_folder
