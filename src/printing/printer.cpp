#include "printing/printer.h"

#include "printing/output.h"
#include "printing/printer_band.h"

#include "core/base/errors.h"
#include "core/base/format.h"

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPixmap>
#include <QUrl>
#include <QVariant>
#include <QPrinter>
#include <QStringList>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextLayout>
#include <QTextObjectInterface>
#include <QTextTable>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

// The resolution Qt's own handler of pictures measures them against.
Q_GUI_EXPORT int qt_defaultDpi();

namespace ilvor::printer {

namespace {

// The strip at the foot of every page that holds its number, in the
// document's pixels (a 96th of an inch).
constexpr double FOOTER = 30;

// Narrows the range between a value that holds (holds(value) is true) and
// one that fails by halving it, at most steps times, each middle rounded
// down to a whole number of units when units are given; the last value that
// held. (What holds is measured on the real layout at each value tried.)
template <typename Holds>
double last_holding(double holding, double failing, int steps, Holds holds, double unit = 0)
{
    for (int step = 0; step < steps; ++step) {
        double middle = (holding + failing) / 2;
        if (unit > 0) middle = std::floor(middle / unit) * unit;
        if (middle == holding || middle == failing) break;
        (holds(middle) ? holding : failing) = middle;
    }
    return holding;
}

int page_of(double y, double page_height)
{
    return static_cast<int>(std::floor(y / page_height));
}

void set_break_before(QTextFrame& frame, bool on)
{
    QTextFrameFormat format = frame.frameFormat();
    format.setPageBreakPolicy(on ? QTextFormat::PageBreak_AlwaysBefore : QTextFormat::PageBreak_Auto);
    frame.setFrameFormat(format);
}

// Takes away the page breaks paginate gave the frames inside frame.
void clear_breaks(QTextFrame& frame)
{
    for (QTextFrame* part : frame.childFrames()) {
        set_break_before(*part, false);
        clear_breaks(*part);
    }
}

// Properties of the root frame of a document that asks to be printed on one
// page, and of one a child writes on.
constexpr int ONE_PAGE_PROPERTY = QTextFormat::UserProperty + 1;
constexpr int WRITTEN_ON_PROPERTY = QTextFormat::UserProperty + 2;

// The device's strip for the page number, in its own pixels.
double footer_height(const QPaintDevice& device)
{
    return FOOTER * device.logicalDpiY() / 96.0;
}

// Lays the whole document out, without page breaks of its own, on the device's
// page enlarged by 1 / scale, the strip at the foot kept as high on paper as at
// full size. Gives the document's height in its units, that strip included.
double lay_out(QTextDocument& document, const QPagedPaintDevice& device, double scale)
{
    QTextFrameFormat root = document.rootFrame()->frameFormat();
    root.setMargin(0);
    root.setBottomMargin(FOOTER / scale);  // scaled to the device by the layout, like every length in pixels
    document.rootFrame()->setFrameFormat(root);
    // (A whole number of units wide: a table laid out on a fraction of a unit
    // may come out a unit wider than the page.)
    document.setPageSize(QSizeF(std::floor(device.width() / scale), device.height() / scale));
    // The whole document is laid out once before any block's format changes:
    // such a change lays out again only the frames it touches, and text of the
    // root frame that was never laid out would stay without lines, so unprinted.
    QAbstractTextDocumentLayout* layout = document.documentLayout();
    layout->documentSize();
    clear_breaks(*document.rootFrame());
    return layout->documentSize().height();
}

// The scale at which the documents' column (COLUMN_WIDTH) spans the device's
// page across: 1 on a page as wide or wider, less on a narrower one (a
// smaller paper, wider margins), so that nothing runs past the page's side.
double width_scale(const QPagedPaintDevice& device)
{
    const double pixel = device.logicalDpiX() / 96.0;
    const double column = COLUMN_WIDTH * pixel;
    // The A4 column itself comes out a hair narrower or wider as the printer
    // rounds its margins: it is printed at full size.
    if (device.width() >= column - 2 * pixel) return 1.0;
    return device.width() / column;
}

// The largest scale, at most the width's scale, at which the document fits
// one page of the device; the width's scale when it fits at that scale, or
// only below MIN_PAGE_SCALE.
double one_page_scale(QTextDocument& document, const QPagedPaintDevice& device, double widest)
{
    const auto fits = [&](double scale) { return lay_out(document, device, scale) * scale <= device.height(); };
    if (widest <= MIN_PAGE_SCALE || fits(widest) || !fits(MIN_PAGE_SCALE)) return widest;
    // A wider page wraps fewer lines, so the text is measured again at every scale tried.
    return last_holding(MIN_PAGE_SCALE, widest, 8, fits);
}

// Room a picture leaves in a page's body, in the document's pixels: its
// line's descent and the padding and borders of the tables round it, which
// repeat at the top of a page that a block runs on to.
constexpr double PICTURE_ROOM = 48;

// A picture of a laid-out document: where it stands, its format as the
// document gives it, and the size it is laid out at, in the document's pixels.
struct Picture {
    int position;
    QTextImageFormat format;
    QSizeF size;
};

// The pictures of the document from position first to last, in order.
std::vector<Picture> pictures_between(QTextDocument& document, int first, int last)
{
    QAbstractTextDocumentLayout* layout = document.documentLayout();
    QTextObjectInterface* pictures = layout->handlerForObject(QTextFormat::ImageObject);
    const QPaintDevice* device = layout->paintDevice();
    if (!pictures || !device) return {};
    // The formats' sizes are in the document's pixels, the layout's in the device's.
    const double pixel = device->logicalDpiY() / 96.0;
    std::vector<Picture> out;
    for (QTextBlock block = document.findBlock(first); block.isValid() && block.position() <= last;
         block = block.next()) {
        for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.charFormat().isImageFormat()) continue;
            const QTextImageFormat format = fragment.charFormat().toImageFormat();
            const QSizeF shown = pictures->intrinsicSize(&document, fragment.position(), format) / pixel;
            // Equal pictures side by side share a fragment, a character each.
            for (int k = 0; k < fragment.length(); ++k) out.push_back({fragment.position() + k, format, shown});
        }
    }
    return out;
}

