// One child's one-page progress report.
#include "printing/layouts.h"

#include "core/library.h"
#include "core/storage.h"

#include <QStringList>

namespace ilvor::layouts {

using namespace detail;
using insights::Area;

namespace {

QString trend_word(const QString& trend)
{
    if (trend == QLatin1String("up")) return QStringLiteral("improving");
    if (trend == QLatin1String("down")) return QStringLiteral("dipping - more practice will help");
    if (trend == QLatin1String("steady")) return QStringLiteral("steady");
    return QStringLiteral("-");
}

QString bars(const std::vector<Area>& areas)
{
    if (areas.empty()) return QStringLiteral("<p><i>Not enough results yet.</i></p>");
    QString out = QStringLiteral("<table width='100%' cellpadding='3' style='font-size:10pt;'>");
    for (const Area& area : areas)
        out += QStringLiteral("<tr><td width='40%'>") + _escape(area.name) +
               QStringLiteral("</td><td width='15%' align='right'><b>") + QString::number(area.percent()) +
               QStringLiteral("%</b></td><td width='45%' style='color:#555555;'>") + QString::number(area.answered) +
               QStringLiteral(" questions, ") + QString::number(area.right) + QStringLiteral(" fully right</td></tr>");
    out += QStringLiteral("</table>");
    return out;
}

QString names(const std::vector<Area>& areas)
{
    if (areas.empty()) return QStringLiteral("-");
    QStringList parts;
    for (const Area& area : areas)
        parts << _escape(area.name) + QStringLiteral(" (") + QString::number(area.percent()) + QStringLiteral("%)");
    return parts.join(QStringLiteral(", "));
}

QString total_cell(const QString& value, const QString& label)
{
    return QStringLiteral("<td align='center'><b style='font-size:16pt;'>") + value + QStringLiteral("</b><br/>") + label +
           QStringLiteral("</td>");
}

QString recent_row(const storage::Attempt& a)
{
    const double s = a.score.value_or(0.0);
    const double m = a.max_score.value_or(0.0);
    const int percent = _percent(s, m);
    QString title = _escape(a.paper_title);
    if (a.mode == storage::MODE_PRACTICE) title += QStringLiteral(" (practice)");
    return QStringLiteral("<tr><td>") + _escape(format_date(a.submitted_at)) + QStringLiteral("</td><td>") + title +
           QStringLiteral("</td><td align='right'>") + _fmt(s) + QStringLiteral(" / ") + _fmt(m) +
           QStringLiteral("</td><td align='right'>") + QString::number(percent) + QStringLiteral("%</td></tr>");
}

}  // namespace

QString progress_report_html(const QString& student_name, int grade, const insights::Insights& info,
                             const std::vector<storage::Attempt>& attempts,
                             const std::vector<rewards::Badge>& badge_list)
{
    QString body = QStringLiteral("<table width='100%'><tr><td>"
                                  "<span style='font-size:11pt; font-weight:bold; color:#5B21B6;'>") +
                   library::APP_NAME + QStringLiteral("</span> <span style='font-size:9pt; color:#555555;'>&nbsp;") +
                   library::TAGLINE +
                   QStringLiteral("</span></td><td align='right' style='font-size:9pt; color:#555555;'>Printed ") +
                   _escape(format_date(std::nullopt)) + QStringLiteral("</td></tr></table><hr/>");

    body += QStringLiteral("<h2 align='center'>Progress report - ") + _escape(student_name) + QStringLiteral("</h2>");
    body += QStringLiteral("<p align='center'>Grade ") + QString::number(grade) + QStringLiteral("</p>");

    body += QStringLiteral("<table width='100%' border='1' cellspacing='0' cellpadding='6' "
                           "style='border-color:#999999; font-size:10pt;'><tr>");
    body += total_cell(QString::number(info.tests), QStringLiteral("tests"));
    body += total_cell(QString::number(info.questions), QStringLiteral("questions"));
    body += total_cell(QString::number(info.accuracy()) + QLatin1Char('%'), QStringLiteral("fully right"));
    body += total_cell(QString::number(info.average) + QLatin1Char('%'), QStringLiteral("average score"));
    body += total_cell(QString::number(info.stars), QStringLiteral("stars"));
    body += total_cell(QString::number(info.best_streak), QStringLiteral("best day streak"));
    body += QStringLiteral("</tr></table>");

    body += QStringLiteral("<p><b>Trend:</b> ") + trend_word(info.trend) + QStringLiteral("<br/><b>Strengths:</b> ") +
            names(info.strengths()) + QStringLiteral("<br/><b>Needs practice:</b> ") + names(info.needs_practice()) +
            QStringLiteral("</p>");

    body += QStringLiteral("<h3>Subjects</h3>") + bars(info.subjects);
    body += QStringLiteral("<h3>Kinds of question</h3>") + bars(info.kinds);
    if (!info.topics.empty()) body += QStringLiteral("<h3>Topics</h3>") + bars(info.topics);

    body += QStringLiteral("<h3>Recent tests</h3><table width='100%' cellpadding='3' style='font-size:10pt;'>");
    if (attempts.empty()) body += QStringLiteral("<tr><td>No tests yet.</td></tr>");
    for (std::size_t i = 0; i < attempts.size() && i < REPORT_TESTS; ++i) body += recent_row(attempts[i]);
    body += QStringLiteral("</table>");

    QStringList earned;
    for (const rewards::Badge& badge : badge_list)
        if (badge.earned) earned << _escape(badge.name);
    body += QStringLiteral("<p><b>Badges earned (") + QString::number(earned.size()) + QStringLiteral(" of ") +
            QString::number(badge_list.size()) + QStringLiteral("):</b> ") +
            (earned.isEmpty() ? QStringLiteral("-") : earned.join(QStringLiteral(", "))) + QStringLiteral("</p>");

    return _page(body);
}

}  // namespace ilvor::layouts
