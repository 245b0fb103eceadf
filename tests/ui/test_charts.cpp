// The dashboard charts: their computed series, spans and bars, and pixels where
// the colours and positions are fixed.
#include "ui/painted/charts.h"
#include "core/progress/insights.h"
#include "ui/base/theme.h"

#include <QCoreApplication>
#include <QHelpEvent>
#include <QImage>
#include <QPaintEngine>
#include <QPaintDevice>
#include <QToolTip>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include "support/qt_printers.h"

using namespace ilvor;
using charts::BarList;
using charts::GoalRing;
using charts::ProgressChart;
using charts::WeekBars;

namespace {

storage::Attempt attempt(const QString& subject, std::optional<double> score, std::optional<double> max_score)
{
    storage::Attempt a;
    a.subject = subject;
    a.score = score;
    a.max_score = max_score;
    return a;
}

bool near(QColor a, QColor b, int tolerance = 8)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

// Whether any pixel in the area is much darker than the background.
bool has_text(const QImage& image, const QRect& area)
{
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (image.pixelColor(x, y).lightness() < 170) return true;
    return false;
}

QImage shot(QWidget& widget, QSize size)
{
    widget.resize(size);
    return widget.grab().toImage();
}

}  // namespace

// ---- progress chart ----

TEST(ProgressChart, SeriesRunOldestFirstInTheOrderSubjectsFirstAppear)
{
    ProgressChart chart;
    EXPECT_EQ(chart.minimumHeight(), 200);
    EXPECT_TRUE(chart.series().empty());
    // Newest first, as the database lists them.
    chart.set_attempts({
        attempt("mathematics", 8, 10),
        attempt("", 3, 4),                 // paper no longer registered
        attempt("english", 5, 10),
        attempt("evs", 5, 0),              // no maximum: left off
        attempt("evs", 5, std::nullopt),   // left off
        attempt("english", std::nullopt, 20),  // no score counts as 0
        attempt("mathematics", 12, 10),    // not clamped
        attempt("mathematics", 6, 10),
    });
    const ProgressChart::Series expected = {
        {"mathematics", {60, 120, 80}}, {"english", {0, 50}}, {"", {75}}};
    EXPECT_EQ(chart.series(), expected);

    chart.set_attempts({attempt("hindi", 1, 3)});
    ASSERT_EQ(chart.series().size(), 1u);
    EXPECT_EQ(chart.series()[0].first, "hindi");
    EXPECT_DOUBLE_EQ(chart.series()[0].second[0], 100.0 / 3);
    chart.set_attempts({attempt("hindi", 1, 0)});
    EXPECT_TRUE(chart.series().empty());
}

TEST(ProgressChart, WithoutDataShowsTheGridAndAMessageOnly)
{
    ProgressChart chart;
    const QImage image = shot(chart, QSize(600, 240));
    // 1 px grid lines on whole-pixel heights are shared by two pixel rows.
    for (int y : {214, 164, 114, 64, 14}) {
        EXPECT_TRUE(near(image.pixelColor(100, y), QColor("#F2F1F6"), 4)) << y;
        EXPECT_EQ(image.pixelColor(100, y + 3), QColor(Qt::white)) << y;
    }
    EXPECT_TRUE(has_text(image, QRect(0, 206, 38, 16)));      // "0%" left of the plot
    EXPECT_TRUE(has_text(image, QRect(220, 112, 160, 16)));   // "No results yet" in the middle
    EXPECT_FALSE(has_text(image, QRect(486, 14, 100, 40)));   // no legend
    EXPECT_FALSE(has_text(image, QRect(44, 220, 426, 14)));   // no caption
}

