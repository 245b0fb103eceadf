// Printed papers as a teacher hands them out: every question of every sample
// paper fits the text column, and no question, key entry or result row is
// split between two pages.
#include "core/base/errors.h"
#include "core/marking/grading.h"
#include "core/papers/paper.h"
#include "printing/layouts.h"
#include "printing/printer.h"
#include "printing/printed_pdf.h"
#include "printing/test_layouts_support.h"
#include "support/sample_papers.h"

#include <QAbstractTextDocumentLayout>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPrinter>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <QTextTable>
#include "support/paper_file.h"
#include "printing/number_line_ranges.h"
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <optional>

using namespace ilvor;
using ilvor::testing::mixed_results;
using namespace ilvor::layouts::detail;
using ilvor::testing::pdf_pages;
using ilvor::testing::pdf_text;
using ilvor::json::Json;

namespace {

// A printer set up as every printed document is, writing nowhere.
struct A4Printer {
    QPrinter printer{QPrinter::HighResolution};
    A4Printer()
    {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer::setup(printer);
    }
};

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
                question_block(loaded.paper, q) + answer_block(loaded.paper, q, loaded.key.at(q.id));
            const QString result_row = layouts::result_html(
                loaded.paper, QStringLiteral("Asha"), {{q.id, storage::StoredAnswer{}}}, 0, q.marks, std::nullopt,
                &loaded.key);
            for (const QString& html : {page(block(key_entry)), result_row}) {
                const auto document = printer::document(html);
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
            const auto document = printer::document(html);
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
    body += block(lines) + block(QStringLiteral("after"));
    const auto document = printer::document(page(body));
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

namespace {

// Every text block of a document, frames and table cells included.
std::vector<QTextBlock> text_blocks(const QTextDocument& document)
{
    std::vector<QTextBlock> out;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) out.push_back(block);
    return out;
}

}  // namespace

TEST_F(PaperPages, EveryTextIsLaidOutAndPrinted)
{
    const paper::LoadedPaper loaded = ilvor::testing::all_types_paper();
    const paper::Paper& paper = loaded.paper;
    insights::Insights info;
    info.tests = 3;
    info.subjects = {{QStringLiteral("maths"), QStringLiteral("Maths"), QStringLiteral("subject"), 4, 3, 3, 4}};
    info.kinds = {{QStringLiteral("mcq"), QStringLiteral("Multiple choice"), QStringLiteral("kind"), 4, 3, 3, 4}};
    info.topics = {{QStringLiteral("shapes"), QStringLiteral("Shapes"), QStringLiteral("topic"), 4, 3, 3, 4}};
    std::vector<storage::Attempt> attempts(3);
    for (storage::Attempt& a : attempts) {
        a.paper_title = QStringLiteral("Shapes test");
        a.score = 3;
        a.max_score = 4;
        a.submitted_at = QStringLiteral("2026-03-06T10:00:00+00:00");
    }
    rewards::Badge badge;
    badge.name = QStringLiteral("First steps");
    badge.earned = true;

    const struct {
        const char* what;
        QString html;
        QStringList headings;
    } documents[] = {
        {"result sheet",
         layouts::result_html(paper, QStringLiteral("Asha"), mixed_results(paper), 7, paper.total_marks,
                              QStringLiteral("2026-03-06"), &loaded.key),
         {QStringLiteral("Question by question"), QStringLiteral("Printed from")}},
        {"progress report", layouts::progress_report_html(QStringLiteral("Asha"), 3, info, attempts, {badge}),
         {QStringLiteral("Subjects"), QStringLiteral("Topics"), QStringLiteral("Recent tests"),
          QStringLiteral("Badges earned (1 of 1)")}},
        {"blank paper", layouts::question_paper_html(paper),
         {QStringLiteral("Section A"), QStringLiteral("End of paper")}},
        {"answer key", layouts::question_paper_html(paper, std::nullopt, &loaded.key),
         {QStringLiteral("ANSWER KEY"), QStringLiteral("End of paper")}},
    };
    QTemporaryDir folder;
    for (const auto& d : documents) {
        SCOPED_TRACE(d.what);
        const auto document = printer::document(d.html);
        printer::paginate(*document, a4_.printer);
        for (const QTextBlock& block : text_blocks(*document)) {
            if (block.text().trimmed().isEmpty()) continue;
            ASSERT_NE(block.layout(), nullptr);
            EXPECT_GT(block.layout()->lineCount(), 0) << block.text().toStdString();
        }

        const QString pdf = folder.filePath(QStringLiteral("document.pdf"));
        printer::save_pdf(d.html, pdf);
        const std::optional<QString> text = pdf_text(pdf);
        ASSERT_TRUE(text.has_value());
        const QString flat = QString(*text).simplified();
        for (const QString& heading : d.headings) EXPECT_TRUE(flat.contains(heading)) << heading.toStdString();
    }
}

namespace {

// A straight line drawn across a page: the first pixel row it darkens, and how long it is.
struct Rule {
    int y;
    int length;
};

// The horizontal lines of a page at least min_length pixels long, top to bottom;
// a line a few pixels thick counts once.
std::vector<Rule> rules_of(const QImage& page, int min_length)
{
    const QImage grey = page.convertToFormat(QImage::Format_Grayscale8);
    std::vector<Rule> out;
    int previous_row = -2;
    for (int y = 0; y < grey.height(); ++y) {
        const uchar* row = grey.constScanLine(y);
        int longest = 0;
        for (int x = 0, run = 0; x < grey.width(); ++x) {
            run = row[x] < 200 ? run + 1 : 0;
            longest = std::max(longest, run);
        }
        if (longest < min_length) continue;
        if (y != previous_row + 1) out.push_back({y, longest});
        previous_row = y;
    }
    return out;
}

// A paper of one grade holding the given questions, read as the program reads a paper file.
paper::LoadedPaper paper_of(const QTemporaryDir& folder, int grade, const Json& questions)
{
    Json document = Json::parse(R"({"schema_version": 1, "paper_id": "rows", "title": "Rows", "curriculum": "CBSE",
                                    "subject": "english", "sections": [{"id": "A", "title": "Questions"}]})");
    document["grade"] = grade;
    double marks = 0;
    for (const Json& q : questions) marks += q["marks"].get<double>();
    document["total_marks"] = marks;
    document["sections"][0]["questions"] = questions;
    return paper::load_paper(ilvor::testing::write_paper_file(folder.path(), document));
}

// The empty bordered cells of a laid-out document (the boxes a child writes
// in), as width x height including their padding, in the document's pixels.
std::vector<QSizeF> boxes(const QTextDocument& document)
{
    std::vector<QSizeF> out;
    QAbstractTextDocumentLayout* layout = document.documentLayout();
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        const QTextTable* table = QTextCursor(block).currentTable();
        if (!table || block.text() != QString(2, QChar(0x00A0))) continue;
        const QTextTableCell cell = table->cellAt(block.position());
        const QTextTableCellFormat format = cell.format().toTableCellFormat();
        if (format.leftBorder() <= 0) continue;
        const QRectF rect = layout->blockBoundingRect(block);
        out.emplace_back(rect.width() + format.leftPadding() + format.rightPadding(),
                         rect.height() + format.topPadding() + format.bottomPadding());
    }
    return out;
}

