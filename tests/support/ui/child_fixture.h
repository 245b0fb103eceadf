#pragma once
// A family for the child-screen tests: a fresh data folder with its database,
// small true/false papers written into it, and finished tests at fixed moments.

#include "core/base/clock.h"
#include "core/marking/grading.h"
#include "core/base/json.h"
#include "core/base/places.h"
#include "core/papers/paper.h"
#include "core/storage/storage.h"
#include "support/paper_file.h"
#include "support/temp_data_dir.h"
#include "support/time_zone.h"
#include "support/ui/answering.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace ilvor::testing {

// One true/false question of a test paper.
struct QuestionDef {
    QString id;
    QString topic = {};
};

// The clock reads `now` (a Saturday noon, UTC) in the UTC time zone.
class ChildFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        clock::set_clock([this] { return now; });
    }
    void TearDown() override { clock::set_clock({}); }

    QDateTime now{QDate(2026, 3, 7), QTime(12, 0), Qt::UTC};
    ScopedTimeZone zone{"UTC0"};
    TempDataDir data;
    std::shared_ptr<storage::Database> db =
        std::make_shared<storage::Database>(data.file(QStringLiteral("ilvor.db")));
    Answering answers;

    // Writes a paper of one-mark true/false questions into the papers folder
    // and registers it as a sample paper.
    paper::Paper add_paper(const QString& id, const QString& subject, int grade,
                           const std::vector<QuestionDef>& questions)
    {
        json::Json list = json::Json::array();
        for (const QuestionDef& q : questions) {
            json::Json item = {{"id", q.id.toStdString()}, {"type", "true_false"}, {"marks", 1},
                               {"prompt", "Is it so?"}, {"answer", {{"value", true}}}};
            if (!q.topic.isEmpty()) item["topic"] = q.topic.toStdString();
            list.push_back(item);
        }
        const json::Json doc = {{"schema_version", 1},
                                {"paper_id", id.toStdString()},
                                {"version", 1},
                                {"title", ("Paper " + id).toStdString()},
                                {"grade", grade},
                                {"subject", subject.toStdString()},
                                {"total_marks", static_cast<int>(questions.size())},
                                {"sections", json::Json::array({{{"title", ""}, {"questions", list}}})}};
        const QString path = write_paper_file(places::papers_dir() + QStringLiteral("/%1/v1").arg(id), doc);
        paper::Paper loaded = paper::load_paper(path).paper;
        db->register_paper(loaded, path, storage::ORIGIN_SAMPLE);
        return loaded;
    }

    // One question per id, "q1" .. "q<n>", each with the topic made from its number.
    static std::vector<QuestionDef> questions(int n, const std::function<QString(int)>& topic = {})
    {
        std::vector<QuestionDef> out;
        for (int i = 1; i <= n; ++i) out.push_back({QStringLiteral("q%1").arg(i), topic ? topic(i) : QString()});
        return out;
    }

    // Takes and submits the paper at `when`: the first `right` questions fully
    // right, the rest wrong. Returns the attempt's id.
    qint64 finish(qint64 child, const paper::Paper& paper, int right, const QDateTime& when,
                  const QString& mode = storage::MODE_TEST)
    {
        const QDateTime saved = std::exchange(now, when);
        const qint64 attempt = db->start_attempt(child, paper, mode);
        storage::Responses responses;
        grading::AttemptResult result;
        int n = 0;
        for (const auto& question : paper.questions()) {
            const bool ok = n++ < right;
            responses[question.id] = json::Json(ok);
            result.results.push_back({question.id, ok ? 1.0 : 0.0, 1.0, grading::AUTO});
        }
        db->submit_attempt(attempt, responses, result, 120);
        now = saved;
        return attempt;
    }
};

}  // namespace ilvor::testing
