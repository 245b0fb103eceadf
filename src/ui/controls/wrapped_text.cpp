#include "ui/controls/wrapped_text.h"

#include "ui/controls/text_thread.h"

#include <QAbstractItemView>
#include <QHeaderView>
#include <QTableView>
#include <QApplication>
#include <QCache>
#include <QListView>
#include <QPaintEngine>
#include <QPainter>
#include <QStyleOptionButton>
#include <QStyleOptionToolButton>
#include <QStylePainter>
#include <QTextBoundaryFinder>
#include <QTextLayout>
#include <QFontMetricsF>
#include <QHash>
#include <QTimer>

#include <algorithm>
#include <climits>
#include <atomic>
#include <cmath>

namespace ilvor::wrapped_text {

namespace {

// A button's text as shown: "&&" is one "&", a lone "&" marks a shortcut key.
QString without_mnemonics(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'&' && i + 1 < text.size()) ++i;
        out += text[i];
    }
    return out;
}

// A few letters: the narrowest a column of text is made.
int few_letters(const QFontMetrics& metrics)
{
    return metrics.averageCharWidth() * 6;
}

// The widest a text asks to be before it wraps.
int preferred_width(const QFontMetrics& metrics)
{
    return metrics.averageCharWidth() * 70;
}

QSizePolicy height_for_width(QSizePolicy policy)
{
    policy.setHeightForWidth(true);
    return policy;
}

}  // namespace

namespace {

// How many texts kept layouts on this thread have shaped and broken into lines.
thread_local qint64 shapings = 0;
thread_local qint64 breakings = 0;
std::atomic<quint64> shape_serial{0};

// A space, or the text's line break: it may hang past a line's end.
bool hangs(QChar c)
{
    return c != QChar::Nbsp && c.isSpace();
}

// The places a QTextBoundaryFinder of `type` finds in `text` for which `take` holds.
template <class Take>
std::vector<int> boundaries(const QString& text, QTextBoundaryFinder::BoundaryType type, Take take)
{
    std::vector<int> out;
    QTextBoundaryFinder finder(type, text);
    for (qsizetype at = finder.toNextBoundary(); at >= 0; at = finder.toNextBoundary())
        if (take(finder)) out.push_back(int(at));
    return out;
}

// Whether the places `from` .. `to` of `x` run one way.
bool one_way(const std::vector<qreal>& x, std::size_t from, std::size_t to)
{
    bool rising = true;
    bool falling = true;
    for (std::size_t i = from + 1; i < to; ++i) {
        rising = rising && x[i] >= x[i - 1];
        falling = falling && x[i] <= x[i - 1];
    }
    return rising || falling;
}

}  // namespace

KeptLayout::KeptLayout() = default;
KeptLayout::~KeptLayout() = default;

qint64 KeptLayout::shaped()
{
    return shapings;
}

qint64 KeptLayout::broken_into_lines()
{
    return breakings;
}

void KeptLayout::drop()
{
    layout_.reset();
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
    if (!here && text_thread::shaped_away(text)) {
        shape_ = text_thread::shape(text, font);
        awaits_shape_ = !shape_;
        return bool(shape_);
    }
    awaits_shape_ = false;
    _shape(text, font);
    return true;
}

std::shared_ptr<const KeptLayout::Shape> KeptLayout::shape_here(const QString& text, const QFont& font)
{
    _keep(text, font, true);
    return shape_;
}

QString KeptLayout::laid_out(const QString& text)
{
    QString laid = text;
    laid.replace(u'\n', QChar::LineSeparator);
    return laid;
}

void KeptLayout::_shape(const QString& text, const QFont& font)
{
    auto shape = std::make_shared<Shape>();
    shape->serial = ++shape_serial;
    shape->laid = laid_out(text);
    const QString& laid = shape->laid;
    shape->right_to_left = laid.isRightToLeft();
    layout_ = std::make_unique<QTextLayout>(laid, font);
    // The shaped glyphs are kept after the layout, for the drawing.
    layout_->setCacheEnabled(true);
    QTextOption option;
    option.setWrapMode(QTextOption::ManualWrap);
    layout_->setTextOption(option);
    layout_->beginLayout();
    qreal top = 0;
    for (QTextLine line = layout_->createLine(); line.isValid(); line = layout_->createLine()) {
        line.setLineWidth(1e7);
        line.setPosition(QPointF(0, top));
        top += line.height();
    }
    layout_->endLayout();
    ++shapings;
    for (int p = 0; p < layout_->lineCount(); ++p) {
        const QTextLine line = layout_->lineAt(p);
        const int end = line.textStart() + line.textLength();
        shape->paragraphs.push_back({line.textStart(), line.textLength(), line.y(), line.height(), line.ascent(),
                                     line.naturalTextWidth(), line.cursorToX(end), true});
    }
    shape->breaks = boundaries(laid, QTextBoundaryFinder::Line, [](const QTextBoundaryFinder& at) {
        return at.boundaryReasons().testFlag(QTextBoundaryFinder::BreakOpportunity);
    });
    shape->graphemes = boundaries(laid, QTextBoundaryFinder::Grapheme, [](const QTextBoundaryFinder&) { return true; });
    if (shape->graphemes.empty() || shape->graphemes.front() != 0) shape->graphemes.insert(shape->graphemes.begin(), 0);
    shape->grapheme_x.reserve(shape->graphemes.size());
    shape->grapheme_line.reserve(shape->graphemes.size());
    int number = 0;
    std::size_t first = 0;
    for (std::size_t i = 0; i < shape->graphemes.size(); ++i) {
        const int place = shape->graphemes[i];
        while (number + 1 < layout_->lineCount() && place >= layout_->lineAt(number + 1).textStart()) {
            shape->paragraphs[std::size_t(number)].ordered = one_way(shape->grapheme_x, first, i);
            first = i;
            ++number;
        }
        shape->grapheme_x.push_back(layout_->lineAt(number).cursorToX(place));
        shape->grapheme_line.push_back(number);
    }
    shape->paragraphs[std::size_t(number)].ordered = one_way(shape->grapheme_x, first, shape->graphemes.size());
    for (int place = 1; place < int(laid.size()); ++place) {
        if (!hangs(laid[place - 1]) || std::binary_search(shape->graphemes.begin(), shape->graphemes.end(), place))
            continue;
        int p = 0;
        while (p + 1 < layout_->lineCount() && place >= layout_->lineAt(p + 1).textStart()) ++p;
        shape->inside.push_back({place, p, layout_->lineAt(p).cursorToX(place)});
    }
    shape_ = std::move(shape);
}