// The line of its block on which a position of the document lies, as a y in the document.
double line_y(const QTextDocument& document, int position)
{
    const QTextBlock block = document.findBlock(position);
    const QTextLine line = block.layout()->lineForTextPosition(position - block.position());
    return document.documentLayout()->blockBoundingRect(block).top() + line.y();
}

constexpr double MM = 96 / 25.4;  // the document's pixels in a millimetre

}  // namespace

TEST_F(PaperPages, BoxesAreAsLargeAsAChildOfTheGradeWrites)
{
    const Json questions = Json::parse(R"([
        {"id": "o", "type": "ordering", "marks": 1, "prompt": "Order them.",
         "items": [{"id": "i1", "text": "seed"}, {"id": "i2", "text": "plant"}, {"id": "i3", "text": "tree"}],
         "answer": {"order": ["i1", "i2", "i3"]}},
        {"id": "s", "type": "arithmetic", "marks": 1, "prompt": "Fill the box.", "a": 3, "op": "+", "b": 2,
         "missing": "result"}])");
    // The smallest box of each grade, at least: young children write large.
    const struct {
        int grade;
        double width_mm, height_mm;
    } cases[] = {{1, 13, 13}, {4, 10, 10.5}, {8, 10, 9.5}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.grade);
        QTemporaryDir folder;
        const paper::LoadedPaper loaded = paper_of(folder, c.grade, questions);
        const auto document = printer::document(layouts::question_paper_html(loaded.paper));
        printer::paginate(*document, a4_.printer);
        const std::vector<QSizeF> found = boxes(*document);
        ASSERT_EQ(found.size(), 4u);  // three items to number and the missing part of the sum
        for (const QSizeF& box : found) {
            EXPECT_GE(box.width(), c.width_mm * MM);
            EXPECT_GE(box.height(), c.height_mm * MM);
        }
    }
}

