// The clock face: painted for the screen and saved for paper.
#include "printing/drawings.h"

#include "printing/drawings_cache.h"

#include <QPen>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace ilvor::drawings {

using namespace detail;

namespace {

// The point at a distance from c, at an angle in degrees (-90 is straight up).
QPointF polar(const QPointF& c, double degrees, double distance)
{
    const double a = degrees * std::numbers::pi / 180.0;
    return {c.x() + distance * std::cos(a), c.y() + distance * std::sin(a)};
}

}  // namespace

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

QString clock_png(int hour, int minute)
{
    // paint_clock's numerals are a tenth of the face's side.
    static_assert(PRINTED_CLOCK_HEIGHT * 0.1 >= PRINTED_TEXT_PIXELS, "clock numerals print smaller than body text");
    const QString name = QStringLiteral("clock-%1-%2.png").arg(hour).arg(minute);
    return cached_drawing(name, 400, 400, [&](QPainter& p) {
        paint_clock(p, QRectF(0, 0, 400, 400), hour, minute);
    });
}

}  // namespace ilvor::drawings
