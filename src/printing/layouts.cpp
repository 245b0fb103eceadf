// The frame shared by every printed document: escaping, number texts, the paper
// header, the page wrapper, picture files and dates.
#include "printing/layouts.h"

#include "core/papers/assets.h"
#include "core/base/clock.h"
#include "core/base/format.h"
#include "core/base/places.h"
#include "core/base/unicode.h"
#include "printing/drawings.h"
#include "printing/picture_file.h"
#include "printing/printer.h"

#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QFont>
#include <QFontMetricsF>
#include <QHash>
#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <optional>

namespace ilvor::layouts {

namespace detail {

QString escape(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '&': out += QStringLiteral("&amp;"); break;
        case '<': out += QStringLiteral("&lt;"); break;
        case '>': out += QStringLiteral("&gt;"); break;
        case '"': out += QStringLiteral("&quot;"); break;
        case '\'': out += QStringLiteral("&#x27;"); break;
        default: out += c;
        }
    }
    return out;
}

QString letter(std::size_t index)
{
    return format::letter_label(index, LETTERS);
}

QString fmt(std::optional<double> n)
{
    return format::mark(n);
}

int percent(double score, double max_score)
{
    return format::whole_percent(score, max_score);
}

QString marks(double n)
{
    return QStringLiteral("[") + fmt(n) + (n == 1 ? QStringLiteral(" mark]") : QStringLiteral(" marks]"));
}

QString header(const paper::Paper& paper, const QString& extra_rows)
{
    const QString time = (!paper.duration_minutes || *paper.duration_minutes == 0)
                             ? QStringLiteral("No time limit")
                             : QString::number(*paper.duration_minutes) + QStringLiteral(" minutes");
    // The paper's own words keep whole where they fit: the curriculum and
    // the subject in the cell beside the brand's (its two cells each padded
    // 2 pixels on both sides), the title across the column.
    constexpr double SMALL_POINTS = 9;
    const double beside_brand = TEXT_WIDTH - text_width(places::APP_NAME, 11, true) -
                                text_width(QStringLiteral(" ") + places::TAGLINE, SMALL_POINTS) - 4 * 2;
    QString out;
    out += QStringLiteral("\n    <table width=\"100%\" cellspacing=\"0\" cellpadding=\"2\">\n      <tr>\n"
                          "        <td><span style=\"font-size:11pt; font-weight:bold; color:#5B21B6;\">");
    out += places::APP_NAME;
    out += QStringLiteral("</span>\n            <span style=\"font-size:9pt; color:#555555;\">&nbsp;");
    out += places::TAGLINE;
    out += QStringLiteral("</span></td>\n        <td align=\"right\" style=\"font-size:9pt; color:#555555;\">");
    out += words_within(paper.curriculum, beside_brand, SMALL_POINTS);
    out += QStringLiteral(" &middot; Grade ");
    out += QString::number(paper.grade);
    out += QStringLiteral("\n            &middot; ");
    out += words_within(paper.subject_name(), beside_brand, SMALL_POINTS);
    out += QStringLiteral("</td>\n      </tr>\n    </table>\n    <hr/>\n"
                          "    <h2 align=\"center\" style=\"margin-bottom:2px;\">");
    out += words_within(paper.title, TEXT_WIDTH, TITLE_POINTS, true);
    out += QStringLiteral("</h2>\n    <table width=\"100%\" cellspacing=\"0\" cellpadding=\"3\" style=\"font-size:") +
           QString::number(HEADING_POINTS) + QStringLiteral("pt;\">\n      <tr><td>Time: ");
    out += time;
    out += QStringLiteral("</td><td align=\"right\">Maximum marks: ");
    out += fmt(paper.total_marks);
    out += QStringLiteral("</td></tr>\n      ");
    out += extra_rows;
    out += QStringLiteral("\n    </table>\n    ");
    return out;
}

double name_room(const QString& date_cell, double points)
{
    // The two cells of the row are each padded 3 pixels on both sides, as
    // header() pads them; a date too long for half the row shares it.
    return std::max(TEXT_WIDTH / 2.0, TEXT_WIDTH - text_width(date_cell, points)) - 4 * 3;
}

QString page(const QString& body, const QString& title, const QString& marks)
{
    QString head = title.isEmpty() ? QString() : QStringLiteral("<title>") + escape(title) + QStringLiteral("</title>");
    head += marks;
    if (!head.isEmpty()) head = QStringLiteral("<head>") + head + QStringLiteral("</head>");
    return QStringLiteral("<html>") + head +
           QStringLiteral("<body style=\"font-family:'Segoe UI', Arial, sans-serif; font-size:11pt;\">") + body +
           QStringLiteral("</body></html>");
}

