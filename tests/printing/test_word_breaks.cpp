// A printed line breaks only between words. Qt's rich text cuts a word where
// a table gives its cell less room than the word needs, so every document is
// laid out on the printer's page and each of its lines is read back.
#include "core/base/unicode.h"
#include "core/marking/grading.h"
#include "printing/layouts.h"
#include "printing/printer.h"
#include "support/paper_file.h"
#include "laid_out_words.h"
#include "test_layouts_support.h"

#include <QAbstractTextDocumentLayout>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QPrinter>
#include <QTextBlock>
#include <QTextBoundaryFinder>
#include <QTextDocument>
#include <QTextLayout>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

using namespace ilvor;
using ilvor::json::Json;
using ilvor::testing::words_cut;

namespace {

// The document of html laid out in pages as the printer lays it out.
std::unique_ptr<QTextDocument> printed(const QString& html, QPrinter& printer)
{
    // The layout is made against the printer as it stands at this call, so a test that wants
    // another page must set it on the printer first. The returned document keeps its layout, which
    // the helpers below read back line by line.
    std::unique_ptr<QTextDocument> document = printer::document(html);
    printer::paginate(*document, printer);
    return document;
}

// The places where a line of the laid-out document starts right after a
// hyphen inside a word, as "end of the line / start of the next".
QStringList hyphen_breaks(const QTextDocument& document)
{
    QStringList out;
    // QTextDocument chains the blocks inside table cells together with the rest, so this one walk
    // reaches the text of cells too.
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        const QTextLayout* layout = block.layout();
        const QString text = block.text();
        // Counting starts at the second line, since the first line of a block follows no break
        // within it. A block without a layout is passed over by the same condition.
        for (int i = 1; layout && i < layout->lineCount(); ++i) {
            // textStart() is an index into the block's text, so the character at start - 1 is the
            // last one of the line before.
            const int start = layout->lineAt(i).textStart();
            // The test start > 1 keeps start - 2 inside the text. For "well-known" broken after
            // its hyphen, start is 5, the hyphen is at 4 and the letter "l" at 3, so "well- /
            // known" is reported. A dash standing after a space has no letter before it and is
            // left out. U+2011 is the non-breaking hyphen.
            if (start > 1 && (text.at(start - 1) == QLatin1Char('-') || text.at(start - 1) == QChar(0x2011)) &&
                text.at(start - 2).isLetter())
                out << text.mid(std::max(0, start - 24), std::min(start, 24)) + " / " + text.mid(start, 24);
        }
    }
    return out;
}

// The options of choice cells ("○ (a) ...") laid out on more than one line
// whose lines do not all start at one x.
QStringList ragged_options(const QTextDocument& document)
{
    QStringList out;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        const QTextLayout* layout = block.layout();
        // The prefix is matched with its no-break space, so a change in how an option's label is
        // written would make this helper find no options and return an empty list. Options on one
        // line have nothing to compare.
        if (!layout || layout->lineCount() < 2 || !block.text().startsWith(QStringLiteral("\u25CB\u00A0("))) continue;
        // Each further line is measured against the first, with one unit allowed for rounding. An
        // option is listed once for each line that strays, so it can appear several times in a
        // failure.
        for (int i = 1; i < layout->lineCount(); ++i)
            if (std::abs(layout->lineAt(i).naturalTextRect().left() - layout->lineAt(0).naturalTextRect().left()) > 1)
                out << block.text().left(40);
    }
    return out;
}

// A child's answer to every question: the right one where the key names it,
// else the long words themselves; every second one marked wrong with a note.
std::map<QString, storage::StoredAnswer> answers_to(const paper::LoadedPaper& loaded)
{
    std::map<QString, storage::StoredAnswer> out;
    int i = 0;
    for (const paper::Question& q : loaded.paper.questions()) {
        const Json& key = loaded.key.at(q.id);
        storage::StoredAnswer record;
        // A plain string is the fallback for questions whose key has none of the fields below.
        // Where a key has one, its value replaces the string; were there several, the last in the
        // list would win.
        record.response = Json("प्रधानाध्यापिका अंतरराष्ट्रीयकरण internationalisation");
        for (const char* field : {"correct_option_ids", "pairs", "order", "groups", "labels"})
            if (key.is_object() && key.contains(field)) record.response = key[field];
        // For these two types the response is a list of tile ids, taken in the order the question
        // holds its tiles. This comes after the key's fields, so it overrides whatever they set.
        if (q.type == QLatin1String("make_sentence") || q.type == QLatin1String("spell_word")) {
            record.response = Json::array();
            for (const paper::Choice& tile : q.tiles) record.response.push_back(tile.id.toStdString());
        }
        record.score = i++ % 2 ? 0.0 : q.marks;
        if (i % 2) record.feedback = QStringLiteral("अंतरराष्ट्रीयकरण पर प्रधानाध्यापिका से बात करो: incomprehensibilities");
        out[q.id] = record;
    }
    return out;
}

