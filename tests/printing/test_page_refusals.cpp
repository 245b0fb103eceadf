// The pages the program prints each kind of document on, and the words it
// refuses the others in: a paper a child writes on, the answer key and the
// progress report that are read, and the certificate, on papers smaller and
// larger than A4, with narrow, wide and very high margins.
#include "core/base/errors.h"
#include "core/base/places.h"
#include "core/papers/paper.h"
#include "printing/certificate.h"
#include "printing/layouts.h"
#include "printing/printer.h"
#include "support/paper_file.h"
#include "test_layouts_support.h"

#include <QAbstractTextDocumentLayout>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPageLayout>
#include <QPageSize>
#include <QPrinter>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <optional>
#include <vector>

using namespace ilvor;

namespace {

QPageLayout page(QPageSize::PageSizeId size, QPageLayout::Orientation orientation, QMarginsF margins)
{
    return QPageLayout(QPageSize(size), orientation, margins, QPageLayout::Millimeter);
}

QPageLayout page(QPageSize::PageSizeId size, QPageLayout::Orientation orientation, double margin)
{
    return page(size, orientation, QMarginsF(margin, margin, margin, margin));
}

constexpr auto UPRIGHT = QPageLayout::Portrait;
constexpr auto ON_ITS_SIDE = QPageLayout::Landscape;

QString report_html()
{
    insights::Insights info;
    info.tests = 12;
    info.subjects.push_back(insights::Area{QStringLiteral("mathematics"), QStringLiteral("Mathematics"),
                                           QStringLiteral("subject"), 40, 20, 30, 40});
    return layouts::progress_report_html(QStringLiteral("Asha"), 3, info, {}, {});
}

const certificate::CertificateInfo ASHA{QStringLiteral("Asha"), QStringLiteral("Shapes around us"), 3,
                                        QStringLiteral("Mathematics"), 18, 20, QStringLiteral("2026-03-06T10:00:00+00:00"),
                                        QStringLiteral("ILV-2026-00042")};

// Whether the document printed on the layout, or the words it was refused in
// (with nothing written).
QString printed(const QString& html, const QPageLayout& layout, const QString& path)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setPageLayout(layout);
    printer.setOutputFileName(path);
    QFile::remove(path);
    try {
        printer::print_document(*printer::document(html), printer);
    } catch (const ValueError& e) {
        EXPECT_FALSE(QFileInfo::exists(path)) << "a refused page wrote the file";
        return e.message();
    }
    EXPECT_GT(QFileInfo(path).size(), 0) << "nothing printed";
    return QString();
}

// The certificate as its preview prints it: refused in its own words, or painted.
QString printed_certificate(const QPageLayout& layout, const QString& path)
{
    const QString refusal = certificate::page_refusal(layout);
    if (!refusal.isEmpty()) return refusal;
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setPageLayout(layout);
    printer.setOutputFileName(path);
    EXPECT_TRUE(certificate::paint_on(printer, ASHA));
    return QString();
}

const QString SMALL_FOR_A_CHILD = QStringLiteral("the text and the writing boxes would print too small for a child");
const QString SMALL_TO_READ = QStringLiteral("the text would print too small to read");
const QString PARTED = QStringLiteral("a question's words and its picture are taller than the room between the top and "
                                      "bottom margins and would be printed on different pages");
const QString CERTIFICATE_SMALL = QStringLiteral("the certificate would print too small to read");

QString on(const char* page, const QString& what, const char* ways)
{
    return QStringLiteral("On %1 with these margins %2. Please %3 in Page setup.")
        .arg(QString::fromUtf8(page), what, QString::fromUtf8(ways));
}

using PageRefusals = ilvor::testing::PrintedDocumentTest;

}  // namespace

