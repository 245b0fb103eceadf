#include "printing/drawings.h"

#include "core/base/errors.h"
#include "core/base/format.h"
#include "core/base/prng.h"
#include "printing/output.h"
#include "printing/picture_file.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QPainterPath>
#include <QPen>
#include <QStandardPaths>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <charconv>
#include <cmath>
#include <numbers>
#include <string>

namespace ilvor::drawings {

namespace {

// The bold drawing font at a pixel size.
QFont drawing_font(int pixel_size)
{
    QFont font(QStringLiteral("Segoe UI"));
    font.setPixelSize(pixel_size);
    font.setBold(true);
    return font;
}

// The point at a distance from c, at an angle in degrees (-90 is straight up).
QPointF polar(const QPointF& c, double degrees, double distance)
{
    const double a = degrees * std::numbers::pi / 180.0;
    return {c.x() + distance * std::cos(a), c.y() + distance * std::sin(a)};
}

// Far beyond the 40 steps a paper may ask for; keeps a huge count from
// overflowing or exhausting memory.
constexpr double MAX_LINE_STEPS = 100000;

// The double nearest to the multiple of 0.000001 nearest to v. Zero comes back
// without a sign: a sum a hair below zero must not be labelled "-0".
double round_to_micro(double v)
{
    return format::round_decimals(v, 6) + 0.0;
}

// The entry of a palette for a colour seed; negative seeds count from the end.
template <std::size_t N>
QColor pick(const char* const (&palette)[N], int seed)
{
    const int size = static_cast<int>(N);
    return QColor(palette[((seed % size) + size) % size]);
}

const char* const BALL_COLOURS[] = {"#2563EB", "#16A34A", "#DB2777", "#EA580C"};
const char* const PETAL_COLOURS[] = {"#DB2777", "#7C3AED", "#EA580C"};
const char* const CAR_COLOURS[] = {"#DC2626", "#2563EB", "#16A34A"};
const char* const BALLOON_COLOURS[] = {"#EF4444", "#3B82F6", "#F59E0B", "#10B981", "#A855F7"};

// ---- the drawing cache ----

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
QString _cache()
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
    return QDir::fromNativeSeparators(QDir(_cache()).absoluteFilePath(name));
}

QImage _blank(int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32);
    image.setDevicePixelRatio(1);
    image.fill(Qt::white);
    return image;
}

// Stores the image under path unless something of that name is there already.
// output::write_png renames a complete file into place, so a name only ever
// holds a complete picture.
QString _save(const QImage& image, const QString& path)
{
    if (QFileInfo::exists(path)) return path;
    output::write_png(path, image);
    return path;
}

// The picture cached under name: made by make() and saved only when the
// cache lacks it, since the picture a name stands for never changes.
template <typename Make>
QString cached_picture(const QString& name, Make make)
{
    const QString path = cache_path(name);
    if (QFileInfo::exists(path)) return path;
    return _save(make(), path);
}

// The picture cached under name: `canvas` with paint(painter) drawn on it,
// antialiased.
template <typename Canvas, typename Paint>
QString painted_picture(const QString& name, Canvas canvas, Paint paint)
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

// A drawing painted on a blank width x height picture, cached under name.
template <typename Paint>
QString cached_drawing(const QString& name, int width, int height, Paint paint)
{
    return painted_picture(name, [&] { return _blank(width, height); }, [&](QPainter& p, QSizeF) { paint(p); });
}

QString md5_hex(const QString& text)
{
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Md5).toHex());
}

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

}  // namespace

QString fmt_number(double v)
{
    if (v == 0 && std::signbit(v)) return QStringLiteral("-0");
    if (!std::isfinite(v)) return format::mark(v);
    // A number line's marks are whole millionths (line_values): six places
    // hold every one of them, and the zeros after the last digit go.
    char buf[400];
    const auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 6);
    std::string text(buf, res.ptr);
    if (text.find('.') != std::string::npos) {
        while (text.back() == '0') text.pop_back();
        if (text.back() == '.') text.pop_back();
    }
    if (text == "-0") text = "0";  // a tiny negative value rounds to zero, unsigned
    return QString::fromStdString(text);
}

