#pragma once
// Paper texts on screen keep to their column: a line breaks between words,
// and inside a word only when that one word is wider than the column (a
// 400-letter word, a long number, a web address), so that no text of a paper
// can widen a page into a sideways scroll. Such a word is cut into even
// pieces, leaving no letter alone on a line.

#include <QFont>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QString>
#include <QTextOption>
#include <QToolButton>

#include <array>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

class QPainter;
class QTableView;
class QTextLayout;
class QTextLine;

namespace ilvor::wrapped_text {

// The height `text` takes in `font` when laid out in lines of at most `width`
// pixels as above.
int height_for(const QString& text, const QFont& font, int width);

// Runs `act` while `context` lives whenever a text shaped on the text thread
// (see KeptLayout) has come, as what lays such texts out must do again.
void when_texts_shaped(QObject* context, std::function<void()> act);

// Has `widget`, which lays texts out with the functions here, laid out and
// painted again as texts shaped on the text thread come.
void follow_text_thread(QWidget* widget);

// Draws `text` so laid out inside `rect`, each line placed by `alignment`'s
// horizontal part, in the painter's pen.
void draw(QPainter& painter, const QRectF& rect, const QString& text, const QFont& font, Qt::Alignment alignment);

// `text` with a line break wherever the layout above ends a line at `width`
// pixels, for a widget whose style draws the text itself.
QString broken(const QString& text, const QFont& font, int width);

// One text laid out as above, kept between a widget's passes (its height for
// a width, its size hints, its paint): the text is shaped once in its font,
// and its lines for any width are found from the numbers measured then (where
// each letter as the reader sees it stands, where a line may end) and drawn
// from its glyphs, never shaping it again (shaping a colour emoji decodes its
// picture each time). The lines of the last two widths are kept. Shaped anew
// when the text or the font is not the one kept.
//
// A text of many colour pictures asked for on the window's thread is shaped
// on the text thread instead (text_thread.h), and its lines drawn there; until
// its numbers have come it takes one empty line, and a line whose picture has
// not come is left blank. `awaits_shape()` and `misses_pictures()` say so; the
// text thread's `arrivals()` tell when to lay out or paint again.
class KeptLayout {
public:
    KeptLayout();
    ~KeptLayout();
    KeptLayout(const KeptLayout&) = delete;
    KeptLayout& operator=(const KeptLayout&) = delete;

    int height_for(const QString& text, const QFont& font, qreal width);
    // The width of the widest line when lines break only at the text's line breaks.
    qreal natural_width(const QString& text, const QFont& font);
    QString broken(const QString& text, const QFont& font, qreal width);
    void draw(QPainter& painter, const QRectF& rect, const QString& text, const QFont& font, Qt::Alignment alignment);
    // As draw, but lines taller together than `rect` start at its top and
    // those that do not fit whole are left out, the last line drawn ending in
    // "..." when `mark_cut` (as a table's cell cut short shows its text).
    void draw_cut(QPainter& painter, const QRectF& rect, const QString& text, const QFont& font,
                  Qt::Alignment alignment, bool mark_cut);
    // Forgets the layout kept, as when the font or the style has changed.
    void drop();
    // Whether the text was asked for before the text thread had shaped it,
    // and not asked for since.
    bool awaits_shape() const { return awaits_shape_; }
    // Whether the last drawing left a line blank, its picture not come.
    bool misses_pictures() const { return misses_pictures_; }
    bool waiting() const { return awaits_shape_ || misses_pictures_; }

    // How many texts kept layouts on the calling thread have shaped, and how
    // many times they have broken a shaped text into lines, since it started.
    static qint64 shaped();
    static qint64 broken_into_lines();
    // How many places kept layouts on the calling thread have looked up
    // while breaking texts into lines: the work of breaking, which grows
    // with a text's length.
    static qint64 places_looked_up();