TEST(ProgressChart, PlotsEachSubjectsTestsAcrossThePlotWithALegend)
{
    ProgressChart chart;
    // Mathematics 0, 25, 50, 75, 100 % oldest first; English 50 % once; an unknown code.
    chart.set_attempts({attempt("mathematics", 10, 10), attempt("mathematics", 3, 4), attempt("mathematics", 1, 2),
                        attempt("mathematics", 1, 4), attempt("other", 1, 1), attempt("english", 5, 10),
                        attempt("mathematics", 0, 10)});
    const QImage image = shot(chart, QSize(600, 240));
    const QColor maths("#5B21B6");
    const QColor english("#D97706");
    const QColor grey("#6B6880");
    // At 600 x 240 the plot spans x 44..470 and y 214 (0 %)..14 (100 %).
    const double xs[] = {44, 150.5, 257, 363.5, 470};
    const double ys[] = {214, 164, 114, 64, 14};
    for (int i = 1; i < 5; ++i)
        EXPECT_TRUE(near(image.pixelColor(static_cast<int>(xs[i]), static_cast<int>(ys[i])), maths)) << i;
    EXPECT_TRUE(near(image.pixelColor(46, 114), english));  // English dot on the first x
    EXPECT_TRUE(near(image.pixelColor(40, 14), grey));       // the grey dot at 100 % reaches left of 44
    EXPECT_TRUE(near(image.pixelColor(104, 185), maths));    // on the line between the first two dots
    // Legend: squares 20 px apart from (486, 18), in the order subjects first appear
    // walking from the oldest attempt.
    EXPECT_TRUE(near(image.pixelColor(491, 23), maths));
    EXPECT_TRUE(near(image.pixelColor(491, 43), english));
    EXPECT_TRUE(near(image.pixelColor(491, 63), grey));
    EXPECT_TRUE(has_text(image, QRect(502, 14, 90, 14)));    // "Mathematics"
    EXPECT_TRUE(has_text(image, QRect(502, 54, 90, 14)));    // "other"
    EXPECT_TRUE(has_text(image, QRect(44, 220, 426, 14)));   // caption
}

TEST(ProgressChart, EmptySubjectCodeHasAGreySquareAndNoName)
{
    ProgressChart chart;
    chart.set_attempts({attempt("", 1, 2)});
    const QImage image = shot(chart, QSize(600, 240));
    EXPECT_TRUE(near(image.pixelColor(491, 23), QColor("#6B6880")));
    EXPECT_FALSE(has_text(image, QRect(502, 14, 90, 14)));
    EXPECT_TRUE(near(image.pixelColor(44, 114), QColor("#6B6880")));  // single dot, no line
    EXPECT_EQ(image.pixelColor(150, 100), QColor(Qt::white));
}

TEST(ProgressChart, ALongHistoryLooksTheSameThinnedAsDrawnPointByPoint)
{
    // Five years of tests in two subjects: far more points than pixels across.
    std::vector<storage::Attempt> attempts;
    for (int i = 0; i < 5500; ++i)
        attempts.push_back(attempt(i % 3 ? "mathematics" : "english", (i * 7) % 26, 25));
    attempts.push_back(attempt("mathematics", 25, 25));  // the oldest, at 100 %
    attempts.insert(attempts.begin(), attempt("mathematics", 0, 25));  // the newest, at 0 %
    const auto render = [&](bool thin) {
        ProgressChart chart(thin);
        chart.set_attempts(attempts);
        return shot(chart, QSize(600, 240)).convertToFormat(QImage::Format_RGB32);
    };
    const QImage thinned = render(true);
    const QImage full = render(false);
    ASSERT_EQ(thinned.size(), full.size());
    int differing = 0;
    int worst = 0;  // the largest difference of one colour channel
    for (int y = 0; y < full.height(); ++y)
        for (int x = 0; x < full.width(); ++x) {
            const QColor a = thinned.pixelColor(x, y);
            const QColor b = full.pixelColor(x, y);
            const int diff = std::max({std::abs(a.red() - b.red()), std::abs(a.green() - b.green()),
                                       std::abs(a.blue() - b.blue())});
            worst = std::max(worst, diff);
            if (diff > 8) ++differing;
        }
    // Only edge pixels of the smoothing differ, by less than a quarter of the range.
    EXPECT_LE(differing, full.width() * full.height() / 100);
    EXPECT_LT(worst, 64 + 8);
    // The first (100 %) and last (0 %) tests' dots stand past the plot's ends, drawn alike.
    for (const QPoint end : {QPoint(42, 14), QPoint(472, 214)}) {
        EXPECT_NE(thinned.pixelColor(end), QColor(Qt::white));
        EXPECT_TRUE(near(thinned.pixelColor(end), full.pixelColor(end)));
    }
}

