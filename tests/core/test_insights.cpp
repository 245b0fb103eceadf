// The progress summary: streaks, trend windows, local days, area thresholds and
// the whole summary worked out from stored attempts.
#include "core/progress/insights.h"

#include "core/base/clock.h"
#include "core/base/clock_days.h"
#include "core/marking/grading.h"
#include "core/base/json.h"
#include "core/papers/paper.h"
#include "core/progress/rewards.h"
#include "core/storage/storage.h"
#include "support/database_peek.h"
#include "support/paper_file.h"
#include "support/storage_sql.h"
#include "support/temp_data_dir.h"
#include "support/time_zone.h"

#include <QFile>
#include <gtest/gtest.h>
#include "support/qt_printers.h"


using namespace ilvor;
using ilvor::testing::ScopedTimeZone;
using insights::Area;

namespace {

Area area(const char* key, const char* group, int answered, double marks, double max_marks)
{
    Area a{key, key, group};
    a.answered = answered;
    a.marks = marks;
    a.max_marks = max_marks;
    return a;
}

QStringList keys(const std::vector<Area>& areas)
{
    QStringList out;
    for (const Area& a : areas) out << a.key;
    return out;
}

}  // namespace

TEST(InsightsStreaks, CurrentRunCountsBackFromTodayOrYesterday)
{
    const QDate today(2024, 3, 10);
    const auto d = [&](int back) { return today.addDays(-back); };
    struct Case {
        std::set<QDate> days;
        int current;
        int best;
    };
    const std::vector<Case> cases = {
        {{}, 0, 0},
        {{d(1), d(2)}, 2, 2},        // practised yesterday, not yet today: streak kept
        {{d(0), d(1), d(2)}, 3, 3},
        {{d(2)}, 0, 1},              // neither today nor yesterday
        {{d(0), d(2), d(3)}, 1, 2},  // a missing day breaks the run
        {{d(20), d(19), d(18), d(15)}, 0, 3},
        // across a month and a year end
        {{QDate(2023, 12, 31), QDate(2024, 1, 1), QDate(2024, 1, 2)}, 0, 3},
    };
    for (const auto& c : cases) {
        const auto [current, best] = insights::detail::streaks({c.days.begin(), c.days.end()}, today);
        EXPECT_EQ(current, c.current) << c.days.size();
        EXPECT_EQ(best, c.best) << c.days.size();
    }
}

TEST(InsightsTrend, ComparesOlderAndNewerHalves)
{
    struct Case {
        std::vector<int> percents;
        const char* trend;
    };
    const std::vector<Case> cases = {
        {{}, ""},
        {{0, 100, 100}, ""},            // three tests: no trend whatever the scores
        {{50, 50, 60, 60}, "up"},
        {{60, 60, 56, 56}, "steady"},   // a difference of 4
        {{60, 60, 55, 55}, "down"},     // exactly 5
        {{70, 70, 60, 60, 60}, "down"}, // odd count: the newer part is the larger one
        {{60, 60, 60, 65, 65}, "steady"},  // late 63.33: the fraction is kept
        {{60, 60, 64, 65, 66}, "up"},   // late 65 exactly 5 above
    };
    for (const auto& c : cases) EXPECT_EQ(insights::detail::trend(c.percents), c.trend);
}

TEST(InsightsLocalDay, ConvertsOffsetStampsAndKeepsNaiveStampsAsLocal)
{
    ScopedTimeZone zone("CET-1");  // one hour ahead of UTC, no daylight saving
    using clock::local_day;
    EXPECT_EQ(local_day("2024-03-02T23:30:00+00:00"), QDate(2024, 3, 3));
    EXPECT_EQ(local_day("2024-03-02T23:30:00"), QDate(2024, 3, 2));
    EXPECT_EQ(local_day("2024-03-02T22:30:00Z"), QDate(2024, 3, 2));
    EXPECT_EQ(local_day("2024-03-03T00:30:00+02:00"), QDate(2024, 3, 2));
    EXPECT_EQ(local_day(""), std::nullopt);
    EXPECT_EQ(local_day("yesterday"), std::nullopt);
    EXPECT_EQ(local_day("2024-02-30T10:00:00+00:00"), std::nullopt);
}

