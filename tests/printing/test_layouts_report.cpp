// One child's progress report.
#include "core/base/clock.h"
#include "printing/layouts.h"

#include <gtest/gtest.h>
#include "support/qt_printers.h"

using namespace ilvor;
using insights::Area;
using layouts::progress_report_html;

namespace {

// Builds one Insights row. The third field is "topic" even for subjects and kinds, so the list an
// area is put in decides where it is printed. The printed percentage is marks over max, not right
// over answered: "Strong" has 3 of 3 right but 9 of 10 marks, and prints 90%.
Area area(const char* name, int answered, int right, double marks, double max)
{
    Area a{QString::fromUtf8(name), QString::fromUtf8(name), QStringLiteral("topic")};
    a.answered = answered;
    a.right = right;
    a.marks = marks;
    a.max_marks = max;
    return a;
}

storage::Attempt attempt(const char* title, std::optional<double> score, std::optional<double> max,
                         const QString& mode = storage::MODE_TEST, const char* when = "2025-03-05T18:30:00+00:00")
{
    storage::Attempt a;
    a.paper_title = QString::fromUtf8(title);
    a.score = score;
    a.max_score = max;
    a.mode = mode;
    a.submitted_at = QString::fromLatin1(when);
    return a;
}

// Marks the first of the badges as earned and numbers the names from 1: badges(3, 15) gives
// fifteen, of which Badge 1 to Badge 3 are earned.
std::vector<rewards::Badge> badges(int earned, int total)
{
    std::vector<rewards::Badge> list;
    for (int i = 0; i < total; ++i) {
        rewards::Badge b;
        b.name = QStringLiteral("Badge %1").arg(i + 1);
        b.earned = i < earned;
        list.push_back(b);
    }
    return list;
}

}  // namespace

TEST(ProgressReport, ChildWithoutResults)
{
    // The "Printed" date follows the clock, so it is held still here. Noon UTC falls on 1 June in
    // every time zone less than twelve hours from UTC.
    clock::FixedClock fixed(QDateTime(QDate(2025, 6, 1), QTime(12, 0), Qt::UTC));
    const QString html = progress_report_html(QStringLiteral("Ravi"), 2, insights::Insights{}, {}, badges(0, 15));
    EXPECT_TRUE(html.contains(QStringLiteral("<td align='right' style='font-size:9pt; color:#555555;'>Printed 01 Jun 2025</td></tr></table><hr/>")));
    EXPECT_TRUE(html.contains(QStringLiteral("<h2 align='center'>Progress report - Ravi</h2><p align='center' style='margin-top:0px;'>Grade 2</p>")));
    // With no questions counted, the two shares must still come out as 0%, though there is nothing
    // to divide by.
    EXPECT_TRUE(html.contains(QStringLiteral(
        "<table width='100%' border='1' cellspacing='0' cellpadding='4' style='border-color:#999999; border-style:solid; font-size:10pt;'><tr>"
        "<td align='center'><b style='font-size:16pt;'>0</b><br/>tests</td>"
        "<td align='center'><b style='font-size:16pt;'>0</b><br/>questions</td>"
        "<td align='center'><b style='font-size:16pt;'>0%</b><br/>fully right</td>"
        "<td align='center'><b style='font-size:16pt;'>0%</b><br/>average score</td>"
        "<td align='center'><b style='font-size:16pt;'>0</b><br/>stars</td>"
        "<td align='center'><b style='font-size:16pt;'>0</b><br/>best day streak</td></tr></table>")));
    EXPECT_TRUE(html.contains(QStringLiteral("<p><b>Trend:</b> -<br/><b>Strengths:</b> -<br/><b>Needs practice:</b> -</p>")));
    EXPECT_TRUE(html.contains(QStringLiteral("<h3 style='margin-top:6px; margin-bottom:2px;'>Subjects</h3><p><i>Not enough results yet.</i></p>")));
    // The text searched for runs on through the closing tags, so "Kinds of question" must be the
    // last thing in its table when there are no topics.
    EXPECT_TRUE(html.contains(QStringLiteral("<h3 style='margin-top:6px; margin-bottom:2px;'>Kinds of question</h3><p><i>Not enough results yet.</i></p>"
                                             "</td></tr></table>")));
    // The recent tests are one block with their heading, kept on one page.
    EXPECT_TRUE(html.contains(QStringLiteral("<table width=\"100%\" cellspacing=\"0\" cellpadding=\"0\" style=\"margin-top:6px;\">"
                                             "<tr><td><h3 style='margin-bottom:2px;'>Recent tests</h3>")));
    // Unlike subjects and kinds, an empty list of topics prints no heading at all, rather than a
    // heading with "Not enough results yet."
    EXPECT_FALSE(html.contains(QStringLiteral("Topics")));
    EXPECT_TRUE(html.contains(QStringLiteral("<tr><td>No tests yet.</td></tr></table>")));
    EXPECT_TRUE(html.endsWith(QStringLiteral("<p style='font-size:9pt;'><b>Badges earned (0 of 15):</b> -</p></body></html>")));
}

