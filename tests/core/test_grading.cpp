// Marking of single questions and whole attempts, the answered test and stars.
#include "core/base/errors.h"
#include "core/marking/grading.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include "support/qt_printers.h"

using namespace ilvor;
using grading::QuestionResult;
using json::Json;
using paper::Choice;
using paper::Question;

namespace {

// The id is fixed to "q1", and the tests that compare a whole QuestionResult count on it. The
// marks default to 1, so an expected score of 1 means full marks unless a test passes its own.
// Tiles matter to the sentence and spelling tests, where a response names them by id.
Question question(const QString& type, double marks = 1, std::vector<Choice> tiles = {})
{
    return Question{.id = "q1", .number = 1, .type = type, .marks = marks, .prompt = "?", .tiles = std::move(tiles)};
}

// The score one response earns (none while queued).
std::optional<double> score(const Question& q, const Json& answer, const Json& response)
{
    // The optional is passed on as it is. Compared with a plain number, an empty one is unequal to
    // any value, so a question that was queued by mistake fails a check for 0 as well.
    return grading::grade_question(q, answer, response).score;
}

// Tiles "w1".."wN" of the given texts.
std::vector<Choice> tiles(const QStringList& texts, const QString& prefix = "w")
{
    std::vector<Choice> out;
    // Ids count from 1 while the index counts from 0: the texts C, a, t with the prefix "t" become
    // t1, t2, t3. The tests below spell these ids out, so the numbering must not shift.
    for (int i = 0; i < texts.size(); ++i) out.push_back({prefix + QString::number(i + 1), texts[i], {}});
    return out;
}

}  // namespace