TEST(InsightsAreas, PercentRoundsHalfToEven)
{
    EXPECT_EQ(area("a", "topic", 1, 1, 8).percent(), 12);
    EXPECT_EQ(area("a", "topic", 1, 27, 200).percent(), 14);
    EXPECT_EQ(area("a", "topic", 0, 0, 0).percent(), 0);

    insights::Insights empty;
    EXPECT_EQ(empty.accuracy(), 0);
    empty.questions = 2;  // out of the counted answers, not of those given
    empty.counted = 8;
    empty.right = 1;
    EXPECT_EQ(empty.accuracy(), 12);
}

TEST(InsightsAreas, StrengthsAndPracticeFollowThresholdsAndOrder)
{
    insights::Insights s;
    s.topics = {area("t80", "topic", 3, 8, 10),        // exactly 80 with 3 answers: strength
                area("t100x2", "topic", 2, 2, 2),      // 100 but only 2 answers: neither
                area("t69", "topic", 2, 69, 100),      // practice
                area("t70", "topic", 2, 70, 100),      // exactly 70: not practice
                area("t75", "topic", 9, 75, 100)};     // 70 to 79: neither
    s.kinds = {area("k80", "kind", 5, 80, 100),        // ties t80 on percent, more answered
               area("k10", "kind", 2, 1, 10),
               area("k69", "kind", 2, 69, 100)};       // ties t69: pool order keeps topic first
    s.subjects = {area("s95", "subject", 3, 95, 100),
                  area("s80", "subject", 3, 80, 100),  // ties t80 exactly: topic first
                  area("s1", "subject", 1, 0, 1)};     // too few answers for practice

    EXPECT_EQ(keys(s.strengths()), (QStringList{"s95", "k80", "t80", "s80"}));
    EXPECT_EQ(keys(s.strengths(2)), (QStringList{"s95", "k80"}));
    EXPECT_EQ(keys(s.needs_practice()), (QStringList{"k10", "t69", "k69"}));
    EXPECT_TRUE(s.strengths(0).empty());
    EXPECT_TRUE(s.needs_practice(0).empty());
}

// --- the summary worked out from stored attempts ------------------------------------

namespace {

using grading::QuestionResult;
using json::Json;

struct QuestionDef {
    const char* id;
    const char* type;  // "true_false" or "short_answer"
    const char* topic;
    double marks;
};

QuestionResult marked(const char* qid, double score, double max)
{
    return QuestionResult{qid, score, max, grading::AUTO};
}

QuestionResult waiting(const char* qid, double max)
{
    return QuestionResult{qid, std::nullopt, max, grading::QUEUED};
}

const QDate TODAY(2024, 3, 10);  // a Sunday

// A UTC moment `days_back` days before TODAY at the given time.
QDateTime utc(int days_back, int hour = 10, int minute = 0)
{
    return QDateTime(TODAY.addDays(-days_back), QTime(hour, minute), Qt::UTC);
}

// The child gives an answer to every question of `results`.
storage::Responses answers_to(const std::vector<QuestionResult>& results)
{
    storage::Responses responses;
    for (const QuestionResult& result : results) responses[result.question_id] = "an answer";
    return responses;
}

class InsightsSummary : public ::testing::Test {
protected:
    ilvor::testing::TempDataDir dir;
    storage::Database db{dir.file(QStringLiteral("ilvor.db"))};
    qint64 child = db.add_student(QStringLiteral("Asha"), 3).id;