void paint_clock(QPainter& p, const QRectF& rect, int hour, int minute, bool hands)
{
    const double side = std::min(rect.width(), rect.height());
    const QPointF c = rect.center();
    const double r = side / 2 - 4;

    p.save();
    p.setRenderHint(QPainter::Antialiasing);

    p.setPen(QPen(INK, std::max(2.0, side * 0.025)));
    p.setBrush(QColor(Qt::white));
    p.drawEllipse(c, r, r);

    for (int i = 0; i < 60; ++i) {
        const double a = i * 6 - 90;
        const bool five = i % 5 == 0;
        p.setPen(QPen(INK, side * (five ? 0.014 : 0.006)));
        p.drawLine(polar(c, a, (five ? 0.86 : 0.92) * r), polar(c, a, 0.97 * r));
    }

    p.setFont(drawing_font(std::max(8, static_cast<int>(side * 0.1))));
    p.setPen(INK);
    for (int n = 1; n <= 12; ++n) {
        const QPointF pos = polar(c, n * 30 - 90, 0.7 * r);
        p.drawText(QRectF(pos.x() - side * 0.08, pos.y() - side * 0.07, side * 0.16, side * 0.14),
                   Qt::AlignCenter, QString::number(n));
    }

    if (hands) {
        const int hour12 = ((hour % 12) + 12) % 12;
        const double hour_angle = (hour12 + minute / 60.0) * 30 - 90;
        const double minute_angle = minute * 6.0 - 90;
        // The minute hand, round end included, stops short of the numerals'
        // ring (the centres less half a numeral box's width), so that the
        // numeral it points at stays whole; the hour hand is two thirds as long.
        const double minute_width = side * 0.028;
        const double minute_length = 0.7 * r - side * 0.08 - minute_width / 2 - side * 0.01;
        p.setPen(QPen(QColor(0x5B, 0x21, 0xB6), side * 0.045, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(c, polar(c, hour_angle, minute_length * 2 / 3));
        p.setPen(QPen(QColor(0xD9, 0x77, 0x06), minute_width, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(c, polar(c, minute_angle, minute_length));
    }

    p.setBrush(INK);
    p.setPen(Qt::NoPen);
    p.drawEllipse(c, side * 0.03, side * 0.03);
    p.restore();
}

std::vector<double> line_values(double start, double end, double step)
{
    if (end == start) return {round_to_micro(start)};
    if (!(step > 0) || !std::isfinite(step)) return {};
    const double n = std::nearbyint((end - start) / step);
    if (!(n >= 0 && n <= MAX_LINE_STEPS)) return {};
    std::vector<double> marks;
    marks.reserve(static_cast<std::size_t>(n) + 1);
    for (int i = 0; i <= static_cast<int>(n); ++i) marks.push_back(round_to_micro(start + i * step));
    return marks;
}

double line_x(const QRectF& rect, double start, double end, double value)
{
    const double left = rect.left() + 30;
    const double right = rect.right() - 30;
    if (end == start) return left;
    return left + ((right - left) * (value - start)) / (end - start);
}

namespace {

// The marks of a number line in its rectangle: each one's x, how wide its
// number prints in the labels' font, with a pixel to spare on each side for
// the glyphs' antialiased edges, and which mark is 0 (the count of marks when
// none is).
struct LineMarks {
    std::vector<double> xs;
    std::vector<double> widths;
    std::size_t zero = 0;
};

LineMarks line_marks(const QRectF& rect, double start, double end, const std::vector<double>& values, const QFont& font)
{
    const QFontMetricsF metrics(font);
    LineMarks out;
    for (const double v : values) {
        const QString text = fmt_number(v);
        out.xs.push_back(line_x(rect, start, end, v));
        out.widths.push_back(std::max(metrics.horizontalAdvance(text), metrics.boundingRect(text).width()) + 2);
    }
    out.zero = static_cast<std::size_t>(std::find(values.begin(), values.end(), 0.0) - values.begin());
    return out;
}

// The box of a number under its mark: as wide as the number, centred under the
// mark and moved in where it would reach past a side of the picture.
QRectF label_box(const QRectF& rect, double x, double width, double top, double height)
{
    const double left = std::max(rect.left(), std::min(x - width / 2, rect.right() - width));
    return {left, top, width, height};
}

// Whether the numbers of the labelled marks, in their boxes, leave a quarter of
// the distance between neighbouring labelled marks free between them.
bool labels_apart(const LineMarks& marks, const QRectF& rect, const std::vector<std::size_t>& labelled)
{
    for (std::size_t k = 1; k < labelled.size(); ++k) {
        const std::size_t a = labelled[k - 1], b = labelled[k];
        const QRectF left = label_box(rect, marks.xs[a], marks.widths[a], 0, 1);
        const QRectF right = label_box(rect, marks.xs[b], marks.widths[b], 0, 1);
        if (right.left() - left.right() < 0.25 * (marks.xs[b] - marks.xs[a])) return false;
    }
    return true;
}

// Which marks carry their number: the first and the last mark inside the
// picture, and with labels "all" every every-th mark counted from 0 (from the
// first mark when 0 is not on the line), unless it lies closer than that to
// an end. 0 always has its number; an end closer to 0 than every marks gives
// its number up when the two would not stand apart. A mark past the
// picture's side (a line whose end is not a whole number of steps can have
// one) is left without a number: its tick is not in the picture either.
std::vector<std::size_t> labelled_marks(const LineMarks& marks, const QRectF& rect, bool label_all, int every)
{
    if (marks.xs.empty()) return {};
    std::size_t last = 0;
    while (last + 1 < marks.xs.size() && marks.xs[last + 1] <= rect.right()) ++last;
    if (!label_all) return last == 0 ? std::vector<std::size_t>{0} : std::vector<std::size_t>{0, last};
    const std::size_t step = static_cast<std::size_t>(std::max(1, every));
    const std::size_t anchor = marks.zero <= last ? marks.zero : 0;
    const auto end_kept = [&](std::size_t end, std::size_t distance) {
        return distance == 0 || distance >= step || labels_apart(marks, rect, {std::min(end, anchor), std::max(end, anchor)});
    };
    const bool first_kept = end_kept(0, anchor);
    const bool last_kept = end_kept(last, last - anchor);
    std::vector<std::size_t> labelled;
    for (std::size_t i = 0; i <= last; ++i) {
        const std::size_t distance = i > anchor ? i - anchor : anchor - i;
        if (i == anchor || (i == 0 && first_kept) || (i == last && last_kept) ||
            (distance % step == 0 && i >= step && last - i >= step))
            labelled.push_back(i);
    }
    return labelled;
}

// Every 1st, 2nd, 5th, 10th, 20th, 50th ... mark: the steps a child counts
// in. The first at which the numbers stand apart at the font (see
// labels_apart); the count of steps, which labels only the ends and 0, when
// none does.
int fitting_every(const QRectF& rect, const LineMarks& marks, bool label_all)
{
    const int count = static_cast<int>(marks.xs.size()) - 1;
    if (!label_all || count < 2) return 1;
    for (int every = 1, n = 0;; every = n % 3 == 1 ? every * 5 / 2 : every * 2, ++n) {
        const int tried = std::min(every, count);
        if (tried == count || labels_apart(marks, rect, labelled_marks(marks, rect, true, tried)))
            return tried;
    }
}

}  // namespace

void paint_number_line(QPainter& p, const QRectF& rect, double start, double end, double step,
                       const QString& labels, std::optional<double> marker,
                       std::optional<double> highlight, std::optional<double> label_size,
                       std::optional<int> label_every)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);

    const double y = rect.top() + rect.height() * 0.45;
    const double left = rect.left() + 12;
    const double right = rect.right() - 12;

    p.setPen(QPen(INK, 3));
    p.drawLine(QPointF(left, y), QPointF(right, y));
    for (const auto& [tip, d] : {std::pair{left, 1.0}, std::pair{right, -1.0}}) {
        p.drawLine(QPointF(tip, y), QPointF(tip + 12 * d, y - 8));
        p.drawLine(QPointF(tip, y), QPointF(tip + 12 * d, y + 8));
    }

    const std::vector<double> values = line_values(start, end, step);
    const int font_size = std::max(10, static_cast<int>(label_size.value_or(std::min(rect.height() * 0.2, 22.0))));
    p.setFont(drawing_font(font_size));
    const double label_height = std::max(rect.height() * 0.4, font_size * 1.4);
    const bool label_all = labels == QLatin1String("all");
    const LineMarks marks = line_marks(rect, start, end, values, p.font());
    // Marks too close for every number get one every so many marks; only
    // the ends when even theirs would run together.
    const int every = label_every.value_or(fitting_every(rect, marks, label_all));
    const std::vector<std::size_t> labelled = labelled_marks(marks, rect, label_all, every);

    for (std::size_t i = 0; i < values.size(); ++i) {
        const double v = values[i];
        const double x = marks.xs[i];
        if (highlight && std::abs(v - *highlight) < 1e-9) {
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(0xEE, 0xEB, 0xFA));
            p.drawEllipse(QPointF(x, y), 16, 16);
        }
        p.setPen(QPen(INK, 2.5));
        p.drawLine(QPointF(x, y - 12), QPointF(x, y + 12));
        if (std::binary_search(labelled.begin(), labelled.end(), i)) {
            p.setPen(INK);
            p.drawText(label_box(rect, x, marks.widths[i], y + 14, label_height), Qt::AlignHCenter | Qt::AlignTop,
                       fmt_number(v));
        }
    }

    if (marker) {
        const double xm = line_x(rect, start, end, *marker);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0xD9, 0x77, 0x06));
        p.drawPolygon(QPolygonF({QPointF(xm, y - 16), QPointF(xm - 12, y - 38), QPointF(xm + 12, y - 38)}));
    }
    p.restore();
}

