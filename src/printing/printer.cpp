#include "printing/printer.h"

#include "printing/output.h"

#include <QAbstractTextDocumentLayout>
#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>
#include <QTextDocument>
#include <QTextFrame>

#include <cmath>

namespace ilvor::printer {

namespace {

// The strip at the foot of every page that holds its number, in the
// document's pixels (a 96th of an inch).
constexpr double FOOTER = 30;

int page_of(double y, double page_height)
{
    return static_cast<int>(std::floor(y / page_height));
}

// Whether the block lies on more than one page although a page could hold it.
bool crosses(const Extent& block, double page_height, double body_height)
{
    const double height = block.bottom - block.top;
    return height <= body_height && page_of(block.top, page_height) != page_of(block.bottom - 1, page_height);
}

void set_break_before(QTextFrame& frame, bool on)
{
    QTextFrameFormat format = frame.frameFormat();
    format.setPageBreakPolicy(on ? QTextFormat::PageBreak_AlwaysBefore : QTextFormat::PageBreak_Auto);
    frame.setFrameFormat(format);
}

}  // namespace

std::unique_ptr<QTextDocument> _document(const QString& html)
{
    auto document = std::make_unique<QTextDocument>();
    document->setHtml(html);
    return document;
}

void _setup(QPrinter& printer)
{
    printer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(15, 15, 15, 15),
                                      QPageLayout::Millimeter));
}

Pages paginate(QTextDocument& document, QPagedPaintDevice& device)
{
    QAbstractTextDocumentLayout* layout = document.documentLayout();
    layout->setPaintDevice(&device);
    QTextFrameFormat root = document.rootFrame()->frameFormat();
    root.setMargin(0);
    root.setBottomMargin(FOOTER);  // scaled to the device by the layout, like every length in pixels
    document.rootFrame()->setFrameFormat(root);
    document.setPageSize(QSizeF(device.width(), device.height()));

    const double page_height = device.height();
    const double body_height = page_height - FOOTER * device.logicalDpiY() / 96.0;
    const QList<QTextFrame*> blocks = document.rootFrame()->childFrames();
    // The whole document is laid out once before any block's format changes:
    // such a change lays out again only the frames it touches, and text of the
    // root frame that was never laid out would stay without lines, so unprinted.
    layout->documentSize();
    for (QTextFrame* frame : blocks) set_break_before(*frame, false);

    // Moving a block down moves every later one, so the first block that
    // crosses a boundary is moved and the rest measured again.
    for (;;) {
        layout->documentSize();  // finishes the layout
        QTextFrame* moved = nullptr;
        for (QTextFrame* frame : blocks) {
            const QRectF rect = layout->frameBoundingRect(frame);
            if (crosses({rect.top(), rect.bottom()}, page_height, body_height) &&
                !(frame->frameFormat().pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore)) {
                moved = frame;
                break;
            }
        }
        if (!moved) return {page_height, body_height};
        set_break_before(*moved, true);
    }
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
    const std::unique_ptr<QTextDocument> copy(document.clone());
    // A PDF carries the document's title, unless the caller named it already
    // (the name can only be given before painting starts).
    if (printer.docName().isEmpty()) printer.setDocName(copy->metaInformation(QTextDocument::DocumentTitle));
    QPainter painter(&printer);
    if (!painter.isActive()) return;
    const Pages laid_out = paginate(*copy, printer);
    const double page_height = laid_out.height;
    const double width = copy->pageSize().width();
    const double footer_top = laid_out.body;
    QFont number_font = copy->defaultFont();
    number_font.setPointSizeF(9);

    const int pages = copy->pageCount();
    for (int page = 0; page < pages; ++page) {
        if (page > 0 && !printer.newPage()) return;
        const QRectF view(0, page * page_height, width, page_height);
        painter.save();
        painter.translate(0, -view.top());
        painter.setClipRect(view);
        QAbstractTextDocumentLayout::PaintContext context;
        // The layout draws a line that touches the clip's edge, and a line
        // moved to the top of the next page starts exactly at this page's foot:
        // drawn here as well, it would be hidden by the painter's clip but
        // still be in the PDF's text, found and read aloud twice.
        context.clip = view.adjusted(0, 0, 0, -1);
        context.palette.setColor(QPalette::Text, Qt::black);
        copy->documentLayout()->draw(&painter, context);
        painter.restore();

        painter.setFont(number_font);
        painter.setPen(Qt::black);
        painter.drawText(QRectF(0, footer_top, width, page_height - footer_top), Qt::AlignRight | Qt::AlignBottom,
                         QString::number(page + 1));
    }
}

void save_pdf(const QString& html, const QString& path)
{
    const std::unique_ptr<QTextDocument> document = _document(html);
    output::write_pdf(path, [&document](QPrinter& printer) {
        _setup(printer);
        print_document(*document, printer);
    });
}

}  // namespace ilvor::printer
