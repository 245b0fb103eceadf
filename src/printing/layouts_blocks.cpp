// Pencil versions of the picture and interactive questions: pictures to tick,
// group tables, drawn clocks, number lines and objects, labelled pictures, tiles.
#include "printing/layouts.h"

#include "printing/drawings.h"
#include "printing/picture_file.h"

#include <QDir>
#include <QFont>
#include <QFontMetricsF>
#include <QStringList>

#include <algorithm>
#include <cmath>

namespace ilvor::layouts {

using namespace detail;
using paper::Choice;
using paper::Question;

static_assert(drawings::PRINTED_NUMBER_LINE_WIDTH <= BODY_WIDTH && drawings::PRINTED_LABELLED_PICTURE_WIDTH <= BODY_WIDTH,
              "a drawing is printed wider than the question's column");

namespace {

// What a picture cell adds to its picture's width: padding 8 on both sides and
// the table's spacing.
constexpr int PICTURE_PADDING = 8;
constexpr double CELL_ROOM = 2 * PICTURE_PADDING + 4;

QString note(const QString& text)
{
    return QStringLiteral("<br/><i style='font-size:9pt;'>") + text + QStringLiteral("</i>");
}

// An image of the program's own drawings, its path in single quotes.
QString drawing(const QString& path, const QString& size_attribute)
{
    return QStringLiteral("<br/><img src='") + escape(path) + QStringLiteral("' ") + size_attribute +
           QStringLiteral("/>");
}

// A blank for the hours or the minutes of a time.
QString half_blank(int grade)
{
    const QString blank = detail::blank(grade);
    return blank.first(blank.size() / 2);
}

QString repeated(const QString& piece, int count, const QString& separator)
{
    QStringList pieces;
    for (int i = 0; i < count; ++i) pieces << piece;
    return pieces.join(separator);
}

QString sort_block(const paper::Paper& paper, const Question& q)
{
    const std::vector<Choice> items = paper::display_order(q);
    QStringList words;
    std::vector<Choice> pictured;
    for (const Choice& item : items) {
        if (!item.text.isEmpty()) words << words_within(item.text, QUESTION_COLUMN, 11);
        if (item.image && !item.image->isEmpty()) pictured.push_back(item);
    }
    QString out = QStringLiteral("<br/><i style='font-size:9pt;'>Write each one in the right group.</i><br/>");
    out += words.join(QStringLiteral(", "));
    if (!pictured.empty()) out += picture_cells(paper, pictured, false);
    // Each group a column with its name over room to write in, as many side by
    // side as the column holds with every name on one line, each given its
    // width (Qt would narrow one below its name's words and break them); a
    // word of a name wider than the whole room breaks into even pieces.
    const double room = BODY_WIDTH * 0.9;
    constexpr int PADDING = 6;
    const double padded = cell_width(0, PADDING, 1);
    std::vector<Cell> columns;
    for (const Choice& group : q.groups) {
        const double width = std::min(room, std::max(room / static_cast<double>(q.groups.size()) - 1,
                                                     text_width(group.text, 11, true) + padded));
        const QString cell = QStringLiteral(" width='%1' style='border:1px solid #333;'>").arg(std::floor(width));
        columns.push_back({{QStringLiteral("<th") + cell + words_within(group.text, room - padded, 11, true) +
                                QStringLiteral("</th>"),
                            QStringLiteral("<td") + cell + QStringLiteral("&nbsp;<br/>&nbsp;<br/>&nbsp;<br/>&nbsp;</td>")},
                           width});
    }
    return out + cell_rows(columns, QStringLiteral("<table width='90%' cellspacing='0' cellpadding='%1'>").arg(PADDING), room);
}

QString label_block(const paper::Paper& paper, const Question& q)
{
    QStringList lines;
    for (std::size_t n = 1; n <= q.points.size(); ++n)
        lines << QString::number(n) + QStringLiteral(".&nbsp;") + blank(paper.grade);
    const QString numbered = lines.join(QStringLiteral("&nbsp;&nbsp; "));

    const QString picture =
        picture_html(paper, q.image, [&q](const QString& file) { return labelled_picture(file, q.points); });
    if (picture.isEmpty()) return QStringLiteral("<br/>") + numbered;

    QStringList words;
    for (const Choice& label : paper::display_order(q)) words << words_within(label.text, QUESTION_COLUMN, 9);
    return QStringLiteral("<br/>") + picture + QStringLiteral("<br/><i style='font-size:9pt;'>Words: ") +
           words.join(QStringLiteral(", ")) + QStringLiteral("</i><br/>") + numbered;
}

// The top of an option's cell: its picture height pixels high, or the note
// in its place, at most as wide as the question's column, with the width it
// takes.
Cell picture_cell_top(const PaperPicture& picture, int height)
{
    if (!picture.refused.isEmpty())
        return {{refused_note(picture.refused)},
                std::min(text_width(picture_file::refused_words(picture.refused), 9), BODY_WIDTH - CELL_ROOM)};
    return {{QStringLiteral("<img src=\"") + escape(picture.file) + QStringLiteral("\" height=\"") +
             QString::number(height) + QStringLiteral("\"/>")},
            height * 1000.0 / fitted_height(picture.file, 1000, 1000)};
}

}  // namespace

QString detail::labelled_picture(const QString& file, const std::vector<paper::LabelPoint>& points)
{
    return QStringLiteral("<img src='") + escape(drawings::labelled_picture_png(QDir::toNativeSeparators(file), points)) +
           QStringLiteral("' width='%1'/>").arg(drawings::PRINTED_LABELLED_PICTURE_WIDTH);
}

QString detail::picture_cells(const paper::Paper& paper, const std::vector<Choice>& choices, bool letters,
                               int picture_height)
{
    // All pictures at one height, lowered until the row fits the question's
    // column: each cell takes its picture's width and its padding.
    std::vector<std::optional<PaperPicture>> pictures;
    double widths_per_height = 0;
    for (const Choice& choice : choices) {
        pictures.push_back(picture_of(paper, choice.image));
        if (pictures.back() && pictures.back()->refused.isEmpty())
            widths_per_height += 1000.0 / fitted_height(pictures.back()->file, 1000, 1000);
    }
    const double room = BODY_WIDTH - CELL_ROOM * static_cast<double>(choices.size());
    int height = picture_height;
    if (widths_per_height > 0) height = std::max(1, std::min(height, static_cast<int>(room / widths_per_height)));

    // Options whose texts are wider than their pictures take more than one row.
    // Each cell is given its width: Qt measures a text cell beside pictures
    // narrower than its words and then breaks them anywhere ("Do / g").
    const double widest = BODY_WIDTH - CELL_ROOM;
    std::vector<Cell> cells;
    for (std::size_t i = 0; i < choices.size(); ++i) {
        // The letter never parts from its option's first word.
        QString label;
        QString text;
        if (letters) {
            text = QStringLiteral("&#9675;&nbsp;(") + letter(i) + QStringLiteral(")&nbsp;");
            label = QStringLiteral("\u25CB (") + letter(i) + QStringLiteral(") ");
        }
        text += words_within(choices[i].text, widest - detail::text_width(label, 11), 11);
        const double text_width = detail::text_width(label + choices[i].text, 11);
        // A text too long for one line of the column runs on from the left:
        // centred, its second line would stand under the middle of the first.
        const bool wraps = text_width > widest;
        double width = wraps ? widest : text_width;
        QString top;
        if (pictures[i]) {
            const Cell picture = picture_cell_top(*pictures[i], height);
            top = picture.rows.front() + (wraps ? QString() : QStringLiteral("<br/>"));
            width = std::max(width, picture.width);
        }
        const QString cell = QStringLiteral("<td align='center' valign='bottom' width='%1'>")
                                 .arg(std::ceil(cell_width(width, PICTURE_PADDING))) +
                             top +
                             (wraps ? QStringLiteral("<p align='left' style='margin:0px;'>") + text + QStringLiteral("</p>")
                                    : text) +
                             QStringLiteral("</td>");
        cells.push_back({{cell}, width + CELL_ROOM});
    }
    return cell_rows(cells, QStringLiteral("<table cellpadding='%1'>").arg(PICTURE_PADDING));
}

QString detail::tiles_html(const Question& q, const QString& font_size)
{
    // Qt's rich text draws borders round table cells but not round spans: each
    // tile is a bordered cell of a one-row table, the spacing the gap between.
    // Qt keeps a cell's word whole only when told by style. A table does not
    // wrap, so the tiles go into as many rows as the column needs, measured in
    // the printed face with room to spare for the face the printer picks.
    const double points = QString(font_size).remove(QStringLiteral("pt")).toDouble();
    QFont face(QStringLiteral("Segoe UI"));
    face.setPixelSize(std::max(1, qRound(points * 96 / 72)));
    const QFontMetricsF metrics(face);
    const double space = metrics.horizontalAdvance(QChar(0x00A0));

    const QString start = QStringLiteral("<table cellspacing='6' cellpadding='3' style='font-size:") + font_size +
                          QStringLiteral(";'><tr>");
    const QString end = QStringLiteral("</tr></table>");
    QString out = start;
    double used = 0;
    for (const Choice& tile : paper::display_order(q, QStringLiteral("tiles"))) {
        const double width = (metrics.horizontalAdvance(tile.text) + 2 * space) * 1.1 + 16;
        if (used > 0 && used + width > BODY_WIDTH) {
            out += end + start;
            used = 0;
        }
        used += width;
        // A tile wider than the whole column wraps rather than runs off the
        // page, between its words, and inside a word only one wider than the column.
        const bool fits = width <= BODY_WIDTH;
        const QString nowrap = fits ? QStringLiteral(" white-space:nowrap;") : QString();
        out += QStringLiteral("<td style='border:1px solid #333;") + nowrap + QStringLiteral("'>&nbsp;") +
               (fits ? escape(tile.text) : words_within(tile.text, BODY_WIDTH - 16 - 2 * space * 1.1, points)) +
               QStringLiteral("&nbsp;</td>");
    }
    return out + end;
}

QString detail::marked_picture(const paper::Paper& paper, const Question& q, const Json& answer, int width)
{
    std::vector<QRectF> regions;
    const Json& listed = json::get(answer, "regions");
    if (listed.is_array())
        for (const Json& region : listed)
            if (paper::is_box(region))
                regions.emplace_back(json::number_value(region[0]), json::number_value(region[1]),
                                     json::number_value(region[2]), json::number_value(region[3]));
    return picture_html(paper, q.image, [&](const QString& file) {
        const QString png = drawings::marked_picture_png(QDir::toNativeSeparators(file), regions);
        return QStringLiteral("<img src='") + escape(QDir::fromNativeSeparators(png)) + QStringLiteral("' height='") +
               QString::number(fitted_height(png, 220, width)) + QStringLiteral("'/>");
    });
}

QString detail::new_type_block(const paper::Paper& paper, const Question& q)
{
    const QString& type = q.type;
    if (type == QLatin1String("picture_choice"))
        return note(QStringLiteral("Tick the right picture.")) + picture_cells(paper, q.options);
    if (type == QLatin1String("odd_one_out"))
        return note(QStringLiteral("Tick the odd one out.")) + picture_cells(paper, q.options);
    if (type == QLatin1String("sort_groups")) return sort_block(paper, q);
    if (type == QLatin1String("tap_picture"))
        return note(QStringLiteral("Draw a circle round the right place on the picture."));
    if (type == QLatin1String("label_picture")) return label_block(paper, q);
    if (type == QLatin1String("clock"))
        return drawing(drawings::clock_png(q.clock_hour, q.clock_minute),
                       QStringLiteral("height='%1'").arg(drawings::PRINTED_CLOCK_HEIGHT)) +
               QStringLiteral("<br/>Time: ") + half_blank(paper.grade) + QStringLiteral(" : ") + half_blank(paper.grade);
    if (type == QLatin1String("number_line"))
        return drawing(drawings::number_line_png(q.line_start, q.line_end, q.line_step, q.line_labels),
                       QStringLiteral("width='%1'").arg(drawings::PRINTED_NUMBER_LINE_WIDTH));
    if (type == QLatin1String("count_objects")) {
        QString out;
        if (!q.count_object.isEmpty())
            out = drawing(drawings::objects_png(q.count_object, q.count_n, q.id), QStringLiteral("width='380'"));
        return out + QStringLiteral("<br/>How many? ") + blank(paper.grade);
    }
    // The tiles' table ends its own line: one break more leaves a blank line under it.
    if (type == QLatin1String("make_sentence"))
        return QStringLiteral("<br/>") + tiles_html(q) + writing_lines(paper.grade, 1);
    if (type == QLatin1String("spell_word")) {
        const int blanks = q.word_length > 0 ? q.word_length : static_cast<int>(q.tiles.size());
        return QStringLiteral("<br/>") + tiles_html(q) + QStringLiteral("<br/>") +
               repeated(QStringLiteral("_____"), blanks, QStringLiteral("&nbsp;"));
    }
    return QString();
}

}  // namespace ilvor::layouts