TEST_F(PageRefusals, EachDocumentPrintsWhereItIsLegibleAndIsRefusedElsewhereWithTheTrueReason)
{
    const paper::LoadedPaper loaded = ilvor::testing::all_types_paper();
    const QString paper = layouts::question_paper_html(loaded.paper, QStringLiteral("Asha"));
    const QString key = layouts::question_paper_html(loaded.paper, std::nullopt, &loaded.key);
    const QString report = report_html();
    const QString margins = QStringLiteral("Margins under 5 mm may be cut off by the printer. Please set every margin to "
                                           "at least 5 mm in Page setup.");
    const QString cut = QStringLiteral("a line of the %1 is taller than the room between the top and bottom margins "
                                       "and would be cut in half");
    const struct {
        const char* what;
        QPageLayout layout;
        // The refusals of the paper, of the key and the report, and of the certificate; empty where it prints.
        QString paper, read, certificate;
        // The report's, where it is not the key's.
        std::optional<QString> report = std::nullopt;
    } cases[] = {
        {"A4 upright", page(QPageSize::A4, UPRIGHT, 15), {}, {}, {}},
        {"A3, larger than A4", page(QPageSize::A3, UPRIGHT, 15), {}, {}, {}},
        {"Tabloid on its side", page(QPageSize::Tabloid, ON_ITS_SIDE, 15), {}, {}, {}},
        {"B4 upright", page(QPageSize::B4, UPRIGHT, 15), {}, {}, {}},
        {"A5 on its side", page(QPageSize::A5, ON_ITS_SIDE, 15), {}, {}, {}},
        // The shortest pages kept, envelopes on their side: every question's
        // words with its picture fit their bodies, some pictures shrunk.
        {"Statement on its side", page(QPageSize::Statement, ON_ITS_SIDE, 15), {}, {},
         on("Statement on its side", CERTIFICATE_SMALL, "make the margins narrower, or choose a larger paper")},
        {"Envelope Chou 4 on its side", page(QPageSize::EnvelopeChou4, ON_ITS_SIDE, 15), {}, {},
         on("Envelope Chou 4 on its side", CERTIFICATE_SMALL, "choose a larger paper")},
        {"Envelope C6 on its side", page(QPageSize::EnvelopeC6, ON_ITS_SIDE, 15), {}, {},
         on("Envelope C6 on its side", CERTIFICATE_SMALL, "choose a larger paper")},
        // Room for every line, but not for a question's words with its picture.
        {"A4 with a 240 mm top margin", page(QPageSize::A4, UPRIGHT, QMarginsF(15, 240, 15, 5)),
         on("A4 upright", PARTED, "make the top and bottom margins 241 mm or less together, or choose a larger paper"),
         on("A4 upright", PARTED, "make the top and bottom margins 241 mm or less together, or choose a larger paper"),
         on("A4 upright", CERTIFICATE_SMALL, "make the margins narrower, or choose a larger paper"), QString()},
        {"A5 upright at 8 mm", page(QPageSize::A5, UPRIGHT, 8), {}, {},
         on("A5 upright", CERTIFICATE_SMALL, "turn the page on its side (Landscape), or choose a larger paper")},
        {"A5 upright", page(QPageSize::A5, UPRIGHT, 15),
         on("A5 upright", SMALL_FOR_A_CHILD,
            "turn the page on its side (Landscape), make the left and right margins 8 mm or less, or choose a larger paper"),
         on("A5 upright", SMALL_TO_READ,
            "turn the page on its side (Landscape), make the left and right margins 8 mm or less, or choose a larger paper"),
         on("A5 upright", CERTIFICATE_SMALL, "turn the page on its side (Landscape), or choose a larger paper")},
        {"A4 with 45 mm margins", page(QPageSize::A4, UPRIGHT, 45),
         on("A4 upright", SMALL_FOR_A_CHILD,
            "turn the page on its side (Landscape), make the left and right margins 39 mm or less, or choose a larger paper"),
         on("A4 upright", SMALL_TO_READ,
            "turn the page on its side (Landscape), make the left and right margins 39 mm or less, or choose a larger paper"),
         on("A4 upright", CERTIFICATE_SMALL,
            "turn the page on its side (Landscape), make the margins narrower, or choose a larger paper")},
        {"A6 upright", page(QPageSize::A6, UPRIGHT, 15), on("A6 upright", SMALL_FOR_A_CHILD, "choose a larger paper"),
         on("A6 upright", SMALL_TO_READ, "choose a larger paper"),
         on("A6 upright", CERTIFICATE_SMALL, "choose a larger paper")},
        {"a page of one's own", QPageLayout(QPageSize(QSizeF(60, 40), QPageSize::Millimeter), UPRIGHT, QMarginsF(5, 5, 5, 5),
                                             QPageLayout::Millimeter),
         on("a page of 60 x 40 mm", SMALL_FOR_A_CHILD, "choose a larger paper"),
         on("a page of 60 x 40 mm", SMALL_TO_READ, "choose a larger paper"),
         on("a page of 60 x 40 mm", CERTIFICATE_SMALL, "choose a larger paper")},
        // Its length is written whole, not as 1.23457e+06.
        {"a page a kilometre long",
         QPageLayout(QPageSize(QSizeF(60, 1234567), QPageSize::Millimeter), UPRIGHT, QMarginsF(5, 5, 5, 5),
                     QPageLayout::Millimeter),
         on("a page of 60 x 1234567 mm", SMALL_FOR_A_CHILD, "turn the page on its side (Landscape), or choose a larger paper"),
         on("a page of 60 x 1234567 mm", SMALL_TO_READ, "turn the page on its side (Landscape), or choose a larger paper"),
         on("a page of 60 x 1234567 mm", CERTIFICATE_SMALL, "choose a larger paper")},
        {"A4 without margins", page(QPageSize::A4, UPRIGHT, 0), margins, margins, margins},
        {"A4 with a 280 mm top margin", page(QPageSize::A4, UPRIGHT, QMarginsF(15, 280, 15, 5)),
         on("A4 upright", cut.arg(QStringLiteral("paper")), "make the top and bottom margins 241 mm or less together, or choose a larger paper"),
         on("A4 upright", cut.arg(QStringLiteral("document")), "make the top and bottom margins 241 mm or less together, or choose a larger paper"),
         on("A4 upright", CERTIFICATE_SMALL, "make the margins narrower, or choose a larger paper"),
         on("A4 upright", cut.arg(QStringLiteral("document")), "make the top and bottom margins 281 mm or less together, or choose a larger paper")},
        // Room for every line of text, but not for a box to write a number in
        // (its padding and border round a lower line), nor for the report's
        // bordered totals.
        {"A4 with a 277 mm top margin", page(QPageSize::A4, UPRIGHT, QMarginsF(15, 277, 15, 5)),
         on("A4 upright", cut.arg(QStringLiteral("paper")), "make the top and bottom margins 241 mm or less together, or choose a larger paper"),
         on("A4 upright", cut.arg(QStringLiteral("document")), "make the top and bottom margins 241 mm or less together, or choose a larger paper"),
         on("A4 upright", CERTIFICATE_SMALL, "make the margins narrower, or choose a larger paper"),
         on("A4 upright", cut.arg(QStringLiteral("document")), "make the top and bottom margins 281 mm or less together, or choose a larger paper")},
    };
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("printed.pdf"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(printed(paper, c.layout, pdf), c.paper);
        EXPECT_EQ(printed(key, c.layout, pdf), c.read);
        EXPECT_EQ(printed(report, c.layout, pdf), c.report.value_or(c.read));
        EXPECT_EQ(printed_certificate(c.layout, pdf), c.certificate);
    }
}