QString plural(long long n, const QString& one, const QString& many)
{
    return QString::number(n) + QLatin1Char(' ') + (n == 1 ? one : many);
}

double text_width(const QString& text, double points, bool bold)
{
    // Measured in the face the printed documents ask for, with room to spare
    // for the face the printer picks in its place.
    QFont face(QStringLiteral("Segoe UI"));
    face.setPixelSize(std::max(1, qRound(points * 96 / 72)));
    face.setBold(bold);
    return QFontMetricsF(face).horizontalAdvance(text) * 1.1;
}

double widest_word(const QString& text, double points, bool bold)
{
    double widest = 0;
    for (const QString& word : text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts))
        widest = std::max(widest, text_width(word, points, bold));
    return widest;
}

QStringList even_pieces(const QString& word, double column, double points, bool bold)
{
    const QStringList letters = unicode::spelling_letters(word);
    const auto count = static_cast<int>(letters.size());
    // The width of the word's first i letters: each letter's own width, summed
    // (measured once for each letter the word holds).
    QHash<QString, double> measured;
    std::vector<double> upto{0};
    upto.reserve(letters.size() + 1);
    double widest = 0;
    for (const QString& letter : letters) {
        auto it = measured.constFind(letter);
        if (it == measured.constEnd()) it = measured.insert(letter, text_width(letter, points, bold));
        upto.push_back(upto.back() + *it);
        widest = std::max(widest, *it);
    }
    const double total = upto.back();
    if (count < 2 || widest >= column) return letters;
    // n pieces, each ending at the letter boundary nearest its even share of
    // the word's width; none when one of them is wider than the column.
    const auto pieces_of = [&](int n) -> std::optional<QStringList> {
        QStringList pieces;
        int start = 0;
        for (int k = 1; k <= n; ++k) {
            int end = count;
            if (k < n) {
                const double goal = total * k / n;
                end = start + 1;
                while (end + 1 <= count - (n - k) && std::abs(upto[end + 1] - goal) < std::abs(upto[end] - goal)) ++end;
            }
            if (upto[end] - upto[start] > column) return std::nullopt;
            pieces << letters.mid(start, end - start).join(QString());
            start = end;
        }
        return pieces;
    };
    // Each boundary lies within a letter of its share, so pieces of a share no
    // wider than the column less the widest letter always fit: the fewest
    // pieces are tried first, a few more, then that many.
    const int fewest = std::min(count, std::max(2, static_cast<int>(std::ceil(total / column))));
    const int fitting = std::min(count, std::max(fewest, static_cast<int>(std::ceil(total / (column - widest)))));
    for (int n = fewest; n <= fitting; n = n < fewest + 3 ? n + 1 : std::max(n + 1, fitting))
        if (std::optional<QStringList> pieces = pieces_of(n)) return *pieces;
    return letters;
}

QString words_within(const QString& text, double column, double points, bool bold)
{
    static const QRegularExpression word_pattern(QStringLiteral("\\S+"));
    QString out;
    qsizetype done = 0;
    for (const QRegularExpressionMatch& found : word_pattern.globalMatch(text)) {
        out += escape(text.mid(done, found.capturedStart() - done));
        done = found.capturedEnd();
        const QString word = found.captured();
        if (text_width(word, points, bold) <= column) {
            out += escape(word);
            continue;
        }
        QStringList pieces;
        for (const QString& piece : even_pieces(word, column, points, bold)) pieces << escape(piece);
        out += pieces.join(QChar(0x200B));
    }
    return out + escape(text.mid(done));
}

QString lines_within(const QString& text, double column, double points, bool bold)
{
    static const QRegularExpression line_break(QStringLiteral(R"(\r\n|[\n\r\x{2028}\x{2029}])"));
    QStringList lines = text.split(line_break);
    for (QString& line : lines) line = words_within(line, column, points, bold);
    return lines.join(QStringLiteral("<br/>"));
}

double cell_width(double content, int padding, int border)
{
    return content + 2.0 * (padding + border);
}