    // Writes a paper file into the data folder and registers it.
    paper::Paper add_paper(const QString& id, const QString& subject, const std::vector<QuestionDef>& questions,
                           bool do_register = true)
    {
        Json list = Json::array();
        double total = 0;
        for (const QuestionDef& q : questions) {
            Json item = {{"id", q.id}, {"type", q.type}, {"marks", q.marks}, {"prompt", "?"}};
            if (QString(q.type) == "true_false") item["answer"] = {{"value", true}};
            else item["rubric"] = {{"model_answer", "Anything sensible."},
                                   {"key_points", Json::array({{{"text", "Sensible"}, {"points", q.marks}}})}};
            if (*q.topic) item["topic"] = q.topic;
            list.push_back(item);
            total += q.marks;
        }
        const Json doc = {{"schema_version", 1}, {"paper_id", id.toStdString()}, {"version", 1},
                          {"title", "Paper " + id.toStdString()}, {"grade", 3},
                          {"subject", subject.toStdString()}, {"total_marks", total},
                          {"sections", Json::array({{{"title", ""}, {"questions", list}}})}};
        const QString path = ilvor::testing::write_paper_file(dir.file(QStringLiteral("papers/%1/v1").arg(id)), doc);
        paper::Paper loaded = paper::load_paper(path).paper;
        if (do_register) db.register_paper(loaded, path, storage::ORIGIN_SAMPLE);
        return loaded;
    }

    // Starts and submits one attempt at the moment `when`.
    qint64 submit(const paper::Paper& paper, const QDateTime& when, std::vector<QuestionResult> results,
                  const QString& mode = storage::MODE_TEST, qint64 seconds = 60)
    {
        clock::FixedClock fixed(when);
        const qint64 id = db.start_attempt(child, paper, mode);
        const storage::Responses responses = answers_to(results);
        db.submit_attempt(id, responses, grading::AttemptResult{std::move(results)}, seconds);
        return id;
    }

    insights::Insights summary() { return insights::insights(db, child, TODAY); }
};

QStringList names(const std::vector<Area>& areas)
{
    QStringList out;
    for (const Area& a : areas) out << a.name;
    return out;
}

}  // namespace

TEST_F(InsightsSummary, ChildWithoutSubmittedAttemptsGetsAnEmptySummary)
{
    const paper::Paper p = add_paper("p", "english", {{"q1", "true_false", "", 1}});
    {
        clock::FixedClock fixed(utc(0));
        db.save_response(db.start_attempt(child, p), "q1", Json(true));  // left without submitting
    }
    for (const qint64 who : {child, qint64(999)}) {
        const auto s = insights::insights(db, who, TODAY);
        EXPECT_EQ(s.tests + s.practice_tests + s.questions + s.right + s.stars + s.seconds, 0);
        EXPECT_EQ(s.average + s.streak + s.best_streak + s.today_questions + s.accuracy(), 0);
        EXPECT_TRUE(s.trend.isEmpty());
        EXPECT_TRUE(s.recent.empty() && s.subjects.empty() && s.kinds.empty() && s.topics.empty());
        ASSERT_EQ(s.week.size(), 7u);
        for (const auto& day : s.week) EXPECT_EQ(day.answers, 0);
        EXPECT_EQ(s.week.front().name, "Mon");
        EXPECT_EQ(s.week.back().name, "Sun");
    }
}