// No answer key is passed, so a wrong answer still counts as answered. What matters is the
// container the type expects and whether something in it is not blank: a list for match or a bare
// string for multi_blank is unanswered. A tap needs two entries, but their kind is not looked at,
// so ["x", "y"] counts here even though it can earn nothing.
TEST(GradingAnswered, LooksOnlyAtTheShapeOfTheResponse)
{
    struct Case {
        const char* type;
        const char* response;
        bool answered;
    };
    const Case cases[] = {
        {"mcq", "[]", false},
        {"mcq", R"(["a"])", true},
        {"true_false", R"(["false"])", true},
        {"match", R"({"a": null, "b": null})", false},
        {"match", R"({"a": null, "b": "x"})", true},
        {"match", R"(["x"])", false},
        {"multi_blank", R"(["", "  "])", false},
        {"multi_blank", R"(["", "4"])", true},
        {"multi_blank", R"([null, 0])", true},  // a number counts as its digits
        {"multi_blank", R"("4")", false},
        {"sort_groups", R"({"i1": ""})", false},
        {"label_picture", R"({"b1": "b1"})", true},
        {"tap_picture", "[0.5]", false},
        {"tap_picture", "[0.5, 0.25]", true},
        {"tap_picture", R"(["x", "y"])", true},
        {"ordering", "[]", false},
        {"ordering", R"(["a"])", true},
        {"make_sentence", R"("w1")", false},
        {"spell_word", R"(["t1"])", true},
        {"picture_choice", R"(["a"])", true},
        {"fill_blank", R"("  ")", false},
        {"fill_blank", "\"\\u3000\"", false},  // ideographic space is blank too
        {"short_answer", R"("x")", true},
        {"numeric", "0", true},
        {"clock", R"("")", false},
        {"count_objects", R"("3")", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(grading::is_answered(question(c.type), Json::parse(c.response)), c.answered)
            << c.type << " " << c.response;
    // A null response must be unanswered for each known type. Looping over the list of types
    // itself means a type added there is checked without touching this test.
    for (const auto& type : paper::QUESTION_TYPES)
        EXPECT_FALSE(grading::is_answered(question(type), Json())) << type.toStdString();
}

TEST(GradingChoice, NeedsExactlyTheSetOfCorrectIds)
{
    const Json answer = {{"correct_option_ids", {"a", "c"}}};
    // The response is compared as a set: order and a repeated id make no difference, so a, a, c
    // still earns both marks. One id too few or one too many earns 0, with no share for the part
    // that is right. The string "ac" is not a list and earns nothing.
    const std::vector<std::pair<Json, double>> cases = {
        {{"c", "a"}, 2}, {{"a"}, 0}, {{"a", "c", "d"}, 0}, {{"a", "a", "c"}, 2}, {Json::array(), 0},
        {Json(), 0}, {"ac", 0}};
    // Two marks are used so that partial credit would show: one right option of two would give 1,
    // where 0 is expected.
    for (const char* type : {"mcq", "picture_choice", "odd_one_out"})
        for (const auto& [response, expected] : cases)
            EXPECT_EQ(score(question(type, 2), answer, response), expected) << type << response.dump();
    // The option ids of a true_false question are the strings "true" and "false", not JSON
    // booleans, and are marked by the same comparison of ids.
    EXPECT_EQ(score(question("true_false"), {{"correct_option_ids", {"false"}}}, {"false"}), 1);
    EXPECT_EQ(score(question("true_false"), {{"correct_option_ids", {"false"}}}, {"true"}), 0);
}

TEST(GradingText, FillBlankComparesNormalisedTexts)
{
    // Both sides are normalised before they are compared: outer blanks and end punctuation go,
    // inner blanks shrink to one, full-width letters become plain ones, and case is folded. A
    // hyphen inside the text stays, which is why New-Delhi does not match New Delhi.
    const Json answer = {{"accepted", {"New Delhi", "Delhi"}}};
    const std::vector<std::pair<Json, double>> cases = {
        {"  new   DELHI! ", 1}, {"Delhi.", 1}, {QString::fromUtf8("ＤＥＬＨＩ").toStdString(), 1},
        {"New-Delhi", 0}, {"", 0}, {Json(), 0}};
    for (const auto& [response, expected] : cases)
        EXPECT_EQ(score(question("fill_blank"), answer, response), expected) << response.dump();

    // With case_sensitive set, case alone starts to count. The outer blank and the closing mark of
    // " New Delhi!" are still dropped, so it earns the mark, while "new delhi" no longer does.
    Json strict = answer;
    strict["case_sensitive"] = true;
    EXPECT_EQ(score(question("fill_blank"), strict, " New Delhi!"), 1);
    EXPECT_EQ(score(question("fill_blank"), strict, "new delhi"), 0);

    // Full case folding: the sharp s and "ss" are the same letters.
    EXPECT_EQ(score(question("fill_blank"), {{"accepted", {"Strasse"}}}, QString::fromUtf8("STRAßE").toStdString()), 1);
    // An answer that normalises to nothing never matches, not even a blank accepted text.
    EXPECT_EQ(score(question("fill_blank"), {{"accepted", {" ", "cat"}}}, "?!"), 0);
    EXPECT_EQ(score(question("fill_blank"), {{"accepted", {" ", "cat"}}}, ""), 0);
}

TEST(GradingText, MultiBlankGivesHalfMarksOverTheBlanks)
{
    // Each inner list holds the accepted texts of one blank, and entries are matched to blanks by
    // position. Three right of four is a share of 0.75 of 1 mark, rounded down to 0.5. The divisor
    // is the number of blanks in the key, not the length of the response.
    const Json answer = {{"blanks", {{"2"}, {"4", "four"}, {"6"}, {"8"}}}};
    const std::vector<std::pair<Json, double>> cases = {
        {{"2", "FOUR", "6", "8"}, 1},
        {{"2", "4", "6", "9"}, 0.5},               // three of four
        {{"2", "4", "6"}, 0.5},                    // a missing entry is an empty blank
        {{"2", "4", "6", "8", "10", "x"}, 1},      // extra entries are ignored
        {{"2", nullptr, "", "8"}, 0.5},
        {{"", "", "", ""}, 0},
        {"2 4 6 8", 0},                            // no list
    };
    for (const auto& [response, expected] : cases)
        EXPECT_EQ(score(question("multi_blank"), answer, response), expected) << response.dump();

    // The one flag covers all blanks of the question. "dog" fails against "Dog", so one of two
    // blanks is right and 2 marks give 1.
    Json strict = {{"blanks", {{"Cat"}, {"Dog"}}}, {"case_sensitive", true}};
    EXPECT_EQ(score(question("multi_blank", 2), strict, {"Cat", "dog"}), 1);
}

TEST(GradingHalfMarks, RoundsTheShareDownToHalfMarks)
{
    const Json pairs = {{"pairs", {{"a", "x"}, {"b", "y"}, {"c", "z"}}}};
    // Two of the three pairs are right. The entry for d has no partner in the key and neither
    // helps nor harms, because the share is taken over the three pairs of the key.
    const Json two_right = {{"a", "x"}, {"b", "y"}, {"c", "x"}, {"d", "z"}};
    const Json all_right = {{"c", "z"}, {"b", "y"}, {"a", "x"}};
    struct Case {
        double marks;
        Json response;
        double expected;
    };
    // The share is multiplied by the marks first and then rounded down to a half. Two thirds of 1
    // is 0.67 and gives 0.5, two thirds of 2 is 1.33 and gives 1.0, and two thirds of 3 must come
    // out as a full 2.0 without losing a half to floating point. The rounding also applies when
    // everything is right, so 0.7 marks yield 0.5 and 0.25 marks yield 0.
    const Case cases[] = {
        {1, two_right, 0.5}, {2, two_right, 1.0}, {3, two_right, 2.0}, {1, all_right, 1},
        {0.7, all_right, 0.5}, {0.25, all_right, 0}, {1, {{"a", "x"}}, 0}, {2, {{"a", "x"}}, 0.5},
        {1, Json::object(), 0}, {1, "a-x", 0}, {1, Json(), 0}};
    for (const auto& c : cases)
        EXPECT_EQ(score(question("match", c.marks), pairs, c.response), c.expected)
            << c.marks << " " << c.response.dump();
}

TEST(GradingHalfMarks, SortingAndLabellingCompareEveryEntry)
{
    // The share runs over the four items of the key. One item in the wrong group leaves 3/4 of 2
    // marks, which is 1.5. An item missing from the response counts as wrong, so a lone correct
    // cat earns 1/4 of 2, which is 0.5.
    const Json groups = {{"groups", {{"cat", "animal"}, {"rose", "plant"}, {"dog", "animal"}, {"oak", "plant"}}}};
    EXPECT_EQ(score(question("sort_groups", 2), groups,
                    {{"cat", "animal"}, {"rose", "animal"}, {"dog", "animal"}, {"oak", "plant"}}), 1.5);
    EXPECT_EQ(score(question("sort_groups", 2), groups, {{"cat", "animal"}}), 0.5);
    EXPECT_EQ(score(question("sort_groups", 2), groups, Json::array({"cat"})), 0);
    // A key without items leaves nothing to divide by, and the score must be 0 rather than the
    // result of 0/0.
    EXPECT_EQ(score(question("sort_groups", 2), {{"groups", Json::object()}}, {{"cat", "animal"}}), 0);

    const Json labels = {{"labels", {{"leaf", "leaf"}, {"root", "root"}}}};
    EXPECT_EQ(score(question("label_picture", 1), labels, {{"leaf", "leaf"}, {"root", "root"}}), 1);
    // Labels are compared box by box, so "leaf" used twice is right in one of the two places and
    // earns half.
    EXPECT_EQ(score(question("label_picture", 1), labels, {{"leaf", "root"}, {"root", "root"}}), 0.5);
    EXPECT_EQ(score(question("label_picture", 1), labels, "leaf"), 0);
}

TEST(GradingHalfMarks, OrderingGivesFullMarksOnlyForTheWholeOrder)
{
    // Below the whole order, ids are compared by position. a, b, d, c has two of four in place and
    // earns 1.0 of 2, while b, c, d has each id one place early and earns 0. Leaving out the last
    // id keeps three in place for 1.5, and an id after the end of the order costs nothing.
    const Json answer = {{"order", {"a", "b", "c", "d"}}};
    const std::vector<std::pair<Json, double>> cases = {
        {{"a", "b", "c", "d"}, 2}, {{"a", "b", "d", "c"}, 1.0}, {{"b", "c", "d"}, 0},
        {{"a", "b", "c"}, 1.5}, {{"a", "b", "c", "d", "e"}, 2}, {Json::array(), 0}, {Json(), 0}, {"abcd", 0}};
    for (const auto& [response, expected] : cases)
        EXPECT_EQ(score(question("ordering", 2), answer, response), expected) << response.dump();
    // Full marks for the whole order come before the half-mark rule.
    EXPECT_EQ(score(question("ordering", 0.7), answer, {"a", "b", "c", "d"}), 0.7);
}

TEST(GradingNumbers, NumericAcceptsNumbersAndAcceptedTexts)
{
    // A response can earn the mark in two ways: it reads as a number equal to value, or its
    // normalised text equals an accepted one. "twelve" passes as a number and "A Dozen!" as a
    // text. "12 cm" is neither, since a unit stops it from being read as a number, and "dozen" is
    // only part of the accepted text.
    const Json answer = {{"value", 12}, {"accepted", {"a dozen"}}};
    const std::vector<std::pair<Json, double>> cases = {
        {"12", 1}, {"12.0", 1}, {"twelve", 1}, {" A Dozen! ", 1}, {12, 1},
        {"12 cm", 0}, {"13", 0}, {"", 0}, {Json(), 0}, {"dozen", 0}};
    for (const char* type : {"numeric", "arithmetic"})
        for (const auto& [response, expected] : cases)
            EXPECT_EQ(score(question(type), answer, response), expected) << type << response.dump();

    // accepted may be missing; a blank accepted entry matches no punctuation-only answer.
    EXPECT_EQ(score(question("numeric"), {{"value", 2.5}}, "2.50"), 1);
    EXPECT_EQ(score(question("numeric"), {{"value", 1}, {"accepted", {""}}}, "?"), 0);
    EXPECT_EQ(score(question("numeric"), {{"value", 1}, {"accepted", {""}}}, "."), 0);
}

// A point that opens or ends a number is the number's own; the rest of the
// lenient reading still refuses a number of another size.
TEST(GradingNumbers, TypedNumbersReadAsTheNumberMeant)
{
    struct Case {
        double value;
        Json response;
        double marks;
    };
    // The rows with 0 marks guard against losing the point: if ".75" were stripped to 75, it would
    // fail for 0.75 and could pass for 75. A closing point is dropped as an end mark, so ".75." is
    // still 0.75, but ".7.5" has two points and is no number. "1,000" is one thousand and must not
    // match 1.
    const Case cases[] = {
        {0.75, ".75", 1},  {0.75, "0.75", 1}, {0.75, ".75.", 1}, {0.75, "'.75'", 1}, {0.75, "75", 0},
        {0.75, "7.5", 0},  {0.75, ".7.5", 0}, {-0.5, "-.5", 1},  {-0.5, "-0.5", 1},  {-0.5, "-5", 0},
        {-0.5, ".5", 0},   {0.5, ".5", 1},    {5, ".5", 0},      {12, "12.", 1},     {12, "12.0", 1},
        {1000, "1,000", 1}, {1000, "1000", 1}, {1, "1,000", 0},
        {12, "\u0967\u0968\u0964", 1},  // Devanagari digits closed by a danda
    };
    // The same table runs for four types, because they must agree on how typed text becomes a
    // number.
    for (const char* type : {"numeric", "arithmetic", "number_line", "count_objects"})
        for (const Case& c : cases)
            EXPECT_EQ(score(question(type), {{"value", c.value}}, c.response), c.marks)
                << type << " " << c.value << " " << c.response.dump();
}

// A child may type a decimal comma in the number box: it is marked as the
// number meant, while digits grouped in threes stay thousands.
TEST(GradingNumbers, ADecimalCommaIsMarkedAsTheNumberMeant)
{
    struct Case {
        double value;
        const char* response;
        double marks;
    };
    // A comma followed by a group of exactly three digits separates thousands, so "1,200" is 1200
    // and not 1.2. "-0,125" is the exception to watch: a leading zero opens no thousands group, so
    // the comma is decimal. With a point present, as in "1,200.5", the comma can only be a
    // separator. The rows for 75, 125 and 12 make sure that a decimal comma is not simply dropped.
    const Case cases[] = {
        {0.75, "0,75", 1}, {0.75, ",75", 1},   {0.75, "75", 0},     {75, "0,75", 0},     {12.5, "12,5", 1},
        {125, "12,5", 0},  {1.2, "1,2", 1},    {12, "1,2", 0},      {-0.125, "-0,125", 1}, {1200, "1,200", 1},
        {1.2, "1,200", 0}, {1200.5, "1,200.5", 1},
    };
    for (const char* type : {"numeric", "arithmetic", "number_line", "count_objects"})
        for (const Case& c : cases)
            EXPECT_EQ(score(question(type), {{"value", c.value}}, c.response), c.marks)
                << type << " " << c.value << " " << c.response;
}

TEST(GradingNumbers, NumberLineAndCountingAllowOnlyRoundingErrors)
{
    const Json answer = {{"value", 2.5}};
    // The tolerance is pinned from both sides: being off by 1e-10 is accepted and being off by
    // 1e-8 is refused. "5/2" is not worked out, although it equals the value.
    const std::vector<std::pair<Json, double>> cases = {
        {"2.5", 1}, {"2.5000000001", 1}, {"2.49999999999", 1}, {"2.50000001", 0}, {"5/2", 0}, {"", 0}};
    for (const char* type : {"number_line", "count_objects"})
        for (const auto& [response, expected] : cases)
            EXPECT_EQ(score(question(type), answer, response), expected) << type << response.dump();
    EXPECT_EQ(score(question("count_objects"), {{"value", 7}}, "seven"), 1);
}

TEST(GradingClock, ComparesOnATwelveHourDial)
{
    // The key says 12 where the reading of a time gives hour 0, so the hour of the key has to be
    // brought onto the same dial. Without that, neither "12:00" nor "0:00" would match noon.
    const Json noon = {{"hour", 12}, {"minute", 0}};
    const Json half_three = {{"hour", 3}, {"minute", 30}};
    struct Case {
        // This is a reference, so noon and half_three must outlive the table. They are declared
        // before it in the same scope.
        const Json& answer;
        Json response;
        double expected;
    };
    const Case cases[] = {
        {noon, "12:00", 1}, {noon, "0:00", 1}, {noon, "12 o'clock", 1}, {noon, "12:30", 0},
        {half_three, "3:30", 1}, {half_three, "15:30", 1}, {half_three, "03.30", 1}, {half_three, "3:03", 0},
        {half_three, "4:30", 0}, {half_three, "", 0}, {half_three, Json(), 0}};
    for (const auto& c : cases)
        EXPECT_EQ(score(question("clock"), c.answer, c.response), c.expected) << c.response.dump();
}

TEST(GradingTap, CountsATapInsideAnyRegionWithItsEdges)
{
    // A region is left, top, width and height, not two corners. The second one reaches from 0.6 to
    // 0.85 across and from 0.5 to 0.75 down, so the tap at (0.85, 0.75) lies on its corner and
    // counts. The odd value 0.30000000000000004 is what 0.1 + 0.2 gives in floating point, the
    // computed right edge of the first region.
    const Json answer = {{"regions", {{0.1, 0.1, 0.2, 0.3}, {0.6, 0.5, 0.25, 0.25}}}};
    const std::vector<std::pair<Json, double>> cases = {
        {{0.2, 0.2}, 1}, {{0.30000000000000004, 0.4}, 1}, {{0.1, 0.1}, 1}, {{0.85, 0.75}, 1},
        {{0.7, 0.6}, 1}, {{0.5, 0.5}, 0}, {{0.2, 0.2, 0.2}, 0}, {{0.2}, 0}, {{"0.2", "0.2"}, 0},
        {Json(), 0}, {"0.2,0.2", 0}};
    for (const auto& [response, expected] : cases)
        EXPECT_EQ(score(question("tap_picture"), answer, response), expected) << response.dump();
    // The regions are only needed once there is a tap to place.
    EXPECT_EQ(score(question("tap_picture"), Json::object(), {0.5}), 0);
    EXPECT_THROW(score(question("tap_picture"), Json::object(), {0.5, 0.5}), KeyError);
}

TEST(GradingSentence, MatchesWholeSentencesOrWordsInPlace)
{
    const auto words = tiles({"The", "cat", "sat", "on", "the", "mat."});
    const Json answer = {{"sentences", {"The cat sat on the mat."}}};
    // Short of a whole sentence, words are compared place by place and the share is rounded down
    // to a half. With the last three rotated, three of six are in place for 1.0 of 2. An unknown
    // id keeps its place, so the words after it do not shift: five of six is 1.67, which gives
    // 1.5.
    const std::vector<std::pair<Json, double>> cases = {
        {{"w1", "w2", "w3", "w4", "w5", "w6"}, 2},
        {{"w1", "w2", "w3", "w5", "w6", "w4"}, 1.0},  // last three rotated
        {{"w2", "w3", "w4", "w5", "w6"}, 0},          // first word left out: all out of place
        {{"w1", "w2", "x", "w4", "w5", "w6"}, 1.5},   // an unknown id is an empty word
        {Json::array(), 0}, {Json(), 0}, {"w1 w2", 0}};
    for (const auto& [response, expected] : cases)
        EXPECT_EQ(score(question("make_sentence", 2, words), answer, response), expected) << response.dump();

    // Case and end punctuation of words play no part; the best sentence counts.
    const auto swapped = tiles({"on", "the", "MAT", "the", "cat", "sat"});
    // The tiles in order spell the second sentence. With the last two swapped, four of six words
    // still fit it, and 1.33 rounds down to 1.0. Against the first sentence no word is in place,
    // so taking that one alone would give 0.
    const Json several = {{"sentences", {"The cat sat on the mat.", "On the mat, the cat sat!"}}};
    EXPECT_EQ(score(question("make_sentence", 2, swapped), several, {"w1", "w2", "w3", "w4", "w5", "w6"}), 2);
    EXPECT_EQ(score(question("make_sentence", 2, swapped), several, {"w1", "w2", "w3", "w4", "w6", "w5"}), 1.0);
}

TEST(GradingSpelling, JoinsTheTilesInTheChildsOrder)
{
    const auto letters = tiles({"C", "a", "t", "x"}, "t");
    const Json answer = {{"word", "cat"}};
    // Spelling is all or nothing. The unknown id zz adds no letter, so the joined word is still
    // "Cat", unlike in a sentence, where an unknown id takes up a place. The spare tile t4 puts an
    // x into the word and spoils it.
    const std::vector<std::pair<Json, double>> cases = {
        {{"t1", "t2", "t3"}, 1}, {{"t1", "t2", "zz", "t3"}, 1}, {{"t1", "t4", "t2", "t3"}, 0},
        {{"t2", "t1", "t3"}, 0}, {Json::array(), 0}, {"cat", 0}};
    for (const auto& [response, expected] : cases)
        EXPECT_EQ(score(question("spell_word", 1, letters), answer, response), expected) << response.dump();
    // The joined word is folded as a whole: the sharp s becomes "ss", so two tiles make "sse",
    // which equals the folded "SSE" although the letter counts differ.
    const auto sharp = tiles({QString::fromUtf8("ß"), "e"}, "t");
    EXPECT_EQ(score(question("spell_word", 1, sharp), {{"word", "SSE"}}, {"t1", "t2"}), 1);
}

TEST(GradingShortAnswer, QueuesOnlyAWrittenAnswer)
{
    // A queued result carries no score but does carry its full 3 marks, so the maximum of an
    // attempt is known before the written answer is marked.
    const Json rubric = {{"rubric", {{"key_points", Json::array()}}}};
    EXPECT_EQ(grading::grade_question(question("short_answer", 3), rubric, "Plants need light."),
              (QuestionResult{"q1", std::nullopt, 3, grading::QUEUED}));
    // A blank answer is settled at once with 0 and never joins the queue. The key is an empty
    // object here, which shows that the rubric is not needed for that.
    for (const Json& blank : {Json(" \t"), Json(), Json("")})
        EXPECT_EQ(grading::grade_question(question("short_answer", 3), Json::object(), blank),
                  (QuestionResult{"q1", 0.0, 3, grading::AUTO}));
}

TEST(GradingErrors, UnknownTypesAndMissingKeysFail)
{
    // A try block is used instead of EXPECT_THROW because the text of the error is checked too.
    // FAIL is reached only if nothing was thrown.
    try {
        grading::grade_question(question("essay"), Json::object(), "x");
        FAIL() << "no error";
    } catch (const ValueError& e) {
        EXPECT_EQ(e.message(), "Unknown question type 'essay'");
    }
    try {
        grading::grade_question(question("mcq"), Json::object(), {"a"});
        FAIL() << "no error";
    } catch (const KeyError& e) {
        EXPECT_EQ(e.key(), "correct_option_ids");
    }
    // The number is only compared once one was read.
    EXPECT_EQ(score(question("numeric"), Json::object(), "abc"), 0);
    EXPECT_THROW(score(question("numeric"), Json::object(), "12"), KeyError);
}

TEST(GradingResults, CorrectnessTotalsAndStars)
{
    using grading::AttemptResult;
    // Correctness has three states: true for full marks, false for anything less, including 1.5 of
    // 2, and none while the answer is queued. The extra parentheses keep the commas inside the
    // braces from splitting the macro arguments.
    EXPECT_EQ((QuestionResult{"a", 2.0, 2, grading::AUTO}.is_correct()), true);
    EXPECT_EQ((QuestionResult{"a", 1.5, 2, grading::AUTO}.is_correct()), false);
    EXPECT_EQ((QuestionResult{"a", 0.0, 2, grading::AUTO}.is_correct()), false);
    EXPECT_EQ((QuestionResult{"a", std::nullopt, 2, grading::QUEUED}.is_correct()), std::nullopt);

    // The queued question counts in the maximum, 2 + 3 + 1 = 6, but adds nothing to the score,
    // which stays at 1.5 until it is marked.
    const AttemptResult attempt{{{"a", 1.5, 2, grading::AUTO}, {"b", std::nullopt, 3, grading::QUEUED},
                                 {"c", 0.0, 1, grading::AUTO}}};
    EXPECT_EQ(attempt.max_score(), 6);
    EXPECT_EQ(attempt.score(), 1.5);
    EXPECT_EQ(attempt.pending(), 1);
    EXPECT_EQ(AttemptResult{}.max_score(), 0);
    EXPECT_EQ(AttemptResult{}.score(), 0);
    EXPECT_EQ(AttemptResult{}.pending(), 0);

    // The limits belong to the higher band, so 9 of 10 has three stars and 8.9 has two. A maximum
    // of zero or below gives no stars, whatever was earned.
    const std::vector<std::tuple<double, double, int>> stars = {
        {9, 10, 3}, {10, 10, 3}, {8.9, 10, 2}, {6, 10, 2}, {5.9, 10, 1}, {3, 10, 1}, {2.9, 10, 0},
        {0, 10, 0}, {0, 0, 0}, {5, 0, 0}, {5, -1, 0}, {0.9, 1, 3}, {0.3, 1, 1}};
    for (const auto& [earned, out_of, expected] : stars)
        EXPECT_EQ(grading::stars_for(earned, out_of), expected) << earned << "/" << out_of;

    // Each star from exactly its share (90 %, 60 %, 30 %): a score in tenths
    // written out or added up a tenth at a time as a total is (8.1 of 9 divides
    // to just under 0.9 in floating point), and a tenth less falls short.
    for (const auto& [tenths_of, out_of_tenth, star] : {std::tuple{9, 10, 3}, {3, 5, 2}, {3, 10, 1}}) {
        for (int max_tenths = 1; max_tenths <= 200; ++max_tenths) {
            // Maxima whose limit is not a whole number of tenths are skipped, as the integer
            // division below would cut the score short. For nine tenths that leaves the multiples
            // of ten: 90 tenths give 81, which is 8.1 of 9.
            if (max_tenths * tenths_of % out_of_tenth != 0) continue;
            const int score_tenths = max_tenths * tenths_of / out_of_tenth;
            // Adding 0.1 again and again gathers rounding errors, so this sum can differ from the
            // written-out score in its last digits and must still reach the same star.
            double added = 0;
            for (int i = 0; i < score_tenths; ++i) added += 0.1;
            const double max = max_tenths / 10.0;
            for (const double score : {score_tenths / 10.0, added}) {
                EXPECT_EQ(grading::stars_for(score, max), star) << score << " of " << max;
                // A tenth less has to land exactly one star lower, so any tolerance in the
                // comparison must stay well below a tenth. Even at the smallest maximum, 0.3 of
                // 0.5 becomes 0.2, which is 40 % and still worth one star.
                EXPECT_EQ(grading::stars_for(score - 0.1, max), star - 1) << score - 0.1 << " of " << max;
            }
        }
    }
}

// The certificate from exactly 80 %: every score in tenths that is four fifths of
// a maximum up to 20 earns it, whether the score is written out or added up mark
// by mark as a total is; a tenth less does not.
TEST(GradingCertificate, EarnedFromExactlyEightyPercent)
{
    for (int fifths = 1; fifths <= 40; ++fifths) {
        // Four fifths of 0.5 is 0.4, so stepping the maximum by halves keeps the limit at whole
        // tenths: with fifths at 7, the maximum is 3.5 and the limit 2.8.
        const double max = fifths * 0.5;
        double added = 0;
        for (int i = 0; i < fifths; ++i) added += 0.4;
        // These are three routes to the same score, which may differ in their last bits. The loop
        // variable hides the helper named score within this block.
        for (const double score : {fifths * 0.4, fifths * 4 / 10.0, added}) {
            EXPECT_TRUE(grading::earns_certificate(score, max, 0)) << score << " of " << max;
            // The last argument is the number of answers still waiting to be marked. A single one
            // holds back the certificate, even if the score already suffices.
            EXPECT_FALSE(grading::earns_certificate(score, max, 1)) << score << " of " << max << ", one waiting";
            EXPECT_FALSE(grading::earns_certificate(score - 0.1, max, 0)) << score - 0.1 << " of " << max;
        }
    }
    // 0.1 + 0.7 lies just under 0.8 in floating point and must pass, while 0.79999 must not, which
    // bounds the tolerance from above. The later rows cover a score over the maximum, a maximum of
    // zero or less, very large numbers, and values that are not finite, which earn nothing.
    const std::vector<std::tuple<double, double, bool>> cases = {
        {5.6, 7, true}, {2.4, 3, true}, {4.8, 6, true}, {0.1 + 0.7, 1, true}, {0.79999, 1, false},
        {1, 1, true}, {2, 1, true}, {0, 0, false}, {0, -1, false}, {-1, -1, false}, {1e30, 1e30, true},
        {7.9e29, 1e30, false}, {std::nan(""), 1, false}, {1, std::numeric_limits<double>::infinity(), false},
    };
    for (const auto& [earned, out_of, expected] : cases)
        EXPECT_EQ(grading::earns_certificate(earned, out_of, 0), expected) << earned << "/" << out_of;
}

namespace {

// A small paper of two sections: a choice, a written answer, then a number.
struct SmallPaper {
    paper::Paper paper;
    paper::AnswerKey key;
};

SmallPaper small_paper()
{
    // The number is 0 for each question, so it cannot tell them apart. Responses and answers are
    // found by id.
    auto q = [](const char* id, const char* type, double marks) {
        return Question{.id = id, .number = 0, .type = type, .marks = marks, .prompt = "?"};
    };
    SmallPaper p;
    p.paper.sections = {{"s1", "One", {q("c", "mcq", 1), q("w", "short_answer", 3)}},
                        {"s2", "Two", {q("n", "numeric", 2)}}};
    p.key.answers = {{"c", {{"correct_option_ids", {"b"}}}},
                     {"w", {{"rubric", {{"key_points", Json::array()}}}}},
                     {"n", {{"value", 7}, {"accepted", Json::array()}}}};
    return p;
}

}  // namespace

TEST(GradingAttempt, MarksEveryQuestionInPaperOrder)
{
    const auto p = small_paper();
    // The responses are given out of order, with an id the paper does not have. The results must
    // still follow the sections, c, w, n, and "zz" must leave no trace in them.
    const grading::Responses responses = {
        {"zz", "ignored"}, {"n", "seven"}, {"w", "Because it rains."}, {"c", Json::array({"b"})}};
    const auto attempt = grading::grade_attempt(p.paper, p.key, responses);
    EXPECT_EQ(attempt.results, (std::vector<QuestionResult>{{"c", 1.0, 1, grading::AUTO},
                                                            {"w", std::nullopt, 3, grading::QUEUED},
                                                            {"n", 2.0, 2, grading::AUTO}}));
    EXPECT_EQ(attempt.score(), 3);
    EXPECT_EQ(attempt.max_score(), 6);
    EXPECT_EQ(attempt.pending(), 1);
}

TEST(GradingAttempt, MissingResponsesAreUnansweredAndMissingKeysFail)
{
    auto p = small_paper();
    // An explicit null for w and no entry at all for c and n must lead to the same result: 0
    // marks, settled automatically. The written question is therefore not queued.
    const auto attempt = grading::grade_attempt(p.paper, p.key, {{"w", nullptr}});
    EXPECT_EQ(attempt.results, (std::vector<QuestionResult>{{"c", 0.0, 1, grading::AUTO},
                                                            {"w", 0.0, 3, grading::AUTO},
                                                            {"n", 0.0, 2, grading::AUTO}}));
    EXPECT_EQ(attempt.pending(), 0);

    const auto empty = grading::grade_attempt(paper::Paper{}, paper::AnswerKey{}, {{"c", "x"}});
    EXPECT_TRUE(empty.results.empty());
    EXPECT_EQ(grading::stars_for(empty.score(), empty.max_score()), 0);

    // The key of n is removed while no response is given. The error must come all the same, so an
    // incomplete key shows itself even when the question was left unanswered.
    p.key.answers.erase("n");
    try {
        grading::grade_attempt(p.paper, p.key, {});
        FAIL() << "no error";
    } catch (const KeyError& e) {
        EXPECT_EQ(e.key(), "n");
    }
}

TEST(GradingAttempt, MarksTheFixtureOfEveryType)
{
    // The directory macro must expand to a string literal, because the file name is joined to it
    // by placing the two literals side by side.
    const auto loaded = paper::load_paper(ILVOR_FIXTURES_DIR "/all_types.json");
    const grading::Responses right = {
        {"mcq", Json::array({"b"})},
        {"true_false", Json::array({"true"})},
        {"fill_blank", " Kitten!"},
        {"multi_blank", {"Red", "purple"}},
        {"numeric", "8"},
        {"arithmetic", "42"},
        {"match", {{"l1", "r2"}, {"l2", "r1"}}},
        {"ordering", {"i2", "i1", "i4", "i3"}},
        {"picture_choice", Json::array({"cat"})},
        {"odd_one_out", Json::array({"o3"})},
        {"sort_groups", {{"s1", "land"}, {"s2", "water"}, {"s3", "land"}, {"s4", "water"}}},
        {"tap_picture", {0.25, 0.55}},
        {"label_picture", {{"leaf", "leaf"}, {"stem", "stem"}}},
        {"clock", "3:30"},
        {"number_line", "7"},
        {"count_objects", "6"},
        {"make_sentence", {"w1", "w2", "w3", "w4", "w5", "w6"}},
        {"spell_word", {"t1", "t2", "t3"}},
        {"short_answer", "It keeps us healthy and cool."},
    };
    const auto full = grading::grade_attempt(loaded.paper, loaded.key, right);
    // ASSERT stops the test here if the count is wrong. Going on with no results would make the
    // call of back() below undefined.
    ASSERT_EQ(full.results.size(), 19u);
    for (const auto& r : full.results) {
        // The written answer is queued, so its correctness is none rather than true. It is checked
        // as a whole result after the loop.
        if (r.question_id == "short_answer") continue;
        EXPECT_EQ(r.is_correct(), true) << r.question_id.toStdString();
    }
    EXPECT_EQ(full.results.back(), (QuestionResult{"short_answer", std::nullopt, 3, grading::QUEUED}));
    EXPECT_EQ(full.max_score(), 26);
    // The score falls 3 short of the maximum of 26, which is exactly the marks of the queued short
    // answer.
    EXPECT_EQ(full.score(), 23);
    EXPECT_EQ(full.pending(), 1);

    // Nothing answered, or only the empty values the input widgets start with.
    const grading::Responses blank = {
        {"mcq", Json::array()}, {"fill_blank", ""}, {"multi_blank", {"", ""}},
        {"match", {{"l1", nullptr}, {"l2", nullptr}}}, {"ordering", nullptr}, {"tap_picture", nullptr},
        {"clock", ""}, {"number_line", ""}, {"make_sentence", nullptr}, {"short_answer", "   "}};
    // The second set also leaves out some ids, so missing and empty responses are mixed in one
    // attempt. In both runs the short answer is blank and gets 0 at once, which is why nothing is
    // pending.
    for (const auto& responses : {grading::Responses{}, blank}) {
        const auto none = grading::grade_attempt(loaded.paper, loaded.key, responses);
        ASSERT_EQ(none.results.size(), 19u);
        for (const auto& r : none.results) {
            EXPECT_EQ(r.score, 0.0) << r.question_id.toStdString();
            EXPECT_EQ(r.status, grading::AUTO) << r.question_id.toStdString();
        }
        EXPECT_EQ(none.max_score(), 26);
        EXPECT_EQ(none.pending(), 0);
        EXPECT_EQ(grading::stars_for(none.score(), none.max_score()), 0);
    }
}