namespace {

// The square an object is painted in (side s, top-left corner x, y, centre
// c), the pen of its outline, and the two measures its shapes are drawn
// with: a point and an ellipse's radii as fractions of the side.
struct ObjectCanvas {
    QPainter& p;
    double s;
    double x;
    double y;
    QPointF c;
    QPen outline;

    QPointF pt(double fx, double fy) const { return {x + fx * s, y + fy * s}; }
    void ellipse(QPointF centre, double fx, double fy) const { p.drawEllipse(centre, fx * s, fy * s); }
};

void paint_apple(const ObjectCanvas& o, int)
{
    QPainter& p = o.p;
    const double s = o.s;
    p.setPen(o.outline);
    p.setBrush(QColor(0xE1, 0x1D, 0x48));
    o.ellipse(o.pt(0.50, 0.58), 0.36, 0.34);
    p.setPen(QPen(QColor(0x7C, 0x4A, 0x1E), 0.06 * s, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(o.pt(0.50, 0.26), o.pt(0.54, 0.10));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x16, 0xA3, 0x4A));
    o.ellipse(o.pt(0.66, 0.17), 0.12, 0.06);
}

void paint_star(const ObjectCanvas& o, int)
{
    QPainter& p = o.p;
    const double s = o.s;
    const QPointF c = o.c;
    QPolygonF star;
    for (int i = 0; i < 10; ++i) {
        const double rho = (i % 2 == 0 ? 0.45 : 0.20) * s;
        const double a = -std::numbers::pi / 2 + i * std::numbers::pi / 5;
        star << QPointF(c.x() + rho * std::cos(a), c.y() + 0.03 * s + rho * std::sin(a));
    }
    p.setPen(o.outline);
    p.setBrush(QColor(0xFB, 0xBF, 0x24));
    p.drawPolygon(star);
}

void paint_ball(const ObjectCanvas& o, int colour_seed)
{
    QPainter& p = o.p;
    const double s = o.s, x = o.x, y = o.y;
    const QPointF c = o.c;
    p.setPen(o.outline);
    p.setBrush(pick(BALL_COLOURS, colour_seed));
    p.drawEllipse(c, 0.40 * s, 0.40 * s);
    p.setPen(QPen(QColor(Qt::white), 0.07 * s));
    p.setBrush(Qt::NoBrush);
    p.drawArc(QRectF(x + 0.10 * s, y + 0.30 * s, 0.80 * s, 0.50 * s), 320, 2240);
}

void paint_heart(const ObjectCanvas& o, int)
{
    QPainter& p = o.p;
    QPainterPath path;
    path.moveTo(o.pt(0.50, 0.86));
    path.cubicTo(o.pt(0.06, 0.58), o.pt(0.08, 0.16), o.pt(0.50, 0.33));
    path.cubicTo(o.pt(0.92, 0.16), o.pt(0.94, 0.58), o.pt(0.50, 0.86));
    p.setPen(o.outline);
    p.setBrush(QColor(0xE1, 0x1D, 0x48));
    p.drawPath(path);
}

void paint_flower(const ObjectCanvas& o, int colour_seed)
{
    QPainter& p = o.p;
    const double s = o.s, x = o.x, y = o.y;
    p.setPen(QPen(QColor(0x16, 0xA3, 0x4A), 0.06 * s));
    p.drawLine(o.pt(0.50, 0.50), o.pt(0.50, 0.97));
    p.setPen(o.outline);
    p.setBrush(pick(PETAL_COLOURS, colour_seed));
    for (int i = 0; i < 6; ++i) {
        const double a = i * std::numbers::pi / 3;
        o.ellipse(QPointF(x + s * (0.50 + 0.17 * std::cos(a)), y + s * (0.40 + 0.17 * std::sin(a))), 0.13, 0.13);
    }
    p.setBrush(QColor(0xFD, 0xE0, 0x47));
    o.ellipse(o.pt(0.50, 0.40), 0.11, 0.11);
}

void paint_fish(const ObjectCanvas& o, int)
{
    QPainter& p = o.p;
    p.setPen(o.outline);
    p.setBrush(QColor(0xF9, 0x73, 0x16));
    p.drawPolygon(QPolygonF({o.pt(0.70, 0.50), o.pt(0.97, 0.28), o.pt(0.97, 0.72)}));
    o.ellipse(o.pt(0.42, 0.50), 0.36, 0.22);
    p.setPen(Qt::NoPen);
    p.setBrush(INK);
    o.ellipse(o.pt(0.24, 0.45), 0.04, 0.04);
}

void paint_car(const ObjectCanvas& o, int colour_seed)
{
    QPainter& p = o.p;
    const double s = o.s, x = o.x, y = o.y;
    p.setPen(o.outline);
    p.setBrush(pick(CAR_COLOURS, colour_seed));
    p.drawRoundedRect(QRectF(x + 0.05 * s, y + 0.42 * s, 0.90 * s, 0.30 * s), 0.08 * s, 0.08 * s);
    p.drawRoundedRect(QRectF(x + 0.25 * s, y + 0.24 * s, 0.50 * s, 0.24 * s), 0.08 * s, 0.08 * s);
    p.setBrush(QColor(0xBF, 0xDB, 0xFE));
    p.drawRect(QRectF(x + 0.32 * s, y + 0.29 * s, 0.16 * s, 0.14 * s));
    p.drawRect(QRectF(x + 0.52 * s, y + 0.29 * s, 0.16 * s, 0.14 * s));
    p.setBrush(INK);
    o.ellipse(o.pt(0.27, 0.74), 0.10, 0.10);
    o.ellipse(o.pt(0.73, 0.74), 0.10, 0.10);
}

void paint_balloon(const ObjectCanvas& o, int colour_seed)
{
    QPainter& p = o.p;
    const double s = o.s;
    p.setPen(QPen(QColor(0x6B, 0x72, 0x80), 0.02 * s));
    p.drawLine(o.pt(0.50, 0.70), o.pt(0.46, 0.98));
    p.setPen(o.outline);
    p.setBrush(pick(BALLOON_COLOURS, colour_seed));
    o.ellipse(o.pt(0.50, 0.38), 0.30, 0.34);
}

void paint_duck(const ObjectCanvas& o, int)
{
    QPainter& p = o.p;
    p.setPen(o.outline);
    p.setBrush(QColor(0xFA, 0xCC, 0x15));
    o.ellipse(o.pt(0.45, 0.66), 0.36, 0.24);
    o.ellipse(o.pt(0.70, 0.34), 0.17, 0.17);
    p.setBrush(QColor(0xF9, 0x73, 0x16));
    p.drawPolygon(QPolygonF({o.pt(0.84, 0.32), o.pt(0.99, 0.37), o.pt(0.84, 0.42)}));
    p.setPen(Qt::NoPen);
    p.setBrush(INK);
    o.ellipse(o.pt(0.73, 0.30), 0.03, 0.03);
}

void paint_tree(const ObjectCanvas& o, int)
{
    QPainter& p = o.p;
    const double s = o.s, x = o.x, y = o.y;
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x92, 0x40, 0x0E));
    p.drawRect(QRectF(x + 0.43 * s, y + 0.55 * s, 0.14 * s, 0.42 * s));
    p.setPen(o.outline);
    p.setBrush(QColor(0x16, 0xA3, 0x4A));
    o.ellipse(o.pt(0.50, 0.38), 0.36, 0.32);
}

