// One child's one-page progress report.
#include "printing/layouts.h"

#include "core/base/places.h"
#include "core/storage/storage.h"

#include <QStringList>

#include <algorithm>
#include <cmath>

namespace ilvor::layouts {

using namespace detail;
using insights::Area;

namespace {

// How many topics each of the strongest and the weakest lists holds, and
// how many subjects or kinds of question a list shows (the most answered
// come first), so that a year of tests still fits one page.
constexpr std::size_t TOPIC_ROWS = 5;
constexpr std::size_t KIND_ROWS = 8;
// The width of one of two lists side by side, in the document's pixels.
constexpr double LIST_WIDTH = TEXT_WIDTH * 0.49;
// The padding of a list's cells, on each side.
constexpr int LIST_PADDING = 1;
// The sizes in points of the report's summary lines and of the badges' line.
constexpr double SUMMARY_POINTS = 11;
constexpr double BADGE_POINTS = 9;

QString trend_word(const QString& trend)
{
    if (trend == QLatin1String("up")) return QStringLiteral("improving");
    if (trend == QLatin1String("down")) return QStringLiteral("dipping - more practice will help");
    if (trend == QLatin1String("steady")) return QStringLiteral("steady");
    return QStringLiteral("-");
}

// "12 questions, 9 fully right".
QString count_text(const Area& area)
{
    return plural(area.answered, QStringLiteral("question"), QStringLiteral("questions")) + QStringLiteral(", ") +
           QString::number(area.right) + QStringLiteral(" fully right");
}

// The most of a list's width its names' column takes, so that the counts
// beside it keep room for their own words.
constexpr double NAMES_ROOM = LIST_WIDTH * 0.6;

// An area's name as its list prints it: broken only between its words, and
// inside a word only one wider than the names' room (into even pieces). Qt
// breaks a line after a hyphen as well ("Sum (auto-" over "marked)"), so its
// hyphens are the non-breaking kind.
QString area_name(const QString& name)
{
    return words_within(name, NAMES_ROOM - cell_width(0, LIST_PADDING), 9).replace(QLatin1Char('-'), QChar(0x2011));
}

// Rows of areas: name, percentage and how many answers, in a compact table
// that fills its column; the note `none` in its place without areas.
QString bars(const std::vector<Area>& areas, std::size_t limit = KIND_ROWS,
             const QString& none = QStringLiteral("Not enough results yet."))
{
    if (areas.empty()) return QStringLiteral("<p><i>") + none + QStringLiteral("</i></p>");
    // Qt narrows every column of a list too full for its line, and then cuts
    // a long name inside a word: the names' column is given what the counts
    // leave, and never less than its longest word.
    double names = 0, words = 0, counts = 0;
    for (std::size_t i = 0; i < areas.size() && i < limit; ++i) {
        names = std::max(names, text_width(areas[i].name, 9));
        words = std::max(words, std::min(widest_word(areas[i].name, 9), NAMES_ROOM - cell_width(0, LIST_PADDING)));
        counts = std::max(counts, text_width(count_text(areas[i]), 9));
    }
    // (Measured without text_width's tenth to spare: a list that Qt fits as it is stays as it was.)
    const double left = LIST_WIDTH - (counts + text_width(QStringLiteral("100%"), 9, true)) / 1.1 - 6;
    names /= 1.1;
    // (A cell's width holds its padding as well as its longest word.)
    const QString name_cell =
        names <= left ? QStringLiteral("<tr><td>")
                      : QStringLiteral("<tr><td width='%1'>").arg(std::ceil(std::max(cell_width(words, LIST_PADDING), left)));
    QString out = QStringLiteral("<table width='100%' cellpadding='%1' style='font-size:9pt;'>").arg(LIST_PADDING);
    for (std::size_t i = 0; i < areas.size() && i < limit; ++i) {
        const Area& area = areas[i];
        out += name_cell + area_name(area.name) + QStringLiteral("</td><td align='right'><b>") +
               QString::number(area.percent()) + QStringLiteral("%</b></td><td align='right' style='color:#555555;'>") +
               count_text(area) + QStringLiteral("</td></tr>");
    }
    if (areas.size() > limit)
        out += QStringLiteral("<tr><td colspan='3' style='color:#555555;'>and ") +
               QString::number(areas.size() - limit) + QStringLiteral(" more</td></tr>");
    out += QStringLiteral("</table>");
    return out;
}

// Two lists side by side under their headings.
QString two_columns(const QString& left_heading, const QString& left, const QString& right_heading,
                    const QString& right)
{
    return QStringLiteral("<table width='100%' cellspacing='0' cellpadding='0' style='margin-top:10px;'><tr>"
                          "<td width='49%' valign='top'><h3 style='margin-top:6px; margin-bottom:2px;'>") +
           left_heading + QStringLiteral("</h3>") + left +
           QStringLiteral("</td><td width='2%'></td><td width='49%' valign='top'><h3 style='margin-top:6px; margin-bottom:2px;'>") + right_heading +
           QStringLiteral("</h3>") + right + QStringLiteral("</td></tr></table>");
}

// The topics: all of them in two columns while they are few; with many,
// those that are strengths and those that need practice, by the rules the
// report's summary line and the dashboard go by, so that a year of tests
// still fits one page.
QString topics_html(const std::vector<Area>& topics)
{
    if (topics.size() <= 2 * TOPIC_ROWS) {
        const auto half = static_cast<std::ptrdiff_t>((topics.size() + 1) / 2);
        // The right half's empty heading keeps its rows level with the left half's.
        return two_columns(QStringLiteral("Topics"), bars({topics.begin(), topics.begin() + half}),
                           QStringLiteral("&nbsp;"),
                           topics.size() > 1 ? bars({topics.begin() + half, topics.end()}) : QString());
    }
    const int rows = static_cast<int>(TOPIC_ROWS);
    return two_columns(QStringLiteral("Strongest topics"),
                       bars(insights::strengths_among(topics, rows), TOPIC_ROWS, QStringLiteral("None yet.")),
                       QStringLiteral("Topics to practise"),
                       bars(insights::needs_practice_among(topics, rows), TOPIC_ROWS, QStringLiteral("None just now."))) +
           QStringLiteral("<p style='font-size:9pt; color:#555555;'>") + QString::number(topics.size()) +
           QStringLiteral(" topics in all; the strongest and those most in need of practice are shown.</p>");
}

QString names(const std::vector<Area>& areas)
{
    if (areas.empty()) return QStringLiteral("-");
    QStringList parts;
    for (const Area& area : areas)
        parts << words_within(area.name, TEXT_WIDTH, SUMMARY_POINTS) + QStringLiteral(" (") + QString::number(area.percent()) + QStringLiteral("%)");
    return parts.join(QStringLiteral(", "));
}

QString total_cell(const QString& value, const QString& label)
{
    return QStringLiteral("<td align='center'><b style='font-size:16pt;'>") + value + QStringLiteral("</b><br/>") + label +
           QStringLiteral("</td>");
}

// The most a test's title takes of a row of the recent tests, beside its
// date, score and percentage.
constexpr double TITLE_ROOM = TEXT_WIDTH - 240;

QString recent_row(const storage::Attempt& a)
{
    const double s = a.score.value_or(0.0);
    const double m = a.max_score.value_or(0.0);
    const int percent = detail::percent(s, m);
    QString title = words_within(a.paper_title, TITLE_ROOM, 9);
    if (a.mode == storage::MODE_PRACTICE) title += QStringLiteral(" (practice)");
    return QStringLiteral("<tr><td>") + escape(format_date(a.submitted_at)) + QStringLiteral("</td><td>") + title +
           QStringLiteral("</td><td align='right'>") + fmt(s) + QStringLiteral(" / ") + fmt(m) +
           QStringLiteral("</td><td align='right'>") + QString::number(percent) + QStringLiteral("%</td></tr>");
}

}  // namespace

QString progress_report_html(const QString& student_name, int grade, const insights::Insights& info,
                             const std::vector<storage::Attempt>& attempts,
                             const std::vector<rewards::Badge>& badge_list)
{
    QString body = QStringLiteral("<table width='100%'><tr><td>"
                                  "<span style='font-size:11pt; font-weight:bold; color:#5B21B6;'>") +
                   places::APP_NAME + QStringLiteral("</span> <span style='font-size:9pt; color:#555555;'>&nbsp;") +
                   places::TAGLINE +
                   QStringLiteral("</span></td><td align='right' style='font-size:9pt; color:#555555;'>Printed ") +
                   escape(format_date(std::nullopt)) + QStringLiteral("</td></tr></table><hr/>");

    body += QStringLiteral("<h2 align='center'>Progress report - ") +
            words_within(student_name, TEXT_WIDTH, TITLE_POINTS, true) + QStringLiteral("</h2>");
    body += QStringLiteral("<p align='center' style='margin-top:0px;'>Grade ") + QString::number(grade) +
            QStringLiteral("</p>");

    body += QStringLiteral("<table width='100%' border='1' cellspacing='0' cellpadding='4' "
                           "style='border-color:#999999; border-style:solid; font-size:10pt;'><tr>");
    body += total_cell(QString::number(info.tests), info.tests == 1 ? QStringLiteral("test") : QStringLiteral("tests"));
    body += total_cell(QString::number(info.questions),
                       info.questions == 1 ? QStringLiteral("question") : QStringLiteral("questions"));
    body += total_cell(QString::number(info.accuracy()) + QLatin1Char('%'), QStringLiteral("fully right"));
    body += total_cell(QString::number(info.average) + QLatin1Char('%'), QStringLiteral("average score"));
    body += total_cell(QString::number(info.stars), info.stars == 1 ? QStringLiteral("star") : QStringLiteral("stars"));
    body += total_cell(QString::number(info.best_streak), QStringLiteral("best day streak"));
    body += QStringLiteral("</tr></table>");

    body += QStringLiteral("<p><b>Trend:</b> ") + trend_word(info.trend) + QStringLiteral("<br/><b>Strengths:</b> ") +
            names(info.strengths()) + QStringLiteral("<br/><b>Needs practice:</b> ") + names(info.needs_practice()) +
            QStringLiteral("</p>");

    body += two_columns(QStringLiteral("Subjects"), bars(info.subjects), QStringLiteral("Kinds of question"),
                        bars(info.kinds));
    if (!info.topics.empty()) body += topics_html(info.topics);

    // The heading and the tests are one block, which the printer keeps on one
    // page; the block keeps the space above it, which a heading at the top of a
    // table cell loses.
    QString recent = QStringLiteral("<h3 style='margin-bottom:2px;'>Recent tests</h3>"
                                    "<table width='100%' cellpadding='1' style='font-size:9pt;'>");
    if (attempts.empty()) recent += QStringLiteral("<tr><td>No tests yet.</td></tr>");
    for (std::size_t i = 0; i < attempts.size() && i < REPORT_TESTS; ++i) recent += recent_row(attempts[i]);
    body += block(recent + QStringLiteral("</table>"), 6);

    QStringList earned;
    for (const rewards::Badge& badge : badge_list)
        if (badge.earned) earned << words_within(badge.name, TEXT_WIDTH, BADGE_POINTS);
    body += QStringLiteral("<p style='font-size:9pt;'><b>Badges earned (") + QString::number(earned.size()) +
            QStringLiteral(" of ") +
            QString::number(badge_list.size()) + QStringLiteral("):</b> ") +
            (earned.isEmpty() ? QStringLiteral("-") : earned.join(QStringLiteral(", "))) + QStringLiteral("</p>");

    return page(body, QStringLiteral("Progress report - ") + student_name, QLatin1String(printer::ONE_PAGE_MARK));
}

}  // namespace ilvor::layouts
