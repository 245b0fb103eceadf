// The numbers the program draws for a child (on number lines, clock faces and
// labelled pictures) print at least as high as the body text around them.
// Each drawing is found in the laid-out document, its digits measured in the
// picture and scaled by the size the document prints it at. Every number the
// answer key and the result sheet print is whole, in plain decimals.
#include "printing/drawings.h"
#include "printing/layouts.h"
#include "printing/printer.h"
#include "support/paper_file.h"
#include "printed_pdf.h"
#include "number_line_ranges.h"
#include "test_layouts_support.h"

#include <QAbstractTextDocumentLayout>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QPrinter>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextImageFormat>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <optional>

using namespace ilvor;
using ilvor::json::Json;

namespace {

constexpr double MM_PER_PIXEL = 25.4 / 96;  // a pixel of the document

// The rows of the image within area that hold dark ink: its first and last,
// or none.
std::optional<std::pair<int, int>> ink_rows(const QImage& image, const QRect& area)
{
    const QRect inside = area.intersected(image.rect());
    std::optional<std::pair<int, int>> rows;
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            if (qGray(image.pixel(x, y)) < 128) {
                rows = rows ? std::pair{rows->first, y} : std::pair{y, y};
                break;
            }
    return rows;
}

// How high the digits of the body text print: 11 pt of the documents' face,
// measured as the drawings' digits are, in ink.
double body_digits_mm()
{
    constexpr int PIXELS = 400;
    QFont face(QStringLiteral("Segoe UI"));
    face.setPixelSize(PIXELS);
    QImage image(PIXELS * 7, PIXELS * 2, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setFont(face);
    p.setPen(Qt::black);
    p.drawText(QPointF(10, PIXELS * 1.5), QStringLiteral("0123456789"));
    p.end();
    const auto rows = ink_rows(image, image.rect());
    EXPECT_TRUE(rows.has_value());
    const double height = rows ? rows->second - rows->first + 1 : 0;
    return height / PIXELS * drawings::PRINTED_TEXT_PIXELS * MM_PER_PIXEL;
}

// A drawing as the laid-out document prints it: its file and its printed
// size in millimetres per pixel of the picture.
struct Printed {
    QString file;
    QImage image;
    double mm_per_pixel;
};

std::vector<Printed> drawings_in(const QTextDocument& document)
{
    std::vector<Printed> out;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat format = it.fragment().charFormat();
            if (!format.isImageFormat()) continue;
            const QTextImageFormat image_format = format.toImageFormat();
            const QImage image(image_format.name());
            if (image.isNull()) continue;
            const double printed = image_format.width() > 0 ? image_format.width() / image.width()
                                                            : image_format.height() / image.height();
            out.push_back({image_format.name(), image, printed * MM_PER_PIXEL});
        }
    return out;
}

// The height of the tallest number the drawing prints, in millimetres on
// paper; none for a drawing that prints no numbers.
std::optional<double> digits_mm(const Printed& d)
{
    const QString name = QFileInfo(d.file).fileName();
    std::vector<QRect> numbers;
    if (name.startsWith(QStringLiteral("numberline-"))) {
        // Under the line and its ticks (the line lies at 45 % of the 140 pixels under a 20 pixel strip).
        numbers.emplace_back(0, 20 + 63 + 14, d.image.width(), d.image.height());
    } else if (name.startsWith(QStringLiteral("clock-"))) {
        // The 12 at the top, inside the ring of ticks; the face's side is the picture's.
        const double side = d.image.width();
        const double r = side / 2 - 4;
        numbers.emplace_back(QRectF(side / 2 - side * 0.08, side / 2 - 0.7 * r - side * 0.07, side * 0.16, side * 0.14)
                                 .toRect());
    } else if (name.startsWith(QStringLiteral("labels-"))) {
        return std::nullopt;  // measured with its boxes in PicturesLabelledForAChild
    } else {
        return std::nullopt;
    }
    double tallest = 0;
    for (const QRect& area : numbers)
        if (const auto rows = ink_rows(d.image, area)) tallest = std::max(tallest, double(rows->second - rows->first + 1));
    return tallest * d.mm_per_pixel;
}

paper::LoadedPaper drawn_paper(const QTemporaryDir& folder)
{
    Json document = Json::parse(R"({"schema_version": 1, "paper_id": "drawn", "title": "Drawn", "curriculum": "CBSE",
                                    "grade": 1, "subject": "mathematics", "total_marks": 7,
                                    "sections": [{"id": "A", "title": "Lines and clocks", "questions": [
        {"id": "twenty", "type": "number_line", "marks": 1, "prompt": "Which number comes just after 9?",
         "start": 0, "end": 20, "step": 1, "target": 10, "labels": "all"},
        {"id": "ten", "type": "number_line", "marks": 1, "prompt": "Put 6 on the line.",
         "start": 0, "end": 10, "step": 1, "target": 6, "labels": "all"},
        {"id": "forty", "type": "number_line", "marks": 1, "prompt": "Put 33 on the line.",
         "start": 0, "end": 40, "step": 1, "target": 33, "labels": "all"},
        {"id": "tens", "type": "number_line", "marks": 1, "prompt": "Put 70 on the line.",
         "start": 0, "end": 100, "step": 10, "target": 70, "labels": "all"},
        {"id": "tenths", "type": "number_line", "marks": 1, "prompt": "Put 0.7 on the line.",
         "start": 0, "end": 1, "step": 0.1, "target": 0.7, "labels": "all"},
        {"id": "ends", "type": "number_line", "marks": 1, "prompt": "Put -3 on the line.",
         "start": -6, "end": 6, "step": 1, "target": -3, "labels": "ends"},
        {"id": "clock", "type": "clock", "marks": 1, "prompt": "What time is it?", "hour": 3, "minute": 30}]}]})");
    return paper::load_paper(ilvor::testing::write_paper_file(folder.path(), document));
}

