// The sample papers a family sees on first start: each one must load, the set
// must offer every question type and subject, and every picture must be there.
#include "core/base/errors.h"
#include "core/marking/grading.h"
#include "core/papers/paper.h"
#include "support/sample_papers.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>

#include <algorithm>
#include <map>
#include <set>
#include "support/qt_printers.h"

using namespace ilvor;
using namespace ilvor::paper;
using ilvor::testing::sample_files;

namespace {

std::vector<Paper> load_samples()
{
    std::vector<Paper> papers;
    for (const QString& path : sample_files()) {
        try {
            papers.push_back(load_paper(path).paper);
        } catch (const Error& e) {
            ADD_FAILURE() << path.toStdString() << ": " << e.what();
        }
    }
    return papers;
}

// The tile ids that lay the words of a sentence, each tile used once.
Json tiles_for(const Question& q, const QString& sentence)
{
    Json ids = Json::array();
    std::set<QString> used;
    for (const QString& word : sentence.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        for (const Choice& tile : q.tiles) {
            if (tile.text != word || used.count(tile.id)) continue;
            used.insert(tile.id);
            ids.push_back(tile.id.toStdString());
            break;
        }
    }
    return ids;
}

} // namespace

TEST(SamplePapers, EveryPaperLoadsWithoutProblems)
{
    ASSERT_FALSE(sample_files().isEmpty());
    EXPECT_EQ(load_samples().size(), static_cast<std::size_t>(sample_files().size()));
}

TEST(SamplePapers, TogetherTheyCoverEveryTypeAndSubjectInGradesOneToSix)
{
    std::set<QString> types, subjects, ids;
    std::set<int> grades;
    for (const Paper& paper : load_samples()) {
        // Papers are registered by id and version, so a repeated id would hide a paper.
        EXPECT_TRUE(ids.insert(paper.paper_id).second) << paper.paper_id.toStdString();
        subjects.insert(paper.subject);
        grades.insert(paper.grade);
        for (const Question& q : paper.questions()) types.insert(q.type);
    }
    EXPECT_EQ(types, std::set<QString>(QUESTION_TYPES.begin(), QUESTION_TYPES.end()));
    const QStringList codes = SUBJECTS.codes();
    EXPECT_EQ(subjects, std::set<QString>(codes.begin(), codes.end()));
    EXPECT_EQ(grades, (std::set<int>{1, 2, 3, 4, 5, 6}));
}

// The reader accepts a picture path without looking at the disk, so a missing or
// broken file would only show up as an empty grey box in front of a child.
TEST(SamplePapers, EveryPictureTheyNameIsAReadableImage)
{
    int pictures = 0;
    for (const Paper& paper : load_samples()) {
        for (const Question& q : paper.questions()) {
            std::vector<std::optional<QString>> named = {q.image};
            for (const auto* list : {&q.options, &q.items})
                for (const Choice& c : *list) named.push_back(c.image);
            for (const auto& rel : named) {
                if (!rel) continue;
                ++pictures;
                const QString path = paper.asset_path(rel).value_or(QString());
                EXPECT_FALSE(QImage(path).isNull())
                    << paper.paper_id.toStdString() << " " << q.id.toStdString() << ": "
                    << rel->toStdString();
            }
        }
    }
    EXPECT_GT(pictures, 0);
}

// The items of an ordering question are offered in a fixed shuffled order; a
// shuffle that happens to give the right order would hand the child the answer.
TEST(SamplePapers, NoOrderingQuestionIsOfferedAlreadyInOrder)
{
    for (const QString& path : sample_files()) {
        const LoadedPaper loaded = load_paper(path);
        for (const Question& q : loaded.paper.questions()) {
            if (q.type != QStringLiteral("ordering")) continue;
            Json shown = Json::array();
            for (const Choice& c : display_order(q)) shown.push_back(c.id.toStdString());
            EXPECT_NE(shown, loaded.key.at(q.id)["order"]) << path.toStdString() << " " << q.id.toStdString();
        }
    }
}

