// Finishing a test: the answers are marked and stored once, with the badges
// that test has just earned; a store that fails leaves everything as it was.
#include "core/progress/finishing.h"

#include "core/base/clock.h"
#include "core/base/errors.h"
#include "core/base/json.h"
#include "core/papers/paper.h"
#include "core/progress/rewards.h"
#include "core/storage/storage.h"
#include "support/database_peek.h"
#include "support/storage_sql.h"
#include "support/temp_data_dir.h"
#include "support/time_zone.h"

#include <gtest/gtest.h>

#include <random>

#include "support/qt_printers.h"

using namespace ilvor;
using json::Json;

namespace {

// Two true-or-false questions of one mark each; both answers are "true".
const Json TWO_QUESTIONS = {
    {"schema_version", 1}, {"paper_id", "p"}, {"title", "Paper"}, {"grade", 2}, {"subject", "english"},
    {"total_marks", 2},
    {"sections",
     Json::array({{{"questions", Json::array({{{"id", "q1"}, {"type", "true_false"}, {"marks", 1}, {"prompt", "?"},
                                               {"answer", {{"value", true}}}},
                                              {{"id", "q2"}, {"type", "true_false"}, {"marks", 1}, {"prompt", "?"},
                                               {"answer", {{"value", true}}}}})}}})}};

const Json YES = Json::array({"true"});
const Json NO = Json::array({"false"});

QStringList earned(const std::vector<rewards::Badge>& badges)
{
    QStringList keys;
    for (const auto& badge : badges)
        if (badge.earned) keys << badge.key;
    return keys;
}

QStringList keys(const std::vector<rewards::Badge>& badges)
{
    QStringList out;
    for (const auto& badge : badges) out << badge.key;
    return out;
}

class Finishing : public ::testing::Test {
protected:
    ilvor::testing::TempDataDir dir;
    storage::Database db{dir.file(QStringLiteral("ilvor.db"))};
    qint64 child = db.add_student(QStringLiteral("Ravi"), 2).id;
    paper::LoadedPaper loaded = [this] {
        auto made = paper::paper_from_dict(TWO_QUESTIONS);
        db.register_paper(made.paper, QStringLiteral("unused"), storage::ORIGIN_SAMPLE);
        return made;
    }();

    finishing::Finished finish(qint64 attempt, const storage::Responses& responses, qint64 seconds = 90)
    {
        return finishing::finish_attempt(db, loaded.paper, loaded.key, {attempt, responses, seconds});
    }
};

}  // namespace

TEST_F(Finishing, StoresTheMarkedAttemptWithTheBadgesItEarned)
{
    const qint64 first = db.start_attempt(child, loaded.paper);
    const auto done = finish(first, {{"q1", YES}, {"q2", YES}}, 75);
    EXPECT_EQ(done.result.score(), 2.0);
    EXPECT_EQ(keys(done.new_badges), (QStringList{"first", "perfect"}));

    const auto stored = db.get_attempt(first);
    ASSERT_TRUE(stored);
    EXPECT_TRUE(stored->submitted_at);
    EXPECT_EQ(stored->status, storage::GRADED);
    EXPECT_EQ(stored->score, 2.0);
    EXPECT_EQ(stored->max_score, 2.0);
    EXPECT_EQ(stored->time_taken_s, 75);
    EXPECT_EQ(db.get_responses(first).at("q2").response, YES);

    // The next test earns nothing it earned before; a question left out is stored unanswered.
    const qint64 second = db.start_attempt(child, loaded.paper);
    const auto again = finish(second, {{"q1", NO}});
    EXPECT_EQ(again.result.score(), 0.0);
    EXPECT_TRUE(again.new_badges.empty());
    EXPECT_TRUE(db.get_responses(second).at("q2").response.is_null());
    EXPECT_EQ(db.get_responses(second).at("q2").max_score, 1.0);
}

TEST_F(Finishing, AnAttemptIsFinishedOnce)
{
    const qint64 attempt = db.start_attempt(child, loaded.paper);
    finish(attempt, {{"q1", YES}, {"q2", YES}});
    // Finishing it again, or an attempt that does not exist, is refused and
    // leaves the stored marks alone.
    EXPECT_THROW(finish(attempt, {{"q1", NO}, {"q2", NO}}), KeyError);
    EXPECT_THROW(finish(attempt + 100, {{"q1", YES}}), KeyError);
    EXPECT_EQ(db.get_attempt(attempt)->score, 2.0);
    EXPECT_EQ(db.get_responses(attempt).at("q1").response, YES);
    EXPECT_EQ(db.list_attempts(child).size(), 1u);
}

