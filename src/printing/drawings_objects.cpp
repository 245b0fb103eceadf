// The countable objects: ten painters under their names, the seeded places of
// a group of them, and the group's picture for paper.
#include "printing/drawings.h"

#include "core/base/prng.h"
#include "printing/drawings_cache.h"

#include <QPainterPath>
#include <QPen>
#include <QPolygonF>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

namespace ilvor::drawings {

using namespace detail;

namespace {

// The entry of a palette for a colour seed; negative seeds count from the end.
template <std::size_t N>
QColor pick(const char* const (&palette)[N], int seed)
{
    // The count becomes an int first: against an unsigned N, a negative seed would turn into a
    // huge number before the remainder is taken.
    const int size = static_cast<int>(N);
    // The % operator keeps the sign of the seed, hence the added size and the second remainder:
    // with 4 colours, seed 5 gives 1 and seed -1 gives -1 + 4 = 3.
    return QColor(palette[((seed % size) + size) % size]);
}

const char* const BALL_COLOURS[] = {"#2563EB", "#16A34A", "#DB2777", "#EA580C"};
const char* const PETAL_COLOURS[] = {"#DB2777", "#7C3AED", "#EA580C"};
const char* const CAR_COLOURS[] = {"#DC2626", "#2563EB", "#16A34A"};
const char* const BALLOON_COLOURS[] = {"#EF4444", "#3B82F6", "#F59E0B", "#10B981", "#A855F7"};

// The square an object is painted in (side s, top-left corner x, y, centre
// c), the pen of its outline, and the two measures its shapes are drawn
// with: a point and an ellipse's radii as fractions of the side.
struct ObjectCanvas {
    // A reference, so a canvas must not outlive the painter it was made with.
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
    // The stem starts at 0.26, just inside the fruit, whose top is at 0.58 - 0.34 = 0.24, so no
    // gap shows between them.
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
    // Ten corners 36 degrees apart, starting straight up, with even ones on the outer radius and
    // odd ones on the inner. The centre sits 0.03 lower because the top point reaches 0.45 up
    // while the two lowest reach only about 0.36 down.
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
    // Qt counts arc angles in sixteenths of a degree, anticlockwise from three o'clock: 320 is a
    // start at 20 degrees and 2240 a sweep of 140, over the upper part of the ellipse.
    p.drawArc(QRectF(x + 0.10 * s, y + 0.30 * s, 0.80 * s, 0.50 * s), 320, 2240);
}

void paint_heart(const ObjectCanvas& o, int)
{
    QPainter& p = o.p;
    QPainterPath path;
    path.moveTo(o.pt(0.50, 0.86));
    // The two curves mirror each other about 0.50 and the second ends where the path began, so the
    // outline closes by itself. Move a control point of one and its partner must move too.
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
    // The stalk goes first, so that the petals and the middle cover its upper end.
    p.drawLine(o.pt(0.50, 0.50), o.pt(0.50, 0.97));
    p.setPen(o.outline);
    p.setBrush(pick(PETAL_COLOURS, colour_seed));
    // Petal centres lie 0.17 from the flower's middle and reach inwards to 0.04 from it; the
    // yellow disc painted afterwards covers the hole they leave.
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
    // The tail comes before the body, which reaches to 0.78 and so hides the tail's tip at 0.70.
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
    // The cabin ends at 0.48, below the body's top edge at 0.42, so the two overlap without a gap.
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
    // The string starts at 0.70, inside the balloon's lower end at 0.72, and is covered when the
    // balloon is painted over it.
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
    // The trunk runs up to 0.55, well into the crown, which ends at 0.70 and is painted over it.
    p.drawRect(QRectF(x + 0.43 * s, y + 0.55 * s, 0.14 * s, 0.42 * s));
    p.setPen(o.outline);
    p.setBrush(QColor(0x16, 0xA3, 0x4A));
    o.ellipse(o.pt(0.50, 0.38), 0.36, 0.32);
}

// Each object's painter under its name.
using ObjectPainter = void (*)(const ObjectCanvas&, int colour_seed);
// Looked up by name, so the order is free. Painters with a fixed colour still take the seed, to
// fit the one pointer type.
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

// Paints one object by looking its name up in the table; an unknown name paints nothing and raises
// no error. Painters change pen and brush freely, since save and restore keep that from the
// caller.
void paint_object(QPainter& p, const QRectF& r, const QString& name, int colour_seed)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const double s = std::min(r.width(), r.height());
    // Painters mix c with points measured from the top-left corner, which agree only when r is
    // square, as the rectangles from count_positions are. The outline is see-through black, at
    // least 1 pixel wide: a side of 20 would give 0.6.
    const ObjectCanvas canvas{p, s, r.left(), r.top(), r.center(), QPen(QColor(0, 0, 0, 90), std::max(1.0, 0.03 * s))};
    for (const auto& [object, paint] : OBJECT_PAINTERS)
        if (name == QLatin1String(object)) paint(canvas, colour_seed);
    p.restore();
}

// Lays a grid over rect, picks n of its cells at random and shifts a square a little within each.
// Results come back row by row.
std::vector<QRectF> count_positions(int n, const QRectF& rect, const QString& seed)
{
    // Also keeps the divisions below sound: n = 0 would give no rows.
    if (n <= 0) return {};
    const double aspect = rect.width() / std::max(rect.height(), 1.0);
    // Columns follow the shape of rect: 7 objects in 880 x 380 give sqrt(7 * 2.32), about 4.03, so
    // 5 columns and 2 rows. Rounding the rows up guarantees at least n cells.
    const int cols = std::max(1, std::min(n, static_cast<int>(std::ceil(std::sqrt(n * aspect)))));
    const int rows = static_cast<int>(std::ceil(static_cast<double>(n) / cols));
    const double cell_w = rect.width() / cols;
    const double cell_h = rect.height() / rows;
    // Half a square is at most 0.39 of a cell and the shift at most 0.1, together 0.49, so a
    // square stays in its own cell and neighbours cannot overlap. Raising either number can break
    // this.
    const double size = std::min(cell_w, cell_h) * 0.78;

    prng::Prng generator(seed);
    std::vector<int> cells(static_cast<std::size_t>(cols) * static_cast<std::size_t>(rows));
    for (std::size_t k = 0; k < cells.size(); ++k) cells[k] = static_cast<int>(k);
    // The shuffle decides which cells stay empty; sorting the kept ones restores reading order.
    // Shuffle and shifts draw from one generator, so changing the order of the draws moves the
    // objects for a given seed.
    generator.shuffle(cells);
    cells.resize(static_cast<std::size_t>(n));
    std::sort(cells.begin(), cells.end());

    const auto jitter = [&] { return -0.1 + 0.2 * generator.uniform01(); };
    std::vector<QRectF> squares;
    squares.reserve(cells.size());
    for (const int k : cells) {
        const double u = jitter();
        const double v = jitter();
        // Cell 7 of 5 columns is column 2, row 1; the half puts the point in the cell's middle
        // before the shift.
        const double cx = rect.left() + (k % cols + 0.5) * cell_w + u * cell_w;
        const double cy = rect.top() + (k / cols + 0.5) * cell_h + v * cell_h;
        squares.emplace_back(cx - size / 2, cy - size / 2, size, size);
    }
    return squares;
}

void paint_objects(QPainter& p, const QRectF& rect, const QString& name, int n, const QString& seed)
{
    const std::vector<QRectF> squares = count_positions(n, rect, seed);
    // The index serves as colour seed, so colours cycle in reading order: the fifth ball is blue
    // again, like the first.
    for (std::size_t i = 0; i < squares.size(); ++i) paint_object(p, squares[i], name, static_cast<int>(i));
}

QString objects_png(const QString& name, int n, const QString& seed)
{
    // The seed enters as a short digest, so its characters cannot upset the file name. Pictures
    // are reused by name: a change to the painting needs a new name to show where an old picture
    // is cached.
    const QString file =
        QStringLiteral("count-%1-%2-%3.png").arg(name, QString::number(n), md5_hex(seed).left(8));
    return cached_drawing(file, 900, 400, [&](QPainter& p) {
        paint_objects(p, QRectF(10, 10, 880, 380), name, n, seed);
    });
}

}  // namespace ilvor::drawings
