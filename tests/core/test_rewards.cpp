// Stars and badges: progress texts, subject averages, submission days, newly
// earned badges, and the fifteen badges worked out from stored attempts.
#include "core/progress/rewards.h"

#include "core/base/clock.h"
#include "core/marking/grading.h"
#include "core/progress/insights.h"
#include "core/base/json.h"
#include "core/papers/paper.h"
#include "core/storage/storage.h"
#include "support/database_peek.h"
#include "support/storage_sql.h"
#include "support/temp_data_dir.h"
#include "support/time_zone.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <tuple>
#include "support/qt_printers.h"

using namespace ilvor;
using ilvor::testing::ScopedTimeZone;
using rewards::Badge;

namespace {

Badge badge(const char* key, bool earned)
{
    return Badge{key, key, "", earned, 0, 1, ""};
}

QStringList keys(const std::vector<Badge>& list)
{
    QStringList out;
    for (const Badge& b : list) out << b.key;
    return out;
}

}  // namespace

TEST(RewardsBadge, ProgressTextPrefersDoneThenDetailThenCappedCount)
{
    EXPECT_EQ((Badge{"five", "", "", false, 2, 5, ""}).progress_text(), "2 of 5");
    EXPECT_EQ((Badge{"first", "", "", true, 12, 1, ""}).progress_text(), "Done!");
    EXPECT_EQ((Badge{"x", "", "", false, 7, 5, ""}).progress_text(), "5 of 5");  // capped
    EXPECT_EQ((Badge{"maths", "", "", false, 3, 3, "Average 79% (need 80%)"}).progress_text(),
              "Average 79% (need 80%)");
    EXPECT_EQ((Badge{"maths", "", "", true, 3, 3, "Average 90% (need 80%)"}).progress_text(), "Done!");
}

TEST(RewardsSubjectStar, AveragesFractionsOfThreeOrMoreTests)
{
    struct Case {
        std::vector<double> fractions;
        bool earned;
        int progress;
        const char* detail;
    };
    const std::vector<Case> cases = {
        {{}, false, 0, ""},
        {{1.0, 1.0}, false, 2, ""},                          // two full marks are not enough
        {{0.9, 0.8, 0.7}, true, 3, "Average 80% (need 80%)"},  // exactly 80
        {{0.8, 0.8, 0.78}, false, 3, "Average 79% (need 80%)"},
        {{0.5, 1.0, 1.0, 1.0, 1.0}, true, 3, "Average 90% (need 80%)"},
        // 72.5 ties to 72 whichever order the fractions are added in.
        {{0.9, 0.8, 0.7, 0.5}, false, 3, "Average 72% (need 80%)"},
        {{0.5, 0.7, 0.8, 0.9}, false, 3, "Average 72% (need 80%)"},
        {{0.795, 0.795, 0.795}, true, 3, "Average 80% (need 80%)"},  // 79.5 ties to 80
    };
    for (const auto& c : cases) {
        const auto star = rewards::detail::subject_star(c.fractions);
        EXPECT_EQ(star.progress, c.progress) << c.fractions.size();
        EXPECT_EQ(star.detail, c.detail) << c.fractions.size();
        EXPECT_EQ(star.earned, c.earned) << c.fractions.size();
    }
}

TEST(RewardsDays, NaiveStampsAreUtcAndUnreadableOnesAreSkipped)
{
    ScopedTimeZone zone("CET-1");  // one hour ahead of UTC
    using rewards::detail::submission_day;
    EXPECT_EQ(submission_day("2024-03-02T23:30:00+00:00"), QDate(2024, 3, 3));
    EXPECT_EQ(submission_day("2024-03-02T23:30:00"), QDate(2024, 3, 3));
    EXPECT_EQ(submission_day("2024-03-02T22:30:00+00:00"), QDate(2024, 3, 2));
    EXPECT_EQ(submission_day(""), std::nullopt);
    EXPECT_EQ(submission_day("not a time"), std::nullopt);
}