TEST_F(PaperPages, OptionsItemsAndPairsReadAcross)
{
    const Json questions = Json::parse(R"([
        {"id": "m", "type": "mcq", "marks": 1, "prompt": "Where do you live?",
         "options": [{"id": "a", "text": "Yes"}, {"id": "b", "text": "No"},
                     {"id": "c", "text": "I live in a small house near the big river in Mumbai."},
                     {"id": "d", "text": "I live with my grandmother and grandfather in the old town."}],
         "answer": {"correct_option_ids": ["c"]}},
        {"id": "o", "type": "ordering", "marks": 1, "prompt": "Put the story in order.",
         "items": [{"id": "i1", "text": "The seed was planted in the garden by the little girl and her father."},
                   {"id": "i2", "text": "Rain fell."},
                   {"id": "i3", "text": "A tall tree grew from the seed over many, many long years of sunshine."}],
         "answer": {"order": ["i1", "i2", "i3"]}},
        {"id": "p", "type": "match", "marks": 1, "prompt": "Match them.",
         "left": [{"id": "l1", "text": "The animal that gives us milk and lives on a farm with other animals"},
                  {"id": "l2", "text": "Bee"}],
         "right": [{"id": "r1", "text": "Cow"}, {"id": "r2", "text": "Hive"}],
         "answer": {"pairs": {"l1": "r1", "l2": "r2"}}}])");
    QTemporaryDir folder;
    const paper::LoadedPaper loaded = paper_of(folder, 3, questions);
    const auto document = printer::document(layouts::question_paper_html(loaded.paper));
    printer::paginate(*document, a4_.printer);

    // Every option and item starts and ends on one line, or has its lines to itself.
    const auto whole = [&](const QString& text, const QStringList& others) {
        const QTextCursor found = document->find(text);
        ASSERT_FALSE(found.isNull()) << text.toStdString();
        const double first = line_y(*document, found.selectionStart());
        const double last = line_y(*document, found.selectionEnd() - 1);
        if (first == last) return;
        for (const QString& other : others) {
            const QTextCursor o = document->find(other);
            ASSERT_FALSE(o.isNull());
            const double y = line_y(*document, o.selectionStart());
            EXPECT_TRUE(y < first || y > last) << other.toStdString() << " shares a line with " << text.toStdString();
        }
    };
    // (find() reads a no-break space as a space)
    const QStringList options = {"(a) Yes", "(b) No", "(c) I live in a small house near the big river in Mumbai.",
                                 "(d) I live with my grandmother and grandfather in the old town."};
    for (const QString& option : options) whole(option, QStringList(options).filter(QRegularExpression("^(?!" + QRegularExpression::escape(option) + "$)")));
    const QStringList items = {"The seed was planted in the garden by the little girl and her father.", "Rain fell.",
                               "A tall tree grew from the seed over many, many long years of sunshine."};
    for (const QString& item : items) whole(item, QStringList(items).filter(QRegularExpression("^(?!" + QRegularExpression::escape(item) + "$)")));

    // The two dots of a row of the matching table are level, however the left entry wraps.
    std::vector<double> dots;
    for (QTextCursor dot = document->find(QStringLiteral("\u25CF")); !dot.isNull();
         dot = document->find(QStringLiteral("\u25CF"), dot)) {
        const QTextBlock block = document->findBlock(dot.selectionStart());
        dots.push_back(document->documentLayout()->blockBoundingRect(block).center().y());
    }
    ASSERT_EQ(dots.size(), 4u);
    EXPECT_NEAR(dots[0], dots[1], 1);
    EXPECT_NEAR(dots[2], dots[3], 1);
}

TEST_F(PaperPages, LineBreaksCountsAndTitlesAsWritten)
{
    const Json questions = Json::parse(R"([
        {"id": "w", "type": "short_answer", "marks": 2, "prompt": "Read the poem.\nThen say why the sky is blue.",
         "answer_lines": 2, "rubric": {"model_answer": "Light is scattered.", "key_points": [{"text": "light", "points": 2}]}}])");
    QTemporaryDir folder;
    const paper::LoadedPaper loaded = paper_of(folder, 5, questions);
    storage::StoredAnswer written;
    written.response = "The sun's light\nis scattered.";
    written.status = grading::QUEUED;
    const QString paper_html = layouts::question_paper_html(loaded.paper);
    const QString result = layouts::result_html(loaded.paper, QStringLiteral("Asha"), {{QStringLiteral("w"), written}},
                                                0, 2, QStringLiteral("2026-03-06"), &loaded.key);
    for (const QString& html : {paper_html, result}) {
        const auto document = printer::document(html);
        EXPECT_TRUE(document->toPlainText().contains(QStringLiteral("Read the poem.\nThen say why")));
    }
    const auto sheet = printer::document(result);
    const QString text = sheet->toPlainText();
    EXPECT_TRUE(text.contains(QStringLiteral("Your answer: The sun's light\nis scattered.")));
    EXPECT_TRUE(text.contains(QStringLiteral("1 written answer is waiting to be marked")));
    EXPECT_EQ(sheet->metaInformation(QTextDocument::DocumentTitle), QStringLiteral("Rows - Asha"));

    // The heading of the rows keeps its distance from the score above it.
    printer::paginate(*sheet, a4_.printer);
    const QTextCursor score = sheet->find(QStringLiteral("Score ("));
    const QTextCursor heading = sheet->find(QStringLiteral("Question by question"));
    ASSERT_FALSE(score.isNull());
    ASSERT_FALSE(heading.isNull());
    const double score_bottom = sheet->documentLayout()->frameBoundingRect(score.currentTable()).bottom();
    EXPECT_GE(sheet->documentLayout()->blockBoundingRect(heading.block()).top() - score_bottom, 10);

    // A saved PDF carries the document's title.
    const QString pdf = folder.filePath(QStringLiteral("sheet.pdf"));
    printer::save_pdf(result, pdf);
    QFile file(pdf);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    const QString title = QStringLiteral("Rows - Asha");
    QByteArray utf16 = "\xFE\xFF";
    for (const QChar c : title) utf16 += char(c.unicode() >> 8), utf16 += char(c.unicode() & 0xFF);
    EXPECT_TRUE(bytes.contains(utf16) || bytes.contains(title.toLatin1()));
}

