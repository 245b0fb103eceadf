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
#include <QRawFont>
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

// How many texts kept layouts on this thread have shaped and broken into
// lines, and how many places they looked up while breaking.
thread_local qint64 shapings = 0;
thread_local qint64 breakings = 0;
thread_local qint64 lookups = 0;
std::atomic<quint64> shape_serial{0};

// A space, or the text's line break: it may hang past a line's end. A space
// that does not break (as the toolkit's layout has it) is a letter.
bool hangs(QChar c)
{
    return c.isSpace() && c.decompositionTag() != QChar::NoBreak;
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

// What the layout measured of each letter (as the reader sees it) of a text,
// each laid out in a line of its own: for each character, the advance of its
// paragraph's letters before it in reading order, and the height above and
// below the baseline of the run of text it is in. The layout's lines are
// those letters' afterwards, to be cleared.
struct Measured {
    std::vector<qreal> advance;
    std::vector<qreal> ascent;
    std::vector<qreal> descent;
    // How far the ink of the letter ending at each place reaches past its
    // advance, which the layout counts when it ends a line there.
    std::vector<qreal> overhang;
};

// How far the ink of the last glyph of `runs` (the glyphs of one letter, each
// run's in reading order) reaches past its advance.
qreal overhang_of(const QList<QGlyphRun>& runs)
{
    if (runs.isEmpty()) return 0;
    const QGlyphRun& run = runs.back();
    const QList<quint32> glyphs = run.glyphIndexes();
    if (glyphs.isEmpty()) return 0;
    const quint32 last = glyphs.back();
    const QRawFont font = run.rawFont();
    const QList<QPointF> advances = font.advancesForGlyphIndexes(QList<quint32>{last});
    const QRectF ink = font.boundingRect(last);
    // Measured as the layout measures it, from the glyph's advance in whole pixels.
    return advances.isEmpty() ? 0 : std::max<qreal>(0, ink.right() - std::round(advances.front().x()));
}

Measured measure_letters(QTextLayout& layout, const QString& laid, const QFont& font)
{
    const auto size = std::size_t(laid.size());
    Measured out{std::vector<qreal>(size + 1, 0), std::vector<qreal>(size + 1, 0), std::vector<qreal>(size + 1, 0),
                 std::vector<qreal>(size + 1, 0)};
    // The spaces after a letter are measured by the layout too (a space
    // between letters of another font may be taken from that font); those at
    // a paragraph's start, rarely met, as the font gives them.
    QTextOption without_spaces = layout.textOption();
    QTextOption with_spaces = without_spaces;
    with_spaces.setFlags(with_spaces.flags() | QTextOption::IncludeTrailingSpaces);
    const QFontMetricsF metrics(font);
    qreal before = 0;  // the advance before the next character, in its paragraph
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // One letter a line: spaces before it (at a paragraph's start) and
        // after it hang with it.
        line.setNumColumns(1);
        const int start = line.textStart();
        const int end = start + line.textLength();
        const qreal line_start = before;
        int at = start;
        for (; at < end && hangs(laid[at]); ++at) {
            out.advance[std::size_t(at)] = before;
            before += laid[at] == QChar::LineSeparator ? 0 : metrics.horizontalAdvance(laid[at]);
        }
        int letter_end = at;
        while (letter_end < end && !hangs(laid[letter_end])) ++letter_end;
        for (int i = at; i < letter_end; ++i) out.advance[std::size_t(i)] = before;
        before = line_start + line.horizontalAdvance();
        int spaces = 0;
        for (int i = letter_end; i < end; ++i) spaces += hangs(laid[i]) && laid[i] != QChar::LineSeparator;
        qreal each_space = 0;
        // The layout adds a letter's overhang to its line's width, as it does
        // when it ends a line after it; followed by spaces, the glyph is asked.
        out.overhang[std::size_t(letter_end)] =
            spaces > 0 ? overhang_of(line.glyphRuns(at, letter_end - at)) : line.naturalTextWidth() - line.horizontalAdvance();
        if (spaces > 0) {
            const qreal without = line.naturalTextWidth();
            layout.setTextOption(with_spaces);
            line.setNumColumns(1);
            each_space = (line.naturalTextWidth() - without) / spaces;
            layout.setTextOption(without_spaces);
        }
        for (int i = letter_end; i < end; ++i) {
            out.advance[std::size_t(i)] = before;
            before += hangs(laid[i]) && laid[i] != QChar::LineSeparator ? each_space : 0;
        }
        for (int i = start; i < end; ++i) {
            out.ascent[std::size_t(i)] = line.ascent();
            out.descent[std::size_t(i)] = line.descent();
        }
        out.advance[std::size_t(end)] = before;
        if (end > start && laid[end - 1] == QChar::LineSeparator) before = 0;  // a new paragraph
    }
    return out;
}