TEST(RewardsNewBadges, ComparesOnlyKeyAndEarned)
{
    const std::vector<Badge> after = {badge("first", true), badge("five", true), badge("ten", false),
                                      badge("perfect", true)};
    // "first" newly earned, "five" earned in both, "perfect" earned but missing before.
    const std::vector<Badge> before = {badge("first", false), badge("five", true), badge("ten", false)};
    EXPECT_EQ(keys(rewards::new_badges(before, after)), (QStringList{"first", "perfect"}));
    EXPECT_EQ(keys(rewards::new_badges({}, after)), (QStringList{"first", "five", "perfect"}));
    EXPECT_TRUE(rewards::new_badges(after, after).empty());
}

TEST(RewardsStars, TotalCountsOnlyAttemptsWithAMaximum)
{
    const auto attempt = [](std::optional<double> score, std::optional<double> max) {
        storage::Attempt a;
        a.score = score;
        a.max_score = max;
        return a;
    };
    EXPECT_EQ(rewards::total_stars({}), 0);
    // 9 of 10 gives 3 stars, 5 of 10 gives 1, an unmarked score counts as 0.
    EXPECT_EQ(rewards::total_stars({attempt(9, 10), attempt(5, 10), attempt(std::nullopt, 10),
                                    attempt(5, 0), attempt(5, std::nullopt)}),
              4);
}

// --- badges worked out from stored attempts ------------------------------------------

namespace {

using grading::QuestionResult;
using json::Json;

QuestionResult marked(const QString& qid, double score, double max)
{
    return QuestionResult{qid, score, max, grading::AUTO};
}

// The child gives an answer to every question of `results`.
storage::Responses answers_to(const std::vector<QuestionResult>& results)
{
    storage::Responses responses;
    for (const QuestionResult& result : results) responses[result.question_id] = "an answer";
    return responses;
}

class RewardsBadges : public ::testing::Test {
protected:
    ilvor::testing::TempDataDir dir;
    storage::Database db{dir.file(QStringLiteral("ilvor.db"))};
    qint64 child = db.add_student(QStringLiteral("Ravi"), 2).id;
    QDateTime next_start{QDate(2024, 3, 1), QTime(9, 0), Qt::UTC};

    // A registered paper with one question; `do_register` false leaves it unknown to the database.
    paper::Paper add_paper(const QString& id, const QString& subject, int version = 1, bool do_register = true)
    {
        const Json doc = {{"schema_version", 1}, {"paper_id", id.toStdString()}, {"version", version},
                          {"title", "Paper"}, {"grade", 2}, {"subject", subject.toStdString()},
                          {"total_marks", 1},
                          {"sections", Json::array({{{"questions", Json::array({{{"id", "q1"},
                                                                                 {"type", "true_false"},
                                                                                 {"marks", 1},
                                                                                 {"prompt", "?"},
                                                                                 {"answer", {{"value", true}}}}})}}})}};
        paper::Paper paper = paper::paper_from_dict(doc).paper;
        if (do_register) db.register_paper(paper, QStringLiteral("unused"), storage::ORIGIN_SAMPLE);
        return paper;
    }

    // Starts and submits one attempt; each attempt starts a minute after the one before
    // unless a moment is given.
    qint64 submit(const paper::Paper& paper, std::vector<QuestionResult> results,
                  const QString& mode = storage::MODE_TEST, std::optional<QDateTime> when = std::nullopt)
    {
        next_start = next_start.addSecs(60);
        clock::FixedClock fixed(when.value_or(next_start));
        const qint64 id = db.start_attempt(child, paper, mode);
        const storage::Responses responses = answers_to(results);
        db.submit_attempt(id, responses, grading::AttemptResult{std::move(results)}, 30);
        return id;
    }
    qint64 submit_score(const paper::Paper& paper, double score, double max = 1,
                        const QString& mode = storage::MODE_TEST)
    {
        return submit(paper, {marked("q1", score, max)}, mode);
    }