TEST(PrintedCounts, OneAndManyReadAsWords)
{
    insights::Insights info;
    info.tests = 1;
    info.questions = 1;
    info.stars = 1;
    info.subjects = {{QStringLiteral("maths"), QStringLiteral("Maths"), QStringLiteral("subject"), 1, 1, 1, 1}};
    info.kinds = {{QStringLiteral("mcq"), QStringLiteral("Multiple choice"), QStringLiteral("kind"), 2, 1, 1, 2}};
    const auto report = printer::document(layouts::progress_report_html(QStringLiteral("Asha"), 2, info, {}, {}));
    const QString text = report->toPlainText();
    for (const char* words : {"1\ntest", "1\nquestion\n", "1\nstar\n", "1 question, 1 fully right", "2 questions, 1 fully right"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(words))) << words;
    EXPECT_FALSE(text.contains(QStringLiteral("1 questions")));
}

namespace {

// Every table of a frame and of the frames in it.
void tables_in(QTextFrame* frame, std::vector<QTextTable*>& out)
{
    for (QTextFrame* child : frame->childFrames()) {
        if (auto* table = qobject_cast<QTextTable*>(child)) out.push_back(table);
        tables_in(child, out);
    }
}

}  // namespace

TEST_F(PaperPages, BorderedTablesPrintEverySide)
{
    // Qt's default outset border draws its top and left sides too pale to print.
    const paper::LoadedPaper loaded = ilvor::testing::all_types_paper();
    insights::Insights info;
    const QString documents[] = {
        layouts::result_html(loaded.paper, QStringLiteral("Asha"), mixed_results(loaded.paper), 7,
                             loaded.paper.total_marks, QStringLiteral("2026-03-06"), &loaded.key),
        layouts::progress_report_html(QStringLiteral("Asha"), 3, info, {}, {}),
    };
    for (const QString& html : documents) {
        const auto document = printer::document(html);
        std::vector<QTextTable*> tables;
        tables_in(document->rootFrame(), tables);
        int bordered = 0;
        for (const QTextTable* table : tables) {
            if (table->format().border() <= 0) continue;
            ++bordered;
            EXPECT_EQ(table->format().borderStyle(), QTextFrameFormat::BorderStyle_Solid);
        }
        EXPECT_GT(bordered, 0);
    }
}

TEST_F(PaperPages, RuledLinesOfATallWrittenAnswerKeepTheirSpacingOverPageBreaks)
{
    // A written answer longer than a page is the one block broken between pages:
    // every line keeps its room to write above it, on whichever page it lands.
    const Json questions = Json::parse(R"([
        {"id": "w", "type": "short_answer", "marks": 5, "prompt": "Write a story about a kite.", "answer_lines": 50,
         "rubric": {"model_answer": "A kite flew.", "key_points": [{"text": "kite", "points": 5}]}}])");
    for (const int grade : {1, 4, 8}) {
        SCOPED_TRACE(grade);
        QTemporaryDir folder;
        const paper::LoadedPaper loaded = paper_of(folder, grade, questions);
        const QString pdf = folder.filePath(QStringLiteral("paper.pdf"));
        printer::save_pdf(layouts::question_paper_html(loaded.paper), pdf);
        constexpr int DPI = 100;
        const std::optional<std::vector<QImage>> pages = pdf_pages(pdf, DPI);
        ASSERT_TRUE(pages.has_value());
        ASSERT_GE(pages->size(), 2u);

        // The ruled lines run across the question's column: longer than any
        // blank to write a name on, shorter than the rule under the header.
        const int min_length = pages->front().width() / 2;
        std::vector<int> lengths;
        for (const QImage& page : *pages)
            for (const Rule& rule : rules_of(page, min_length)) lengths.push_back(rule.length);
        ASSERT_FALSE(lengths.empty());
        std::nth_element(lengths.begin(), lengths.begin() + lengths.size() / 2, lengths.end());
        const int ruled_length = lengths[lengths.size() / 2];

        std::size_t ruled = 0;
        std::optional<int> gap;  // the distance between two lines, the first time two are seen
        for (std::size_t p = 0; p < pages->size(); ++p) {
            std::vector<int> ys;
            for (const Rule& rule : rules_of((*pages)[p], min_length))
                if (std::abs(rule.length - ruled_length) <= 3) ys.push_back(rule.y);
            ruled += ys.size();
            for (std::size_t i = 1; i < ys.size(); ++i) {
                if (!gap) gap = ys[i] - ys[i - 1];
                EXPECT_NEAR(ys[i] - ys[i - 1], *gap, 2) << "page " << p + 1 << ", line " << i + 1;
            }
        }
        EXPECT_EQ(ruled, 50u);  // every line asked for, none drawn twice
        ASSERT_TRUE(gap.has_value());
        EXPECT_GE(*gap, 4.0 * DPI / 25.4);  // a child's writing line is more than a few millimetres high
    }
}

namespace {

// The papers a parent may pick in the print dialog, each with the program's margins.
struct PaperSize {
    QPageSize::PageSizeId size;
    QPageLayout::Orientation orientation;
};
const PaperSize PAPER_SIZES[] = {{QPageSize::A4, QPageLayout::Portrait},
                                 {QPageSize::Letter, QPageLayout::Portrait},
                                 {QPageSize::A4, QPageLayout::Landscape}};

std::string size_name(const PaperSize& paper)
{
    return QStringLiteral("page size %1, orientation %2").arg(paper.size).arg(paper.orientation).toStdString();
}

// A PDF printer writing nowhere, on the given paper.
std::unique_ptr<QPrinter> printer_on(const PaperSize& paper)
{
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    printer->setOutputFormat(QPrinter::PdfFormat);
    printer->setPageLayout(
        QPageLayout(QPageSize(paper.size), paper.orientation, QMarginsF(15, 15, 15, 15), QPageLayout::Millimeter));
    return printer;
}

// The page of a paginated document on which a found text starts.
int page_of(const QTextDocument& document, const QTextCursor& found, const printer::Pages& pages)
{
    return static_cast<int>(std::floor(line_y(document, found.selectionStart()) / pages.height));
}

}  // namespace