using WordBreaks = ilvor::testing::PrintedDocumentTest;

}  // namespace

// Each fixture paper is rendered as four documents, and each document must pass two checks that
// hold each other in place: no word is cut, and the layout has not grown wider than the page to
// achieve that.
TEST_F(WordBreaks, EveryDocumentOfAPaperOfEveryTypeBreaksOnlyBetweenWords)
{
    // Long words, and short options with pictures and without side by side.
    for (const char* file : {"long_words.json", "all_types.json"}) {
        SCOPED_TRACE(file);
        const paper::LoadedPaper loaded = paper::load_paper(QStringLiteral(ILVOR_FIXTURES_DIR "/") + QLatin1String(file));
        const paper::Paper& paper = loaded.paper;
        // A type added to QUESTION_TYPES fails here until both fixture papers have a question
        // more, so a new kind of question cannot be left out of the layout checks unnoticed. Being
        // an ASSERT, it ends the test before anything is rendered.
        ASSERT_EQ(paper.questions().size(), paper::QUESTION_TYPES.size());  // one question of every kind
        const auto answers = answers_to(loaded);
        // All four are built from the same loaded paper, so they differ just in what is added to
        // it: a name, the key, the answers, or the answers with the key.
        const std::pair<const char*, QString> documents[] = {
            {"blank paper", layouts::question_paper_html(paper, QStringLiteral("प्रधानाध्यापिका"))},
            {"answer key", layouts::question_paper_html(paper, std::nullopt, &loaded.key)},
            {"result sheet", layouts::result_html(paper, QStringLiteral("प्रधानाध्यापिका"), answers, 13, paper.total_marks,
                                                  QStringLiteral("2026-03-06"))},
            {"result sheet with the key", layouts::result_html(paper, QStringLiteral("Asha"), answers, 13,
                                                               paper.total_marks, QStringLiteral("2026-03-06"), &loaded.key)},
        };
        for (const auto& [what, html] : documents) {
            SCOPED_TRACE(what);
            const auto document = printed(html, printer_);
            // The cut words are joined and compared with an empty string, not merely counted, so
            // that a failure prints the words themselves.
            EXPECT_EQ(words_cut(*document).join(QStringLiteral("\n")).toStdString(), "");
            // Nothing runs past the text column to keep a word whole.
            EXPECT_LE(document->documentLayout()->documentSize().width(), document->pageSize().width() + 1);
        }
    }
}

TEST_F(WordBreaks, AProgressReportWithLongNamesBreaksOnlyBetweenWords)
{
    insights::Insights info;
    info.tests = 12;
    // The names go through fromUtf8 because some are in Devanagari; the groups are plain ASCII.
    // The same text serves as both of the first two fields, and the numbers are equal for all
    // areas, so the names alone make the rows differ.
    const auto area = [](const char* name, const char* group) {
        return insights::Area{QString::fromUtf8(name), QString::fromUtf8(name), QString::fromLatin1(group), 40, 20, 30, 40};
    };
    for (const char* name : {"अंतरराष्ट्रीयकरण", "Internationalisation", "प्रधानाध्यापिका"}) {
        info.subjects.push_back(area(name, "subject"));
        info.kinds.push_back(area(name, "kind"));
    }
    // (The last wider than any column a name may have.)
    for (const char* name : {"अंतरराष्ट्रीयकरण और प्रधानाध्यापिका", "Counterrevolutionaries", "Incomprehensibilities",
                             "प्रधानाध्यापिका", "Extraordinarily", "Photosynthesising",
                             "Pneumonoultramicroscopicsilicovolcanoconiosissupercalifragilistic"})
        info.topics.push_back(area(name, "topic"));
    // Twelve attempts, to agree with info.tests above. They are identical, since the title's long
    // words are what is under test, and the loop fills them in place.
    std::vector<storage::Attempt> attempts(12);
    for (storage::Attempt& a : attempts) {
        a.paper_title = QStringLiteral("अंतरराष्ट्रीयकरण प्रधानाध्यापिका internationalisation counterrevolutionaries "
                                       "Pneumonoultramicroscopicsilicovolcanoconiosissupercalifragilisticexpialidocious");
        a.score = 3;
        a.max_score = 4;
        a.submitted_at = QStringLiteral("2026-03-06T10:00:00+00:00");
    }
    rewards::Badge badge;
    badge.name = QStringLiteral("अंतरराष्ट्रीयकरण");
    badge.earned = true;
    const auto document =
        printed(layouts::progress_report_html(QStringLiteral("प्रधानाध्यापिका"), 1, info, attempts, {badge}), printer_);
    EXPECT_EQ(words_cut(*document).join(QStringLiteral("\n")).toStdString(), "");
}