TEST_F(PageRefusals, ALargerPaperPrintsAtFullSizeAndAOnePageReportShrinksNoFurtherThanAPaper)
{
    const paper::LoadedPaper loaded = ilvor::testing::all_types_paper();
    for (const QPageSize::PageSizeId size : {QPageSize::A3, QPageSize::Tabloid, QPageSize::B4}) {
        SCOPED_TRACE(QPageSize::name(size).toStdString());
        EXPECT_NE(std::find(printer::page_sizes().begin(), printer::page_sizes().end(), size), printer::page_sizes().end());
        QPrinter printer(QPrinter::HighResolution);
        printer.setPageLayout(page(size, UPRIGHT, 15));
        const auto document = printer::document(layouts::question_paper_html(loaded.paper));
        EXPECT_EQ(printer::paginate(*document, printer).scale, 1.0);
    }
    // A summary that fits one A4 page on its side only a little under the
    // smallest scale is paged as usual, at the width's scale, rather than shrunk.
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageLayout(page(QPageSize::A4, ON_ITS_SIDE, 15));
    for (int lines = 20; lines < 200; ++lines) {
        QString body;
        for (int i = 0; i < lines; ++i) body += QStringLiteral("<p style='margin:0px;'>Line %1 of a summary.</p>").arg(i);
        const auto document = printer::document(QStringLiteral("<html><head>") + printer::ONE_PAGE_MARK +
                                                QStringLiteral("</head><body>") + body + QStringLiteral("</body></html>"));
        const printer::Pages pages = printer::paginate(*document, printer);
        SCOPED_TRACE(::testing::Message() << lines << " lines at " << pages.scale);
        ASSERT_TRUE(pages.scale >= printer::MIN_PAGE_SCALE);
        if (document->pageCount() > 1) {
            EXPECT_EQ(pages.scale, 1.0);
            break;
        }
    }
}

