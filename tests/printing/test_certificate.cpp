// The certificate's record (percent, honour, date, number) and its lettering.
#include "core/base/clock.h"
#include "printing/certificate.h"
#include "support/time_zone.h"

#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <tuple>
#include <vector>
#include "support/qt_printers.h"

using namespace ilvor;
using namespace ilvor::certificate;

namespace {

// Only the marks and the date vary between the tests here, so the name, paper, grade and subject
// are fixed. The number is not given and keeps its default, and a record made without a date holds
// none, which makes date_text() turn to the clock.
CertificateInfo record(double score, double max_score, std::optional<QString> date = std::nullopt)
{
    return CertificateInfo{QStringLiteral("Amy"), QStringLiteral("Fractions"), 3, QStringLiteral("Maths"),
                           score, max_score, std::move(date)};
}

}  // namespace

// Honours follow the rounded percent, not the raw marks: 31.9 of 40 is 79.75, becomes 80 and earns
// Merit, while 31 of 40 is 77.5, becomes 78 and earns nothing. A maximum of 0 has to give 0
// percent instead of a division by zero, and marks above the maximum are not capped, so 21 of 20
// stays 105.
TEST(CertificateRecord, PercentRoundsHalfToEvenAndGivesTheHonour)
{
    struct Case {
        double score, max;
        int percent;
        const char* honour;
    };
    // The 82.5 row tells half-to-even from the usual half-up, which would give 83. The two long
    // fractions guard against noise from adding marks: 17.899999999999995 of 20 comes to just
    // under 89.5, and rounding it directly would give 89 and lose the Distinction.
    const Case cases[] = {
        {0, 0, 0, ""},
        {5, 0, 0, ""},
        {18, 20, 90, "with Distinction"},
        {20, 20, 100, "with Highest Distinction"},
        {21, 20, 105, "with Highest Distinction"},
        {33, 40, 82, "with Merit"},   // 82.5 goes to the even 82
        {35, 40, 88, "with Merit"},   // 87.5 goes to the even 88
        {31.9, 40, 80, "with Merit"}, // 79.75 rounds up into the honours
        {31, 40, 78, ""},
        {99.5, 100, 100, "with Highest Distinction"},  // 99.5 goes to the even 100
        // 17.9 of 20 summed from different marks: 89.5 either way, to the even 90.
        {17.899999999999995, 20, 90, "with Distinction"},
        {17.900000000000006, 20, 90, "with Distinction"},
    };
    for (const Case& c : cases) {
        const CertificateInfo info = record(c.score, c.max);
        EXPECT_EQ(info.percent(), c.percent) << c.score << " of " << c.max;
        EXPECT_EQ(info.honour(), QString::fromUtf8(c.honour)) << c.score << " of " << c.max;
    }
}

