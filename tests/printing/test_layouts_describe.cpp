// Plain-text descriptions of a child's answer and of the correct answer, over
// every question type of the fixture paper and the awkward values around them.
#include "core/base/errors.h"
#include "printing/layouts.h"
#include "test_layouts_support.h"

#include <gtest/gtest.h>
#include "support/qt_printers.h"

using namespace ilvor;
using json::Json;
using layouts::describe_answer;
using layouts::describe_response;
using paper::Choice;
using paper::Question;

namespace {

// The paper is loaded once and shared by the tests of this fixture. A test that needs a different
// question changes a copy, so no test depends on what another did before it.
class DescribeAnswers : public ::testing::Test {
protected:
    static void SetUpTestSuite() { loaded_ = new paper::LoadedPaper(ilvor::testing::all_types_paper()); }
    static void TearDownTestSuite()
    {
        // The suite owns the paper through a raw pointer. Clearing it after the delete keeps a
        // stale address from outliving the paper.
        delete loaded_;
        loaded_ = nullptr;
    }
    // The reference points into the shared paper and is valid only until the suite is torn down.
    // Assigning it to a plain Question makes the copy that tests may edit.
    static const Question& q(const char* id) { return loaded_->paper.question(QString::fromLatin1(id)); }
    static const Json& key(const char* id) { return loaded_->key.at(QString::fromLatin1(id)); }

    static paper::LoadedPaper* loaded_;
};

paper::LoadedPaper* DescribeAnswers::loaded_ = nullptr;

// Expected texts hold arrows and other characters outside ASCII, so they must be read as UTF-8;
// the Latin-1 conversion used for ids would garble them.
QString u(const char* text)
{
    return QString::fromUtf8(text);
}

}  // namespace

TEST_F(DescribeAnswers, EveryTypeDescribesTheChildsAnswerAndTheKey)
{
    // Each row gives a response, the text expected for it and the text expected for the key.
    // Several responses are flawed on purpose: an unknown id in ordering becomes "?", a pair
    // matched to null is dropped, and an item sorted into the unknown group "sea" keeps its name
    // with "?" as its group. Spaces stay in fill_blank but are trimmed in arithmetic and
    // multi_blank.
    const struct {
        const char* id;
        Json response;
        const char* given;
        const char* correct;
    } cases[] = {
        {"mcq", Json::array({"b"}), "4", "4"},
        {"true_false", Json::array({"true"}), "True", "True"},
        {"fill_blank", "  kitty ", "  kitty ", "kitten / kitty"},
        {"multi_blank", Json::array({" red ", "", "x"}), "red | - | x", "red | blue / purple"},
        {"numeric", "8", "8 legs", "8 / eight legs"},
        {"arithmetic", " 42 ", "42", "42"},
        {"match", Json{{"l1", "r2"}, {"l2", nullptr}}, "Bird → Nest", "Bird → Nest; Bee → Hive"},
        {"ordering", Json::array({"i2", "i1", "zz"}), "5, 12, ?", "5, 12, 19, 30"},
        {"picture_choice", Json::array({"fish", "cat", "nope"}), "picture (c), Cat, nope", "Cat"},
        {"odd_one_out", Json::array({"o3"}), "Fish", "Fish"},
        {"sort_groups", Json{{"s1", "land"}, {"s2", nullptr}, {"s3", "sea"}}, "Dog → Land; Cat → ?",
         "Land: Dog, Cat | Water: Fish, Whale"},
        {"tap_picture", Json::array({0.2, 0.3}), "tapped the picture", "the marked place on the picture"},
        {"label_picture", Json{{"stem", "stem"}, {"leaf", "leaf"}, {"root", "leaf"}}, "2: Stem; 1: Leaves",
         "1: Leaves; 2: Stem"},
        {"clock", "3:30", "3:30", "3:30"},
        {"number_line", "7", "7", "7"},
        {"count_objects", "6", "6", "6"},
        {"make_sentence", Json::array({"w1", "w2", "w3", "nope"}), "The cat sat ?",
         "The cat sat on the mat. / On the mat the cat sat."},
        {"spell_word", Json::array({"t1", "t2", "t3"}), "dog", "dog"},
        {"short_answer", "Because\nwater", "Because\nwater",
         "Our body needs water to stay healthy, keep cool and carry food around."},
    };
    QStringList covered;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(describe_response(q(c.id), c.response), u(c.given));
        EXPECT_EQ(describe_answer(q(c.id), key(c.id)), u(c.correct));
        // Collects the type rather than the id, for the comparison with the full list after the
        // loop.
        covered << q(c.id).type;
    }
    covered.sort();
    // Sorting a copy leaves the shared list alone and makes the order of the rows irrelevant. A
    // new question type fails here until it has a row, and so does a type with two rows.
    QStringList all = paper::QUESTION_TYPES;
    all.sort();
    EXPECT_EQ(covered, all);
}