TEST_F(InsightsSummary, CountsTotalsAndAreasFromCountedAnswersOnly)
{
    ScopedTimeZone zone("UTC0");
    const paper::Paper maths = add_paper("m", "mathematics",
                                         {{"a", "true_false", "Fractions", 1},
                                          {"b", "true_false", "fractions", 1},
                                          {"c", "short_answer", "Writing", 2},
                                          {"d", "true_false", "", 1}});
    const paper::Paper social = add_paper("s", "social studies", {{"x", "true_false", "Zebra", 2},
                                                                    {"y", "short_answer", "apple", 2}});
    const paper::Paper gone = add_paper("gone", "evs", {{"g", "true_false", "Plants", 1}}, false);

    // Test: a, d right, b wrong, c still waiting for a grown-up.
    submit(maths, utc(1), {marked("a", 1, 1), marked("b", 0, 1), waiting("c", 2), marked("d", 1, 1)},
           storage::MODE_TEST, 100);
    // Practice today: c marked 1 of 2, an answer the paper lacks, and one worth nothing.
    submit(maths, utc(0), {marked("a", 1, 1), marked("c", 1, 2), marked("zz", 1, 1), marked("nomax", 0, 0)},
           storage::MODE_PRACTICE, 50);
    submit(social, utc(0), {marked("x", 2, 2), marked("y", 1, 2)});
    submit(gone, utc(0), {marked("g", 1, 1)});  // its version is not registered
    submit(maths, utc(0), {marked("a", 0, 0)}, storage::MODE_TEST, 999);  // maximum 0: ignored altogether

    const auto s = summary();
    EXPECT_EQ(s.tests, 4);
    EXPECT_EQ(s.practice_tests, 1);
    EXPECT_EQ(s.questions, 10);  // answered: the one worth nothing left out, the queued one in
    EXPECT_EQ(s.counted, 9);     // marked: the queued answer and the one worth nothing left out
    EXPECT_EQ(s.right, 6);
    EXPECT_EQ(s.accuracy(), 67);
    EXPECT_EQ(s.seconds, 100 + 50 + 60 + 60);
    // Percentages 40 (2 of 5), 75 (3 of 4), 75 (3 of 4), 100: stars 1 + 2 + 2 + 3.
    EXPECT_EQ(s.stars, 8);
    EXPECT_EQ(s.average, 72);  // 72.5, ties to even
    EXPECT_EQ(s.today_questions, 6);
    EXPECT_EQ(s.week[5].answers, 4);
    EXPECT_EQ(s.week[6].answers, 6);
    EXPECT_EQ(s.streak, 2);

    EXPECT_EQ(names(s.subjects), (QStringList{"", "Mathematics", "Social Studies"}));
    const Area& maths_area = s.subjects[1];
    EXPECT_EQ(maths_area.key, "mathematics");
    EXPECT_EQ(maths_area.answered, 6);
    EXPECT_EQ(maths_area.right, 4);
    EXPECT_DOUBLE_EQ(maths_area.marks, 5);
    EXPECT_DOUBLE_EQ(maths_area.max_marks, 7);
    EXPECT_EQ(s.subjects[0].answered, 1);  // the unregistered version's answer

    // Kinds: most answered first; the answer the paper lacks reaches no kind.
    EXPECT_EQ(names(s.kinds), (QStringList{"True / False", "Short written answer"}));
    EXPECT_EQ(s.kinds[0].answered, 5);
    EXPECT_EQ(s.kinds[1].answered, 2);

    // Topics: one area for both spellings, named as first met; capitals sort first.
    EXPECT_EQ(names(s.topics), (QStringList{"Fractions", "Writing", "Zebra", "apple"}));
    EXPECT_EQ(s.topics[0].key, "fractions");
    EXPECT_EQ(s.topics[0].answered, 3);
    EXPECT_EQ(s.topics[0].right, 2);

    ASSERT_EQ(s.recent.size(), 4u);
    EXPECT_EQ(s.recent[0].day, "2024-03-09");
    EXPECT_EQ(s.recent[0].percent, 40);
    EXPECT_EQ(s.recent[0].subject, "mathematics");
    EXPECT_EQ(s.recent[3].subject, "");
}