TEST_F(PaperPages, AHeadingStaysWithWhatFollowsItOnEveryPageSize)
{
    // However much comes before them, "Recent tests" is printed on the page of
    // its first test, on any paper the parent picks in the print dialog.
    std::vector<storage::Attempt> attempts(layouts::REPORT_TESTS);
    for (storage::Attempt& a : attempts) {
        a.paper_title = QStringLiteral("Maths: Numbers up to 20");
        a.score = 4;
        a.max_score = 16;
        a.submitted_at = QStringLiteral("2026-03-02T10:00:00+00:00");
    }
    // So many badges after them that no report fits one page at a readable
    // size: each is paged at full size, its page boundary wherever the rows above put it.
    std::vector<rewards::Badge> badges(1500);
    for (std::size_t i = 0; i < badges.size(); ++i) {
        badges[i].name = QStringLiteral("Badge %1").arg(i);
        badges[i].earned = true;
    }
    int broken = 0;  // how many of the reports run over a page at all
    for (const PaperSize& paper : PAPER_SIZES) {
        const std::unique_ptr<QPrinter> printer = printer_on(paper);
        for (int rows = 1; rows <= 8; ++rows) {
            SCOPED_TRACE(size_name(paper) + ", rows " + std::to_string(rows));
            insights::Insights info;
            info.tests = 200;
            for (int i = 0; i < rows; ++i) {
                const QString name = QStringLiteral("Area %1").arg(i);
                info.subjects.push_back({name, name, QStringLiteral("subject"), 40, 20, 50, 100});
                info.kinds.push_back({name, name, QStringLiteral("kind"), 40, 20, 50, 100});
            }
            for (int i = 0; i < 61; ++i) {
                const QString name = QStringLiteral("Topic %1").arg(i);
                info.topics.push_back({name, name, QStringLiteral("topic"), 20, 10, 50, 100});
            }
            const auto document =
                printer::document(layouts::progress_report_html(QStringLiteral("Asha"), 2, info, attempts, badges));
            const printer::Pages pages = printer::paginate(*document, *printer);
            if (document->pageCount() > 1) ++broken;
            const QTextCursor heading = document->find(QStringLiteral("Recent tests"));
            const QTextCursor first = document->find(QStringLiteral("Maths: Numbers up to 20"));
            ASSERT_FALSE(heading.isNull());
            ASSERT_FALSE(first.isNull());
            EXPECT_EQ(page_of(*document, heading, pages), page_of(*document, first, pages));
        }
    }
    EXPECT_GT(broken, 0);  // some report was long enough to be broken somewhere
}

namespace {

// Pages the print set-up offers, each in both orientations: the sizes of
// school paper, from A5 to A3, Letter, Legal and Executive.
const QPageSize::PageSizeId OFFERED_SIZES[] = {QPageSize::A4, QPageSize::Letter,    QPageSize::A5, QPageSize::B5,
                                              QPageSize::Legal, QPageSize::Executive, QPageSize::A3};

// The lines of a paginated document that its pages cut: laid out past the
// side of the page or across the foot of a page's body.
QStringList lines_cut(const QTextDocument& document, const printer::Pages& pages)
{
    QStringList out;
    const QAbstractTextDocumentLayout* layout = document.documentLayout();
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        const QTextLayout* lines = block.layout();
        const QRectF box = layout->blockBoundingRect(block);
        for (int i = 0; lines && i < lines->lineCount(); ++i) {
            const QTextLine line = lines->lineAt(i);
            const QString text = block.text().mid(line.textStart(), line.textLength());
            if (text.simplified().remove(QChar(0x00A0)).isEmpty()) continue;  // room to write, nothing printed
            const double top = box.top() + line.y();
            const double foot = std::floor(top / pages.height) * pages.height + pages.body;
            if (top + line.height() > foot + 1 || box.left() + line.naturalTextRect().right() > document.pageSize().width() + 1)
                out << text.left(30);
        }
    }
    return out;
}

}  // namespace