namespace {

// Entries and options much longer than a column, beside short ones.
paper::LoadedPaper long_entries_paper(const QString& folder)
{
    // QFile::copy makes no directories, so the folder has to be there first; mkpath also succeeds
    // when it already exists, which is why repeating it for each picture does no harm. The names
    // must match the "image" paths in the JSON below.
    for (const char* picture : {"cat.png", "dog.png", "fish.png"}) {
        QDir().mkpath(folder + QStringLiteral("/assets"));
        QFile::copy(QStringLiteral(ILVOR_FIXTURES_DIR "/assets/") + picture, folder + QStringLiteral("/assets/") + picture);
    }
    // This text is spliced into raw JSON below, so it must not contain a double quote or a
    // backslash.
    const std::string sentence = "the one animal of all of these that lives in the sea and swims all day long with its fins";
    // The raw literal is interrupted twice to insert the sentence: the JSON quote that opens the
    // text ends one literal and the quote that closes it begins the next. The three questions
    // carry one mark each, which makes up the total of 3.
    const Json document = Json::parse(R"({"schema_version": 1, "paper_id": "long", "title": "Long entries",
        "curriculum": "CBSE", "grade": 3, "subject": "science", "total_marks": 3, "sections": [{"id": "A", "questions": [
        {"id": "match", "type": "match", "marks": 1, "prompt": "Match them.",
         "left": [{"id": "l1", "text": "electroencephalograph"}, {"id": "l2", "text": "sun"},
                  {"id": "l3", "text": "a very long entry of many short words that runs on across the column and on again"}],
         "right": [{"id": "r1", "text": "electroencephalograph"}, {"id": "r2", "text": "day"}, {"id": "r3", "text": "long"}],
         "answer": {"pairs": {"l1": "r1", "l2": "r2", "l3": "r3"}}},
        {"id": "odd", "type": "odd_one_out", "marks": 1, "prompt": "Which one does not belong?",
         "options": [{"id": "a", "text": "cat"}, {"id": "b", "text": "dog"}, {"id": "c", "text": ")" + sentence + R"("}],
         "answer": {"correct_option_ids": ["c"]}},
        {"id": "pictures", "type": "picture_choice", "marks": 1, "prompt": "Which one swims?",
         "options": [{"id": "a", "text": "cat", "image": "assets/cat.png"}, {"id": "b", "text": "dog", "image": "assets/dog.png"},
                     {"id": "c", "text": ")" + sentence + R"(", "image": "assets/fish.png"}],
         "answer": {"correct_option_ids": ["c"]}}]}]})");
    return paper::load_paper(ilvor::testing::write_paper_file(folder, document));
}

}  // namespace

// The same paper is printed blank and with its key. Besides whole words and a page that is not
// overrun, wrapped options must keep their further lines under the first.
TEST_F(WordBreaks, LongEntriesKeepTheirWordsWholeAndTheirLinesInOneColumn)
{
    // The directory is deleted when this object goes out of scope, so it is declared first and
    // outlives the paper and the documents made from its files.
    QTemporaryDir folder;
    const paper::LoadedPaper loaded = long_entries_paper(folder.path());
    // The cast gives both items of the braced list one type, which a bare nullptr would not; a
    // null key stands for the blank paper.
    for (const paper::AnswerKey* key : {static_cast<const paper::AnswerKey*>(nullptr), &loaded.key}) {
        SCOPED_TRACE(key ? "answer key" : "blank paper");
        const auto document = printed(layouts::question_paper_html(loaded.paper, std::nullopt, key), printer_);
        EXPECT_EQ(words_cut(*document).join(QStringLiteral("\n")).toStdString(), "");
        // This can find something only because the odd_one_out and picture_choice options contain
        // the long sentence; the short ones take a single line and are skipped by ragged_options.
        EXPECT_EQ(ragged_options(*document).join(QStringLiteral("\n")).toStdString(), "");
        EXPECT_LE(document->documentLayout()->documentSize().width(), document->pageSize().width() + 1);
    }
}