qreal KeptLayout::_x(int paragraph, int pos) const
{
    const Shape& s = *shape_;
    const auto found = std::lower_bound(s.graphemes.begin(), s.graphemes.end(), pos);
    const auto i = std::size_t(found - s.graphemes.begin());
    if (found != s.graphemes.end() && *found == pos && s.grapheme_line[i] == paragraph) return s.grapheme_x[i];
    const Paragraph& in = s.paragraphs[std::size_t(paragraph)];
    if (pos >= in.start + in.length) return in.end_x;
    if (layout_) return layout_->lineAt(paragraph).cursorToX(pos);
    const auto inside = std::lower_bound(s.inside.begin(), s.inside.end(), pos,
                                         [](const Shape::Inside& a, int b) { return a.place < b; });
    if (inside != s.inside.end() && inside->place == pos && inside->paragraph == paragraph) return inside->x;
    return i > 0 && s.grapheme_line[i - 1] == paragraph ? s.grapheme_x[i - 1] : in.end_x;
}

int KeptLayout::_place_near(int paragraph, int from, int end, qreal x) const
{
    const Shape& s = *shape_;
    const auto first = std::lower_bound(s.graphemes.begin(), s.graphemes.end(), from);
    const auto last = std::upper_bound(first, s.graphemes.end(), end);
    if (first == last) return from;
    const auto x_of = [&](std::vector<int>::const_iterator at) { return s.grapheme_x[std::size_t(at - s.graphemes.begin())]; };
    auto best = first;
    if (s.paragraphs[std::size_t(paragraph)].ordered) {
        // The places run one way: the first that stands at or past `x` that
        // way, or the one before it if that stands nearer.
        const bool leftwards = x_of(std::prev(last)) < x_of(first);
        auto low = first;
        auto count = last - first;
        while (count > 0) {
            const auto half = count / 2;
            const auto middle = low + half;
            if (leftwards ? x_of(middle) > x : x_of(middle) < x) {
                low = middle + 1;
                count -= half + 1;
            } else {
                count = half;
            }
        }
        best = low == last ? std::prev(last) : low;
        if (low != first && std::abs(x_of(std::prev(low)) - x) <= std::abs(x_of(best) - x)) best = std::prev(low);
    } else {
        for (auto at = first; at != last; ++at)
            if (std::abs(x_of(at) - x) < std::abs(x_of(best) - x)) best = at;
    }
    return *best;
}

int KeptLayout::_line_end(int paragraph, int from, int end, qreal width) const
{
    const Shape& s = *shape_;
    const qreal x = _x(paragraph, from);
    const bool leftwards = _x(paragraph, end) < x;  // a right-to-left paragraph
    const auto fits = [&](int to) { return std::abs(_x(paragraph, to) - x) <= width; };
    // The furthest place between characters (as the reader sees them) that fits.
    const qreal towards = leftwards ? x - width : x + width;
    const int near = std::clamp(layout_ ? layout_->lineAt(paragraph).xToCursor(towards, QTextLine::CursorBetweenCharacters)
                                        : _place_near(paragraph, from, end, towards),
                                from, end);
    int fit = from;
    for (auto place = std::upper_bound(s.graphemes.begin(), s.graphemes.end(), near); place != s.graphemes.begin();) {
        const int at = *--place;
        if (at <= from) break;
        if (fits(at)) {
            fit = at;
            break;
        }
    }
    // Spaces after it hang past the edge, as at any line's end.
    const QString& laid = s.laid;
    int hung = fit;
    while (hung < end && hangs(laid[hung])) ++hung;
    // The last place a line may end at that fits: after a word, else inside
    // a word too long for any line (at least one character to a line).
    const auto after_word = std::upper_bound(s.breaks.begin(), s.breaks.end(), hung);
    if (after_word != s.breaks.begin() && *std::prev(after_word) > from) return *std::prev(after_word);
    if (fit > from) return fit;
    const auto next = std::upper_bound(s.graphemes.begin(), s.graphemes.end(), from);
    return next != s.graphemes.end() ? std::min(*next, end) : end;
}