// Gives each picture its own format at factor_of(picture) times its size
// (its own format unchanged at 1).
template <typename Factor>
void resize_each(QTextDocument& document, const std::vector<Picture>& pictures, Factor factor_of)
{
    // One edit, so that the document is laid out again once.
    QTextCursor cursor(&document);
    cursor.beginEditBlock();
    for (const Picture& picture : pictures) {
        QTextImageFormat format = picture.format;
        if (const double factor = factor_of(picture); factor != 1.0) {
            format.setWidth(std::max(1.0, picture.size.width() * factor));
            format.setHeight(std::max(1.0, picture.size.height() * factor));
        }
        cursor.setPosition(picture.position);
        cursor.setPosition(picture.position + 1, QTextCursor::KeepAnchor);
        cursor.setCharFormat(format);
    }
    cursor.endEditBlock();
}

// Gives every picture its own format at factor times its size.
void resize(QTextDocument& document, const std::vector<Picture>& pictures, double factor)
{
    resize_each(document, pictures, [factor](const Picture&) { return factor; });
}

// Shrinks every picture of the laid-out document taller than a page's body
// (body_height, in the document's units) to the body's height less
// PICTURE_ROOM, its proportions kept: a taller one would be cut at the foot
// of the page it starts on.
void fit_pictures(QTextDocument& document, double body_height)
{
    const QPaintDevice* device = document.documentLayout()->paintDevice();
    if (!device) return;
    const double highest = body_height / (device->logicalDpiY() / 96.0) - PICTURE_ROOM;
    std::vector<Picture> taller;
    for (const Picture& picture : pictures_between(document, 0, document.characterCount()))
        if (picture.size.height() > highest && picture.size.height() > 0) taller.push_back(picture);
    if (!taller.empty())
        resize_each(document, taller, [&](const Picture& picture) { return std::max(1.0, highest) / picture.size.height(); });
}

// A line of a laid-out document: the positions of its first character and
// just past its last, and where it stands, in the document's units.
struct LaidLine {
    int start;
    int end;
    double top;
    double bottom;
};

// Calls visit(line) for each line of the laid-out document that holds text
// from position first to last. A block without text (one Qt hides in a
// table's border) prints nothing and is passed over.
template <typename Visit>
void each_laid_line(const QTextDocument& document, int first, int last, Visit visit)
{
    const QAbstractTextDocumentLayout* layout = document.documentLayout();
    for (QTextBlock block = document.findBlock(first); block.isValid() && block.position() <= last;
         block = block.next()) {
        const QTextLayout* lines = block.layout();
        if (!lines || lines->lineCount() == 0 || block.length() <= 1) continue;
        const double origin = layout->blockBoundingRect(block).top() - lines->boundingRect().top();
        for (int i = 0; i < lines->lineCount(); ++i) {
            const QTextLine line = lines->lineAt(i);
            const int start = block.position() + line.textStart();
            if (start > last) break;
            if (start + line.textLength() <= first) continue;
            visit(LaidLine{start, start + line.textLength(), origin + line.y(), origin + line.y() + line.height()});
        }
    }
}

// Calls visit(top, bottom) with where each line of the laid-out document
// that holds text from position first to last stands.
template <typename Visit>
void each_line(const QTextDocument& document, int first, int last, Visit visit)
{
    each_laid_line(document, first, last, [&visit](const LaidLine& line) { visit(line.top, line.bottom); });
}

// The pages a stretch of a laid-out document reaches, from 0: the first
// and the last, a line that runs past a page's body counted on the next.
// Both -1 when it prints no line.
struct Reach {
    int first = -1;
    int last = -1;
};

// Lays the blocks of a document out on pages as the document's layout places
// them, measured by where its lines land: every stretch that has to stay
// together is on one page wherever a page holds it. (Qt keeps more room at
// a page's top and foot inside nested tables than their heights show, so a
// stretch is measured where it lies, never by its height.)
class Paging {
public:
    Paging(QTextDocument& document, double page_height, double body, double floor)
        : document_(document), page_height_(page_height), body_(body), floor_(floor)
    {
    }

