// Display order of items and tiles, sums, question pictures and tap regions.
#include "core/base/errors.h"
#include "core/papers/paper.h"

#include <gtest/gtest.h>

#include <climits>
#include "support/qt_printers.h"

using namespace ilvor;
using namespace ilvor::paper;

namespace {

// Checks functions that work on a question without reading a whole paper: the fixed shuffle of its
// entries, the solving and printing of sums, the listing of its pictures and the test for a tap
// box. The shuffle tests build ordering questions here, with ids i1, i2 and so on, and compare
// orders through their ids alone. The other tests run small tables or single values through one
// function each and share no state, so their order does not matter.
Question with_items(const QString& id, int count, const QString& text_prefix = QStringLiteral("text"))
{
    Question q{.id = id, .number = 1, .type = QStringLiteral("ordering"), .marks = 1, .prompt = QStringLiteral("?")};
    for (int i = 1; i <= count; ++i)
        q.items.push_back(Choice{QStringLiteral("i%1").arg(i), text_prefix + QString::number(i), std::nullopt});
    return q;
}

QStringList ids(const std::vector<Choice>& choices)
{
    QStringList out;
    for (const auto& c : choices) out << c.id;
    return out;
}

}  // namespace

// With no entry or one there is only one possible order, so the rule that the shown order differs
// from the stored one cannot apply.
TEST(DisplayOrder, ShortListsComeBackAsStored)
{
    EXPECT_TRUE(display_order(with_items(QStringLiteral("q"), 0)).empty());
    EXPECT_EQ(ids(display_order(with_items(QStringLiteral("q"), 1))), QStringList{"i1"});
}

TEST(DisplayOrder, ShuffledTheSameWayEveryTimeAndNeverAsStored)
{
    // The empty id and the one outside ASCII must also give a stable order. With two entries the
    // swap is the only order that differs from the stored one, so i1, i2 must come back as i2, i1.
    for (const char* id : {"q1", "q2", "ordering-7", "", "éé"}) {
        for (int count : {2, 3, 6}) {
            const Question q = with_items(QString::fromUtf8(id), count);
            const QStringList stored = ids(q.items);
            const QStringList first = ids(display_order(q));
            EXPECT_NE(first, stored) << id << " " << count;
            QStringList sorted = first;
            // Sorting as text restores the stored order only while the ids have one digit: i10
            // would sort before i2. Keep the counts below ten.
            sorted.sort();
            EXPECT_EQ(sorted, stored);  // a rearrangement of the same entries
            EXPECT_EQ(ids(display_order(q)), first);
            EXPECT_EQ(ids(q.items), stored);  // the question is untouched
            // Only the id and the entries' ids matter, not their texts.
            EXPECT_EQ(ids(display_order(with_items(QString::fromUtf8(id), count, QStringLiteral("other")))), first);
        }
    }
}

TEST(DisplayOrder, FixedAcrossRunsAndBuilds)
{
    // Printed papers and screens must agree across versions: a change here
    // reorders every paper ever printed.
    EXPECT_EQ(ids(display_order(with_items(QStringLiteral("q1"), 5))), (QStringList{"i4", "i5", "i2", "i1", "i3"}));
    Question tiles = with_items(QStringLiteral("spell"), 0);
    for (int i = 1; i <= 4; ++i) tiles.tiles.push_back(Choice{QStringLiteral("t%1").arg(i), QStringLiteral("a"), {}});
    // The second argument picks the list to shuffle; this question has no items, so the result can
    // only come from its tiles.
    EXPECT_EQ(ids(display_order(tiles, QStringLiteral("tiles"))), (QStringList{"t4", "t2", "t3", "t1"}));
}

