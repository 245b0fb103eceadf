#include "ui/controls/shaped_text.h"

#include <QFontMetricsF>
#include <QGlyphRun>
#include <QPainter>
#include <QRawFont>
#include <QTextBoundaryFinder>
#include <QTextLayout>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <utility>

namespace ilvor::shaped_text {

namespace {

// How many texts have been shaped on this thread, and on all of them.
thread_local qint64 shapings = 0;
std::atomic<quint64> shape_serial{0};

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

bool hangs(QChar c)
{
    return c.isSpace() && c.decompositionTag() != QChar::NoBreak;
}

QString laid_out(const QString& text)
{
    QString laid = text;
    laid.replace(u'\n', QChar::LineSeparator);
    return laid;
}

qint64 shaped()
{
    return shapings;
}

ShapedText::ShapedText(const QString& text, const QFont& font) : font_(font)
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

ShapedText::~ShapedText() = default;

void ShapedText::draw(QPainter& painter, int paragraph, int start, int length, qreal x, qreal down) const
{
    for (const auto& [run, across] : placed_runs(layout_->lineAt(paragraph), start, length, x))
        painter.drawGlyphRun(QPointF(across, down), run);
}

Picture ShapedText::picture(const LinePicture& line) const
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

}  // namespace ilvor::shaped_text