namespace {

// The progress report of a child with `tests` tests: with a dozen a few areas,
// with a year of them every subject, every kind of question and a hundred
// topics; the longest titles and names the program prints.
QString report_of(int tests)
{
    const bool year = static_cast<std::size_t>(tests) > layouts::REPORT_TESTS;
    insights::Insights info;
    info.tests = tests;
    info.questions = tests * 13;
    info.trend = QStringLiteral("down");
    const auto area = [](const QString& name, const char* group, int percent) {
        return insights::Area{name.toLower(), name, QString::fromLatin1(group), 40, 20, double(percent), 100};
    };
    for (int i = 0; i < (year ? 6 : 3); ++i)
        info.subjects.push_back(area(QStringLiteral("Subject %1").arg(i), "subject", 60 + i));
    for (const QString& type : paper::QUESTION_TYPES)
        if (year || info.kinds.size() < 6) info.kinds.push_back(area(paper::TYPE_NAMES.at(type), "kind", 70));
    for (int i = 0; i < (year ? 110 : 9); ++i)
        info.topics.push_back(area(QStringLiteral("Fractions part %1").arg(i, 3, 10, QLatin1Char('0')), "topic",
                                   (i * 37) % 101));
    std::vector<storage::Attempt> attempts(static_cast<std::size_t>(tests));
    for (storage::Attempt& a : attempts) {
        a.paper_title = QStringLiteral("Grade 4 Mathematics - Fractions, decimals and measurement practice");
        a.mode = storage::MODE_PRACTICE;
        a.score = 17;
        a.max_score = 20;
        a.submitted_at = QStringLiteral("2026-03-06T10:00:00+00:00");
    }
    std::vector<rewards::Badge> badges(15);
    for (std::size_t i = 0; i < badges.size(); ++i) {
        badges[i].name = QStringLiteral("Nature expert %1").arg(i);  // as long as the longest badge's name
        badges[i].earned = true;
    }
    return layouts::progress_report_html(QStringLiteral("Asha"), 4, info, attempts, badges);
}

}  // namespace

TEST_F(PaperPages, EveryDocumentPrintsWholeOnEveryPageSizeOffered)
{
    const paper::LoadedPaper words = paper::load_paper(QStringLiteral(ILVOR_FIXTURES_DIR "/long_words.json"));
    QTemporaryDir folder;
    const paper::LoadedPaper lines =
        paper::load_paper(ilvor::testing::write_paper_file(folder.path(), ilvor::testing::line_ranges_paper()));
    const std::pair<const char*, QString> documents[] = {
        {"blank paper", layouts::question_paper_html(words.paper, QStringLiteral("Asha"))},
        {"answer key", layouts::question_paper_html(words.paper, std::nullopt, &words.key)},
        {"result sheet", layouts::result_html(words.paper, QStringLiteral("Asha"), mixed_results(words.paper), 7,
                                              words.paper.total_marks, QStringLiteral("2026-03-06"), &words.key)},
        {"number lines", layouts::question_paper_html(lines.paper)},
        {"progress report", report_of(200)},
    };
    std::vector<std::pair<std::string, QPageLayout>> pages;
    for (const QPageSize::PageSizeId size : OFFERED_SIZES)
        for (const QPageLayout::Orientation orientation : {QPageLayout::Portrait, QPageLayout::Landscape})
            pages.emplace_back(QPageSize::name(size).toStdString() + (orientation == QPageLayout::Portrait ? "" : " landscape"),
                               QPageLayout(QPageSize(size), orientation, QMarginsF(15, 15, 15, 15), QPageLayout::Millimeter));
    pages.emplace_back("A4 with 45 mm margins",
                       QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(45, 45, 45, 45), QPageLayout::Millimeter));
    for (const auto& [page_name, page] : pages) {
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        ASSERT_TRUE(printer.setPageLayout(page)) << page_name;
        for (const auto& [what, html] : documents) {
            SCOPED_TRACE(page_name + ": " + what);
            const auto document = printer::document(html);
            const printer::Pages laid_out = printer::paginate(*document, printer);
            EXPECT_LE(document->documentLayout()->documentSize().width(), document->pageSize().width() + 1);
            EXPECT_EQ(lines_cut(*document, laid_out).join(QStringLiteral("\n")).toStdString(), "");
        }
    }
}

namespace {

// Every page the print set-up lets a user pick: its page set-up lists each
// of Qt's page sizes when the printer writes PDF (as it does on a computer
// without a printer), from A10 to A0 and the envelopes; each in both
// orientations, with the program's margins.
std::vector<std::pair<std::string, QPageLayout>> every_page_offered()
{
    std::vector<std::pair<std::string, QPageLayout>> pages;
    for (int id = 0; id < QPageSize::LastPageSize; ++id) {
        const QPageSize size{QPageSize::PageSizeId(id)};
        if (!size.isValid() || size.id() == QPageSize::Custom) continue;
        for (const QPageLayout::Orientation orientation : {QPageLayout::Portrait, QPageLayout::Landscape})
            pages.emplace_back(size.name().toStdString() + (orientation == QPageLayout::Portrait ? "" : " landscape"),
                               QPageLayout(size, orientation, QMarginsF(15, 15, 15, 15), QPageLayout::Millimeter));
    }
    return pages;
}

// Where each picture of a laid-out document stands, top to bottom of its
// line, in the document's units.
std::vector<printer::Extent> picture_extents(const QTextDocument& document)
{
    std::vector<printer::Extent> out;
    const QAbstractTextDocumentLayout* layout = document.documentLayout();
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
        for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
            if (!it.fragment().charFormat().isImageFormat()) continue;
            const QTextLine line = block.layout()->lineForTextPosition(it.fragment().position() - block.position());
            const double top = layout->blockBoundingRect(block).top() + line.y();
            out.push_back({top, top + line.height()});
        }
    return out;
}

}  // namespace

