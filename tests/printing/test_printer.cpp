// PDF output of printed documents: A4 pages, replacement of an older file,
// failures that are reported instead of passing for success, and one-page
// documents on any paper.
#include "core/base/errors.h"
#include "printing/printer.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPrinter>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextDocument>
#include <gtest/gtest.h>

#include <cmath>
#include "support/file_bytes.h"
#include "support/qt_printers.h"
#include "printed_pdf.h"

using namespace ilvor;
using ilvor::testing::read_all;

namespace {

// The page boxes of a PDF written by Qt, one per page, in whole points.
QStringList media_boxes(const QByteArray& pdf)
{
    static const QRegularExpression box(QStringLiteral(R"(/MediaBox\s*\[\s*([^\]]*)\])"));
    QStringList out;
    for (auto it = box.globalMatch(QString::fromLatin1(pdf)); it.hasNext();) {
        QStringList points;
        for (const QString& number : it.next().captured(1).split(QLatin1Char(' '), Qt::SkipEmptyParts))
            points << QString::number(qRound(number.toDouble()));
        out << points.join(QLatin1Char(' '));
    }
    return out;
}

QString long_document(int paragraphs)
{
    QString body;
    for (int i = 0; i < paragraphs; ++i) body += QStringLiteral("<p>Line %1 of a long report.</p>").arg(i);
    return QStringLiteral("<html><body>") + body + QStringLiteral("</body></html>");
}

}  // namespace

TEST(Printer, PageSetupIsA4PortraitWithFifteenMillimetreMargins)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageSize(QPageSize(QPageSize::Letter));
    printer.setPageOrientation(QPageLayout::Landscape);
    printer::setup(printer);
    const QPageLayout layout = printer.pageLayout();
    EXPECT_EQ(layout.pageSize().id(), QPageSize::A4);
    EXPECT_EQ(layout.orientation(), QPageLayout::Portrait);
    EXPECT_EQ(layout.units(), QPageLayout::Millimeter);
    EXPECT_EQ(layout.margins(), QMarginsF(15, 15, 15, 15));

    const auto document = printer::document(QStringLiteral("<p>Hello <b>there</b></p>"));
    EXPECT_EQ(document->toPlainText(), QStringLiteral("Hello there"));
    EXPECT_EQ(document->parent(), nullptr);
}

TEST(Printer, SavesA4PdfPagesReplacingAnOlderFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("sheet.pdf"));
    QFile old(path);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("an older file that is much longer than nothing at all");
    old.close();

    printer::save_pdf(long_document(150), path);
    const QByteArray pdf = read_all(path);
    ASSERT_TRUE(pdf.startsWith("%PDF-"));
    const QStringList boxes = media_boxes(pdf);
    ASSERT_GE(boxes.size(), 2);  // the long document runs over several pages
    for (const QString& box : boxes) EXPECT_EQ(box, QStringLiteral("0 0 595 842"));  // A4 portrait in points
    EXPECT_FALSE(pdf.contains("an older file"));
}

TEST(Printer, AFileThatCannotBeWrittenIsAnError)
{
    QTemporaryDir dir;
    EXPECT_THROW(printer::save_pdf(QStringLiteral("<p>x</p>"), dir.filePath(QStringLiteral("no/such/folder/x.pdf"))),
                 FileError);
    // A folder in the way is not replaced.
    EXPECT_THROW(printer::save_pdf(QStringLiteral("<p>x</p>"), dir.path()), FileError);
    EXPECT_TRUE(QFileInfo(dir.path()).isDir());
}