int KeptLayout::_even_cut(int paragraph, int from, int end, qreal width, int greedy) const
{
    const Shape& s = *shape_;
    const QString& laid = s.laid;
    const auto after = std::upper_bound(s.breaks.begin(), s.breaks.end(), from);
    int word_end = after != s.breaks.end() ? std::min(*after, end) : end;
    while (word_end > from && hangs(laid[word_end - 1])) --word_end;
    const auto width_of = [this, paragraph](int a, int b) { return std::abs(_x(paragraph, b) - _x(paragraph, a)); };
    // As many pieces as lines filled letter by letter would take.
    int pieces = 1;
    for (int at = from; width_of(at, word_end) > width; ++pieces) {
        const int next = _line_end(paragraph, at, word_end, width);
        if (next <= at || next >= word_end) break;
        at = next;
    }
    // The ends of the word's letters, after `from` up to the word's end.
    const auto first = std::upper_bound(s.graphemes.begin(), s.graphemes.end(), from);
    const auto last = std::upper_bound(s.graphemes.begin(), s.graphemes.end(), word_end);
    const auto letters = last - first;
    const auto each = (letters + pieces - 1) / pieces;
    if (pieces < 2 || each <= 0 || each >= letters) return greedy;
    const int cut = *(first + (each - 1));
    // A piece of wider letters than the others ends where the line is full.
    return cut > from && width_of(from, cut) <= width ? cut : greedy;
}

KeptLayout::Lines KeptLayout::_break_at(qreal width) const
{
    ++breakings;
    const Shape& s = *shape_;
    Lines out;
    out.width = width;
    width = std::max<qreal>(width, 1);
    const QString& laid = s.laid;
    for (int p = 0; p < int(s.paragraphs.size()); ++p) {
        const Paragraph& paragraph = s.paragraphs[std::size_t(p)];
        const int start = paragraph.start;
        const int end = start + paragraph.length;
        // Where the paragraph's words end: its line break and last spaces hang.
        int words_end = end;
        while (words_end > start && hangs(laid[words_end - 1])) --words_end;
        int from = start;
        do {
            int to = std::abs(_x(p, words_end) - _x(p, from)) <= width ? end : _line_end(p, from, words_end, width);
            if (to < words_end && !std::binary_search(s.breaks.begin(), s.breaks.end(), to))
                to = _even_cut(p, from, words_end, width, to);
            int shown = std::min(to, words_end);
            while (shown > from && hangs(laid[shown - 1])) --shown;
            const qreal a = _x(p, from);
            const qreal b = _x(p, shown);
            Line line{from, to - from, p, std::min(a, b), std::abs(b - a), out.height, paragraph.height};
            out.height += line.height;
            out.widest = std::max(out.widest, line.width);
            out.lines.push_back(line);
            from = to;
            // Spaces at the start of a following line hang at the end of this one.
            while (from < words_end && hangs(laid[from])) {
                ++from;
                ++out.lines.back().length;
            }
        } while (from < words_end);
        out.lines.back().length = end - out.lines.back().start;  // its line break and last spaces
    }
    return out;
}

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
    if (kept_[1].width == width) std::swap(kept_[0], kept_[1]);
    if (kept_[0].width != width) {
        kept_[1] = std::move(kept_[0]);
        kept_[0] = _break_at(width);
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
    for (const Paragraph& paragraph : shape_->paragraphs) widest = std::max(widest, paragraph.natural_width);
    return widest;
}