// A test handed in with nothing answered is a test with its marks, but no
// question answered: no daily goal, no week bar, no questions answered.
TEST_F(InsightsSummary, BlankQuestionsAreNotAnswered)
{
    ScopedTimeZone zone("UTC0");
    const paper::Paper p = add_paper("p", "english", {{"a", "true_false", "Nouns", 1}, {"b", "true_false", "", 1},
                                                      {"c", "short_answer", "", 2}});
    const auto hand_in_blank = [&](const QDateTime& when) {
        clock::FixedClock fixed(when);
        const qint64 id = db.start_attempt(child, p);
        db.submit_attempt(id, {{"a", Json()}, {"b", Json("  ")}, {"c", Json::array({""})}},
                          grading::AttemptResult{{marked("a", 0, 1), marked("b", 0, 1), marked("c", 0, 2)}}, 20);
    };
    // The streak badges' progress: the longest run of practice days.
    const auto streak_badge = [&] {
        for (const rewards::Badge& badge : rewards::badges(db, child))
            if (badge.key == "streak3") return badge.progress;
        return -1;
    };
    hand_in_blank(utc(0));
    auto s = summary();
    EXPECT_EQ(s.tests, 1);
    EXPECT_EQ(s.average, 0);
    EXPECT_EQ(s.counted, 3);  // marked: every question of the test
    EXPECT_EQ(s.questions, 0);
    EXPECT_EQ(s.today_questions, 0);
    for (const auto& day : s.week) EXPECT_EQ(day.answers, 0);
    ASSERT_EQ(s.subjects.size(), 1u);
    EXPECT_EQ(s.subjects[0].percent(), 0);
    EXPECT_DOUBLE_EQ(s.subjects[0].max_marks, 4);
    // A day with nothing answered is no practice day.
    EXPECT_EQ(std::pair(s.streak, s.best_streak), std::pair(0, 0));
    EXPECT_EQ(streak_badge(), 0);

    // Blank tests the two days before, one of them handed in with a stamp of
    // another form (its day is read test by test): still no practice day.
    hand_in_blank(utc(1));
    hand_in_blank(utc(2));
    ilvor::testing::sql_exec(db, "UPDATE attempts SET submitted_at = replace(submitted_at, '+00:00', 'Z') "
                                 "WHERE started_at LIKE '2024-03-08%'");
    db.recount_progress();  // written past the operations
    s = summary();
    EXPECT_EQ(std::pair(s.streak, s.best_streak), std::pair(0, 0));
    EXPECT_EQ(streak_badge(), 0);

    // One of them answered in the next test: one question answered, one day practised.
    submit(p, utc(0, 11), {marked("a", 1, 1)});
    s = summary();
    EXPECT_EQ(s.questions, 1);
    EXPECT_EQ(s.today_questions, 1);
    EXPECT_EQ(s.week[6].answers, 1);
    EXPECT_EQ(std::pair(s.streak, s.best_streak), std::pair(1, 1));
    EXPECT_EQ(streak_badge(), 1);

    // A written answer waiting for its mark is answered: both days before are
    // practised now, the one whose stamps are read test by test included.
    submit(p, utc(1, 12), {waiting("c", 2)});
    submit(p, utc(2, 12), {marked("b", 0, 1)});
    ilvor::testing::sql_exec(db, "UPDATE attempts SET submitted_at = replace(submitted_at, '+00:00', 'Z') "
                                 "WHERE started_at LIKE '2024-03-08%'");
    db.recount_progress();
    s = summary();
    EXPECT_EQ(s.questions, 3);
    EXPECT_EQ(std::pair(s.streak, s.best_streak), std::pair(3, 3));
    EXPECT_EQ(streak_badge(), 3);
}

