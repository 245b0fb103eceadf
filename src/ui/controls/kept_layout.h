#pragma once
// One text laid out in lines that keep to their column (line_breaks.h), kept
// between a widget's passes (its height for a width, its size hints, its
// paint): the text is shaped once in its font (shaped_text.h), its lines for
// any width are found from the numbers measured then and drawn from its
// glyphs, never shaping it again. The lines of the last two widths are kept.
// Shaped anew when the text or the font is not the one kept.
//
// A text of many colour pictures asked for on the window's thread is shaped
// on the text thread instead (text_thread.h), and its lines drawn there; until
// its numbers have come it takes one empty line, and a line whose picture has
// not come is left blank. `awaits_shape()` and `misses_pictures()` say so; the
// text thread's `arrivals()` tell when to lay out or paint again.

#include "ui/controls/line_breaks.h"
#include "ui/controls/shaped_text.h"

#include <QFont>
#include <QRectF>
#include <QString>

#include <array>
#include <memory>
#include <utility>
#include <vector>

class QPainter;

namespace ilvor::kept_layout {

class KeptLayout {
public:
    KeptLayout();
    ~KeptLayout();
    KeptLayout(const KeptLayout&) = delete;
    KeptLayout& operator=(const KeptLayout&) = delete;

    int height_for(const QString& text, const QFont& font, qreal width);
    // The width of the widest line when lines break only at the text's line breaks.
    qreal natural_width(const QString& text, const QFont& font);
    // `text` with a line break wherever a line ends at `width`, for a style
    // that lays the lines out itself.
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

private:
    using Line = line_breaks::Line;
    using Lines = line_breaks::Lines;
    using LinePicture = shaped_text::LinePicture;
    using Picture = shaped_text::Picture;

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
    const Lines& _lines(const QString& text, const QFont& font, qreal width);
    qreal _advance(int paragraph, int pos) const { return line_breaks::advance(*shape_, paragraph, pos); }

    QString text_;
    QFont font_;
    std::shared_ptr<const shaped_text::Shape> shape_;
    // The text shaped here: what its lines are drawn from. None when the
    // text thread shaped it.
    std::unique_ptr<shaped_text::ShapedText> here_;
    std::array<Lines, 2> kept_;  // the newest first
    bool awaits_shape_ = false;
    bool misses_pictures_ = false;
    // The pictures of the lines drawn last, kept while they are shown.
    std::vector<std::pair<LinePicture, Picture>> shown_;
    std::vector<std::pair<LinePicture, Picture>> showing_;
};

// The layout kept for `text` in `font` among those laid out lately on the
// calling thread (the cells of tables and lists, the match cards), so that a
// text painted again, or asked for at another width, is not shaped again.
KeptLayout& lately_kept(const QString& text, const QFont& font);

}  // namespace ilvor::kept_layout