    // Keeps the frame on one page where a page holds it, its pictures shrunk
    // as far as floor if that is what it takes. One that no page holds breaks
    // between its parts (the tables in it, depth deep): its lead (what stands
    // above its first part with that part, or its words with its first
    // picture where the picture comes first) starts a page if a page holds
    // it, and each part is placed the same way.
    void place(QTextFrame& frame, int depth)
    {
        if (keep_together({&frame, frame.lastPosition(), &frame})) return;
        std::vector<QTextFrame*> parts;
        if (depth > 0)
            for (QTextFrame* part : frame.childFrames())
                if (part->firstPosition() <= part->lastPosition()) parts.push_back(part);  // (not a picture's own frame)
        const int first_part_end = parts.empty() ? -1 : parts.front()->lastPosition();
        int lead_end = first_part_end;
        const std::vector<Picture> pictures =
            pictures_between(document_, frame.firstPosition(), parts.empty() ? frame.lastPosition() : parts.front()->firstPosition());
        if (!pictures.empty() && (parts.empty() || pictures.front().position < parts.front()->firstPosition()))
            lead_end = pictures.front().position;
        const bool lead_kept =
            lead_end >= 0 && keep_together({&frame, lead_end, lead_end == first_part_end ? parts.front() : nullptr});
        for (std::size_t i = 0; i < parts.size(); ++i)
            if (i > 0 || !lead_kept || lead_end != first_part_end) place(*parts[i], depth - 1);
    }

private:
    // A stretch of the document: from the top of the frame first, before
    // which a page break may be put, to the line holding position last.
    struct Span {
        QTextFrame* first;
        int last;
        QTextFrame* ends = nullptr;  // the frame whose foot it ends at, if any
    };

    // The pages the span reaches: its lines', and those of its frames'
    // edges (a table whose first line Qt pushed down to the next page starts
    // where the line did not fit, and its background and borders are painted
    // from there to its foot).
    Reach reach(const Span& span) const
    {
        Reach out;
        const auto reached = [&](double top, double bottom) {
            const int page = page_of(top, page_height_);
            const int end = bottom - page * page_height_ > body_ + 1 ? page + 1 : page;
            out.first = out.first < 0 ? page : std::min(out.first, page);
            out.last = std::max(out.last, end);
        };
        const QAbstractTextDocumentLayout* layout = document_.documentLayout();
        const double top = layout->frameBoundingRect(span.first).top() + 1;
        reached(top, top);
        if (span.ends) {
            const double bottom = layout->frameBoundingRect(span.ends).bottom();
            reached(bottom - 1, bottom);
        }
        each_line(document_, span.first->firstPosition(), span.last, reached);
        return out;
    }

    bool on_one_page(const Span& span) const
    {
        const Reach where = reach(span);
        return where.first == where.last;
    }

    // Whether nothing of the document before the span is printed on the page
    // the span starts on. Stretches are placed top to bottom, and nothing
    // before the one being placed moves after, so the pages reached before a
    // position are counted once, as the placing goes down the document.
    bool starts_page(const Span& span)
    {
        const int position = span.first->firstPosition();
        for (; scanned_.isValid() && scanned_.position() + scanned_.length() <= position; scanned_ = scanned_.next())
            each_line(document_, scanned_.position(), scanned_.position() + scanned_.length() - 1,
                      [&](double top, double) { last_page_ = std::max(last_page_, page_of(top, page_height_)); });
        return last_page_ < reach(span).first;
    }

    // Puts the span on one page if a page holds it: as it lies, on a page
    // of its own, or with its pictures shrunk. Whether it is on one page; a
    // span that is not is left as it was.
    bool keep_together(const Span& span)
    {
        if (on_one_page(span)) return true;
        if (starts_page(span)) return shrink_to_fit(span);
        set_break_before(*span.first, true);
        if (on_one_page(span) || shrink_to_fit(span)) return true;
        set_break_before(*span.first, false);
        return false;
    }

    // Shrinks the span's pictures, all by one factor, as little as keeps it
    // on one page, but never below floor: on paper a picture's numbers and
    // labels stay as legible as the smallest page prints them. Leaves them
    // as they are when even floor does not keep it on one page.
    bool shrink_to_fit(const Span& span)
    {
        const std::vector<Picture> pictures = pictures_between(document_, span.first->firstPosition(), span.last);
        if (pictures.empty() || floor_ >= 1.0) return false;
        resize(document_, pictures, floor_);
        if (!on_one_page(span)) {
            resize(document_, pictures, 1.0);
            return false;
        }
        const double fits = last_holding(floor_, 1.0, 6, [&](double factor) {
            resize(document_, pictures, factor);
            return on_one_page(span);
        });
        resize(document_, pictures, fits);
        return true;
    }

    QTextDocument& document_;
    double page_height_;
    double body_;
    double floor_;
    QTextBlock scanned_ = document_.begin();
    int last_page_ = -1;
};