// Each object's painter under its name.
using ObjectPainter = void (*)(const ObjectCanvas&, int colour_seed);
const std::pair<const char*, ObjectPainter> OBJECT_PAINTERS[] = {
    {"apple", paint_apple},
    {"star", paint_star},
    {"ball", paint_ball},
    {"heart", paint_heart},
    {"flower", paint_flower},
    {"fish", paint_fish},
    {"car", paint_car},
    {"balloon", paint_balloon},
    {"duck", paint_duck},
    {"tree", paint_tree},
};

}  // namespace

void paint_object(QPainter& p, const QRectF& r, const QString& name, int colour_seed)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const double s = std::min(r.width(), r.height());
    const ObjectCanvas canvas{p, s, r.left(), r.top(), r.center(), QPen(QColor(0, 0, 0, 90), std::max(1.0, 0.03 * s))};
    for (const auto& [object, paint] : OBJECT_PAINTERS)
        if (name == QLatin1String(object)) paint(canvas, colour_seed);
    p.restore();
}

std::vector<QRectF> count_positions(int n, const QRectF& rect, const QString& seed)
{
    if (n <= 0) return {};
    const double aspect = rect.width() / std::max(rect.height(), 1.0);
    const int cols = std::max(1, std::min(n, static_cast<int>(std::ceil(std::sqrt(n * aspect)))));
    const int rows = static_cast<int>(std::ceil(static_cast<double>(n) / cols));
    const double cell_w = rect.width() / cols;
    const double cell_h = rect.height() / rows;
    const double size = std::min(cell_w, cell_h) * 0.78;

    prng::Prng generator(seed);
    std::vector<int> cells(static_cast<std::size_t>(cols) * static_cast<std::size_t>(rows));
    for (std::size_t k = 0; k < cells.size(); ++k) cells[k] = static_cast<int>(k);
    generator.shuffle(cells);
    cells.resize(static_cast<std::size_t>(n));
    std::sort(cells.begin(), cells.end());

    const auto jitter = [&] { return -0.1 + 0.2 * generator.uniform01(); };
    std::vector<QRectF> squares;
    squares.reserve(cells.size());
    for (const int k : cells) {
        const double u = jitter();
        const double v = jitter();
        const double cx = rect.left() + (k % cols + 0.5) * cell_w + u * cell_w;
        const double cy = rect.top() + (k / cols + 0.5) * cell_h + v * cell_h;
        squares.emplace_back(cx - size / 2, cy - size / 2, size, size);
    }
    return squares;
}

