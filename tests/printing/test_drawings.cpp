// The painted drawings: clock face, number line, countable objects and their layout.
// Pictures are painted offscreen into images and sampled where colours and
// positions are fixed; no glyph pixels are compared.
#include "printing/drawings.h"

#include <QFontMetricsF>
#include <QImage>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <numbers>
#include "support/qt_printers.h"
#include "number_line_ranges.h"

using namespace ilvor;

namespace {

QImage white_image(int w, int h)
{
    QImage image(w, h, QImage::Format_ARGB32);
    image.setDevicePixelRatio(1);
    image.fill(Qt::white);
    return image;
}

QImage painted(int w, int h, const std::function<void(QPainter&)>& paint)
{
    QImage image = white_image(w, h);
    QPainter p(&image);
    paint(p);
    p.end();
    return image;
}

// Colours are compared with a small tolerance for antialiasing at the edges.
bool near(QColor a, QColor b, int tolerance = 6)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

QColor at(const QImage& image, QPointF point)
{
    return image.pixelColor(static_cast<int>(std::floor(point.x())), static_cast<int>(std::floor(point.y())));
}

QPointF polar(QPointF c, double degrees, double distance)
{
    const double a = degrees * std::numbers::pi / 180.0;
    return {c.x() + distance * std::cos(a), c.y() + distance * std::sin(a)};
}

const QColor HOUR_HAND("#5B21B6");
const QColor MINUTE_HAND("#D97706");
const QColor WHITE(Qt::white);

}  // namespace

// ---- number format ----------------------------------------------------------

TEST(DrawingsFormat, PlainDecimalsWithEveryDigitNeverInExponentForm)
{
    const std::vector<std::pair<double, const char*>> cases = {
        {2.0, "2"},
        {12.0, "12"},
        {0.5, "0.5"},
        {-3.25, "-3.25"},
        {0.1 + 0.2, "0.30000000000000004"},
        {1.0 / 3, "0.3333333333333333"},
        {0.0001, "0.0001"},
        {0.00001, "0.00001"},
        {0.001, "0.001"},
        {2.5e-5, "0.000025"},
        {1e6, "1000000"},
        {5e6, "5000000"},
        {1e7, "10000000"},
        {-1e7, "-10000000"},
        {123456789, "123456789"},
        {999999.5, "999999.5"},
        {1234567.25, "1234567.25"},
        {-0.0000001, "-0.0000001"},
        {-0.0, "0"},
        {std::numeric_limits<double>::quiet_NaN(), "nan"},
        {-std::numeric_limits<double>::quiet_NaN(), "nan"},
        {std::numeric_limits<double>::infinity(), "inf"},
        {-std::numeric_limits<double>::infinity(), "-inf"},
    };
    for (const auto& [value, text] : cases) EXPECT_EQ(drawings::fmt_number(value), text) << value;
}

// ---- clock face ---------------------------------------------------------------

TEST(DrawingsClock, HandsPointAtTheTime)
{
    // On a 400 x 400 face: centre (200, 200), r 196; the numerals lie 137.2 from
    // the centre, the minute hand ends 95.6 out (101.2 with its round end), the
    // hour hand 63.7 (72.7).
    const QPointF c(200, 200);
    struct Case {
        int hour, minute;
        double hour_angle, minute_angle;
    };
    const Case cases[] = {
        {3, 30, 15.0, 90.0},     // hour hand halfway between 3 and 4, minute hand straight down
        {9, 45, 202.5, 180.0},   // three quarters of the way from 9 to 10, minute hand at 9
        {-1, 0, 240.0, -90.0},   // -1 is 11 o'clock
        {6, 20, 100.0, 30.0},
    };
    for (const Case& k : cases) {
        const QImage image = painted(400, 400, [&](QPainter& p) {
            drawings::paint_clock(p, QRectF(0, 0, 400, 400), k.hour, k.minute);
        });
        SCOPED_TRACE(::testing::Message() << k.hour << ":" << k.minute);
        EXPECT_TRUE(near(at(image, polar(c, k.hour_angle, 40)), HOUR_HAND));
        EXPECT_TRUE(near(at(image, polar(c, k.hour_angle, 62)), HOUR_HAND));
        EXPECT_TRUE(near(at(image, polar(c, k.hour_angle, 80)), WHITE));   // past the hour hand's end
        EXPECT_TRUE(near(at(image, polar(c, k.minute_angle, 70)), MINUTE_HAND));
        EXPECT_TRUE(near(at(image, polar(c, k.minute_angle, 94)), MINUTE_HAND));
        EXPECT_TRUE(near(at(image, polar(c, k.minute_angle, 106)), WHITE));
        EXPECT_TRUE(near(at(image, polar(c, k.minute_angle + 180, 60)), WHITE));  // no hand behind the centre
        EXPECT_TRUE(near(at(image, c), drawings::INK));                            // centre dot on top
    }
}

