// The sums the kept progress counts are made of, without a database: an attempt's
// totals and areas, the answers' order, a version's first meetings, and a day's
// count made and changed by difference.
#include "core/storage/count_sums.h"
#include "core/storage/day_sums.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

using namespace ilvor::storage;
using namespace ilvor::storage::sums;

namespace {

Answer answer(const std::string& id, double got, double worth, bool queued = false, bool blank = false)
{
    return Answer{id, got, worth, queued, blank};
}

TEST(CountSums, TotalsCountOnlyMarkedAnswersWithMarks)
{
    const std::vector<Answer> answers = {
        answer("q1", 1, 1),                // right
        answer("q2", 0.5, 1),              // counted, not right
        answer("q3", 0, 1, false, true),   // left blank: counted, not answered
        answer("q4", 0, 2, true),          // waits for a mark: answered, not counted
        answer("q5", 0, 0),                // no marks: neither
        answer("q6", 3, 2),                // above full marks is right
    };
    const Totals totals = totals_of(answers);
    EXPECT_EQ(totals.answered, 4);
    EXPECT_EQ(totals.counted, 4);
    EXPECT_EQ(totals.right, 2);
    EXPECT_DOUBLE_EQ(totals.marks, 4.5);
    EXPECT_DOUBLE_EQ(totals.max_marks, 5);
}

// Both ways of adding up an attempt's areas (by difference and counting afresh)
// must meet the same areas in the same order with the same sums.
TEST(CountSums, AreasOfAnAttemptAgreeWhicheverWayTheyAreAdded)
{
    const std::vector<QuestionShape> shape = {
        {"q1", "numeric", "Fractions"}, {"q2", "true_false", "fractions"}, {"q3", "numeric", ""},
        {"q4", "essay", "Shapes"},      {"q1", "essay", "Ignored"},  // a second q1 is not the first
    };
    std::vector<Answer> answers = {answer("q4", 0, 1, true), answer("q3", 2, 2), answer("q2", 1, 1),
                                   answer("q1", 0, 1), answer("q9", 1, 1)};
    AttemptAreas places;
    RecountShape recount_shape;
    for (const QuestionShape& question : shape) {
        const auto [at, added] = recount_shape.questions.try_emplace(question.id.toStdString());
        if (!added) continue;
        at->second.kind = recount_shape.area(false, question.type);
        at->second.topic_name = question.topic;
        if (!question.topic.isEmpty()) at->second.topic = recount_shape.area(true, question.topic.toLower());
    }
    const AttemptCount counted = count_attempt(&recount_shape, answers, places);  // sorts the answers
    const std::vector<AreaPart> parts = areas_of(shape_map(shape), answers);

    struct Expected {
        const QString* area;
        QString key, name;
        int answered, right;
        double marks;
    };
    const std::vector<Expected> expected = {
        {&KIND, "numeric", "numeric", 2, 1, 2},
        {&TOPIC, "fractions", "Fractions", 2, 1, 1},
        {&KIND, "true_false", "true_false", 1, 1, 1},
    };
    ASSERT_EQ(parts.size(), expected.size());
    ASSERT_EQ(counted.areas.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(parts[i].area, expected[i].area);
        EXPECT_EQ(parts[i].key, expected[i].key);
        EXPECT_EQ(parts[i].name, expected[i].name);
        EXPECT_EQ(parts[i].place, int(i));
        EXPECT_EQ(parts[i].answered, expected[i].answered);
        EXPECT_EQ(parts[i].right, expected[i].right);
        EXPECT_DOUBLE_EQ(parts[i].marks, expected[i].marks);
        const AttemptCount::Area& area = counted.areas[i];
        EXPECT_EQ(recount_shape.areas[std::size_t(area.area)].first, expected[i].area);
        EXPECT_EQ(recount_shape.areas[std::size_t(area.area)].second, expected[i].key);
        EXPECT_EQ(*area.name, expected[i].name);
        EXPECT_EQ(area.place, int(i));
        EXPECT_EQ(area.answered, expected[i].answered);
        EXPECT_DOUBLE_EQ(area.marks, expected[i].marks);
    }
    EXPECT_EQ(counted.totals.counted, 4);
    // Reused for the next attempt, the places start afresh.
    std::vector<Answer> next = {answer("q2", 0, 1)};
    const AttemptCount again = count_attempt(&recount_shape, next, places);
    ASSERT_EQ(again.areas.size(), 2u);
    EXPECT_EQ(again.areas[0].place, 0);
    EXPECT_EQ(*again.areas[0].name, QStringLiteral("true_false"));
    EXPECT_EQ(again.areas[1].place, 1);
}

TEST(CountSums, AnswersAreInTheOrderOfTheirIdsUtf16CodeUnits)
{
    struct Case {
        const char* a;
        const char* b;
        bool less;
    };
    const Case cases[] = {
        {"q1", "q2", true},
        {"q2", "q1", false},
        {"q", "q1", true},
        {"q1", "q1", false},
        {"q10", "q2", true},
        // Above U+FFFF (a surrogate pair) comes before U+E000-U+FFFF in UTF-16,
        // after it in bytes.
        {"q\xF0\x9F\x98\x80", "q\xEF\xBC\xA1", true},
        {"q\xEF\xBC\xA1", "q\xF0\x9F\x98\x80", false},
        // Below U+E000 the orders agree.
        {"q\xE2\x82\xAC", "q\xF0\x9F\x98\x80", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " < " + c.b);
        EXPECT_EQ(utf16_less(c.a, c.b), c.less);
        EXPECT_EQ(utf16_less(c.a, c.b), QString::fromUtf8(c.a) < QString::fromUtf8(c.b));
    }
}

TEST(CountSums, VersionAreasRememberTheEarliestMeetingByStartThenId)
{
    const std::vector<QuestionShape> shape = {{"q1", "numeric", "Sums"}, {"q2", "essay", "sums"}};
    const ShapeMap questions = shape_map(shape);
    VersionAreas version;
    const auto add = [&](const std::string& started, qint64 id, std::vector<Answer> answers) {
        version.add(started, id, areas_of(questions, answers), totals_of(answers));
    };
    add("2024-03-05T10:00:00+00:00", 7, {answer("q2", 1, 1)});
    add("2024-03-04T10:00:00+00:00", 9, {answer("q1", 0, 1), answer("q2", 1, 1)});
    add("2024-03-04T10:00:00+00:00", 8, {answer("q2", 0, 1, true)});  // nothing counted: meets nothing
    const std::vector<AreaCount> rows = version.rows();
    ASSERT_EQ(rows.size(), 4u);  // essay, topic, numeric, and the paper's share
    for (const AreaCount& row : rows) {
        SCOPED_TRACE(row.area.toStdString() + " " + row.key.toStdString());
        EXPECT_EQ(row.first_attempt, 9);
        EXPECT_EQ(row.first_started, "2024-03-04T10:00:00+00:00");
    }
    const AreaCount& topic = rows[1];
    EXPECT_EQ(topic.key, QStringLiteral("sums"));
    EXPECT_EQ(topic.name, QStringLiteral("Sums"));  // as first written in the earliest test
    EXPECT_EQ(topic.first_place, 1);
    EXPECT_EQ(topic.answered, 3);
    EXPECT_EQ(rows[3].area, PAPER);
    EXPECT_EQ(rows[3].answered, 3);
    EXPECT_DOUBLE_EQ(rows[3].marks, 2);
}

TEST(DaySums, PlainStampsHaveTheStoredFormAndARealMoment)
{
    const std::pair<const char*, bool> cases[] = {
        {"2024-03-05T14:07:09+00:00", true},  {"2024-02-29T23:59:59+00:00", true},
        {"2023-02-29T10:00:00+00:00", false}, {"2024-03-05T24:00:00+00:00", false},
        {"2024-03-05T14:60:00+00:00", false}, {"2024-03-05T14:07:09+01:00", false},
        {"2024-03-05T14:07:09Z", false},      {"2024-03-05 14:07:09+00:00", false},
        {"2024-3-05T14:07:09+00:00", false},  {"", false},
    };
    for (const auto& [stamp, plain] : cases) EXPECT_EQ(plain_stamp(stamp), plain) << stamp;
}

DayEntry entry(const char* submitted, double score, double max_score, int answered = 1, const char* mode = "exam",
               const char* paper = "p")
{
    return DayEntry{submitted, score, max_score, 60, mode, paper, answered, answered, 0};
}

TEST(DaySums, ADayCountsItsScorableTestsAndSpansThoseWithAnAnswer)
{
    DaySum day;
    day.add(entry("2024-03-05T09:00:00+00:00", 0, 0));                      // not scorable: only "a test"
    day.add(entry("2024-03-05T08:00:00+00:00", 2, 2, 0));                   // handed in blank: not in the span
    day.add(entry("2024-03-05T12:00:00+00:00", 1, 2, 3, "practice"));
    day.add(entry("2024-03-05T10:00:00+00:00", 2, 2, 1, "exam", "mistakes-3"));
    EXPECT_TRUE(day.any);
    EXPECT_TRUE(day.plain);
    EXPECT_EQ(day.tests, 3);
    EXPECT_EQ(day.practice, 1);
    EXPECT_EQ(day.perfect, 2);
    EXPECT_EQ(day.mistakes, 1);
    EXPECT_EQ(day.percents, 250);
    EXPECT_EQ(day.seconds, 180);
    EXPECT_EQ(day.answered, 4);
    EXPECT_EQ(day.first, "2024-03-05T10:00:00+00:00");
    EXPECT_EQ(day.last, "2024-03-05T12:00:00+00:00");

    day.add(entry("2024-03-05T13:00:00+02:00", 1, 1));
    EXPECT_FALSE(day.plain);
    EXPECT_EQ(day.last, "2024-03-05T12:00:00+00:00");
}

// A day's count changed by difference matches the day counted afresh, or says
// that it cannot be.
TEST(DaySums, ADayMovesByDifferenceOnlyWhereItsSpanHolds)
{
    const DayEntry early = entry("2024-03-05T08:00:00+00:00", 1, 2);
    const DayEntry middle = entry("2024-03-05T10:00:00+00:00", 1, 2);
    const DayEntry remarked = entry("2024-03-05T10:00:00+00:00", 2, 2);
    const DayEntry late = entry("2024-03-05T12:00:00+00:00", 0, 2);
    const DayEntry later = entry("2024-03-05T13:00:00+00:00", 2, 2);
    DaySum kept;
    for (const DayEntry& test : {early, middle, late}) kept.add(test);

    const auto change = [](std::vector<DayEntry> taken, std::vector<DayEntry> put) {
        DayChange change;
        for (const DayEntry& test : taken) change.taken.add(test);
        for (const DayEntry& test : put) change.put.add(test);
        return change;
    };
    const auto afresh = [](std::vector<DayEntry> tests) {
        DaySum sum;
        for (const DayEntry& test : tests) sum.add(test);
        return sum;
    };
    const auto same = [](const DaySum& a, const DaySum& b) {
        return std::tie(a.tests, a.practice, a.stars, a.seconds, a.percents, a.answered, a.counted, a.right,
                        a.perfect, a.mistakes, a.first, a.last, a.plain)
               == std::tie(b.tests, b.practice, b.stars, b.seconds, b.percents, b.answered, b.counted, b.right,
                           b.perfect, b.mistakes, b.first, b.last, b.plain);
    };

    // A test inside the span re-marked, and one added after it.
    const std::optional<DaySum> moved = moved_day(kept, change({middle}, {remarked, later}));
    ASSERT_TRUE(moved);
    EXPECT_TRUE(same(*moved, afresh({early, remarked, late, later})));

    // A test at an end of the span leaves: the day is counted afresh instead.
    EXPECT_FALSE(moved_day(kept, change({early}, {})));
    EXPECT_FALSE(moved_day(kept, change({late}, {})));
    // A test taken out of a day with no count, or one whose stamp is of another form.
    EXPECT_FALSE(moved_day(DaySum{}, change({middle}, {})));
    EXPECT_FALSE(moved_day(kept, change({entry("2024-03-05T10:00:00+01:00", 1, 2)}, {})));
    // A first test on a day with no count.
    const std::optional<DaySum> first = moved_day(DaySum{}, change({}, {middle}));
    ASSERT_TRUE(first);
    EXPECT_TRUE(same(*first, afresh({middle})));
}

TEST(CountSums, SharesAreWholeBillionthsWithinBounds)
{
    EXPECT_EQ(share_billionths(1, 3), 333333333);
    EXPECT_EQ(share_billionths(std::nullopt, 4), 0);
    EXPECT_EQ(share_billionths(1e300, 1), 1e15);  // kept within a million times full marks
    EXPECT_EQ(share_billionths(1, 0), 0);         // no number
}

}  // namespace