void paint_objects(QPainter& p, const QRectF& rect, const QString& name, int n, const QString& seed)
{
    const std::vector<QRectF> squares = count_positions(n, rect, seed);
    for (std::size_t i = 0; i < squares.size(); ++i) paint_object(p, squares[i], name, static_cast<int>(i));
}

QString clock_png(int hour, int minute)
{
    // paint_clock's numerals are a tenth of the face's side.
    static_assert(PRINTED_CLOCK_HEIGHT * 0.1 >= PRINTED_TEXT_PIXELS, "clock numerals print smaller than body text");
    const QString name = QStringLiteral("clock-%1-%2.png").arg(hour).arg(minute);
    return cached_drawing(name, 400, 400, [&](QPainter& p) {
        paint_clock(p, QRectF(0, 0, 400, 400), hour, minute);
    });
}

namespace {

// The number line's picture: 1200 pixels wide, of which the line takes the
// 1140 between its end marks.
constexpr int LINE_PICTURE_WIDTH = 1200;

// The pixel size, in a picture printed printed_width of its width pixels
// wide, at which text prints as high as the documents' body text (two pixels
// over: small antialiased digits print a row of ink lower).
int body_size_in(int width, int printed_width)
{
    return static_cast<int>(std::ceil(PRINTED_TEXT_PIXELS * width / printed_width - 1e-9)) + 2;
}

struct LineLabels {
    int every;  // every how many marks a number stands
    int size;   // the numbers' pixel size
};

// The labels of a printed number line in rect: as few marks without a number
// as the numbers allow at body text size, and at that the largest size up to
// 48 pixels at which the same marks keep their numbers and stand apart (see
// labels_apart).
LineLabels line_labels(const QRectF& rect, double start, double end, const std::vector<double>& values, bool label_all)
{
    const int smallest = body_size_in(LINE_PICTURE_WIDTH, PRINTED_NUMBER_LINE_WIDTH);
    const LineMarks at_text_size = line_marks(rect, start, end, values, drawing_font(smallest));
    const int every = fitting_every(rect, at_text_size, label_all);
    // A larger size must keep every number the text's size gives: an end
    // next to 0 may give way to it at a size where the two would touch.
    const std::vector<std::size_t> numbered = labelled_marks(at_text_size, rect, label_all, every);
    for (int size = std::max(smallest, 48); size > smallest; --size) {
        const LineMarks marks = line_marks(rect, start, end, values, drawing_font(size));
        const std::vector<std::size_t> labelled = labelled_marks(marks, rect, label_all, every);
        if (labelled == numbered && labels_apart(marks, rect, labelled)) return {every, size};
    }
    return {every, smallest};
}

}  // namespace