TEST(ProgressReport, TotalsAreasTestsAndBadges)
{
    insights::Insights info;
    info.tests = 20;
    info.questions = 8;
    info.counted = 8;
    info.right = 7;  // 87.5 % -> 88
    info.average = 71;
    info.stars = 31;
    info.best_streak = 4;
    info.trend = QStringLiteral("up");
    info.subjects = {area("Maths & Shapes", 5, 5, 5, 5), area("English", 4, 1, 1, 4)};
    info.kinds = {area("Odd one out", 2, 2, 2, 2)};
    info.topics = {area("Fractions", 3, 0, 1, 5)};

    std::vector<storage::Attempt> attempts;
    attempts.push_back(attempt("Newest <paper>", 7, 8));
    // 2.5 of 4 is 62.5%, halfway between two whole numbers, and goes to the even 62. By the same
    // rule 7 of 8, or 87.5%, goes up to 88.
    attempts.push_back(attempt("Practice run", 2.5, 4, storage::MODE_PRACTICE));
    attempts.push_back(attempt("Halves", 7.5, 10));
    // A missing maximum must not be divided by: the row prints "3 / 0" and 0%.
    attempts.push_back(attempt("No maximum", 3, std::nullopt));
    attempts.push_back(attempt("Exact half", 23, 40));
    // Five named attempts and these sixteen make twenty-one, but the report stops at twelve rows.
    // The five named ones are all printed, which leaves room for seven of these.
    for (int i = 0; i < 16; ++i) attempts.push_back(attempt("Older", 1, 2));

    const QString html = progress_report_html(QStringLiteral("Asha & Co"), 4, info, attempts, badges(3, 15));
    EXPECT_TRUE(html.contains(QStringLiteral("Progress report - Asha &amp; Co</h2>")));
    EXPECT_TRUE(html.contains(QStringLiteral("<b style='font-size:16pt;'>88%</b><br/>fully right")));
    EXPECT_TRUE(html.contains(QStringLiteral("<b style='font-size:16pt;'>71%</b><br/>average score")));
    // The summary draws on subjects and topics together, weakest first: Fractions at 20% comes
    // before English at 25%. "Odd one out" also has 100%, but on two answers, and is not named as
    // a strength.
    EXPECT_TRUE(html.contains(QStringLiteral("<b>Trend:</b> improving<br/><b>Strengths:</b> Maths &amp; Shapes (100%)<br/>"
                                             "<b>Needs practice:</b> Fractions (20%), English (25%)</p>")));
    EXPECT_TRUE(html.contains(QStringLiteral(
        "<h3 style='margin-top:6px; margin-bottom:2px;'>Subjects</h3><table width='100%' cellpadding='1' style='font-size:9pt;'>"
        "<tr><td>Maths &amp; Shapes</td><td align='right'><b>100%</b></td>"
        "<td align='right' style='color:#555555;'>5 questions, 5 fully right</td></tr>"
        "<tr><td>English</td><td align='right'><b>25%</b></td>"
        "<td align='right' style='color:#555555;'>4 questions, 1 fully right</td></tr></table>")));
    EXPECT_TRUE(html.contains(QStringLiteral("<h3 style='margin-top:6px; margin-bottom:2px;'>Topics</h3><table")));

    EXPECT_TRUE(html.contains(QStringLiteral("<h3 style='margin-bottom:2px;'>Recent tests</h3><table width='100%' cellpadding='1' style='font-size:9pt;'>"
                                             "<tr><td>05 Mar 2025</td><td>Newest &lt;paper&gt;</td><td align='right'>7 / 8</td>"
                                             "<td align='right'>88%</td></tr>")));
    EXPECT_TRUE(html.contains(QStringLiteral("<td>Practice run (practice)</td><td align='right'>2.5 / 4</td><td align='right'>62%</td>")));
    EXPECT_TRUE(html.contains(QStringLiteral("<td>Halves</td><td align='right'>7.5 / 10</td><td align='right'>75%</td>")));
    EXPECT_TRUE(html.contains(QStringLiteral("<td>No maximum</td><td align='right'>3 / 0</td><td align='right'>0%</td>")));
    // 100 x 23 / 40 is 57.5 exactly, which goes to the even 58.
    EXPECT_TRUE(html.contains(QStringLiteral("<td>Exact half</td><td align='right'>23 / 40</td><td align='right'>58%</td>")));
    EXPECT_EQ(html.count(QStringLiteral("<td>Older</td>")), 7);  // twelve rows in all
    EXPECT_TRUE(html.contains(QStringLiteral("<p style='font-size:9pt;'><b>Badges earned (3 of 15):</b> Badge 1, Badge 2, Badge 3</p>")));
}