using PrintedNumbers = ilvor::testing::PrintedDocumentTest;

}  // namespace

TEST_F(PrintedNumbers, NumberLinesAndClocksPrintDigitsAsHighAsBodyText)
{
    QTemporaryDir folder;
    const paper::LoadedPaper loaded = drawn_paper(folder);
    const double body = body_digits_mm();
    EXPECT_NEAR(body, 2.8, 0.2);  // the digits of 11 pt text
    const std::pair<const char*, QString> documents[] = {
        {"blank paper", layouts::question_paper_html(loaded.paper)},
        {"result sheet", layouts::result_html(loaded.paper, QStringLiteral("Asha"), {}, 0, 7)},
    };
    for (const auto& [what, html] : documents) {
        SCOPED_TRACE(what);
        const auto document = printer::document(html);
        printer::paginate(*document, printer_);
        int measured = 0;
        for (const Printed& d : drawings_in(*document)) {
            const std::optional<double> digits = digits_mm(d);
            if (!digits) continue;
            ++measured;
            EXPECT_GE(*digits, body) << QFileInfo(d.file).fileName().toStdString();
        }
        EXPECT_EQ(measured, 7);  // six lines and a clock
    }
}

TEST_F(PrintedNumbers, CloseMarksAreLabelledEverySoManyWithTheEndsAlwaysLabelled)
{
    // Where every number cannot print at body height, every 2nd, 5th or 10th
    // mark has one, and the neighbouring numbers stay clearly apart: around
    // the middle between two labelled marks a fifth of their gap holds no ink.
    const struct {
        double start, end, step;
        int every;
    } cases[] = {{0, 10, 1, 1}, {0, 20, 1, 2}, {0, 40, 1, 5}, {0, 25, 1, 2}, {-6, 6, 1, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.start) + " to " + std::to_string(c.end));
        const QString file = drawings::number_line_png(c.start, c.end, c.step, QStringLiteral("all"));
        EXPECT_EQ(file.contains(QStringLiteral("-every%1-").arg(c.every)), c.every > 1) << file.toStdString();
        const QImage line(file);
        ASSERT_FALSE(line.isNull());
        const int marks = static_cast<int>(std::lround((c.end - c.start) / c.step));
        const double gap = 1140.0 / marks;
        // The marks with a number: every c.every-th, the last in place of one too close to it.
        std::vector<int> labelled;
        for (int i = 0; i <= marks; ++i)
            if (i == 0 || i == marks || (i % c.every == 0 && marks - i >= c.every)) labelled.push_back(i);
        const int below = 20 + 63 + 14;
        for (std::size_t k = 0; k < labelled.size(); ++k) {
            const double x = 30 + gap * labelled[k];
            EXPECT_TRUE(ink_rows(line, QRect(int(x - 12), below, 25, line.height() - below)).has_value())
                << "no number at mark " << labelled[k];
            if (k + 1 == labelled.size()) continue;
            const double middle = 30 + gap * (labelled[k] + labelled[k + 1]) / 2.0;
            const double span = gap * (labelled[k + 1] - labelled[k]);
            EXPECT_FALSE(ink_rows(line, QRect(int(std::ceil(middle - span / 10)), below, int(span / 5), line.height() - below))
                             .has_value())
                << "numbers at marks " << labelled[k] << " and " << labelled[k + 1] << " run together";
        }
        // Nothing cut off at the foot.
        EXPECT_FALSE(ink_rows(line, QRect(0, line.height() - 1, line.width(), 1)).has_value());
    }
}