    Badge get(const QString& key)
    {
        for (const Badge& b : rewards::badges(db, child))
            if (b.key == key) return b;
        ADD_FAILURE() << "no badge " << key.toStdString();
        return {};
    }
};

}  // namespace

TEST_F(RewardsBadges, NoAttemptsGiveFifteenUnearnedBadges)
{
    const paper::Paper p = add_paper("p", "english");
    clock::FixedClock fixed(next_start);
    db.save_response(db.start_attempt(child, p), "q1", Json(true));  // in progress only

    const QStringList keys_in_order = {"first", "five", "ten", "twentyfive", "perfect", "hattrick", "explorer",
                                       "fixer", "century", "streak3", "streak7", "practice", "maths",
                                       "english", "evs"};
    const QStringList texts = {"0 of 1", "0 of 5", "0 of 10", "0 of 25", "0 of 1", "0 of 3", "0 of 5", "0 of 1",
                               "0 of 100", "0 of 3", "0 of 7", "0 of 5", "0 of 3", "0 of 3", "0 of 3"};
    for (const qint64 who : {child, qint64(4242)}) {
        const auto list = rewards::badges(db, who);
        ASSERT_EQ(list.size(), 15u);
        for (std::size_t i = 0; i < list.size(); ++i) {
            EXPECT_EQ(list[i].key, keys_in_order[i]);
            EXPECT_FALSE(list[i].earned) << i;
            EXPECT_EQ(list[i].progress, 0) << i;
            EXPECT_TRUE(list[i].detail.isEmpty()) << i;
            EXPECT_EQ(list[i].progress_text(), texts[i]) << i;
        }
    }
    EXPECT_EQ(rewards::badges(db, child)[1].name, "Busy bee");
    EXPECT_EQ(rewards::badges(db, child)[14].description, "Average 80% or more in 3+ EVS tests");
}

TEST_F(RewardsBadges, TestCountBadgesAreEarnedExactlyAtTheirNumber)
{
    const paper::Paper p = add_paper("p", "english");
    const paper::Paper zero = add_paper("z", "english");
    submit(zero, {marked("q1", 0, 0)});  // maximum 0: not a finished test
    const std::vector<std::pair<QString, int>> targets = {{"first", 1}, {"five", 5}, {"ten", 10}, {"twentyfive", 25}};
    for (int n = 1; n <= 25; ++n) {
        // Every other one in practice mode: practice attempts count like tests.
        submit_score(p, 0, 1, n % 2 ? storage::MODE_PRACTICE : storage::MODE_TEST);
        if (!std::set<int>{1, 4, 5, 9, 10, 24, 25}.count(n)) continue;  // at and one below each number
        const auto list = rewards::badges(db, child);
        for (std::size_t i = 0; i < targets.size(); ++i) {
            EXPECT_EQ(list[i].earned, n >= targets[i].second) << list[i].key.toStdString() << " at " << n;
            EXPECT_EQ(list[i].progress, n);
        }
    }
    const auto list = rewards::badges(db, child);
    EXPECT_EQ(list[0].progress_text(), "Done!");
    EXPECT_EQ(list[4].progress, 0);  // no perfect score
    EXPECT_EQ(list[6].progress, 1);  // one paper id
}