// A device that paints nothing and sums the lines drawn on it: how many, and
// how long in all (stroking a wide smoothed line costs by its length).
class LineCounter : public QPaintDevice {
public:
    explicit LineCounter(QSize size) : size_(size), engine_(*this) {}
    QPaintEngine* paintEngine() const override { return &engine_; }
    int lines() const { return engine_.lines; }
    double length() const { return engine_.length; }

protected:
    int metric(PaintDeviceMetric metric) const override
    {
        switch (metric) {
        case PdmWidth: return size_.width();
        case PdmHeight: return size_.height();
        case PdmDepth: return 32;
        case PdmDpiX: case PdmDpiY: case PdmPhysicalDpiX: case PdmPhysicalDpiY: return 96;
        case PdmDevicePixelRatio: return 1;
        case PdmDevicePixelRatioScaled: return int(devicePixelRatioFScale());
        default: return 1;
        }
    }

private:
    struct Engine : QPaintEngine {
        explicit Engine(LineCounter& device) : QPaintEngine(AllFeatures), device_(device) {}
        bool begin(QPaintDevice*) override { return true; }
        bool end() override { return true; }
        void updateState(const QPaintEngineState&) override {}
        void drawLines(const QLineF* drawn, int count) override
        {
            for (int i = 0; i < count; ++i) length += drawn[i].length();
            lines += count;
        }
        void drawPath(const QPainterPath&) override {}
        void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
        void drawRects(const QRectF*, int) override {}
        void drawEllipse(const QRectF&) override {}
        void drawImage(const QRectF&, const QImage&, const QRectF&, Qt::ImageConversionFlags) override {}
        void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
        void drawTextItem(const QPointF&, const QTextItem&) override {}
        Type type() const override { return User; }
        LineCounter& device_;
        int lines = 0;
        double length = 0;
    };
    QSize size_;
    mutable Engine engine_;
};

// Eight times as many tests across the same chart draw no more and no longer
// strokes: in a pixel column holding many tests the line is stroked once from
// its lowest to its highest point, not up and down through every point, so a
// chart of forty years costs what one of five does. Four subjects, scores
// running through every height.
TEST(ProgressChart, ALongerHistoryDrawsNoMoreLineOnTheSameChart)
{
    const char* const subjects[] = {"english", "hindi", "mathematics", "evs"};
    const auto drawn = [&](int tests) {
        std::vector<storage::Attempt> attempts;
        for (int i = 0; i < tests; ++i) attempts.push_back(attempt(subjects[i % 4], (i * 4) % 26, 25));
        ProgressChart chart;
        chart.set_attempts(attempts);
        chart.resize(860, 260);
        LineCounter counter(chart.size());
        chart.render(&counter);
        return std::pair{counter.lines(), counter.length()};
    };
    const auto [five_lines, five_length] = drawn(5500);
    const auto [forty_lines, forty_length] = drawn(44000);
    // Every tests' line is there: a column's strokes span its heights.
    ASSERT_GT(five_lines, 4 * 600);
    EXPECT_LE(forty_lines, five_lines);
    EXPECT_LE(forty_length, five_length * 1.1);
}

// ---- goal ring ----

TEST(GoalRing, ShareAndSpanTruncateTowardZero)
{
    struct Case {
        int done, goal, span;
    };
    const Case cases[] = {{0, 10, 0},      {3, 10, -1728}, {7, 10, -4031}, {1, 7, -822},
                          {10, 10, -5760}, {14, 10, -5760}, {5, 0, 0},     {1, 1, -5760}};
    for (const Case& k : cases) {
        const GoalRing ring(k.done, k.goal);
        EXPECT_EQ(ring.span(), k.span) << k.done << "/" << k.goal;
    }
    const GoalRing small(1, 2, 100);
    EXPECT_EQ(small.size(), QSize(100, 100));
    EXPECT_EQ(small.minimumSize(), small.maximumSize());
}

