#include "printing/picture_file.h"

#include "core/papers/assets.h"
#include "core/base/outside_file.h"

#include <QBuffer>
#include <QImageReader>
#include <QPixelFormat>

#include <algorithm>
#include <cmath>

namespace ilvor::picture_file {

namespace {

constexpr qint64 MEGABYTE = 1024 * 1024;

qint64 pixels(QSize size)
{
    return qint64(size.width()) * size.height();
}

// The least size of the same proportions as `size` that covers `shown`, no
// larger than `size`.
QSize decoded_size(QSize size, QSize shown)
{
    const double scale = std::max(double(shown.width()) / size.width(), double(shown.height()) / size.height());
    if (scale <= 0 || scale >= 1) return size;
    // Rounded to the nearest: a side that covers a whole number still does.
    return {std::max(1, int(std::lround(size.width() * scale))), std::max(1, int(std::lround(size.height() * scale)))};
}

// The most pixels a picture decoded whole may have in the form the decoder
// gives it, 4 bytes a pixel when the decoder does not tell the form beforehand.
qint64 whole_pixels(QImage::Format format)
{
    const int bits = format == QImage::Format_Invalid ? 32 : int(QImage::toPixelFormat(format).bitsPerPixel());
    return assets::DECODED_BYTES * 8 / std::max(bits, 1);
}

[[noreturn]] void unread(const QString& words, const QString& path)
{
    throw Unread(words + QStringLiteral(": ") + path);
}

}  // namespace

QByteArray checked_bytes(const QString& path)
{
    try {
        return outside_file::read(path, assets::PICTURE_FILE);
    } catch (const FileError& failed) {
        throw Unread(failed.message());
    }
}

QImage read(const QString& path, const QString& kind, QSize shown)
{
    return decode(checked_bytes(path), path, kind, shown);
}

QImage decode(QByteArray bytes, const QString& path, const QString& kind, QSize shown)
{
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAllocationLimit(int(assets::DECODED_BYTES / MEGABYTE));
    // A phone keeps an upright photo lying on its side and says so in the file.
    reader.setAutoTransform(true);
    const QSize size = reader.size();
    if (size.isValid() && pixels(size) > assets::PICTURE_PIXELS)
        unread(QStringLiteral("The picture has more pixels than %1 can have (at most %2 million)")
                   .arg(kind, QString::number(assets::PICTURE_PIXELS / 1'000'000)),
               path);
    const QImage::Format format = reader.imageFormat();
    if (size.isValid()) {
        // The size in the file is before the turn the picture is shown with.
        if (reader.transformation() & QImageIOHandler::TransformationRotate90) shown.transpose();
        const QSize decoded = decoded_size(size, shown);
        if (decoded != size) reader.setScaledSize(decoded);
    }
    QImage image = reader.read();
    if (!image.isNull()) return image;
    if (reader.error() == QImageReader::UnsupportedFormatError)
        unread(QStringLiteral("This file is not a picture, or not one of a kind this program opens (PNG, JPEG, BMP, GIF)"),
               path);
    // Decoded whole past the allocation limit: a picture the decoder cannot
    // scale as it decodes.
    if (size.isValid() && pixels(size) > whole_pixels(format))
        unread(QStringLiteral("The picture has too many pixels to be opened as it is saved (at most %1 million in this "
                              "kind of file; as a JPEG photo up to %2 million)")
                   .arg(QString::number(whole_pixels(format) / 1'000'000),
                        QString::number(assets::PICTURE_PIXELS / 1'000'000)),
               path);
    unread(QStringLiteral("The picture in this file is damaged and cannot be opened"), path);
}

Shown show(const QString& path, QSize shown)
{
    try {
        return {read(path, QUESTION_PICTURE, shown), QString()};
    } catch (const Unread& failed) {
        return {QImage(), failed.message()};
    }
}

QString refused_words(const QString& reason)
{
    return QStringLiteral("The picture of this question cannot be shown. ") + reason;
}

}  // namespace ilvor::picture_file
