// The drawing cache: a folder private to the user, in the temporary folder or
// else in the user's own cache folder, that keeps each drawing's PNG file.
#include "printing/drawings_cache.h"

#include "core/base/errors.h"
#include "printing/output.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace ilvor::drawings::detail {

namespace {

const QString CACHE_FOLDER = QStringLiteral("ilvor-drawings");

#ifdef Q_OS_UNIX
// A folder only this user can write to: created 0700 when missing; an existing
// one must be a real directory (not a link) owned by this user that nobody else
// can write to, so other users of a shared temporary folder cannot plant
// pictures or links in it.
bool private_folder(const QString& path)
{
    const QByteArray native = QFile::encodeName(path);
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST) return false;
    struct stat info {};
    if (::lstat(native.constData(), &info) != 0) return false;
    return S_ISDIR(info.st_mode) && info.st_uid == ::geteuid() && (info.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}
#else
// The temporary folder is the user's own on Windows.
bool private_folder(const QString& path)
{
    return QDir().mkpath(path);
}
#endif

// The cache folder in the temporary folder, or when that one cannot be made
// safe, a folder of the same name in the user's own cache folder.
QString cache_folder()
{
    const QString shared = QDir(QDir::tempPath()).absoluteFilePath(CACHE_FOLDER);
    if (QDir().mkpath(QDir::tempPath()) && private_folder(shared)) return shared;

    const QString own_root = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) +
                             QStringLiteral("/ilvor-prax");
    const QString own = own_root + QLatin1Char('/') + CACHE_FOLDER;
    if (QDir().mkpath(own_root) && private_folder(own)) return own;
    throw FileError(QStringLiteral("Cannot prepare the drawing folder %1").arg(QDir::toNativeSeparators(shared)));
}

// The full path of a drawing file in the cache folder.
QString cache_path(const QString& name)
{
    if (name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')))
        throw ValueError(QStringLiteral("Not a drawing file name: %1").arg(name));
    return QDir::fromNativeSeparators(QDir(cache_folder()).absoluteFilePath(name));
}

QImage blank_picture(int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32);
    image.setDevicePixelRatio(1);
    image.fill(Qt::white);
    return image;
}

// Stores the image under path unless something of that name is there already.
// output::write_png renames a complete file into place, so a name only ever
// holds a complete picture.
QString save_picture(const QImage& image, const QString& path)
{
    if (QFileInfo::exists(path)) return path;
    output::write_png(path, image);
    return path;
}

}  // namespace

QString cached_picture(const QString& name, const std::function<QImage()>& make)
{
    const QString path = cache_path(name);
    if (QFileInfo::exists(path)) return path;
    return save_picture(make(), path);
}

QString painted_picture(const QString& name, const std::function<QImage()>& canvas,
                        const std::function<void(QPainter&, QSizeF)>& paint)
{
    return cached_picture(name, [&] {
        QImage image = canvas();
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        paint(painter, QSizeF(image.size()));
        painter.end();
        return image;
    });
}

QString cached_drawing(const QString& name, int width, int height, const std::function<void(QPainter&)>& paint)
{
    return painted_picture(name, [&] { return blank_picture(width, height); }, [&](QPainter& p, QSizeF) { paint(p); });
}

QString md5_hex(const QString& text)
{
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Md5).toHex());
}

}  // namespace ilvor::drawings::detail