// How deep in tables inside tables a frame that no page holds is kept
// together part by part: a block, a question in it, a row of pictures in that.
constexpr int PART_DEPTH = 3;

// The table cell a position of the document stands in itself (not in a
// table inside it): the table and the cell's row and column; no table for a
// position outside every table.
struct CellOf {
    const QTextTable* table = nullptr;
    int row = -1;
    int column = -1;
    bool operator==(const CellOf&) const = default;
};

CellOf cell_of(QTextDocument& document, int position)
{
    QTextCursor cursor(&document);
    cursor.setPosition(position);
    const QTextTable* table = cursor.currentTable();
    if (!table) return {};
    const QTextTableCell cell = table->cellAt(position);
    return {table, cell.row(), cell.column()};
}

// The frame of a block's part a position stands in: a question, an answer
// (a table of the block's own table); the block when it has none.
const QTextFrame* part_of(QTextDocument& document, int position)
{
    QTextFrame* part = document.frameAt(position);
    while (part->parentFrame() && part->parentFrame()->parentFrame() &&
           part->parentFrame()->parentFrame() != document.rootFrame())
        part = part->parentFrame();
    return part;
}

// Whether the text from start to end holds anything printed but pictures.
bool holds_words(const QTextDocument& document, int start, int end)
{
    for (int position = start; position < end; ++position) {
        const QChar c = document.characterAt(position);
        if (!c.isSpace() && c != QChar::ObjectReplacementCharacter && c != QChar::ParagraphSeparator) return true;
    }
    return false;
}

// Lines of words that ask about a picture, judged together: those before it
// or those after it.
struct Asking {
    std::vector<LaidLine> lines;
    bool before;
};

// The words that ask about the picture at a position, the document's
// pictures either side of it at previous and next: the words before it in
// its own table cell, else those after it there (an option's label under
// its picture), else those before it in its part of its block (a picture
// alone in its cell); and for the first picture of a part (a question, an
// answer) the part's words before it as well (a question's words with the
// first of its options' pictures).
std::vector<Asking> asking_lines(QTextDocument& document, int previous, int position, int next)
{
    const CellOf cell = cell_of(document, position);
    const auto lines = [&](int first, int last, auto keep) {
        std::vector<LaidLine> out;
        each_laid_line(document, first, last, [&](const LaidLine& line) {
            const int start = std::max(first, line.start);
            const int end = std::min(last + 1, line.end);
            if (end > start && keep(line) && holds_words(document, start, end)) out.push_back(line);
        });
        return out;
    };
    const auto in_cell = [&](const LaidLine& line) { return cell_of(document, line.start) == cell; };
    const auto anywhere = [](const LaidLine&) { return true; };
    const QTextFrame* part = part_of(document, position);
    std::vector<Asking> out;
    if (std::vector<LaidLine> before = lines(previous + 1, position - 1, in_cell); !before.empty())
        out.push_back({std::move(before), true});
    else if (std::vector<LaidLine> after = lines(position + 1, next - 1, in_cell); !after.empty())
        out.push_back({std::move(after), false});
    // The words before it in its part: a picture alone in its cell, or the first of its part.
    if (out.empty() || previous < part->firstPosition())
        out.push_back({lines(std::max(part->firstPosition(), previous + 1), position - 1, anywhere), true});
    return out;
}

// Whether a picture of the laid-out document is printed on another page than
// the words that ask about it (see asking_lines). Words that a page holds
// are on the picture's page; words taller than a page's body run on over
// pages, and the picture after them stands on the page of their last line,
// or at the top of the next where no room is left under it.
bool pictures_parted(QTextDocument& document, double page_height, double body)
{
    const std::vector<Picture> pictures = pictures_between(document, 0, document.characterCount());
    for (std::size_t i = 0; i < pictures.size(); ++i) {
        const int position = pictures[i].position;
        const int previous = i > 0 ? pictures[i - 1].position : -1;
        const int next = i + 1 < pictures.size() ? pictures[i + 1].position : document.characterCount();
        int page = -1;
        each_line(document, position, position, [&](double top, double) { page = page_of(top, page_height); });
        for (const Asking& words : asking_lines(document, previous, position, next)) {
            // Their height on a page: lines side by side (a question's number
            // beside its words) counted once, the room between pages not at all.
            double height = 0;
            double reached = -1;
            for (const LaidLine& line : words.lines) {
                height += std::max(0.0, line.bottom - std::max(line.top, reached));
                reached = std::max(reached, line.bottom);
            }
            if (height <= body) {
                for (const LaidLine& line : words.lines)
                    if (page_of(line.top, page_height) != page) return true;
            } else if (words.before) {
                const int last = page_of(words.lines.back().top, page_height);
                if (page != last && page != last + 1) return true;
            }
        }
    }
    return false;
}

// The border and padding a bordered table cell has above its first line and
// below its last, in the document's pixels: a box to write a number in is as
// tall as its padding makes it, round a line much lower. None for a cell
// without a border on that side.
struct CellEdges {
    double above = 0;
    double below = 0;
};