QString number_line_png(double start, double end, double step, const QString& labels)
{
    // The numbers are printed as large as a child reads them at arm's length,
    // as far as the labels beside each other leave room, and never smaller
    // than the text around the picture: marks too close for that get no number.
    const std::vector<double> values = line_values(start, end, step);
    const QRectF rect(0, 20, LINE_PICTURE_WIDTH, 140);
    const LineLabels chosen = line_labels(rect, start, end, values, labels == QLatin1String("all"));
    QString name = QStringLiteral("numberline-%1-%2-%3-%4").arg(fmt_number(start), fmt_number(end), fmt_number(step), labels);
    if (chosen.every > 1) name += QStringLiteral("-every%1").arg(chosen.every);
    // Numbers counted from a 0 inside the line stand elsewhere than in a
    // picture painted before, which counted them from the start: such a
    // picture is never taken for this one.
    if (chosen.every > 1 && std::find(values.begin() + 1, values.end(), 0.0) != values.end())
        name += QStringLiteral("-at0");
    // The numbers' size is part of the name: a picture painted before they
    // were kept inside it is never taken for this one.
    name += QStringLiteral("-%1px").arg(chosen.size);
    return cached_drawing(name + QStringLiteral(".png"), LINE_PICTURE_WIDTH, 170, [&](QPainter& p) {
        paint_number_line(p, rect, start, end, step, labels, std::nullopt, std::nullopt, double(chosen.size),
                          chosen.every);
    });
}

QString objects_png(const QString& name, int n, const QString& seed)
{
    const QString file =
        QStringLiteral("count-%1-%2-%3.png").arg(name, QString::number(n), md5_hex(seed).left(8));
    return cached_drawing(file, 900, 400, [&](QPainter& p) {
        paint_objects(p, QRectF(10, 10, 880, 380), name, n, seed);
    });
}

// The ring round the right place of a tap-the-picture answer: the key's green,
// dark enough to show in black and white.
const QColor MARK_COLOUR{0x15, 0x80, 0x3D};

namespace {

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

}  // namespace

QString paper_picture_png(const QString& image_path)
{
    QByteArray bytes = picture_file::checked_bytes(image_path);
    const QString hash = QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
    return cached_picture(QStringLiteral("picture-%1.png").arg(hash), [&] {
        return picture_file::decode(std::move(bytes), image_path, picture_file::QUESTION_PICTURE,
                                    QSize(PRINTED_PICTURE_WIDTH, 0));
    });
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
