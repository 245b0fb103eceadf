// The paper's pictures for print: a question's picture as read and checked,
// and the same picture with numbered boxes or rings drawn on it.
#include "printing/drawings.h"

#include "core/base/errors.h"
#include "core/base/format.h"
#include "printing/drawings_cache.h"
#include "printing/picture_file.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QFileInfo>
#include <QPen>
#include <QStringList>

#include <algorithm>
#include <map>
#include <mutex>
#include <utility>

namespace ilvor::drawings {

using namespace detail;

namespace {

// A label id in quotes: single quotes unless the id holds a single quote and no
// double one; backslashes, the chosen quote and characters that cannot be
// printed are escaped (\n, \t, \r, \xhh, \uhhhh, \Uhhhhhhhh).
QString quoted(const QString& id)
{
    const bool double_quotes = id.contains(QLatin1Char('\'')) && !id.contains(QLatin1Char('"'));
    const QChar quote = double_quotes ? QLatin1Char('"') : QLatin1Char('\'');
    QString out(quote);
    for (const char32_t code : id.toUcs4()) {
        if (code == U'\\' || code == quote.unicode()) {
            out += QLatin1Char('\\') + QString::fromUcs4(&code, 1);
        } else if (code == U'\n') {
            out += QStringLiteral("\\n");
        } else if (code == U'\r') {
            out += QStringLiteral("\\r");
        } else if (code == U'\t') {
            out += QStringLiteral("\\t");
        } else {
            const auto category = QChar::category(code);
            const bool printable =
                code == U' ' ||
                !(category == QChar::Other_Control || category == QChar::Other_Format ||
                  category == QChar::Other_Surrogate || category == QChar::Other_PrivateUse ||
                  category == QChar::Other_NotAssigned || category == QChar::Separator_Space ||
                  category == QChar::Separator_Line || category == QChar::Separator_Paragraph);
            if (printable)
                out += QString::fromUcs4(&code, 1);
            else if (code < 0x100)
                out += QStringLiteral("\\x%1").arg(static_cast<uint>(code), 2, 16, QLatin1Char('0'));
            else if (code < 0x10000)
                out += QStringLiteral("\\u%1").arg(static_cast<uint>(code), 4, 16, QLatin1Char('0'));
            else
                out += QStringLiteral("\\U%1").arg(static_cast<uint>(code), 8, 16, QLatin1Char('0'));
        }
    }
    return out + quote;
}

QString point_text(const std::vector<paper::LabelPoint>& points)
{
    QStringList parts;
    for (const paper::LabelPoint& point : points)
        parts << QStringLiteral("(%1, %2, %3)").arg(quoted(point.id), format::float_text(point.x),
                                                    format::float_text(point.y));
    return QLatin1Char('[') + parts.join(QStringLiteral(", ")) + QLatin1Char(']');
}

// The ring round the right place of a tap-the-picture answer: the key's green,
// dark enough to show in black and white.
const QColor MARK_COLOUR{0x15, 0x80, 0x3D};

// How wide the cache keeps a question's picture at most: the printed body's
// width (470 document pixels, a 96th of an inch each) at 300 dots an inch.
constexpr int PRINTED_PICTURE_WIDTH = 1500;

// A question's picture read by the one picture reader, scaled to width, in a
// form that can be painted on. A ValueError for a width of 0 or less.
QImage drawable_picture(const QString& image_path, int width)
{
    if (width <= 0) throw ValueError(QStringLiteral("Not a picture width: %1").arg(width));
    QImage image = picture_file::read(image_path, picture_file::QUESTION_PICTURE, QSize(width, 0))
                       .scaledToWidth(width, Qt::SmoothTransformation)
                       .convertToFormat(QImage::Format_ARGB32);
    image.setDevicePixelRatio(1);
    return image;
}

// The hash of each picture file read for print, by its path, size and time of
// change: a phone's photo of tens of megabytes is read and hashed once, not
// for every document that prints it, while it stays as it was.
std::mutex hashes_lock;
std::map<QString, QString>& known_hashes()
{
    static std::map<QString, QString> hashes;
    return hashes;
}

QString file_key(const QFileInfo& file)
{
    return QStringLiteral("%1 %2 ").arg(file.size()).arg(file.lastModified().toMSecsSinceEpoch()) + file.absoluteFilePath();
}

}  // namespace

QString paper_picture_png(const QString& image_path)
{
    const QString key = file_key(QFileInfo(image_path));
    QString hash;
    {
        const std::lock_guard<std::mutex> held(hashes_lock);
        const auto found = known_hashes().find(key);
        if (found != known_hashes().end()) hash = found->second;
    }
    // Read now only when the file's hash is not known; read again later only
    // when the cache has lost the picture.
    QByteArray bytes;
    const bool known = !hash.isEmpty();
    if (!known) {
        bytes = picture_file::checked_bytes(image_path);
        hash = QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
    }
    const QString png = cached_picture(QStringLiteral("picture-%1.png").arg(hash), [&] {
        return picture_file::decode(known ? picture_file::checked_bytes(image_path) : std::move(bytes), image_path,
                                    picture_file::QUESTION_PICTURE, QSize(PRINTED_PICTURE_WIDTH, 0));
    });
    if (!known) {
        const std::lock_guard<std::mutex> held(hashes_lock);
        known_hashes().insert_or_assign(key, hash);
    }
    return png;
}

QString labelled_picture_png(const QString& image_path, const std::vector<paper::LabelPoint>& points, int width)
{
    // The numbers print as high as body text; the box grows round them from
    // its 150 x 44 pixels where they need it.
    const int size = std::max(22, body_size_in(width, PRINTED_LABELLED_PICTURE_WIDTH));
    const double box_height = std::max(44.0, size * 1.4);
    const double number_width = std::max(30.0, size * 1.4);
    const QString key = image_path + point_text(points) + QStringLiteral(" %1 px, numbers %2 px").arg(width).arg(size);
    const auto canvas = [&] { return drawable_picture(image_path, width); };
    return painted_picture(QStringLiteral("labels-%1.png").arg(md5_hex(key).left(10)), canvas, [&](QPainter& p, QSizeF s) {
        p.setFont(drawing_font(size));
        int k = 0;
        for (const paper::LabelPoint& point : points) {
            const QRectF box(point.x * s.width() - 75, point.y * s.height() - box_height / 2, 150, box_height);
            p.setPen(QPen(INK, 3));
            p.setBrush(QColor(Qt::white));
            p.drawRect(box);
            p.drawText(QRectF(box.left() + 4, box.top(), number_width, box_height), Qt::AlignLeft | Qt::AlignVCenter,
                       QString::number(++k));
        }
    });
}

QString marked_picture_png(const QString& image_path, const std::vector<QRectF>& regions, int width)
{
    QString key = image_path;
    for (const QRectF& r : regions) key += QStringLiteral(";%1,%2,%3,%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
    const auto canvas = [&] { return drawable_picture(image_path, width); };
    return painted_picture(QStringLiteral("marked-%1.png").arg(md5_hex(key).left(10)), canvas, [&](QPainter& p, QSizeF s) {
        // A ring a little larger than the region, so that what it marks stays clear.
        p.setPen(QPen(MARK_COLOUR, std::max(4.0, s.width() / 120)));
        p.setBrush(Qt::NoBrush);
        for (const QRectF& r : regions) {
            const QRectF box(r.x() * s.width(), r.y() * s.height(), r.width() * s.width(), r.height() * s.height());
            p.drawEllipse(box.adjusted(-box.width() * 0.12, -box.height() * 0.12, box.width() * 0.12, box.height() * 0.12));
        }
    });
}

}  // namespace ilvor::drawings