// A written answer waiting for a parent's mark is neither right nor wrong
// yet: no group counts it, so no kind, topic or subject shows 0 % for it,
// and it counts once the parent has marked it.
TEST_F(InsightsSummary, AWrittenAnswerWaitingForItsMarkCountsNowhereUntilMarked)
{
    ScopedTimeZone zone("UTC0");
    const paper::Paper p = add_paper("p", "english", {{"essay", "short_answer", "Writing", 2},
                                                      {"noun", "true_false", "Nouns", 1}});
    const qint64 attempt = submit(p, utc(0), {waiting("essay", 2), marked("noun", 1, 1)});
    auto s = summary();
    EXPECT_EQ(s.questions, 2);  // answered, the written one included
    EXPECT_EQ(names(s.kinds), (QStringList{"True / False"}));
    EXPECT_EQ(names(s.topics), (QStringList{"Nouns"}));
    ASSERT_EQ(s.subjects.size(), 1u);
    EXPECT_EQ(s.subjects[0].answered, 1);
    EXPECT_EQ(s.subjects[0].percent(), 100);
    for (const Area& a : s.needs_practice()) EXPECT_NE(a.percent(), 0) << a.name.toStdString();

    db.override_score(attempt, QStringLiteral("essay"), 0);
    s = summary();
    EXPECT_EQ(names(s.kinds), (QStringList{"Short written answer", "True / False"}));
    EXPECT_EQ(s.kinds[0].percent(), 0);
    EXPECT_EQ(names(s.topics), (QStringList{"Nouns", "Writing"}));
    EXPECT_EQ(s.subjects[0].percent(), 33);
}

TEST_F(InsightsSummary, BrokenPaperFileLeavesOnlyTheSubjectArea)
{
    const paper::Paper p = add_paper("p", "english", {{"q1", "true_false", "Nouns", 1}});
    QFile broken(dir.file("papers/p/v1/paper.json"));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly | QIODevice::Truncate));
    broken.write("{ not json");
    broken.close();
    submit(p, utc(0), {marked("q1", 1, 1)});
    submit(p, utc(0), {marked("q1", 0, 1)});

    const auto s = summary();
    EXPECT_EQ(s.questions, 2);
    ASSERT_EQ(s.subjects.size(), 1u);
    EXPECT_EQ(s.subjects[0].name, "English");
    EXPECT_TRUE(s.kinds.empty());
    EXPECT_TRUE(s.topics.empty());
}

TEST_F(InsightsSummary, DaysFollowTheLocalCalendarAcrossMidnight)
{
    ScopedTimeZone zone("CET-1");  // one hour ahead of UTC
    const paper::Paper p = add_paper("p", "english", {{"q1", "true_false", "", 1}});
    submit(p, utc(2, 12), {marked("q1", 1, 1)});      // Friday, local
    submit(p, utc(1, 23, 30), {marked("q1", 1, 1)});  // Saturday 23:30 UTC is Sunday 00:30 local
    const qint64 unreadable = submit(p, utc(0), {marked("q1", 1, 1)});
    ilvor::testing::sql_exec(db, QStringLiteral("UPDATE attempts SET submitted_at = 'soon' WHERE id = %1")
                              .arg(unreadable).toUtf8().constData());
    db.recount_progress();  // written past the operations

    const auto s = summary();
    EXPECT_EQ(s.tests, 3);
    EXPECT_EQ(s.questions, 3);
    EXPECT_EQ(s.today_questions, 1);  // the unreadable stamp counts on no day
    EXPECT_EQ(s.week[4].answers, 1);
    EXPECT_EQ(s.week[5].answers, 0);
    EXPECT_EQ(s.streak, 1);           // Saturday has no practice: the run is today alone
    EXPECT_EQ(s.best_streak, 1);
    ASSERT_EQ(s.recent.size(), 3u);
    EXPECT_EQ(s.recent[1].day, "2024-03-10");
    EXPECT_EQ(s.recent[2].day, "");
}

