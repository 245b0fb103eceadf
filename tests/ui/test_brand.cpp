// The brand pictures: which drawing each size uses, the white outline, the
// window icon and the splash picture.
#include "ui/base/brand.h"
#include "ui/base/theme.h"

#include <QColor>
#include <QFile>
#include <QIcon>
#include <QPainter>
#include <QRect>
#include <QSvgRenderer>
#include <gtest/gtest.h>
#include "support/qt_printers.h"

using namespace ilvor;

namespace {

QImage argb(const QImage& image)
{
    return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// The smallest rectangle holding every pixel that is not fully transparent.
QRect painted_area(const QImage& image)
{
    QRect area;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) > 0) area |= QRect(x, y, 1, 1);
    return area;
}

bool fully_transparent(const QImage& image)
{
    return painted_area(image).isNull();
}

}  // namespace

TEST(Brand, PictureFilesAreValidSvgAndDrawSomething)
{
    for (const QString& file : {brand::MARK, brand::MARK_SMALL, brand::LOGO, brand::LOGO_SMALL}) {
        SCOPED_TRACE(file.toStdString());
        ASSERT_TRUE(QFile::exists(file));
        EXPECT_TRUE(QSvgRenderer(file).isValid());
        const QImage image = brand::detail::render(file, 64);
        EXPECT_EQ(image.format(), QImage::Format_ARGB32_Premultiplied);
        EXPECT_FALSE(fully_transparent(image));
    }
    // The plain mark is for light backgrounds, so its corners stay see-through.
    EXPECT_EQ(qAlpha(brand::detail::render(brand::MARK, 64).pixel(0, 0)), 0);
}

TEST(Brand, RenderLeavesTheInsetEmptyAndMissingFilesTransparent)
{
    const QImage tile = brand::detail::render(brand::LOGO, 100, 10);
    const QRect area = painted_area(tile);
    EXPECT_TRUE(QRect(10, 10, 80, 80).contains(area)) << area.x() << "," << area.y() << " " << area.width();
    EXPECT_TRUE(area.contains(QRect(14, 14, 72, 72)));  // the tile fills almost all the rest

    const QImage missing = brand::detail::render(QStringLiteral("/no/such/picture.svg"), 48);
    EXPECT_EQ(missing.size(), QSize(48, 48));
    EXPECT_TRUE(fully_transparent(missing));
}

TEST(Brand, LogoPicksTheDrawingAndRingBySizeAndOutline)
{
    struct Case {
        int size;
        bool outline;
        const QString& picture;
        const QString& other;
        double ring;  // 0: no outline
    };
    const Case cases[] = {
        {28, false, brand::MARK_SMALL, brand::MARK, 0},
        {29, false, brand::MARK, brand::MARK_SMALL, 0},
        {120, false, brand::MARK, brand::MARK_SMALL, 0},
        {42, true, brand::MARK_SMALL, brand::MARK, 1.5},  // 42 x 0.035 = 1.47 is below the least ring
        {48, true, brand::MARK_SMALL, brand::MARK, 48 * 0.035},
        {49, true, brand::MARK, brand::MARK_SMALL, 49 * 0.035},
        {100, true, brand::MARK, brand::MARK_SMALL, 3.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.size << (c.outline ? " outlined" : " plain"));
        const QImage logo = argb(brand::logo_pixmap(c.size, c.outline).toImage());
        ASSERT_EQ(logo.size(), QSize(c.size, c.size));
        auto drawn = [&](const QString& picture) {
            if (!c.outline) return brand::detail::render(picture, c.size);
            return brand::detail::white_border(brand::detail::render(picture, c.size, c.ring), c.ring);
        };
        EXPECT_TRUE(logo == drawn(c.picture));
        EXPECT_FALSE(logo == drawn(c.other));
    }
}

TEST(Brand, OutlineRingsTheMarkInWhiteInsideTheSquare)
{
    const double ring = 150 * 0.035;
    const QImage mark = brand::detail::render(brand::MARK, 150, ring);
    const QImage outlined = argb(brand::logo_pixmap(150, true).toImage());
    ASSERT_EQ(outlined.size(), QSize(150, 150));

    int ring_pixels = 0;
    for (int y = 0; y < 150; ++y) {
        for (int x = 0; x < 150; ++x) {
            if (qAlpha(mark.pixel(x, y)) != 0 || qAlpha(outlined.pixel(x, y)) != 255) continue;
            ++ring_pixels;  // a solid pixel only the outline put there: it must be white
            EXPECT_EQ(QColor(outlined.pixel(x, y)), QColor(Qt::white)) << x << "," << y;
        }
    }
    EXPECT_GT(ring_pixels, 150);
    // The mark itself is drawn on top of its outline.
    EXPECT_EQ(outlined.pixel(75, 110), mark.pixel(75, 110));
    EXPECT_NE(QColor(mark.pixel(75, 110)), QColor(Qt::white));
}