std::vector<std::vector<std::size_t>> lines_of(const std::vector<double>& widths, double room, bool long_alone)
{
    std::vector<std::vector<std::size_t>> lines;
    double used = 0;
    for (std::size_t i = 0; i < widths.size(); ++i) {
        const bool own_line = long_alone && widths[i] > room / 3;
        const bool starts_line = lines.empty() || own_line || used + widths[i] > room ||
                                 (long_alone && lines.back().size() == 1 && widths[lines.back().front()] > room / 3);
        if (starts_line) {
            lines.push_back({});
            used = 0;
        }
        lines.back().push_back(i);
        used += widths[i];
    }
    return lines;
}

QString cell_rows(const std::vector<Cell>& cells, const QString& table, double room, bool long_alone)
{
    std::vector<double> widths;
    for (const Cell& cell : cells) widths.push_back(cell.width);
    QString out;
    for (const std::vector<std::size_t>& line : lines_of(widths, room, long_alone)) {
        std::size_t rows = 0;
        for (const std::size_t i : line) rows = std::max(rows, static_cast<std::size_t>(cells[i].rows.size()));
        out += table;
        for (std::size_t row = 0; row < rows; ++row) {
            out += QStringLiteral("<tr>");
            for (const std::size_t i : line)
                if (row < static_cast<std::size_t>(cells[i].rows.size())) out += cells[i].rows[static_cast<qsizetype>(row)];
            out += QStringLiteral("</tr>");
        }
        out += QStringLiteral("</table>");
    }
    return out;
}

QString option_lines(const paper::Question& q, bool letters, bool circles, double points, double room)
{
    QStringList options;
    std::vector<double> widths;
    for (std::size_t i = 0; i < q.options.size(); ++i) {
        // No line break between the circle, the letter and the option's first word.
        QString mark = circles ? QStringLiteral("&#9675;&nbsp;") : QString();
        QString plain = circles ? QStringLiteral("\u25CB ") : QString();
        if (letters) {
            mark += QStringLiteral("(") + letter(i) + QStringLiteral(")&nbsp;");
            plain += QStringLiteral("(") + letter(i) + QStringLiteral(") ");
        }
        options << mark + words_within(q.options[i].text, room - text_width(plain, points), points);
        widths.push_back(text_width(plain + q.options[i].text + QStringLiteral("     "), points));
    }
    QStringList lines;
    for (const std::vector<std::size_t>& line : lines_of(widths, room)) {
        QStringList pieces;
        for (const std::size_t i : line) pieces << options[static_cast<qsizetype>(i)];
        lines << pieces.join(QStringLiteral("&nbsp;&nbsp;&nbsp; "));
    }
    return QStringLiteral("<br/><span style=\"font-size:") + QString::number(points) + QStringLiteral("pt;\">") +
           lines.join(QStringLiteral("<br/>")) + QStringLiteral("</span>");
}

std::optional<PaperPicture> picture_of(const paper::Paper& paper, const std::optional<QString>& rel)
{
    // Pictures come from paper files a parent added: only files inside the
    // paper's own folder are ever shown, whatever the path says.
    const std::optional<QString> inside = assets::file_inside(paper.base_dir, rel);
    if (!inside) return std::nullopt;
    // The document reads a checked copy of the picture, never the paper's file.
    QString path;
    try {
        path = drawings::paper_picture_png(*inside);
    } catch (const picture_file::Unread& refused) {
        return PaperPicture{QString(), refused.message()};
    }
    // A document reads an image source as a URL: "%2e" is a dot there, and "#" or
    // "?" end the file name, so such a path would show another file than this one.
    static const QRegularExpression url_syntax(QStringLiteral("[#?]|%[0-9A-Fa-f]{2}"));
    const QString source = QDir::fromNativeSeparators(path);
    if (source.contains(url_syntax)) return std::nullopt;
    return PaperPicture{source, QString()};
}

QString refused_note(const QString& reason)
{
    return QStringLiteral("<i style='font-size:9pt;'>") + escape(picture_file::refused_words(reason)) +
           QStringLiteral("</i>");
}

QString picture_html(const paper::Paper& paper, const std::optional<QString>& rel,
                      const std::function<QString(const QString& file)>& show)
{
    const std::optional<PaperPicture> picture = picture_of(paper, rel);
    if (!picture) return QString();
    if (!picture->refused.isEmpty()) return refused_note(picture->refused);
    try {
        return show(picture->file);
    } catch (const picture_file::Unread& refused) {
        return refused_note(refused.message());
    }
}

QString block(const QString& html, int top_margin)
{
    const QString margin = top_margin > 0 ? QStringLiteral(" style=\"margin-top:%1px;\"").arg(top_margin) : QString();
    return QStringLiteral("<table width=\"100%\" cellspacing=\"0\" cellpadding=\"0\"") + margin +
           QStringLiteral("><tr><td>") + html + QStringLiteral("</td></tr></table>");
}

