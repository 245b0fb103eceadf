// A word wider than the column it prints in, wherever a document prints a
// text of a paper, an answer or a name: broken into pieces as even as its
// letters allow, never with a few letters alone on a line (Qt would break it
// at the last letter that fits). Each document is printed to PDF and read back.
#include "core/base/unicode.h"
#include "core/papers/paper.h"
#include "printing/layouts.h"
#include "printing/printer.h"
#include "support/paper_file.h"
#include "printed_pdf.h"
#include "test_layouts_support.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

using namespace ilvor;
using ilvor::json::Json;

namespace {

// The lines a word is printed on, each with the letters of the word it holds.
using Pieces = QStringList;

// Every printing of word in the text of a PDF, as its pieces line by line.
// White space and zero-width spaces inside the word are passed over (the
// tool may read a break in a word as either), so the letters are matched in
// order across the lines, in either case (a subject's name is capitalised).
std::vector<Pieces> printings(const QString& text, const QString& word)
{
    QString letters;
    std::vector<int> line_of;
    int line = 0;
    for (const QChar c : text) {
        if (c == QLatin1Char('\n')) ++line;
        if (c.isSpace() || c == QChar(0x200B)) continue;
        letters += c;
        line_of.push_back(line);
    }
    std::vector<Pieces> out;
    for (qsizetype at = letters.indexOf(word, 0, Qt::CaseInsensitive); at >= 0;
         at = letters.indexOf(word, at + word.size(), Qt::CaseInsensitive)) {
        Pieces pieces;
        for (qsizetype i = at; i < at + word.size(); ++i) {
            if (i == at || line_of[static_cast<std::size_t>(i)] != line_of[static_cast<std::size_t>(i - 1)])
                pieces << QString();
            pieces.back() += letters.at(i);
        }
        out.push_back(pieces);
    }
    return out;
}

// A paper whose every text a document prints of it holds word: the title,
// curriculum and subject, the instructions, a section's title, prompts (one
// with a gap to write in), a written answer's model answer, marking point and
// note, an explanation, an option, a unit, an entry of a list and an item to
// sort.
paper::LoadedPaper paper_of(const QString& folder, const QString& word)
{
    const QString document = QStringLiteral(R"({"schema_version": 1, "paper_id": "long", "title": "The LONG",
        "curriculum": "LONG", "grade": 3, "subject": "LONG", "total_marks": 6, "instructions": "Read the LONG.",
        "sections": [{"id": "A", "title": "The LONG", "questions": [
        {"id": "written", "type": "short_answer", "marks": 1, "prompt": "What is a LONG?\nSay why.",
         "rubric": {"model_answer": "A LONG is long.", "key_points": [{"text": "Names the LONG", "points": 1}],
                    "notes_for_grader": "Accept LONG."},
         "explanation": "Because LONG."},
        {"id": "gap", "type": "fill_blank", "marks": 1, "prompt": "The LONG ___ sat.", "answer": {"accepted": ["cat"]}},
        {"id": "choice", "type": "mcq", "marks": 1, "prompt": "Which?",
         "options": [{"id": "a", "text": "LONG"}, {"id": "b", "text": "sun"}], "answer": {"correct_option_ids": ["a"]}},
        {"id": "count", "type": "numeric", "marks": 1, "prompt": "How many?", "unit": "LONG", "answer": {"value": 8}},
        {"id": "pairs", "type": "match", "marks": 1, "prompt": "Match them.",
         "left": [{"id": "l1", "text": "LONG"}, {"id": "l2", "text": "sun"}],
         "right": [{"id": "r1", "text": "day"}, {"id": "r2", "text": "sky"}],
         "answer": {"pairs": {"l1": "r1", "l2": "r2"}}},
        {"id": "sort", "type": "sort_groups", "marks": 1, "prompt": "Sort them.",
         "groups": [{"id": "g1", "text": "Here"}, {"id": "g2", "text": "There"}],
         "items": [{"id": "i1", "text": "LONG"}, {"id": "i2", "text": "sun"}],
         "answer": {"groups": {"i1": "g1", "i2": "g2"}}}]}]})")
                                 .replace(QStringLiteral("LONG"), word);
    return paper::load_paper(ilvor::testing::write_paper_file(folder, Json::parse(document.toStdString())));
}

