// The number line: its marks and where they stand, which of them carry a
// number, painting it, and its picture for paper with numbers as high as the
// text printed around it.
#include "printing/drawings.h"

#include "core/base/format.h"
#include "printing/drawings_cache.h"

#include <QFontMetricsF>
#include <QPen>
#include <QPolygonF>

#include <algorithm>
#include <cmath>

namespace ilvor::drawings {

using namespace detail;

namespace {

// Far beyond the 40 steps a paper may ask for; keeps a huge count from
// overflowing or exhausting memory.
constexpr double MAX_LINE_STEPS = 100000;

// The longest name of a number line's picture that is written out in full.
constexpr qsizetype MAX_NAME_CHARS = 200;

// The double nearest to the multiple of 0.000001 nearest to v. Zero comes back
// without a sign: a sum a hair below zero must not be labelled "-0".
double round_to_micro(double v)
{
    return format::round_decimals(v, 6) + 0.0;
}

}  // namespace

QString fmt_number(double v)
{
    return format::number(v);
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

// The number line's picture: 1200 pixels wide, of which the line takes the
// 1140 between its end marks.
constexpr int LINE_PICTURE_WIDTH = 1200;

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
    // Every digit of a line's numbers is in its name; numbers with hundreds of
    // them (1e300, 1e-300) give the name's digest instead, as a file name
    // holds at most 255 bytes.
    if (name.size() > MAX_NAME_CHARS) name = QStringLiteral("numberline-") + md5_hex(name);
    return cached_drawing(name + QStringLiteral(".png"), LINE_PICTURE_WIDTH, 170, [&](QPainter& p) {
        paint_number_line(p, rect, start, end, step, labels, std::nullopt, std::nullopt, double(chosen.size),
                          chosen.every);
    });
}

}  // namespace ilvor::drawings
