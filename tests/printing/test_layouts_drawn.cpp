// What Qt draws of the printed documents. Qt's rich text renders only part of
// HTML, so the pieces it handles its own way are checked on the laid-out page:
// cells that must keep their text on one line, and boxes that must have a border.
#include "printing/layouts.h"
#include "printing/printer.h"
#include "support/sample_papers.h"
#include "test_layouts_support.h"

#include <QAbstractTextDocumentLayout>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextLayout>
#include <QTextTable>
#include <QtMath>

#include <algorithm>
#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>
#include "support/qt_printers.h"

using namespace ilvor;
using paper::Question;
using ilvor::testing::sample_files;

namespace {

// The width of the text on a printed page at 96 dots an inch: A4 less the
// printer's 15 mm margins.
constexpr double PRINTED_WIDTH = (210.0 - 2 * 15) / 25.4 * 96;

std::unique_ptr<QTextDocument> laid_out(const QString& html)
{
    std::unique_ptr<QTextDocument> document = printer::document(html);
    document->setTextWidth(PRINTED_WIDTH);
    (void)document->documentLayout()->documentSize();  // lays it out
    return document;
}

void collect_cells(QTextFrame* frame, std::vector<QTextTableCell>& out)
{
    for (QTextFrame* child : frame->childFrames()) {
        if (auto* table = qobject_cast<QTextTable*>(child))
            for (int row = 0; row < table->rows(); ++row)
                for (int column = 0; column < table->columns(); ++column) out.push_back(table->cellAt(row, column));
        collect_cells(child, out);
    }
}

// Every cell of every table, nested tables included.
std::vector<QTextTableCell> cells(const QTextDocument& document)
{
    std::vector<QTextTableCell> out;
    collect_cells(document.rootFrame(), out);
    return out;
}

QString text_of(const QTextTableCell& cell)
{
    QTextCursor cursor = cell.firstCursorPosition();
    cursor.setPosition(cell.lastCursorPosition().position(), QTextCursor::KeepAnchor);
    return cursor.selectedText();
}

int lines_of(const QTextTableCell& cell)
{
    return cell.firstCursorPosition().block().layout()->lineCount();
}

// How many blanks to write in the document has, and how many of them Qt broke.
std::pair<int, int> writing_blanks(const QTextDocument& document)
{
    static const QRegularExpression line(QStringLiteral("_{%1,}").arg(layouts::detail::blank(12).size()));
    int lines = 0, broken = 0;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto it = line.globalMatch(block.text()); it.hasNext();) {
            const QRegularExpressionMatch found = it.next();
            const QTextLine laid = block.layout()->lineForTextPosition(found.capturedStart());
            ++lines;
            broken += laid.textStart() + laid.textLength() < found.capturedEnd();
        }
    }
    return {lines, broken};
}

QImage rendered(QTextDocument& document)
{
    QImage page(document.size().toSize(), QImage::Format_RGB32);
    page.fill(Qt::white);
    QPainter painter(&page);
    document.drawContents(&painter);
    return page;
}

// Whether a dark line runs along each of the four sides of rect, at most reach
// pixels outside it: the border of a box drawn round that text.
bool framed(const QImage& page, const QRect& rect, int reach = 8)
{
    const auto dark = [&](int x, int y) { return page.rect().contains(x, y) && qGray(page.pixel(x, y)) < 200; };
    const auto dark_row = [&](int y) {
        int n = 0;
        for (int x = rect.left(); x <= rect.right(); ++x) n += dark(x, y);
        return n >= rect.width() * 9 / 10;
    };
    const auto dark_column = [&](int x) {
        int n = 0;
        for (int y = rect.top(); y <= rect.bottom(); ++y) n += dark(x, y);
        return n >= rect.height() * 9 / 10;
    };
    bool top = false, bottom = false, left = false, right = false;
    for (int d = 1; d <= reach; ++d) {
        top = top || dark_row(rect.top() - d);
        bottom = bottom || dark_row(rect.bottom() + d);
        left = left || dark_column(rect.left() - d);
        right = right || dark_column(rect.right() + d);
    }
    return top && bottom && left && right;
}

}  // namespace