CellEdges bordered_edges(const QTextTable& table, const QTextTableCell& cell)
{
    const QTextTableFormat whole = table.format();
    const QTextTableCellFormat format = cell.format().toTableCellFormat();
    const auto padding = [&](int property) {
        return format.hasProperty(property) ? format.doubleProperty(property) : whole.cellPadding();
    };
    const auto border = [&](int property, int style) {
        if (format.hasProperty(style) && format.intProperty(style) == QTextFrameFormat::BorderStyle_None) return 0.0;
        return std::max(whole.border(), format.hasProperty(property) ? format.doubleProperty(property) : 0.0);
    };
    CellEdges out;
    if (const double top = border(QTextFormat::TableCellTopBorder, QTextFormat::TableCellTopBorderStyle); top > 0)
        out.above = top + padding(QTextFormat::TableCellTopPadding);
    if (const double bottom = border(QTextFormat::TableCellBottomBorder, QTextFormat::TableCellBottomBorderStyle);
        bottom > 0)
        out.below = bottom + padding(QTextFormat::TableCellBottomPadding);
    return out;
}

// The height of the tallest piece of the laid-out document that no page break
// may cross, in its units: a line, which is never broken across pages, and
// the first and last lines of a bordered table cell with the border and
// padding above and below them, which would be cut with the box.
double tallest_line(const QTextDocument& document)
{
    const QPaintDevice* device = document.documentLayout()->paintDevice();
    const double pixel = device ? device->logicalDpiY() / 96.0 : 1.0;
    double tallest = 0;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        const QTextLayout* lines = block.layout();
        if (!lines || lines->lineCount() == 0) continue;
        std::vector<double> heights;
        for (int i = 0; i < lines->lineCount(); ++i) heights.push_back(lines->lineAt(i).height());
        const QTextCursor cursor(block);
        if (const QTextTable* table = cursor.currentTable()) {
            const QTextTableCell cell = table->cellAt(cursor);
            const CellEdges edges = bordered_edges(*table, cell);
            if (cell.firstCursorPosition().block() == block) heights.front() += edges.above * pixel;
            if (cell.lastCursorPosition().block() == block) heights.back() += edges.below * pixel;
        }
        tallest = std::max(tallest, *std::max_element(heights.begin(), heights.end()));
    }
    return tallest;
}

double least_margin(const QPageLayout& layout);

// Draws a document's pictures as pixmaps, made once from each file and kept
// by the document, on whatever thread it is laid out and printed. Qt's own
// handler does so on the window's thread only: on another it draws the
// picture as an image, which a printer's preview turns into a pixmap again
// at every page it paints. Measured as Qt's handler measures a pixmap.
class PixmapPictures : public QObject, public QTextObjectInterface {
    Q_OBJECT
    Q_INTERFACES(QTextObjectInterface)

public:
    using QObject::QObject;

    QSizeF intrinsicSize(QTextDocument* document, int, const QTextFormat& format) override
    {
        const QTextImageFormat picture = format.toImageFormat();
        const bool has_width = picture.hasProperty(QTextFormat::ImageWidth);
        const bool has_height = picture.hasProperty(QTextFormat::ImageHeight);
        const int width = qRound(picture.width());
        const int height = qRound(picture.height());
        const QPixmap pixmap = pixmap_of(*document, picture);
        QSize size(width, height);
        if (!has_width || !has_height) {
            const QSizeF own = pixmap.deviceIndependentSize();
            if (!has_width)
                size.setWidth(has_height ? qRound(height * (own.width() / own.height())) : int(own.width()));
            if (!has_height)
                size.setHeight(has_width ? qRound(width * (own.height() / own.width())) : int(own.height()));
        }
        double scale = 1.0;
        if (const QPaintDevice* device = document->documentLayout()->paintDevice(); device && !pixmap.isNull())
            scale = qreal(device->logicalDpiY()) / qreal(qt_defaultDpi());
        return QSizeF(size * scale);
    }

    void drawObject(QPainter* painter, const QRectF& rect, QTextDocument* document, int, const QTextFormat& format) override
    {
        const QPixmap pixmap = pixmap_of(*document, format.toImageFormat());
        painter->drawPixmap(rect, pixmap, pixmap.rect());
    }

private:
    static QPixmap pixmap_of(QTextDocument& document, const QTextImageFormat& format)
    {
        const QUrl url(format.name());
        const QVariant kept = document.resource(QTextDocument::ImageResource, url);
        if (kept.userType() == QMetaType::QPixmap) return kept.value<QPixmap>();
        QPixmap pixmap;
        if (kept.userType() == QMetaType::QImage)
            pixmap = QPixmap::fromImage(kept.value<QImage>());
        else if (kept.userType() == QMetaType::QByteArray)
            pixmap.loadFromData(kept.toByteArray());
        if (pixmap.isNull()) {
            QImage image;
            if (format.name().isEmpty() || !image.load(format.name()))
                return QPixmap(QStringLiteral(":/qt-project.org/styles/commonstyle/images/file-16.png"));
            pixmap = QPixmap::fromImage(image);
        }
        document.addResource(QTextDocument::ImageResource, url, pixmap);
        return pixmap;
    }
};

