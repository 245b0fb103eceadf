// The certificate's round seal, worn by seeded specks so that every
// certificate has its own, always the same, look.
#include "printing/certificate.h"

#include "core/base/places.h"
#include "core/base/prng.h"
#include "core/base/unicode.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPolygonF>

#include <cmath>
#include <numbers>

namespace ilvor::certificate {

namespace {

constexpr double DESIGN = 380.0;  // the stamp is laid out in a square of 380 units
constexpr int SPECKS = 1400;

QString ring_text()
{
    const QString star = QString(QChar(0x2605));
    return star + QLatin1Char(' ') + unicode::upper(places::APP_NAME) + QLatin1Char(' ') + star +
           QLatin1Char(' ') + unicode::upper(places::WEBSITE) + QLatin1Char(' ') + star +
           QStringLiteral(" CERTIFIED ");
}

void draw_centred_word(QPainter& p, const QString& text, double y, double px)
{
    const QFont font = detail::font(QStringLiteral("caps"), px, true);
    p.setFont(font);
    const double w = QFontMetricsF(font).horizontalAdvance(text);
    p.drawText(QPointF(-w / 2, y), text);
}

}  // namespace

QImage stamp_image(int year, const QString& seed, int size)
{
    if (size <= 0) return {};
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);

    QPainter p(&image);
    p.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    const double k = size / DESIGN;
    p.translate(size / 2.0, size / 2.0);
    p.scale(k, k);

    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(STAMP, 13));
    p.drawEllipse(QPointF(0, 0), 175, 175);
    p.setPen(QPen(STAMP, 4));
    p.drawEllipse(QPointF(0, 0), 155, 155);
    p.drawEllipse(QPointF(0, 0), 98, 98);

    p.setPen(STAMP);
    detail::text_on_circle(p, ring_text(), 124, detail::font(QStringLiteral("caps"), 27, true));

    for (const double dx : {-52.0, 0.0, 52.0}) {
        p.save();
        p.translate(dx, -50);
        QPolygonF star;
        for (int i = 0; i < 10; ++i) {
            const double radius = i % 2 == 0 ? 15 : 6.5;
            const double angle = -std::numbers::pi / 2 + i * std::numbers::pi / 5;
            star << QPointF(radius * std::cos(angle), radius * std::sin(angle));
        }
        p.setPen(Qt::NoPen);
        p.setBrush(STAMP);
        p.drawPolygon(star);
        p.restore();
    }

    p.setPen(STAMP);
    draw_centred_word(p, QStringLiteral("AWARDED"), 14, 40);
    draw_centred_word(p, QString::number(year), 62, 34);

    // Wear: specks that take away part of the ink and never add any.
    p.resetTransform();
    p.setCompositionMode(QPainter::CompositionMode_DestinationOut);
    p.setPen(Qt::NoPen);
    prng::Prng random(seed);
    for (int i = 0; i < SPECKS; ++i) {
        const int alpha = 90 + static_cast<int>(random.uniform_below(166));
        p.setBrush(QColor(0, 0, 0, alpha));
        const double r = (0.6 + 2.0 * random.uniform01()) * k;
        const double x = random.uniform01() * size;
        const double y = random.uniform01() * size;
        p.drawEllipse(QPointF(x, y), r, r);
    }
    p.end();
    return image;
}

}  // namespace ilvor::certificate