// From question 10 on the number took two lines ("Q10" and "."), half marks
// broke their label and the blanks to write in broke in two: checked on every
// sample paper, blank, as key and as result.
TEST(PrintedPages, NumbersMarksAndWritingLinesStayWhole)
{
    const ilvor::testing::ScopedProgramFonts fonts;
    const ilvor::testing::ScopedTempFolder temp;
    static const QRegularExpression number(QStringLiteral("^Q\\d+\\.?$"));
    static const QRegularExpression marks(QStringLiteral("^\\[.* marks?\\]$"));
    ASSERT_FALSE(sample_files().isEmpty());
    for (const QString& path : sample_files()) {
        paper::LoadedPaper loaded = paper::load_paper(path);
        loaded.paper.sections.front().questions.front().marks = 12.5;  // the longest label a paper is likely to have
        const std::size_t questions = loaded.paper.questions().size();
        ASSERT_GE(questions, 10u) << path.toStdString();
        const QString documents[] = {
            layouts::question_paper_html(loaded.paper, QStringLiteral("Asha")),
            layouts::question_paper_html(loaded.paper, std::nullopt, &loaded.key),
            layouts::result_html(loaded.paper, QStringLiteral("Asha"), {}, 0, loaded.paper.total_marks, std::nullopt,
                                 &loaded.key),
        };
        for (const QString& html : documents) {
            const auto document = laid_out(html);
            std::size_t numbers = 0;
            for (const QTextTableCell& cell : cells(*document)) {
                const QString text = text_of(cell);
                if (number.match(text).hasMatch()) ++numbers;
                if (number.match(text).hasMatch() || marks.match(text).hasMatch()) {
                    EXPECT_EQ(lines_of(cell), 1) << path.toStdString() << ": " << text.toStdString();
                }
            }
            EXPECT_EQ(numbers, questions) << path.toStdString();
            const auto [blanks, broken] = writing_blanks(*document);
            EXPECT_EQ(broken, 0) << path.toStdString() << ": " << blanks << " blanks";
        }
    }
}

// Qt draws no border round a span: the box for a missing number and the word
// and letter tiles must come out as boxes on the page, each tile's word whole.
TEST(PrintedPages, MissingNumberBoxesAndTilesHaveBorders)
{
    const ilvor::testing::ScopedProgramFonts fonts;
    const ilvor::testing::ScopedTempFolder temp;
    paper::LoadedPaper loaded = ilvor::testing::all_types_paper();
    // The fixture's sum is a column sum with its result missing; add the row sums.
    paper::Section sums;
    for (const char* missing : {"a", "b", "result"}) {
        Question q = loaded.paper.question(QStringLiteral("arithmetic"));
        q.id = QStringLiteral("row_") + QLatin1String(missing);
        q.layout = QStringLiteral("horizontal");
        q.sum_a = 27;
        q.sum_b = 15;
        q.sum_result = 42;
        if (missing == QLatin1String("a")) q.sum_a.reset();
        if (missing == QLatin1String("b")) q.sum_b.reset();
        if (missing == QLatin1String("result")) q.sum_result.reset();
        sums.questions.push_back(q);
    }
    Question column_b = loaded.paper.question(QStringLiteral("arithmetic"));
    column_b.sum_b.reset();
    column_b.sum_result = 42;
    sums.questions.push_back(column_b);
    loaded.paper.sections.push_back(sums);

    std::size_t tiles = 0;
    for (const char* id : {"make_sentence", "spell_word"}) tiles += loaded.paper.question(QString::fromLatin1(id)).tiles.size();
    const QString box_text(2, QChar(0x00A0));
    // A word between two no-break spaces (not a blank writing space of the group table).
    static const QRegularExpression tile_text(QStringLiteral("^\\x{00A0}\\S+\\x{00A0}$"),
                                              QRegularExpression::UseUnicodePropertiesOption);

    struct Printed {
        const char* name;
        QString html;
        std::size_t boxes;
        std::size_t tiles;
    };
    const paper::LoadedPaper hindi = paper::load_paper(QStringLiteral(ILVOR_RESOURCES_DIR "/papers/hindi-grade-4.json"));
    std::size_t hindi_tiles = 0;
    for (const Question& q : hindi.paper.questions()) hindi_tiles += q.tiles.size();
    const Printed printed[] = {
        // Five sums and the four items to number.
        {"blank paper", layouts::question_paper_html(loaded.paper), 9, tiles},
        {"Hindi paper", layouts::question_paper_html(hindi.paper), 4, hindi_tiles},  // four words to number
        // The result sheet shows the sentence's tiles, smaller, and sums as text.
        {"result sheet", layouts::result_html(loaded.paper, QStringLiteral("Asha"), {}, 0, 1), 0,
         loaded.paper.question(QStringLiteral("make_sentence")).tiles.size()},
    };
    for (const Printed& document : printed) {
        SCOPED_TRACE(document.name);
        const auto laid = laid_out(document.html);
        const QImage page = rendered(*laid);
        std::size_t boxes = 0, tiles_seen = 0;
        for (const QTextTableCell& cell : cells(*laid)) {
            const QString text = text_of(cell);
            const bool box = text == box_text;
            const bool tile = tile_text.match(text).hasMatch();
            if (!box && !tile) continue;
            (box ? boxes : tiles_seen) += 1;
            const QRect area = laid->documentLayout()->blockBoundingRect(cell.firstCursorPosition().block()).toRect();
            // The border lies beyond the cell's padding (a tall box has much of it).
            const QTextTableCellFormat format = cell.format().toTableCellFormat();
            const int padding = qCeil(std::max({format.topPadding(), format.bottomPadding(), format.leftPadding(),
                                                format.rightPadding(), 0.0}));
            EXPECT_TRUE(framed(page, area, 8 + padding)) << text.toStdString() << " at " << area.x() << "," << area.y();
            EXPECT_EQ(lines_of(cell), 1) << text.toStdString();
        }
        EXPECT_EQ(boxes, document.boxes);
        EXPECT_EQ(tiles_seen, document.tiles);
    }
}
