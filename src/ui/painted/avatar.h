#pragma once
// A child's picture. The picture is one of twelve built-in animal
// faces painted here, or a photo the parent imported into the data folder's
// "avatars" folder; the child's record holds it as one short text:
//   none or ""        the built-in picture number id mod 12
//   "builtin:<n>"     built-in picture n
//   any other text    the file name of a photo in the avatars folder
// Pictures are painted afresh on every call; nothing is cached.

#include "core/papers/assets.h"
#include "core/storage/storage.h"

#include <QColor>
#include <QImage>
#include <QPixmap>
#include <QString>

#include <array>
#include <optional>
#include <utility>
#include <vector>

namespace ilvor::avatar {

inline const std::array<QString, 4> ANIMALS = {QStringLiteral("cat"), QStringLiteral("bear"),
                                               QStringLiteral("bunny"), QStringLiteral("owl")};
inline const std::array<QString, 6> COLOURS = {QStringLiteral("#F59E0B"), QStringLiteral("#3B82F6"),
                                               QStringLiteral("#10B981"), QStringLiteral("#EC4899"),
                                               QStringLiteral("#8B5CF6"), QStringLiteral("#EF4444")};
inline constexpr int BUILTIN_COUNT = 12;
inline const QString BUILTIN_PREFIX = QStringLiteral("builtin:");
// A child's favourite colour: its name and hex text, in the order offered.
inline const std::array<std::pair<QString, QString>, 6> FAVOURITE_COLOURS = {{
    {QStringLiteral("Purple"), QStringLiteral("#8B5CF6")},
    {QStringLiteral("Blue"), QStringLiteral("#3B82F6")},
    {QStringLiteral("Green"), QStringLiteral("#10B981")},
    {QStringLiteral("Orange"), QStringLiteral("#F59E0B")},
    {QStringLiteral("Pink"), QStringLiteral("#EC4899")},
    {QStringLiteral("Red"), QStringLiteral("#EF4444")},
}};

// The bounds of a picture file a parent chooses for a child (and of the photos
// kept in the avatars folder, read the same way): those of every picture
// (core/papers/assets.h), checked in read_picture.
inline constexpr qint64 PICTURE_BYTES = assets::PICTURE_FILE.max_bytes;
inline constexpr qint64 PICTURE_PIXELS = assets::PICTURE_PIXELS;

// The picture in the file at `path`, read within the bounds above and decoded
// at the least size that covers `shown` (printing/picture_file.h): a
// picture_file::Unread whose words say why when there is none.
QImage read_picture(const QString& path, QSize shown);

// The avatars folder in the data folder, created with its parents when missing.
// A FileError when it cannot be created.
QString avatars_dir();

// Built-in picture `index` (any whole number; its animal and colour wrap round)
// at size x size pixels.
QPixmap builtin_avatar(qint64 index, int size);

// The child's round picture at size x size pixels; without a child, built-in
// picture 0. Only the record's id and avatar are read. Never fails: a photo that
// cannot be read, or a value that does not name a file inside the avatars
// folder, gives the child's default built-in picture.
QPixmap avatar_pixmap(const storage::Student* student, int size);

// The centre square of the picture file at `path` (read by read_picture) at
// 400 x 400 pixels, as a photo is kept. A picture_file::Unread when the file
// gives no picture. Nothing is written: a photo chosen is kept by store_photo
// once the child's details it belongs to are saved, so that a choice the
// parent walks away from leaves no file behind.
QImage read_photo(const QString& path);

// Writes `photo` (from read_photo) into the avatars folder as
// "photo-<milliseconds>.png" and returns that name; a FileError, with the
// system's reason, when it cannot be written (nothing is left behind then).
QString store_photo(const QImage& photo);

// Removes the file store_photo wrote as `name`, for a choice that was never
// stored with a child (the record it was written for could not be saved).
// Nothing happens to a name that is not a photo in the avatars folder.
void remove_unstored_photo(const QString& name);

// read_photo then store_photo.
QString save_photo(const QString& path);

// A photo from read_photo, not yet stored, as avatar_pixmap shows a stored one.
QPixmap photo_pixmap(const QImage& photo, int size);

// The avatar value of built-in picture `index`: "builtin:<index>".
QString builtin_value(qint64 index);

// The avatar value of the picture the child is shown with: the stored value,
// or where none is stored the child's own built-in picture (built-in picture
// 0 without a child). A dialog that starts from it keeps the child's picture
// when the parent changes something else.
QString shown_value(const storage::Student* student);

// What a screen reader calls built-in picture `index`: "Orange cat".
QString builtin_name(qint64 index);

}  // namespace ilvor::avatar