// The glyph runs of `length` characters from `start` of `line` (a paragraph
// laid out in one line), each with how far across it is moved to stand in a
// line of those characters alone, from `left`: the parts of the paragraph's
// runs in it keep their order across and follow one another, with none of
// the paragraph's other characters between them, as a line of mixed
// directions is ordered on its own.
std::vector<std::pair<QGlyphRun, qreal>> placed_runs(const QTextLine& line, int start, int length, qreal left)
{
    const QList<QGlyphRun> runs = line.glyphRuns(start, length);
    // The runs of one part (of one font each) share the part's box.
    std::vector<std::pair<qreal, qreal>> parts;
    for (const QGlyphRun& run : runs) parts.emplace_back(run.boundingRect().left(), run.boundingRect().width());
    std::sort(parts.begin(), parts.end());
    parts.erase(std::unique(parts.begin(), parts.end()), parts.end());
    std::vector<qreal> moved(parts.size());
    qreal x = left;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        moved[i] = x - parts[i].first;
        x += parts[i].second;
    }
    std::vector<std::pair<QGlyphRun, qreal>> out;
    out.reserve(std::size_t(runs.size()));
    for (const QGlyphRun& run : runs) {
        const std::pair<qreal, qreal> part(run.boundingRect().left(), run.boundingRect().width());
        const auto i = std::size_t(std::lower_bound(parts.begin(), parts.end(), part) - parts.begin());
        out.emplace_back(run, moved[i]);
    }
    return out;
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

qint64 KeptLayout::places_looked_up()
{
    return lookups;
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
    shape->most_overhang = std::max<qreal>(0, -QFontMetricsF(font).minRightBearing());
    layout_ = std::make_unique<QTextLayout>(laid, font);
    // The shaped glyphs are kept after the layout, for the drawing.
    layout_->setCacheEnabled(true);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAnywhere);
    layout_->setTextOption(option);
    layout_->beginLayout();
    // Each letter measured in a line of its own, then, the text shaped once,
    // each paragraph laid out in one line to draw lines from.
    const Measured measured = measure_letters(*layout_, laid, font);
    layout_->clearLayout();
    option.setWrapMode(QTextOption::ManualWrap);
    layout_->setTextOption(option);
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
                                     line.naturalTextWidth(), measured.advance[std::size_t(end)]});
    }
    shape->breaks = boundaries(laid, QTextBoundaryFinder::Line, [](const QTextBoundaryFinder& at) {
        return at.boundaryReasons().testFlag(QTextBoundaryFinder::BreakOpportunity);
    });
    shape->graphemes = boundaries(laid, QTextBoundaryFinder::Grapheme, [](const QTextBoundaryFinder&) { return true; });
    if (shape->graphemes.empty() || shape->graphemes.front() != 0) shape->graphemes.insert(shape->graphemes.begin(), 0);
    const std::size_t count = shape->graphemes.size();
    shape->grapheme_advance.reserve(count);
    shape->grapheme_line.reserve(count);
    shape->grapheme_ascent.reserve(count);
    shape->grapheme_descent.reserve(count);
    shape->grapheme_overhang.reserve(count);
    int number = 0;
    for (const int place : shape->graphemes) {
        while (number + 1 < int(shape->paragraphs.size()) && place >= shape->paragraphs[std::size_t(number) + 1].start)
            ++number;
        const auto at = std::size_t(place);
        shape->grapheme_advance.push_back(measured.advance[at]);
        shape->grapheme_line.push_back(number);
        shape->grapheme_ascent.push_back(measured.ascent[at]);
        shape->grapheme_descent.push_back(measured.descent[at]);
        shape->grapheme_overhang.push_back(measured.overhang[at]);
    }
    number = 0;
    for (int place = 1; place < int(laid.size()); ++place) {
        if (!hangs(laid[place - 1]) || std::binary_search(shape->graphemes.begin(), shape->graphemes.end(), place))
            continue;
        while (number + 1 < int(shape->paragraphs.size()) && place >= shape->paragraphs[std::size_t(number) + 1].start)
            ++number;
        shape->inside.push_back({place, number, measured.advance[std::size_t(place)]});
    }
    shape_ = std::move(shape);
}

