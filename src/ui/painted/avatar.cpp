#include "ui/painted/avatar.h"

#include "core/base/errors.h"
#include "core/base/places.h"
#include "printing/picture_file.h"
#include "printing/output.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace ilvor::avatar {

namespace {

constexpr int PHOTO_SIDE = 400;

// Division and remainder that round towards minus infinity, so that negative
// picture numbers wrap round like positive ones (-1 is the last picture).
qint64 floor_div(qint64 a, qint64 b)
{
    const qint64 q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

qint64 floor_mod(qint64 a, qint64 b)
{
    const qint64 r = a % b;
    return r < 0 ? r + b : r;
}

qint64 default_index(const storage::Student* student)
{
    return student ? floor_mod(student->id, BUILTIN_COUNT) : 0;
}

void draw_triangle(QPainter& p, QPointF a, QPointF b, QPointF c)
{
    QPainterPath path(a);
    path.lineTo(b);
    path.lineTo(c);
    p.drawPath(path);
}

// The disc behind an animal: its colour made much lighter, but never so pale
// that it melts into the window behind it (the purple's lighter tint is all but
// white); the other colours' tints are left as they are.
QColor disc_colour(const QColor& colour)
{
    constexpr int least_saturation = 40;
    QColor disc = colour.lighter(165);
    if (disc.hsvSaturation() < least_saturation) disc.setHsv(disc.hsvHue(), least_saturation, disc.value());
    return disc;
}

// Paints the background disc and the animal's face; every measure is a fraction of size.
void draw_animal(QPainter& p, int size, const QString& animal, const QColor& colour)
{
    const double s = size;
    auto at = [s](double x, double y) { return QPointF(x * s, y * s); };
    auto disc = [&](double x, double y, double r) { p.drawEllipse(at(x, y), r * s, r * s); };
    const QColor dark = colour.darker(170);

    p.setPen(Qt::NoPen);
    p.setBrush(disc_colour(colour));
    p.drawEllipse(QRectF(0, 0, s, s));

    p.setBrush(colour);
    if (animal == QLatin1String("cat")) {
        for (const double x : {0.22, 0.78}) draw_triangle(p, at(x - 0.15, 0.38), at(x, 0.12), at(x + 0.15, 0.38));
    } else if (animal == QLatin1String("bear")) {
        disc(0.25, 0.27, 0.12);
        disc(0.75, 0.27, 0.12);
    } else if (animal == QLatin1String("bunny")) {
        for (const double x : {0.36, 0.64}) p.drawEllipse(QRectF((x - 0.07) * s, 0.04 * s, 0.14 * s, 0.38 * s));
    } else {  // owl: tufts leaning towards the middle
        for (const double x : {0.28, 0.72}) {
            const double d = x < 0.5 ? 0.08 : -0.08;
            draw_triangle(p, at(x - 0.1, 0.32), at(x + d, 0.14), at(x + 0.1, 0.32));
        }
    }

    p.drawEllipse(at(0.5, 0.56), 0.3 * s, 0.28 * s);
    p.setBrush(QColor(Qt::white));
    disc(0.4, 0.52, 0.065);
    disc(0.6, 0.52, 0.065);
    p.setBrush(QColor(QStringLiteral("#1F1B2E")));
    disc(0.4, 0.53, 0.035);
    disc(0.6, 0.53, 0.035);

    if (animal == QLatin1String("owl")) {
        p.setBrush(QColor(QStringLiteral("#F59E0B")));
        draw_triangle(p, at(0.46, 0.62), at(0.54, 0.62), at(0.5, 0.7));
        return;
    }
    p.setBrush(dark);
    p.drawEllipse(at(0.5, 0.63), 0.035 * s, 0.025 * s);
    QPen mouth(dark);
    mouth.setWidthF(std::max(0.025 * s, 1.5));
    mouth.setCapStyle(Qt::RoundCap);
    p.setPen(mouth);
    p.setBrush(Qt::NoBrush);
    p.drawArc(QRectF(0.42 * s, 0.6 * s, 0.16 * s, 0.1 * s), 3200, 2240);
}

QImage centre_square(const QImage& image)
{
    const int side = std::min(image.width(), image.height());
    return image.copy((image.width() - side) / 2, (image.height() - side) / 2, side, side);
}

// The picture's centre square at size x size, cut to a circle.
QPixmap cut_to_circle(const QPixmap& image, int size)
{
    const QImage square = centre_square(image.toImage())
                              .scaled(size, size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    QPixmap result(size, size);
    result.fill(Qt::transparent);
    QPainter p(&result);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    clip.addEllipse(QRectF(0, 0, size, size));
    p.setClipPath(clip);
    p.drawImage(0, 0, square);
    p.end();
    return result;
}

// The built-in picture number of a "builtin:" value; 0 when the rest is not a
// whole number (or does not fit in 64 bits).
qint64 builtin_number(const QString& value)
{
    bool ok = false;
    const qint64 number = value.mid(value.indexOf(u':') + 1).trimmed().toLongLong(&ok, 10);
    return ok ? number : 0;
}

// The photo's path in the avatars folder, or none when the value could name a
// file anywhere else (a value from a restored database is outside input).
std::optional<QString> photo_path(const QString& name)
{
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..")) return std::nullopt;
    for (const QChar c : name)
        if (c == u'/' || c == u'\\' || c == u':' || c == QChar(0)) return std::nullopt;
    return QDir(avatars_dir()).filePath(name);
}

QString photo_name(qint64 ms)
{
    return QStringLiteral("photo-") + QString::number(ms) + QStringLiteral(".png");
}

}  // namespace

QString avatars_dir()
{
    const QString path = QDir(places::data_dir()).filePath(QStringLiteral("avatars"));
    if (!QDir().mkpath(path) || !QFileInfo(path).isDir())
        throw FileError(QStringLiteral("Could not create the folder ") + path);
    return path;
}

namespace {

const QString& builtin_animal(qint64 index)
{
    return ANIMALS[floor_mod(index, 4)];
}

const QString& builtin_colour(qint64 index)
{
    // (index div 4 + index) mod 6, worked out without overflowing.
    return COLOURS[floor_mod(floor_mod(floor_div(index, 4), 6) + floor_mod(index, 6), 6)];
}

}  // namespace

QString builtin_value(qint64 index)
{
    return BUILTIN_PREFIX + QString::number(index);
}

QString shown_value(const storage::Student* student)
{
    if (student && student->avatar && !student->avatar->isEmpty()) return *student->avatar;
    return builtin_value(default_index(student));
}

QString builtin_name(qint64 index)
{
    QString name;
    for (const auto& [colour_name, hex] : FAVOURITE_COLOURS)
        if (hex == builtin_colour(index)) name = colour_name + QLatin1Char(' ');
    return name + builtin_animal(index);
}

QPixmap builtin_avatar(qint64 index, int size)
{
    size = std::max(size, 1);
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    draw_animal(p, size, builtin_animal(index), QColor(builtin_colour(index)));
    p.end();
    return pixmap;
}

QImage read_picture(const QString& path, QSize shown)
{
    return picture_file::read(path, QStringLiteral("a child's picture"), shown);
}

QPixmap avatar_pixmap(const storage::Student* student, int size)
{
    size = std::max(size, 1);
    const QString value = student ? student->avatar.value_or(QString()) : QString();
    if (value.isEmpty()) return builtin_avatar(default_index(student), size);
    if (value.startsWith(BUILTIN_PREFIX)) return builtin_avatar(builtin_number(value), size);
    QPixmap photo;
    try {
        if (const auto path = photo_path(value)) photo = QPixmap::fromImage(read_picture(*path, QSize(size, size)));
    } catch (const FileError&) {
        // No avatars folder, or a file there that gives no picture: the child's own animal.
    }
    if (photo.isNull()) return builtin_avatar(default_index(student), size);
    return cut_to_circle(photo, size);
}

QImage read_photo(const QString& path)
{
    return centre_square(read_picture(path, QSize(PHOTO_SIDE, PHOTO_SIDE)))
        .scaled(PHOTO_SIDE, PHOTO_SIDE, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

QString store_photo(const QImage& photo)
{
    const QDir folder(avatars_dir());
    // A photo file is never rewritten: a name already taken moves on by a millisecond.
    qint64 ms = QDateTime::currentMSecsSinceEpoch();
    while (folder.exists(photo_name(ms))) ++ms;
    const QString name = photo_name(ms);

    output::write_png(folder.filePath(name), photo);
    return name;
}

void remove_unstored_photo(const QString& name)
{
    if (const auto path = photo_path(name)) QFile::remove(*path);
}

QString save_photo(const QString& path)
{
    return store_photo(read_photo(path));
}

QPixmap photo_pixmap(const QImage& photo, int size)
{
    return cut_to_circle(QPixmap::fromImage(photo), std::max(size, 1));
}

}  // namespace ilvor::avatar