// A copy of a document, its pictures drawn as pixmaps, laid out in pages.
struct LaidOut {
    std::unique_ptr<QTextDocument> document;
    Pages pages;
};

LaidOut laid_out(const QTextDocument& document, QPagedPaintDevice& device)
{
    std::unique_ptr<QTextDocument> copy(document.clone());
    copy->documentLayout()->registerHandler(QTextFormat::ImageObject, new PixmapPictures(copy.get()));
    const Pages pages = paginate(*copy, device);
    return {std::move(copy), pages};
}

// What keeps a laid-out document from printing whole.
enum class Fault {
    None,
    CutLine,        // a line taller than a page's body would be cut in half at its foot
    PartedPicture,  // a picture would be printed apart from the words that ask about it
};

Fault fault_of(const LaidOut& laid)
{
    if (tallest_line(*laid.document) > laid.pages.body) return Fault::CutLine;
    if (pictures_parted(*laid.document, laid.pages.height, laid.pages.body)) return Fault::PartedPicture;
    return Fault::None;
}

// Whether the document prints whole on the layout's paper with its top and
// bottom margins together millimetres, at the resolution given.
bool prints_whole(const QTextDocument& document, const QPageLayout& layout, int resolution, double together)
{
    // A PDF writer measures as a printer of that resolution does, on any
    // thread, and writes nothing unless painted on.
    QBuffer unwritten;
    QPdfWriter probe(&unwritten);
    probe.setResolution(resolution);
    QPageLayout trial = layout;
    QMarginsF margins = layout.margins(QPageLayout::Millimeter);
    margins.setTop(together / 2);
    margins.setBottom(together / 2);
    trial.setMargins(margins);
    probe.setPageLayout(trial);
    return fault_of(laid_out(document, probe)) == Fault::None;
}

// Why the document, laid out in pages on a page of this layout, is not printed
// there: a line taller than a page's body would be cut in half at the page's
// foot; a question's words and its picture, the picture as small as it
// prints, are taller than a page's body and would be printed on different
// pages. Names the top and bottom margins together at which it prints whole
// where there are such. Empty when it prints whole.
QString lines_refusal(const QTextDocument& document, const LaidOut& laid, const QPageLayout& layout, int resolution,
                      Use use)
{
    const Fault fault = fault_of(laid);
    if (fault == Fault::None) return {};
    const double least = 2 * least_margin(layout);
    // The margins that leave room for the tallest line and the page number
    // under it; less where a picture would still be parted there.
    const double mm = layout.paintRect(QPageLayout::Millimeter).height() / laid.pages.height;
    const double full = layout.fullRect(QPageLayout::Millimeter).height();
    double together = std::floor(full - (tallest_line(*laid.document) + laid.pages.height - laid.pages.body) * mm);
    if (fault == Fault::PartedPicture) {
        const QMarginsF now = layout.margins(QPageLayout::Millimeter);
        together = std::min(together, std::ceil(now.top() + now.bottom()) - 1);
    }
    QStringList ways;
    if (together >= least && !prints_whole(document, layout, resolution, together)) {
        // The most that prints, in whole millimetres.
        const double prints = std::ceil(least);
        const auto whole = [&](double margins) { return prints_whole(document, layout, resolution, margins); };
        together = prints < together && whole(prints) ? last_holding(prints, together, 64, whole, 1) : -1;
    }
    if (together >= least)
        ways << QStringLiteral("make the top and bottom margins %1 mm or less together").arg(format::number(together));
    if (fault == Fault::CutLine)
        return too_small_refusal(layout,
                                 QStringLiteral("a line of the %1 is taller than the room between the top and bottom "
                                                "margins and would be cut in half")
                                     .arg(use == Use::WrittenOn ? QStringLiteral("paper") : QStringLiteral("document")),
                                 ways);
    return too_small_refusal(layout,
                             QStringLiteral("a question's words and its picture are taller than the room between the "
                                            "top and bottom margins and would be printed on different pages"),
                             ways);
}

}  // namespace

std::unique_ptr<QTextDocument> document(const QString& html)
{
    auto document = std::make_unique<QTextDocument>();
    document->setHtml(html);
    // Texts from outside are escaped before they enter a document, so only the
    // program's own head can hold the mark.
    QTextFrameFormat root = document->rootFrame()->frameFormat();
    if (html.contains(QLatin1String(ONE_PAGE_MARK))) root.setProperty(ONE_PAGE_PROPERTY, true);
    if (use_of(html) == Use::WrittenOn) root.setProperty(WRITTEN_ON_PROPERTY, true);
    document->rootFrame()->setFrameFormat(root);
    return document;
}

Use use_of(const QString& html)
{
    return html.contains(QLatin1String(WRITTEN_ON_MARK)) ? Use::WrittenOn : Use::Read;
}

bool one_page(const QTextDocument& document)
{
    return document.rootFrame()->frameFormat().boolProperty(ONE_PAGE_PROPERTY);
}