TEST_F(WordBreaks, AReportListBreaksANameOnlyBetweenItsWords)
{
    // Many answers make the counts wide, and a long name narrows the names' column.
    insights::Insights info;
    info.tests = 12;
    // One row per question type, so the names printed by the application itself are the ones
    // tested, and a type added to TYPE_NAMES is covered without a change here.
    for (const auto& [type, name] : paper::TYPE_NAMES)
        info.kinds.push_back(insights::Area{type, name, QStringLiteral("kind"), 12345, 12000, 12200, 12300});
    info.subjects.push_back(insights::Area{QStringLiteral("mathematics"), QStringLiteral("Mathematics"),
                                           QStringLiteral("subject"), 12345, 12000, 12200, 12300});
    const auto document = printed(layouts::progress_report_html(QStringLiteral("Asha"), 3, info, {}, {}), printer_);
    // Unicode's line breaking rules permit a break after a hyphen inside a word, so such breaks
    // are looked for by themselves as well as through words_cut.
    EXPECT_EQ(hyphen_breaks(*document).join(QStringLiteral("\n")).toStdString(), "");
    EXPECT_EQ(words_cut(*document).join(QStringLiteral("\n")).toStdString(), "");
}

namespace {

// A paper of one match question with these entries.
paper::LoadedPaper match_paper(const QString& folder, const std::vector<const char*>& left,
                               const std::vector<const char*>& right)
{
    Json question = Json::parse(R"({"id": "match", "type": "match", "marks": 1, "prompt": "Match them.",
                                    "left": [], "right": [], "answer": {"pairs": {}}})");
    // The loop runs to the longer side, and each side is filled as far as it goes. Entries are
    // paired by position: with three on the left and two on the right, l0 goes with r0, l1 with
    // r1, and l2 gets no pair.
    for (std::size_t i = 0; i < std::max(left.size(), right.size()); ++i) {
        const std::string l = "l" + std::to_string(i), r = "r" + std::to_string(i);
        if (i < left.size()) question["left"].push_back({{"id", l}, {"text", left[i]}});
        if (i < right.size()) question["right"].push_back({{"id", r}, {"text", right[i]}});
        if (i < left.size() && i < right.size()) question["answer"]["pairs"][l] = r;
    }
    Json document = Json::parse(R"({"schema_version": 1, "paper_id": "match", "title": "Match", "curriculum": "CBSE",
                                    "grade": 3, "subject": "english", "total_marks": 1,
                                    "sections": [{"id": "A", "questions": []}]})");
    // The question is copied into the document here, so its entries and pairs must be complete by
    // this point.
    document["sections"][0]["questions"].push_back(question);
    return paper::load_paper(ilvor::testing::write_paper_file(folder, document));
}

// The lines an entry of the laid-out document is printed on, as their texts
// and widths; none when no block holds the entry.
struct EntryLines {
    QStringList texts;
    std::vector<double> widths;
};
EntryLines entry_lines(const QTextDocument& document, const QString& entry)
{
    // The first block whose whole text is the entry is taken. An entry sharing its block with a
    // label or other words would not be found; printed_pieces below searches within a block
    // instead.
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        if (QString(block.text()).remove(QChar(0x200B)) != entry) continue;
        EntryLines out;
        const QTextLayout* layout = block.layout();
        for (int i = 0; i < layout->lineCount(); ++i) {
            const QTextLine line = layout->lineAt(i);
            // The line's start and length count the zero-width spaces, so the text is cut out
            // first and cleaned afterwards. Trimming drops the space a wrapped line keeps at its
            // end.
            out.texts << block.text().mid(line.textStart(), line.textLength()).remove(QChar(0x200B)).trimmed();
            // The natural width is that of the text itself, not of the room the line was given, so
            // pieces of one word can be compared for evenness.
            out.widths.push_back(line.naturalTextWidth());
        }
        return out;
    }
    return {};
}

}  // namespace