TEST_F(RewardsBadges, PerfectScoresDistinctPapersMistakesAndPractice)
{
    const paper::Paper p1 = add_paper("p", "english", 1);
    const paper::Paper p2 = add_paper("p", "english", 2);  // a second version of the same paper
    submit_score(p1, 1);
    submit_score(p2, 2, 2);
    EXPECT_TRUE(get("perfect").earned);
    EXPECT_FALSE(get("hattrick").earned);
    EXPECT_EQ(get("hattrick").progress_text(), "2 of 3");
    submit_score(p1, 1);
    EXPECT_TRUE(get("hattrick").earned);
    EXPECT_EQ(get("explorer").progress, 1);

    for (const char* id : {"b", "c", "d"}) submit_score(add_paper(id, "hindi"), 0);
    EXPECT_EQ(get("explorer").progress_text(), "4 of 5");
    submit_score(add_paper("mistakes-1712", "english"), 0.5);  // a test of a child's mistakes
    EXPECT_TRUE(get("explorer").earned);
    EXPECT_TRUE(get("fixer").earned);

    const paper::Paper practice = add_paper("mix-1", "evs");
    for (int i = 0; i < 4; ++i) submit_score(practice, 1, 1, storage::MODE_PRACTICE);
    EXPECT_FALSE(get("practice").earned);
    submit_score(practice, 1, 1, storage::MODE_PRACTICE);
    EXPECT_TRUE(get("practice").earned);
    EXPECT_EQ(get("hattrick").progress, 8);  // raw count beyond the target
}

TEST_F(RewardsBadges, CenturyCountsQuestionsAnsweredInSubmittedTests)
{
    const paper::Paper p = add_paper("p", "english");
    std::vector<QuestionResult> many;
    for (int i = 0; i < 98; ++i) many.push_back(marked(QStringLiteral("q%1").arg(i), 1, 1));
    submit(p, many);
    // A written answer waiting for a mark counts; a question worth nothing does not.
    submit(p, {QuestionResult{"w", std::nullopt, 2, grading::QUEUED}, marked("free", 0, 0)});
    submit(p, {marked("nothing", 0, 0)});
    {  // questions left blank, in the ways an exam page leaves them, do not count
        next_start = next_start.addSecs(60);
        clock::FixedClock fixed(next_start);
        const qint64 blank = db.start_attempt(child, p);
        std::vector<QuestionResult> results;
        storage::Responses responses;
        const Json blanks[] = {nullptr, "", " \n ", Json::array(), Json::array({"", ""}), Json::object({{"a", nullptr}})};
        for (std::size_t i = 0; i < std::size(blanks); ++i) {
            const QString id = QStringLiteral("b%1").arg(i);
            results.push_back(marked(id, 0, 1));
            responses[id] = blanks[i];
        }
        results.push_back(marked("none", 0, 1));  // nothing handed in for it at all
        db.submit_attempt(blank, responses, grading::AttemptResult{results}, 5);
    }
    {  // answers saved during a test still running do not count
        clock::FixedClock fixed(next_start.addSecs(600));
        const qint64 running = db.start_attempt(child, p);
        for (int i = 0; i < 5; ++i) db.save_response(running, QStringLiteral("r%1").arg(i), Json("x"));
    }
    const qint64 other = db.add_student(QStringLiteral("Other"), 2).id;
    {
        clock::FixedClock fixed(next_start);
        const qint64 theirs = db.start_attempt(other, p);
        db.submit_attempt(theirs, {}, grading::AttemptResult{{marked("q1", 1, 1), marked("q2", 1, 1)}}, 1);
    }
    EXPECT_EQ(get("century").progress, 99);
    EXPECT_FALSE(get("century").earned);
    submit_score(p, 0);
    EXPECT_EQ(get("century").progress, 100);
    EXPECT_TRUE(get("century").earned);
}