TEST_F(InsightsSummary, TrendAndAverageUseEveryTestWhileRecentKeepsTheNewestFifteen)
{
    const paper::Paper p = add_paper("p", "english", {{"q1", "true_false", "", 8}});
    // Twenty tests, oldest first: ten at 1 of 8 (12.5 %), then ten at full marks.
    for (int i = 0; i < 20; ++i)
        submit(p, utc(0, 0, i), {marked("q1", i < 10 ? 1 : 8, 8)});

    const auto s = summary();
    EXPECT_EQ(s.tests, 20);
    EXPECT_EQ(s.average, 56);  // (10 x 12 + 10 x 100) / 20
    EXPECT_EQ(s.trend, "up");
    ASSERT_EQ(s.recent.size(), 15u);
    EXPECT_EQ(s.recent.front().percent, 12);  // the sixth test
    EXPECT_EQ(s.recent[4].percent, 12);
    EXPECT_EQ(s.recent[5].percent, 100);
    EXPECT_TRUE(s.strengths().empty());
    EXPECT_EQ(names(s.needs_practice()), (QStringList{"True / False", "English"}));  // both at 56 %
}

// Summaries keep what they read of paper files between calls; a file that changes
// (here to text of the very same size, written at once) is read again, and one
// that breaks or goes leaves its kinds and topics out from then on.
TEST_F(InsightsSummary, PaperFileChangedBetweenSummariesIsReadAgain)
{
    const paper::Paper p = add_paper("p", "english", {{"q1", "true_false", "Nouns", 1}});
    submit(p, utc(0), {marked("q1", 1, 1)});
    const QString path = dir.file("papers/p/v1/paper.json");
    const auto rewrite = [&](const QByteArray& bytes) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    };
    const auto topics = [&] { return names(summary().topics); };

    ASSERT_EQ(topics(), QStringList{"Nouns"});
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray original = file.readAll();
    file.close();

    rewrite(QByteArray(original).replace("Nouns", "Verbs"));
    EXPECT_EQ(topics(), QStringList{"Verbs"});
    rewrite("{ not json");
    EXPECT_TRUE(topics().isEmpty());
    rewrite(original);
    EXPECT_EQ(topics(), QStringList{"Nouns"});
    ASSERT_TRUE(QFile::remove(path));
    EXPECT_TRUE(topics().isEmpty());
    EXPECT_EQ(summary().subjects.size(), 1u);
}

// Two versions of one paper (one file) taken, beside registered papers the child
// never took: the figures count both versions, and no read of the papers goes
// beyond the versions the child's attempts name.
TEST_F(InsightsSummary, ReadsOnlyThePaperVersionsTheChildTook)
{
    const paper::Paper v1 = add_paper("p", "english", {{"q1", "true_false", "Nouns", 1}});
    paper::Paper v2 = v1;
    v2.version = 2;
    db.register_paper(v2, dir.file("papers/p/v1/paper.json"), storage::ORIGIN_SAMPLE);
    for (int i = 0; i < 3; ++i) add_paper(QStringLiteral("other%1").arg(i), "maths", {{"q1", "true_false", "Sums", 1}});
    submit(v1, utc(1), {marked("q1", 1, 1)});
    submit(v2, utc(0), {marked("q1", 0, 1)});

    storage::DatabasePeek::StatementLog log(db);
    const auto s = summary();
    EXPECT_EQ(s.tests, 2);
    ASSERT_EQ(names(s.subjects), QStringList{"English"});
    EXPECT_EQ(s.subjects[0].answered, 2);
    ASSERT_EQ(names(s.topics), QStringList{"Nouns"});
    EXPECT_EQ(s.topics[0].answered, 2);
    EXPECT_EQ(s.topics[0].right, 1);
    ASSERT_EQ(s.recent.size(), 2u);
    EXPECT_EQ(s.recent[1].subject, "english");
    EXPECT_EQ(db.list_attempts(child).size(), 2u);
    EXPECT_EQ(db.attempt_scores(child).size(), 2u);
    EXPECT_EQ(db.attempt_scores(child)[0].subject, "english");
    int whole_table_reads = 0;
    for (const std::string& sql : log.statements)
        if (sql.find("FROM papers") != std::string::npos && sql.find("student_id") == std::string::npos)
            ++whole_table_reads;
    EXPECT_EQ(whole_table_reads, 0);
}