QString KeptLayout::broken(const QString& text, const QFont& font, qreal width)
{
    // Handed to a style, which lays the lines out itself: shaped here.
    _keep(text, font, true);
    const Lines& at = _lines(text, font, width);
    QStringList parts;
    for (const Line& line : at.lines) {
        QString part = shape_->laid.mid(line.start, line.length);
        while (!part.isEmpty() && hangs(part.back())) part.chop(1);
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
    const Paragraph& paragraph = shape_->paragraphs[std::size_t(line.paragraph)];
    if (layout_) {
        const QPointF shift(x - line.left, top + line.top - paragraph.y);
        for (const QGlyphRun& run : layout_->glyphRuns(line.start, length)) painter.drawGlyphRun(shift, run);
        return;
    }
    // Shaped on the text thread: the line's picture drawn there, placed so
    // that its letters fall on the device's pixels they would have been drawn
    // on here.
    const QPointF at(x, top + line.top);
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const QTransform& transform = painter.worldTransform();
    const bool moved_only = transform.type() <= QTransform::TxTranslate;
    const QPointF pixels = (moved_only ? transform.map(at) : at) * ratio;
    const QPointF past_whole =
        moved_only ? (pixels - QPointF(std::floor(pixels.x()), std::floor(pixels.y()))) / ratio : QPointF();
    const LinePicture asked{line.start, length, line.paragraph, line.left, line.width, past_whole,
                            painter.pen().color().rgba(), ratio};
    const auto kept = std::find_if(shown_.begin(), shown_.end(), [&](const auto& each) { return each.first == asked; });
    const Picture picture = kept != shown_.end() ? kept->second : text_thread::line(shape_, font_, asked);
    if (picture.image.isNull()) {
        misses_pictures_ = true;
        return;
    }
    showing_.emplace_back(asked, picture);
    painter.drawImage(at - past_whole + picture.corner, picture.image);
}

KeptLayout::Picture KeptLayout::picture(const LinePicture& line) const
{
    if (!layout_ || line.paragraph < 0 || line.paragraph >= layout_->lineCount()) return {};
    const Paragraph& paragraph = shape_->paragraphs[std::size_t(line.paragraph)];
    const QList<QGlyphRun> runs = layout_->glyphRuns(line.start, line.length);
    // Where the line's glyphs stand from where the line is placed: across,
    // from the leftmost glyph's start to the rightmost's, a line's height
    // after it for its width (a mixed-direction line's glyphs may stand
    // outside the line's own box); down, the line's box. Half a line's height
    // round that for ink past a glyph's box (marks stacked above a letter).
    const QPointF shift(line.offset.x() - line.left, line.offset.y() - paragraph.y);
    qreal low = line.offset.x();
    qreal high = line.offset.x() + line.width;
    for (const QGlyphRun& run : runs)
        for (const QPointF& place : run.positions()) {
            low = std::min(low, place.x() + shift.x());
            high = std::max(high, place.x() + shift.x() + paragraph.height);
        }
    // Glyphs further than a line's width from the line's box would fall
    // outside any room the line is shown in.
    const qreal reach = line.width + paragraph.height;
    low = std::max(low, line.offset.x() - reach);
    high = std::min(high, line.offset.x() + line.width + reach);
    const qreal room = paragraph.height / 2;
    const qreal r = line.ratio;
    const QPoint corner(int(std::floor((low - room) * r)), int(std::floor((line.offset.y() - room) * r)));
    const QPoint far(int(std::ceil((high + room) * r)), int(std::ceil((line.offset.y() + paragraph.height + room) * r)));
    Picture out;
    out.image = QImage(QSize(far.x() - corner.x(), far.y() - corner.y()), QImage::Format_ARGB32_Premultiplied);
    out.image.setDevicePixelRatio(r);
    out.image.fill(Qt::transparent);
    out.corner = QPointF(corner) / r;
    QPainter painter(&out.image);
    painter.setPen(QColor::fromRgba(line.colour));
    painter.setFont(font_);
    painter.translate(-out.corner);
    for (const QGlyphRun& run : runs) painter.drawGlyphRun(shift, run);
    return out;
}

void KeptLayout::draw(QPainter& painter, const QRectF& rect, const QString& text, const QFont& font,
                      Qt::Alignment alignment)
{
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
    std::swap(shown_, showing_);
    showing_.clear();
}

void KeptLayout::_draw(QPainter& painter, const QRectF& rect, const QString& text, const QFont& font,
                       Qt::Alignment alignment)
{
    const Lines& at = _lines(text, font, rect.width());
    if (!shape_) return;
    qreal top = rect.top();
    if (alignment & Qt::AlignVCenter) top += std::max<qreal>(0, (rect.height() - at.height) / 2);
    if (alignment & Qt::AlignBottom) top += std::max<qreal>(0, rect.height() - at.height);
    const Qt::Alignment across = _across(alignment);
    painter.save();
    painter.setFont(font);
    for (const Line& line : at.lines)
        if (line.length > 0) _draw_line(painter, line, line.length, line_left(rect, across, line.width), top);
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
    if (at.height <= rect.height() + 0.5 || at.lines.size() < 2) return _draw(painter, rect, text, font, alignment);
    // The lines that fit whole from the top, at least the first.
    std::size_t shown = 1;
    while (shown < at.lines.size() && at.lines[shown].top + at.lines[shown].height <= rect.height() + 0.5) ++shown;
    const Qt::Alignment across = _across(alignment);
    const auto left_of = [&](qreal width) { return line_left(rect, across, width); };
    painter.save();
    painter.setFont(font);
    for (std::size_t i = 0; i + 1 < shown; ++i)
        if (at.lines[i].length > 0) _draw_line(painter, at.lines[i], at.lines[i].length, left_of(at.lines[i].width), rect.top());
    const Line& last = at.lines[shown - 1];
    const int p = last.paragraph;
    const bool leftwards = _x(p, last.start + last.length) < _x(p, last.start);
    if (!mark_cut || leftwards) {
        _draw_line(painter, last, last.length, left_of(last.width), rect.top());
    } else {
        // The last line's letters that leave room for the "..." after them.
        const QString dots(QChar(0x2026));
        const qreal room = rect.width() - QFontMetricsF(font).horizontalAdvance(dots);
        const qreal from = _x(p, last.start);
        const std::vector<int>& graphemes = shape_->graphemes;
        int length = 0;
        for (auto place = std::upper_bound(graphemes.begin(), graphemes.end(), last.start);
             place != graphemes.end() && *place <= last.start + last.length; ++place) {
            if (_x(p, *place) - from > room) break;
            length = *place - last.start;
        }
        const qreal width = length > 0 ? _x(p, last.start + length) - from : 0;
        const qreal x = left_of(width + rect.width() - room);
        // A line's picture is asked for whole and drawn cut, so that the
        // picture already drawn for the line serves.
        if (length > 0 && layout_) {
            _draw_line(painter, last, length, x, rect.top());
        } else if (length > 0) {
            painter.save();
            // Across only: ink above and below the line's box is left as drawn.
            painter.setClipRect(QRectF(x, rect.top() + last.top - last.height, width, 3 * last.height), Qt::IntersectClip);
            _draw_line(painter, last, last.length, x, rect.top());
            painter.restore();
        }
        painter.drawText(QPointF(x + width, rect.top() + last.top + shape_->paragraphs[std::size_t(p)].ascent), dots);
    }
    painter.restore();
}

namespace {

// The texts laid out lately by the functions below (the cells of tables and
// lists, the match cards), kept so that a text painted again, or asked for
// at another width, is not shaped again.
KeptLayout& lately_kept(const QString& text, const QFont& font)
{
    thread_local QCache<QString, KeptLayout> kept(2000);
    const QString key = font.key() + QChar(0) + text;
    if (KeptLayout* found = kept.object(key)) return *found;
    auto* made = new KeptLayout;
    kept.insert(key, made);
    return *made;
}

}  // namespace

QString broken(const QString& text, const QFont& font, int width)
{
    return lately_kept(text, font).broken(text, font, width);
}

int height_for(const QString& text, const QFont& font, int width)
{
    return lately_kept(text, font).height_for(text, font, width);
}

void draw(QPainter& painter, const QRectF& rect, const QString& text, const QFont& font, Qt::Alignment alignment)
{
    lately_kept(text, font).draw(painter, rect, text, font, alignment);
}

namespace {

// The width a cell's text is laid out in: its column's in a table, the
// visible width of a list.
QStyleOptionViewItem cell_option(const QStyleOptionViewItem& option, int height)
{
    QStyleOptionViewItem cell = option;
    if (const auto* list = qobject_cast<const QListView*>(option.widget)) cell.rect.setWidth(list->viewport()->width());
    cell.rect.setHeight(height);
    return cell;
}

QStyle* style_of(const QStyleOptionViewItem& option)
{
    return option.widget ? option.widget->style() : QApplication::style();
}

// The room of a cell's text: all the room beside its picture. Asked of the
// style for a cell of one letter that takes all that room, since the style
// would otherwise lay the text out (shaping it) to give a room no wider than
// the lines it breaks the text into.
QRect text_room(const QStyleOptionViewItem& cell)
{
    QStyleOptionViewItem bare = cell;
    bare.text = QStringLiteral("x");
    bare.showDecorationSelected = true;
    return style_of(cell)->subElementRect(QStyle::SE_ItemViewItemText, &bare, cell.widget);
}

// The width the style lays a cell's text out in: the text's room in the cell
// less the margin the style keeps either side of it.
int line_width(const QStyleOptionViewItem& cell)
{
    QStyle* style = style_of(cell);
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, cell.widget) + 1;
    return text_room(cell).width() - 2 * margin;
}

}  // namespace