TEST(Brand, TransparentPictureGetsNoOutline)
{
    QImage empty(40, 40, QImage::Format_ARGB32_Premultiplied);
    empty.fill(Qt::transparent);
    EXPECT_TRUE(fully_transparent(brand::detail::white_border(empty, 3)));
}

TEST(Brand, IconHoldsSevenSizesWithTheSmallDrawingUpTo32)
{
    const QIcon icon = brand::app_icon();
    const QList<QSize> expected = {QSize(16, 16),   QSize(24, 24),   QSize(32, 32),  QSize(48, 48),
                                   QSize(64, 64),   QSize(128, 128), QSize(256, 256)};
    EXPECT_EQ(icon.availableSizes(), expected);

    struct Case {
        int size;
        const QString& picture;
        const QString& other;
    };
    for (const Case& c : {Case{32, brand::LOGO_SMALL, brand::LOGO}, Case{48, brand::LOGO, brand::LOGO_SMALL}}) {
        SCOPED_TRACE(c.size);
        const QImage picture = argb(icon.pixmap(QSize(c.size, c.size)).toImage());
        EXPECT_TRUE(picture == brand::detail::render(c.picture, c.size));
        EXPECT_FALSE(picture == brand::detail::render(c.other, c.size));
    }
}

// The icon draws its pictures only when asked, once per process; every icon it
// gives, and every copy of one, answers at any size and in any mode as an icon
// holding the seven pictures does, and paints as one.
TEST(Brand, IconAnswersAsAnIconOfItsSevenPictures)
{
    QIcon pictures;
    for (const int size : {16, 24, 32, 48, 64, 128, 256})
        pictures.addPixmap(QPixmap::fromImage(brand::detail::render(size <= 32 ? brand::LOGO_SMALL : brand::LOGO, size)));
    const QIcon first = brand::app_icon();
    const QIcon again = brand::app_icon();
    const QIcon copy = first;
    for (const QIcon& icon : {first, again, copy}) {
        EXPECT_FALSE(icon.isNull());
        for (const QIcon::Mode mode : {QIcon::Normal, QIcon::Disabled})
            for (const int size : {16, 40, 256, 300}) {
                SCOPED_TRACE(::testing::Message() << "mode " << mode << ", size " << size);
                EXPECT_EQ(icon.actualSize(QSize(size, size), mode), pictures.actualSize(QSize(size, size), mode));
                EXPECT_TRUE(argb(icon.pixmap(QSize(size, size), mode).toImage())
                            == argb(pictures.pixmap(QSize(size, size), mode).toImage()));
            }
        const auto painted = [](const QIcon& drawn) {
            QImage image(60, 50, QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::transparent);
            QPainter painter(&image);
            drawn.paint(&painter, QRect(5, 5, 40, 40));
            return image;
        };
        EXPECT_TRUE(painted(icon) == painted(pictures));
    }
}

TEST(Brand, SplashIsCoveredByItsGradientWithLogoAndTexts)
{
    const QImage splash = argb(brand::splash_pixmap().toImage());
    ASSERT_EQ(splash.size(), QSize(640, 320));
    for (int y = 0; y < 320; ++y)
        for (int x = 0; x < 640; ++x) ASSERT_EQ(qAlpha(splash.pixel(x, y)), 255) << x << "," << y;

    auto near = [](QColor a, QColor b) {
        return std::abs(a.red() - b.red()) <= 4 && std::abs(a.green() - b.green()) <= 4 &&
               std::abs(a.blue() - b.blue()) <= 4;
    };
    EXPECT_TRUE(near(splash.pixel(0, 0), QColor(QStringLiteral("#6D28D9"))));
    EXPECT_TRUE(near(splash.pixel(639, 319), QColor(theme::PRIMARY_DARK)));

    // Counts the pixels of a region that are close to the colour.
    auto count = [&](QRect region, QColor colour) {
        int n = 0;
        for (int y = region.top(); y <= region.bottom(); ++y)
            for (int x = region.left(); x <= region.right(); ++x) n += near(splash.pixel(x, y), colour);
        return n;
    };
    EXPECT_GT(count(QRect(40, 80, 150, 150), Qt::white), 100);              // the outlined logo
    EXPECT_GT(count(QRect(40, 80, 150, 150), QColor(theme::ACCENT)), 100);  // its star
    EXPECT_GT(count(QRect(220, 100, 400, 55), Qt::white), 200);             // the program's name
    EXPECT_EQ(count(QRect(220, 20, 400, 50), Qt::white), 0);                // nothing above it
    EXPECT_GT(count(QRect(222, 168, 400, 60), QColor(QStringLiteral("#DDD6FE"))), 50);  // the tagline
    // "Loading..." in white at alpha 170 over the gradient: lighter than the background there.
    const QRect loading(222, 266, 120, 18);
    int light = 0;
    for (int y = loading.top(); y <= loading.bottom(); ++y)
        for (int x = loading.left(); x <= loading.right(); ++x) light += QColor(splash.pixel(x, y)).lightness() > 160;
    EXPECT_GT(light, 20);
}