qreal KeptLayout::_advance(int paragraph, int pos) const
{
    ++lookups;
    const Shape& s = *shape_;
    const auto found = std::lower_bound(s.graphemes.begin(), s.graphemes.end(), pos);
    const auto i = std::size_t(found - s.graphemes.begin());
    if (found != s.graphemes.end() && *found == pos && s.grapheme_line[i] == paragraph) return s.grapheme_advance[i];
    const auto inside = std::lower_bound(s.inside.begin(), s.inside.end(), pos,
                                         [](const Shape::Inside& a, int b) { return a.place < b; });
    if (inside != s.inside.end() && inside->place == pos && inside->paragraph == paragraph) return inside->advance;
    return s.paragraphs[std::size_t(paragraph)].advance;
}

bool KeptLayout::_fits(qreal advance, int end, qreal width) const
{
    const Shape& s = *shape_;
    // The layout looks at a letter's ink only where the font's widest
    // overhang could take the line past its width.
    if (advance + s.most_overhang <= width) return true;
    const auto found = std::lower_bound(s.graphemes.begin(), s.graphemes.end(), end);
    const qreal overhang =
        found != s.graphemes.end() && *found == end ? s.grapheme_overhang[std::size_t(found - s.graphemes.begin())] : 0;
    return advance + overhang <= width;
}

int KeptLayout::_line_end(int paragraph, int from, int end, qreal width) const
{
    const Shape& s = *shape_;
    // The furthest place between letters (as the reader sees them) that fits:
    // the advances grow along the paragraph, so it is searched for.
    const qreal limit = _advance(paragraph, from) + width;
    const auto first = std::upper_bound(s.graphemes.begin(), s.graphemes.end(), from);
    const auto last = std::upper_bound(first, s.graphemes.end(), end);
    auto past = first;
    for (auto count = last - first; count > 0;) {
        const auto half = count / 2;
        const auto middle = past + half;
        ++lookups;
        if (s.grapheme_advance[std::size_t(middle - s.graphemes.begin())] <= limit) {
            past = middle + 1;
            count -= half + 1;
        } else {
            count = half;
        }
    }
    const int fit = past == first ? from : *std::prev(past);
    // Spaces after it hang past the edge, as at any line's end.
    const QString& laid = s.laid;
    int hung = fit;
    while (hung < end && hangs(laid[hung])) ++hung;
    // The last place a line may end at that fits, the ink of its last letter
    // too: after a word, else inside a word too long for any line (at least
    // one character to a line).
    for (auto after_word = std::upper_bound(s.breaks.begin(), s.breaks.end(), hung);
         after_word != s.breaks.begin() && *std::prev(after_word) > from; --after_word) {
        const int at = *std::prev(after_word);
        int shown = at;
        while (shown > from && hangs(laid[shown - 1])) --shown;
        if (_fits(_advance(paragraph, shown) - _advance(paragraph, from), shown, width)) return at;
    }
    if (fit > from) return fit;
    return first != s.graphemes.end() ? std::min(*first, end) : end;
}

int KeptLayout::_pieces(int paragraph, int from, int word_end, qreal width) const
{
    int pieces = 1;
    for (int at = from; _advance(paragraph, word_end) - _advance(paragraph, at) > width; ++pieces) {
        const int next = _line_end(paragraph, at, word_end, width);
        if (next <= at || next >= word_end) break;
        at = next;
    }
    return pieces;
}

int KeptLayout::_even_cut(int paragraph, int from, int word_end, qreal width, int pieces) const
{
    const Shape& s = *shape_;
    // The ends of the word's letters, after `from` up to the word's end.
    const auto first = std::upper_bound(s.graphemes.begin(), s.graphemes.end(), from);
    const auto last = std::upper_bound(s.graphemes.begin(), s.graphemes.end(), word_end);
    const auto letters = last - first;
    const auto each = (letters + pieces - 1) / pieces;
    if (pieces < 2 || each <= 0 || each >= letters) return -1;
    const int cut = *(first + (each - 1));
    // A piece of wider letters than the others ends where the line is full.
    return cut > from && _advance(paragraph, cut) - _advance(paragraph, from) <= width ? cut : -1;
}