TEST_F(PrintedNumbers, PicturesLabelledForAChildNumberTheirBoxesAsHighAsBodyText)
{
    const paper::LoadedPaper loaded = ilvor::testing::all_types_paper();
    const paper::Question& q = loaded.paper.question(QStringLiteral("label_picture"));
    const double body = body_digits_mm();
    for (const QString& html : {layouts::question_paper_html(loaded.paper),
                                layouts::result_html(loaded.paper, QStringLiteral("Asha"), {}, 0, 1)}) {
        const auto document = printer::document(html);
        printer::paginate(*document, printer_);
        int boxes = 0;
        for (const Printed& d : drawings_in(*document)) {
            if (!QFileInfo(d.file).fileName().startsWith(QStringLiteral("labels-"))) continue;
            const double w = d.image.width(), h = d.image.height();
            for (const paper::LabelPoint& point : q.points) {
                // The number stands at the left of its box: between the frame's
                // top and bottom lines, which run across the whole strip.
                const int left = int(point.x * w - 75 + 4);
                const auto framed_row = [&](int y) {
                    int dark = 0;
                    for (int x = left; x < left + 40; ++x) dark += qGray(d.image.pixel(x, y)) < 128;
                    return dark >= 30;
                };
                int top = int(point.y * h), bottom = int(point.y * h);
                while (top > 0 && !framed_row(top)) --top;
                while (bottom < h - 1 && !framed_row(bottom)) ++bottom;
                const auto rows = ink_rows(d.image, QRect(left, top + 3, 40, bottom - top - 5));
                ASSERT_TRUE(rows.has_value());
                EXPECT_GE((rows->second - rows->first + 1) * d.mm_per_pixel, body);
                ++boxes;
            }
        }
        EXPECT_EQ(boxes, static_cast<int>(q.points.size()));
    }
}

TEST_F(PrintedNumbers, EveryNumberOfEveryLineAPaperMayHoldPrintsWholeInsideThePicture)
{
    QTemporaryDir folder;
    const paper::LoadedPaper loaded =
        paper::load_paper(ilvor::testing::write_paper_file(folder.path(), ilvor::testing::line_ranges_paper()));
    const auto document = printer::document(layouts::question_paper_html(loaded.paper));
    printer::paginate(*document, printer_);
    const std::vector<Printed> lines = drawings_in(*document);
    ASSERT_EQ(lines.size(), std::size(ilvor::testing::LINE_RANGES));
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const ilvor::testing::LineRange& range = ilvor::testing::LINE_RANGES[i];
        SCOPED_TRACE(QFileInfo(lines[i].file).fileName().toStdString());
        const QImage& line = lines[i].image;
        const int below = 20 + 63 + 14;  // the numbers' strip, under the ticks
        const int height = line.height() - below;
        // A number cut by the picture's side leaves its ink on the side's column.
        EXPECT_FALSE(ink_rows(line, QRect(0, below, 1, height)).has_value()) << "a number cut at the left";
        EXPECT_FALSE(ink_rows(line, QRect(line.width() - 1, below, 1, height)).has_value()) << "a number cut at the right";
        // The first mark and the last mark on the line have their numbers.
        const std::vector<double> marks = drawings::line_values(range.start, range.end, range.step);
        const QRectF rect(0, 20, 1200, 140);
        double last = drawings::line_x(rect, range.start, range.end, marks.front());
        for (const double v : marks)
            if (const double x = drawings::line_x(rect, range.start, range.end, v); x <= line.width()) last = x;
        for (const double x : {30.0, last})
            EXPECT_TRUE(ink_rows(line, QRect(int(x) - 12, below, 25, height)).has_value()) << "no number at x " << x;
    }
}

// Numbers printed larger than the text never cost a line a number it has at
// the text's size: the ends of these lines stand apart from 0 at that size
// (-5 five marks from 0 would touch it at 48 pixels) and keep theirs.
TEST_F(PrintedNumbers, LargerNumbersKeepTheEndsTheLineHasAtTheTextsSize)
{
    const QRectF rect(0, 20, 1200, 140);
    const int below = 20 + 63 + 14;
    const ilvor::testing::LineRange ranges[] = {
        {-5, 95, 1, "all"}, {-50, 50, 10, "all"}, {-100, 100, 5, "all"}, {-25, 0, 1, "all"}};
    for (const ilvor::testing::LineRange& range : ranges) {
        const QString file = drawings::number_line_png(range.start, range.end, range.step, QString::fromLatin1(range.labels));
        SCOPED_TRACE(QFileInfo(file).fileName().toStdString());
        const QImage line(file);
        ASSERT_FALSE(line.isNull());
        for (const double end : {range.start, range.end}) {
            const int x = int(std::lround(drawings::line_x(rect, range.start, range.end, end)));
            EXPECT_TRUE(ink_rows(line, QRect(x - 3, below, 7, line.height() - below)).has_value())
                << "no number at the end " << end;
        }
    }
}