namespace {

// A paint device that draws nothing and notes how words are drawn on it.
class PenCatcher : public QPaintDevice {
public:
    // How `style` draws a push button's words for `option`: in which pen (its
    // style sheet's colour for the button's state) and to which side (its
    // style sheet's text-align). The style is given one letter to draw here.
    struct Label {
        QPen pen;
        Qt::Alignment alignment = Qt::AlignHCenter;
    };
    static Label of_label(const QStyle* style, QStyleOptionButton option, const QWidget* widget)
    {
        PenCatcher catcher;
        option.text = QStringLiteral("x");
        option.icon = {};
        option.rect = QRect(0, 0, 100, 100);
        QPainter painter(&catcher);
        painter.setPen(option.palette.color(QPalette::ButtonText));
        style->drawControl(QStyle::CE_PushButtonLabel, &option, &painter, widget);
        painter.end();
        const Engine& drawn = catcher.engine_;
        const qreal centred = (option.rect.width() - drawn.width) / 2;
        const Qt::Alignment side = drawn.x < centred - 10 ? Qt::AlignLeft
                                   : drawn.x > centred + 10 ? Qt::AlignRight
                                                            : Qt::AlignHCenter;
        return {drawn.pen, side};
    }

    // The pen `style` draws the text of an item view's cell of `option` in
    // (its palette's or its style sheet's colour for the cell's state). The
    // style is given one letter to draw here.
    static QPen of_item(const QStyle* style, QStyleOptionViewItem option)
    {
        PenCatcher catcher;
        option.text = QStringLiteral("x");
        option.icon = {};
        option.features &= ~QStyleOptionViewItem::HasDecoration;
        option.rect = QRect(0, 0, 100, 100);
        QPainter painter(&catcher);
        style->drawControl(QStyle::CE_ItemViewItem, &option, &painter, option.widget);
        painter.end();
        return catcher.engine_.pen;
    }

    QPaintEngine* paintEngine() const override { return &engine_; }

protected:
    int metric(PaintDeviceMetric metric) const override
    {
        switch (metric) {
        case PdmWidth:
        case PdmHeight: return 100;
        case PdmWidthMM:
        case PdmHeightMM: return 26;
        case PdmNumColors: return INT_MAX;
        case PdmDepth: return 32;
        case PdmDevicePixelRatio: return 1;
        case PdmDevicePixelRatioScaled: return int(devicePixelRatioFScale());
        default: return 96;
        }
    }

private:
    struct Engine : QPaintEngine {
        Engine() : QPaintEngine(AllFeatures) {}
        QPen current;
        QPen pen;
        qreal x = 0;
        qreal width = 0;
        bool begin(QPaintDevice*) override { return true; }
        bool end() override { return true; }
        void updateState(const QPaintEngineState& state) override
        {
            if (state.state() & DirtyPen) current = state.pen();
        }
        void drawTextItem(const QPointF& at, const QTextItem& item) override
        {
            pen = current;
            x = at.x();
            width = item.width();
        }
        // The rest is drawn nowhere.
        void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
        void drawRects(const QRect*, int) override {}
        void drawRects(const QRectF*, int) override {}
        void drawLines(const QLine*, int) override {}
        void drawLines(const QLineF*, int) override {}
        void drawEllipse(const QRectF&) override {}
        void drawEllipse(const QRect&) override {}
        void drawPath(const QPainterPath&) override {}
        void drawPoints(const QPointF*, int) override {}
        void drawPoints(const QPoint*, int) override {}
        void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
        void drawPolygon(const QPoint*, int, PolygonDrawMode) override {}
        void drawTiledPixmap(const QRectF&, const QPixmap&, const QPointF&) override {}
        void drawImage(const QRectF&, const QImage&, const QRectF&, Qt::ImageConversionFlags) override {}
        Type type() const override { return User; }
    };
    mutable Engine engine_;
};

}  // namespace

