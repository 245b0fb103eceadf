/*
 * Keeps one text's shape, its lines at two widths and the line pictures of its last painting, so
 * that repeated measuring and painting reuse them. Measuring and drawing start at _keep, which
 * settles the shape; whatever depends on a width goes on through _lines, which breaks it. Lines
 * are then drawn from the glyphs in here_ when the text was shaped on this thread, or else from
 * pictures asked of the text thread. While the shape is awaited shape_ is null, so drawing tests
 * for it before reading it.
 */
#include "ui/controls/kept_layout.h"

#include "ui/controls/text_thread.h"

#include <QCache>
#include <QFontMetricsF>
#include <QPaintDevice>
#include <QPainter>
#include <QStringList>

#include <algorithm>
#include <cmath>

namespace ilvor::kept_layout {

KeptLayout::KeptLayout() = default;
KeptLayout::~KeptLayout() = default;

qint64 KeptLayout::shaped()
{
    return shaped_text::shaped();
}

qint64 KeptLayout::broken_into_lines()
{
    return line_breaks::broken_into_lines();
}

qint64 KeptLayout::places_looked_up()
{
    return line_breaks::places_looked_up();
}

// Lines, pictures and shape go together: a picture's key holds places and sizes but neither the
// text nor the font, so one left over could be taken for a line of the new text.
void KeptLayout::drop()
{
    here_.reset();
    shape_.reset();
    text_.clear();
    kept_ = {};
    awaits_shape_ = false;
    misses_pictures_ = false;
    shown_.clear();
}

bool KeptLayout::_keep(const QString& text, const QFont& font, bool here)
{
    if (shape_ && text == text_ && font == font_) return true;
    if (text != text_ || font != font_) drop();
    text_ = text;
    font_ = font;
    // A null shape here means the numbers have not come; the text and font are stored already, so
    // the next call asks again without dropping anything.
    if (!here && text_thread::shaped_away(text)) {
        shape_ = text_thread::shape(text, font);
        awaits_shape_ = !shape_;
        return bool(shape_);
    }
    awaits_shape_ = false;
    here_ = std::make_unique<shaped_text::ShapedText>(text, font);
    shape_ = here_->shape();
    return true;
}

// The reference points into kept_ or to a shared waiting value, so it holds only until the next
// call.
const KeptLayout::Lines& KeptLayout::_lines(const QString& text, const QFont& font, qreal width)
{
    if (!_keep(text, font)) {
        // Until its numbers come, the text takes one empty line.
        thread_local Lines waiting;
        waiting.lines.clear();
        waiting.width = width;
        waiting.height = QFontMetricsF(font).height();
        waiting.widest = 0;
        return waiting;
    }
    // Two widths asked for in turn cost no new breaking: after 300 and 200, asking for 300 again
    // finds it in the second place and swaps it to the front.
    if (kept_[1].width == width) std::swap(kept_[0], kept_[1]);
    if (kept_[0].width != width) {
        kept_[1] = std::move(kept_[0]);
        kept_[0] = line_breaks::break_at(*shape_, width);
    }
    return kept_[0];
}

int KeptLayout::height_for(const QString& text, const QFont& font, qreal width)
{
    return int(std::ceil(_lines(text, font, width).height));
}

qreal KeptLayout::natural_width(const QString& text, const QFont& font)
{
    if (!_keep(text, font)) return 0;
    qreal widest = 0;
    for (const shaped_text::Paragraph& paragraph : shape_->paragraphs) widest = std::max(widest, paragraph.natural_width);
    return widest;
}

QString KeptLayout::broken(const QString& text, const QFont& font, qreal width)
{
    // Handed to a style, which lays the lines out itself: shaped here.
    _keep(text, font, true);
    const Lines& at = _lines(text, font, width);
    QStringList parts;
    for (const Line& line : at.lines) {
        // Line positions count in the laid text, so the parts are cut from that and not from
        // `text`.
        QString part = shape_->laid.mid(line.start, line.length);
        while (!part.isEmpty() && shaped_text::hangs(part.back())) part.chop(1);
        parts << part;
    }
    return parts.join(u'\n');
}

namespace {

// Where a line `width` wide starts in `rect`, placed across as `across` says.
qreal line_left(const QRectF& rect, Qt::Alignment across, qreal width)
{
    if (across & Qt::AlignRight) return rect.left() + rect.width() - width;
    if (across & Qt::AlignHCenter) return rect.left() + (rect.width() - width) / 2;
    return rect.left();
}

}  // namespace

Qt::Alignment KeptLayout::_across(Qt::Alignment alignment) const
{
    const Qt::Alignment across = alignment & Qt::AlignHorizontal_Mask;
    // Justified lines of a right-to-left text stand at the right, as it reads.
    return across & Qt::AlignJustify && shape_->right_to_left ? Qt::AlignRight : across;
}

void KeptLayout::_draw_line(QPainter& painter, const Line& line, int length, qreal x, qreal top)
{
    const shaped_text::Paragraph& paragraph = shape_->paragraphs[std::size_t(line.paragraph)];
    if (here_) {
        // Shifts the paragraph so that its own baseline lands on this line's: for a line at 40 and
        // a paragraph at 20 with equal ascents, the shift is top + 20.
        here_->draw(painter, line.paragraph, line.start, length, x,
                    top + line.top + line.ascent - (paragraph.y + paragraph.ascent));
        return;
    }
    // Shaped on the text thread: the line's picture drawn there, placed so
    // that its letters fall on the device's pixels they would have been drawn
    // on here.
    const QPointF at(x, top + line.top);
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const QTransform& transform = painter.worldTransform();
    const bool moved_only = transform.type() <= QTransform::TxTranslate;
    // Splits the place into a whole device pixel and the rest. With no translation and a ratio of
    // 2, x = 10.3 is pixel 20.6, so past_whole is 0.3 and the picture is placed from 10, exactly
    // pixel 20. Under scaling or rotation the rest is left at zero.
    const QPointF pixels = (moved_only ? transform.map(at) : at) * ratio;
    const QPointF past_whole =
        moved_only ? (pixels - QPointF(std::floor(pixels.x()), std::floor(pixels.y()))) / ratio : QPointF();
    const LinePicture asked{line.start, length,      line.paragraph, line.width, line.ascent, line.height,
                            past_whole, painter.pen().color().rgba(), ratio};
    const auto kept = std::find_if(shown_.begin(), shown_.end(), [&](const auto& each) { return each.first == asked; });
    const Picture picture = kept != shown_.end() ? kept->second : text_thread::line(shape_, font_, asked);
    if (picture.image.isNull()) {
        misses_pictures_ = true;
        return;
    }
    showing_.emplace_back(asked, picture);
    painter.drawImage(at - past_whole + picture.corner, picture.image);
}

void KeptLayout::draw(QPainter& painter, const QRectF& rect, const QString& text, const QFont& font,
                      Qt::Alignment alignment)
{
    // The bookkeeping stays out of _draw because _draw_cut also calls it, inside a drawing already
    // begun.
    _begin_drawing();
    _draw(painter, rect, text, font, alignment);
    _end_drawing();
}

void KeptLayout::_begin_drawing()
{
    misses_pictures_ = false;
    showing_.clear();
}

void KeptLayout::_end_drawing()
{
    // Pictures not drawn this time are let go here, and the rest are found again at the next
    // painting.
    std::swap(shown_, showing_);
    showing_.clear();
}

void KeptLayout::_draw(QPainter& painter, const QRectF& rect, const QString& text, const QFont& font,
                       Qt::Alignment alignment)
{
    const Lines& at = _lines(text, font, rect.width());
    if (!shape_) return;
    qreal top = rect.top();
    // A text taller than the rectangle starts at its top, not above it.
    if (alignment & Qt::AlignVCenter) top += std::max<qreal>(0, (rect.height() - at.height) / 2);
    if (alignment & Qt::AlignBottom) top += std::max<qreal>(0, rect.height() - at.height);
    const Qt::Alignment across = _across(alignment);
    painter.save();
    painter.setFont(font);
    for (const Line& line : at.lines)
        if (line.shown > 0) _draw_line(painter, line, line.shown, line_left(rect, across, line.width), top);
    painter.restore();
}

void KeptLayout::draw_cut(QPainter& painter, const QRectF& rect, const QString& text, const QFont& font,
                          Qt::Alignment alignment, bool mark_cut)
{
    _begin_drawing();
    _draw_cut(painter, rect, text, font, alignment, mark_cut);
    _end_drawing();
}

void KeptLayout::_draw_cut(QPainter& painter, const QRectF& rect, const QString& text, const QFont& font,
                           Qt::Alignment alignment, bool mark_cut)
{
    const Lines& at = _lines(text, font, rect.width());
    if (!shape_) return;
    // Half a pixel of overrun is forgiven; a single line has nothing to leave out, so it is drawn
    // by the plain path.
    if (at.height <= rect.height() + 0.5 || at.lines.size() < 2) return _draw(painter, rect, text, font, alignment);
    // The lines that fit whole from the top, at least the first.
    std::size_t shown = 1;
    while (shown < at.lines.size() && at.lines[shown].top + at.lines[shown].height <= rect.height() + 0.5) ++shown;
    const Qt::Alignment across = _across(alignment);
    const auto left_of = [&](qreal width) { return line_left(rect, across, width); };
    painter.save();
    painter.setFont(font);
    for (std::size_t i = 0; i + 1 < shown; ++i)
        if (at.lines[i].shown > 0) _draw_line(painter, at.lines[i], at.lines[i].shown, left_of(at.lines[i].width), rect.top());
    const Line& last = at.lines[shown - 1];
    const int p = last.paragraph;
    if (!mark_cut || shape_->right_to_left) {
        if (last.shown > 0) _draw_line(painter, last, last.shown, left_of(last.width), rect.top());
    } else {
        // The last line's letters that leave room for the "..." after them.
        const QString dots(QChar(0x2026));
        const qreal room = rect.width() - QFontMetricsF(font).horizontalAdvance(dots);
        const qreal from = _advance(p, last.start);
        // The cut falls only on a grapheme boundary, so a letter is not parted from its marks. If
        // not even the first one fits, length stays 0 and the dots stand alone.
        const std::vector<int>& graphemes = shape_->graphemes;
        int length = 0;
        for (auto place = std::upper_bound(graphemes.begin(), graphemes.end(), last.start);
             place != graphemes.end() && *place <= last.start + last.shown; ++place) {
            if (_advance(p, *place) - from > room) break;
            length = *place - last.start;
        }
        const qreal width = length > 0 ? _advance(p, last.start + length) - from : 0;
        // Letters and dots are aligned as one block. In 100 pixels with dots 10 wide the room is
        // 90; letters taking 85 make a block of 95, which starts at 5 when aligned right.
        const qreal x = left_of(width + rect.width() - room);
        // A line's picture is asked for whole and drawn cut, so that the
        // picture already drawn for the line serves.
        if (length > 0 && here_) {
            _draw_line(painter, last, length, x, rect.top());
        } else if (length > 0) {
            painter.save();
            // Across only: ink above and below the line's box is left as drawn.
            painter.setClipRect(QRectF(x, rect.top() + last.top - last.height, width, 3 * last.height), Qt::IntersectClip);
            _draw_line(painter, last, last.shown, x, rect.top());
            painter.restore();
        }
        painter.drawText(QPointF(x + width, rect.top() + last.top + last.ascent), dots);
    }
    painter.restore();
}

// The cache owns the layouts and deletes the least recently used beyond 2000, so the reference
// must not be held across a call for another text.
KeptLayout& lately_kept(const QString& text, const QFont& font)
{
    thread_local QCache<QString, KeptLayout> kept(2000);
    // The null character keeps the end of the font's key from running into the text.
    const QString key = font.key() + QChar(0) + text;
    if (KeptLayout* found = kept.object(key)) return *found;
    auto* made = new KeptLayout;
    kept.insert(key, made);
    return *made;
}


}  // namespace ilvor::kept_layout