// A date that can be read keeps the day written in it and is not converted to local time. One that
// cannot be read, the empty text included, falls back to the clock's today.
TEST(CertificateRecord, DateTextShowsTheDateAsWrittenWhateverTheTimeZone)
{
    // The optional lets this clock end midway through the test, so that a second one with another
    // time can take over.
    std::optional<clock::FixedClock> now;
    // Kiritimati is 14 hours ahead of UTC, so 08:00 is 22:00 there. Los Angeles is 7 hours behind
    // in July, so it is 01:00 there. The fallback rows can therefore expect one date for both
    // zones.
    now.emplace(QDateTime(QDate(2026, 7, 9), QTime(8, 0), Qt::UTC));  // 9 July in both zones below
    struct Case {
        const char* date;
        const char* text;
    };
    // The 23:30 UTC rows catch a conversion to local time: in Kiritimati that moment is already
    // 13:30 on 6 March. The rows with trailing words or slashes check that the whole text must be
    // a date, not just its beginning.
    const Case cases[] = {
        {"2025-03-05T23:30:00+00:00", "5 March 2025"},
        {"2025-03-05T23:30:00Z", "5 March 2025"},
        {"2025-03-05T23:30:00.123456+00:00", "5 March 2025"},
        {"2024-11-21T01:00:00-08:00", "21 November 2024"},
        {"2025-12-01", "1 December 2025"},
        {"2025-12-01T10:15", "1 December 2025"},
        {"2025-03-09T02:30:00", "9 March 2025"},  // an hour that Los Angeles skips
        {"2025-03-09T02:30", "9 March 2025"},
        {"yesterday", "9 July 2026"},
        {"2025-03-05T25:00:00", "9 July 2026"},  // no such hour
        {"2025-03-05 and more", "9 July 2026"},
        {"2025/03/05", "9 July 2026"},
        {"", "9 July 2026"},
    };
    for (const char* zone : {"Pacific/Kiritimati", "America/Los_Angeles"}) {
        // Set anew for each pass, so that the zone lasts for one round of the cases and ends
        // before the next zone is set.
        const ilvor::testing::ScopedTimeZone tz(zone);
        for (const Case& c : cases)
            EXPECT_EQ(record(1, 1, QString::fromUtf8(c.date)).date_text(), QString::fromUtf8(c.text))
                << c.date << " in " << zone;
    }
    // The first clock goes before the second is made, so the two never overlap.
    now.reset();
    now.emplace(QDateTime(QDate(2026, 7, 9), QTime(11, 0), Qt::UTC));
    // Today, unlike a written date, is taken in local time: 11:00 UTC on 9 July is 01:00 on 10
    // July here.
    const ilvor::testing::ScopedTimeZone tz("Pacific/Kiritimati");  // 14 hours ahead: already 10 July there
    EXPECT_EQ(record(1, 1).date_text(), QStringLiteral("10 July 2026"));
}

// Marks carry no needless ".0" and never turn to an exponent. The two long values need more than
// six significant digits, at which 1234567 would come out as 1.23457e+06 and 12345.75 as 12345.8.
TEST(CertificateRecord, FmtWritesMarksWhole)
{
    EXPECT_EQ(detail::fmt(2.0), QStringLiteral("2"));
    EXPECT_EQ(detail::fmt(7.25), QStringLiteral("7.25"));
    EXPECT_EQ(detail::fmt(12.5), QStringLiteral("12.5"));
    EXPECT_EQ(detail::fmt(1234567), QStringLiteral("1234567"));
    EXPECT_EQ(detail::fmt(12345.75), QStringLiteral("12345.75"));
}

// The number is made of the year of the certificate's date and the id, padded with zeros to five
// digits: 42 in 2025 gives ILV-2025-00042. A longer id is kept whole, as 123456 shows.
TEST(CertificateRecord, CertificateForFillsTheRecordAndNumbersIt)
{
    paper::Paper paper;
    paper.title = QStringLiteral("Fractions & decimals");
    paper.grade = 4;
    paper.subject = QStringLiteral("mathematics");

    const CertificateInfo info =
        certificate_for(QStringLiteral("Amy"), paper, 17.5, 20, QStringLiteral("2025-03-05T23:30:00+00:00"), 42);
    EXPECT_EQ(info.student_name, QStringLiteral("Amy"));
    EXPECT_EQ(info.paper_title, paper.title);
    EXPECT_EQ(info.grade, 4);
    // Compared with what the paper itself answers, since the record holds the subject's display
    // name and not necessarily the text stored in paper.subject.
    EXPECT_EQ(info.subject_name, paper.subject_name());
    EXPECT_EQ(info.score, 17.5);
    EXPECT_EQ(info.max_score, 20);
    EXPECT_EQ(info.date, QStringLiteral("2025-03-05T23:30:00+00:00"));
    EXPECT_EQ(info.number, QStringLiteral("ILV-2025-00042"));

    EXPECT_EQ(certificate_for({}, paper, 1, 1, QStringLiteral("2024-01-01"), 123456).number,
              QStringLiteral("ILV-2024-123456"));

    // Without a date the year comes from the clock, here 2027, but the record's date stays unset
    // and is not filled in with today.
    const clock::FixedClock now(QDateTime(QDate(2027, 2, 3), QTime(9, 0), Qt::UTC));
    const CertificateInfo undated = certificate_for({}, paper, 1, 1, std::nullopt, 7);
    EXPECT_EQ(undated.number, QStringLiteral("ILV-2027-00007"));
    EXPECT_FALSE(undated.date.has_value());
    // A null string is a date that is present but says nothing; it has to number like no date at
    // all.
    EXPECT_EQ(certificate_for({}, paper, 1, 1, QString(), 7).number, QStringLiteral("ILV-2027-00007"));
}