TEST(Printer, AOnePageDocumentShrinksToItsPageWhileItStaysReadable)
{
    // Lines on an A4 landscape page, about 36 to a page at full size.
    const auto lines = [](int count, const QString& head) {
        QString body;
        for (int i = 0; i < count; ++i) body += QStringLiteral("<p style='margin:0px;'>Line %1 of a summary.</p>").arg(i);
        return QStringLiteral("<html><head>") + head + QStringLiteral("</head><body>") + body +
               QStringLiteral("</body></html>");
    };
    const QString mark = QString::fromLatin1(printer::ONE_PAGE_MARK);
    const QString escaped_mark = QString(mark).replace(QLatin1Char('<'), QStringLiteral("&lt;"));
    const struct {
        const char* what;
        QString html;
        int pages;
        bool scaled;
    } cases[] = {
        {"one page asked for, a little over", lines(45, mark), 1, true},
        {"one page asked for, fits at full size", lines(20, mark), 1, false},
        {"one page asked for, far too long to read at that scale", lines(120, mark), 4, false},
        {"no page count asked for", lines(45, QString()), 2, false},
        {"the mark only as text", lines(45, QStringLiteral("<title>") + escaped_mark + QStringLiteral("</title>")), 2,
         false},
    };
    QTemporaryDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Landscape, QMarginsF(15, 15, 15, 15),
                                          QPageLayout::Millimeter));
        const auto document = printer::document(c.html);
        const printer::Pages pages = printer::paginate(*document, printer);
        EXPECT_EQ(document->pageCount(), c.pages);
        if (c.scaled) {
            EXPECT_LT(pages.scale, 1.0);
            EXPECT_GE(pages.scale, printer::MIN_PAGE_SCALE);
        } else {
            EXPECT_EQ(pages.scale, 1.0);
        }

        // The printed file has as many pages, each the paper chosen, every line on them.
        const QString path = dir.filePath(QStringLiteral("summary.pdf"));
        printer.setOutputFileName(path);
        printer::print_document(*document, printer);
        const QByteArray pdf = read_all(path);
        const QStringList boxes = media_boxes(pdf);
        EXPECT_EQ(boxes.size(), c.pages);
        for (const QString& box : boxes) EXPECT_EQ(box, QStringLiteral("0 0 842 595"));
    }
}

namespace {

// The heights, in pixel rows, of the runs of rows that hold dark ink on a
// page, top to bottom.
std::vector<int> ink_runs(const QImage& page)
{
    std::vector<int> runs;
    bool inked_above = false;
    for (int y = 0; y < page.height(); ++y) {
        bool inked = false;
        for (int x = 0; x < page.width() && !inked; ++x) inked = qGray(page.pixel(x, y)) < 128;
        if (inked) {
            if (inked_above) ++runs.back();
            else runs.push_back(1);
        }
        inked_above = inked;
    }
    return runs;
}

}  // namespace

TEST(Printer, ThePageNumberIsScaledWithTheBodyOnASmallPage)
{
    // A line of digits at the top and the page's number at its foot: on A5
    // upright with narrow margins the body prints smaller to fit the page's
    // width, and the number with it, as much smaller than the digits above it
    // as on A4.
    QTemporaryDir dir;
    const auto document = printer::document(QStringLiteral("<html><body><p style='font-size:11pt'>1234567890</p></body></html>"));
    std::vector<double> ratios;
    for (const auto& [size, margin] : {std::pair{QPageSize::A4, 15}, std::pair{QPageSize::A5, 8}}) {
        SCOPED_TRACE(QPageSize::name(size).toStdString());
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setPageLayout(QPageLayout(QPageSize(size), QPageLayout::Portrait, QMarginsF(margin, margin, margin, margin),
                                          QPageLayout::Millimeter));
        const QString path = dir.filePath(QStringLiteral("page.pdf"));
        printer.setOutputFileName(path);
        printer::print_document(*document, printer);
        const auto pages = ilvor::testing::pdf_pages(path, 300);
        ASSERT_TRUE(pages.has_value());
        ASSERT_EQ(pages->size(), 1u);
        const std::vector<int> runs = ink_runs(pages->front());
        ASSERT_EQ(runs.size(), 2u);  // the digits and the page number
        ratios.push_back(double(runs.back()) / runs.front());
        EXPECT_LT(runs.back(), runs.front());
    }
    EXPECT_NEAR(ratios[1], ratios[0], 0.15);
}

