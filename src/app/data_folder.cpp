#include "app/data_folder.h"

#include "core/papers/package.h"
#include "core/library/restore.h"
#include "core/storage/storage.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStorageInfo>
#include <QSysInfo>

#include <filesystem>
#include <system_error>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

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

QString lock_not_a_file_text(const QString& folder)
{
    const bool is_folder = QFileInfo(QDir(folder).filePath(LOCK_NAME)).isDir();
    return text(QStringLiteral("Ilvor Prax cannot start: \"%1\" in its data folder is %2.")
                    .arg(LOCK_NAME, is_folder ? QStringLiteral("a folder, not a file") : QStringLiteral("not a file")),
                folder, QStringLiteral("Move or rename \"%1\", then start Ilvor Prax again.").arg(LOCK_NAME));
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

// ---- the lock ----------------------------------------------------------------------

// What the lock file says about its holder, for a person who looks: the
// process, the program and the computer. Nothing reads it to decide anything.
QByteArray holder_text()
{
    return QByteArray::number(QCoreApplication::applicationPid()) + '\n' +
           QCoreApplication::applicationName().toUtf8() + '\n' + QSysInfo::machineHostName().toUtf8() + '\n';
}

enum class Taken { yes, held_by_another, not_a_file, failed };

struct Attempt {
    Taken taken;
    std::intptr_t handle = -1;
    QString reason{};  // why it failed, for the log
};

#ifdef Q_OS_WIN

// The file is opened for writing and shared for reading only: while this copy
// keeps it open, another copy's open fails with a sharing violation; when this
// copy ends in any way, the system closes the handle and the lock is free.
Attempt take_lock(const QString& path)
{
    const std::wstring name = QDir::toNativeSeparators(path).toStdWString();
    const DWORD attributes = GetFileAttributesW(name.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)))
        return {Taken::not_a_file};
    HANDLE file = CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        if (error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION) return {Taken::held_by_another};
        return {Taken::failed, -1, QStringLiteral("system error %1").arg(error)};
    }
    const QByteArray holder = holder_text();
    DWORD written = 0;
    SetFilePointer(file, 0, nullptr, FILE_BEGIN);
    SetEndOfFile(file);
    WriteFile(file, holder.constData(), DWORD(holder.size()), &written, nullptr);
    return {Taken::yes, reinterpret_cast<std::intptr_t>(file)};
}

void let_go(const QString& path, std::intptr_t handle) noexcept
{
    CloseHandle(reinterpret_cast<HANDLE>(handle));
    // Fails harmlessly when another copy has opened it in the meantime.
    DeleteFileW(QDir::toNativeSeparators(path).toStdWString().c_str());
}

#else

bool same_file(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// An exclusive flock() on the lock file: the system holds it for this open
// file until it is closed, which happens when the process ends in any way, so
// a file left behind by a copy that is gone is free to take whatever it holds.
Attempt take_lock(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    // A copy letting go removes the file while it holds the lock: a lock won on
    // a file no longer in place is tried again on the one that is.
    for (int round = 0; round < 20; ++round) {
        const int flags = O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK;
        int fd = ::open(name.constData(), O_RDWR | O_CREAT | flags, 0644);
        // A lock file that is read-only can be locked all the same.
        if (fd < 0 && errno == EACCES) fd = ::open(name.constData(), O_RDONLY | flags);
        if (fd < 0) {
            const int error = errno;
            if (error == EISDIR || error == ELOOP || error == ENXIO) return {Taken::not_a_file};
            return {Taken::failed, -1, QString::fromLocal8Bit(std::strerror(error))};
        }
        struct stat opened {};
        if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
            ::close(fd);
            return {Taken::not_a_file};
        }
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const int error = errno;
            ::close(fd);
            if (error == EWOULDBLOCK) return {Taken::held_by_another};
            return {Taken::failed, -1, QString::fromLocal8Bit(std::strerror(error))};
        }
        struct stat in_place {};
        if (::stat(name.constData(), &in_place) != 0 || !same_file(opened, in_place)) {
            ::close(fd);
            continue;
        }
        // What the file held before (nothing, other bytes, another computer's
        // name) is of no account: it is this copy's now.
        const QByteArray holder = holder_text();
        if (::ftruncate(fd, 0) == 0) {
            [[maybe_unused]] const ssize_t written = ::write(fd, holder.constData(), std::size_t(holder.size()));
        }
        return {Taken::yes, fd};
    }
    return {Taken::held_by_another};
}

void let_go(const QString& path, std::intptr_t handle) noexcept
{
    const int fd = int(handle);
    const QByteArray name = QFile::encodeName(path);
    struct stat held {}, in_place {};
    // Removed while still held, and only when it is still this copy's file.
    if (::fstat(fd, &held) == 0 && ::stat(name.constData(), &in_place) == 0 && same_file(held, in_place))
        ::unlink(name.constData());
    ::close(fd);
}

#endif

}  // namespace

FolderLock::~FolderLock() { let_go(path_, handle_); }

std::unique_ptr<FolderLock> lock(const QString& folder)
{
    if (!QDir().mkpath(folder)) {
        if (auto words = write_failure(folder)) throw StartupFault(*words);
        throw FileError(QStringLiteral("Cannot create the folder %1").arg(QDir::toNativeSeparators(folder)));
    }
    const QString path = QDir(folder).filePath(LOCK_NAME);
    const Attempt attempt = take_lock(path);
    switch (attempt.taken) {
    case Taken::yes:
        return std::unique_ptr<FolderLock>(new FolderLock(path, attempt.handle));
    case Taken::held_by_another:
        throw StartupFault(already_open(folder));
    case Taken::not_a_file:
        throw StartupFault(lock_not_a_file_text(folder));
    case Taken::failed:
        break;
    }
    if (auto words = write_failure(folder)) throw StartupFault(*words);
    throw FileError(QStringLiteral("Cannot take the lock %1: %2").arg(QDir::toNativeSeparators(path), attempt.reason));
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
        switch (failure.kind()) {
        case SqliteError::Kind::damaged:
            return damaged_text(folder);
        case SqliteError::Kind::full:
            return disk_full_text(folder);
        case SqliteError::Kind::read_only:
        case SqliteError::Kind::denied:
            return read_only_text(folder);
        case SqliteError::Kind::cannot_open:
        case SqliteError::Kind::disk_error:
            return write_failure(folder);
        case SqliteError::Kind::busy:
        case SqliteError::Kind::other:
            return std::nullopt;
        }
        return std::nullopt;
    } catch (const FileError&) {
        return write_failure(folder);
    } catch (...) {
        return std::nullopt;
    }
}

}  // namespace ilvor::data_folder
