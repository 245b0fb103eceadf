// The result sheet of one submitted test.
#include "printing/layouts.h"

#include "core/base/format.h"
#include "core/marking/grading.h"
#include "core/base/places.h"
#include "printing/drawings.h"

#include <QDir>
#include <QStringList>

#include <utility>
#include <vector>

namespace ilvor::layouts {

using namespace detail;
using paper::Choice;
using paper::Question;

namespace {

// The widest picture in a result row: the text column less the number and
// mark columns and the cell padding.
constexpr int RESULT_PICTURE_WIDTH = 420;

// A result row: the cells of the question's number and of its mark (their
// widths hold "Q100" and "to be marked"), the padding of every cell, on each
// side, and the border round each cell and round the row. Between them, the
// row's column holds the question and the answers.
constexpr int RESULT_NUMBER_CELL = 60;
constexpr int MARK_CELL = 110;
constexpr int ROW_PADDING = 6;
constexpr int ROW_BORDER = 1;
constexpr double RESULT_COLUMN = TEXT_WIDTH - RESULT_NUMBER_CELL - MARK_CELL - 2 * ROW_PADDING - 4 * ROW_BORDER;
// The size in points of the lists and answers under the question and of the
// notes under them.
constexpr double ANSWER_POINTS = 10;
constexpr double NOTE_POINTS = 9;

struct MarkCell {
    QString symbol;
    QString colour;
    QString text;
};

MarkCell mark_cell(const Question& q, const storage::StoredAnswer& record)
{
    if (record.status == grading::QUEUED)
        return {QStringLiteral("&hellip;"), QStringLiteral("#92400e"), QStringLiteral("to be marked")};
    const double got = record.score.value_or(0.0);
    const QString text = fmt(got) + QStringLiteral(" / ") + fmt(q.marks);
    if (got >= q.marks) return {QStringLiteral("&#10003;"), QStringLiteral("#15803d"), text};
    if (got > 0) return {QStringLiteral("&#189;"), QStringLiteral("#b45309"), text};
    return {QStringLiteral("&#10007;"), QStringLiteral("#b91c1c"), text};
}

// The texts of a list as small() prints them.
QString listed_texts(const std::vector<Choice>& list)
{
    QStringList texts;
    for (const Choice& c : list) texts << words_within(c.text, RESULT_COLUMN, ANSWER_POINTS);
    return texts.join(QStringLiteral(", "));
}

QString small(const QString& html)
{
    return QStringLiteral("<br/><span style='font-size:10pt;'>") + html + QStringLiteral("</span>");
}

QString drawing(const QString& path, const QString& size_attribute)
{
    return QStringLiteral("<br/><img src='") + escape(path) + QStringLiteral("' ") + size_attribute +
           QStringLiteral("/>");
}

QString question_row(const paper::Paper& paper, const Question& q, const storage::StoredAnswer& record,
                     const paper::AnswerKey* key)
{
    const MarkCell cell = mark_cell(q, record);
    // With the key, a tap-the-picture question shows its picture once, with
    // the right place drawn round.
    const bool marked = key && q.type == QLatin1String("tap_picture") && picture_of(paper, q.image);
    Question shown = q;
    if (marked) shown.image.reset();
    QString body = question_text(paper, shown);
    body += QStringLiteral("<br/><span style='font-size:10pt;'>Your answer: <b>") +
            lines_within(describe_stored(q, record), RESULT_COLUMN, ANSWER_POINTS, true) + QStringLiteral("</b></span>");
    if (key) {
        const Json& answer = key->at(q.id);
        body += QStringLiteral("<br/><span style='font-size:10pt; color:#15803d;'>Correct answer: <b>") +
                lines_within(describe_answer(q, answer), RESULT_COLUMN, ANSWER_POINTS, true) + QStringLiteral("</b></span>");
        if (marked) body += QStringLiteral("<br/>") + marked_picture(paper, q, answer, RESULT_PICTURE_WIDTH);
        const Json& explanation = json::get(answer, "explanation");
        if (json::truthy(explanation))
            body += QStringLiteral("<br/><span style='font-size:9pt; color:#555555;'>Why: ") +
                    words_within(format::shown_value(explanation), RESULT_COLUMN, NOTE_POINTS) +
                    QStringLiteral("</span>");
    }
    if (record.feedback && !record.feedback->isEmpty())
        body += QStringLiteral("<br/><i style='font-size:9pt;'>") + words_within(*record.feedback, RESULT_COLUMN, NOTE_POINTS) +
                QStringLiteral("</i>");

    // Fixed widths that hold "Q100" and "to be marked": Qt breaks a word that
    // does not fit its cell. Each row is a table of its own, which the printer
    // keeps on one page. A solid border: Qt's default outset one draws its top
    // and left sides too pale to print.
    return QStringLiteral("<table width='100%' border='%1' cellspacing='0' cellpadding='%2' "
                          "style='font-size:11pt; border-color:#bbbbbb; border-style:solid; border-collapse:collapse;'>"
                          "<tr><td width='%3' valign='top'><b>Q")
               .arg(ROW_BORDER)
               .arg(ROW_PADDING)
               .arg(RESULT_NUMBER_CELL) +
           QString::number(q.number) + QStringLiteral("</b></td><td valign='top'>") + body +
           QStringLiteral("</td><td width='%1' valign='top' align='right' style='color:").arg(MARK_CELL) + cell.colour +
           QStringLiteral(";'><span style='font-size:14pt; font-weight:bold;'>") + cell.symbol +
           QStringLiteral("</span><br/>") + cell.text + QStringLiteral("</td></tr></table>");
}

}  // namespace

QString detail::question_text(const paper::Paper& paper, const Question& q)
{
    QString out = lines_within(q.prompt, RESULT_COLUMN, 11);
    // The answers to a labelled picture name the boxes by number: the picture
    // shows the numbered boxes.
    const QString picture =
        q.type == QLatin1String("label_picture")
            ? picture_html(paper, q.image, [&q](const QString& file) { return labelled_picture(file, q.points); })
            : picture_html(paper, q.image, [](const QString& file) {
                  return QStringLiteral("<img src=\"") + escape(file) + QStringLiteral("\" height=\"") +
                         QString::number(fitted_height(file, 80, RESULT_PICTURE_WIDTH)) + QStringLiteral("\"/>");
              });
    if (!picture.isEmpty()) out += QStringLiteral("<br/>") + picture;

    const QString& type = q.type;
    if (type == QLatin1String("mcq")) {
        out += option_lines(q, true, false, 10, RESULT_COLUMN);
    } else if (type == QLatin1String("arithmetic")) {
        out += QStringLiteral("<br/><span style='font-size:13pt;'>") +
               escape(paper::arithmetic_text(q, QStringLiteral("___"))) + QStringLiteral("</span>");
    } else if (type == QLatin1String("match")) {
        out += small(listed_texts(q.left) + QStringLiteral("  &rarr;  ") + listed_texts(q.right));
    } else if (type == QLatin1String("ordering")) {
        out += small(listed_texts(paper::display_order(q)));
    } else if (type == QLatin1String("numeric")) {
        if (!q.unit.isEmpty())
            out += QStringLiteral(" <span style='font-size:10pt;'>(") + words_within(q.unit, RESULT_COLUMN, ANSWER_POINTS) +
                   QStringLiteral(")</span>");
    } else if (type == QLatin1String("picture_choice") || type == QLatin1String("odd_one_out")) {
        out += picture_cells(paper, q.options, true, 50);
    } else if (type == QLatin1String("sort_groups")) {
        out += small(QStringLiteral("Groups: ") + listed_texts(q.groups));
    } else if (type == QLatin1String("clock")) {
        out += drawing(drawings::clock_png(q.clock_hour, q.clock_minute),
                       QStringLiteral("height='%1'").arg(drawings::PRINTED_CLOCK_HEIGHT));
    } else if (type == QLatin1String("number_line")) {
        out += drawing(drawings::number_line_png(q.line_start, q.line_end, q.line_step, q.line_labels),
                       QStringLiteral("width='%1'").arg(drawings::PRINTED_NUMBER_LINE_WIDTH));
    } else if (type == QLatin1String("count_objects")) {
        if (!q.count_object.isEmpty())
            out += drawing(drawings::objects_png(q.count_object, q.count_n, q.id), QStringLiteral("width='200'"));
    } else if (type == QLatin1String("make_sentence")) {
        out += QStringLiteral("<br/>") + tiles_html(q, QStringLiteral("10pt"));
    }
    return out;
}

QString result_html(const paper::Paper& paper, const QString& student_name,
                    const std::map<QString, storage::StoredAnswer>& responses, double score, double max_score,
                    const std::optional<QString>& submitted_at, const paper::AnswerKey* key)
{
    const int stars = grading::stars_for(score, max_score);
    const int percent = detail::percent(score, max_score);
    int pending = 0;
    for (const auto& [qid, record] : responses)
        if (record.status == grading::QUEUED) ++pending;

    const QString date = QStringLiteral("Date: ") + format_date(submitted_at);
    QString body = header(paper, QStringLiteral("<tr><td>Name: <b>") +
                                      words_within(student_name, name_room(date, HEADING_POINTS), HEADING_POINTS, true) +
                                      QStringLiteral("</b></td><td align=\"right\">") + escape(date) +
                                      QStringLiteral("</td></tr>"));

    body += QStringLiteral("<table width='100%' border='1' cellspacing='0' cellpadding='8' "
                           "style='margin-top:8px; border-color:#999999; border-style:solid;'><tr>"
                           "<td align='center'><span style='font-size:20pt; font-weight:bold;'>") +
            fmt(score) + QStringLiteral(" / ") + fmt(max_score) +
            QStringLiteral("</span><br/><span style='font-size:10pt;'>Score (") + QString::number(percent) +
            QStringLiteral("%)</span></td><td align='center'><span style='font-size:20pt;'>") +
            QStringLiteral("&#9733;").repeated(stars) + QStringLiteral("&#9734;").repeated(3 - stars) +
            QStringLiteral("</span><br/><span style='font-size:10pt;'>") + encouragement(stars) +
            QStringLiteral("</span></td></tr></table>");

    if (pending > 0)
        body += QStringLiteral("<p><i>") +
                plural(pending, QStringLiteral("written answer is"), QStringLiteral("written answers are")) +
                QStringLiteral(" waiting to be marked by a parent or teacher.</i></p>");

    // The heading stays with the first row; its block keeps the space above
    // it, which a heading at the top of a table cell loses. The closing line
    // joins the last row, so that it never takes a page of its own.
    QString heading = QStringLiteral("<h3>Question by question</h3>");
    const storage::StoredAnswer empty{};
    std::vector<std::pair<QString, int>> blocks;
    for (const Question& q : paper.questions()) {
        const auto it = responses.find(q.id);
        blocks.emplace_back(heading + question_row(paper, q, it == responses.end() ? empty : it->second, key),
                            heading.isEmpty() ? 0 : 14);
        heading.clear();
    }
    if (!heading.isEmpty()) blocks.emplace_back(heading, 14);
    blocks.back().first += QStringLiteral("<p align='center' style='font-size:9pt; color:#777777;'>Printed from ") +
                           places::APP_NAME + QStringLiteral(" &middot; ") + places::TAGLINE +
                           QStringLiteral("</p>");
    for (const auto& [block, gap] : blocks) body += detail::block(block, gap);
    return page(body, paper.title + QStringLiteral(" - ") + student_name);
}

}  // namespace ilvor::layouts