TEST_F(RewardsBadges, DayStreaksUseLocalDaysOfTheSubmissions)
{
    ScopedTimeZone zone("CET-1");  // one hour ahead of UTC
    const paper::Paper p = add_paper("p", "english");
    const auto at = [](int day, int hour, int minute = 0) {
        return QDateTime(QDate(2024, 3, day), QTime(hour, minute), Qt::UTC);
    };
    const auto on = [&](const QDateTime& when) { submit(p, {marked("q1", 1, 1)}, storage::MODE_TEST, when); };
    on(at(1, 10));
    on(at(3, 10));
    on(at(3, 23, 30));  // 00:30 on the 4th, local time
    EXPECT_EQ(get("streak3").progress, 2);
    EXPECT_FALSE(get("streak3").earned);
    on(at(5, 8));
    on(at(5, 9));  // a second submission on one day counts once
    EXPECT_EQ(get("streak3").progress, 3);
    EXPECT_TRUE(get("streak3").earned);

    // An unreadable stamp is skipped without an error; a missing day starts the run again.
    const qint64 odd = submit(p, {marked("q1", 1, 1)}, storage::MODE_TEST, at(6, 10));
    ilvor::testing::sql_exec(
        db, QStringLiteral("UPDATE attempts SET submitted_at = 'later' WHERE id = %1").arg(odd).toUtf8().constData());
    db.recount_progress();  // written past the operations
    for (int day = 7; day <= 12; ++day) on(at(day, 10));
    EXPECT_EQ(get("streak7").progress, 6);
    EXPECT_FALSE(get("streak7").earned);
    on(at(13, 10));
    EXPECT_EQ(get("streak7").progress, 7);
    EXPECT_TRUE(get("streak7").earned);
}

// The badges given the summary just read are those read on their own: on stamps of
// the stored form, and on stamps without an offset, which the summary reads as
// local time and the badges as UTC (its best streak is then not theirs).
// The same on a file without the index of the days not plain (made by another
// tool): whether every day is plain is then read the slow way.
TEST_F(RewardsBadges, BadgesBesideTheSummaryAreTheBadgesReadAlone)
{
    ScopedTimeZone zone("<+0545>-5:45");
    for (const bool without_day_index : {false, true}) {
        SCOPED_TRACE(without_day_index ? "without the day index" : "as the program makes the file");
        if (without_day_index) {
            ilvor::testing::DatabasePeek(db).exec("DROP INDEX day_counts_not_plain");
            child = db.add_student(QStringLiteral("Asha"), 3).id;
        }
        const paper::Paper p = add_paper("p", "english");
        const auto same = [&] {
            const std::vector<Badge> alone = rewards::badges(db, child);
            const std::vector<Badge> beside = rewards::badges(db, child, insights::insights(db, child));
            ASSERT_EQ(beside.size(), alone.size());
            for (std::size_t i = 0; i < alone.size(); ++i)
                EXPECT_EQ(std::tuple(beside[i].key, beside[i].earned, beside[i].progress, beside[i].detail),
                          std::tuple(alone[i].key, alone[i].earned, alone[i].progress, alone[i].detail));
        };
        for (int hour = 1; hour <= 4; ++hour)
            submit(p, {marked("q1", hour % 2, 1)}, hour == 2 ? storage::MODE_PRACTICE : storage::MODE_TEST,
                   QDateTime(QDate(2024, 3, 1), QTime(hour, 0), Qt::UTC));
        submit(add_paper("mistakes-1712", "english"), {marked("q1", 1, 1)});
        same();
        EXPECT_EQ(get("perfect").progress, 3);
        EXPECT_EQ(get("fixer").progress, 1);
        EXPECT_EQ(get("practice").progress, 1);

        // 20:00 on the 10th and 02:00 on the 11th: two days read as local time, one
        // (the 11th, from 01:45 to 07:45) read as UTC.
        for (const char* stamp : {"2024-03-10T20:00:00", "2024-03-11T02:00:00"}) {
            const qint64 id = submit(p, {marked("q1", 1, 1)});
            ilvor::testing::sql_exec(db, QStringLiteral("UPDATE attempts SET submitted_at = '%1' WHERE id = %2")
                                             .arg(QLatin1String(stamp))
                                             .arg(id)
                                             .toUtf8()
                                             .constData());
        }
        db.recount_progress();  // written past the operations
        EXPECT_EQ(insights::insights(db, child).best_streak, 2);
        EXPECT_EQ(get("streak3").progress, 1);
        same();
        EXPECT_EQ(ilvor::testing::sql_int(db, "SELECT COUNT(*) FROM sqlite_schema WHERE name = 'day_counts_not_plain'"),
                  without_day_index ? 0 : 1);
    }
}

