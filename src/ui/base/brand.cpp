/*
 * Draws the logo, the window icon and the splash picture from SVG files through render, which
 * gives a square transparent image. An outlined logo is rendered with a margin as wide as its
 * ring, which white_border then fills; the splash picture uses such a logo. The icon waits: its
 * engine draws nothing until a picture or a size is asked of it, then takes images that all
 * engines of the process share.
 */
#include "ui/base/brand.h"
#include "core/base/places.h"

#include "ui/base/theme.h"

#include <QColor>
#include <QFont>
#include <QIconEngine>
#include <QLinearGradient>
#include <QPainter>
#include <QRectF>
#include <QSvgRenderer>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace ilvor::brand {

namespace detail {

QImage render(const QString& svg, int size, double inset)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds whatever was in memory, and the SVG need not cover all of it.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QSvgRenderer renderer(svg);  // an unreadable file draws nothing
    renderer.render(&painter, QRectF(inset, inset, size - 2 * inset, size - 2 * inset));
    painter.end();
    return image;
}

// Stamps 48 copies of the white shape, at 24 angles and two radii, then lays the picture over
// them. The half-radius copies close gaps that a thin stroke would leave inside the ring. The
// caller has to leave a margin of ring pixels, or the outline is cut.
QImage white_border(const QImage& image, double ring)
{
    // The picture's shape in white: every pixel keeps its alpha.
    QImage silhouette(image.size(), image.format());
    silhouette.fill(Qt::transparent);
    {
        QPainter painter(&silhouette);
        painter.drawImage(0, 0, image);
        // SourceIn keeps the white only as far as the alpha already there, so soft edges stay
        // soft.
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(silhouette.rect(), Qt::white);
    }

    QImage result(image.size(), image.format());
    result.fill(Qt::transparent);
    QPainter painter(&result);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);  // fractional offsets are interpolated
    for (int step = 0; step < 24; ++step) {
        const double angle = step * std::numbers::pi / 12;  // every 15 degrees, y pointing down
        for (const double r : {ring, ring / 2}) {
            painter.drawImage(QPointF(r * std::cos(angle), r * std::sin(angle)), silhouette);
        }
    }
    painter.drawImage(0, 0, image);
    painter.end();
    return result;
}

}  // namespace detail

QPixmap logo_pixmap(int size, bool outline)
{
    if (!outline) return QPixmap::fromImage(detail::render(size <= 28 ? MARK_SMALL : MARK, size));
    // At 150 pixels the ring is 5.25 wide and the mark 139.5 across; below about 43 pixels the
    // minimum of 1.5 takes over.
    const double ring = std::max(1.5, 0.035 * size);
    const QImage mark = detail::render(size <= 48 ? MARK_SMALL : MARK, size, ring);
    return QPixmap::fromImage(detail::white_border(mark, ring));
}

namespace {

// The window icon's pictures, drawn once per process when first needed.
const std::vector<QImage>& icon_images()
{
    static const std::vector<QImage> images = [] {
        std::vector<QImage> drawn;
        for (const int size : {16, 24, 32, 48, 64, 128, 256})
            drawn.push_back(detail::render(size <= 32 ? LOGO_SMALL : LOGO, size));
        return drawn;
    }();
    return images;
}

// The window icon, its pictures drawn only when a picture of it is asked for:
// a window system that never shows the icon costs no drawing at start-up.
// Once drawn it answers as the icon of those pictures does.
class IconEngine : public QIconEngine {
public:
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override
    {
        // A 16 by 16 rect at ratio 1.5 asks for 24 by 24 pixels, so that the picture stays sharp
        // on a dense screen.
        const qreal ratio = painter->device() ? painter->device()->devicePixelRatio() : 1.0;
        painter->drawPixmap(rect, pixmap(rect.size() * ratio, mode, state));
    }
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return _icon().actualSize(size, mode, state);
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        // The size already counts device pixels; a ratio other than 1.0 would multiply it twice.
        return _icon().pixmap(size, 1.0, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override
    {
        return _icon().availableSizes(mode, state);
    }
    // A clone starts with an empty icon but renders no SVG anew, as icon_images keeps the images.
    QIconEngine* clone() const override { return new IconEngine; }
    // Answered without _icon, so that the question alone draws nothing.
    bool isNull() override { return false; }

private:
    const QIcon& _icon()
    {
        if (made_.isNull())
            for (const QImage& image : icon_images()) made_.addPixmap(QPixmap::fromImage(image));
        return made_;
    }

    QIcon made_;
};

}  // namespace

QIcon app_icon()
{
    return QIcon(new IconEngine);
}

QPixmap splash_pixmap()
{
    QPixmap pixmap(640, 320);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);

    QLinearGradient background(0, 0, 640, 320);
    background.setColorAt(0, QColor(QStringLiteral("#6D28D9")));
    background.setColorAt(1, QColor(theme::PRIMARY_DARK));
    // Covers every pixel, which a new pixmap needs because its contents are undefined.
    painter.fillRect(pixmap.rect(), background);

    painter.drawPixmap(40, 80, logo_pixmap(150, true));

    painter.setPen(Qt::white);
    painter.setFont(QFont(QStringLiteral("Segoe UI"), 38, QFont::Bold));
    // A point places the text's baseline, while the rectangle given for the tagline places its top
    // and wraps it at 400 pixels.
    painter.drawText(QPointF(220, 150), places::APP_NAME);

    painter.setPen(QColor(QStringLiteral("#DDD6FE")));
    painter.setFont(QFont(QStringLiteral("Segoe UI"), 14, QFont::DemiBold));
    painter.drawText(QRectF(222, 168, 400, 60), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, places::TAGLINE);

    painter.setPen(QColor(255, 255, 255, 170));
    painter.setFont(QFont(QStringLiteral("Segoe UI"), 10, QFont::Normal));
    painter.drawText(QPointF(222, 280), QStringLiteral("Loading..."));

    painter.end();
    return pixmap;
}

}  // namespace ilvor::brand
