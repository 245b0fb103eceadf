// Printed papers as a teacher hands them out: every question of every sample
// paper fits the text column, and no question, key entry or result row is
// split between two pages.
#include "core/grading.h"
#include "core/paper.h"
#include "printing/layouts.h"
#include "printing/printer.h"
#include "printing/test_layouts_support.h"
#include "support/sample_papers.h"

#include <QAbstractTextDocumentLayout>
#include <QFileInfo>
#include <QImage>
#include <QPrinter>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <gtest/gtest.h>

#include <cmath>

using namespace ilvor;
using namespace ilvor::layouts::detail;

namespace {

// A printer set up as every printed document is, writing nowhere.
struct A4Printer {
    QPrinter printer{QPrinter::HighResolution};
    A4Printer()
    {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer::_setup(printer);
    }
};

// Result records for every question: right, wrong, half right and waiting in turn.
std::map<QString, storage::StoredAnswer> mixed_results(const paper::Paper& paper)
{
    std::map<QString, storage::StoredAnswer> out;
    int i = 0;
    for (const paper::Question& q : paper.questions()) {
        storage::StoredAnswer record;
        switch (i++ % 4) {
        case 0: record.score = q.marks; record.response = "an answer"; break;
        case 1: record.score = 0.0; break;
        case 2: record.score = q.marks / 2; record.response = "a longer answer that a child wrote"; break;
        default: record.status = grading::QUEUED; record.response = "to be read by a parent";
        }
        out[q.id] = record;
    }
    return out;
}

class PaperPages : public ::testing::Test {
protected:
    ilvor::testing::ScopedTempFolder drawings_;
    ilvor::testing::ScopedProgramFonts fonts_;
    A4Printer a4_;
};

}  // namespace

TEST_F(PaperPages, EveryQuestionOfEverySampleFitsTheTextColumn)
{
    for (const QString& file : ilvor::testing::sample_files()) {
        const paper::LoadedPaper loaded = paper::load_paper(file);
        for (const paper::Question& q : loaded.paper.questions()) {
            SCOPED_TRACE((QFileInfo(file).fileName() + QStringLiteral(" ") + q.id).toStdString());
            const QString key_entry =
                _question_block(loaded.paper, q) + _answer_block(loaded.paper, q, loaded.key.at(q.id));
            const QString result_row = layouts::result_html(
                loaded.paper, QStringLiteral("Asha"), {{q.id, storage::StoredAnswer{}}}, 0, q.marks, std::nullopt,
                &loaded.key);
            for (const QString& html : {_page(_block(key_entry)), result_row}) {
                const auto document = printer::_document(html);
                printer::paginate(*document, a4_.printer);
                const double column = document->pageSize().width();
                EXPECT_LE(document->documentLayout()->documentSize().width(), column + 1);
                // The marks label is laid out inside the column too.
                const QTextDocument* doc = document.get();
                const QTextCursor label = doc->find(QRegularExpression(QStringLiteral(R"(\[[0-9.]+ marks?\])")));
                if (html != result_row) {
                    ASSERT_FALSE(label.isNull());
                    const QTextLayout* line = label.block().layout();
                    const QTextLine last = line->lineForTextPosition(label.positionInBlock());
                    const QRectF cell = document->documentLayout()->blockBoundingRect(label.block());
                    EXPECT_LE(cell.left() + last.cursorToX(label.positionInBlock()), column + 1);
                }
            }
        }
    }
}