TEST_F(DescribeAnswers, NothingGivenIsNotAnsweredForEveryType)
{
    for (const Question& question : loaded_->paper.questions()) {
        // All four empty shapes are tried on each question, including those its type would not
        // normally use, such as an object for a multiple choice.
        for (const Json& nothing : {Json(), Json(""), Json::array(), Json::object()}) {
            SCOPED_TRACE(question.type.toStdString() + " " + nothing.dump());
            EXPECT_EQ(describe_response(question, nothing), QStringLiteral("(not answered)"));
        }
    }
    // Values that are answers although they look empty.
    EXPECT_EQ(describe_response(q("numeric"), 0), QStringLiteral("0 legs"));
    // Spaces alone count as an answer, so the test for emptiness must not trim first.
    EXPECT_EQ(describe_response(q("fill_blank"), "  "), QStringLiteral("  "));
    // The array has entries, so it counts as answered, and each empty blank gets its own dash.
    EXPECT_EQ(describe_response(q("multi_blank"), Json::array({"", ""})), QStringLiteral("- | -"));
}

TEST_F(DescribeAnswers, ValuesWrittenAsText)
{
    const struct {
        Json value;
        const char* text;
    } cases[] = {
        {7, "7"}, {2.5, "2.5"}, {3.0, "3"}, {0.0001, "0.0001"}, {0.00001, "0.00001"}, {1e16, "10000000000000000"},
        {123456789012345.0, "123456789012345"}, {12345.75, "12345.75"}, {-2500000.5, "-2500000.5"},
    };
    // This type adds no unit and shows the value unchanged, so the number formatting is seen by
    // itself.
    for (const auto& c : cases) EXPECT_EQ(describe_response(q("fill_blank"), c.value), u(c.text)) << c.value.dump();
    Question no_unit = q("numeric");
    no_unit.unit.clear();
    // Numeric keeps the spaces the child typed, whereas arithmetic turns " 42 " into "42".
    EXPECT_EQ(describe_response(no_unit, " 12 "), QStringLiteral(" 12 "));
    EXPECT_EQ(describe_response(q("numeric"), "12"), QStringLiteral("12 legs"));
}

TEST_F(DescribeAnswers, OptionsWithoutTextAndUnknownIds)
{
    Question mcq = q("mcq");
    // The first option has only a picture and the second only a text, which separates naming by
    // text from naming by position.
    mcq.options = {Choice{QStringLiteral("p"), QString(), QStringLiteral("assets/cat.png")},
                   Choice{QStringLiteral("b"), QStringLiteral("B"), std::nullopt}};
    // Multiple choice names a text-less option by its empty text, an unknown one by its id.
    EXPECT_EQ(describe_response(mcq, Json::array({"p", "b", "x"})), QStringLiteral(", B, x"));

    Question pictures = q("picture_choice");
    pictures.options = mcq.options;
    // The names follow the order of the response, while the letter comes from the option's place
    // in the question: "p" is given second but is the first option, hence (a).
    EXPECT_EQ(describe_response(pictures, Json::array({"b", "p"})), QStringLiteral("B, picture (a)"));
    EXPECT_EQ(layouts::detail::option_name(pictures, QStringLiteral("zz")), QStringLiteral("zz"));

    Question sort = q("sort_groups");
    sort.items.push_back(Choice{QStringLiteral("s5"), QString(), QStringLiteral("assets/cat.png")});
    // An item without text is called "picture", and an unknown item keeps its pair with "?" for a
    // name.
    EXPECT_EQ(describe_response(sort, Json{{"s5", "water"}, {"zz", "land"}}),
              u("picture → Water; ? → Land"));
    // Items with a null or empty group are left out. The object itself isn't empty, so the result
    // is an empty text and not "(not answered)".
    EXPECT_EQ(describe_response(sort, Json{{"s1", nullptr}, {"s2", ""}}), QString());

    // A box mapped to nothing shows "?"; a box that is not on the picture is left out.
    EXPECT_EQ(describe_response(q("label_picture"), Json{{"stem", nullptr}, {"nowhere", "leaf"}}),
              QStringLiteral("2: ?"));

    // A right id the question lacks is "?", a left id it lacks drops the pair.
    EXPECT_EQ(describe_response(q("match"), Json{{"l2", "zz"}, {"lx", "r1"}}), u("Bee → ?"));

    // Tiles are joined without spaces, and an unknown one holds its place with "?" so the gap in
    // the word shows.
    EXPECT_EQ(describe_response(q("spell_word"), Json::array({"t1", "zz", "t3"})), QStringLiteral("d?g"));
}