TEST_F(PageRefusals, TheMarginsARefusalNamesPrintTheDocument)
{
    const paper::LoadedPaper loaded = ilvor::testing::all_types_paper();
    const QString paper = layouts::question_paper_html(loaded.paper);
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("printed.pdf"));
    // 241 mm together for the paper (its pictures on the pages of their
    // questions' words) and 281 mm for the report, as the refusals above say.
    EXPECT_EQ(printed(paper, page(QPageSize::A4, UPRIGHT, QMarginsF(15, 236, 15, 5)), pdf), QString());
    EXPECT_EQ(printed(report_html(), page(QPageSize::A4, UPRIGHT, QMarginsF(15, 276, 15, 5)), pdf), QString());
    EXPECT_EQ(printed(paper, page(QPageSize::A5, UPRIGHT, 8), pdf), QString());
    EXPECT_EQ(printed(paper, page(QPageSize::A4, UPRIGHT, QMarginsF(39, 45, 39, 45)), pdf), QString());
    EXPECT_EQ(printed_certificate(page(QPageSize::A4, UPRIGHT, 5), pdf), QString());
}

namespace {

// Where the document's text and pictures stand once laid out on the page as
// the printer lays it out: the page (from 0) of the line where a text starts,
// and of each picture in order.
struct LaidPages {
    QPrinter measure{QPrinter::HighResolution};  // the device the document stays laid out on
    std::unique_ptr<QTextDocument> document;
    double page_height;

    LaidPages(const QString& html, const QPageLayout& layout) : document(printer::document(html))
    {
        measure.setOutputFormat(QPrinter::PdfFormat);
        measure.setPageLayout(layout);
        page_height = printer::paginate(*document, measure).height;
    }
    int page_at(int position) const
    {
        const QTextBlock block = document->findBlock(position);
        const QTextLine line = block.layout()->lineForTextPosition(position - block.position());
        if (!line.isValid()) return -1;
        // (A block's bounding rectangle starts at its first line, which Qt may have pushed down a page.)
        const double top = document->documentLayout()->blockBoundingRect(block).top() -
                           block.layout()->boundingRect().top() + line.y();
        return static_cast<int>(std::floor(top / page_height));
    }
    // The page of the first line holding text at or after position from; -1 when none does.
    int page_of_text(const QString& text, int from = 0) const
    {
        const QTextCursor found = document->find(text, from);
        return found.isNull() ? -1 : page_at(found.selectionStart());
    }
    std::vector<int> picture_positions() const
    {
        std::vector<int> out;
        const QString all = document->toRawText();  // a character for each position
        for (qsizetype at = all.indexOf(QChar::ObjectReplacementCharacter); at >= 0;
             at = all.indexOf(QChar::ObjectReplacementCharacter, at + 1))
            out.push_back(static_cast<int>(at));
        return out;
    }
};

}  // namespace

