// The blank question paper and the parent's answer-key copy.
#include "printing/layouts.h"

#include "core/base/format.h"

#include <QStringList>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace ilvor::layouts {

using namespace detail;
using paper::Choice;
using paper::Question;

namespace {

// How far a list (the marking guide's points) is indented in its column.
constexpr double LIST_INDENT = 40;
// The size in points of a section's heading, which is bold.
constexpr double SECTION_POINTS = 10.8;

// The space above a section's heading.
constexpr int SECTION_GAP = 12;

// The widths of a match table's two columns of entries and of the room
// between its dots, where the lines are drawn.
struct MatchColumns {
    double left;
    double right;
    double between;
};

// The padding of a match table's cells, on each side.
constexpr int MATCH_PADDING = 5;

// Qt narrows a table too wide for its room column by column, below an entry's
// longest word, and then cuts that word: each column of entries is given its
// width. Both take their entries' full widths where they fit; else each has
// at least its longest word and as much of the rest as the other leaves, and
// the room between the dots narrows from 90 to 40 pixels before a word is cut.
// Where the two longest words are wider than the room together, the column
// whose longest word is shorter keeps that word's room (up to half the room,
// more when its entries are wider), and the other column has the rest: only a
// word wider than its column is broken, into even pieces (see words_within).
// The widths are the texts'.
MatchColumns match_columns(const Question& q, double points)
{
    double widths[2] = {0, 0};
    double words[2] = {0, 0};
    for (const int side : {0, 1})
        for (const Choice& entry : side == 0 ? q.left : q.right) {
            widths[side] = std::max(widths[side], text_width(entry.text, points));
            words[side] = std::max(words[side], widest_word(entry.text, points));
        }
    // Five padded cells, two of them a dot's.
    const double room = BODY_WIDTH - 5 * cell_width(0, MATCH_PADDING) - 2 * text_width(QStringLiteral("\u25CF"), points);
    const double between = std::clamp(room - words[0] - words[1], 40.0, 90.0);
    const double text_room = room - between;
    if (words[0] + words[1] > text_room) {
        const int shorter = words[0] <= words[1] ? 0 : 1;
        const double half = text_room / 2;
        double share[2];
        share[shorter] = std::ceil(std::clamp(widths[shorter], std::min(words[shorter], half), half));
        share[1 - shorter] = std::floor(text_room - share[shorter]);
        return {share[0], share[1], std::floor(between)};
    }
    double left = std::min(widths[0], std::max(words[0], text_room / 2));
    const double right = std::min(widths[1], std::max(words[1], text_room - left));
    left = std::min(widths[0], std::max(words[0], text_room - right));
    return {std::ceil(left), std::ceil(right), std::floor(between)};
}

// Two columns of entries with a dot beside each and room between to draw the
// lines. Each dot has a cell of its own in the middle of its row, so the two
// dots of a row stay level however many lines an entry wraps to.
QString match_html(const Question& q)
{
    constexpr double POINTS = 12;
    const MatchColumns columns = match_columns(q, POINTS);
    // A cell's width holds its padding as well as its text.
    const QString left_cell = QStringLiteral("<tr><td align='right' valign='middle' width='%1'>")
                                  .arg(cell_width(columns.left, MATCH_PADDING));
    const QString right_cell =
        QStringLiteral("</td><td valign='middle' width='%1'>").arg(cell_width(columns.right, MATCH_PADDING));
    const QString between =
        QStringLiteral("</td><td width='%1'></td><td valign='middle'>").arg(cell_width(columns.between, MATCH_PADDING));
    QString out = QStringLiteral("<br/><i style='font-size:9pt;'>Draw a line to join each pair.</i>"
                                 "<table cellspacing='0' cellpadding='%1' style='font-size:12pt;'>")
                      .arg(MATCH_PADDING);
    const std::size_t rows = std::max(q.left.size(), q.right.size());
    for (std::size_t i = 0; i < rows; ++i) {
        const bool left = i < q.left.size();
        const bool right = i < q.right.size();
        out += left_cell + (left ? words_within(q.left[i].text, columns.left, POINTS) : QString()) +
               QStringLiteral("</td><td valign='middle'>") + (left ? QStringLiteral("&#9679;") : QString()) + between +
               (right ? QStringLiteral("&#9679;") : QString()) + right_cell +
               (right ? words_within(q.right[i].text, columns.right, POINTS) : QString()) + QStringLiteral("</td></tr>");
    }
    out += QStringLiteral("</table>");
    return out;
}

// The items, each after a box as wide as the grade writes a number in, on
// lines as the options are.
QString ordering_html(const paper::Paper& paper, const Question& q)
{
    // Each item's text is given its width beside its box (Qt would narrow it
    // below its words and break them); a word wider than the room beside a
    // box breaks into even pieces.
    constexpr int PADDING = 4;
    constexpr double BOX_ROOM = 80;
    const double spaces = text_width(QStringLiteral("   "), 11);
    const double widest = BODY_WIDTH - BOX_ROOM - spaces;
    std::vector<Cell> cells;
    for (const Choice& item : paper::display_order(q)) {
        const double width = std::min(text_width(item.text, 11), widest);
        cells.push_back({{number_box(paper.grade, 2) +
                          QStringLiteral("<td valign='middle' width='%1'>").arg(std::ceil(cell_width(width + spaces, PADDING))) +
                          words_within(item.text, widest, 11) + QStringLiteral("&nbsp;&nbsp;&nbsp;</td>")},
                         width + BOX_ROOM});
    }
    return QStringLiteral("<br/><i style='font-size:9pt;'>Number them 1, 2, 3 ... in the right order.</i>") +
           cell_rows(cells, QStringLiteral("<table cellspacing='0' cellpadding='%1' style='margin-top:4px;'>").arg(PADDING),
                      BODY_WIDTH, true);
}

// The answer space of a question, by type.
QString answer_space(const paper::Paper& paper, const Question& q)
{
    const QString& type = q.type;
    if (type == QLatin1String("mcq")) return option_lines(q, true, true, 11, QUESTION_COLUMN);
    if (type == QLatin1String("true_false")) return option_lines(q, false, true, 11, QUESTION_COLUMN);
    if (type == QLatin1String("fill_blank"))
        return q.prompt.contains(paper::BLANK_MARK) ? QString()
                                                    : QStringLiteral("<br/>Answer: ") + QString(30, QLatin1Char('_'));
    if (type == QLatin1String("match")) return match_html(q);
    if (type == QLatin1String("short_answer")) return writing_lines(paper.grade, q.answer_lines);
    if (type == QLatin1String("numeric")) {
        QString out = QStringLiteral("<br/>Answer: ") + blank(paper.grade);
        if (!q.unit.isEmpty()) out += QLatin1Char(' ') + words_within(q.unit, QUESTION_COLUMN, 11);
        return out;
    }
    if (type == QLatin1String("multi_blank")) return QString();  // the widened gaps in the prompt
    if (type == QLatin1String("ordering")) return ordering_html(paper, q);
    if (type == QLatin1String("arithmetic")) return QStringLiteral("<br/>") + arithmetic_html(q, paper.grade);
    return new_type_block(paper, q);
}

// The empty box for the missing number, with room for one digit more than the
// longest number of the sum, in the grade's handwriting. Qt's rich text draws
// borders round table cells but not round spans, so the box is a bordered cell.
QString sum_box(const Question& q, int grade)
{
    qsizetype digits = 1;
    for (const std::optional<long long>& value : {q.sum_a, q.sum_b, q.sum_result})
        if (value) digits = std::max(digits, QString::number(*value).size());
    return number_box(grade, static_cast<int>(digits));
}

// One part of a sum written in a row: its own cell, or the box.
QString row_cell(const Question& q, const std::optional<long long>& value, int grade)
{
    return value ? QStringLiteral("<td valign='middle'>") + QString::number(*value) + QStringLiteral("</td>")
                 : sum_box(q, grade);
}

// One number of a column sum: the number, or the box as a one-cell table.
QString column_value(const Question& q, const std::optional<long long>& value, int grade)
{
    return value ? QString::number(*value)
                 : QStringLiteral("<table cellspacing='0' cellpadding='0'><tr>") + sum_box(q, grade) +
                       QStringLiteral("</tr></table>");
}

// The points of a key point, as plain text: 0 when it gives none, the dash
// for an empty value.
QString point_value(const Json& point)
{
    if (!point.is_object() || !point.contains("points")) return QStringLiteral("0");
    const Json& points = point["points"];
    if (points.is_null()) return fmt(std::nullopt);
    if (json::is_real_number(points)) return fmt(json::number_value(points));
    return format::shown_value(points);
}

}  // namespace

