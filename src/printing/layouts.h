#pragma once
// Print-friendly documents, laid out for the printer's column: blank papers,
// answer-key copies, result sheets and progress reports, each one HTML text in
// the subset that QTextDocument renders (tables, inline attributes and inline
// styles, no style sheet block). Also the one-line plain-text descriptions of a
// child's answer and of the correct answer that the result screens show, and
// the date text of every printed document.
//
// Every text from a paper, a child, an answer or the database is HTML-escaped
// before it enters a document; the program's own pieces, the brand texts and
// numbers go in as they are. Nothing here keeps state between calls.

#include "core/base/json.h"
#include "core/papers/paper.h"
#include "core/progress/rewards.h"
#include "core/progress/insights.h"
#include "core/storage/storage.h"
#include "printing/printer.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace ilvor::layouts {

using json::Json;

// The lower-case letters that label options on paper: a for the first option.
inline const QString LETTERS = QStringLiteral("abcdefghijklmnopqrstuvwxyz");

// The most lines a written answer is given, on paper and in the on-screen box:
// a full printed page of them. A paper may ask for any number, and laying out
// many thousands of lines would stall the printed document for minutes.
inline constexpr int MAX_ANSWER_LINES = 50;

// What the child gave, as one line of plain text (not escaped). None, "", [] and {}
// give "(not answered)".
QString describe_response(const paper::Question& q, const Json& response);
// The same for an answer as stored: "(answer could not be read)" when its stored
// text is unreadable.
QString describe_stored(const paper::Question& q, const storage::StoredAnswer& answer);

// The correct answer of an answer-key record, as one line of plain text (not
// escaped). A KeyError names a field the question's type needs and the record lacks.
QString describe_answer(const paper::Question& q, const Json& answer);

// The paper to do with a pencil: header with the name (or a line to write it on),
// instructions, every question with its answer space. With a key it is the
// parent's answer-key copy: a warning banner and the answer under every question.
// A KeyError when the key lacks a question of the paper.
QString question_paper_html(const paper::Paper& paper, const std::optional<QString>& student_name = std::nullopt,
                            const paper::AnswerKey* key = nullptr);

// The printable record of one submitted test. responses are the attempt's stored
// answers by question id (a question without one prints as unanswered); with a key
// the correct answers and explanations are printed as well.
QString result_html(const paper::Paper& paper, const QString& student_name,
                    const std::map<QString, storage::StoredAnswer>& responses, double score, double max_score,
                    const std::optional<QString>& submitted_at = std::nullopt,
                    const paper::AnswerKey* key = nullptr);

// How many of a child's newest tests the progress report lists.
inline constexpr std::size_t REPORT_TESTS = 12;

// One child's one-page progress report. attempts are the child's submitted
// attempts, newest first (only the first REPORT_TESTS are shown, so the caller
// need read no more); badge_list all the child's badges in their fixed order.
QString progress_report_html(const QString& student_name, int grade, const insights::Insights& info,
                             const std::vector<storage::Attempt>& attempts,
                             const std::vector<rewards::Badge>& badge_list);

// The local date of an ISO 8601 date or date-time as "06 Mar 2025" (English month
// names). None or "" give today's local date; a stamp with a UTC offset or Z is
// turned into local time, one without is taken as local already; text that is not
// such a date comes back unchanged.
QString format_date(const std::optional<QString>& iso);