// At 3:00 the minute hand split the "12": on paper and on screen it ends
// before the box of the numeral it points at.
TEST(DrawingsClock, MinuteHandLeavesTheNumeralWhole)
{
    for (const int size : {260, 400}) {
        const double r = size / 2.0 - 4;
        const QPointF c(size / 2.0, size / 2.0);
        for (int minute = 0; minute < 60; minute += 5) {
            // An hour whose hand points away from the minute hand.
            const int hour = (minute / 5 + 6) % 12;
            const QImage image = painted(size, size, [&](QPainter& p) {
                drawings::paint_clock(p, QRectF(0, 0, size, size), hour, minute);
            });
            const QImage face = painted(size, size, [&](QPainter& p) {
                drawings::paint_clock(p, QRectF(0, 0, size, size), hour, minute, false);
            });
            // Every pixel of the numeral is as the face without hands has it.
            const QPointF numeral = polar(c, minute * 6 - 90, 0.7 * r);
            const QRectF box(numeral.x() - size * 0.08, numeral.y() - size * 0.07, size * 0.16, size * 0.14);
            int touched = 0;
            for (int y = qFloor(box.top()); y <= qCeil(box.bottom()); ++y)
                for (int x = qFloor(box.left()); x <= qCeil(box.right()); ++x)
                    touched += qGray(face.pixel(x, y)) < 160 && !near(image.pixelColor(x, y), face.pixelColor(x, y));
            EXPECT_EQ(touched, 0) << size << " px, minute " << minute;
            EXPECT_TRUE(near(at(image, polar(c, minute * 6 - 90, 0.45 * r)), MINUTE_HAND)) << size << " " << minute;
        }
    }
}

TEST(DrawingsClock, HoursAreTakenModuloTwelve)
{
    const auto clock = [](int hour, int minute) {
        return painted(260, 260, [&](QPainter& p) { drawings::paint_clock(p, QRectF(0, 0, 260, 260), hour, minute); });
    };
    EXPECT_EQ(clock(12, 0), clock(0, 0));
    EXPECT_EQ(clock(15, 0), clock(3, 0));
    EXPECT_EQ(clock(23, 10), clock(-1, 10));
    EXPECT_NE(clock(3, 0), clock(4, 0));
}

TEST(DrawingsClock, FaceTicksAndNoHandsWhenHandsAreOff)
{
    const QPointF c(200, 200);
    const QImage image = painted(400, 400, [&](QPainter& p) {
        drawings::paint_clock(p, QRectF(0, 0, 400, 400), 3, 30, false);
    });
    EXPECT_TRUE(near(at(image, polar(c, 15, 60)), WHITE));
    EXPECT_TRUE(near(at(image, polar(c, 90, 110)), WHITE));
    EXPECT_TRUE(near(at(image, c), drawings::INK));
    EXPECT_TRUE(near(at(image, QPointF(200, 200 - 196)), drawings::INK));  // the rim at 12
    // Long ticks every five minutes reach in to 0.86 r; short ones only to 0.92 r.
    const double r = 196;
    for (int i = 0; i < 60; ++i) {
        const QColor inner = at(image, polar(c, i * 6 - 90, 0.885 * r));
        const QColor outer = at(image, polar(c, i * 6 - 90, 0.95 * r));
        SCOPED_TRACE(i);
        EXPECT_EQ(near(inner, drawings::INK, 40), i % 5 == 0);
        EXPECT_LT(outer.lightness(), 200);
    }
}