TEST(GoalRing, ArcRunsClockwiseFromTheTopAndTurnsGreenWhenDone)
{
    const QColor pale("#E9E6F5");
    const QColor open(theme::PRIMARY);
    const QColor reached(theme::SUCCESS);
    // Default size: ring centred at (75, 75) with radius 67, 14 px wide.
    const QPoint top(75, 8), right(142, 75), bottom(75, 142), left(8, 75);
    struct Case {
        int done, goal;
        QColor top, right, bottom, left;
    };
    const Case cases[] = {
        {0, 10, pale, pale, pale, pale},
        {3, 10, open, open, pale, pale},   // 108 degrees
        {7, 10, open, open, open, pale},   // 252 degrees
        {10, 10, reached, reached, reached, reached},
        {14, 10, reached, reached, reached, reached},
        {5, 0, pale, pale, pale, pale},
    };
    for (const Case& k : cases) {
        GoalRing ring(k.done, k.goal);
        const QImage image = ring.grab().toImage();
        SCOPED_TRACE(testing::Message() << k.done << "/" << k.goal);
        EXPECT_TRUE(near(image.pixelColor(top), k.top));
        EXPECT_TRUE(near(image.pixelColor(right), k.right));
        EXPECT_TRUE(near(image.pixelColor(bottom), k.bottom));
        EXPECT_TRUE(near(image.pixelColor(left), k.left));
        EXPECT_TRUE(has_text(image, QRect(40, 40, 70, 40)));   // the number
        EXPECT_TRUE(has_text(image, QRect(20, 88, 110, 18)));  // "of N questions"
    }
}

// Mended: "of 10 questions" ran into the ring on both sides.
TEST(GoalRing, TheGoalUnderTheNumberStaysInsideTheRing)
{
    const QColor pale("#E9E6F5");
    for (const int goal : {1, 10, 100, 1000}) {
        for (const int size : {100, 150}) {
            GoalRing ring(0, goal, size);
            const QImage image = ring.grab().toImage();
            // The middle of the ring's 14-pixel band is all the pale track.
            const double radius = (size - 16) / 2.0;
            const QPointF centre(size / 2.0, size / 2.0);
            int marked = 0;
            for (int degree = 0; degree < 360; ++degree) {
                for (const double r : {radius - 4, radius, radius + 4}) {
                    const double a = degree * std::numbers::pi / 180;
                    const QPoint at = (centre + QPointF(r * std::cos(a), r * std::sin(a))).toPoint();
                    if (!near(image.pixelColor(at), pale)) ++marked;
                }
            }
            EXPECT_EQ(marked, 0) << goal << " at " << size;
            EXPECT_TRUE(has_text(image, QRect(size / 4, size * 58 / 100, size / 2, size * 16 / 100))) << goal;
        }
    }
}

// ---- bar list ----