WrappedItemDelegate::WrappedItemDelegate(QObject* parent) : QStyledItemDelegate(parent)
{
    auto* view = qobject_cast<QAbstractItemView*>(parent);
    connect(text_thread::arrivals(), &text_thread::Arrivals::shaped, this, [this, view] {
        if (!waiting_) return;
        waiting_ = false;
        emit sizeHintChanged(QModelIndex());
        if (view) view->viewport()->update();
    });
    connect(text_thread::arrivals(), &text_thread::Arrivals::drawn, this, [this, view] {
        if (!waiting_) return;
        waiting_ = false;
        if (view) view->viewport()->update();
    });
}

QSize WrappedItemDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const QVariant given = index.data(Qt::SizeHintRole);
    if (given.isValid()) return given.value<QSize>();
    QStyleOptionViewItem cell = option;
    initStyleOption(&cell, index);
    QStyle* style = style_of(cell);
    if (!cell.features.testFlag(QStyleOptionViewItem::HasDisplay) || cell.text.isEmpty())
        return style->sizeFromContents(QStyle::CT_ItemViewItem, &cell, QSize(), cell.widget);
    // The style's size of the cell with no text (its picture, its margins and
    // one line), the text's own size added from its kept layout: handed the
    // text, the style would shape it afresh for every size asked.
    const QString text = cell.text;
    QStyleOptionViewItem bare = cell;
    bare.text.clear();
    const QSize empty = style->sizeFromContents(QStyle::CT_ItemViewItem, &bare, QSize(), bare.widget);
    KeptLayout& kept = lately_kept(text, cell.font);
    const int text_width = int(std::ceil(kept.natural_width(text, cell.font)));
    waiting_ = waiting_ || kept.awaits_shape();
    if (cell.rect.width() <= 0 && !qobject_cast<const QListView*>(option.widget))
        return {empty.width() + text_width, std::max(empty.height(), kept.height_for(text, cell.font, 1e7))};
    cell = cell_option(cell, 10000);
    const QRect room = text_room(cell);
    const int height = kept.height_for(text, cell.font, line_width(cell)) + (cell.rect.height() - room.height());
    return {std::min(empty.width() + text_width, cell.rect.width()), std::max(empty.height(), height)};
}

int WrappedItemDelegate::lines_height(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyleOptionViewItem cell = option;
    initStyleOption(&cell, index);
    KeptLayout& kept = lately_kept(cell.text, cell.font);
    const int height = kept.height_for(cell.text, cell.font, line_width(cell));
    waiting_ = waiting_ || kept.awaits_shape();
    return height;
}

void WrappedItemDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyleOptionViewItem cell = option;
    initStyleOption(&cell, index);
    if (!cell.features.testFlag(QStyleOptionViewItem::HasDisplay) || cell.text.isEmpty()) {
        style_of(cell)->drawControl(QStyle::CE_ItemViewItem, &cell, painter, cell.widget);
        return;
    }
    // The style draws the cell (its ground, its picture, its focus) without
    // the text, and the text is drawn here from its kept layout, in the pen
    // the style draws a cell's text in: handed the text, the style would
    // shape it afresh on every paint.
    QStyle* style = style_of(cell);
    const QPen pen = PenCatcher::of_item(style, cell);
    const QRect room = text_room(cell);
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, cell.widget) + 1;
    const QRect text_room = room.adjusted(margin, 0, -margin, 0);
    const QString text = cell.text;
    cell.text.clear();
    style->drawControl(QStyle::CE_ItemViewItem, &cell, painter, cell.widget);
    painter->save();
    painter->setPen(pen);
    painter->setClipRect(room, Qt::IntersectClip);
    KeptLayout& kept = lately_kept(text, cell.font);
    kept.draw_cut(*painter, text_room, text, cell.font, cell.displayAlignment, cell.textElideMode != Qt::ElideNone);
    waiting_ = waiting_ || kept.waiting();
    painter->restore();
}