QString detail::arithmetic_html(const Question& q, int grade)
{
    const QString sign = paper::ARITHMETIC_OPS.at(q.sum_op);
    if (q.layout == QLatin1String("vertical"))
        return QStringLiteral("<table cellpadding='2' style='font-size:16pt; margin-left:20px;'><tr><td></td>"
                              "<td align='right'>") +
               column_value(q, q.sum_a, grade) + QStringLiteral("</td></tr><tr><td>") + sign +
               QStringLiteral("</td><td align='right' style='border-bottom:2px solid #000;'>") +
               column_value(q, q.sum_b, grade) + QStringLiteral("</td></tr><tr><td></td><td align='right'>") +
               column_value(q, q.sum_result, grade) + QStringLiteral("</td></tr></table>");
    // A row of cells, so that the box can have its border.
    return QStringLiteral("<table cellspacing='0' cellpadding='3' style='font-size:15pt;'><tr>") +
           row_cell(q, q.sum_a, grade) + QStringLiteral("<td valign='middle'>") + sign + QStringLiteral("</td>") +
           row_cell(q, q.sum_b, grade) + QStringLiteral("<td valign='middle'>=</td>") +
           row_cell(q, q.sum_result, grade) + QStringLiteral("</tr></table>");
}

QString detail::question_block(const paper::Paper& paper, const Question& q)
{
    QString body;
    if (q.type == QLatin1String("multi_blank") || q.type == QLatin1String("fill_blank")) {
        // Each gap widened to the grade's handwriting; the words around it kept whole where they fit.
        QStringList parts;
        for (const QString& part : q.prompt.split(paper::BLANK_MARK)) parts << lines_within(part, QUESTION_COLUMN, 11);
        body = parts.join(blank(paper.grade));
    } else {
        body = lines_within(q.prompt, QUESTION_COLUMN, 11);
    }
    if (q.type != QLatin1String("label_picture")) {
        const QString picture = picture_html(paper, q.image, [](const QString& file) {
            return QStringLiteral("<img src=\"") + escape(file) + QStringLiteral("\" height=\"") +
                   QString::number(fitted_height(file, 140, BODY_WIDTH)) + QStringLiteral("\"/>");
        });
        if (!picture.isEmpty()) body += QStringLiteral("<br/>") + picture;
    }
    body += answer_space(paper, q);

    // Qt keeps a cell to the width it is given and breaks a word that does not
    // fit, whatever nowrap says: the number and marks columns are wide enough for
    // "Q100." and "[12.5 marks]" in the printed fonts.
    return QStringLiteral("<table width=\"100%\" cellspacing=\"0\" cellpadding=\"%1\" style=\"margin-top:6px;\"><tr>"
                          "<td width=\"%2\" valign=\"top\" nowrap><b>Q")
               .arg(QUESTION_PADDING)
               .arg(NUMBER_CELL) +
           QString::number(q.number) + QStringLiteral(".</b></td><td valign=\"top\">") + body +
           QStringLiteral("</td><td width=\"%1\" valign=\"top\" align=\"right\" nowrap style=\"font-size:9pt;\">")
               .arg(MARKS_CELL) +
           marks(q.marks) + QStringLiteral("</td></tr></table>");
}