// What a refusal judges is what paging keeps together: a picture prints on
// the page of the words that ask about it. Words taller than a page run on
// over pages with the picture after them (on the page of their last line or
// the next), and an option's picture stands with its label when the rows of
// a choice are taller than a page: both print on every common page. The
// first option's picture starts on the page of the question's words: where
// no page holds both, the page is refused.
TEST_F(PageRefusals, EachPictureIsPrintedWithTheWordsThatAskAboutItOrThePageIsRefused)
{
    QTemporaryDir folder;
    ASSERT_TRUE(QDir().mkpath(folder.filePath(QStringLiteral("assets"))));
    for (const char* picture : {"apple.png", "ball.png", "banana.png", "apple_tree.png"})
        ASSERT_TRUE(QFile::copy(places::SAMPLE_PAPERS + QStringLiteral("/assets/") + QString::fromUtf8(picture),
                                folder.filePath(QStringLiteral("assets/") + QString::fromUtf8(picture))));
    QString passage;
    for (int line = 1; line <= 70; ++line) passage += QStringLiteral("Line %1 of the story about apples.\\n").arg(line);
    QString clues;
    for (int line = 1; line <= 14; ++line) clues += QStringLiteral("Clue %1 about the fruit.\\n").arg(line);
    const QString label = QStringLiteral("A rather long sentence that names the picture above it in many words");
    const QString options = QStringLiteral(R"("options": [{"id": "a", "text": "LABEL a", "image": "assets/apple.png"},
        {"id": "b", "text": "LABEL b", "image": "assets/ball.png"}, {"id": "c", "text": "LABEL c", "image": "assets/banana.png"},
        {"id": "d", "text": "LABEL d", "image": "assets/apple.png"}], "answer": {"correct_option_ids": ["a"]})");
    const auto documents = [&](const QString& questions) {
        const QString text = QStringLiteral(R"({"schema_version": 1, "paper_id": "p", "title": "Apples",
            "curriculum": "C", "grade": 3, "subject": "S", "total_marks": 2, "sections": [{"id": "A", "title": "A",
            "questions": [QUESTIONS]}]})")
                                 .replace(QStringLiteral("QUESTIONS"), questions)
                                 .replace(QStringLiteral("OPTIONS"), options)
                                 .replace(QStringLiteral("PASSAGE"), passage)
                                 .replace(QStringLiteral("CLUES"), clues)
                                 .replace(QStringLiteral("LABEL"), label);
        const paper::LoadedPaper loaded =
            paper::load_paper(ilvor::testing::write_paper_file(folder.path(), json::Json::parse(text.toStdString())));
        return std::vector<std::pair<const char*, QString>>{
            {"the paper", layouts::question_paper_html(loaded.paper, QStringLiteral("Asha"))},
            {"the key", layouts::question_paper_html(loaded.paper, std::nullopt, &loaded.key)}};
    };
    const auto story = documents(QStringLiteral(R"(
        {"id": "story", "type": "short_answer", "marks": 1, "prompt": "PASSAGE", "image": "assets/apple_tree.png",
         "rubric": {"model_answer": "Red.", "key_points": [{"text": "Red", "points": 1}]}},
        {"id": "pick", "type": "picture_choice", "marks": 1, "prompt": "Which one?", "image": "assets/apple_tree.png", OPTIONS})"));
    const auto riddle = documents(QStringLiteral(R"(
        {"id": "clues", "type": "picture_choice", "marks": 1, "prompt": "CLUES", OPTIONS},
        {"id": "more", "type": "picture_choice", "marks": 1, "prompt": "And this one?", OPTIONS})"));
    const QString path = folder.filePath(QStringLiteral("printed.pdf"));
    const struct {
        const char* name;
        QPageLayout layout;
        bool riddle_prints;
    } pages[] = {{"A4 upright", page(QPageSize::A4, UPRIGHT, 15), true},
                 {"Letter upright", page(QPageSize::Letter, UPRIGHT, 15), true},
                 {"A5 on its side", page(QPageSize::A5, ON_ITS_SIDE, 15), false}};
    for (const auto& on : pages) {
        // Each option's picture on the page of its label.
        const auto with_labels = [&](const LaidPages& laid, const std::vector<int>& at, std::size_t first) {
            for (std::size_t option = 0; option < 4; ++option) {
                const QString named = label + QStringLiteral(" ") + QChar(u'a' + static_cast<int>(option));
                EXPECT_EQ(laid.page_at(at[first + option]), laid.page_of_text(named, at[first + option])) << "option " << option;
            }
        };
        for (const auto& [what, html] : story) {
            SCOPED_TRACE(std::string(on.name) + ", the story's " + what);
            EXPECT_EQ(printed(html, on.layout, path), QString());
            const LaidPages laid(html, on.layout);
            const std::vector<int> at = laid.picture_positions();
            ASSERT_EQ(at.size(), 6u);  // the story's, the choice's own and its options'
            const int last_line = laid.page_of_text(QStringLiteral("Line 70 of the story"));
            EXPECT_GE(laid.page_at(at[0]), last_line);
            EXPECT_LE(laid.page_at(at[0]), last_line + 1);
            EXPECT_EQ(laid.page_at(at[1]), laid.page_of_text(QStringLiteral("Which one?")));
            with_labels(laid, at, 2);
        }
        for (const auto& [what, html] : riddle) {
            SCOPED_TRACE(std::string(on.name) + ", the riddle's " + what);
            const QString refusal = printed(html, on.layout, path);
            if (!on.riddle_prints) {
                EXPECT_TRUE(refusal.contains(QStringLiteral("a question's words and its picture are taller than the room")))
                    << refusal.toStdString();
                continue;
            }
            EXPECT_EQ(refusal, QString());
            const LaidPages laid(html, on.layout);
            const std::vector<int> at = laid.picture_positions();
            ASSERT_EQ(at.size(), 8u);
            EXPECT_EQ(laid.page_at(at[0]), laid.page_of_text(QStringLiteral("Clue 1 about")));
            EXPECT_EQ(laid.page_at(at[0]), laid.page_of_text(QStringLiteral("Clue 14 about")));
            with_labels(laid, at, 0);
            with_labels(laid, at, 4);
        }
    }
}