namespace {

// Keeps each row of a table as tall as the lines of its text in one column:
// a row whose text fits on one line keeps the table's usual height, a longer
// one grows by its further lines. Fitted once the table has settled after a
// change of the column's width or of the rows: rows added after those fitted
// (a further page of a history read) are fitted alone, every row only when
// the width, the font or the rows already there have changed. A text is laid
// out once for each width: the rows of a long history repeat a few hundred
// titles, so fitting tens of thousands of rows again (the column narrowed as a
// wider score came into another) lays out only those and looks the rest up.
class ColumnRows : public QObject {
public:
    ColumnRows(QTableView* table, int column, const WrappedItemDelegate* delegate)
        : QObject(table), table_(table), column_(column), delegate_(delegate)
    {
        timer_.setSingleShot(true);
        timer_.setInterval(0);
        connect(&timer_, &QTimer::timeout, this, [this] { _fit(); });
        // A text the text thread shapes takes one line until it has come.
        connect(text_thread::arrivals(), &text_thread::Arrivals::shaped, this, [this] {
            if (shaped_away_) _again();
        });
        connect(table->horizontalHeader(), &QHeaderView::sectionResized, this, [this](int column) {
            if (column == column_) _again();
        });
        QAbstractItemModel* model = table->model();
        connect(model, &QAbstractItemModel::modelReset, this, &ColumnRows::_again);
        connect(model, &QAbstractItemModel::layoutChanged, this, &ColumnRows::_again);
        connect(model, &QAbstractItemModel::rowsRemoved, this, &ColumnRows::_again);
        connect(model, &QAbstractItemModel::rowsMoved, this, &ColumnRows::_again);
        connect(model, &QAbstractItemModel::dataChanged, this, &ColumnRows::_again);
        connect(model, &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex&, int first) {
            if (first < fitted_) fitted_ = 0;
            timer_.start();
        });
        timer_.start();
    }

private:
    // Every row fitted again.
    void _again()
    {
        fitted_ = 0;
        timer_.start();
    }

    void _fit()
    {
        const int usual = table_->verticalHeader()->defaultSectionSize();
        const QFont font = table_->font();
        const int line = QFontMetrics(font).height();
        // A cell as the table paints it (the grid line taken off its width),
        // so that its text has the same room beside its picture as there.
        const int width = table_->columnWidth(column_) - (table_->showGrid() ? 1 : 0);
        if (width != width_ || font != font_ || usual != usual_) fitted_ = 0;
        width_ = width;
        font_ = font;
        usual_ = usual;
        QStyleOptionViewItem cell;
        cell.initFrom(table_);
        cell.widget = table_;
        cell.font = font;
        cell.decorationSize = table_->iconSize();
        cell.features = QStyleOptionViewItem::WrapText;
        cell.rect = QRect(0, 0, width, usual);
        if (fitted_ == 0) {
            extra_of_.clear();
            shaped_away_ = false;
        }
        QAbstractItemModel* model = table_->model();
        const int rows = model->rowCount();
        for (int row = fitted_; row < rows; ++row) {
            const QModelIndex index = model->index(row, column_);
            const QVariant text = index.data(Qt::DisplayRole);
            // A picture takes room from the text and a font of its own changes
            // its lines: such a cell is laid out on its own.
            const bool plain = text.userType() == QMetaType::QString && !index.data(Qt::DecorationRole).isValid()
                               && !index.data(Qt::FontRole).isValid();
            int extra = -1;
            if (plain) extra = extra_of_.value(text.toString(), -1);
            if (extra < 0) {
                extra = std::max(0, delegate_->lines_height(cell, index) - line);
                const bool away = text_thread::shaped_away(text.toString());
                shaped_away_ = shaped_away_ || away;
                if (plain && !away) extra_of_.insert(text.toString(), extra);
            }
            if (table_->rowHeight(row) != usual + extra) table_->setRowHeight(row, usual + extra);
        }
        fitted_ = rows;
    }

    QTableView* table_;
    int column_;
    const WrappedItemDelegate* delegate_;
    QTimer timer_;
    // The rows fitted from the first, and what they were fitted for.
    int fitted_ = 0;
    int width_ = -1;
    int usual_ = -1;
    QFont font_;
    // The further height of each text fitted at this width, font and height.
    QHash<QString, int> extra_of_;
    // Whether a row's text is shaped on the text thread: fitted again as it comes.
    bool shaped_away_ = false;
};

}  // namespace

void wrap_column(QTableView* table, int column)
{
    table->setWordWrap(true);
    auto* delegate = new WrappedItemDelegate(table);
    table->setItemDelegateForColumn(column, delegate);
    new ColumnRows(table, column, delegate);
}

namespace {

// Has `widget` laid out and painted again when what its kept layout waited
// for comes from the text thread.
void follow_text_thread(QWidget* widget, const KeptLayout& kept)
{
    QObject::connect(text_thread::arrivals(), &text_thread::Arrivals::shaped, widget, [widget, &kept] {
        if (!kept.awaits_shape()) return;
        widget->updateGeometry();
        widget->update();
    });
    QObject::connect(text_thread::arrivals(), &text_thread::Arrivals::drawn, widget, [widget, &kept] {
        if (kept.misses_pictures()) widget->update();
    });
}

}  // namespace

void when_texts_shaped(QObject* context, std::function<void()> act)
{
    QObject::connect(text_thread::arrivals(), &text_thread::Arrivals::shaped, context, std::move(act));
}

void follow_text_thread(QWidget* widget)
{
    when_texts_shaped(widget, [widget] {
        widget->updateGeometry();
        widget->update();
    });
    QObject::connect(text_thread::arrivals(), &text_thread::Arrivals::drawn, widget, qOverload<>(&QWidget::update));
}

WrappedLabel::WrappedLabel(const QString& text, QWidget* parent) : QLabel(text, parent)
{
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
    setSizePolicy(height_for_width(sizePolicy()));
    follow_text_thread(this, kept_);
}

bool WrappedLabel::_laid_out_here() const
{
    return textFormat() == Qt::PlainText || (textFormat() == Qt::AutoText && !Qt::mightBeRichText(text()));
}