    // One paragraph of a shaped text, laid out in one line: its characters,
    // its place and size.
    struct Paragraph {
        int start = 0;
        int length = 0;
        qreal y = 0;
        qreal height = 0;
        qreal ascent = 0;
        qreal natural_width = 0;
        // The advance of all its letters, its line break and last spaces too.
        qreal advance = 0;
    };
    // What a shaped text's lines for any width are found from.
    struct Shape {
        quint64 serial = 0;  // which shaping this is, in the program's life
        QString laid;        // the text, its line breaks made the layout's own
        bool right_to_left = false;
        std::vector<Paragraph> paragraphs;
        // The places a line may end at, in order (after a space, a hyphen, ...).
        std::vector<int> breaks;
        // The places between characters as the reader sees them (a letter with
        // its marks is one), the text's start among them, and which paragraph
        // each is in. For each, the advance of its paragraph's letters before
        // it, in reading order, however the directions they run in place them
        // across: a line's width is its letters' advances added up, as the
        // toolkit's own layout measures it, whatever it mixes. And the height
        // above and below the baseline of the letter that starts there (a
        // colour picture stands taller than a letter), for the height of the
        // line it falls on.
        std::vector<int> graphemes;
        std::vector<qreal> grapheme_advance;
        std::vector<int> grapheme_line;
        std::vector<qreal> grapheme_ascent;
        std::vector<qreal> grapheme_descent;
        // How far the ink of the letter ending at each reaches past its
        // advance, counted when a line ends there, as the toolkit counts it.
        std::vector<qreal> grapheme_overhang;
        // The most any letter of the font overhangs.
        qreal most_overhang = 0;
        // The places inside a letter after a space (a space carrying a mark),
        // where a line's hanging spaces may end, and the advance before them.
        struct Inside {
            int place = 0;
            int paragraph = 0;
            qreal advance = 0;
        };
        std::vector<Inside> inside;
    };
    // A line to be drawn as a picture: `length` characters from `start` of
    // `paragraph`, `width` wide, its baseline `ascent` below its top and
    // `height` high; in `colour`, for a device of `ratio` pixels to a point,
    // its left end and top falling `offset` past whole points.
    struct LinePicture {
        int start = 0;
        int length = 0;
        int paragraph = 0;
        qreal width = 0;
        qreal ascent = 0;
        qreal height = 0;
        QPointF offset;
        QRgb colour = 0;
        qreal ratio = 1;

        bool operator==(const LinePicture&) const = default;
    };
    // A line drawn: its picture, whose top left corner stands `corner` from
    // where the line's left end and top are placed (less `offset`).
    struct Picture {
        QImage image;
        QPointF corner;
    };
    // For the text thread: shapes `text` in `font` on the calling thread
    // unless it is the text kept, and keeps it for `picture`.
    std::shared_ptr<const Shape> shape_here(const QString& text, const QFont& font);
    // `text` as it is laid out: its line breaks made the layout's own.
    static QString laid_out(const QString& text);
    // For the text thread: a line of the text shaped here, drawn.
    Picture picture(const LinePicture& line) const;

private:
    // One line: its (start, length) in the text laid out (in which a line
    // break of the text is a forced one), its paragraph, the characters of it
    // drawn (its hanging spaces left out), and its size and baseline.
    struct Line {
        int start = 0;
        int length = 0;
        int shown = 0;
        int paragraph = 0;
        qreal width = 0;
        qreal top = 0;
        qreal height = 0;
        qreal ascent = 0;
    };
    struct Lines {
        qreal width = -1;
        std::vector<Line> lines;
        qreal height = 0;
        qreal widest = 0;
    };

