#pragma once
// The one reader of a picture file: a question's picture from a paper's folder
// or a package, a child's photo. The file is read through the check of an
// outside file (a regular file within assets::PICTURE_FILE's bytes), and its
// pixels are counted from its own header before it is decoded (at most
// assets::PICTURE_PIXELS), so that neither a named pipe nor a picture of
// a hundred thousand pixels square can hold the program.

#include <QImage>
#include <QString>

namespace ilvor::picture_file {

// The picture in the file at `path`. A file past the bounds is an
// outside_file::Refused whose words say why (`kind` names what the picture is
// for, "a child's picture", in the words about pixels); a file that is missing,
// cannot be read or is no picture gives a null image.
QImage read(const QString& path, const QString& kind);

// The picture in `bytes`, read through the check from the file at `path`:
// refused as `read` refuses it when it has too many pixels, else decoded (a
// null image when it is no picture).
QImage decode(QByteArray bytes, const QString& path, const QString& kind);

// How the pages name a question's picture in the words about pixels.
inline const QString QUESTION_PICTURE = QStringLiteral("a question's picture");

// A picture a paper names, as the pages show it: read as `read` reads it; when
// the file is refused, a null image and the words that say why.
struct Shown {
    QImage image;
    QString refused;
};
Shown show(const QString& path);

// What a page says in place of a question's picture it refused.
QString refused_words(const QString& reason);

}  // namespace ilvor::picture_file