TEST_F(PrintedNumbers, ZeroOnAPrintedLineAlwaysHasItsNumberAndEveryNumberStaysInside)
{
    const QRectF rect(0, 20, 1200, 140);
    const int below = 20 + 63 + 14;  // the numbers' strip, under the ticks
    for (const ilvor::testing::LineRange& range : ilvor::testing::ZERO_LINE_RANGES) {
        const QString file = drawings::number_line_png(range.start, range.end, range.step, QString::fromLatin1(range.labels));
        SCOPED_TRACE(QFileInfo(file).fileName().toStdString());
        const QImage line(file);
        ASSERT_FALSE(line.isNull());
        const int height = line.height() - below;
        const int x = int(std::lround(ilvor::testing::anchor_x(rect, range)));
        EXPECT_TRUE(ink_rows(line, QRect(x - 3, below, 7, height)).has_value()) << "no number at x " << x;
        EXPECT_FALSE(ink_rows(line, QRect(0, below, 1, height)).has_value()) << "a number cut at the left";
        EXPECT_FALSE(ink_rows(line, QRect(line.width() - 1, below, 1, height)).has_value()) << "a number cut at the right";
    }
}

// Every number of an answer, a right answer, the marks, the scores and the
// total prints with every digit it holds, as the paper gives it and as its
// marks add up: 12345.75, never 12345.8; 1000000.5, never 1e+06.
TEST_F(PrintedNumbers, EveryNumberOfTheAnswerKeyAndTheResultSheetPrintsWhole)
{
    const paper::LoadedPaper loaded = paper::load_paper(QStringLiteral(ILVOR_FIXTURES_DIR "/whole_numbers.json"));
    std::map<QString, storage::StoredAnswer> responses;
    const auto answer = [](const char* text, double score) {
        storage::StoredAnswer record;
        record.response = text;
        record.score = score;
        return record;
    };
    responses["load"] = answer("12345.75", 12345.75);
    responses["line"] = answer("1000000.5", 0.1);
    responses["why"] = answer("It is made of iron.", 0.2);
    double score = 0, max_score = 0;  // added up question by question, as a test is marked
    for (const paper::Question& q : loaded.paper.questions()) {
        score += *responses.at(q.id).score;
        max_score += q.marks;
    }
    const QString right_load = QStringLiteral("12345.75 / 1000000.5 / -2500000.5 / 0.00001 kg");
    const struct {
        const char* what;
        QString html;
        QStringList numbers;
    } documents[] = {
        {"answer key",
         layouts::question_paper_html(loaded.paper, std::nullopt, &loaded.key),
         {QStringLiteral("12346.05"), QStringLiteral("[12345.75 marks]"), QStringLiteral("[0.1 marks]"),
          QStringLiteral("[0.2 marks]"), right_load, QStringLiteral("1000000.5"), QStringLiteral("Names the iron (0.2)"),
          QStringLiteral("10000000000000000 (0) 2")}},
        {"result sheet",
         layouts::result_html(loaded.paper, QStringLiteral("Asha"), responses, score, max_score,
                              QStringLiteral("2026-03-02T09:00:00+00:00"), &loaded.key),
         {QStringLiteral("12346.05 / 12346.05"), QStringLiteral("12345.75 kg"), right_load,
          QStringLiteral("12345.75 / 12345.75"), QStringLiteral("0.1 / 0.1"), QStringLiteral("0.2 / 0.2"),
          QStringLiteral("1000000.5")}},
    };
    // A number in exponent form, one cut to six significant digits, or a whole
    // number with a point.
    const QRegularExpression cut(QStringLiteral(R"(\de[+-]\d|12345\.8\b|12346\.1\b|12346\b(?!\.)|\b\d+\.0\b)"));
    QTemporaryDir folder;
    for (const auto& d : documents) {
        SCOPED_TRACE(d.what);
        const QString laid_out = printer::document(d.html)->toPlainText().simplified();
        const QString pdf = folder.filePath(QStringLiteral("document.pdf"));
        printer::save_pdf(d.html, pdf);
        const std::optional<QString> printed = ilvor::testing::pdf_text(pdf);
        for (const std::optional<QString>& text : {std::optional<QString>(laid_out), printed}) {
            if (!text) continue;  // without poppler the laid-out document is the check
            const QString flat = text->simplified();
            for (const QString& number : d.numbers) EXPECT_TRUE(flat.contains(number)) << number.toStdString() << " in\n" << flat.toStdString();
            const QRegularExpressionMatch found = cut.match(flat);
            EXPECT_FALSE(found.hasMatch()) << found.captured().toStdString() << " in\n" << flat.toStdString();
        }
    }
}