TEST(DrawingsClock, FaceIsCentredInAWideRectangle)
{
    // 400 x 200: side 200, centre (200, 100), r 96.
    const QImage image = painted(400, 200, [&](QPainter& p) {
        drawings::paint_clock(p, QRectF(0, 0, 400, 200), 12, 0);
    });
    EXPECT_TRUE(near(at(image, QPointF(200, 100)), drawings::INK));
    EXPECT_TRUE(near(at(image, QPointF(200.5, 4.5)), drawings::INK));     // rim at the top
    EXPECT_TRUE(near(at(image, QPointF(200.5, 195.5)), drawings::INK));   // rim at the bottom
    EXPECT_TRUE(near(at(image, QPointF(296.5, 100.5)), drawings::INK, 40)); // rim at the right
    EXPECT_TRUE(near(at(image, QPointF(90, 100)), WHITE));                // outside the face
    EXPECT_TRUE(near(at(image, QPointF(200, 100 - 40)), MINUTE_HAND));    // both hands up
}

TEST(DrawingsClock, EveryDrawingLeavesThePainterAsFound)
{
    const std::vector<std::pair<const char*, std::function<void(QPainter&)>>> drawings_to_try = {
        {"clock", [](QPainter& p) { drawings::paint_clock(p, QRectF(0, 0, 100, 100), 3, 15); }},
        {"line", [](QPainter& p) { drawings::paint_number_line(p, QRectF(0, 0, 100, 100), 0, 5, 1, "all", 2, 3); }},
        {"ball", [](QPainter& p) { drawings::paint_object(p, QRectF(0, 0, 100, 100), "ball", 2); }},
        {"unknown", [](QPainter& p) { drawings::paint_object(p, QRectF(0, 0, 100, 100), "Ball"); }},
    };
    for (const auto& [what, paint] : drawings_to_try) {
        QImage image = white_image(100, 100);
        QPainter p(&image);
        const QPen pen(Qt::green, 7);
        const QBrush brush(Qt::blue);
        QFont font(QStringLiteral("DejaVu Serif"));
        font.setPixelSize(31);
        p.setPen(pen);
        p.setBrush(brush);
        p.setFont(font);
        p.setRenderHint(QPainter::Antialiasing, false);
        paint(p);
        EXPECT_EQ(p.pen(), pen) << what;
        EXPECT_EQ(p.brush(), brush) << what;
        EXPECT_EQ(p.font(), font) << what;
        EXPECT_FALSE(p.renderHints().testFlag(QPainter::Antialiasing)) << what;
    }
}

// ---- number line --------------------------------------------------------------