TEST(ArithmeticParts, MissingNumbers)
{
    using O = std::optional<long long>;
    struct Case {
        O a;
        const char* op;
        O b;
        O result;
        const char* missing;
        SumParts expected;
    };
    const O none;
    // Columns are a, sign, b, result, the name of the missing number and the completed sum. The
    // missing number is worked back from the other two: for ☐ - 3 = 5 it is 5 + 3 = 8.
    const std::vector<Case> cases = {
        {6, "+", none, 7, "b", {6, 1, 7}},
        {8, "+", 10, none, "result", {8, 10, 18}},
        {none, "+", 3, 5, "a", {2, 3, 5}},
        {5, "-", 8, none, "result", {5, 8, -3}},
        {none, "-", 3, 5, "a", {8, 3, 5}},
        {3, "-", none, 5, "b", {3, -2, 5}},
        {12, "x", 3, none, "result", {12, 3, 36}},
        {none, "x", 4, 12, "a", {3, 4, 12}},
        {4, "x", none, 12, "b", {4, 3, 12}},
        {12, "/", 4, none, "result", {12, 4, 3}},
        {none, "/", 3, 5, "a", {15, 3, 5}},
        {12, "/", none, 3, "b", {12, 4, 3}},
        {-12, "/", none, 3, "b", {-12, -4, 3}},
        {0, "/", 4, none, "result", {0, 4, 0}},
        {8, "+", 10, 999, "result", {8, 10, 18}},  // the value given for the missing number is ignored
    };
    for (const auto& c : cases)
        EXPECT_EQ(arithmetic_parts(c.a, QString::fromUtf8(c.op), c.b, c.result, QString::fromUtf8(c.missing)),
                  c.expected)
            << c.op << " missing " << c.missing;
}

TEST(ArithmeticParts, ImpossibleSums)
{
    using O = std::optional<long long>;
    struct Case {
        O a;
        const char* op;
        O b;
        O result;
        const char* missing;
        const char* message;
    };
    const O none;
    const char* exact = "division must come out exactly";
    const char* no_whole = "no whole-number answer";
    // The row with the sign "?" shows that a wrong name for the missing number is reported ahead
    // of the unknown sign. The last rows overflow: LLONG_MIN / -1 would be 2^63, one more than
    // LLONG_MAX, and ☐ / LLONG_MAX = 2 needs twice LLONG_MAX.
    const std::vector<Case> cases = {
        {8, "/", 0, none, "result", exact},
        {7, "/", 2, none, "result", exact},
        {none, "x", 0, 0, "a", no_whole},
        {none, "x", 5, 12, "a", no_whole},
        {0, "x", none, 5, "b", no_whole},
        {0, "x", none, 0, "b", no_whole},
        {5, "x", none, 12, "b", no_whole},
        {12, "/", none, 0, "b", no_whole},
        {12, "/", none, 5, "b", no_whole},
        // A divisor of 0 makes any sum impossible: ☐ ÷ 0 = 5 and 0 ÷ ☐ = 5.
        {none, "/", 0, 5, "a", no_whole},
        {none, "/", 0, 0, "a", no_whole},
        {0, "/", none, 5, "b", no_whole},
        {0, "/", none, 0, "b", no_whole},
        {1, "+", 2, 3, "c", "missing must be 'a', 'b' or 'result'"},
        {1, "?", 2, 3, "c", "missing must be 'a', 'b' or 'result'"},
        {LLONG_MAX, "+", 1, none, "result", "the numbers are too large"},
        {LLONG_MIN, "/", -1, none, "result", "the numbers are too large"},
        {none, "/", LLONG_MAX, 2, "a", "the numbers are too large"},
    };
    for (const auto& c : cases) {
        try {
            arithmetic_parts(c.a, QString::fromUtf8(c.op), c.b, c.result, QString::fromUtf8(c.missing));
            ADD_FAILURE() << "accepted " << c.op << " missing " << c.missing;
        } catch (const ValueError& e) {
            EXPECT_EQ(e.message(), QString::fromUtf8(c.message)) << c.op << " missing " << c.missing;
        }
    }
    // A sum that lacks a number it needs is a TypeError, unlike one that has no answer.
    EXPECT_THROW(arithmetic_parts(std::nullopt, QStringLiteral("+"), 2, std::nullopt, QStringLiteral("result")),
                 TypeError);
    // Finding a takes the result, which is absent here; the 2 given for a itself does not help.
    EXPECT_THROW(arithmetic_parts(2, QStringLiteral("+"), 2, std::nullopt, QStringLiteral("a")), TypeError);
}