TEST(ProgressReport, TrendWords)
{
    // An empty trend and a word the report does not know both print a dash. The text searched for
    // starts at the label and ends at the line break, so extra words around the expected one would
    // fail.
    const struct {
        const char* trend;
        const char* word;
    } cases[] = {{"up", "improving"}, {"down", "dipping - more practice will help"}, {"steady", "steady"}, {"", "-"}, {"sideways", "-"}};
    for (const auto& c : cases) {
        insights::Insights info;
        info.trend = QString::fromLatin1(c.trend);
        EXPECT_TRUE(progress_report_html(QStringLiteral("A"), 1, info, {}, {})
                        .contains(QStringLiteral("<b>Trend:</b> ") + QString::fromLatin1(c.word) + QStringLiteral("<br/>")))
            << c.trend;
    }
}

namespace {

// The text of the report's column under the heading, up to the next heading
// or the end of its table.
QString column(const QString& html, const QString& heading)
{
    // The ">" in front and the "</h3>" behind make this match a whole heading. A missing heading
    // gives an empty string, which would satisfy a check that something is absent, so each column
    // also needs a check that something is present.
    const qsizetype start = html.indexOf(QStringLiteral(">") + heading + QStringLiteral("</h3>"));
    if (start < 0) return {};
    qsizetype end = html.size();
    // The search starts inside the opening tag, past the column's own "<h3", so the nearest later
    // marker ends the text. With neither marker found, the text runs to the end of the document.
    for (const QString& after : {QStringLiteral("<h3"), QStringLiteral("</td></tr></table>")})
        if (const qsizetype at = html.indexOf(after, start); at >= 0) end = std::min(end, at);
    return html.mid(start, end - start);
}

}  // namespace

TEST(ProgressReport, ManyTopicsListOnlyStrengthsAsStrongestAndOnlyWeakOnesToPractise)
{
    // Twelve topics, too many to list: the strongest column holds the topics
    // the summary line calls strengths, the other those it says need practice.
    insights::Insights info;
    // Only the first of these is a strength. "Too few" has 100% but on two answers, "Middling" has
    // 75%, and "Exactly seventy" has 70%, which is also too good for the topics to practise.
    info.topics = {area("Strong", 3, 3, 9, 10),    area("Too few", 2, 2, 2, 2),  area("Middling", 4, 3, 75, 100),
                   area("Exactly seventy", 2, 1, 7, 10)};
    // These run from 0% to 70% in steps of ten, with 2 to 9 answers. The temporary byte array
    // lives until the whole statement ends, and area() makes its own copy of the text.
    for (int i = 0; i < 8; ++i)
        info.topics.push_back(area(QStringLiteral("Weak %1").arg(i).toUtf8().constData(), 2 + i, 0, i, 10));
    const QString html = progress_report_html(QStringLiteral("Asha"), 3, info, {}, {});
    EXPECT_TRUE(html.contains(QStringLiteral("<b>Strengths:</b> Strong (90%)<br/>")));
    const QString strongest = column(html, QStringLiteral("Strongest topics"));
    const QString practise = column(html, QStringLiteral("Topics to practise"));
    EXPECT_TRUE(strongest.contains(QStringLiteral("<td>Strong</td><td align='right'><b>90%</b>")));
    for (const char* other : {"Too few", "Middling", "Exactly seventy", "Weak"}) {
        EXPECT_FALSE(strongest.contains(QString::fromUtf8(other))) << other;
        // Compares the text, where comparing two char pointers would compare addresses. "Weak" is
        // left out because its topics belong in this column.
        if (std::string_view(other) != "Weak") {
            EXPECT_FALSE(practise.contains(QString::fromUtf8(other))) << other;
        }
    }
    // The five weakest, weakest first; of two alike the more answered.
    EXPECT_EQ(practise.count(QStringLiteral("<td>Weak ")), 5);
    EXPECT_LT(practise.indexOf(QStringLiteral("Weak 0<")), practise.indexOf(QStringLiteral("Weak 4<")));

    // Nothing strong: nothing called strong, in the column or the summary line.
    info.topics.erase(info.topics.begin());
    // Eleven topics are left without "Strong", still enough for the two columns, so the strongest
    // one is printed with "None yet." and not dropped.
    const QString weak = progress_report_html(QStringLiteral("Asha"), 3, info, {}, {});
    EXPECT_TRUE(weak.contains(QStringLiteral("<b>Strengths:</b> -<br/>")));
    EXPECT_TRUE(column(weak, QStringLiteral("Strongest topics")).contains(QStringLiteral("<p><i>None yet.</i></p>")));
}