TEST(DrawingsLine, MarksAreStepApartAndRoundedToSixDecimals)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        double start, end, step;
        std::vector<double> marks;
    };
    const Case cases[] = {
        {0, 10, 1, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
        {0, 1, 0.1, {0, 0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8, 0.9, 1}},  // 0.3, not 0.30000000000000004
        {0, 10, 2.5, {0, 2.5, 5, 7.5, 10}},
        {0, 5, 2, {0, 2, 4}},              // 2.5 steps round to 2
        {0, 7, 2, {0, 2, 4, 6, 8}},        // 3.5 steps round to 4: the last mark lies past the end
        {-5, 5, 2.5, {-5, -2.5, 0, 2.5, 5}},
        {0, 0.4, 1, {0}},                  // a single mark
        {5, 0, 1, {}},                     // end before start: no marks
        // Degenerate lines never loop or divide by zero.
        {3, 3, 0, {3}},
        {3, 3, 1, {3}},
        {0, 10, 0, {}},
        {0, 10, -1, {}},
        {0, 10, nan, {}},
        {0, 1e300, 1e-300, {}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(::testing::Message() << k.start << " " << k.end << " " << k.step);
        EXPECT_EQ(drawings::line_values(k.start, k.end, k.step), k.marks);
    }
    // -0.9 + 3 x 0.3 falls a hair below zero; its mark is plain 0, never labelled "-0".
    QStringList labels;
    for (double mark : drawings::line_values(-0.9, 0.9, 0.3)) labels << drawings::fmt_number(mark);
    EXPECT_EQ(labels.join(QLatin1Char(' ')), QStringLiteral("-0.9 -0.6 -0.3 0 0.3 0.6 0.9"));
    // The marks are whole millionths, and their labels say so.
    labels.clear();
    for (double mark : drawings::line_values(0, 1, 1.0 / 3)) labels << drawings::fmt_number(mark);
    EXPECT_EQ(labels.join(QLatin1Char(' ')), QStringLiteral("0 0.333333 0.666667 1"));
}

TEST(DrawingsLine, PositionsSpanTheRectangleInsideThirtyPixelMargins)
{
    const QRectF screen(0, 30, 700, 100);
    EXPECT_DOUBLE_EQ(drawings::line_x(screen, 0, 10, 0), 30);
    EXPECT_DOUBLE_EQ(drawings::line_x(screen, 0, 10, 5), 350);
    EXPECT_DOUBLE_EQ(drawings::line_x(screen, 0, 10, 10), 670);
    EXPECT_NEAR(drawings::line_x(screen, 0, 7, 8), 761.43, 0.01);     // not clamped
    EXPECT_DOUBLE_EQ(drawings::line_x(QRectF(0, 20, 1200, 140), 0, 10, 10), 1170);
    EXPECT_DOUBLE_EQ(drawings::line_x(screen, 4, 4, 9), 30);           // a line of one point
}

namespace {

// Whether any pixel in the area is dark (a label's glyphs, a tick).
bool has_ink(const QImage& image, const QRect& area)
{
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (image.pixelColor(x, y).lightness() < 128) return true;
    return false;
}

// The widest stretch of ink across the strip, gaps of up to two blank
// columns counted in: numbers run together show as one stretch wider than
// any number.
int longest_ink_run(const QImage& image, const QRect& strip)
{
    int run = 0, blank = 3, longest = 0;  // blank: columns without ink since the last with
    for (int x = strip.left(); x <= strip.right(); ++x) {
        if (has_ink(image, QRect(x, strip.top(), 1, strip.height()))) {
            run = blank <= 2 ? run + blank + 1 : 1;
            blank = 0;
        } else {
            ++blank;
        }
        longest = std::max(longest, run);
    }
    return longest;
}

QImage screen_line(const QString& labels, std::optional<double> marker = std::nullopt,
                   std::optional<double> highlight = std::nullopt)
{
    return painted(700, 130, [&](QPainter& p) {
        drawings::paint_number_line(p, QRectF(0, 30, 700, 100), 0, 10, 1, labels, marker, highlight);
    });
}

}  // namespace

TEST(DrawingsLine, LabelsEveryMarkOrOnlyTheEnds)
{
    // Screen rectangle (0, 30, 700, 100): line at y 75, marks 64 px apart from x 30,
    // label boxes from y 89.
    const auto label_area = [](int mark) { return QRect(30 + 64 * mark - 20, 90, 40, 28); };
    const QImage all = screen_line(QStringLiteral("all"));
    const QImage ends = screen_line(QStringLiteral("ends"));
    const QImage other = screen_line(QString());
    for (int mark = 0; mark <= 10; ++mark) {
        SCOPED_TRACE(mark);
        const bool end_mark = mark == 0 || mark == 10;
        EXPECT_TRUE(has_ink(all, label_area(mark)));
        EXPECT_EQ(has_ink(ends, label_area(mark)), end_mark);
        EXPECT_EQ(has_ink(other, label_area(mark)), end_mark);
        // A tick at every mark, from y 63 to 87, and white between the marks above the line.
        EXPECT_TRUE(near(ends.pixelColor(30 + 64 * mark, 66), drawings::INK, 40));
        if (mark > 0) {
            EXPECT_TRUE(near(ends.pixelColor(30 + 64 * mark - 32, 66), WHITE));
        }
    }
    EXPECT_TRUE(near(all.pixelColor(12 + 6, 75), drawings::INK, 40));     // the line from x 12
    EXPECT_TRUE(near(all.pixelColor(5, 75), WHITE));
    EXPECT_TRUE(has_ink(all, QRect(688 - 12, 75 - 9, 4, 4)));             // the right arrowhead
}

TEST(DrawingsLine, MarkerPointsAtTheExactValueAndHighlightNeedsAMark)
{
    const QColor marker_colour("#D97706");
    const QColor disc("#EEEBFA");
    const QImage marked = screen_line(QStringLiteral("all"), 2.5, 3 + 1e-12);
    // Marker at x 190, tip at y 59, base at y 37.
    EXPECT_TRUE(near(marked.pixelColor(190, 40), marker_colour));
    EXPECT_TRUE(near(marked.pixelColor(190, 56), marker_colour));
    EXPECT_TRUE(near(marked.pixelColor(190, 62), WHITE));
    EXPECT_TRUE(near(marked.pixelColor(190 - 9, 40), marker_colour, 60));
    EXPECT_TRUE(near(marked.pixelColor(190 - 14, 40), WHITE));
    // The disc of radius 16 behind mark 3 (x 222).
    EXPECT_TRUE(near(marked.pixelColor(222 + 8, 75 - 8), disc));
    EXPECT_TRUE(near(marked.pixelColor(158 + 8, 75 - 8), WHITE));

    const QImage off_mark = screen_line(QStringLiteral("all"), std::nullopt, 3.5);
    for (int x : {222 + 8, 254 + 8, 254 - 8}) EXPECT_TRUE(near(off_mark.pixelColor(x, 75 - 8), WHITE)) << x;
    EXPECT_TRUE(near(off_mark.pixelColor(190, 45), WHITE));  // no marker
}

namespace {

// Paints every line of the ranges as the number-line question does, into
// (0, 30, W, 100) of its canvas, W from 420 to 700 (here the rectangle lies
// 100 pixels in from the image's sides, so that a number reaching past it
// shows); checks that every number lies whole inside the rectangle and apart
// from its neighbours, then hands the picture, the rectangle and the numbers'
// strip to `check`.
template <std::size_t N>
void check_screen_lines(const ilvor::testing::LineRange (&ranges)[N],
                        const std::function<void(const QImage&, const QRectF&, const QRect&,
                                                 const ilvor::testing::LineRange&)>& check)
{
    QFont font(QStringLiteral("Segoe UI"));
    font.setPixelSize(20);
    font.setBold(true);
    const QFontMetricsF metrics(font);
    for (const int width : {700, 420}) {
        for (const ilvor::testing::LineRange& range : ranges) {
            SCOPED_TRACE(::testing::Message() << width << " px: " << range.start << " to " << range.end << " by " << range.step);
            const QRectF rect(100, 30, width, 100);
            const QImage image = painted(width + 200, 140, [&](QPainter& p) {
                drawings::paint_number_line(p, rect, range.start, range.end, range.step, QString::fromLatin1(range.labels));
            });
            const int below = 75 + 14;  // the numbers' strip, under the ticks
            const QRect strip(0, below, image.width(), image.height() - below);
            EXPECT_FALSE(has_ink(image, QRect(0, below, 100, strip.height()))) << "a number past the left";
            EXPECT_FALSE(has_ink(image, QRect(100 + width, below, 100, strip.height()))) << "a number past the right";
            // Numbers run together show as one stretch of ink wider than any number.
            double widest = 0;
            for (const double v : drawings::line_values(range.start, range.end, range.step))
                widest = std::max(widest, metrics.horizontalAdvance(drawings::fmt_number(v)));
            EXPECT_LE(longest_ink_run(image, strip), widest + 4);
            check(image, rect, strip, range);
        }
    }
}

}  // namespace

TEST(DrawingsLine, OnScreenEveryNumberLiesWholeInsideTheLineAndApartFromItsNeighbours)
{
    check_screen_lines(ilvor::testing::LINE_RANGES, [](const QImage& image, const QRectF&, const QRect& strip,
                                                       const ilvor::testing::LineRange&) {
        EXPECT_TRUE(has_ink(image, QRect(130 - 10, strip.top(), 21, strip.height()))) << "no number at the start";
    });
}

TEST(DrawingsLine, ZeroOnTheLineAlwaysHasItsNumber)
{
    // Where marks are too close for every number, the numbers are counted
    // from 0, wherever it lies, and the ends keep theirs unless they would
    // run into 0's; a line without 0 is counted from its start.
    check_screen_lines(ilvor::testing::ZERO_LINE_RANGES, [](const QImage& image, const QRectF& rect, const QRect& strip,
                                                            const ilvor::testing::LineRange& range) {
        const int x = int(std::lround(ilvor::testing::anchor_x(rect, range)));
        EXPECT_TRUE(has_ink(image, QRect(x - 2, strip.top(), 5, strip.height()))) << "no number at x " << x;
    });
}

// ---- countable objects -----------------------------------------------------------

namespace {

QImage object_image(const QString& name, int seed = 0)
{
    return painted(200, 200, [&](QPainter& p) { drawings::paint_object(p, QRectF(0, 0, 200, 200), name, seed); });
}

bool all_white(const QImage& image)
{
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != qRgb(255, 255, 255)) return false;
    return true;
}

}  // namespace

