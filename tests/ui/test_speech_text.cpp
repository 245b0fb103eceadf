// The text read aloud for a question.

#include "ui/base/speech.h"

#include <gtest/gtest.h>

#include <map>
#include "support/qt_printers.h"

namespace {

using ilvor::paper::Choice;
using ilvor::paper::Question;
using ilvor::speech::spoken_text;

// Loaded once, on the first call, and kept for the rest of the program. The whole load result is
// the static, because the reference handed out points into it.
const ilvor::paper::Paper& fixture_paper()
{
    static const auto loaded = ilvor::paper::load_paper(ILVOR_FIXTURES_DIR "/all_types.json");
    return loaded.paper;
}

// Ids count up from c1 in the order given, so "d", "o" become c1 and c2. An empty text still makes
// a choice with an id; the tests below use that for an option without words.
std::vector<Choice> choices(std::initializer_list<const char*> texts)
{
    std::vector<Choice> out;
    int n = 0;
    for (const char* text : texts) out.push_back(Choice{QStringLiteral("c%1").arg(++n), QString::fromUtf8(text)});
    return out;
}

// Items, labels and tiles come in the shuffled order the child sees (for these
// questions it differs from the stored one); options, the left column and the
// groups in stored order.
TEST(SpokenText, EveryTypeOfTheFixturePaper)
{
    // Keyed by question type. The doubled marks are expected: the ". " that joins the parts
    // follows whatever the prompt ends with, so "belong?" is read "belong?. Cat". An arithmetic
    // prompt is joined to its sum by a space alone.
    const std::map<QString, QString> expected = {
        {"mcq", "Which number is even?. A: 3. B: 4. C: 7"},
        {"true_false", "The sun rises in the east.. True. False"},
        {"fill_blank", "A baby cat is called a  blank ."},
        {"multi_blank", "Roses are  blank  and violets are  blank ."},
        {"numeric", "How many legs does a spider have?"},
        {"arithmetic", "Work out the sum. 27 plus 15 equals what number?"},
        {"match", "Match each animal to its home.. Bird, Bee"},
        {"ordering", "Put the numbers from smallest to largest.. 19, 12, 30, 5"},
        {"picture_choice", "Which one says meow?. Cat, Dog"},
        {"odd_one_out", "Which one does not belong?. Cat, Dog, Fish, Cow"},
        {"sort_groups",
         "Sort the animals: do they live on land or in water?. The groups are Land and Water. Fish, Whale, Dog, Cat"},
        {"tap_picture", "Tap on the red square."},
        {"label_picture", "Label the parts of the plant.. The words are Stem, Leaves"},
        {"clock", "What time does the clock show?"},
        {"number_line", "Put 7 on the number line."},
        {"count_objects", "Count the apples."},
        {"make_sentence", "Make a sentence from the words.. The words are cat, the, mat., The, on, sat"},
        {"spell_word", "Spell the animal that barks."},
        {"short_answer", "Why do we need to drink water?"},
    };
    const auto questions = fixture_paper().questions();
    // A question added to the fixture paper needs its entry in the table: the sizes must agree,
    // and at() below throws for a type that has none.
    ASSERT_EQ(questions.size(), expected.size());
    for (const Question& q : questions) {
        SCOPED_TRACE(q.type.toStdString());
        EXPECT_EQ(spoken_text(q), expected.at(q.type));
        // Asking twice must give the same words: the shuffled order may not change from one
        // reading to the next.
        EXPECT_EQ(spoken_text(q), spoken_text(q));
    }
}

TEST(SpokenText, SumsReadTheMissingNumberAsWhatNumber)
{
    // A typed empty value, so that each row below can leave out one of its three numbers.
    const std::optional<long long> none;
    struct Case {
        const char* op;
        std::optional<long long> a, b, result;
        const char* expected;
    };
    // The gap is read where it stands: with a missing, "-", 4 and 5 give "what number minus 4
    // equals 5?".
    const Case cases[] = {
        {"+", 7, none, 12, "Go. 7 plus what number equals 12?"},
        {"x", 9, 3, none, "Go. 9 times 3 equals what number?"},
        {"-", none, 4, 5, "Go. what number minus 4 equals 5?"},
        {"/", 12, 3, none, "Go. 12 divided by 3 equals what number?"},
        // A negative number keeps its sign: "-" is never spoken as "minus".
        {"-", -3, 4, none, "Go. -3 minus 4 equals what number?"},
        {"+", -3, none, -10, "Go. -3 plus what number equals -10?"},
    };
    for (const Case& c : cases) {
        // Fields not named here keep their defaults. The named ones must stay in the order
        // Question declares them.
        const Question q{.id = "s", .number = 1, .type = "arithmetic", .marks = 1, .prompt = "Go.",
                         .sum_a = c.a, .sum_op = c.op, .sum_b = c.b, .sum_result = c.result};
        EXPECT_EQ(spoken_text(q), QString::fromUtf8(c.expected));
    }
}

TEST(SpokenText, PromptsAndOptionsSpeakBlanksAndSigns)
{
    struct Case {
        const char* type;
        const char* prompt;
        std::vector<Choice> options;
        const char* expected;
    };
    // Three underscores make one " blank " with its own spaces, and a single one left over is a
    // space: four give "a blank  b", six give two blanks. A sign is spoken only with a space on
    // both sides, and in "1 + + 2" the first plus uses up the space the second would need. An mcq
    // option without text keeps its letter, while the picture types leave such options out,
    // together with the joining ". " when none has words.
    const Case cases[] = {
        {"fill_blank", "The cat ___ on the mat.", {}, "The cat  blank  on the mat."},
        {"fill_blank", "a_b", {}, "a b"},
        {"fill_blank", "a____b", {}, "a blank  b"},
        {"multi_blank", "a______b", {}, "a blank  blank b"},
        {"numeric", "What is 6 \u00D7 7?", {}, "What is 6 times 7?"},
        {"numeric", "What is 6\u00D77?", {}, "What is 6\u00D77?"},
        {"numeric", "9 \u2212 2 and 8 \u00F7 4 and 1 + 1", {}, "9 minus 2 and 8 divided by 4 and 1 plus 1"},
        // Operation codes are not signs: only "+" is both.
        {"numeric", "3 - 2, 3 x 2, 6 / 2", {}, "3 - 2, 3 x 2, 6 / 2"},
        {"numeric", "1 + + 2", {}, "1 plus + 2"},
        {"mcq", "Pick.", choices({"2 + 2", "", "Five"}), "Pick.. A: 2 plus 2. B: . C: Five"},
        {"picture_choice", "Which?", choices({"", ""}), "Which?"},
        {"odd_one_out", "Which?", choices({"", "Cat", ""}), "Which?. Cat"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.prompt);
        const Question q{.id = "p", .number = 1, .type = c.type, .marks = 1, .prompt = QString::fromUtf8(c.prompt),
                         .options = c.options};
        EXPECT_EQ(spoken_text(q), QString::fromUtf8(c.expected));
    }
}

TEST(SpokenText, OptionsPastTheEighthLetterReadTheirTextAlone)
{
    // Ten options against the eight letters A to H: the ninth and tenth are still read, in their
    // places, but without a letter.
    const Question q{.id = "m", .number = 1, .type = "mcq", .marks = 1, .prompt = "Pick.",
                     .options = choices({"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"})};
    EXPECT_EQ(spoken_text(q), "Pick.. A: 1. B: 2. C: 3. D: 4. E: 5. F: 6. G: 7. H: 8. 9. 10");
}

TEST(SpokenText, SortingPicturesWithoutWordsEndsAfterTheGroups)
{
    // With no item to name, the text still ends in the ". " that would lead to the items, so the
    // trailing space is part of what is expected.
    const Question q{.id = "g", .number = 1, .type = "sort_groups", .marks = 1, .prompt = "Sort.",
                     .items = choices({"", "", ""}), .groups = choices({"Hot", "Cold"})};
    EXPECT_EQ(spoken_text(q), "Sort.. The groups are Hot and Cold. ");
}

TEST(SpokenText, LetterTilesAreNeverRead)
{
    // The tiles are filled in so that their absence from the speech means something; the words of
    // make_sentence, by contrast, are read out.
    const Question q{.id = "w", .number = 1, .type = "spell_word", .marks = 1, .prompt = "Spell it.",
                     .tiles = choices({"d", "o", "g"})};
    EXPECT_EQ(spoken_text(q), "Spell it.");
}

}  // namespace
