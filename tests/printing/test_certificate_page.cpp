// The whole certificate page: its size at any width, its fit into other
// shapes, the places and colours the design fixes, and the optional lines.
#include "core/base/clock.h"
#include "printing/certificate.h"

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>
#include "support/qt_printers.h"

using namespace ilvor;
using namespace ilvor::certificate;

namespace {

CertificateInfo amy(double score = 9, QString number = QStringLiteral("ILV-2025-00042"))
{
    return CertificateInfo{QStringLiteral("Amy"),        QStringLiteral("Fractions"), 3,
                           QStringLiteral("Maths"),      score,
                           10,                           QStringLiteral("2025-03-05T10:00:00+00:00"),
                           std::move(number)};
}

// Whether any pixel of the rectangle (design units at full width) is close to colour.
bool has_colour(const QImage& image, const QRect& area, const QColor& colour, int tolerance = 40)
{
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (std::abs(c.red() - colour.red()) + std::abs(c.green() - colour.green()) +
                    std::abs(c.blue() - colour.blue()) <=
                tolerance)
                return true;
        }
    return false;
}

bool is_blank(const QImage& image, const QRect& area, const QColor& background)
{
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (image.pixelColor(x, y) != background) return false;
    return true;
}

const QImage& full_page()
{
    static const QImage page = certificate_image(amy(), int(W));
    return page;
}

}  // namespace

TEST(CertificatePage, PictureSizesFollowTheWidth)
{
    // The self-test's record: no date, no number.
    const CertificateInfo self_test{QStringLiteral("Test"), QStringLiteral("Paper"), 1, QStringLiteral("Maths"), 1, 1};
    const QImage small = certificate_image(self_test, 400);
    ASSERT_FALSE(small.isNull());
    EXPECT_EQ(small.size(), QSize(400, 282));
    EXPECT_EQ(small.format(), QImage::Format_ARGB32_Premultiplied);
    EXPECT_EQ(certificate_image(self_test).size(), QSize(1400, 989));
    EXPECT_EQ(certificate_image(self_test, 1000).size(), QSize(1000, 707));
    EXPECT_TRUE(certificate_image(self_test, 1).isNull());  // no pixel row at all
    EXPECT_TRUE(certificate_image(self_test, 0).isNull());
}

TEST(CertificatePage, FixedColoursAtTheirPlaces)
{
    const QImage& page = full_page();
    ASSERT_EQ(page.size(), QSize(2970, 2100));
    EXPECT_EQ(page.pixelColor(300, 400), CREAM);                 // background inside the frames
    EXPECT_EQ(page.pixelColor(60, 1000), NAVY);                  // outer frame, left side
    EXPECT_EQ(page.pixelColor(1500, 2040), NAVY);                // outer frame, bottom
    EXPECT_EQ(page.pixelColor(176, 1000), GOLD);                 // gold frame
    EXPECT_EQ(page.pixelColor(122, 122), GOLD);                  // corner dot
    EXPECT_EQ(page.pixelColor(122 + 40, 122), NAVY);             // corner diamond
    EXPECT_EQ(page.pixelColor(800, 1040), GOLD);                 // the rule under the name
    EXPECT_EQ(page.pixelColor(1375, 1462), STAMP);               // the three stars
    EXPECT_EQ(page.pixelColor(1485, 1462), STAMP);
    EXPECT_EQ(page.pixelColor(1595, 1462), STAMP);
    EXPECT_EQ(page.pixelColor(600, 1755), NAVY);                 // the date's line
    EXPECT_EQ(page.pixelColor(2500, 1755), NAVY);                // the signature's line
    EXPECT_TRUE(has_colour(page, QRect(1200, 250, 570, 300), QColor(0x6D, 0x28, 0xD9)));  // the logo's book
    EXPECT_TRUE(has_colour(page, QRect(600, 620, 1800, 110), NAVY, 10));                  // the title
    EXPECT_TRUE(has_colour(page, QRect(1200, 880, 600, 120), INK, 10));                   // the name
    EXPECT_TRUE(has_colour(page, QRect(1000, 1510, 1000, 46), GOLD, 10));                 // the honour
    EXPECT_TRUE(has_colour(page, QRect(450, 1830, 500, 30), GREY, 20));                   // the number
    EXPECT_TRUE(has_colour(page, QRect(1340, 1640, 290, 260), STAMP, 60));                // the stamp, 0.9 opaque
}

TEST(CertificatePage, HonourAndNumberLinesOnlyWhenThereIsText)
{
    const QImage plain = certificate_image(amy(7, QString()), int(W));  // 70 %: no honour
    EXPECT_FALSE(has_colour(plain, QRect(1000, 1510, 1000, 46), GOLD, 10));  // only the faint rosette there
    EXPECT_EQ(plain.pixelColor(1485, 1462), STAMP);                     // the stars all the same
    EXPECT_TRUE(is_blank(plain, QRect(450, 1830, 500, 30), CREAM));
    // A certificate without a number seeds its stamp with the child's name.
    EXPECT_NE(plain.copy(1300, 1590, 370, 370), full_page().copy(1300, 1590, 370, 370));
    EXPECT_EQ(plain.copy(1300, 1590, 370, 370), certificate_image(amy(7, QString()), int(W)).copy(1300, 1590, 370, 370));
}