TEST_F(DescribeAnswers, AnswerNumbersAndTimes)
{
    Question clock = q("clock");
    // Minutes are padded to two digits, hours are not.
    EXPECT_EQ(describe_answer(clock, Json{{"hour", 3}, {"minute", 5}}), QStringLiteral("3:05"));
    EXPECT_EQ(describe_answer(clock, Json{{"hour", 12}, {"minute", 30}}), QStringLiteral("12:30"));

    // Whole numbers read the same whether stored as integer or double. The sum 0.1 + 0.2 isn't
    // exactly 0.3 as a double, and its digits must come out in full, not rounded.
    const struct {
        Json value;
        const char* text;
    } numbers[] = {{0.5, "0.5"},         {3.0, "3"},         {0.00001, "0.00001"},      {1234567.0, "1234567"},
                   {1234567, "1234567"}, {12345.75, "12345.75"}, {1000000.5, "1000000.5"}, {-2500000.5, "-2500000.5"},
                   {0.1 + 0.2, "0.30000000000000004"}};
    for (const auto& c : numbers) {
        EXPECT_EQ(describe_answer(q("number_line"), Json{{"value", c.value}}), u(c.text)) << c.value.dump();
        EXPECT_EQ(describe_answer(q("arithmetic"), Json{{"value", c.value}}), u(c.text)) << c.value.dump();
    }
    // The value comes first, then the accepted texts, with the unit once at the end.
    EXPECT_EQ(describe_answer(q("numeric"), Json{{"value", 0.5}, {"accepted", Json::array({"half"})}}),
              QStringLiteral("0.5 / half legs"));
    paper::Question unitless = q("numeric");
    unitless.unit.clear();
    // The list of accepted texts may be absent; the value alone is enough.
    EXPECT_EQ(describe_answer(unitless, Json{{"value", 6}}), QStringLiteral("6"));
}

// Items in a group are expected in the order of the record: s3 stands before s1, so Cat precedes
// Dog.
TEST_F(DescribeAnswers, AnswerEdgeCases)
{
    // A group that receives no item keeps its label and the space after the colon.
    EXPECT_EQ(describe_answer(q("sort_groups"), Json{{"groups", Json{{"s3", "land"}, {"s1", "land"}}}}),
              QStringLiteral("Land: Cat, Dog | Water: "));
    // A short answer without a rubric, or with no key points in it, gives an empty text instead of
    // an error, unlike the types listed in MissingAnswerFieldsFail.
    EXPECT_EQ(describe_answer(q("short_answer"), Json::object()), QString());
    EXPECT_EQ(describe_answer(q("short_answer"), Json{{"rubric", Json{{"key_points", Json::array()}}}}), QString());
    // A model answer written as a number reads as the number, whole.
    for (const auto& [model, text] :
         {std::pair{Json(2.0), "2"}, {Json(1e16), "10000000000000000"}, {Json(0.00001), "0.00001"}})
        EXPECT_EQ(describe_answer(q("short_answer"), Json{{"rubric", Json{{"model_answer", model}}}}), u(text))
            << model.dump();
    Question unknown = q("short_answer");
    unknown.type = QStringLiteral("drawing");
    // A type the code doesn't know falls back to the response as compact JSON, and its answer to
    // the rubric's model answer.
    EXPECT_EQ(describe_response(unknown, Json::array({1, "a"})), QStringLiteral("[1,\"a\"]"));
    EXPECT_EQ(describe_answer(unknown, Json{{"rubric", Json{{"model_answer", "M"}}}}), QStringLiteral("M"));
}

TEST_F(DescribeAnswers, MissingAnswerFieldsFail)
{
    const struct {
        const char* id;
        const char* field;
    } cases[] = {
        {"mcq", "correct_option_ids"}, {"true_false", "correct_option_ids"}, {"picture_choice", "correct_option_ids"},
        {"odd_one_out", "correct_option_ids"}, {"sort_groups", "groups"}, {"label_picture", "labels"},
        {"clock", "hour"}, {"number_line", "value"}, {"count_objects", "value"}, {"make_sentence", "sentences"},
        {"spell_word", "word"}, {"fill_blank", "accepted"}, {"match", "pairs"}, {"ordering", "order"},
        {"multi_blank", "blanks"}, {"numeric", "value"}, {"arithmetic", "value"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        // Erasing from a copy keeps the shared key complete for the other tests.
        Json record = key(c.id);
        record.erase(c.field);
        try {
            describe_answer(q(c.id), record);
            // Reached only if nothing was thrown. It records the failure without ending the test,
            // so the remaining types still run.
            ADD_FAILURE() << "no error";
        } catch (const KeyError& e) {
            // The error must name the erased field, so that a KeyError raised for some other
            // reason doesn't pass.
            EXPECT_EQ(e.key(), QString::fromLatin1(c.field));
        }
    }
    // The table removes only the hour, so a clock record without its minute is tried separately.
    EXPECT_THROW(describe_answer(q("clock"), Json{{"hour", 3}}), KeyError);
    // An item the question does not have cannot be placed in a group.
    EXPECT_THROW(describe_answer(q("sort_groups"), Json{{"groups", Json{{"zz", "land"}}}}), KeyError);
}
