// The sample papers a family sees on first start: each one must load, the set
// must offer every question type and subject, and every picture must be there.
#include "core/errors.h"
#include "core/paper.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>

#include <set>

using namespace ilvor;
using namespace ilvor::paper;

namespace {

QStringList sample_files()
{
    const QDir dir(QStringLiteral(ILVOR_RESOURCES_DIR "/papers"));
    QStringList paths;
    for (const QString& name : dir.entryList({QStringLiteral("*.json")}, QDir::Files, QDir::Name))
        paths << dir.filePath(name);
    return paths;
}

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