void setup(QPrinter& printer)
{
    printer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(15, 15, 15, 15),
                                      QPageLayout::Millimeter));
}

Pages paginate(QTextDocument& document, QPagedPaintDevice& device)
{
    // Margins as wide or as high as the paper leave nothing to print on.
    if (device.width() <= 0 || device.height() <= footer_height(device))
        throw ValueError(QStringLiteral("The margins of this page leave no room to print on. Choose a larger paper "
                                        "or smaller margins."));
    QAbstractTextDocumentLayout* layout = document.documentLayout();
    layout->setPaintDevice(&device);
    const double widest = width_scale(device);
    const double scale = one_page(document) ? one_page_scale(document, device, widest) : widest;
    lay_out(document, device, scale);

    const double page_height = device.height() / scale;
    const double body_height = (device.height() - footer_height(device)) / scale;
    fit_pictures(document, body_height);
    // A picture shrunk to keep its block on one page prints no smaller than
    // the smallest page prints everything.
    const double floor = std::min(1.0, MIN_PAGE_SCALE / scale);
    // Placed top to bottom: moving a block down moves every later one.
    Paging paging(document, page_height, body_height, floor);
    for (QTextFrame* block : document.rootFrame()->childFrames()) paging.place(*block, PART_DEPTH);
    layout->documentSize();  // finishes the layout
    return {page_height, body_height, scale};
}

std::vector<Extent> block_extents(const QTextDocument& document)
{
    QAbstractTextDocumentLayout* layout = document.documentLayout();
    layout->documentSize();
    std::vector<Extent> out;
    for (QTextFrame* frame : document.rootFrame()->childFrames()) {
        const QRectF rect = layout->frameBoundingRect(frame);
        out.push_back({rect.top(), rect.bottom()});
    }
    return out;
}

void print_document(const QTextDocument& document, QPrinter& printer)
{
    const Use use = document.rootFrame()->frameFormat().boolProperty(WRITTEN_ON_PROPERTY) ? Use::WrittenOn : Use::Read;
    if (const QString refusal = page_refusal(printer.pageLayout(), use); !refusal.isEmpty()) throw ValueError(refusal);
    // A PDF carries the document's title, unless the caller named it already
    // (the name can only be given before painting starts).
    if (printer.docName().isEmpty()) printer.setDocName(document.metaInformation(QTextDocument::DocumentTitle));
    // Laid out and judged before the painter begins, which starts the file.
    const LaidOut laid = laid_out(document, printer);
    if (const QString refusal = lines_refusal(document, laid, printer.pageLayout(), printer.resolution(), use);
        !refusal.isEmpty())
        throw ValueError(refusal);
    QTextDocument* copy = laid.document.get();
    const Pages& pages_laid = laid.pages;
    QPainter painter(&printer);
    if (!painter.isActive()) return;
    const double page_height = pages_laid.height;
    const double width = copy->pageSize().width();
    // The page number is written in the printer's own pixels, in the strip
    // under the body, scaled as the body is: on a page that prints the body
    // smaller it stays as much smaller than the text as on a full-size page.
    const double footer_top = pages_laid.body * pages_laid.scale;
    const QSizeF paper(width * pages_laid.scale, page_height * pages_laid.scale);
    QFont number_font = copy->defaultFont();
    number_font.setPointSizeF(9 * pages_laid.scale);

    const int pages = copy->pageCount();
    for (int page = 0; page < pages; ++page) {
        if (page > 0 && !printer.newPage()) return;
        const QRectF view(0, page * page_height, width, page_height);
        painter.save();
        painter.setClipRect(QRectF(QPointF(0, 0), paper));
        {
            // The layout draws every line that touches the clip, and the last
            // line of a paragraph above it too: only what reaches into this
            // page, the edges left out, goes to the printer, so that the PDF's
            // text has each line once, on the page that shows it.
            detail::PageBand band(painter, QRectF(0, 1, paper.width(), paper.height() - 2));
            QPainter on_page(&band);
            on_page.scale(pages_laid.scale, pages_laid.scale);
            on_page.translate(0, -view.top());
            QAbstractTextDocumentLayout::PaintContext context;
            context.clip = view;
            context.palette.setColor(QPalette::Text, Qt::black);
            copy->documentLayout()->draw(&on_page, context);
        }
        painter.restore();

        painter.setFont(number_font);
        painter.setPen(Qt::black);
        painter.drawText(QRectF(0, footer_top, paper.width(), paper.height() - footer_top), Qt::AlignRight | Qt::AlignBottom,
                         QString::number(page + 1));
    }
}

void save_pdf(const QString& html, const QString& path)
{
    const std::unique_ptr<QTextDocument> document = printer::document(html);
    output::write_pdf(path, [&document](QPrinter& printer) {
        setup(printer);
        print_document(*document, printer);
    });
}