// Each case is printed on two pages. Words listed as whole must stand complete on some line, while
// words too wide for their column must be split into pieces of similar width, with no scrap of a
// few letters left over.
TEST_F(WordBreaks, AMatchColumnKeepsWordsThatFitWholeBesideAVeryLongWordAndBreaksThatOneEvenly)
{
    const char* const longest = "Pneumonoultramicroscopicsilicovolcanoconiosis";
    // An entry of two words is listed in whole as its separate words, because a break between them
    // is allowed. Every word in broken is also an entry of one side, which the checks below rely
    // on.
    const struct {
        const char* what;
        std::vector<const char*> left;
        std::vector<const char*> right;
        std::vector<const char*> whole;   // words that fit their column
        std::vector<const char*> broken;  // one-word entries wider than their column
    } cases[] = {
        {"a very long word on the right",
         {"uncharacteristically", "internationalisation", "पर्यावरण संरक्षण"},
         {longest, "day", "sun"},
         {"uncharacteristically", "internationalisation", "पर्यावरण", "संरक्षण", "day", "sun"},
         {longest}},
        {"a very long word on the left",
         {"sun", longest, "sea"},
         {"internationalisation", "uncharacteristically", "पर्यावरण संरक्षण"},
         {"uncharacteristically", "internationalisation", "पर्यावरण", "संरक्षण", "sun", "sea"},
         {longest}},
        {"two long words, each wider than half the room",
         {"counterrevolutionariescounterrevolutionaries", "sun"},
         {"incomprehensibilitiesincomprehensibilities", "day"},
         {"sun", "day"},
         {"counterrevolutionariescounterrevolutionaries", "incomprehensibilitiesincomprehensibilities"}},
    };
    QTemporaryDir folder;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const paper::LoadedPaper loaded = match_paper(folder.path(), c.left, c.right);
        for (const QPageLayout::Orientation orientation : {QPageLayout::Portrait, QPageLayout::Landscape}) {
            SCOPED_TRACE(orientation == QPageLayout::Portrait ? "A4" : "A5 on its side");
            // Set before printed(), which lays out against it. Both pages are 210 mm wide, so with
            // 15 mm margins each leaves 180 mm for text; what differs is the height, 267 mm on A4
            // and 118 mm on A5 lying on its side.
            printer_.setPageLayout(QPageLayout(QPageSize(orientation == QPageLayout::Portrait ? QPageSize::A4 : QPageSize::A5),
                                               orientation, QMarginsF(15, 15, 15, 15), QPageLayout::Millimeter));
            const auto document = printed(layouts::question_paper_html(loaded.paper), printer_);
            for (const std::vector<const char*>* side : {&c.left, &c.right})
                for (const char* entry : *side) {
                    const EntryLines lines = entry_lines(*document, QString::fromUtf8(entry));
                    // Stops the test if an entry is not found. As the broken words are entries
                    // too, the narrowest and widest line further down are then taken from a list
                    // that is not empty.
                    ASSERT_FALSE(lines.texts.isEmpty()) << entry;
                    for (const char* word : c.whole) {
                        // The list of whole words covers the entire case, so those that are not
                        // part of this entry are passed over. Comparing the parts between spaces
                        // avoids matching a word inside a longer one.
                        if (!QString::fromUtf8(entry).split(QLatin1Char(' ')).contains(QString::fromUtf8(word))) continue;
                        // One line holding the complete word is enough, so the two words of an
                        // entry may stand on different lines.
                        EXPECT_TRUE(std::any_of(lines.texts.begin(), lines.texts.end(), [&](const QString& line) {
                            return line.split(QLatin1Char(' ')).contains(QString::fromUtf8(word));
                        })) << word << " is cut: " << lines.texts.join(QStringLiteral(" / ")).toStdString();
                    }
                }
            for (const char* word : c.broken) {
                const EntryLines lines = entry_lines(*document, QString::fromUtf8(word));
                const std::string pieces = lines.texts.join(QStringLiteral(" / ")).toStdString();
                EXPECT_GE(lines.texts.size(), 2) << pieces;
                for (const QString& piece : lines.texts)
                    EXPECT_GE(unicode::spelling_letters(piece).size(), 3) << "a piece of a few letters alone: " << pieces;
                // Even pieces: none much narrower than the widest.
                const auto [narrowest, widest] = std::minmax_element(lines.widths.begin(), lines.widths.end());
                // Filling each line to the brim would fail here: 45 equal letters in a column with
                // room for 40 would leave 5, a ratio of 0.125, while 23 and 22 give about 0.96.
                EXPECT_GE(*narrowest, 0.75 * *widest) << pieces;
            }
        }
    }
}