// Headings read "Section A: ...", as on school papers.
TEST(SamplePapers, SectionsAreLetteredInOrder)
{
    for (const Paper& paper : load_samples()) {
        QString letter = QStringLiteral("A");
        for (const Section& section : paper.sections) {
            EXPECT_EQ(section.id, letter) << paper.paper_id.toStdString();
            letter = QChar(letter[0].unicode() + 1);
        }
    }
}

// Answers as a child types or lays them, against the marks a teacher gives:
// right answers in their natural forms, and the near misses that stay wrong.
TEST(SamplePapers, TypedAnswersGetTheMarksATeacherGives)
{
    struct Case {
        const char* file;
        const char* question;
        Json response;  // a text of a make_sentence question is laid with its tiles
        double marks;
    };
    const Case cases[] = {
        // Every order of the three parts before the verb is a right sentence.
        {"hindi-grade-4", "q9", "मेरे दादाजी हर सुबह पार्क में टहलते हैं।", 2},
        {"hindi-grade-4", "q9", "हर सुबह मेरे दादाजी पार्क में टहलते हैं।", 2},
        {"hindi-grade-4", "q9", "मेरे दादाजी पार्क में हर सुबह टहलते हैं।", 2},
        {"hindi-grade-4", "q9", "पार्क में मेरे दादाजी हर सुबह टहलते हैं।", 2},
        {"hindi-grade-4", "q9", "हर सुबह पार्क में मेरे दादाजी टहलते हैं।", 2},
        {"hindi-grade-4", "q9", "पार्क में हर सुबह मेरे दादाजी टहलते हैं।", 2},
        {"hindi-grade-4", "q9", "टहलते हैं। मेरे दादाजी हर सुबह पार्क में", 1},  // half: words in place
        // The danda ends a Hindi answer as the full stop ends an English one.
        {"hindi-grade-2", "q8", "दूध", 1},
        {"hindi-grade-2", "q8", "दूध।", 1},
        {"hindi-grade-2", "q8", "दूध॥", 1},
        {"hindi-grade-2", "q8", "पानी।", 0},
        {"hindi-grade-2", "q9", Json::array({"तीन।", "पाँच।"}), 2},
        {"hindi-grade-4", "q4", "लड़के।", 1},
        {"hindi-grade-4", "q4", "लड़का।", 0},
        {"english-grade-4", "q12", "an", 1},
        {"english-grade-4", "q12", "an elephant", 1},
        {"english-grade-4", "q12", "An elephant.", 1},
        {"english-grade-4", "q12", "a", 0},
        {"english-grade-4", "q12", "a elephant", 0},
        {"mathematics-grade-6", "q6", Json::array({"4", "12"}), 2},
        {"mathematics-grade-6", "q6", Json::array({"four", "Twelve"}), 2},
        {"mathematics-grade-6", "q6", Json::array({"four", "nine"}), 1},
        {"mathematics-grade-6", "q6", Json::array({"8", "12"}), 1},
        {"mathematics-grade-6", "q13", "180", 1},
        {"mathematics-grade-6", "q13", "180 degrees", 1},
        {"mathematics-grade-6", "q13", "180 degree", 1},
        {"mathematics-grade-6", "q13", "180 °", 1},
        {"mathematics-grade-6", "q13", "180°", 1},
        {"mathematics-grade-6", "q13", "180.0", 1},
        {"mathematics-grade-6", "q13", "90 degrees", 0},
        {"mathematics-grade-6", "q13", "18", 0},
        {"mathematics-grade-6", "q13", "1800", 0},
        {"mathematics-grade-6", "q7", "0.75", 1},
        {"mathematics-grade-6", "q7", ".75", 1},
        {"mathematics-grade-6", "q7", "0.750", 1},
        {"mathematics-grade-6", "q7", "75", 0},
        {"mathematics-grade-6", "q7", "7.5", 0},
        {"mathematics-grade-6", "q4", "-3", 1},
        {"mathematics-grade-6", "q4", "3", 0},
        {"mathematics-grade-3", "q2", "307", 1},
        {"mathematics-grade-3", "q2", "307.", 1},
        {"mathematics-grade-3", "q2", ".307", 0},
        {"mathematics-grade-3", "q2", "37", 0},
    };
    for (const Case& c : cases) {
        const LoadedPaper loaded =
            load_paper(QStringLiteral(ILVOR_RESOURCES_DIR "/papers/") + QLatin1String(c.file) + QStringLiteral(".json"));
        const Question& q = loaded.paper.question(QString::fromLatin1(c.question));
        const Json response = q.type == QStringLiteral("make_sentence")
                                  ? tiles_for(q, QString::fromStdString(c.response.get<std::string>()))
                                  : c.response;
        const grading::QuestionResult result = grading::grade_question(q, loaded.key.at(q.id), response);
        EXPECT_EQ(result.score, c.marks) << c.file << " " << c.question << " " << c.response.dump();
    }
}

