#pragma once
// The drawing cache, for the drawings' own files: PNG files in the folder
// "ilvor-drawings" of the temporary folder, made private to the user (created
// 0700; an existing one must be a real folder of this user that nobody else
// can write to), or when that cannot be, in the user's own cache folder. A file
// is named after what it shows, so a name found there is never painted again.

#include <QImage>
#include <QPainter>
#include <QSizeF>
#include <QString>

#include <functional>

namespace ilvor::drawings::detail {

// The absolute path, with forward slashes, of the picture cached under name:
// made by make() and saved (renamed into place whole) only when the cache
// lacks it, since the picture a name stands for never changes. A FileError
// when the folder cannot be prepared or the file written, a ValueError for a
// name with a slash or backslash.
QString cached_picture(const QString& name, const std::function<QImage()>& make);

// The picture cached under name: canvas() with paint(painter, its size) drawn
// on it, antialiased.
QString painted_picture(const QString& name, const std::function<QImage()>& canvas,
                        const std::function<void(QPainter&, QSizeF)>& paint);

// A drawing painted on a white width x height picture, cached under name.
QString cached_drawing(const QString& name, int width, int height, const std::function<void(QPainter&)>& paint);

// The MD5 of the text's UTF-8 bytes in lower-case hex, for names of cached files.
QString md5_hex(const QString& text);

}  // namespace ilvor::drawings::detail