void KeptLayout::_measure_height(Line& line) const
{
    const Shape& s = *shape_;
    const auto first = std::lower_bound(s.graphemes.begin(), s.graphemes.end(), line.start);
    const auto last = std::lower_bound(first, s.graphemes.end(), line.start + line.shown);
    if (first == last) {
        const Paragraph& paragraph = s.paragraphs[std::size_t(line.paragraph)];
        line.ascent = paragraph.ascent;
        line.height = paragraph.height;
        return;
    }
    qreal ascent = 0;
    qreal descent = 0;
    for (auto at = first; at != last; ++at) {
        const auto i = std::size_t(at - s.graphemes.begin());
        ascent = std::max(ascent, s.grapheme_ascent[i]);
        descent = std::max(descent, s.grapheme_descent[i]);
    }
    line.ascent = ascent;
    line.height = std::ceil(ascent + descent);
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
        // A word too long for any line being cut: where it ends, and the
        // pieces left of it, counted once for the word.
        int cut_word_end = -1;
        int pieces_left = 0;
        int from = start;
        do {
            const bool rest_fits = _fits(_advance(p, words_end) - _advance(p, from), words_end, width);
            int to = rest_fits ? end : _line_end(p, from, words_end, width);
            if (to < words_end && !std::binary_search(s.breaks.begin(), s.breaks.end(), to)) {
                const auto after = std::upper_bound(s.breaks.begin(), s.breaks.end(), from);
                int word_end = after != s.breaks.end() ? std::min(*after, words_end) : words_end;
                while (word_end > from && hangs(laid[word_end - 1])) --word_end;
                if (word_end != cut_word_end || pieces_left < 1) {
                    cut_word_end = word_end;
                    pieces_left = _pieces(p, from, word_end, width);
                }
                const int cut = _even_cut(p, from, word_end, width, pieces_left);
                // Where no even piece fits, the line is filled and the rest counted again.
                if (cut < 0) {
                    pieces_left = 0;
                } else {
                    to = cut;
                    --pieces_left;
                }
            }
            int shown = std::min(to, words_end);
            while (shown > from && hangs(laid[shown - 1])) --shown;
            Line line{from, to - from, shown - from, p, _advance(p, shown) - _advance(p, from), out.height, 0, 0};
            _measure_height(line);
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
        const qreal down = top + line.top + line.ascent - (paragraph.y + paragraph.ascent);
        for (const auto& [run, across] : placed_runs(layout_->lineAt(line.paragraph), line.start, length, x))
            painter.drawGlyphRun(QPointF(across, down), run);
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

KeptLayout::Picture KeptLayout::picture(const LinePicture& line) const
{
    if (!layout_ || line.paragraph < 0 || line.paragraph >= layout_->lineCount()) return {};
    const Paragraph& paragraph = shape_->paragraphs[std::size_t(line.paragraph)];
    const auto runs = placed_runs(layout_->lineAt(line.paragraph), line.start, line.length, line.offset.x());
    // Where the line's glyphs stand from where the line is placed: across,
    // from the leftmost glyph's start to the rightmost's, a line's height
    // after it for its width; down, the line's box. Half a line's height
    // round that for ink past a glyph's box (marks stacked above a letter).
    const qreal down = line.offset.y() + line.ascent - (paragraph.y + paragraph.ascent);
    qreal low = line.offset.x();
    qreal high = line.offset.x() + line.width;
    for (const auto& [run, across] : runs)
        for (const QPointF& place : run.positions()) {
            low = std::min(low, place.x() + across);
            high = std::max(high, place.x() + across + line.height);
        }
    // Glyphs further than a line's width from the line's box would fall
    // outside any room the line is shown in.
    const qreal reach = line.width + line.height;
    low = std::max(low, line.offset.x() - reach);
    high = std::min(high, line.offset.x() + line.width + reach);
    const qreal room = line.height / 2;
    const qreal r = line.ratio;
    const QPoint corner(int(std::floor((low - room) * r)), int(std::floor((line.offset.y() - room) * r)));
    const QPoint far(int(std::ceil((high + room) * r)), int(std::ceil((line.offset.y() + line.height + room) * r)));
    Picture out;
    out.image = QImage(QSize(far.x() - corner.x(), far.y() - corner.y()), QImage::Format_ARGB32_Premultiplied);
    out.image.setDevicePixelRatio(r);
    out.image.fill(Qt::transparent);
    out.corner = QPointF(corner) / r;
    QPainter painter(&out.image);
    painter.setPen(QColor::fromRgba(line.colour));
    painter.setFont(font_);
    painter.translate(-out.corner);
    for (const auto& [run, across] : runs) painter.drawGlyphRun(QPointF(across, down), run);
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
        const std::vector<int>& graphemes = shape_->graphemes;
        int length = 0;
        for (auto place = std::upper_bound(graphemes.begin(), graphemes.end(), last.start);
             place != graphemes.end() && *place <= last.start + last.shown; ++place) {
            if (_advance(p, *place) - from > room) break;
            length = *place - last.start;
        }
        const qreal width = length > 0 ? _advance(p, last.start + length) - from : 0;
        const qreal x = left_of(width + rect.width() - room);
        // A line's picture is asked for whole and drawn cut, so that the
        // picture already drawn for the line serves.
        if (length > 0 && layout_) {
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