// Beside the summary, which has read the child's days once already, the badges
// read no day again: their cost stays the same over years of days.
TEST_F(RewardsBadges, BadgesBesideTheSummaryCostTheSameOverMoreDays)
{
    const paper::Paper p = add_paper("p", "english");
    const auto on_day = [&](int day) {
        submit(p, {marked("q1", day % 2, 1)}, storage::MODE_TEST, QDateTime(QDate(2024, 3, 1).addDays(day), QTime(9, 0), Qt::UTC));
    };
    std::vector<Badge> beside;
    const auto steps = [&] {
        const insights::Insights summary = insights::insights(db, child);
        return ilvor::testing::DatabasePeek(db).steps_of([&] { beside = rewards::badges(db, child, summary); });
    };
    for (int day = 0; day < 3; ++day) on_day(day);
    const long long few = steps();
    EXPECT_GT(few, 0);
    for (int day = 3; day < 40; ++day) on_day(day);
    EXPECT_EQ(steps(), few);
    EXPECT_EQ(get("perfect").progress, 20);
    EXPECT_EQ(get("streak7").progress, 40);
    std::map<QString, int> progress;
    for (const Badge& badge : beside) progress[badge.key] = badge.progress;
    EXPECT_EQ(progress, (std::map<QString, int>{{"first", 40}, {"five", 40}, {"ten", 40}, {"twentyfive", 40},
                                                {"perfect", 20}, {"hattrick", 20}, {"explorer", 1}, {"fixer", 0},
                                                {"century", 40}, {"streak3", 40}, {"streak7", 40}, {"practice", 0},
                                                {"maths", 0}, {"english", 3}, {"evs", 0}}));
}

TEST_F(RewardsBadges, SubjectBadgesReadTheSubjectOfThePaperVersionTaken)
{
    const paper::Paper maths = add_paper("m", "mathematics");
    const paper::Paper english = add_paper("e", "english");
    const paper::Paper hindi = add_paper("h", "hindi");
    const paper::Paper gone = add_paper("g", "evs", 1, false);
    for (const double score : {0.9, 0.8, 0.7}) submit_score(maths, score);
    submit_score(english, 1);
    submit_score(english, 1);
    for (int i = 0; i < 3; ++i) {
        submit_score(hindi, 1);
        submit_score(gone, 1);
    }

    const auto list = rewards::badges(db, child);
    EXPECT_TRUE(list[12].earned);  // maths: average exactly 80
    EXPECT_EQ(list[12].detail, "Average 80% (need 80%)");
    EXPECT_FALSE(list[13].earned);
    EXPECT_EQ(list[13].progress_text(), "2 of 3");
    EXPECT_EQ(list[14].progress, 0);  // the unregistered paper feeds no subject badge
    EXPECT_EQ(list[6].progress, 4);   // but every attempt counts for the rule badges
    EXPECT_EQ(list[0].progress, 11);

    submit_score(maths, 0.5);  // pulls the maths average below 80
    const Badge lost = rewards::badges(db, child)[12];
    EXPECT_FALSE(lost.earned);
    EXPECT_EQ(lost.progress, 3);
    EXPECT_EQ(lost.progress_text(), "Average 72% (need 80%)");
}

TEST_F(RewardsBadges, NewBadgesAfterATestThatEarnsTwoAtOnce)
{
    const paper::Paper p = add_paper("p", "english");
    const auto before = rewards::badges(db, child);
    submit_score(p, 1);  // the first test, with every mark
    const auto fresh = rewards::new_badges(before, rewards::badges(db, child));
    EXPECT_EQ(keys(fresh), (QStringList{"first", "perfect"}));

    const auto again = rewards::badges(db, child);
    submit_score(p, 1);
    EXPECT_TRUE(rewards::new_badges(again, rewards::badges(db, child)).empty());
}