int fitted_height(const QString& path, int wanted, int max_width)
{
    const QSize size = QImageReader(path).size();
    if (size.width() <= 0 || size.height() <= 0) return wanted;
    const int fitting = static_cast<int>(static_cast<double>(max_width) * size.height() / size.width());
    return std::max(1, std::min(wanted, fitting));
}

namespace {

// Handwriting grows smaller as children grow: how many underscores a blank
// for one word or number takes, and how far apart ruled lines are (pixels
// above each line), by grade.
// A box for a number is as wide as the digits the grade writes (never under
// 10 mm, 38 pixels) and as tall as its handwriting, in pixels.
struct Hand {
    int blank;
    int line_gap;
    int digit;
    int box_height;
};

Hand hand(int grade)
{
    if (grade <= 2) return {24, 30, 26, 52};
    if (grade <= 5) return {20, 24, 20, 42};
    return {16, 16, 16, 38};
}

}  // namespace

QString number_box(int grade, int digits)
{
    const Hand h = hand(grade);
    const int width = std::max(38, (std::max(1, digits) + 1) * h.digit);
    // The cell's height comes from its padding: Qt's rich text has no cell height.
    const int padding = std::max(0, (h.box_height - 20) / 2);
    return QStringLiteral("<td width='%1' style='border:1px solid #333; padding-top:%2px; padding-bottom:%2px;'>"
                          "&nbsp;&nbsp;</td>")
        .arg(width)
        .arg(padding);
}

QString blank(int grade)
{
    return QString(hand(grade).blank, QLatin1Char('_'));
}

QString writing_lines(int grade, int count)
{
    if (count <= 0) return QStringLiteral("<br/>");
    // Each line is a table of its own, not a row of one table: where a page
    // breaks inside a tall answer, the printed document takes a row whose text
    // no longer fits to the next page and stretches the row above it to the foot
    // of the page, which would move that row's line down by almost a gap. A table
    // of one row moves whole with its room to write, and the line above stays put.
    const QString line = QStringLiteral("<table width=\"100%\" cellspacing=\"0\" cellpadding=\"0\"><tr>"
                                        "<td style=\"border-bottom:1px solid #555555; padding-top:%1px;\">&nbsp;"
                                        "</td></tr></table>")
                             .arg(hand(grade).line_gap);
    return line.repeated(std::min(count, MAX_ANSWER_LINES));
}

QString encouragement(int stars)
{
    switch (stars) {
    case 3: return QStringLiteral("Excellent work!");
    case 2: return QStringLiteral("Well done!");
    case 1: return QStringLiteral("Good try - keep going!");
    default: return QStringLiteral("Keep practising - you can do it!");
    }
}

}  // namespace detail

namespace {

const char* const MONTHS[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

QString date_text(const QDate& date)
{
    return QStringLiteral("%1 %2 %3")
        .arg(date.day(), 2, 10, QLatin1Char('0'))
        .arg(QLatin1String(MONTHS[date.month() - 1]))
        .arg(date.year(), 4, 10, QLatin1Char('0'));
}

// The local date of an ISO date or date-time, or none when the text is neither.
std::optional<QDate> local_date(const QString& iso)
{
    static const QRegularExpression date_only(QStringLiteral(R"(^(\d{4})-(\d{2})-(\d{2})$)"));
    static const QRegularExpression no_seconds(QStringLiteral(R"(^(\d{4}-\d{2}-\d{2}[T ]\d{2}:\d{2})(Z|[+-]\d{2}:?\d{2})?$)"));
    const QString text = iso.trimmed();
    if (const auto m = date_only.match(text); m.hasMatch()) {
        const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
        return date.isValid() ? std::optional<QDate>(date) : std::nullopt;
    }
    QString stamp = text;
    if (const auto m = no_seconds.match(text); m.hasMatch())
        stamp = m.captured(1) + QStringLiteral(":00") + m.captured(2);
    const std::optional<QDateTime> moment = clock::parse_stamp(stamp);
    if (!moment) return std::nullopt;
    return moment->timeSpec() == Qt::LocalTime ? moment->date() : moment->toLocalTime().date();
}

}  // namespace

QString format_date(const std::optional<QString>& iso)
{
    if (!iso || iso->isEmpty()) return date_text(clock::today());
    const std::optional<QDate> date = local_date(*iso);
    return date ? date_text(*date) : *iso;
}

}  // namespace ilvor::layouts
