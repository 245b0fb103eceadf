// A printed line breaks only between words. Qt's rich text cuts a word where
// a table gives its cell less room than the word needs, so every document is
// laid out on the printer's page and each of its lines is read back.
#include "core/marking/grading.h"
#include "printing/layouts.h"
#include "printing/printer.h"
#include "test_layouts_support.h"

#include <QAbstractTextDocumentLayout>
#include <QPrinter>
#include <QTextBlock>
#include <QTextBoundaryFinder>
#include <QTextDocument>
#include <QTextLayout>
#include <gtest/gtest.h>

#include <memory>

using namespace ilvor;
using ilvor::json::Json;

namespace {

// The places where a line of the laid-out document ends inside a word (at no
// line-break opportunity of its text: a space, a hyphen, a line break), as
// "end of the line / start of the next".
QStringList words_cut(const QTextDocument& document)
{
    QStringList out;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        const QTextLayout* layout = block.layout();
        if (!layout || layout->lineCount() < 2) continue;
        const QString text = block.text();
        QTextBoundaryFinder breaks(QTextBoundaryFinder::Line, text);
        for (int i = 1; i < layout->lineCount(); ++i) {
            const int start = layout->lineAt(i).textStart();
            breaks.setPosition(start);
            // (The finder does not count the place after a forced line break.)
            if (!breaks.isAtBoundary() && text.at(start - 1) != QChar::LineSeparator) out << text.mid(std::max(0, start - 24), std::min(start, 24)) + " / " + text.mid(start, 24);
        }
    }
    return out;
}

// The document of html laid out in pages as the printer lays it out.
std::unique_ptr<QTextDocument> printed(const QString& html, QPrinter& printer)
{
    std::unique_ptr<QTextDocument> document = printer::_document(html);
    printer::paginate(*document, printer);
    return document;
}

paper::LoadedPaper long_words_paper()
{
    return paper::load_paper(QStringLiteral(ILVOR_FIXTURES_DIR "/long_words.json"));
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
        record.response = Json("प्रधानाध्यापिका अंतरराष्ट्रीयकरण internationalisation");
        for (const char* field : {"correct_option_ids", "pairs", "order", "groups", "labels"})
            if (key.is_object() && key.contains(field)) record.response = key[field];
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

TEST_F(WordBreaks, EveryDocumentOfAPaperWithLongWordsBreaksOnlyBetweenWords)
{
    const paper::LoadedPaper loaded = long_words_paper();
    const paper::Paper& paper = loaded.paper;
    ASSERT_EQ(paper.questions().size(), paper::QUESTION_TYPES.size());  // one question of every kind
    const auto answers = answers_to(loaded);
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
        EXPECT_EQ(words_cut(*document).join(QStringLiteral("\n")).toStdString(), "");
        // Nothing runs past the text column to keep a word whole.
        EXPECT_LE(document->documentLayout()->documentSize().width(), document->pageSize().width() + 1);
    }
}

TEST_F(WordBreaks, AProgressReportWithLongNamesBreaksOnlyBetweenWords)
{
    insights::Insights info;
    info.tests = 12;
    const auto area = [](const char* name, const char* group) {
        return insights::Area{QString::fromUtf8(name), QString::fromUtf8(name), QString::fromLatin1(group), 40, 20, 30, 40};
    };
    for (const char* name : {"अंतरराष्ट्रीयकरण", "Internationalisation", "प्रधानाध्यापिका"}) {
        info.subjects.push_back(area(name, "subject"));
        info.kinds.push_back(area(name, "kind"));
    }
    for (const char* name : {"अंतरराष्ट्रीयकरण और प्रधानाध्यापिका", "Counterrevolutionaries", "Incomprehensibilities",
                             "प्रधानाध्यापिका", "Extraordinarily", "Photosynthesising"})
        info.topics.push_back(area(name, "topic"));
    std::vector<storage::Attempt> attempts(12);
    for (storage::Attempt& a : attempts) {
        a.paper_title = QStringLiteral("अंतरराष्ट्रीयकरण प्रधानाध्यापिका internationalisation counterrevolutionaries");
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