TEST(DrawingsObjects, EachShapeHasItsColoursInPlace)
{
    struct Probe {
        const char* name;
        double fx, fy;
        const char* colour;
    };
    const Probe probes[] = {
        {"apple", 0.50, 0.60, "#E11D48"},   {"apple", 0.66, 0.17, "#16A34A"},  {"apple", 0.52, 0.18, "#7C4A1E"},
        {"star", 0.50, 0.53, "#FBBF24"},    {"star", 0.50, 0.22, "#FBBF24"},   {"star", 0.30, 0.25, "#FFFFFF"},
        {"ball", 0.50, 0.70, "#2563EB"},    {"ball", 0.50, 0.30, "#FFFFFF"},   {"ball", 0.05, 0.50, "#FFFFFF"},
        {"heart", 0.50, 0.55, "#E11D48"},   {"heart", 0.50, 0.20, "#FFFFFF"},
        {"flower", 0.74, 0.40, "#DB2777"},  {"flower", 0.50, 0.40, "#FDE047"}, {"flower", 0.50, 0.90, "#16A34A"},
        {"fish", 0.42, 0.55, "#F97316"},    {"fish", 0.90, 0.50, "#F97316"},   {"fish", 0.24, 0.45, "#1F1B2E"},
        {"car", 0.15, 0.55, "#DC2626"},     {"car", 0.40, 0.36, "#BFDBFE"},    {"car", 0.27, 0.74, "#1F1B2E"},
        {"balloon", 0.50, 0.38, "#EF4444"}, {"balloon", 0.10, 0.90, "#FFFFFF"},
        {"duck", 0.30, 0.66, "#FACC15"},    {"duck", 0.88, 0.37, "#F97316"},   {"duck", 0.73, 0.30, "#1F1B2E"},
        {"tree", 0.50, 0.85, "#92400E"},    {"tree", 0.50, 0.38, "#16A34A"},
    };
    for (const Probe& probe : probes) {
        const QImage image = object_image(QString::fromLatin1(probe.name));
        const QColor got = image.pixelColor(static_cast<int>(probe.fx * 200), static_cast<int>(probe.fy * 200));
        EXPECT_TRUE(near(got, QColor(probe.colour)))
            << probe.name << " at " << probe.fx << "," << probe.fy << " is " << got.name().toStdString();
    }
}