namespace {

// The pieces a word is printed in, line by line, in the first block of the
// laid-out document that holds it (the zero-width spaces where it may break
// left out); none when no block holds it.
QStringList printed_pieces(const QTextDocument& document, const QString& word)
{
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        const QString text = block.text();
        QString plain;
        // The word is searched for without the zero-width spaces, but lines are measured with
        // them, so this list leads from the one numbering back to the other.
        std::vector<int> at;  // where each letter of plain stands in text
        for (int i = 0; i < text.size(); ++i)
            if (text.at(i) != QChar(0x200B)) {
                plain += text.at(i);
                at.push_back(i);
            }
        const auto start = plain.indexOf(word);
        if (start < 0) continue;
        // For "a", a zero-width space and "bc", plain is "abc" and at is 0, 2, 3. The word "bc"
        // starts at 1 in plain, so from is 2 and to is 3 + 1 = 4. Taking the last letter's place
        // plus one avoids reading past the list when the word ends the block. The word must not be
        // empty.
        const int from = at[start];
        const int to = at[start + word.size() - 1] + 1;
        QStringList out;
        const QTextLayout* layout = block.layout();
        for (int i = 0; i < layout->lineCount(); ++i) {
            const int line_start = std::max(from, layout->lineAt(i).textStart());
            const int line_end = std::min(to, layout->lineAt(i).textStart() + layout->lineAt(i).textLength());
            if (line_end > line_start) out << text.mid(line_start, line_end - line_start).remove(QChar(0x200B));
        }
        return out;
    }
    return {};
}

}  // namespace

TEST_F(WordBreaks, AWordWiderThanItsCellBreaksIntoEvenPiecesInEveryKindOfCell)
{
    // Wider than the question's column: as a group's name, an item beside its
    // box, an option beside pictures and a tile.
    const std::string longest = "Pneumonoultramicroscopicsilicovolcanoconiosissupercalifragilistic";
    QTemporaryDir folder;
    QDir().mkpath(folder.filePath(QStringLiteral("assets")));
    QFile::copy(QStringLiteral(ILVOR_FIXTURES_DIR "/assets/cat.png"), folder.filePath(QStringLiteral("assets/cat.png")));
    // LONG is a placeholder that must appear nowhere else in this text, as all its occurrences are
    // replaced below.
    Json document = Json::parse(R"({"schema_version": 1, "paper_id": "cells", "title": "Cells", "curriculum": "CBSE",
        "grade": 3, "subject": "english", "total_marks": 4, "sections": [{"id": "A", "questions": [
        {"id": "sort", "type": "sort_groups", "marks": 1, "prompt": "Sort them.",
         "groups": [{"id": "g1", "text": "Land"}, {"id": "g2", "text": "LONG"}],
         "items": [{"id": "s1", "text": "Dog"}, {"id": "s2", "text": "Fish"}],
         "answer": {"groups": {"s1": "g1", "s2": "g2"}}},
        {"id": "order", "type": "ordering", "marks": 1, "prompt": "Order them.",
         "items": [{"id": "i1", "text": "sun"}, {"id": "i2", "text": "LONG"}], "answer": {"order": ["i1", "i2"]}},
        {"id": "odd", "type": "odd_one_out", "marks": 1, "prompt": "Which one does not belong?",
         "options": [{"id": "o1", "text": "Cat", "image": "assets/cat.png"}, {"id": "o2", "text": "LONG"},
                     {"id": "o3", "text": "Cow"}],
         "answer": {"correct_option_ids": ["o2"]}},
        {"id": "tiles", "type": "make_sentence", "marks": 1, "prompt": "Make a sentence.",
         "sentence": "The LONG sat.", "answer": {"accepted": ["The LONG sat."]}}]}]})");
    // Replacing in the dumped text changes the sentence and its accepted answer together, so they
    // still agree. The word is made of plain letters and needs no JSON escaping.
    const QString text = QString::fromStdString(document.dump()).replace(QStringLiteral("LONG"), QString::fromStdString(longest));
    const paper::LoadedPaper loaded = paper::load_paper(
        ilvor::testing::write_paper_file(folder.path(), Json::parse(text.toStdString())));
    for (const paper::Question& q : loaded.paper.questions()) {
        SCOPED_TRACE(q.type.toStdString());
        // Each kind of cell on a paper of its own, so that the word's first block is that cell's.
        paper::Paper one = loaded.paper;
        // The copy is cut down, not loaded.paper, whose questions the loop is still going through.
        one.sections.front().questions = {q};
        const auto doc = printed(layouts::question_paper_html(one), printer_);
        const QStringList pieces = printed_pieces(*doc, QString::fromStdString(longest));
        const std::string shown = pieces.join(QStringLiteral(" / ")).toStdString();
        // An empty list, meaning the word was not found, fails here as well as a word printed in
        // one piece.
        ASSERT_GE(pieces.size(), 2) << shown;
        // The search for the shortest piece starts from the word's full 65 letters, which no piece
        // can exceed, and that for the longest from 0.
        qsizetype fewest = longest.size(), most = 0;
        for (const QString& piece : pieces) {
            fewest = std::min(fewest, piece.size());
            most = std::max(most, piece.size());
        }
        // Evenness is judged by letters here, not by width as in the match columns. Pieces of 33
        // and 32 letters pass, since 32 is above 24.75; pieces of 50 and 15 fail, since 15 is
        // below 37.5.
        EXPECT_GE(fewest, 0.75 * most) << "pieces far from even: " << shown;
        // The long word has just been shown to take several lines, yet words_cut must still be
        // empty: a break offered within a word too wide for its cell does not count as a cut.
        EXPECT_EQ(words_cut(*doc).join(QStringLiteral("\n")).toStdString(), "");
    }
}