// --- Lettering ---------------------------------------------------------------

TEST(CertificateLettering, ShippedFontsRegisterAndAMissingFolderFallsBack)
{
    const auto& shipped = detail::load_fonts();
    // The size is asserted first because the lookups below need all four kinds to be there.
    ASSERT_EQ(shipped.size(), 4u);
    EXPECT_EQ(shipped.at(QStringLiteral("script")), QStringLiteral("Great Vibes"));
    EXPECT_EQ(shipped.at(QStringLiteral("caps")), QStringLiteral("Cinzel"));
    EXPECT_EQ(shipped.at(QStringLiteral("body")), QStringLiteral("EB Garamond"));
    EXPECT_EQ(shipped.at(QStringLiteral("gothic")), QStringLiteral("UnifrakturMaguntia"));
    // The same address on a second call shows that callers share one table, so the fonts are not
    // registered again.
    EXPECT_EQ(&detail::load_fonts(), &shipped);  // filled once

    QTemporaryDir empty;
    // The temporary folder exists but its "fonts" subfolder does not. All four kinds must still be
    // in the result, with empty families, so that a lookup by kind works without the fonts.
    const auto missing = detail::register_fonts(empty.filePath(QStringLiteral("fonts")));
    ASSERT_EQ(missing.size(), 4u);
    for (const auto& [kind, family] : missing) EXPECT_TRUE(family.isEmpty()) << kind.toStdString();
    // An empty family is left out of the list, so the first fallback leads it. With the shipped
    // font present, as in the next check, that font comes first.
    EXPECT_EQ(detail::font_families(missing, QStringLiteral("body")),
              QStringList({QStringLiteral("Palatino Linotype"), QStringLiteral("Georgia"),
                           QStringLiteral("Times New Roman"), QStringLiteral("serif")}));
    EXPECT_EQ(detail::font_families(shipped, QStringLiteral("script")),
              QStringList({QStringLiteral("Great Vibes"), QStringLiteral("Segoe Script"),
                           QStringLiteral("Lucida Handwriting"), QStringLiteral("serif")}));
}

TEST(CertificateLettering, FontSizesStylesAndSpacing)
{
    const QFont font = detail::font(QStringLiteral("caps"), 38.7, true, true, 4);
    // Sizes are cut down to whole pixels, not rounded: 38.7 gives 38. The 0.4 below would become 0
    // that way, which Qt does not accept as a pixel size, so 1 is the least.
    EXPECT_EQ(font.pixelSize(), 38);
    EXPECT_TRUE(font.bold());
    EXPECT_TRUE(font.italic());
    EXPECT_EQ(font.letterSpacingType(), QFont::AbsoluteSpacing);
    EXPECT_EQ(font.letterSpacing(), 4);
    EXPECT_EQ(font.families().first(), QStringLiteral("Cinzel"));

    const QFont tiny = detail::font(QStringLiteral("body"), 0.4);
    EXPECT_EQ(tiny.pixelSize(), 1);
    EXPECT_FALSE(tiny.bold());
    EXPECT_EQ(tiny.letterSpacing(), QFont().letterSpacing());
}

