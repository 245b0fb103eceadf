#include "core/base/outside_file.h"

#include "core/base/write_fault.h"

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

[[noreturn]] void wrong_start(const QString& path, const Bound& bound, bool empty)
{
    throw Refused(Refused::Why::wrong_start,
                  (empty ? QStringLiteral("The file is empty")
                         : QStringLiteral("The file does not begin as %1 does: it is another kind of file, or its "
                                          "beginning was lost")
                               .arg(QString::fromLatin1(bound.kind)))
                      + shown(path));
}

// Refuses a file whose first bytes are not the ones its kind begins with.
void check_start(const QByteArray& first, const QString& path, const Bound& bound)
{
    if (first.isEmpty()) wrong_start(path, bound, true);
    if (std::string_view(first.constData(), std::size_t(first.size())) != bound.start) wrong_start(path, bound, false);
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
    if (!file->open(QIODevice::ReadOnly)) throw Unreadable(file->errorString() + shown(path));
    if (!bound.start.empty()) check_start(file->peek(qint64(bound.start.size())), path, bound);
    if (bound.check_head) bound.check_head(file->peek(qint64(bound.head_bytes)), file->size());
    return file;
}

#else

// The system's reason a file could not be opened or read, in plain words.
QString unreadable_words(int code)
{
    switch (code) {
    case ENOENT:
    case ENOTDIR:
        return QStringLiteral("There is no such file: it may have been moved, renamed or deleted");
    case EACCES:
    case EPERM:
        return QStringLiteral("Ilvor Prax may not read this file: its permissions do not allow it");
    case ELOOP:
        return QStringLiteral("This is a link that leads round in a circle, not a file");
    case EIO:
        return QStringLiteral("The file could not be read: the disk or stick it is on may be faulty, or was taken out");
    default:
        return QStringLiteral("The file could not be read (%1)").arg(QString::fromLocal8Bit(std::strerror(code)));
    }
}

[[noreturn]] void unreadable(const QString& path)
{
    throw Unreadable(unreadable_words(errno) + shown(path));
}

// Refuses what is not a regular file, by its kind.
void refuse_other_kinds(const QString& path, mode_t mode)
{
    if (S_ISDIR(mode)) not_a_file(path, QStringLiteral("a folder"));
    if (S_ISFIFO(mode)) not_a_file(path, QStringLiteral("a named pipe"));
    if (S_ISSOCK(mode)) not_a_file(path, QStringLiteral("a socket (a channel between running programs)"));
    if (S_ISCHR(mode) || S_ISBLK(mode)) not_a_file(path, QStringLiteral("a device"));
    if (!S_ISREG(mode)) not_a_file(path, QStringLiteral("a special entry of the system"));
}

// A descriptor of the file, opened without blocking (a named pipe with no
// writer would otherwise hold the open for ever) and checked through itself,
// so that nothing can be put in the file's place between the check and the read.
// What the name leads to is looked at first as well: a socket cannot be opened
// at all, and its kind is the reason to give.
int opened(const QString& path, const Bound& bound)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat info {};
    if (::stat(name.constData(), &info) == 0) refuse_other_kinds(path, info.st_mode);
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) unreadable(path);
    auto closing = qScopeGuard([fd] { ::close(fd); });
    if (::fstat(fd, &info) != 0) unreadable(path);
    refuse_other_kinds(path, info.st_mode);
    if (info.st_size > bound.max_bytes) too_large(path, bound);
    if (!bound.start.empty() || bound.check_head) {
        QByteArray first(std::max(qsizetype(bound.start.size()), bound.head_bytes), Qt::Uninitialized);
        ssize_t n = 0;
        do n = ::pread(fd, first.data(), std::size_t(first.size()), 0);
        while (n < 0 && errno == EINTR);
        if (n < 0) unreadable(path);
        first.truncate(qsizetype(n));
        if (!bound.start.empty()) check_start(first.left(qsizetype(bound.start.size())), path, bound);
        if (bound.check_head) bound.check_head(first, qint64(info.st_size));
    }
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
        if (n < 0) throw Unreadable(file->errorString() + shown(path));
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
        if (n < 0) unreadable(path);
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
        write_fault::step("outside file: copy");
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