// A paper or key other than the attempt's own would store marks worked out
// against the wrong questions: refused before anything is marked or stored.
TEST_F(Finishing, APaperOrKeyNotTheAttemptsOwnIsRefused)
{
    const qint64 attempt = db.start_attempt(child, loaded.paper);
    db.save_response(attempt, "q1", NO);
    const auto variant = [](const char* id, int version, bool one_question) {
        Json data = TWO_QUESTIONS;
        data["paper_id"] = id;
        data["version"] = version;
        if (one_question) {
            data["sections"][0]["questions"].erase(1);
            data["total_marks"] = 1;
        }
        return paper::paper_from_dict(data);
    };
    const auto other_paper = variant("other", 1, false);
    const auto newer_version = variant("p", 2, false);
    const auto shorter = variant("p", 1, true);  // a key of the same paper id, one question short
    paper::AnswerKey padded = loaded.key;  // a record for a question the paper lacks
    padded.answers["q9"] = loaded.key.answers["q1"];
    struct Case {
        const char* name;
        const paper::Paper& paper;
        const paper::AnswerKey& key;
        const char* told;
    };
    const Case cases[] = {
        {"another paper", other_paper.paper, other_paper.key, "not on 'other' version 1"},
        {"another version", newer_version.paper, newer_version.key, "not on 'p' version 2"},
        {"a key one question short", loaded.paper, shorter.key, "not the key of paper 'p' version 1"},
        {"a key with another question", loaded.paper, padded, "not the key of paper 'p' version 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            finishing::finish_attempt(db, c.paper, c.key, {attempt, {{"q1", YES}, {"q2", YES}}, 60});
            FAIL() << "finished against " << c.name;
        } catch (const ValueError& refused) {
            EXPECT_TRUE(refused.message().contains(c.told)) << refused.message().toStdString();
        }
        const auto unchanged = db.get_attempt(attempt);
        EXPECT_EQ(unchanged->status, storage::IN_PROGRESS);
        EXPECT_FALSE(unchanged->score);
        EXPECT_EQ(db.get_responses(attempt).at("q1").response, NO);
    }
    // Its own paper and key still finish it.
    EXPECT_EQ(finish(attempt, {{"q1", YES}, {"q2", YES}}).result.score(), 2.0);
}

TEST_F(Finishing, AStoreThatFailsChangesNothingAndCanBeTriedAgain)
{
    const qint64 attempt = db.start_attempt(child, loaded.paper);
    db.save_response(attempt, "q1", NO);  // autosaved while the test ran
    ilvor::testing::sql_exec(db, "CREATE TRIGGER full_disk BEFORE UPDATE OF submitted_at ON attempts "
                                 "BEGIN SELECT RAISE(ABORT, 'disk is full'); END");
    try {
        finish(attempt, {{"q1", YES}, {"q2", YES}});
        FAIL() << "a failed store was reported as finished";
    } catch (const finishing::NotStored& refused) {
        EXPECT_TRUE(refused.message().contains("disk is full")) << refused.message().toStdString();
    }
    const auto unchanged = db.get_attempt(attempt);
    EXPECT_FALSE(unchanged->submitted_at);
    EXPECT_EQ(unchanged->status, storage::IN_PROGRESS);
    EXPECT_FALSE(unchanged->score);
    const auto answers = db.get_responses(attempt);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers.at("q1").response, NO);
    EXPECT_FALSE(answers.at("q1").max_score);
    EXPECT_TRUE(earned(rewards::badges(db, child)).isEmpty());

    // Once the database can write again, the same finish stores the test and
    // earns its badges, once.
    ilvor::testing::sql_exec(db, "DROP TRIGGER full_disk");
    const auto done = finish(attempt, {{"q1", YES}, {"q2", YES}});
    EXPECT_EQ(keys(done.new_badges), (QStringList{"first", "perfect"}));
    EXPECT_EQ(db.get_attempt(attempt)->status, storage::GRADED);
    EXPECT_EQ(earned(rewards::badges(db, child)), (QStringList{"first", "perfect"}));
}