TEST(DrawingsObjects, ColourSeedPicksFromThePaletteCountingNegativesFromTheEnd)
{
    struct Case {
        const char* name;
        double fx, fy;
        std::vector<const char*> palette;
    };
    const Case cases[] = {
        {"ball", 0.50, 0.70, {"#2563EB", "#16A34A", "#DB2777", "#EA580C"}},
        {"flower", 0.74, 0.40, {"#DB2777", "#7C3AED", "#EA580C"}},
        {"car", 0.15, 0.55, {"#DC2626", "#2563EB", "#16A34A"}},
        {"balloon", 0.50, 0.38, {"#EF4444", "#3B82F6", "#F59E0B", "#10B981", "#A855F7"}},
    };
    for (const Case& k : cases) {
        const int size = static_cast<int>(k.palette.size());
        for (int seed = -size - 1; seed <= 2 * size; ++seed) {
            const QColor want(k.palette[static_cast<std::size_t>(((seed % size) + size) % size)]);
            const QImage image = object_image(QString::fromLatin1(k.name), seed);
            EXPECT_TRUE(near(image.pixelColor(static_cast<int>(k.fx * 200), static_cast<int>(k.fy * 200)), want))
                << k.name << " seed " << seed;
        }
    }
    EXPECT_TRUE(near(object_image(QStringLiteral("ball"), -1).pixelColor(100, 140), QColor("#EA580C")));
    for (const char* fixed : {"apple", "star", "heart", "fish", "duck", "tree"})
        EXPECT_EQ(object_image(QString::fromLatin1(fixed), 0), object_image(QString::fromLatin1(fixed), 3)) << fixed;
}