namespace {

QString page_name(const QPageLayout& layout)
{
    return layout.pageSize().name() + (layout.orientation() == QPageLayout::Portrait ? QString() : QStringLiteral(" landscape"));
}

QPageLayout page(const QPageSize& size, QPageLayout::Orientation orientation, double margin)
{
    return QPageLayout(size, orientation, QMarginsF(margin, margin, margin, margin), QPageLayout::Millimeter);
}

}  // namespace

TEST(Printer, EveryPageKeptPrintsAtOrAboveTheSmallestScale)
{
    QStringList kept;
    for (const QPageLayout& layout : printer::kept_pages()) {
        kept << page_name(layout);
        SCOPED_TRACE(page_name(layout).toStdString());
        EXPECT_EQ(printer::page_refusal(layout), QString());
        EXPECT_EQ(layout.margins(QPageLayout::Millimeter), QMarginsF(15, 15, 15, 15));
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        ASSERT_TRUE(printer.setPageLayout(layout));
        // The scale the page is judged by is the one the document is laid out at
        // (a size in inches, an envelope's, comes out a hair narrower on the printer).
        const auto document = printer::document(long_document(80));
        const printer::Pages pages = printer::paginate(*document, printer);
        EXPECT_NEAR(pages.scale, printer::page_scale(layout), 0.005);
        EXPECT_GE(pages.scale, printer::MIN_PAGE_SCALE);
    }
    // The common papers and the larger ones; A5 upright is too narrow at these margins.
    for (const char* name : {"A4", "A4 landscape", "Letter / ANSI A", "Letter / ANSI A landscape", "Legal",
                             "Legal landscape", "A5 landscape", "A3", "A3 landscape", "B4", "Tabloid / ANSI B"})
        EXPECT_TRUE(kept.contains(QString::fromLatin1(name))) << name;
    EXPECT_FALSE(kept.contains(QStringLiteral("A5")));
    EXPECT_FALSE(kept.contains(QStringLiteral("A6")));
}

TEST(Printer, ABlockWhosePictureWouldCrossThePageFootMovesWholeToTheNextPage)
{
    // A line of text over a picture, further down the page each time: where
    // the picture no longer fits under the text, the block starts a new page
    // rather than leaving its text alone at the foot of the page before.
    QTemporaryDir dir;
    const QString picture = dir.filePath(QStringLiteral("apples.png"));
    QImage image(400, 240, QImage::Format_RGB32);
    image.fill(Qt::red);
    ASSERT_TRUE(image.save(picture));
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setPageLayout(QPageLayout(QPageSize(QPageSize::A5), QPageLayout::Landscape, QMarginsF(15, 15, 15, 15),
                                      QPageLayout::Millimeter));
    for (int lines = 0; lines <= 16; ++lines) {
        SCOPED_TRACE(::testing::Message() << lines << " lines above");
        QString body;
        for (int i = 0; i < lines; ++i)
            body += QStringLiteral("<table width='100%'><tr><td>Line %1 above.</td></tr></table>").arg(i);
        body += QStringLiteral("<table width='100%'><tr><td>Count the apples.<br/><img src='") + picture +
                QStringLiteral("' height='240'/></td></tr></table>");
        const auto document = printer::document(QStringLiteral("<html><body>") + body + QStringLiteral("</body></html>"));
        const printer::Pages pages = printer::paginate(*document, printer);
        const printer::Extent last = printer::block_extents(*document).back();
        EXPECT_EQ(std::floor(last.top / pages.height), std::floor((last.bottom - 1) / pages.height))
            << last.top << " - " << last.bottom << " on pages of " << pages.height;
        EXPECT_LE(last.bottom - last.top, pages.body);
    }
}