TEST(ArithmeticText, SignsAndBoxes)
{
    const auto sum = [](std::optional<long long> a, const char* op, std::optional<long long> b,
                        std::optional<long long> r) {
        return Question{.id = QStringLiteral("s"), .number = 1, .type = QStringLiteral("arithmetic"), .marks = 1,
                        .prompt = QStringLiteral("?"), .sum_a = a, .sum_op = QString::fromUtf8(op), .sum_b = b,
                        .sum_result = r};
    };
    // Without a second argument an empty number prints as the box U+2610.
    EXPECT_EQ(arithmetic_text(sum(8, "+", 10, std::nullopt)), QStringLiteral("8 + 10 = \u2610"));
    EXPECT_EQ(arithmetic_text(sum(8, "+", 10, std::nullopt), QStringLiteral("___")), "8 + 10 = ___");
    EXPECT_EQ(arithmetic_text(sum(6, "+", std::nullopt, 7)), QStringLiteral("6 + \u2610 = 7"));
    EXPECT_EQ(arithmetic_text(sum(12, "x", 3, std::nullopt), QStringLiteral("?")), QStringLiteral("12 \u00D7 3 = ?"));
    // The minus of a negative number stays a plain hyphen, while the minus between two numbers
    // becomes U+2212.
    EXPECT_EQ(arithmetic_text(sum(-4, "+", std::nullopt, 3)), QStringLiteral("-4 + \u2610 = 3"));
    EXPECT_EQ(arithmetic_text(sum(9, "-", 4, std::nullopt)), QStringLiteral("9 \u2212 4 = \u2610"));
    // Each empty number gets the placeholder, even when that leaves a sum nobody could solve.
    EXPECT_EQ(arithmetic_text(sum(std::nullopt, "/", 3, std::nullopt), QStringLiteral("?")),
              QStringLiteral("? \u00F7 3 = ?"));
}

TEST(QuestionImages, OwnThenOptionsThenItems)
{
    const Json q = Json::parse(R"({
        "image": "assets/q.png",
        "options": [{"id": "a"}, {"id": "b", "image": "assets/o2.png"}, "not an object", {"id": "c", "image": ""}],
        "items": [{"id": "i", "image": "assets/q.png"}],
        "left": [{"id": "l", "image": "assets/left.png"}],
        "groups": [{"id": "g", "image": "assets/group.png"}]
    })");
    // A picture used twice is listed twice, and those under 'left' and 'groups' are not listed.
    // Entries that are not objects or have an empty image are passed over.
    EXPECT_EQ(question_images(q), (QStringList{"assets/q.png", "assets/o2.png", "assets/q.png"}));
    EXPECT_TRUE(question_images(Json::parse(R"({"image": "", "options": [{"id": "a"}], "items": 5})")).isEmpty());
}

TEST(TapRegion, Box)
{
    // The first two numbers may be 0 but the last two must be above 0. Each is held to the range 0
    // to 1 by itself, so 0.9 with 0.5 passes although they add up to 1.4. JSON true and false
    // count as 1 and 0, but a number in quotes does not count.
    const std::vector<std::pair<const char*, bool>> cases = {
        {"[0, 0, 1, 1]", true},
        {"[1, 1, 0.5, 0.5]", true},
        {"[0.9, 0.9, 0.5, 0.5]", true},
        {"[false, true, true, true]", true},
        {"[0, 0, 0, 1]", false},
        {"[0, 0, 1, 0]", false},
        {"[-0.1, 0, 1, 1]", false},
        {"[0, 1.5, 1, 1]", false},
        {"[0, 0, 1]", false},
        {"[0, 0, 1, 1, 1]", false},
        {"[0, \"0\", 1, 1]", false},
        {"[0, null, 1, 1]", false},
        {"{\"x\": 0}", false},
        {"\"0 0 1 1\"", false},
        {"null", false},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(is_box(Json::parse(text)), expected) << text;
}