TEST_F(PaperPages, NoQuestionKeyEntryOrResultRowCrossesAPage)
{
    for (const QString& file : ilvor::testing::sample_files()) {
        const paper::LoadedPaper loaded = paper::load_paper(file);
        const paper::Paper& paper = loaded.paper;
        const std::size_t questions = paper.questions().size();
        const std::pair<const char*, QString> documents[] = {
            {"blank paper", layouts::question_paper_html(paper)},
            {"answer key", layouts::question_paper_html(paper, std::nullopt, &loaded.key)},
            {"result sheet", layouts::result_html(paper, QStringLiteral("Asha"), mixed_results(paper), 7,
                                                  paper.total_marks, QStringLiteral("2026-03-06"), &loaded.key)},
        };
        for (const auto& [what, html] : documents) {
            SCOPED_TRACE((QFileInfo(file).fileName() + QStringLiteral(" ") + QLatin1String(what)).toStdString());
            const auto document = printer::_document(html);
            const printer::Pages pages = printer::paginate(*document, a4_.printer);
            const std::vector<printer::Extent> blocks = printer::block_extents(*document);
            // One block per question, besides the header's and the score's tables.
            ASSERT_GE(blocks.size(), questions);
            EXPECT_GT(document->pageCount(), 0);
            for (const printer::Extent& block : blocks) {
                ASSERT_LE(block.bottom - block.top, pages.body);
                const int first = static_cast<int>(std::floor(block.top / pages.height));
                const int last = static_cast<int>(std::floor((block.bottom - 1) / pages.height));
                EXPECT_EQ(first, last) << block.top << " - " << block.bottom << " on pages of " << pages.height;
                EXPECT_LE(block.bottom - first * pages.height, pages.body + 1);
            }
        }
    }
}

TEST_F(PaperPages, ABlockTallerThanAPageIsTheOnlyOneBroken)
{
    QString body = QStringLiteral("<p>Top</p>");
    const QString lines = QStringLiteral("line<br/>").repeated(400);
    body += _block(lines) + _block(QStringLiteral("after"));
    const auto document = printer::_document(_page(body));
    const printer::Pages pages = printer::paginate(*document, a4_.printer);
    const std::vector<printer::Extent> blocks = printer::block_extents(*document);
    ASSERT_EQ(blocks.size(), 2u);
    EXPECT_GT(blocks[0].bottom - blocks[0].top, pages.height);
    EXPECT_LT(blocks[0].top, pages.height / 4);  // not pushed to a page of its own
}

TEST_F(PaperPages, TapPictureKeyAndResultHoldTheDrawnRegion)
{
    const paper::LoadedPaper loaded = ilvor::testing::all_types_paper();
    const paper::Question& q = loaded.paper.question(QStringLiteral("tap_picture"));
    const QString key = layouts::question_paper_html(loaded.paper, std::nullopt, &loaded.key);
    const QString result = layouts::result_html(loaded.paper, QStringLiteral("Asha"), {}, 0, 1, std::nullopt, &loaded.key);
    static const QRegularExpression marked(QStringLiteral("src='([^']*marked-[^']*\\.png)'"));
    for (const QString& html : {key, result}) {
        const QRegularExpressionMatch match = marked.match(html);
        ASSERT_TRUE(match.hasMatch());
        const QImage picture(match.captured(1));
        ASSERT_FALSE(picture.isNull());
        // The region [0.1, 0.15, 0.3, 0.4]: its ring passes left of it at mid-height,
        // and the picture without the ring is not green there.
        const QRegularExpressionMatch second = marked.match(html, match.capturedEnd());
        EXPECT_FALSE(second.hasMatch());  // the picture is printed once
        const double w = picture.width(), h = picture.height();
        const int y = static_cast<int>((0.15 + 0.2) * h);
        int green = 0;
        for (int x = static_cast<int>(0.02 * w); x < static_cast<int>(0.1 * w); ++x) {
            const QColor c = picture.pixelColor(x, y);
            if (c.green() > 100 && c.red() < 60 && c.blue() < 100) ++green;
        }
        EXPECT_GT(green, 2);
        EXPECT_TRUE(layouts::describe_answer(q, loaded.key.at(q.id)).contains(QStringLiteral("marked place")));
    }
    // Without a key the child's sheet shows no answer.
    EXPECT_FALSE(layouts::question_paper_html(loaded.paper).contains(QStringLiteral("marked-")));
}