// How a text printed on one line reads back from a PDF, without its white
// space: poppler reads a letter that the printed face joins with others
// (some Devanagari conjuncts) as what the face says it shows, not as typed.
QString read_back(const QString& text, const QString& folder)
{
    const QString pdf = folder + QStringLiteral("/line.pdf");
    // (Between brackets, apart from the page's number.)
    printer::save_pdf(layouts::detail::page(QStringLiteral("<p>[") + layouts::detail::escape(text) + QStringLiteral("]</p>")), pdf);
    QString out = ilvor::testing::pdf_text(pdf).value_or(QString());
    out.remove(QRegularExpression(QStringLiteral("[\\s\\x{200B}]")));
    const qsizetype start = out.indexOf(QLatin1Char('[')) + 1;
    return out.mid(start, out.indexOf(QLatin1Char(']')) - start);
}

using LongWords = ilvor::testing::PrintedDocumentTest;

}  // namespace

TEST_F(LongWords, AWordWiderThanItsColumnPrintsInEvenPiecesInEveryDocument)
{
    // Each word some times over: wider than any column, at any size.
    const std::pair<QString, int> words[] = {
        {QStringLiteral("counterrevolutionaries"), 6},
        {QStringLiteral("अंतरराष्ट्रीयकरण"), 12},
    };
    for (const auto& [part, times] : words) {
        const QString word = part.repeated(times);
        SCOPED_TRACE(word.toStdString());
        QTemporaryDir folder;
        const QString printed_word = read_back(part, folder.path()).repeated(times);
        const paper::LoadedPaper loaded = paper_of(folder.path(), word);
        const paper::Paper& paper = loaded.paper;
        std::map<QString, storage::StoredAnswer> answers;
        for (const paper::Question& q : paper.questions()) {
            storage::StoredAnswer record;
            record.response = Json((QStringLiteral("My ") + word).toStdString());
            record.score = 0.0;
            record.feedback = QStringLiteral("See the ") + word + QStringLiteral(".");
            answers[q.id] = record;
        }
        insights::Insights info;
        info.tests = 1;
        info.subjects.push_back(insights::Area{QStringLiteral("s"), word, QStringLiteral("subject"), 4, 4, 4, 4});
        rewards::Badge badge;
        badge.name = word;
        badge.earned = true;
        const struct {
            const char* what;
            QString html;
            int printings;  // how many times the document prints the word, at least
        } documents[] = {
            // The curriculum, the subject, the name, the title, the
            // instructions, the section, two prompts, the option, the unit,
            // the item to sort. (A match column's entry reads back around its dot.)
            {"blank paper", layouts::question_paper_html(paper, word), 11},
            // Those but the name; the answers to the written question, to the
            // choice, to the numbers and to the match, the marking point and note.
            {"answer key", layouts::question_paper_html(paper, std::nullopt, &loaded.key), 15},
            // The curriculum, the subject, the name, the title, two prompts,
            // the option, the unit, the match's entry; each answer and note,
            // the correct answers but the gap's, and the explanation.
            {"result sheet", layouts::result_html(paper, word, answers, 0, 6, QStringLiteral("2026-03-06"), &loaded.key), 24},
            // The name, the subject among the strengths, the badge.
            {"progress report", layouts::progress_report_html(word, 3, info, {}, {badge}), 3},
        };
        for (const auto& d : documents) {
            SCOPED_TRACE(d.what);
            const QString pdf = folder.filePath(QStringLiteral("document.pdf"));
            printer::save_pdf(d.html, pdf);
            const std::optional<QString> text = ilvor::testing::pdf_text(pdf);
            ASSERT_TRUE(text.has_value());
            const std::vector<Pieces> found = printings(*text, printed_word);
            EXPECT_GE(found.size(), static_cast<std::size_t>(d.printings)) << text->toStdString();
            for (const Pieces& pieces : found) {
                const std::string shown = pieces.join(QStringLiteral(" / ")).toStdString();
                // Wider than any column of a document: never on one line.
                EXPECT_GE(pieces.size(), 2) << shown;
                qsizetype fewest = printed_word.size(), most = 0;
                for (const QString& piece : pieces) {
                    const qsizetype letters = unicode::spelling_letters(piece).size();
                    fewest = std::min(fewest, letters);
                    most = std::max(most, letters);
                }
                EXPECT_GE(fewest, 0.6 * static_cast<double>(most)) << "pieces far from even: " << shown;
            }
        }
    }
}
