#pragma once
// One text shaped in one font on the calling thread: the numbers its lines
// for any width are found from (where each letter as the reader sees it
// stands, where a line may end), and its glyphs, which its lines are drawn
// from without shaping it again (shaping a colour emoji decodes its picture
// each time). The window's thread shapes its texts here through a kept layout
// (kept_layout.h), the text thread those it takes from it (text_thread.h).

#include <QFont>
#include <QImage>
#include <QPointF>
#include <QString>

#include <memory>
#include <vector>

class QPainter;
class QTextLayout;

namespace ilvor::shaped_text {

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

// A space, or the text's line break: it may hang past a line's end. A space
// that does not break (as the toolkit's layout has it) is a letter.
bool hangs(QChar c);

// `text` as it is laid out: its line breaks made the layout's own.
QString laid_out(const QString& text);

// How many texts have been shaped on the calling thread since it started.
qint64 shaped();

class ShapedText {
public:
    // Shapes `text` in `font` on the calling thread.
    ShapedText(const QString& text, const QFont& font);
    ~ShapedText();
    ShapedText(const ShapedText&) = delete;
    ShapedText& operator=(const ShapedText&) = delete;

    const std::shared_ptr<const Shape>& shape() const { return shape_; }
    // Draws `length` characters from `start` of paragraph `paragraph` as a
    // line of those alone, its left end at `x`, `down` below where the
    // paragraph's line stands.
    void draw(QPainter& painter, int paragraph, int start, int length, qreal x, qreal down) const;
    // A line of the text, drawn.
    Picture picture(const LinePicture& line) const;

private:
    QFont font_;
    std::shared_ptr<const Shape> shape_;
    // Each paragraph laid out in one line: what lines are drawn from.
    std::unique_ptr<QTextLayout> layout_;
};

}  // namespace ilvor::shaped_text
