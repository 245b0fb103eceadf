#include "core/base/outside_file.h"

#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <memory>

#ifndef Q_OS_WIN
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace ilvor::outside_file {

namespace {

QString shown(const QString& path) { return QStringLiteral(": ") + path; }

[[noreturn]] void too_large(const QString& path, const Bound& bound)
{
    throw Refused(Refused::Why::too_large, QStringLiteral("The file is larger than %1 can be (at most %2 MB)")
                      .arg(QString::fromLatin1(bound.kind), QString::number(bound.max_bytes / (1024 * 1024)))
                  + shown(path));
}

[[noreturn]] void not_a_file(const QString& path, const QString& what)
{
    throw Refused(Refused::Why::not_a_file, QStringLiteral("This is %1, not a file").arg(what) + shown(path));
}

#ifdef Q_OS_WIN

// The file, opened once it is known to be a regular file (a pipe or a device
// on Windows has a name of its own, never taken for a file's).
std::unique_ptr<QFile> opened(const QString& path, const Bound& bound)
{
    const QFileInfo info(path);
    if (info.isDir()) not_a_file(path, QStringLiteral("a folder"));
    if (info.exists() && !info.isFile()) not_a_file(path, QStringLiteral("a device"));
    if (info.size() > bound.max_bytes) too_large(path, bound);
    auto file = std::make_unique<QFile>(path);
    if (!file->open(QIODevice::ReadOnly)) throw FileError(file->errorString() + shown(path));
    return file;
}

#else

[[noreturn]] void system_error(const QString& path)
{
    throw FileError(QString::fromLocal8Bit(std::strerror(errno)) + shown(path));
}

// A descriptor of the file, opened without blocking (a named pipe with no
// writer would otherwise hold the open for ever) and checked through itself,
// so that nothing can be put in the file's place between the check and the read.
int opened(const QString& path, const Bound& bound)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) system_error(path);
    auto closing = qScopeGuard([fd] { ::close(fd); });
    struct stat info {};
    if (::fstat(fd, &info) != 0) system_error(path);
    if (S_ISDIR(info.st_mode)) not_a_file(path, QStringLiteral("a folder"));
    if (S_ISFIFO(info.st_mode)) not_a_file(path, QStringLiteral("a named pipe"));
    if (S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode)) not_a_file(path, QStringLiteral("a device"));
    if (!S_ISREG(info.st_mode)) not_a_file(path, QStringLiteral("a socket or another special entry"));
    if (info.st_size > bound.max_bytes) too_large(path, bound);
    closing.dismiss();
    return fd;
}

#endif

// Runs the seam of the tests, if one is set, once a file has passed the check.
std::function<void(const QString&)>& after_check()
{
    static std::function<void(const QString&)> then;
    return then;
}

void checked(const QString& path)
{
    if (after_check()) after_check()(path);
}

using Sink = std::function<void(const char*, qsizetype)>;

// Reads the checked file to its end in pieces handed to sink, no further than
// the bound: the file may grow meanwhile.
void read_through(const QString& path, const Bound& bound, const Sink& sink)
{
    constexpr qsizetype PIECE = 1024 * 1024;
    QByteArray piece(PIECE, Qt::Uninitialized);
    qint64 total = 0;
#ifdef Q_OS_WIN
    const std::unique_ptr<QFile> file = opened(path, bound);
    checked(path);
    for (;;) {
        const qint64 n = file->read(piece.data(), PIECE);
        if (n < 0) throw FileError(file->errorString() + shown(path));
        if (n == 0) break;
        total += n;
        if (total > bound.max_bytes) too_large(path, bound);
        sink(piece.constData(), qsizetype(n));
    }
#else
    const int fd = opened(path, bound);
    const auto closing = qScopeGuard([fd] { ::close(fd); });
    checked(path);
    for (;;) {
        const ssize_t n = ::read(fd, piece.data(), std::size_t(PIECE));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) system_error(path);
        if (n == 0) break;
        total += n;
        if (total > bound.max_bytes) too_large(path, bound);
        sink(piece.constData(), qsizetype(n));
    }
#endif
}

}  // namespace

void check(const QString& path, const Bound& bound)
{
#ifdef Q_OS_WIN
    opened(path, bound);
#else
    ::close(opened(path, bound));
#endif
}

QByteArray read(const QString& path, const Bound& bound)
{
    QByteArray bytes;
    read_through(path, bound, [&bytes](const char* data, qsizetype n) { bytes.append(data, n); });
    return bytes;
}

namespace {

// A write that failed, with the system's reason where it gave one (a full
// disk, a quota, a file size limit), so that the caller can tell it in plain words.
[[noreturn]] void write_failed(const QFile& out, const QString& destination, int code)
{
    const QString words = out.errorString() + QStringLiteral(": ") + destination;
    if (code != 0)
        throw std::filesystem::filesystem_error(words.toStdString(), std::error_code(code, std::generic_category()));
    throw FileError(words);
}

}  // namespace

void copy(const QString& path, const Bound& bound, const QString& destination)
{
    QFile out(destination);
    // Unbuffered, so that a failed write leaves its errno for the caller.
    if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered))
        throw FileError(out.errorString() + QStringLiteral(": ") + destination);
    auto removing = qScopeGuard([&out] {
        out.close();
        out.remove();
    });
    read_through(path, bound, [&out, &destination](const char* data, qsizetype n) {
        errno = 0;
        if (out.write(data, n) != n) write_failed(out, destination, errno);
    });
    errno = 0;
    if (!out.flush()) write_failed(out, destination, errno);
    out.close();
    if (out.error() != QFileDevice::NoError) write_failed(out, destination, 0);
    removing.dismiss();
}

detail::AfterCheck::AfterCheck(std::function<void(const QString&)> then) { after_check() = std::move(then); }

detail::AfterCheck::~AfterCheck() { after_check() = nullptr; }

}  // namespace ilvor::outside_file
