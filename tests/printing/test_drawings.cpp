// The painted drawings: clock face, number line, countable objects and their layout.
// Pictures are painted offscreen into images and sampled where colours and
// positions are fixed; no glyph pixels are compared.
#include "printing/drawings.h"

#include <QImage>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <numbers>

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

TEST(DrawingsFormat, GeneralFormatWithSixSignificantDigits)
{
    const std::vector<std::pair<double, const char*>> cases = {
        {2.0, "2"},
        {12.0, "12"},
        {0.5, "0.5"},
        {-3.25, "-3.25"},
        {0.1 + 0.2, "0.3"},
        {1.0 / 3, "0.333333"},
        {0.0001, "0.0001"},
        {0.00001, "1e-05"},
        {1e6, "1e+06"},
        {999999.5, "1e+06"},
        {2.5e-5, "2.5e-05"},
        {-0.0, "-0"},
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
    // On a 400 x 400 face: centre (200, 200), r 196; hour hand 88.2 long, minute hand 147.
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
        SCOPED_TRACE(testing::Message() << k.hour << ":" << k.minute);
        EXPECT_TRUE(near(at(image, polar(c, k.hour_angle, 60)), HOUR_HAND));
        EXPECT_TRUE(near(at(image, polar(c, k.hour_angle, 84)), HOUR_HAND));
        EXPECT_TRUE(near(at(image, polar(c, k.hour_angle, 100)), WHITE));   // past the hour hand's end
        EXPECT_TRUE(near(at(image, polar(c, k.minute_angle, 110)), MINUTE_HAND));
        EXPECT_TRUE(near(at(image, polar(c, k.minute_angle, 143)), MINUTE_HAND));
        EXPECT_TRUE(near(at(image, polar(c, k.minute_angle, 160)), WHITE));
        EXPECT_TRUE(near(at(image, polar(c, k.minute_angle + 180, 60)), WHITE));  // no hand behind the centre
        EXPECT_TRUE(near(at(image, c), drawings::INK));                            // centre dot on top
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
    EXPECT_TRUE(near(at(image, QPointF(200, 100 - 50)), MINUTE_HAND));    // both hands up
}

TEST(DrawingsClock, PainterStateIsLeftAsFound)
{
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
    drawings::paint_clock(p, QRectF(0, 0, 100, 100), 3, 15);
    EXPECT_EQ(p.pen(), pen);
    EXPECT_EQ(p.brush(), brush);
    EXPECT_EQ(p.font(), font);
    EXPECT_FALSE(p.renderHints().testFlag(QPainter::Antialiasing));
}