QString detail::answer_block(const paper::Paper& paper, const Question& q, const Json& answer)
{
    QString text = QStringLiteral("<b>Answer:</b> ") + words_within(describe_answer(q, answer), QUESTION_COLUMN, 11);
    if (q.type == QLatin1String("tap_picture")) {
        const QString marked = marked_picture(paper, q, answer, BODY_WIDTH);
        if (!marked.isEmpty()) text += QStringLiteral("<br/>") + marked;
    }
    const Json& rubric = json::get(answer, "rubric");
    if (json::truthy(rubric)) {
        text += QStringLiteral("<br/><b>Marking guide:</b><ul>");
        const Json& points = json::get(rubric, "key_points");
        if (points.is_array()) {
            for (const Json& point : points) {
                text += QStringLiteral("<li>") +
                        words_within(format::shown_value(json::get(point, "text")) + QStringLiteral(" (") +
                                         point_value(point) + QStringLiteral(")"),
                                     QUESTION_COLUMN - LIST_INDENT, 11) +
                        QStringLiteral("</li>");
            }
        }
        text += QStringLiteral("</ul>");
        const Json& notes = json::get(rubric, "notes_for_grader");
        if (json::truthy(notes))
            text += QStringLiteral("<i>") + words_within(format::shown_value(notes), QUESTION_COLUMN, 11) +
                    QStringLiteral("</i>");
    }
    // The same columns as the question above it, so the answer starts under
    // the question's text.
    return QStringLiteral("<table width=\"100%\" cellspacing=\"0\" cellpadding=\"%1\"><tr><td width=\"%2\"></td>"
                          "<td style=\"color:#15803d;\">")
               .arg(QUESTION_PADDING)
               .arg(NUMBER_CELL) +
           text + QStringLiteral("</td><td width=\"%1\"></td></tr></table>").arg(MARKS_CELL);
}