namespace {

// Whether every picture of the document, laid out for the printer, stands
// whole in one page's body; a ValueError when the page has no room at all:
// margins that leave no width, or no more height than the page number's
// strip (30 pixels, 8 mm).
void expect_pictures_whole(const QTextDocument& laid_out, QPrinter& printer)
{
    const QRectF body = printer.pageLayout().paintRect(QPageLayout::Millimeter);
    const std::unique_ptr<QTextDocument> document(laid_out.clone());
    if (body.width() <= 0 || body.height() <= 8) {
        EXPECT_THROW(printer::paginate(*document, printer), ValueError);
        return;
    }
    const printer::Pages pages = printer::paginate(*document, printer);
    const std::vector<printer::Extent> pictures = picture_extents(*document);
    EXPECT_FALSE(pictures.empty());
    for (const printer::Extent& picture : pictures) {
        const double foot = std::floor(picture.top / pages.height) * pages.height + pages.body;
        EXPECT_LE(picture.bottom, foot + 1) << "from " << picture.top << ", page " << pages.height;
    }
}

}  // namespace

// A picture taller than a page's body is shrunk to fit the body of every page
// the set-up offers, never cut at the foot of the page it starts on.
TEST_F(PaperPages, ATallPictureFitsThePageBodyOfEveryPageSizeOffered)
{
    QTemporaryDir folder;
    QImage tall(40, 300, QImage::Format_RGB32);
    tall.fill(Qt::darkGreen);
    const QString file = folder.filePath(QStringLiteral("tall.png"));
    ASSERT_TRUE(tall.save(file));
    // As the papers print a labelled picture: 380 pixels wide, in a question's block.
    const auto document = printer::document(
        page(block(QStringLiteral("<table width='100%' cellpadding='4'><tr><td width='64'>Q1.</td><td>Label it."
                                    "<br/><img src='%1' width='380'/></td></tr></table>").arg(file))));
    for (const auto& [page_name, page] : every_page_offered()) {
        SCOPED_TRACE(page_name);
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        ASSERT_TRUE(printer.setPageLayout(page));
        expect_pictures_whole(*document, printer);
    }
}

// The papers' own tall pictures (a labelled one, one drawn round, a question's)
// on A4, the short pages of A5 and A6 lying down and the smallest with room.
TEST_F(PaperPages, ThePapersTallPicturesFitSmallPages)
{
    QTemporaryDir folder;
    QImage tall(400, 3000, QImage::Format_RGB32);
    tall.fill(Qt::darkGreen);
    ASSERT_TRUE(tall.save(folder.filePath(QStringLiteral("tall.png"))));
    paper::LoadedPaper loaded = ilvor::testing::all_types_paper();
    loaded.paper.base_dir = folder.path();
    for (paper::Section& section : loaded.paper.sections)
        for (paper::Question& q : section.questions)
            if (q.image) q.image = QStringLiteral("tall.png");
    const std::pair<const char*, QString> documents[] = {
        {"answer key", layouts::question_paper_html(loaded.paper, std::nullopt, &loaded.key)},
        {"result sheet", layouts::result_html(loaded.paper, QStringLiteral("Asha"), {}, 0, 26, std::nullopt, &loaded.key)},
    };
    const std::pair<QPageSize::PageSizeId, QPageLayout::Orientation> pages[] = {
        {QPageSize::A4, QPageLayout::Portrait}, {QPageSize::A5, QPageLayout::Landscape},
        {QPageSize::A6, QPageLayout::Landscape}, {QPageSize::A9, QPageLayout::Portrait}};
    for (const auto& [size, orientation] : pages) {
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        ASSERT_TRUE(printer.setPageLayout(
            QPageLayout(QPageSize(size), orientation, QMarginsF(15, 15, 15, 15), QPageLayout::Millimeter)));
        for (const auto& [what, html] : documents) {
            SCOPED_TRACE(QPageSize::name(size).toStdString() + " " + std::to_string(orientation) + ": " + what);
            expect_pictures_whole(*printer::document(html), printer);
        }
    }
}

TEST_F(PaperPages, AProgressReportOfADozenOrAYearOfTestsFitsOnePageOfEveryPaperSize)
{
    QTemporaryDir folder;
    for (const int tests : {12, 200}) {
        const QString html = report_of(tests);
        for (const PaperSize& size : PAPER_SIZES) {
            SCOPED_TRACE(std::to_string(tests) + " tests on " + size_name(size));
            const std::unique_ptr<QPrinter> printer = printer_on(size);
            const auto document = printer::document(html);
            const printer::Pages pages = printer::paginate(*document, *printer);
            EXPECT_EQ(document->pageCount(), 1);
            EXPECT_GE(pages.scale, printer::MIN_PAGE_SCALE);
            // On the A4 portrait page it was made for it is printed at full size.
            if (size.size == QPageSize::A4 && size.orientation == QPageLayout::Portrait) {
                EXPECT_EQ(pages.scale, 1.0);
            }
            const QString text = document->toPlainText();
            EXPECT_EQ(text.count(QStringLiteral("measurement practice (practice)")), 12);
            if (tests == 200) {
                // The strongest and the weakest topics are among those printed.
                EXPECT_TRUE(text.contains(QStringLiteral("Fractions part 011")));  // 100 %
                EXPECT_TRUE(text.contains(QStringLiteral("Fractions part 000")));  // 0 %
                EXPECT_TRUE(text.contains(QStringLiteral("110 topics")));
            }

            // The printed file: one page holding the report from its top line to its last.
            const QString pdf = folder.filePath(QStringLiteral("report.pdf"));
            printer->setOutputFileName(pdf);
            printer::print_document(*document, *printer);
            const std::optional<std::vector<QImage>> printed = pdf_pages(pdf, 20);
            ASSERT_TRUE(printed.has_value());
            EXPECT_EQ(printed->size(), 1u);
            const std::optional<QString> printed_text = pdf_text(pdf);
            ASSERT_TRUE(printed_text.has_value());
            const QString flat = printed_text->simplified();
            EXPECT_TRUE(flat.contains(QStringLiteral("Progress report - Asha")));
            EXPECT_EQ(flat.count(QStringLiteral("measurement practice (practice)")), 12);
            EXPECT_TRUE(flat.contains(QStringLiteral("Badges earned (15 of 15): Nature expert 0,")));
            EXPECT_TRUE(flat.contains(QStringLiteral("Nature expert 14")));
        }
    }
}

