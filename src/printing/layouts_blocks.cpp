// Pencil versions of the picture and interactive questions: pictures to tick,
// group tables, drawn clocks, number lines and objects, labelled pictures, tiles.
#include "printing/layouts.h"

#include "printing/drawings.h"

#include <QDir>
#include <QStringList>

namespace ilvor::layouts {

using namespace detail;
using paper::Choice;
using paper::Question;

namespace {

QString note(const QString& text)
{
    return QStringLiteral("<br/><i style='font-size:9pt;'>") + text + QStringLiteral("</i>");
}

// An image of the program's own drawings, its path in single quotes.
QString drawing(const QString& path, const QString& size_attribute)
{
    return QStringLiteral("<br/><img src='") + _escape(path) + QStringLiteral("' ") + size_attribute +
           QStringLiteral("/>");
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
        if (!item.text.isEmpty()) words << _escape(item.text);
        if (item.image && !item.image->isEmpty()) pictured.push_back(item);
    }
    QString out = QStringLiteral("<br/><i style='font-size:9pt;'>Write each one in the right group.</i><br/>");
    out += words.join(QStringLiteral(", "));
    if (!pictured.empty()) out += _picture_cells(paper, pictured, false);
    out += QStringLiteral("<table width='90%' cellspacing='0' cellpadding='6'><tr>");
    for (const Choice& group : q.groups)
        out += QStringLiteral("<th style='border:1px solid #333;'>") + _escape(group.text) + QStringLiteral("</th>");
    out += QStringLiteral("</tr><tr>");
    for (std::size_t i = 0; i < q.groups.size(); ++i)
        out += QStringLiteral("<td style='border:1px solid #333;'>&nbsp;<br/>&nbsp;<br/>&nbsp;<br/>&nbsp;</td>");
    out += QStringLiteral("</tr></table>");
    return out;
}

QString label_block(const paper::Paper& paper, const Question& q)
{
    QStringList lines;
    for (std::size_t n = 1; n <= q.points.size(); ++n) lines << QString::number(n) + QStringLiteral(". _________");
    const QString numbered = lines.join(QStringLiteral("&nbsp;&nbsp;"));

    const std::optional<QString> picture = _picture_file(paper, q.image);
    if (!picture) return QStringLiteral("<br/>") + numbered;

    QStringList words;
    for (const Choice& label : paper::display_order(q)) words << _escape(label.text);
    const QString png = drawings::labelled_picture_png(QDir::toNativeSeparators(*picture), q.points);
    return QStringLiteral("<br/><img src='") + _escape(png) +
           QStringLiteral("' width='380'/><br/><i style='font-size:9pt;'>Words: ") + words.join(QStringLiteral(", ")) +
           QStringLiteral("</i><br/>") + numbered;
}

}  // namespace

QString detail::_picture_cells(const paper::Paper& paper, const std::vector<Choice>& choices, bool letters,
                               int picture_height)
{
    QString out = QStringLiteral("<table cellpadding='8'><tr>");
    for (std::size_t i = 0; i < choices.size(); ++i) {
        const Choice& choice = choices[i];
        out += QStringLiteral("<td align='center' valign='bottom'>");
        if (const std::optional<QString> picture = _picture_file(paper, choice.image))
            out += QStringLiteral("<img src=\"") + _escape(*picture) + QStringLiteral("\" height=\"") +
                   QString::number(picture_height) + QStringLiteral("\"/><br/>");
        if (letters) out += QStringLiteral("&#9675; (") + _letter(i) + QStringLiteral(") ");
        out += _escape(choice.text);
        out += QStringLiteral("</td>");
    }
    out += QStringLiteral("</tr></table>");
    return out;
}

QString detail::_tiles_html(const Question& q, const QString& font_size)
{
    // Qt's rich text draws borders round table cells but not round spans: each
    // tile is a bordered cell of a one-row table, the spacing the gap between.
    // Qt keeps a cell's word whole only when told by style.
    QString out = QStringLiteral("<table cellspacing='6' cellpadding='0' style='font-size:") + font_size +
                  QStringLiteral(";'><tr>");
    for (const Choice& tile : paper::display_order(q, QStringLiteral("tiles")))
        out += QStringLiteral("<td style='border:1px solid #333; white-space:nowrap;'>&nbsp;") + _escape(tile.text) +
               QStringLiteral("&nbsp;</td>");
    return out + QStringLiteral("</tr></table>");
}

QString detail::_new_type_block(const paper::Paper& paper, const Question& q)
{
    const QString& type = q.type;
    if (type == QLatin1String("picture_choice"))
        return note(QStringLiteral("Tick the right picture.")) + _picture_cells(paper, q.options);
    if (type == QLatin1String("odd_one_out"))
        return note(QStringLiteral("Tick the odd one out.")) + _picture_cells(paper, q.options);
    if (type == QLatin1String("sort_groups")) return sort_block(paper, q);
    if (type == QLatin1String("tap_picture"))
        return note(QStringLiteral("Draw a circle round the right place on the picture."));
    if (type == QLatin1String("label_picture")) return label_block(paper, q);
    if (type == QLatin1String("clock"))
        return drawing(drawings::clock_png(q.clock_hour, q.clock_minute), QStringLiteral("height='150'")) +
               QStringLiteral("<br/>Time: _____ : _____");
    if (type == QLatin1String("number_line"))
        return drawing(drawings::number_line_png(q.line_start, q.line_end, q.line_step, q.line_labels),
                       QStringLiteral("width='440'"));
    if (type == QLatin1String("count_objects")) {
        QString out;
        if (!q.count_object.isEmpty())
            out = drawing(drawings::objects_png(q.count_object, q.count_n, q.id), QStringLiteral("width='380'"));
        return out + QStringLiteral("<br/>How many? ________");
    }
    // The tiles' table ends its own line: one break more leaves a blank line under it.
    if (type == QLatin1String("make_sentence"))
        return QStringLiteral("<br/>") + _tiles_html(q) + QStringLiteral("<br/>") + WRITING_LINE;
    if (type == QLatin1String("spell_word")) {
        const int blanks = q.word_length > 0 ? q.word_length : static_cast<int>(q.tiles.size());
        return QStringLiteral("<br/>") + _tiles_html(q) + QStringLiteral("<br/>") +
               repeated(QStringLiteral("_____"), blanks, QStringLiteral("&nbsp;"));
    }
    return QString();
}

}  // namespace ilvor::layouts