TEST(CertificatePage, ALongNameShrinksToItsWidth)
{
    CertificateInfo info = amy();
    info.student_name = QStringLiteral("Maximiliana Alexandrina Konstantinopoulou-Worthington");
    const QImage page = certificate_image(info, int(W));
    EXPECT_TRUE(has_colour(page, QRect(700, 880, 1570, 120), INK, 10));
    // Nothing of the name lies beyond 950 units either side of the centre line.
    EXPECT_FALSE(has_colour(page, QRect(300, 840, 1485 - 975 - 300, 190), INK, 10));
    EXPECT_FALSE(has_colour(page, QRect(1485 + 975, 840, 2700 - 1485 - 975, 190), INK, 10));
    // Nor beyond the ends of the rule under it (760 to 2210), for a name too long
    // for the rule at full size and for a much longer one.
    for (const char* name : {"Alexandrina Konstantinopoulou", "Maximiliana Alexandrina Konstantinopoulou-Worthington"}) {
        info.student_name = QString::fromUtf8(name);
        const QImage shrunk = certificate_image(info, int(W));
        EXPECT_TRUE(has_colour(shrunk, QRect(900, 880, 1170, 120), INK, 10)) << name;
        EXPECT_FALSE(has_colour(shrunk, QRect(300, 840, 760 - 300, 190), INK, 10)) << name;
        EXPECT_FALSE(has_colour(shrunk, QRect(2210, 840, 2700 - 2210, 190), INK, 10)) << name;
    }
}

TEST(CertificatePage, ANameAtItsLongestTooWideForTheRuleRunsOnOverALineAboveIt)
{
    // The highest row between the line above the name and the rule that holds the name's ink.
    const auto top = [](const QImage& page) {
        for (int y = 850; y < 1036; ++y)
            if (has_colour(page, QRect(760, y, 2210 - 760, 1), INK, 10)) return y;
        return 1036;
    };
    CertificateInfo info = amy();
    info.student_name = QStringLiteral("MAXIMILIANA ALEXANDRINA KONSTANTINOPOULO");  // 40 letters, the most a name has
    const QImage page = certificate_image(info, int(W));
    // At the smallest size one line reaches no higher than about 962: a second
    // stands above it.
    EXPECT_LT(top(page), 940);
    // The lower line on the name's own baseline: nothing of it reaches down to the rule.
    EXPECT_FALSE(has_colour(page, QRect(760, 1015, 2210 - 760, 20), INK, 10));
    EXPECT_FALSE(has_colour(page, QRect(300, 760, 760 - 300, 280), INK, 10));
    EXPECT_FALSE(has_colour(page, QRect(2210, 760, 2700 - 2210, 280), INK, 10));
}

TEST(CertificatePage, FitsOtherShapesCentredAndLeavesThePainterAsGiven)
{
    QImage wide(800, 400, QImage::Format_ARGB32_Premultiplied);
    wide.fill(Qt::white);
    QPainter p(&wide);
    p.translate(3, 4);
    p.setPen(QPen(Qt::red, 7));
    p.setFont(QFont(QStringLiteral("serif"), 11));
    p.setOpacity(0.5);
    const QTransform transform = p.transform();
    paint_certificate(p, QRectF(-3, -4, 800, 400), amy());
    EXPECT_EQ(p.transform(), transform);
    EXPECT_EQ(p.pen(), QPen(Qt::red, 7));
    EXPECT_EQ(p.font(), QFont(QStringLiteral("serif"), 11));
    EXPECT_EQ(p.opacity(), 0.5);
    p.end();

    // Full height; the design is 400 x 2970 / 2100 = 565.7 wide, so strips of 117 px stay white.
    EXPECT_TRUE(is_blank(wide, QRect(0, 0, 116, 400), Qt::white));
    EXPECT_TRUE(is_blank(wide, QRect(684, 0, 116, 400), Qt::white));
    EXPECT_NE(wide.pixelColor(130, 200), QColor(Qt::white));
    EXPECT_NE(wide.pixelColor(400, 2), QColor(Qt::white));
}

TEST(CertificatePage, UndatedCertificateShowsTodayAndThisYearsStamp)
{
    const clock::FixedClock now(QDateTime(QDate(2031, 6, 1), QTime(12, 0), Qt::UTC));
    CertificateInfo undated = amy();
    undated.date.reset();
    CertificateInfo dated = amy();
    dated.date = QStringLiteral("2031-06-01");
    // Same date text and stamp year, so the very same picture.
    EXPECT_EQ(certificate_image(undated, 600), certificate_image(dated, 600));
    dated.date = QStringLiteral("2030-06-01");
    EXPECT_NE(certificate_image(undated, 600), certificate_image(dated, 600));
}

TEST(CertificatePage, ALongTitleRunsOnOverTwoLinesWithinItsWidthBetweenTheLinesAroundIt)
{
    CertificateInfo info = amy();
    info.paper_title = QStringLiteral("Revision of everything in the year's work on fractions and decimals ").repeated(6);
    const QImage page = certificate_image(info, int(W));
    // Both lines, at the smallest size of the certificate's words, between
    // the line above ("has successfully completed the test", to 1132) and
    // the grade's line under it (from 1259), and within the title's width.
    EXPECT_TRUE(has_colour(page, QRect(435, 1160, 2100, 30), NAVY, 10));
    EXPECT_TRUE(has_colour(page, QRect(435, 1215, 2100, 30), NAVY, 10));
    EXPECT_FALSE(has_colour(page, QRect(300, 1060, W - 600, 80), NAVY, 10));
    EXPECT_FALSE(has_colour(page, QRect(300, 1259, W - 600, 40), NAVY, 10));
    EXPECT_FALSE(has_colour(page, QRect(300, 1130, 1485 - 1050 - 300 - 5, 130), NAVY, 10));
    EXPECT_FALSE(has_colour(page, QRect(1485 + 1050 + 5, 1130, 150, 130), NAVY, 10));
}