TEST(DrawingsObjects, UnknownNamesPaintNothing)
{
    for (const char* name : {"Apple", "apples", "", "dog", " star"})
        EXPECT_TRUE(all_white(object_image(QString::fromLatin1(name)))) << name;
    EXPECT_FALSE(all_white(object_image(QStringLiteral("star"))));
}

TEST(DrawingsObjects, ObjectSitsInTheSquareAtTheTopLeftOfAWideRectangle)
{
    // 300 x 100: s = 100, the tree's trunk at x 43..57, the star centred on the rectangle's centre.
    const QImage tree = painted(300, 100, [](QPainter& p) {
        drawings::paint_object(p, QRectF(0, 0, 300, 100), QStringLiteral("tree"));
    });
    EXPECT_TRUE(near(tree.pixelColor(50, 85), QColor("#92400E")));
    EXPECT_TRUE(near(tree.pixelColor(150, 85), WHITE));
    const QImage star = painted(300, 100, [](QPainter& p) {
        drawings::paint_object(p, QRectF(0, 0, 300, 100), QStringLiteral("star"));
    });
    EXPECT_TRUE(near(star.pixelColor(150, 53), QColor("#FBBF24")));
    EXPECT_TRUE(near(star.pixelColor(50, 53), WHITE));
}

// ---- object layout ----------------------------------------------------------------

namespace {

// Checks that the squares lie one to a cell of a cols x rows grid, in reading
// order, each centred within a tenth of a cell of its cell's centre.
void expect_grid(const std::vector<QRectF>& squares, const QRectF& rect, int cols, int rows)
{
    const double cell_w = rect.width() / cols;
    const double cell_h = rect.height() / rows;
    const double size = std::min(cell_w, cell_h) * 0.78;
    int previous = -1;
    for (const QRectF& square : squares) {
        EXPECT_NEAR(square.width(), size, 1e-9);
        EXPECT_NEAR(square.height(), size, 1e-9);
        const int col = static_cast<int>((square.center().x() - rect.left()) / cell_w);
        const int row = static_cast<int>((square.center().y() - rect.top()) / cell_h);
        ASSERT_TRUE(col >= 0 && col < cols && row >= 0 && row < rows);
        const int cell = row * cols + col;
        EXPECT_GT(cell, previous) << "cells in reading order, one object each";
        previous = cell;
        EXPECT_LE(std::abs(square.center().x() - (rect.left() + (col + 0.5) * cell_w)), 0.1 * cell_w + 1e-9);
        EXPECT_LE(std::abs(square.center().y() - (rect.top() + (row + 0.5) * cell_h)), 0.1 * cell_h + 1e-9);
        EXPECT_TRUE(QRectF(rect.left() + col * cell_w, rect.top() + row * cell_h, cell_w, cell_h).contains(square));
    }
}

const QRectF SCREEN_AREA(6, 6, 568, 238);
const QRectF PAPER_AREA(10, 10, 880, 380);

}  // namespace