namespace {

// The documents' column in millimetres, and how much narrower the printer's
// rounding of the A4 margins may make it while still printing at full size.
constexpr double COLUMN_MM = COLUMN_WIDTH * 25.4 / 96;
constexpr double ROUNDING_MM = 2 * 25.4 / 96;

// The narrowest margin allowed on the layout's page, in millimetres.
double least_margin(const QPageLayout& layout)
{
    QPageLayout least = layout;
    least.setMargins(layout.minimumMargins());
    const QMarginsF mm = least.margins(QPageLayout::Millimeter);
    return std::max({MIN_MARGIN, mm.left(), mm.top(), mm.right(), mm.bottom()});
}

}  // namespace

const std::vector<QPageSize::PageSizeId>& page_sizes()
{
    static const std::vector<QPageSize::PageSizeId> sizes = [] {
        std::vector<QPageSize::PageSizeId> out;
        for (int id = 0; id < QPageSize::LastPageSize; ++id) {
            const QPageSize size{QPageSize::PageSizeId(id)};
            if (!size.isValid() || size.id() == QPageSize::Custom) continue;
            for (const QPageLayout::Orientation orientation : {QPageLayout::Portrait, QPageLayout::Landscape})
                if (page_scale(QPageLayout(size, orientation, QMarginsF(MIN_MARGIN, MIN_MARGIN, MIN_MARGIN, MIN_MARGIN),
                                           QPageLayout::Millimeter)) >= MIN_PAGE_SCALE) {
                    out.push_back(size.id());
                    break;
                }
        }
        return out;
    }();
    return sizes;
}

QString page_words(const QPageLayout& layout)
{
    const QPageSize size = layout.pageSize();
    if (size.id() == QPageSize::Custom) {
        const QSizeF mm = size.size(QPageSize::Millimeter);
        return QStringLiteral("a page of %1 x %2 mm").arg(format::number(std::round(mm.width())), format::number(std::round(mm.height())));
    }
    return size.name() + (layout.orientation() == QPageLayout::Portrait ? QStringLiteral(" upright")
                                                                         : QStringLiteral(" on its side"));
}

QString margins_refusal(const QPageLayout& layout)
{
    const QMarginsF margins = layout.margins(QPageLayout::Millimeter);
    const double least = least_margin(layout);
    // A hair under, as a margin typed in inches and kept in millimetres may be.
    if (std::min({margins.left(), margins.top(), margins.right(), margins.bottom()}) < least - 0.05)
        return QStringLiteral("Margins under %1 mm may be cut off by the printer. Please set every margin to at "
                              "least %1 mm in Page setup.")
            .arg(format::number(std::ceil(least - 0.05)));
    return {};
}

QString too_small_refusal(const QPageLayout& layout, const QString& what, QStringList ways)
{
    ways << QStringLiteral("choose a larger paper");
    const QString last = ways.takeLast();
    return QStringLiteral("On %1 with these margins %2. Please %3 in Page setup.")
        .arg(page_words(layout), what,
             ways.isEmpty() ? last : ways.join(QStringLiteral(", ")) + QStringLiteral(", or ") + last);
}

double page_scale(const QPageLayout& layout)
{
    const double width = layout.paintRect(QPageLayout::Millimeter).width();
    if (width >= COLUMN_MM - ROUNDING_MM) return 1.0;
    return std::max(0.0, width / COLUMN_MM);
}

QString page_refusal(const QPageLayout& layout, Use use)
{
    if (!layout.isValid())
        return QStringLiteral("This page has no size to print on. Please choose a paper in Page setup.");
    if (QString margins = margins_refusal(layout); !margins.isEmpty()) return margins;
    if (page_scale(layout) >= MIN_PAGE_SCALE) return {};
    QStringList ways;
    QPageLayout turned = layout;
    turned.setOrientation(layout.orientation() == QPageLayout::Portrait ? QPageLayout::Landscape : QPageLayout::Portrait);
    if (page_scale(turned) >= MIN_PAGE_SCALE)
        ways << (turned.orientation() == QPageLayout::Landscape ? QStringLiteral("turn the page on its side (Landscape)")
                                                                : QStringLiteral("stand the page upright (Portrait)"));
    const double widest_margin =
        std::floor((layout.fullRect(QPageLayout::Millimeter).width() - MIN_PAGE_SCALE * COLUMN_MM) / 2);
    if (widest_margin >= least_margin(layout))
        ways << QStringLiteral("make the left and right margins %1 mm or less").arg(format::number(widest_margin));
    return too_small_refusal(layout,
                             use == Use::WrittenOn
                                 ? QStringLiteral("the text and the writing boxes would print too small for a child")
                                 : QStringLiteral("the text would print too small to read"),
                             ways);
}

std::vector<QPageLayout> kept_pages()
{
    std::vector<QPageLayout> out;
    for (const QPageSize::PageSizeId size : page_sizes())
        for (const QPageLayout::Orientation orientation : {QPageLayout::Portrait, QPageLayout::Landscape}) {
            const QPageLayout layout(QPageSize(size), orientation, QMarginsF(15, 15, 15, 15), QPageLayout::Millimeter);
            if (page_refusal(layout).isEmpty()) out.push_back(layout);
        }
    return out;
}

}  // namespace ilvor::printer

#include "printer.moc"