TEST(CertificateLettering, CenteredShrinksToFitAndCentresOnThePage)
{
    QImage image(int(W), 200, QImage::Format_ARGB32_Premultiplied);
    // The font is passed by reference because centered() leaves the size it settled on in it, and
    // the checks read that size afterwards. The painter ends with the lambda, before the pixels
    // are looked at.
    const auto draw = [&image](const QString& text, QFont& font, double max_width) {
        image.fill(Qt::white);
        QPainter p(&image);
        detail::centered(p, text, font, 150, Qt::black, max_width);
    };
    // The first and last columns with dark pixels. On a blank picture left stays at the width and
    // right at -1, which is why left < right is asserted before the centre is worked out.
    const auto ink_span = [&image] {
        int left = image.width(), right = -1;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (qGray(image.pixel(x, y)) < 128) left = std::min(left, x), right = std::max(right, x);
        return std::pair{left, right};
    };

    const QString text = QStringLiteral("Certificate");
    QFont fits = detail::font(QStringLiteral("body"), 100);
    draw(text, fits, 2200);
    EXPECT_EQ(fits.pixelSize(), 100);
    const auto [left, right] = ink_span();
    ASSERT_LT(left, right);
    // The text is centred by its advance, while this measures its ink; the blank space beside the
    // outer letters may differ, hence the tolerance of 12 pixels.
    EXPECT_NEAR((left + right) / 2.0, W / 2, 12);

    // Just too wide at 100 px and 94 px, fits at 88 px: two steps of shrinking.
    const double at94 = QFontMetricsF(detail::font(QStringLiteral("body"), 94)).horizontalAdvance(text);
    // A limit half-way between the two measured widths refuses 94 px and admits 88 px without the
    // test having to know the font's real widths.
    const double at88 = QFontMetricsF(detail::font(QStringLiteral("body"), 88)).horizontalAdvance(text);
    QFont shrinks = detail::font(QStringLiteral("body"), 100);
    draw(text, shrinks, (at94 + at88) / 2);
    EXPECT_EQ(shrinks.pixelSize(), 88);

    // A font that starts at or under the smallest size keeps it: it is neither shrunk to fit the 5
    // pixels nor raised to the floor.
    QFont small = detail::font(QStringLiteral("body"), 10);
    draw(text, small, 5);
    EXPECT_EQ(small.pixelSize(), 10);
    // No smaller than the certificate's smallest line: what does not fit
    // then is cut short with an ellipsis on the one line asked for, within
    // its width.
    QFont floor = detail::font(QStringLiteral("body"), 100);
    draw(text.repeated(50), floor, 300);
    EXPECT_EQ(floor.pixelSize(), detail::SMALLEST_WORDS);
    const auto [from, to] = ink_span();
    // A width of 300 reaches 150 to each side of the centre; the 2 pixels more allow for smoothed
    // edges.
    EXPECT_GE(from, W / 2 - 150 - 2);
    EXPECT_LE(to, W / 2 + 150 + 2);
}