TEST_F(WordBreaks, AnOptionWordNarrowerThanTheQuestionsColumnPrintsWhole)
{
    // A word wider than a picture may be, but narrower than the column the
    // options print in beside the circle and letter: after words that leave
    // it no room on the option's first line, it starts the second whole.
    using layouts::detail::QUESTION_COLUMN;
    using layouts::detail::text_width;
    QString word = QStringLiteral("Counter");
    // The width is tried with one more "ab" before the pair is added, so the word stops growing
    // while it and its label are still narrower than the column less 12. Measuring it this way
    // keeps the test fitting if the font or the column changes.
    while (text_width(QStringLiteral("\u25CB (a) ") + word + QStringLiteral("ab"), 11) < QUESTION_COLUMN - 12)
        word += QStringLiteral("ab");
    // These two checks guard the test's own premise. The word with its label must be clearly wider
    // than BODY_WIDTH, and the whole option clearly wider than the column, or the option would fit
    // without wrapping and prove nothing.
    ASSERT_GT(text_width(QStringLiteral("\u25CB (a) ") + word, 11), layouts::detail::BODY_WIDTH + 20);
    ASSERT_GT(text_width(QStringLiteral("\u25CB (a) The big red ") + word, 11), QUESTION_COLUMN + 40);
    QTemporaryDir folder;
    Json document = Json::parse(R"({"schema_version": 1, "paper_id": "word", "title": "Word", "curriculum": "CBSE",
        "grade": 3, "subject": "english", "total_marks": 1, "sections": [{"id": "A", "questions": [
        {"id": "pick", "type": "mcq", "marks": 1, "prompt": "Which one?",
         "options": [{"id": "a", "text": "The big red LONG"}, {"id": "b", "text": "sun"}],
         "answer": {"correct_option_ids": ["a"]}}]}]})");
    const QString text = QString::fromStdString(document.dump()).replace(QStringLiteral("LONG"), word);
    const paper::LoadedPaper loaded =
        paper::load_paper(ilvor::testing::write_paper_file(folder.path(), Json::parse(text.toStdString())));
    // std::pair turns both labels into const char* although their lengths differ, so the two items
    // have one type and can share the braced list.
    for (const auto& [what, html] : {std::pair{"the paper", layouts::question_paper_html(loaded.paper)},
                                     std::pair{"the key", layouts::question_paper_html(loaded.paper, std::nullopt, &loaded.key)}}) {
        const auto doc = printed(html, printer_);
        const QStringList pieces = printed_pieces(*doc, word);
        // Comparing with a list of exactly this word fails both when the word is split, which
        // gives two or more pieces, and when it is not found, which gives none.
        EXPECT_EQ(pieces, QStringList{word}) << what << ": " << pieces.join(QStringLiteral(" / ")).toStdString();
    }
}