    // The side lines are placed on for `alignment`, as the kept text reads.
    Qt::Alignment _across(Qt::Alignment alignment) const;
    void _draw(QPainter& painter, const QRectF& rect, const QString& text, const QFont& font, Qt::Alignment alignment);
    void _draw_cut(QPainter& painter, const QRectF& rect, const QString& text, const QFont& font,
                   Qt::Alignment alignment, bool mark_cut);
    // Around a drawing: the pictures it draws are those kept after it.
    void _begin_drawing();
    void _end_drawing();
    // Draws `length` characters of `line` from its start with its left end at
    // `x` and its top at `top`.
    void _draw_line(QPainter& painter, const Line& line, int length, qreal x, qreal top);
    // Makes `text` in `font` the text kept, shaped here or by the text thread,
    // unless it is already; false while the text thread shapes it.
    // `here`: shaped on this thread if the text thread has not shaped it.
    bool _keep(const QString& text, const QFont& font, bool here = false);
    void _shape(const QString& text, const QFont& font);
    const Lines& _lines(const QString& text, const QFont& font, qreal width);
    // The shaped text broken into lines of `width`.
    Lines _break_at(qreal width) const;
    // The advance of paragraph `paragraph`'s letters before `pos`.
    qreal _advance(int paragraph, int pos) const;
    // Whether a line of letters `advance` wide, ending at `end`, fits in
    // `width`, the ink of its last letter too.
    bool _fits(qreal advance, int end, qreal width) const;
    // Where the line of paragraph `paragraph` starting at `from` ends at `width`.
    int _line_end(int paragraph, int from, int end, qreal width) const;
    // How many lines a word from `from` to `word_end`, too long for any line,
    // takes when filled letter by letter.
    int _pieces(int paragraph, int from, int word_end, qreal width) const;
    // The end of the next of `pieces` even pieces (in letters as the reader
    // sees them) a word from `from` to `word_end` is cut into, so that its
    // last line holds about as many letters as the others; -1 when that
    // piece is wider than the line or none is left to cut.
    int _even_cut(int paragraph, int from, int word_end, qreal width, int pieces) const;
    // Sets `line`'s height and baseline from the letters it shows.
    void _measure_height(Line& line) const;

    QString text_;
    QFont font_;
    std::shared_ptr<const Shape> shape_;
    // The text shaped here, laid out in one line for each of its paragraphs:
    // what its lines are drawn from. None when the text thread shaped it.
    std::unique_ptr<QTextLayout> layout_;
    std::array<Lines, 2> kept_;        // the newest first
    bool awaits_shape_ = false;
    bool misses_pictures_ = false;
    // The pictures of the lines drawn last, kept while they are shown.
    std::vector<std::pair<LinePicture, Picture>> shown_;
    std::vector<std::pair<LinePicture, Picture>> showing_;
};

// An item delegate for lists and tables whose cells hold a paper's text:
// each cell's text is laid out as above in its column's width, and the
// cell asks for the height those lines take (rows grow rather than cut).
// A cell whose text the text thread shapes is laid out again, and painted
// again, as its numbers and its lines' pictures come.
class WrappedItemDelegate : public QStyledItemDelegate {
public:
    explicit WrappedItemDelegate(QObject* parent = nullptr);

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    // The height of the cell's lines in a cell of `option`'s rectangle, beside
    // its picture if it has one.
    int lines_height(const QStyleOptionViewItem& option, const QModelIndex& index) const;

private:
    // Whether a cell was sized or painted before its text or its lines had come.
    mutable bool waiting_ = false;
};

// Makes `column` of `table` (its model set) show its texts whole: laid out
// as above in the column's width, each row as tall as its lines.
void wrap_column(QTableView* table, int column);

// A label whose plain text is laid out as above. Its minimum width is a
// few letters, never its longest word; it takes the height its width needs.
class WrappedLabel : public QLabel {
public:
    explicit WrappedLabel(const QString& text = {}, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // Whether the text is plain, and so laid out here; rich text (the
    // program's own markup) is left to QLabel.
    bool _laid_out_here() const;

    mutable KeptLayout kept_;
};

// A push button whose text is laid out as above, for a paper's words on an
// answer button: it keeps its text (text(), its accessible name) as a plain
// button does and grows taller instead of wider.
class WrappedButton : public QPushButton {
public:
    explicit WrappedButton(const QString& text = {}, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // The room round the text inside the button (its style's padding and border).
    QMargins _text_margins() const;
    QString _shown_text() const;

    mutable KeptLayout kept_;
};

// A tool button (a picture tile) of a fixed size whose text is laid out as
// above within the button's width; text that does not fit below is clipped.
class WrappedToolButton : public QToolButton {
public:
    using QToolButton::QToolButton;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    KeptLayout kept_;
};

}  // namespace ilvor::wrapped_text