// True/False buttons are in English: a Hindi paper asks such questions as a
// choice between its own words.
TEST(SamplePapers, HindiPapersAskNoEnglishTrueOrFalse)
{
    for (const Paper& paper : load_samples()) {
        if (paper.subject != QStringLiteral("hindi")) continue;
        for (const Question& q : paper.questions()) EXPECT_NE(q.type, QStringLiteral("true_false")) << q.id.toStdString();
    }
}

// Guessing must not pay: the right option of single-answer choices sits in
// every place, and true/false answers are not mostly one of the two.
TEST(SamplePapers, RightAnswersAreSpreadOverThePlaces)
{
    std::map<std::size_t, int> places;
    int choices = 0, trues = 0, true_false = 0;
    for (const QString& path : sample_files()) {
        const LoadedPaper loaded = load_paper(path);
        for (const Question& q : loaded.paper.questions()) {
            const Json& answer = loaded.key.at(q.id);
            const Json right = answer.contains("correct_option_ids") ? answer["correct_option_ids"] : Json();
            if (q.type == QStringLiteral("true_false")) {
                ++true_false;
                trues += right == Json::array({"true"});
            } else if (right.is_array() && right.size() == 1) {
                const auto it = std::find_if(q.options.begin(), q.options.end(),
                                             [&](const Choice& c) { return c.id.toStdString() == right[0]; });
                ASSERT_NE(it, q.options.end()) << q.id.toStdString();
                ++places[static_cast<std::size_t>(it - q.options.begin())];
                ++choices;
            }
        }
    }
    ASSERT_GT(choices, 0);
    for (std::size_t place = 0; place < 4; ++place) {
        EXPECT_GE(places[place], choices / 8) << "place " << place;
        EXPECT_LE(places[place], choices * 2 / 5) << "place " << place;
    }
    EXPECT_LE(places[1] + places[2], choices * 3 / 5);  // "b or c"
    EXPECT_GE(trues, true_false * 2 / 5);
    EXPECT_LE(trues, true_false * 3 / 5);
}

// A picture no paper shows is dead weight in every installation.
TEST(SamplePapers, EveryPictureInTheAssetsIsShown)
{
    std::set<QString> shown;
    for (const Paper& paper : load_samples()) {
        for (const Question& q : paper.questions()) {
            if (q.image) shown.insert(*q.image);
            for (const auto* list : {&q.options, &q.items})
                for (const Choice& c : *list)
                    if (c.image) shown.insert(*c.image);
        }
    }
    const QDir assets(QStringLiteral(ILVOR_RESOURCES_DIR "/papers/assets"));
    for (const QString& name : assets.entryList(QDir::Files))
        EXPECT_TRUE(shown.count(QStringLiteral("assets/") + name)) << name.toStdString();
}