TEST(BarList, HeightGrowsWithTheRowsAndTheWidthIsTaken)
{
    EXPECT_EQ(BarList({}).minimumHeight(), 40);
    EXPECT_EQ(BarList({{"a", 1, ""}}).minimumHeight(), 42);
    EXPECT_EQ(BarList({{"a", 1, ""}, {"b", 2, ""}, {"c", 3, ""}}).minimumHeight(), 110);
    const BarList list({});
    EXPECT_EQ(list.sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
    EXPECT_EQ(list.sizePolicy().verticalPolicy(), QSizePolicy::Fixed);
    EXPECT_EQ(list.empty_text(), "Nothing yet");
}

TEST(BarList, ColumnsFillsAndColoursFollowThePercent)
{
    const BarList list({{"A", 80, ""}, {"B", 79, ""}, {"C", 60, ""}, {"D", 59, ""},
                        {"E", 0, ""}, {"F", 100, ""}, {"G", 120, ""}, {"H", -5, ""}});
    const auto narrow = list.shapes(300);
    EXPECT_EQ(narrow[0].label, QRectF(0, 6, 114, 24));
    EXPECT_EQ(narrow[0].track, QRectF(124, 11, 116, 14));
    EXPECT_EQ(narrow[0].percent, QRectF(248, 6, 60, 24));
    EXPECT_EQ(narrow[1].label.top(), 40);

    const auto wide = list.shapes(500);  // label column capped at 170
    const double bar_w = 260;
    EXPECT_EQ(wide[0].track, QRectF(180, 11, bar_w, 14));
    EXPECT_EQ(wide[0].percent.left(), 448);
    const struct {
        double fill_width;
        const char* colour;
    } expected[] = {{0.8 * bar_w, "#15803D"}, {0.79 * bar_w, "#D97706"}, {0.6 * bar_w, "#D97706"},
                    {0.59 * bar_w, "#B91C1C"}, {14, "#B91C1C"},          {bar_w, "#15803D"},
                    {1.2 * bar_w, "#15803D"}, {14, "#B91C1C"}};
    for (std::size_t i = 0; i < 8; ++i) {
        EXPECT_DOUBLE_EQ(wide[i].fill.width(), expected[i].fill_width) << i;
        EXPECT_EQ(wide[i].fill_colour, QColor(expected[i].colour)) << i;
    }
}

TEST(BarList, PaintsBarsElidesLongLabelsAndKeepsTheLastDetailAsTooltip)
{
    // The label column takes all but the narrowest bar (60 px) for the long label.
    BarList list({{QString(60, QLatin1Char('W')), 100, "A"}, {"Short", 0, ""}});
    const QImage image = shot(list, QSize(500, list.minimumHeight()));
    EXPECT_TRUE(near(image.pixelColor(420, 18), QColor("#15803D")));     // row 0: full green bar
    EXPECT_TRUE(near(image.pixelColor(387, 52), QColor("#B91C1C")));     // row 1: 14 px red disc
    EXPECT_TRUE(near(image.pixelColor(420, 52), QColor("#ECEAF6")));     // then the pale track
    EXPECT_FALSE(has_text(image, QRect(371, 6, 8, 24)));                 // the long label stops at its column
    EXPECT_TRUE(has_text(image, QRect(448, 6, 52, 24)));                 // "100%"
    EXPECT_EQ(list.toolTip(), "A");                                      // an empty detail does not clear it

    BarList later({{"x", 5, "A"}, {"y", 5, ""}, {"z", 5, "B"}});
    (void)shot(later, QSize(400, 110));
    EXPECT_EQ(later.toolTip(), "B");
    BarList none({{"x", 5, ""}});
    (void)shot(none, QSize(400, 42));
    EXPECT_TRUE(none.toolTip().isEmpty());
}

// A label cut short at a narrow width is shown whole, with its detail, in the
// tooltip of its own row; names from paper files show as written.
TEST(BarList, EachRowsTooltipShowsItsWholeLabelAndDetail)
{
    BarList list({{"Choose the right picture", 40, "120 questions"}, {"<b>Odd</b> & one", 90, ""}});
    list.resize(230, list.minimumHeight());
    for (const auto& [y, row] : std::vector<std::pair<int, int>>{{0, -1}, {6, 0}, {39, 0}, {40, 1}, {73, 1}, {74, -1}})
        EXPECT_EQ(list.row_at(QPoint(10, y)), row) << y;
    EXPECT_EQ(list.row_at(QPoint(-1, 10)), -1);
    EXPECT_EQ(list.row_at(QPoint(230, 10)), -1);

    list.show();
    for (const auto& [row, tip] : std::vector<std::pair<int, QString>>{
             {0, "Choose the right picture<br>120 questions"}, {1, "&lt;b&gt;Odd&lt;/b&gt; &amp; one"}}) {
        const QPoint at(20, 20 + 34 * row);
        QHelpEvent help(QEvent::ToolTip, at, list.mapToGlobal(at));
        QCoreApplication::sendEvent(&list, &help);
        EXPECT_TRUE(QToolTip::isVisible()) << row;
        EXPECT_EQ(QToolTip::text(), tip);
    }
    QToolTip::hideText();
}

// A long name is shown whole where the list has room for it beside a bar of
// 60 px, past the common 170 px column, and cut only where it has not; the
// list's accessible name reads every row whole.
TEST(BarList, LongLabelsAreWholeWhereThereIsRoomAndCutOnlyWhereNot)
{
    // Wider than 170 px and narrower than 290 px in any usual face at 14 px.
    const QString kind = QStringLiteral("Choose the right picture to match");
    BarList list({{kind, 40, ""}, {"Maths", 90, ""}});
    EXPECT_EQ(list.accessibleName(), "Choose the right picture to match: 40%; Maths: 90%");

    const QImage wide = shot(list, QSize(420, list.minimumHeight()));
    EXPECT_EQ(list.shown_label(0), kind);
    EXPECT_EQ(list.shown_label(1), "Maths");
    EXPECT_TRUE(has_text(wide, QRect(172, 6, 6, 24)));  // the name goes on past 170 px
    const auto shapes = list.shapes(420);
    EXPECT_GE(shapes[0].track.left(), shapes[0].label.right());
    EXPECT_GE(shapes[0].track.width(), 60);
    EXPECT_EQ(shapes[1].track.left(), shapes[0].track.left());  // every row's bar starts at one place

    (void)shot(list, QSize(230, list.minimumHeight()));
    EXPECT_TRUE(list.shown_label(0).endsWith(QChar(0x2026))) << list.shown_label(0).toStdString();
    EXPECT_EQ(list.shown_label(1), "Maths");
    EXPECT_GE(list.shapes(230)[0].track.width(), 60);
    EXPECT_TRUE(list.row_tip(0).startsWith(kind));
}

TEST(BarList, WithoutRowsShowsTheEmptyText)
{
    BarList list({}, QStringLiteral("No subjects yet"));
    EXPECT_EQ(list.empty_text(), "No subjects yet");
    const QImage image = shot(list, QSize(400, 40));
    EXPECT_TRUE(has_text(image, QRect(0, 10, 60, 20)));
    EXPECT_FALSE(has_text(image, QRect(200, 0, 200, 40)));
    EXPECT_TRUE(list.toolTip().isEmpty());
}

// ---- week bars ----

TEST(WeekBars, BarsScaleToTheBusiestDayAndTodayIsPrimary)
{
    WeekBars week({{"Mon", 2}, {"Tue", 0}, {"Wed", 4}, {"Thu", 0}, {"Fri", 0}, {"Sat", 1}, {"Sun", 4}});
    EXPECT_EQ(week.minimumHeight(), 120);
    const auto shapes = week.shapes(QSizeF(700, 120));
    ASSERT_EQ(shapes.size(), 7u);
    const QColor pale("#B9B1EA");
    struct Expect {
        bool bar;
        QRectF rect;
        double count_top;
        QColor colour;
    };
    const Expect expected[] = {
        {true, QRectF(25, 58, 50, 40), 41, pale},  {false, {}, 0, pale},
        {true, QRectF(225, 18, 50, 80), 1, pale},  {false, {}, 0, pale},
        {false, {}, 0, pale},                      {true, QRectF(525, 78, 50, 20), 61, pale},
        {true, QRectF(625, 18, 50, 80), 1, QColor(theme::PRIMARY)},
    };
    for (std::size_t i = 0; i < 7; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(shapes[i].has_bar, expected[i].bar);
        EXPECT_EQ(shapes[i].label, QRectF(100.0 * i, 100, 100, 18));
        if (!expected[i].bar) continue;
        EXPECT_EQ(shapes[i].bar, expected[i].rect);
        EXPECT_EQ(shapes[i].count, QRectF(100.0 * i, expected[i].count_top, 100, 16));
        EXPECT_EQ(shapes[i].bar_colour, expected[i].colour);
    }
    const QImage image = shot(week, QSize(700, 120));
    EXPECT_TRUE(near(image.pixelColor(650, 60), QColor(theme::PRIMARY)));
    EXPECT_TRUE(near(image.pixelColor(250, 60), pale));
    EXPECT_FALSE(near(image.pixelColor(150, 90), pale));
    EXPECT_TRUE(has_text(image, QRect(600, 100, 100, 18)));  // "Sun"
    EXPECT_TRUE(has_text(image, QRect(600, 1, 100, 16)));    // "4" over today's bar
    EXPECT_FALSE(has_text(image, QRect(100, 1, 100, 96)));   // no count on a day of 0

    // A taller widget moves the baseline down: the busiest bar runs from 18 to 178.
    EXPECT_EQ(week.shapes(QSizeF(700, 200))[2].bar, QRectF(225, 18, 50, 160));
}

TEST(WeekBars, NoCountsDrawOnlyLabelsAndAnEmptyWeekNothing)
{
    WeekBars quiet({{"Mon", 0}, {"Tue", 0}});
    for (const auto& shape : quiet.shapes(QSizeF(200, 120))) EXPECT_FALSE(shape.has_bar);
    EXPECT_TRUE(WeekBars({}).shapes(QSizeF(200, 120)).empty());
    const auto single = WeekBars({{"Sun", 3}}).shapes(QSizeF(400, 120));
    EXPECT_EQ(single[0].bar, QRectF(100, 18, 200, 80));
    EXPECT_EQ(single[0].bar_colour, QColor(theme::PRIMARY));
}

TEST(WeekBars, TakeTheWeekOfAProgressSummaryAsItIs)
{
    insights::Insights summary;
    summary.week = {{"Sat", 5}, {"Sun", 0}};
    const WeekBars bars(summary.week);
    EXPECT_EQ(bars.week()[0].name, "Sat");
    const auto shapes = bars.shapes(QSizeF(200, 120));
    EXPECT_EQ(shapes[0].bar, QRectF(25, 18, 50, 80));
    EXPECT_FALSE(shapes[1].has_bar);
}