QSize WrappedLabel::sizeHint() const
{
    ensurePolished();  // laid out in the font its style sheet gives, not first in another
    if (!_laid_out_here()) return QLabel::sizeHint();
    const QMargins m = contentsMargins() + QMargins(margin(), margin(), margin(), margin());
    const int natural = int(std::ceil(kept_.natural_width(text(), font()))) + 1;
    const int width = std::min(natural, preferred_width(fontMetrics()));
    return {width + m.left() + m.right(), kept_.height_for(text(), font(), width) + m.top() + m.bottom()};
}

QSize WrappedLabel::minimumSizeHint() const
{
    ensurePolished();  // laid out in the font its style sheet gives, not first in another
    if (!_laid_out_here()) return QLabel::minimumSizeHint();
    const QMargins m = contentsMargins() + QMargins(margin(), margin(), margin(), margin());
    const int natural = int(std::ceil(kept_.natural_width(text(), font()))) + 1;
    return {std::min(natural, few_letters(fontMetrics())) + m.left() + m.right(), fontMetrics().height() + m.top() + m.bottom()};
}

int WrappedLabel::heightForWidth(int width) const
{
    ensurePolished();  // laid out in the font its style sheet gives, not first in another
    if (!_laid_out_here()) return QLabel::heightForWidth(width);
    const QMargins m = contentsMargins() + QMargins(margin(), margin(), margin(), margin());
    return kept_.height_for(text(), font(), width - m.left() - m.right()) + m.top() + m.bottom();
}

void WrappedLabel::paintEvent(QPaintEvent* event)
{
    if (!_laid_out_here()) return QLabel::paintEvent(event);
    QPainter painter(this);
    drawFrame(&painter);
    const QRect room = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, foregroundRole()));
    kept_.draw(painter, room, text(), font(), alignment());
}


WrappedButton::WrappedButton(const QString& text, QWidget* parent) : QPushButton(text, parent)
{
    setSizePolicy(height_for_width(QSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum)));
    follow_text_thread(this, kept_);
}

QMargins WrappedButton::_text_margins() const
{
    QStyleOptionButton option;
    initStyleOption(&option);
    option.rect = QRect(0, 0, 1000, 1000);
    const QRect contents = style()->subElementRect(QStyle::SE_PushButtonContents, &option, this);
    // The style puts an icon before the text, inside the contents.
    const int icon_room = icon().isNull() ? 0 : iconSize().width() + 4;
    return {contents.left() + icon_room, contents.top(), option.rect.right() - contents.right(),
            option.rect.bottom() - contents.bottom()};
}

QString WrappedButton::_shown_text() const
{
    return without_mnemonics(text());
}

QSize WrappedButton::sizeHint() const
{
    ensurePolished();  // laid out in the font its style sheet gives, not first in another
    const QMargins m = _text_margins();
    const int natural = int(std::ceil(kept_.natural_width(_shown_text(), font()))) + 1;
    const int width = std::min(natural, preferred_width(fontMetrics())) + m.left() + m.right();
    return {width, heightForWidth(width)};
}

QSize WrappedButton::minimumSizeHint() const
{
    ensurePolished();  // laid out in the font its style sheet gives, not first in another
    const QMargins m = _text_margins();
    const int natural = int(std::ceil(kept_.natural_width(_shown_text(), font()))) + 1;
    const int width = std::min(natural, few_letters(fontMetrics())) + m.left() + m.right();
    return {width, std::max(minimumHeight(), fontMetrics().height() + m.top() + m.bottom())};
}

int WrappedButton::heightForWidth(int width) const
{
    ensurePolished();  // laid out in the font its style sheet gives, not first in another
    const QMargins m = _text_margins();
    const int text_height = kept_.height_for(_shown_text(), font(), width - m.left() - m.right());
    const int icon_height = icon().isNull() ? 0 : iconSize().height();
    return std::max(minimumHeight(), std::max(text_height, icon_height) + m.top() + m.bottom());
}

void WrappedButton::paintEvent(QPaintEvent*)
{
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    // The style draws the button and its picture; the words are drawn here
    // from their kept layout, in the colour the style draws words in.
    const PenCatcher::Label label = PenCatcher::of_label(style(), option, this);
    const QMargins m = _text_margins();
    const QRect text_room = rect().marginsRemoved(m);
    const QIcon icon = option.icon;
    option.text.clear();
    option.icon = {};
    painter.drawControl(QStyle::CE_PushButton, option);
    if (!icon.isNull()) {
        const QRect place(m.left() - iconSize().width() - 4, (height() - iconSize().height()) / 2, iconSize().width(),
                          iconSize().height());
        icon.paint(&painter, place, Qt::AlignCenter, isEnabled() ? QIcon::Normal : QIcon::Disabled,
                   isChecked() ? QIcon::On : QIcon::Off);
    }
    painter.setPen(label.pen);
    kept_.draw(painter, text_room, _shown_text(), font(), label.alignment | Qt::AlignVCenter);
}

void WrappedToolButton::paintEvent(QPaintEvent*)
{
    QStylePainter painter(this);
    QStyleOptionToolButton option;
    initStyleOption(&option);
    const int margin = style()->pixelMetric(QStyle::PM_ButtonMargin, &option, this) + 2 * style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, this);
    QString lines = kept_.broken(without_mnemonics(text()), font(), width() - 2 * margin);
    option.text = lines.replace(u'&', QStringLiteral("&&"));
    painter.drawComplexControl(QStyle::CC_ToolButton, option);
}

}  // namespace ilvor::wrapped_text
