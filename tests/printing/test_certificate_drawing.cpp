// The certificate's ornaments and its seeded stamp.
#include "printing/certificate.h"

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

#include <cmath>
#include "support/qt_printers.h"

using namespace ilvor::certificate;

namespace {

bool near(const QPointF& a, const QPointF& b)
{
    return std::abs(a.x() - b.x()) < 1e-9 && std::abs(a.y() - b.y()) < 1e-9;
}

}  // namespace

TEST(CertificateOrnaments, PerimeterPointWalksClockwiseFromTheTopLeftCorner)
{
    const double w = W - 244, h = H - 244, perimeter = 2 * (w + h);
    ASSERT_EQ(perimeter, 9164);
    struct Case {
        double s;
        QPointF point, normal;
    };
    const Case cases[] = {
        {0, {122, 122}, {0, -1}},
        {100, {222, 122}, {0, -1}},
        {w, {W - 122, 122}, {1, 0}},  // a corner belongs to the edge that starts there
        {w + 10, {W - 122, 132}, {1, 0}},
        {w + h, {W - 122, H - 122}, {0, 1}},
        {w + h + 10, {W - 132, H - 122}, {0, 1}},
        {2 * w + h, {122, H - 122}, {-1, 0}},
        {perimeter, {122, 122}, {0, -1}},
        {perimeter + 100, {222, 122}, {0, -1}},
        {-1, {122, 123}, {-1, 0}},
    };
    for (const Case& c : cases) {
        const auto [point, normal] = detail::perimeter_point(122, c.s);
        EXPECT_TRUE(near(point, c.point)) << c.s << ": " << point.x() << "," << point.y();
        EXPECT_TRUE(near(normal, c.normal)) << c.s;
    }
}

TEST(CertificateOrnaments, StarIsFilledWithItsTopPointUpAndLeavesItsPenAndBrush)
{
    QImage image(200, 200, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter p(&image);
    detail::star(p, 100, 100, 44);
    EXPECT_EQ(p.brush().color(), STAMP);
    EXPECT_EQ(p.pen().color(), STAMP.darker(115));
    EXPECT_EQ(p.pen().widthF(), 4);
    p.end();
    EXPECT_EQ(image.pixelColor(100, 100), STAMP);   // filled centre
    EXPECT_EQ(image.pixelColor(100, 62), STAMP);    // inside the top point
    EXPECT_EQ(image.pixelColor(100, 50), Qt::white);  // above the top point and its pen
    EXPECT_EQ(image.pixelColor(100, 130), Qt::white);  // the notch between the two lower points
}

TEST(CertificateOrnaments, RosetteStaysWithinItsBandAroundTheCentre)
{
    // A ring of amplitude 0 is a circle; any ring keeps within base +- 1.35 x amp.
    QImage image(400, 400, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, false);
    detail::rosette(p, 200, 200, 120, 20, 6, 4, Qt::black, 1);
    p.end();
    int inked = 0;
    for (int y = 0; y < 400; ++y)
        for (int x = 0; x < 400; ++x) {
            if (image.pixelColor(x, y) == QColor(Qt::white)) continue;
            ++inked;
            const double r = std::hypot(x + 0.5 - 200, y + 0.5 - 200);
            EXPECT_GE(r, 120 - 27 - 2);
            EXPECT_LE(r, 120 + 27 + 2);
        }
    EXPECT_GT(inked, 1000);
}

TEST(CertificateStamp, SameSeedSamePictureOtherSeedOtherWear)
{
    const QImage a = stamp_image(2025, QStringLiteral("ILV-2025-00042"));
    EXPECT_EQ(a.size(), QSize(760, 760));
    EXPECT_EQ(a.format(), QImage::Format_ARGB32_Premultiplied);
    EXPECT_EQ(a, stamp_image(2025, QStringLiteral("ILV-2025-00042")));
    EXPECT_NE(a, stamp_image(2025, QStringLiteral("ILV-2025-00043")));
    EXPECT_EQ(stamp_image(2025, QString()), stamp_image(2025, QString()));
    EXPECT_NE(a, stamp_image(2026, QStringLiteral("ILV-2025-00042")));
    EXPECT_TRUE(stamp_image(2025, QStringLiteral("x"), 0).isNull());
}

TEST(CertificateStamp, InkIsStampGoldInsideTheRingAndNothingOutside)
{
    const QImage stamp = stamp_image(2025, QStringLiteral("Amy"));
    const double centre = 380.0;  // pixels; one design unit is two pixels
    int ink = 0, worn = 0;
    for (int y = 0; y < 760; ++y)
        for (int x = 0; x < 760; ++x) {
            const QColor c = stamp.pixelColor(x, y);
            const double r = std::hypot(x + 0.5 - centre, y + 0.5 - centre);
            if (r > 2 * 181.5 + 1) {
                EXPECT_EQ(c.alpha(), 0) << x << "," << y;
                continue;
            }
            if (c.alpha() == 0) continue;
            ++ink;
            if (c.alpha() < 250) ++worn;
            // Every inked pixel is STAMP with some alpha (premultiplied rounding aside).
            const double tolerance = 2 + 255.0 / c.alpha();
            ASSERT_NEAR(c.red(), STAMP.red(), tolerance) << x << "," << y;
            ASSERT_NEAR(c.green(), STAMP.green(), tolerance) << x << "," << y;
            ASSERT_NEAR(c.blue(), STAMP.blue(), tolerance) << x << "," << y;
        }
    EXPECT_GT(ink, 20000);
    EXPECT_GT(worn, 1000);  // the specks wear the ink
    // The outer ring's stroke is 26 pixels wide around radius 350 pixels: solid where no speck fell.
    int solid_on_ring = 0;
    for (int x = 380 + 340; x <= 380 + 360; ++x) solid_on_ring += stamp.pixelColor(x, 380).alpha() == 255;
    EXPECT_GT(solid_on_ring, 10);
}