// The badges a finished test reports are those every badge read before and after
// it tells apart, whatever the test brought: tests handed in on days in any
// order (runs of days made, joined and filled in), perfect and practice tests,
// a mistakes test, answers left blank, the subject stars and a hundred answers.
// A file without the index the streaks are read through (made by another tool)
// tells the same badges.
TEST(FinishingBadges, AreThoseTheBadgesReadBeforeAndAfterTellApart)
{
    for (const bool without_day_index : {false, true}) {
        SCOPED_TRACE(without_day_index ? "without the day index" : "as the program makes the file");
        ilvor::testing::ScopedTimeZone zone("America/St_Johns");  // local days that are not UTC days
        ilvor::testing::TempDataDir dir;
        storage::Database db(dir.file(QStringLiteral("ilvor.db")));
        if (without_day_index) {
            ASSERT_NO_THROW(ilvor::testing::DatabasePeek(db).exec("DROP INDEX day_counts_not_plain"));
        }
        const qint64 child = db.add_student(QStringLiteral("Ravi"), 2).id;
        std::vector<paper::LoadedPaper> papers;
        for (const auto& [id, subject] : {std::pair("p-maths", "mathematics"), std::pair("p-english", "english"),
                                          std::pair("p-evs", "evs"), std::pair("mistakes-1", "mathematics"),
                                          std::pair("p-hindi", "hindi")}) {
            Json doc = TWO_QUESTIONS;
            doc["paper_id"] = id;
            doc["subject"] = subject;
            papers.push_back(paper::paper_from_dict(doc));
            db.register_paper(papers.back().paper, QStringLiteral("unused"), storage::ORIGIN_SAMPLE);
        }
        std::mt19937 random(11);
        const QDateTime start(QDate(2024, 3, 1), QTime(10, 0), Qt::UTC);
        QStringList reported;
        for (int n = 0; n < 130; ++n) {
            // Days spread over three weeks at first, in no order; later day after day.
            const int day = n < 20 ? int(random() % 21) : 21 + n / 2;
            const QDateTime when = start.addDays(day).addSecs(3600 * int(random() % 20));
            const paper::LoadedPaper& taken = papers[random() % papers.size()];
            // Answers of every kind at first; later all right.
            const Json answers[] = {NO, Json(""), YES};
            storage::Responses responses;
            for (const char* q : {"q1", "q2"})
                if (n >= 20) responses[q] = YES;
                else if (random() % 5) responses[q] = answers[random() % 3];
            const auto before = rewards::badges(db, child);
            finishing::Finished done;
            {
                const clock::FixedClock at(when);
                const qint64 attempt =
                    db.start_attempt(child, taken.paper, random() % 3 ? storage::MODE_TEST : storage::MODE_PRACTICE);
                done = finishing::finish_attempt(db, taken.paper, taken.key, {attempt, responses, 60});
            }
            const auto expected = rewards::new_badges(before, rewards::badges(db, child));
            ASSERT_EQ(keys(done.new_badges), keys(expected)) << "test " << n;
            for (std::size_t i = 0; i < expected.size(); ++i) {
                EXPECT_TRUE(done.new_badges[i].earned);
                EXPECT_EQ(done.new_badges[i].progress, expected[i].progress) << expected[i].key.toStdString();
                EXPECT_EQ(done.new_badges[i].detail, expected[i].detail) << expected[i].key.toStdString();
            }
            reported << keys(done.new_badges);
        }
        // The sequence earned the badges of every kind of count (a subject star may be
        // lost and earned again).
        reported.removeDuplicates();
        for (const char* key : {"first", "twentyfive", "hattrick", "explorer", "fixer", "century", "streak3", "streak7",
                                "practice", "maths", "english"})
            EXPECT_TRUE(reported.contains(QLatin1String(key))) << key;
    }
}

// Finishing a test, the badges it earned included, costs the same however many
// tests the child handed in before it (on days apart, so that no run of days
// reaches a streak badge). Whether a count badge is reached reads at most as
// many days as the badge's number, so both histories are past the largest.
TEST_F(Finishing, CostsTheSameOverMoreEarlierTests)
{
    int day = 0;
    const auto finish_next = [&] {
        const clock::FixedClock at(QDateTime(QDate(2024, 3, 1).addDays(3 * day++), QTime(10, 0), Qt::UTC));
        return finish(db.start_attempt(child, loaded.paper), {{"q1", NO}, {"q2", YES}}, 60);
    };
    const auto steps = [&] {
        return ilvor::testing::DatabasePeek(db).steps_of([&] {
            const finishing::Finished done = finish_next();
            EXPECT_TRUE(done.new_badges.empty()) << day;
            EXPECT_EQ(done.result.score(), 1.0);
        });
    };
    while (day < 110) finish_next();
    const long long some = steps();
    EXPECT_GT(some, 0);
    while (day < 220) finish_next();
    EXPECT_EQ(steps(), some);
}