// The module's own helpers, declared here for its source files and its tests.
namespace detail {

// The printed text column in the document's pixels (a 96th of an inch), as
// the printer lays it out on every page.
inline constexpr int TEXT_WIDTH = printer::COLUMN_WIDTH;
// The widest a picture, drawing, row of tiles or table inside a question may
// be: the text column less the number and marks columns and the cell padding.
inline constexpr int BODY_WIDTH = 470;
// A question's row on paper: the cell of its number and the cell of its
// marks (see question_block), and the padding of every cell, on each side.
// Between them, the question's column holds its words, its answer space and,
// in the key, its answer.
inline constexpr int NUMBER_CELL = 64;
inline constexpr int MARKS_CELL = 90;
inline constexpr int QUESTION_PADDING = 4;
inline constexpr double QUESTION_COLUMN = TEXT_WIDTH - NUMBER_CELL - MARKS_CELL - 2 * QUESTION_PADDING;
// The size in points Qt prints a document's title at (an <h2>, bold), and
// that of the table under it in a heading (a name, a date, instructions).
inline constexpr double TITLE_POINTS = 13.5;
inline constexpr double HEADING_POINTS = 10;

// One block of a printed document: the pieces (a question with its answer, a
// result row, a heading with the question under it) in one table of their
// own, which the printer keeps on one page; top_margin pixels above it.
QString block(const QString& html, int top_margin = 0);
// The height, at most wanted, at which the picture in the file is no wider
// than max_width; wanted when the file's size cannot be read.
int fitted_height(const QString& path, int wanted, int max_width);
// A blank to write a word or a number in, as long as a child of the grade
// writes one: the larger a young child's hand, the longer the line.
QString blank(int grade);
// count ruled lines across the question's column to write sentences on, as far
// apart as the grade's handwriting needs; a line break for none.
QString writing_lines(int grade, int count);

// The room a long name has in a paper's heading beside the date, whose cell
// holds date_cell at a size in points: Qt gives the date's cell the width of
// its text and the name's cell the rest of the row.
double name_room(const QString& date_cell, double points);

// The one escaping rule of every document: & < > " ' as character references.
QString escape(const QString& text);
// The option label at a position: a .. z, then aa, ab, ... for very long lists.
QString letter(std::size_t index);
// A number of marks or a score, as format::mark writes it; "-" for none.
QString fmt(std::optional<double> n);
// 100 x score / max_score as a whole percentage, halves to the even neighbour; 0
// when max_score is 0.
int percent(double score, double max_score);
// "[1 mark]", "[2 marks]", "[0.5 marks]".
QString marks(double n);
// The heading block of a paper's documents; extra_rows (complete table rows) end its table.
QString header(const paper::Paper& paper, const QString& extra_rows = QString());
// The finished document around a body, with its title (the PDF's title) when
// one is given and the marks of printer.h (ONE_PAGE_MARK, WRITTEN_ON_MARK)
// that say how it prints, in its head.
QString page(const QString& body, const QString& title = QString(), const QString& marks = QString());
// "1 question", "2 questions": n with the word for one or for many.
QString plural(long long n, const QString& one, const QString& many);
// About how wide a plain text prints at a size in points, in the document's
// pixels, with a tenth to spare.
double text_width(const QString& text, double points, bool bold = false);
// The text_width of the widest word of a text.
double widest_word(const QString& text, double points, bool bold = false);
// A word too wide for a column of `column` pixels, in as few pieces as fit it
// and as even as its letters allow, so that no letter is left alone at the end
// as a break at the last letter that fits would leave it. Each letter is
// measured once and the pieces are found from the sums, so that a word of
// any length costs time in proportion to its length. Its letters one by one
// when a single letter is wider than the column.
QStringList even_pieces(const QString& word, double column, double points, bool bold = false);
// A text for a cell or column `column` pixels wide, escaped: every word that
// fits stays whole, and a word wider than the column is broken into
// even_pieces with a zero-width space between them, where the line may break
// (Qt would break it at the last letter that fits, anywhere). The white space
// between the words stays as it is.
QString words_within(const QString& text, double column, double points, bool bold = false);
// words_within for a text of several lines, whose line breaks stay line breaks.
QString lines_within(const QString& text, double column, double points, bool bold = false);
// Pieces of the given widths put on lines of room pixels in their order: a
// piece wider than a third of the room has a line of its own when long_alone
// is true, the others share a line while they fit. The pieces' indexes, line
// by line.
std::vector<std::vector<std::size_t>> lines_of(const std::vector<double>& widths, double room,
                                                bool long_alone = true);

// The width to give a table cell that holds content pixels of text: Qt counts
// a cell's padding, on both sides, and its border inside the width it is given.
double cell_width(double content, int padding, int border = 0);

// One column of a row of cells: its table cells top to bottom (each one or
// more complete <td> or <th>), and how wide it is with every text in it on
// one line, padding and spacing included, in the document's pixels.
struct Cell {
    QStringList rows;
    double width;
};
// Cells side by side across room pixels, in rows as lines_of puts them:
// each row a table of its own (table is its opening tag) whose cells fit the
// room together at their full widths. Qt narrows a cell that does not fit
// below its text and then breaks its words anywhere; here a line breaks only
// between words, unless one word is wider than the whole room.
QString cell_rows(const std::vector<Cell>& cells, const QString& table, double room = BODY_WIDTH,
                   bool long_alone = false);
// The options of a choice question on lines across the question's column at
// a size in points: "(a) text" when letters is true, after a circle to tick
// when circles is true. A long option has a line of its own and short ones
// share one while they fit, so that no line breaks inside an option that
// shares its line, nor between an option's letter and its first word. room
// is the width of the column the options print in.
QString option_lines(const paper::Question& q, bool letters, bool circles, double points, double room);
// A bordered table cell for a child to write a number of up to digits digits
// in, as wide and as tall as the grade's handwriting needs.
QString number_box(int grade, int digits = 1);
// A picture of the paper as a printed document takes it: the file the document
// reads (the picture's checked copy in the drawing cache, with forward
// slashes), or, when the picture reader refused the paper's file, why.
struct PaperPicture {
    QString file;
    QString refused;
};
// The picture at a picture path of the paper, when the path names a file that
// lies inside the paper's folder; none otherwise (not set, missing, a path that
// leads out of the folder, or a copy whose path a document would read as
// another file).
std::optional<PaperPicture> picture_of(const paper::Paper& paper, const std::optional<QString>& rel);
// What a printed page says where a picture refused for reason would stand:
// the words the screen says, escaped.
QString refused_note(const QString& reason);
// A paper's picture as a page prints it: show(file) for its checked copy, or
// the note in its place when the file, or the drawing show makes on it, is
// refused; "" when the path names no file inside the paper's folder.
QString picture_html(const paper::Paper& paper, const std::optional<QString>& rel,
                      const std::function<QString(const QString& file)>& show);

// The name of an option in an answer text: its text, "picture (x)" when it has
// none, the id itself when the question lacks it.
QString option_name(const paper::Question& q, const QString& option_id);

// An image of the picture in file with a numbered box at each point, as wide
// as the printed documents show a labelled picture.
QString labelled_picture(const QString& file, const std::vector<paper::LabelPoint>& points);
// A one-row table of choices with their pictures (picture_height pixels high),
// lettered circles when letters is true, and texts.
QString picture_cells(const paper::Paper& paper, const std::vector<paper::Choice>& choices, bool letters = true,
                       int picture_height = 90);
// The question's tiles in their shuffled order as boxed words or letters.
QString tiles_html(const paper::Question& q, const QString& font_size = QStringLiteral("14pt"));
// The pencil version of a picture or interactive question; "" for the classic types.
QString new_type_block(const paper::Paper& paper, const paper::Question& q);
// One question of the blank paper: number, prompt with picture and answer space, marks.
QString question_block(const paper::Paper& paper, const paper::Question& q);
// The written sum of an arithmetic question with a box for the missing number,
// as large as a child of the grade writes.
QString arithmetic_html(const paper::Question& q, int grade = 3);
// The green answer of the key copy, with the marking guide of a written answer.
QString answer_block(const paper::Paper& paper, const paper::Question& q, const Json& answer);
// The question's picture with every region of a tap-the-picture answer drawn
// round, width pixels wide; "" when the picture is missing.
QString marked_picture(const paper::Paper& paper, const paper::Question& q, const Json& answer, int width);

// The question as the child saw it on screen, without answer spaces.
QString question_text(const paper::Paper& paper, const paper::Question& q);
// The line under the stars of a result sheet.
QString encouragement(int stars);

}  // namespace detail

}  // namespace ilvor::layouts