TEST(CertificateLettering, TextTooLongAtTheSmallestSizeRunsOnOverTheLinesGivenAroundItsBaseline)
{
    QImage image(int(W), 400, QImage::Format_ARGB32_Premultiplied);
    // The rows and columns of the image that hold ink.
    const auto inked = [&image](const QString& text, int lines) {
        image.fill(Qt::white);
        QPainter p(&image);
        QFont font = detail::font(QStringLiteral("body"), 60);
        detail::centered(p, text, font, 300, Qt::black, 1000, lines);
        p.end();
        std::vector<bool> rows(static_cast<std::size_t>(image.height()));
        int left = image.width(), right = -1;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (qGray(image.pixel(x, y)) < 128) {
                    rows[static_cast<std::size_t>(y)] = true;
                    left = std::min(left, x), right = std::max(right, x);
                }
        int bands = 0;
        // Counts the rows where ink begins after a blank row, which is one for each line of text
        // as long as the lines do not touch.
        for (std::size_t y = 1; y < rows.size(); ++y) bands += rows[y] && !rows[y - 1];
        return std::tuple{bands, left, right, rows};
    };
    // The first text can break at its spaces. The second is 132 letters without a space, so it has
    // to be broken inside the word to stay within 1000 pixels.
    const QString words = QStringLiteral("The long title of a paper that a parent wrote ").repeated(4);
    const QString word = QStringLiteral("Counterrevolutionaries").repeated(6);
    for (const QString& text : {words, word}) {
        const auto [bands, left, right, rows] = inked(text, 2);
        EXPECT_EQ(bands, 2);
        EXPECT_GE(left, W / 2 - 500 - 2);
        EXPECT_LE(right, W / 2 + 500 + 2);
        // Centred on the baseline: the lower line's reaches no further than a line's height under it.
        EXPECT_FALSE(std::any_of(rows.begin() + 300 + 60, rows.end(), [](bool ink) { return ink; }));
        // The same text with one line allowed must be cut to that line and not spill onto a
        // second.
        const auto [one_band, one_left, one_right, one_rows] = inked(text, 1);
        EXPECT_EQ(one_band, 1);
    }

    // What the lines hold: a child's name at its longest, in capitals, too
    // wide for the rule under it at the smallest size, whole on two lines,
    // the last on the baseline; cut short only where two cannot hold it.
    QPainter p(&image);
    QFont script = detail::font(QStringLiteral("script"), 180);
    const QString name = QStringLiteral("MAXIMILIANA ALEXANDRINA KONSTANTINOPOULO");
    // With RunOn::Up the last line stays on the baseline and the other goes above it. Joining the
    // lines with a space gives the name back, so the break fell at a space and no letter was lost.
    const QStringList lines = detail::centered(p, name, script, 300, Qt::black, 1390, 2, detail::RunOn::Up);
    EXPECT_EQ(lines.size(), 2);
    EXPECT_EQ(lines.join(QLatin1Char(' ')), name);
    QFont body = detail::font(QStringLiteral("body"), 60);
    const QStringList cut = detail::centered(p, words, body, 300, Qt::black, 1000, 2);
    ASSERT_EQ(cut.size(), 2);
    EXPECT_TRUE(cut.back().endsWith(QChar(0x2026))) << cut.back().toStdString();
}

TEST(CertificateLettering, TextOnCircleStartsAtTheTopAndRunsClockwise)
{
    // Four equal characters on a circle: one at each quarter, clockwise from the top.
    QImage image(400, 400, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter p(&image);
    // text_on_circle() is given a radius but no centre; it draws around the painter's origin,
    // which this moves to the middle of the picture.
    p.translate(200, 200);
    p.setPen(Qt::black);
    const QFont font = detail::font(QStringLiteral("body"), 40, true);
    const double w = QFontMetricsF(font).horizontalAdvance(QStringLiteral("X"));
    detail::text_on_circle(p, QStringLiteral("XXXX"), 150, font);
    p.end();

    const auto inked_near = [&image](double angle, double arc_offset) {
        // Looks for ink around the point on the circle at that angle, shifted along the arc.
        const double a = angle + arc_offset / 150;
        // Since y grows downwards in a picture, a growing angle runs clockwise and -pi/2 is the
        // top.
        const int cx = 200 + int(std::lround(150 * std::cos(a))), cy = 200 + int(std::lround(150 * std::sin(a)));
        for (int dy = -4; dy <= 4; ++dy)
            for (int dx = -4; dx <= 4; ++dx)
                if (qGray(image.pixel(cx + dx, cy + dy)) < 128) return true;
        return false;
    };
    const double pi = std::numbers::pi;
    // The text starts at the top with the edge of its first character, so that character's centre
    // lies half its width further along. Dividing by the radius turns that length into an angle.
    const double first = -pi / 2 + (w / 2) / 150;  // centre of the first character
    // The characters are spread over the whole circle whatever their width: four of them stand a
    // quarter turn apart.
    const double step = 2 * pi / 4;
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(inked_near(first + i * step, 0)) << "character " << i;
    // Half-way between two characters there is nothing.
    for (int i = 0; i < 4; ++i) EXPECT_FALSE(inked_near(first + i * step + step / 2, 0)) << "gap " << i;
}