TEST(DrawingsLayout, GridFitsTheRectangleAndEveryObjectStaysInItsCell)
{
    struct Case {
        int n;
        QRectF rect;
        int cols, rows;
    };
    const Case cases[] = {
        {1, SCREEN_AREA, 1, 1},    {7, SCREEN_AREA, 5, 2},    {7, PAPER_AREA, 5, 2},
        {10, SCREEN_AREA, 5, 2},   {21, SCREEN_AREA, 8, 3},   {21, PAPER_AREA, 7, 3},
        {27, SCREEN_AREA, 9, 3},   {27, PAPER_AREA, 8, 4},    {30, PAPER_AREA, 9, 4},
        {4, QRectF(0, 0, 100, 400), 1, 4},                    // a tall rectangle: one column
        {3, QRectF(0, 0, 300, 0.5), 3, 1},                    // a height below 1 counts as 1
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(::testing::Message() << k.n << " in " << k.rect.width() << "x" << k.rect.height());
        const auto squares = drawings::count_positions(k.n, k.rect, QStringLiteral("q7"));
        ASSERT_EQ(squares.size(), static_cast<std::size_t>(k.n));
        expect_grid(squares, k.rect, k.cols, k.rows);
    }
    EXPECT_NEAR(drawings::count_positions(7, SCREEN_AREA, "a")[0].width(), 88.608, 1e-9);
    EXPECT_NEAR(drawings::count_positions(7, PAPER_AREA, "a")[0].width(), 137.28, 1e-9);
    // A zero width: one column of n rows, squares of side 0.
    const auto flat = drawings::count_positions(3, QRectF(5, 0, 0, 90), "a");
    ASSERT_EQ(flat.size(), 3u);
    for (const QRectF& square : flat) EXPECT_EQ(square.width(), 0);
    EXPECT_TRUE(drawings::count_positions(0, SCREEN_AREA, "a").empty());
    EXPECT_TRUE(drawings::count_positions(-3, SCREEN_AREA, "a").empty());
}

TEST(DrawingsLayout, SameSeedSameLayoutOnEveryRun)
{
    const auto first = drawings::count_positions(7, SCREEN_AREA, QStringLiteral("count-q1"));
    EXPECT_EQ(first, drawings::count_positions(7, SCREEN_AREA, QStringLiteral("count-q1")));
    EXPECT_NE(first, drawings::count_positions(7, SCREEN_AREA, QStringLiteral("count-q2")));
    // Cached pictures persist between runs and versions, so the layout for a seed is pinned.
    // Five objects in 300 x 100 take 5 of 4 x 2 cells.
    const auto pinned = drawings::count_positions(5, QRectF(0, 0, 300, 100), QStringLiteral("q1"));
    const std::vector<QPointF> expected = {
        {41.676682091880473, 26.710157046215802}, {117.43377842770369, 27.293657622016248},
        {194.21673768707174, 23.730908679549891}, {267.27491387382099, 28.954350040775523},
        {257.70288272029035, 70.854873132609313}};
    ASSERT_EQ(pinned.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_NEAR(pinned[i].center().x(), expected[i].x(), 1e-9) << i;
        EXPECT_NEAR(pinned[i].center().y(), expected[i].y(), 1e-9) << i;
    }
}

TEST(DrawingsLayout, ObjectsTakeTheirPaletteColourInReadingOrder)
{
    // Four balls in 400 x 100 fill a 4 x 1 grid, one per cell.
    const QRectF area(0, 0, 400, 100);
    const QImage image = painted(400, 100, [&](QPainter& p) {
        drawings::paint_objects(p, area, QStringLiteral("ball"), 4, QStringLiteral("s"));
    });
    const auto squares = drawings::count_positions(4, area, QStringLiteral("s"));
    const char* const colours[] = {"#2563EB", "#16A34A", "#DB2777", "#EA580C"};
    for (std::size_t i = 0; i < 4; ++i) {
        const QPointF body = squares[i].center() + QPointF(0, 0.2 * squares[i].width());
        EXPECT_TRUE(near(at(image, body), QColor(colours[i]))) << i;
    }
    const QImage nothing = painted(400, 100, [&](QPainter& p) {
        drawings::paint_objects(p, area, QStringLiteral("balls"), 4, QStringLiteral("s"));
        drawings::paint_objects(p, area, QStringLiteral("ball"), 0, QStringLiteral("s"));
    });
    EXPECT_TRUE(all_white(nothing));
}