QString question_paper_html(const paper::Paper& paper, const std::optional<QString>& student_name,
                            const paper::AnswerKey* key)
{
    const QString date = QStringLiteral("Date: ______________");
    const QString name = student_name && !student_name->isEmpty()
                             ? words_within(*student_name, name_room(date, HEADING_POINTS), HEADING_POINTS)
                             : QString(28, QLatin1Char('_'));
    QString body = header(paper, QStringLiteral("<tr><td>Name: ") + name + QStringLiteral("</td><td align=\"right\">") +
                                      date + QStringLiteral("</td></tr>"));
    if (key)
        body += QStringLiteral("<p align=\"center\" style=\"font-size:12pt; font-weight:bold; color:#b91c1c;\">"
                               "ANSWER KEY - PARENT COPY - keep away from the student</p>");
    if (!paper.instructions.isEmpty())
        body += QStringLiteral("<p style=\"font-size:10pt;\"><i>Instructions: ") +
                words_within(paper.instructions, TEXT_WIDTH, HEADING_POINTS) +
                QStringLiteral("</i></p>");
    // Each question with its answer is one block; a section's heading joins
    // its first question, and the closing line the last one.
    // (A heading at the top of a table cell loses its margin: the block keeps it.)
    std::vector<std::pair<QString, int>> blocks;
    for (const paper::Section& section : paper.sections) {
        QString heading;
        if (!section.title.isEmpty())
            heading = QStringLiteral("<h3 style=\"margin-top:14px;\">Section ") +
                      words_within(section.id + QStringLiteral(": ") + section.title, TEXT_WIDTH, SECTION_POINTS, true) +
                      QStringLiteral("</h3>");
        for (const Question& q : section.questions) {
            QString block = heading + question_block(paper, q);
            if (key) block += answer_block(paper, q, key->at(q.id));
            blocks.emplace_back(block, heading.isEmpty() ? 0 : SECTION_GAP);
            heading.clear();
        }
        if (!heading.isEmpty()) blocks.emplace_back(heading, SECTION_GAP);
    }
    const QString end = QStringLiteral("<p align=\"center\" style=\"font-size:9pt; color:#777777;\">*** End of paper ***</p>");
    if (blocks.empty())
        blocks.emplace_back(end, 0);
    else
        blocks.back().first += end;
    for (const auto& [block, gap] : blocks) body += detail::block(block, gap);
    // A child writes on the blank paper; the key is read.
    return key ? page(body, paper.title + QStringLiteral(" - answer key"))
               : page(body, paper.title, QLatin1String(printer::WRITTEN_ON_MARK));
}

}  // namespace ilvor::layouts
