// The certificate's ornaments: background rosettes, the framed border with its
// rope, the stars and the stacked logo. None saves or restores the painter;
// each leaves the pen and brush it set last.
#include "printing/certificate.h"

#include "core/base/places.h"

#include <QPainter>
#include <QPolygonF>

#include <cmath>
#include <numbers>

namespace ilvor::certificate {

namespace {

constexpr double PI = std::numbers::pi;

// The rope's centre line and waves.
constexpr double ROPE_INSET = 122.0;
constexpr double ROPE_AMP = 30.0;
constexpr int ROPE_WAVES = 220;
constexpr int ROPE_STEPS = 6000;

}  // namespace

void detail::rosette(QPainter& p, double cx, double cy, double base, double amp, int lobes, int rings,
              const QColor& colour, double width)
{
    p.setPen(QPen(colour, width));
    p.setBrush(Qt::NoBrush);
    for (int k = 0; k < rings; ++k) {
        const double phase = k * PI / rings;
        QPolygonF ring;
        ring.reserve(721);
        for (int i = 0; i <= 720; ++i) {
            const double t = i / 720.0 * 2 * PI;
            const double rho = base + amp * std::sin(lobes * t + phase) + amp * 0.35 * std::sin(3 * lobes * t - phase);
            ring << QPointF(cx + rho * std::cos(t), cy + rho * std::sin(t));
        }
        p.drawPolyline(ring);
    }
}

std::pair<QPointF, QPointF> detail::perimeter_point(double inset, double s)
{
    const double w = W - 2 * inset;
    const double h = H - 2 * inset;
    const double perimeter = 2 * (w + h);
    s = std::fmod(s, perimeter);
    if (s < 0) s += perimeter;
    if (s >= perimeter) s = 0;  // a tiny negative s can round up to the perimeter itself
    if (s < w) return {QPointF(inset + s, inset), QPointF(0, -1)};
    s -= w;
    if (s < h) return {QPointF(W - inset, inset + s), QPointF(1, 0)};
    s -= h;
    if (s < w) return {QPointF(W - inset - s, H - inset), QPointF(0, 1)};
    s -= w;
    return {QPointF(inset, H - inset - s), QPointF(-1, 0)};
}

void detail::border(QPainter& p)
{
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(NAVY, 16));
    p.drawRect(QRectF(60, 60, W - 120, H - 120));

    const double total = 2 * ((W - 2 * ROPE_INSET) + (H - 2 * ROPE_INSET));
    const std::pair<QColor, double> strands[] = {{GOLD, 3.0}, {NAVY, 2.0}, {GOLD, 3.0}, {NAVY, 2.0}};
    for (int k = 0; k < 4; ++k) {
        p.setPen(QPen(strands[k].first, strands[k].second));
        QPolygonF strand;
        strand.reserve(ROPE_STEPS + 1);
        for (int i = 0; i <= ROPE_STEPS; ++i) {
            const auto [point, normal] = detail::perimeter_point(ROPE_INSET, total * i / ROPE_STEPS);
            const double off = ROPE_AMP * std::sin(2 * PI * ROPE_WAVES * i / ROPE_STEPS + k * PI / 2);
            strand << point + normal * off;
        }
        p.drawPolyline(strand);
    }

    p.setPen(QPen(GOLD, 6));
    p.drawRect(QRectF(176, 176, W - 352, H - 352));
    p.setPen(QPen(NAVY, 2.5));
    p.drawRect(QRectF(190, 190, W - 380, H - 380));

    const QPointF corners[] = {{ROPE_INSET, ROPE_INSET},
                               {W - ROPE_INSET, ROPE_INSET},
                               {ROPE_INSET, H - ROPE_INSET},
                               {W - ROPE_INSET, H - ROPE_INSET}};
    for (const QPointF& c : corners) {
        const QPolygonF diamond{
            {c.x(), c.y() - 62}, {c.x() + 62, c.y()}, {c.x(), c.y() + 62}, {c.x() - 62, c.y()}};
        p.setPen(QPen(GOLD, 6));
        p.setBrush(NAVY);
        p.drawPolygon(diamond);
        p.setBrush(GOLD);
        p.setPen(Qt::NoPen);
        p.drawEllipse(c, 16, 16);
    }
}

void detail::star(QPainter& p, double cx, double cy, double r)
{
    QPolygonF star;
    for (int i = 0; i < 10; ++i) {
        const double radius = i % 2 == 0 ? r : r * 0.45;
        const double angle = -PI / 2 + i * PI / 5;
        star << QPointF(cx + radius * std::cos(angle), cy + radius * std::sin(angle));
    }
    p.setPen(QPen(STAMP.darker(115), 4));
    p.setBrush(STAMP);
    p.drawPolygon(star);
}

void detail::logo(QPainter& p, double cx, double top, double height)
{
    const QImage picture(places::RESOURCES + QStringLiteral("/ilvor-prax-stacked.png"));
    if (picture.isNull() || picture.height() == 0) return;
    const double width = height * picture.width() / picture.height();
    p.drawImage(QRectF(cx - width / 2, top, width, height), picture);
}

}  // namespace ilvor::certificate