TEST_F(PaperPages, AReportsTopicsInTwoHalvesStartLevel)
{
    insights::Insights info;
    for (const char* name : {"Shapes", "Time", "Money", "Length"})
        info.topics.push_back({QString::fromLatin1(name).toLower(), QString::fromLatin1(name), QStringLiteral("topic"),
                               4, 3, 3, 4});
    const auto document = printer::document(layouts::progress_report_html(QStringLiteral("Asha"), 2, info, {}, {}));
    printer::paginate(*document, a4_.printer);
    const QTextCursor left = document->find(QStringLiteral("Shapes"));
    const QTextCursor right = document->find(QStringLiteral("Money"));
    ASSERT_FALSE(left.isNull());
    ASSERT_FALSE(right.isNull());
    EXPECT_NEAR(line_y(*document, left.selectionStart()), line_y(*document, right.selectionStart()), 1);
}

TEST_F(PaperPages, AResultSheetsClosingLineSharesThePageOfTheLastRow)
{
    for (const PaperSize& size : PAPER_SIZES) {
        const std::unique_ptr<QPrinter> printer = printer_on(size);
        for (const QString& file : ilvor::testing::sample_files()) {
            SCOPED_TRACE(QFileInfo(file).fileName().toStdString() + " on " + size_name(size));
            const paper::LoadedPaper loaded = paper::load_paper(file);
            const paper::Paper& paper = loaded.paper;
            const auto document = printer::document(layouts::result_html(
                paper, QStringLiteral("Asha"), mixed_results(paper), 7, paper.total_marks,
                QStringLiteral("2026-03-06"), &loaded.key));
            const printer::Pages pages = printer::paginate(*document, *printer);
            const QTextCursor last_row =
                document->find(QStringLiteral("Q") + QString::number(paper.questions().back().number));
            const QTextCursor closing = document->find(QStringLiteral("Printed from"));
            ASSERT_FALSE(last_row.isNull());
            ASSERT_FALSE(closing.isNull());
            EXPECT_EQ(page_of(*document, closing, pages), page_of(*document, last_row, pages));
        }
    }
}

TEST_F(PaperPages, TextAtThePageTopIsPrintedOnThatPageOnly)
{
    // Blocks moved to the top of the next page, and lines of text that run
    // over: each printed once, so that a PDF reader finds and reads it once.
    QString body;
    for (int i = 0; i < 40; ++i)
        body += block(QStringLiteral("Block %1 top line<br/>").arg(i, 2, 10, QLatin1Char('0')) +
                       QStringLiteral("more<br/>").repeated(i % 7));
    for (int i = 0; i < 60; ++i)
        body += QStringLiteral("<p style='margin:0px;'>Closing line %1.</p>").arg(i, 2, 10, QLatin1Char('0'));
    // One paragraph over two pages, in a block and in the document itself.
    QString run;
    for (int i = 0; i < 80; ++i) run += QStringLiteral("Running line %1.<br/>").arg(i, 2, 10, QLatin1Char('0'));
    body += block(run) + QStringLiteral("<p>") + QString(run).replace(QStringLiteral("Running"), QStringLiteral("Loose")) +
            QStringLiteral("</p>");
    QTemporaryDir folder;
    const QString pdf = folder.filePath(QStringLiteral("document.pdf"));
    printer::save_pdf(page(body), pdf);
    const std::optional<QString> text = pdf_text(pdf);
    ASSERT_TRUE(text.has_value());
    for (int i = 0; i < 40; ++i) {
        const QString line = QStringLiteral("Block %1 top line").arg(i, 2, 10, QLatin1Char('0'));
        EXPECT_EQ(text->count(line), 1) << line.toStdString();
    }
    for (int i = 0; i < 60; ++i) {
        const QString line = QStringLiteral("Closing line %1.").arg(i, 2, 10, QLatin1Char('0'));
        EXPECT_EQ(text->count(line), 1) << line.toStdString();
    }
    for (int i = 0; i < 80; ++i)
        for (const char* kind : {"Running", "Loose"}) {
            const QString line = QStringLiteral("%1 line %2.").arg(QLatin1String(kind)).arg(i, 2, 10, QLatin1Char('0'));
            EXPECT_EQ(text->count(line), 1) << line.toStdString();
        }
}
