// The rules of each question type: problems, the fields they fill and the answer records.
#include "core/base/errors.h"
#include "core/marking/grading.h"
#include "core/papers/paper.h"

#include <gtest/gtest.h>
#include "support/qt_printers.h"

using namespace ilvor;
using namespace ilvor::paper;

namespace {

// What one run of the rules leaves behind. It holds copies, so it stays usable after the step and
// the lists it was built from are gone.
struct Outcome {
    // The messages joined by line breaks, empty when the question has no problem. Comparing the
    // whole text checks the wording, the number and the order of the messages at once.
    std::string problems;
    Question fields;
    // The answer record as the step holds it after the rules ran. The tests expect an empty object
    // where a question was rejected before its answer was worked out, as for 7 / 2 in the
    // arithmetic test.
    Json record;
};

// Applies the type rules to one question object, read as question 5.
Outcome run(const char* question_json)
{
    // The parsed question is const, so a key must be known to exist before it is read with [].
    // That is why marks, prompt and image are guarded by contains(); "type" is not, so each
    // question passed in must carry it as a text.
    const Json q = Json::parse(question_json);
    const QString prefix = QStringLiteral("question 5");
    QStringList problems;
    // The parts common to all types are filled in before the type rules run, since some rules read
    // them: a short answer compares its rubric with the marks, and a multi_blank counts the blanks
    // in the prompt. Without them in the JSON the question is worth 1 and asks "?", which holds no
    // blank.
    Question fields{.id = QStringLiteral("q"), .number = 5, .type = QString::fromStdString(q["type"].get<std::string>()),
                    .marks = q.contains("marks") ? q["marks"].get<double>() : 1.0,
                    .prompt = q.contains("prompt") ? QString::fromStdString(q["prompt"].get<std::string>()) : QStringLiteral("?")};
    // The question's own picture, which tap_picture, label_picture and count_objects look for.
    // Pictures of single options or items stay in the JSON and are read from there.
    if (q.contains("image")) fields.image = QString::fromStdString(q["image"].get<std::string>());
    // The step works on the local lists rather than on copies: what the rules add to problems and
    // fields is read from these locals afterwards, while the record is read from the step itself.
    // The locals therefore have to outlive it.
    detail::TypeStep step{.question = q, .prefix = prefix, .problems = problems, .fields = fields};
    // An answer of the wrong JSON kind can raise ValueError here instead of adding a problem;
    // run() lets it through, and the last test relies on that.
    detail::apply_type_rules(step);
    return {problems.join(QLatin1Char('\n')).toStdString(), fields, step.record};
}

// A question and the exact messages expected for it, both as plain pointers. Use it with string
// literals; questions put together at run time go into pairs holding a std::string, as the text of
// a temporary would be gone before the loop reads it.
struct Case {
    const char* question;
    const char* problems;
};

// Uses EXPECT rather than ASSERT, so one wrong row does not hide those after it, and prints the
// question to tell which row failed.
void check_problems(const std::vector<Case>& cases)
{
    for (const auto& c : cases) EXPECT_EQ(run(c.question).problems, c.problems) << c.question;
}

// The ids in the order of the list, so that comparing them checks the order of the choices as well
// as which ones are there.
QStringList ids(const std::vector<Choice>& choices)
{
    QStringList out;
    for (const auto& c : choices) out << c.id;
    return out;
}

// A key with its value but no braces around it, to be spliced into a larger object; whoever uses
// it has to supply the commas.
const char* OPTIONS_ABC = R"("options": [{"id": "a", "text": "A"}, {"id": "b", "text": "B"}, {"id": "c", "text": "C"}])";

// Takes the JSON text of the whole answer object, not just the list of ids, so that a case can
// also leave the key out with {} or add others to it.
std::string mcq(const char* answer)
{
    return std::string(R"({"type": "mcq", )") + OPTIONS_ABC + R"(, "answer": )" + answer + "}";
}

}  // namespace

// One or more ids from the options are right. The checks run in a fixed order: the options list,
// then the answer's ids, then the number of options, so a question without options gives three
// messages, as each check goes on after the one before.
TEST(ClassicTypes, MultipleChoice)
{
    // Expected for a missing list, an empty one, and a value that is no list. An id that is there
    // but unknown, or is the number 1 instead of a text, gets the other message.
    const char* needs = "question 5: answer needs 'correct_option_ids'";
    // The pairs own the questions, because mcq() returns a temporary string. The messages are
    // literals and can stay pointers.
    const std::vector<std::pair<std::string, const char*>> cases = {
        {mcq(R"({"correct_option_ids": ["b"]})"), ""},
        {mcq(R"({"correct_option_ids": ["a", "c"]})"), ""},
        {mcq(R"({"correct_option_ids": []})"), needs},
        {mcq(R"({"correct_option_ids": "b"})"), needs},
        {mcq(R"({"correct_option_ids": true})"), needs},
        {mcq(R"({})"), needs},
        {mcq(R"({"correct_option_ids": ["b", "d"]})"), "question 5: correct option is not one of the options"},
        {mcq(R"({"correct_option_ids": [1]})"), "question 5: correct option is not one of the options"},
        {R"({"type": "mcq", "answer": {"correct_option_ids": ["a"]}})",
         "question 5 options: needs a non-empty list\n"
         "question 5: correct option is not one of the options\n"
         "question 5: an MCQ needs at least 2 options"},
        {R"({"type": "mcq", "options": [{"id": "a", "text": "A"}], "answer": {"correct_option_ids": ["a"]}})",
         "question 5: an MCQ needs at least 2 options"},
    };
    for (const auto& [q, expected] : cases) EXPECT_EQ(run(q.c_str()).problems, expected) << q;

    // The paper never states whether several options may be picked; it follows from the number of
    // correct ids, one here and two in the next line.
    EXPECT_FALSE(run(mcq(R"({"correct_option_ids": ["b"]})").c_str()).fields.multiple);
    EXPECT_TRUE(run(mcq(R"({"correct_option_ids": ["a", "c"]})").c_str()).fields.multiple);
    // A repeated id is not folded: ["a", "a"] counts as two, so multiple is true, and the record
    // keeps both. The stray "value" key does not reach the record.
    const Outcome twice = run(mcq(R"({"correct_option_ids": ["a", "a"], "value": 3})").c_str());
    EXPECT_TRUE(twice.fields.multiple);
    EXPECT_EQ(twice.record, Json::parse(R"({"correct_option_ids": ["a", "a"]})"));
    EXPECT_EQ(ids(twice.fields.options), (QStringList{"a", "b", "c"}));
}

// The value must be a JSON boolean. 1, 0 and "true" are refused rather than converted, and a
// question with no answer at all gets the same message as one with a null value.
TEST(ClassicTypes, TrueFalse)
{
    const char* needs = "question 5: answer needs 'value': true or false";
    check_problems({
        {R"({"type": "true_false", "answer": {"value": true}})", ""},
        {R"({"type": "true_false", "answer": {"value": 1}})", needs},
        {R"({"type": "true_false", "answer": {"value": 0}})", needs},
        {R"({"type": "true_false", "answer": {"value": "true"}})", needs},
        {R"({"type": "true_false", "answer": {"value": null}})", needs},
        {R"({"type": "true_false"})", needs},
    });
    // Options written in the paper are ignored in favour of the fixed pair. The record has the
    // shape of a multiple choice answer, with the boolean turned into the id "true" or "false".
    const Outcome yes = run(R"({"type": "true_false", "options": [{"id": "x", "text": "X"}], "answer": {"value": true}})");
    EXPECT_EQ(yes.record, Json::parse(R"({"correct_option_ids": ["true"]})"));
    EXPECT_EQ(yes.fields.options, TRUE_FALSE_OPTIONS);
    EXPECT_EQ(run(R"({"type": "true_false", "answer": {"value": false}})").record["correct_option_ids"],
              Json::parse(R"(["false"])"));
}

// One accepted text that is more than white space is enough; a list holding nothing but blanks
// counts as empty.
TEST(ClassicTypes, FillBlank)
{
    const char* needs = "question 5: answer needs a non-empty 'accepted' list";
    check_problems({
        {R"({"type": "fill_blank", "answer": {"accepted": ["  ", "cat"]}})", ""},
        {R"({"type": "fill_blank", "answer": {"accepted": ["  ", "\t"]}})", needs},
        {R"({"type": "fill_blank", "answer": {"accepted": []}})", needs},
        {R"({"type": "fill_blank", "answer": {"accepted": "cat"}})", needs},
        {R"({"type": "fill_blank"})", needs},
    });
    // The record keeps the list as written: the blank entry stays, " cat" keeps its space, and the
    // number 7 becomes the text "7". A missing case_sensitive is written out as false.
    EXPECT_EQ(run(R"({"type": "fill_blank", "answer": {"accepted": ["  ", " cat", 7]}})").record,
              Json::parse(R"({"accepted": ["  ", " cat", "7"], "case_sensitive": false})"));
    // The flag goes by whether its value is empty or zero, not by its meaning: the text "false" is
    // a non-empty string and so turns case sensitivity on, while 0 and null leave it off.
    for (const auto& [flag, expected] : std::vector<std::pair<const char*, bool>>{
             {"true", true}, {"\"false\"", true}, {"false", false}, {"0", false}, {"null", false}}) {
        const std::string q =
            std::string(R"({"type": "fill_blank", "answer": {"accepted": ["a"], "case_sensitive": )") + flag + "}}";
        EXPECT_EQ(run(q.c_str()).record["case_sensitive"], expected) << flag;
    }
}

// The pairs must cover exactly the left items, while the right side is free: x may serve both a
// and b, and z may stay unused.
TEST(ClassicTypes, Match)
{
    // Two left and three right items are fixed; a case varies just the pairs, given as JSON text
    // so that it can also be a list.
    const auto match = [](const char* pairs) {
        return std::string(R"({"type": "match", "left": [{"id": "a", "text": "A"}, {"id": "b", "text": "B"}],
            "right": [{"id": "x", "text": "X"}, {"id": "y", "text": "Y"}, {"id": "z", "text": "Z"}],
            "answer": {"pairs": )") + pairs + "}}";
    };
    // Covers both directions: b left out, and a key c that is no left item. A list in place of the
    // object gets this message too.
    const char* every = "question 5: answer 'pairs' must give a match for every left item";
    const std::vector<std::pair<std::string, const char*>> cases = {
        {match(R"({"a": "x", "b": "x"})"), ""},
        {match(R"({"a": "x"})"), every},
        {match(R"({"a": "x", "b": "y", "c": "z"})"), every},
        {match(R"(["a", "x"])"), every},
        {match(R"({"a": "x", "b": "w"})"), "question 5: answer 'pairs' points to an unknown right item"},
        {match(R"({"a": "x", "b": ["y"]})"), "question 5: answer 'pairs' points to an unknown right item"},
    };
    for (const auto& [q, expected] : cases) EXPECT_EQ(run(q.c_str()).problems, expected) << q;
    // Both lists are checked even when the first is missing, and the index in the message counts
    // from 0. With no left items, the empty pairs object leaves nothing unmatched, so no message
    // about the answer follows.
    EXPECT_EQ(run(R"({"type": "match", "right": [{"id": "x"}], "answer": {"pairs": {}}})").problems,
              "question 5 left: needs a non-empty list\nquestion 5 right[0]: each entry needs an 'id' and 'text'");
    // dump() is compared as text, so the order of the keys counts: b stays before a, as the paper
    // wrote them.
    const Outcome ok = run(match(R"({"b": "y", "a": "x"})").c_str());
    EXPECT_EQ(ok.record.dump(), R"({"pairs":{"b":"y","a":"x"}})");
    EXPECT_EQ(ids(ok.fields.right), (QStringList{"x", "y", "z"}));
}

// The number of answer lists must agree with the blanks drawn in the prompt, but only if the
// prompt draws any.
TEST(ClassicTypes, MultiBlank)
{
    // Two runs of three underscores, so two blanks. Like OPTIONS_ABC it is a bare key and value,
    // spliced in by q.
    const char* two = R"("prompt": "A ___ and a ___.")";
    const auto q = [](const char* prompt, const char* blanks) {
        return std::string(R"({"type": "multi_blank", )") + prompt + R"(, "answer": {"blanks": )" + blanks + "}}";
    };
    const char* needs = "question 5: answer needs 'blanks': one list of accepted answers per blank";
    // Every three underscores in a run make a blank: the run of six gives two and the run of four
    // gives one, so three lists fit. "Name three." has no run and takes any number of lists. Each
    // list needs an entry, yet [" "] passes here, though fill_blank refuses a list of nothing but
    // blanks.
    const std::vector<std::pair<std::string, const char*>> cases = {
        {q(two, R"([["cat"], ["dog", "pup"]])"), ""},
        {q(two, R"([["cat"]])"), "question 5: the question has 2 blanks (___) but 1 answers"},
        {q(two, R"([["cat"], []])"), needs},
        {q(two, R"([])"), needs},
        {q(two, R"(["cat", "dog"])"), needs},
        {q(R"("prompt": "Name three.")", R"([["a"], ["b"], [" "]])"), ""},
        {q(R"("prompt": "Six ______ are two, four ____ are one.")", R"([["a"], ["b"], ["c"]])"), ""},
        {q(R"("prompt": "One ___.")", R"([["a"], ["b"]])"), "question 5: the question has 1 blanks (___) but 2 answers"},
    };
    for (const auto& [question, expected] : cases) EXPECT_EQ(run(question.c_str()).problems, expected) << question;

    // The field counts the answer lists, not the runs in the prompt. With one list for a prompt of
    // two blanks it is 1, as checked below, although the mismatch was reported.
    EXPECT_EQ(run(q(two, R"([["cat"], ["dog", 2]])").c_str()).fields.blanks, 2);
    EXPECT_EQ(run(q(two, R"([["cat"], ["dog", 2]])").c_str()).record,
              Json::parse(R"({"blanks": [["cat"], ["dog", "2"]], "case_sensitive": false})"));
    EXPECT_EQ(run(q(two, R"([["cat"]])").c_str()).fields.blanks, 1);
    // One empty inner list discards the whole answer: the good ["cat"] is not kept either, and the
    // count drops to 0 along with the record.
    const Outcome empty = run(q(two, R"([["cat"], []])").c_str());
    EXPECT_EQ(empty.fields.blanks, 0);
    EXPECT_EQ(empty.record["blanks"], Json::array());
    // Without underscores in the prompt, the three lists alone say how many blanks there are.
    EXPECT_EQ(run(q(R"("prompt": "Name three.")", R"([["a"], ["b"], ["c"]])").c_str()).fields.blanks, 3);
}

// The value must be a JSON number; "12" and true are not converted. Zero is a valid answer, so a
// missing value has to be told apart from 0.
TEST(ClassicTypes, Numeric)
{
    const char* needs = "question 5: answer needs a number 'value'";
    check_problems({
        {R"({"type": "numeric", "answer": {"value": 12}})", ""},
        {R"({"type": "numeric", "answer": {"value": 0}})", ""},
        {R"({"type": "numeric", "answer": {"value": -3.5}})", ""},
        {R"({"type": "numeric", "answer": {"value": "12"}})", needs},
        {R"({"type": "numeric", "answer": {"value": true}})", needs},
        {R"({"type": "numeric"})", needs},
    });
    // A whole value stays whole in the record, 12 and not 12.0, and a missing accepted list is
    // written as an empty one. The unit is kept as it stands, with its leading space.
    const Outcome whole = run(R"({"type": "numeric", "unit": " cm", "answer": {"value": 12}})");
    EXPECT_EQ(whole.record.dump(), R"({"value":12,"accepted":[]})");
    EXPECT_EQ(whole.fields.unit, " cm");
    // 2.50 and 2.5 are the same number once parsed, so the accepted text is "2.5"; the spelling in
    // the paper is lost.
    EXPECT_EQ(run(R"({"type": "numeric", "answer": {"value": 2.5, "accepted": ["two and a half", 2.50]}})").record.dump(),
              R"({"value":2.5,"accepted":["two and a half","2.5"]})");
    // An accepted entry that is no list gives an empty list in the record; the single text "one"
    // is not wrapped into one.
    EXPECT_EQ(run(R"({"type": "numeric", "answer": {"value": 1, "accepted": "one"}})").record["accepted"], Json::array());

    // Accepted numbers are texts in plain decimals, as a child types them, so
    // the one written 0.00001 takes "0.00001"; a whole one keeps its point.
    const Outcome small = run(R"({"type": "numeric", "answer": {"value": 1, "accepted": [0.00001, 1e16, 2.0]}})");
    // 1e16 has an exponent and 2.0 a point, so both are parsed as decimals, and their texts end in
    // ".0".
    EXPECT_EQ(small.record.dump(), R"({"value":1,"accepted":["0.00001","10000000000000000.0","2.0"]})");
    // The value is 1, so none of these texts can match it; the full score has to come from the
    // accepted list. It is 1.0 because run() gives a question without marks one mark.
    for (const char* typed : {"0.00001", "10000000000000000.0", "2.0"})
        EXPECT_EQ(grading::grade_question(small.fields, small.record, typed).score, 1.0) << typed;
}

// Two of the three numbers in a op b = result are shown and the third is the answer. Unless the
// paper says otherwise, the result is missing and the sign is +.
TEST(ClassicTypes, Arithmetic)
{
    // A missing op means +, but an op of null is an error. Whole means written without a point, so
    // 3.0 is refused. The number to be found is never checked, hence a "?" passes as a. A negative
    // number may be shown (-2 + 5 = 3), but the answer may not be one. 7 / 2 leaves a rest, no a
    // gives 5 when divided by 0, and 18446744073709551615 is beyond a signed 64-bit number.
    check_problems({
        {R"({"type": "arithmetic", "a": 8, "b": 10})", ""},
        {R"({"type": "arithmetic", "a": 8, "b": 10, "op": "*"})", "question 5: 'op' must be one of + - x /"},
        {R"({"type": "arithmetic", "a": 8, "b": 10, "op": "×"})", "question 5: 'op' must be one of + - x /"},
        {R"({"type": "arithmetic", "a": 8, "b": 10, "op": null})", "question 5: 'op' must be one of + - x /"},
        {R"({"type": "arithmetic", "a": 8, "b": 10, "op": "x", "missing": "c"})",
         "question 5: 'missing' must be a, b or result"},
        {R"({"type": "arithmetic", "a": 3.0, "b": 10})", "question 5: the two numbers shown must be whole numbers"},
        {R"({"type": "arithmetic", "a": true, "b": 10})", "question 5: the two numbers shown must be whole numbers"},
        {R"({"type": "arithmetic", "a": "3", "b": 10})", "question 5: the two numbers shown must be whole numbers"},
        {R"({"type": "arithmetic", "b": 10, "result": 12})", "question 5: the two numbers shown must be whole numbers"},
        {R"({"type": "arithmetic", "b": 10, "result": 12, "missing": "a"})", ""},
        {R"({"type": "arithmetic", "a": "?", "b": 10, "result": 12, "missing": "a"})", ""},
        {R"({"type": "arithmetic", "a": 5, "b": 8, "op": "-"})", "question 5: the answer would be negative"},
        {R"({"type": "arithmetic", "a": -2, "b": 5})", ""},
        {R"({"type": "arithmetic", "a": 7, "b": 2, "op": "/"})", "question 5: division must come out exactly"},
        {R"({"type": "arithmetic", "b": 0, "result": 5, "op": "/", "missing": "a"})",
         "question 5: no whole-number answer"},
        {R"({"type": "arithmetic", "a": 18446744073709551615, "b": 1})", "question 5: the numbers are too large"},
        // Every shown number is checked for being whole before any is found too large.
        {R"({"type": "arithmetic", "a": 9223372036854775808, "b": 3.0})",
         "question 5: the two numbers shown must be whole numbers"},
    });

    // The layout is compared with its case, so "Vertical" falls back to horizontal. sum_result
    // stays empty because it is the number to be found; 18 stands in the record alone.
    const Outcome sum = run(R"({"type": "arithmetic", "a": 8, "b": 10, "op": "+", "layout": "Vertical"})");
    EXPECT_EQ(sum.fields.sum_a, 8);
    EXPECT_EQ(sum.fields.sum_b, 10);
    EXPECT_FALSE(sum.fields.sum_result);
    EXPECT_EQ(sum.fields.sum_op, "+");
    EXPECT_EQ(sum.fields.layout, "horizontal");
    EXPECT_EQ(sum.record, Json::parse(R"({"value": 18})"));

    // A negative answer is reported, yet the sum is still filled in: 5 - 8 gives a record of -3
    // and keeps its sign and layout. This sets it apart from the rejected division below.
    const Outcome negative = run(R"({"type": "arithmetic", "a": 5, "b": 8, "op": "-", "layout": "vertical"})");
    EXPECT_EQ(negative.record["value"], -3);
    EXPECT_EQ(negative.fields.layout, "vertical");
    EXPECT_EQ(negative.fields.sum_op, "-");

    // With b missing, 6 + b = 7 gives 1. The 99 written for b is neither used nor kept, and sum_b
    // stays empty.
    const Outcome missing_b = run(R"({"type": "arithmetic", "a": 6, "result": 7, "b": 99, "missing": "b"})");
    EXPECT_FALSE(missing_b.fields.sum_b);
    EXPECT_EQ(missing_b.fields.sum_result, 7);
    EXPECT_EQ(missing_b.record["value"], 1);

    // A rejected sum sets no field and gives no record.
    const Outcome rejected = run(R"({"type": "arithmetic", "a": 7, "b": 2, "op": "/", "layout": "vertical"})");
    // These are the values a Question starts with: the "/" and "vertical" of the paper must not
    // show up beside empty numbers.
    EXPECT_FALSE(rejected.fields.sum_a);
    EXPECT_EQ(rejected.fields.sum_op, "+");
    EXPECT_EQ(rejected.fields.layout, "horizontal");
    EXPECT_EQ(rejected.record, Json::object());
}

// The answer must be a rearrangement of the item ids, each exactly once.
TEST(ClassicTypes, Ordering)
{
    const auto q = [](const char* order) {
        return std::string(R"({"type": "ordering", "items": [{"id": "a", "text": "A"}, {"id": "b", "text": "B"},
            {"id": "c", "text": "C"}], "answer": {"order": )") + order + "}}";
    };
    // Comparing lengths alone would let ["a", "a", "b"] and ["a", "b", "d"] through, and looking
    // for each id alone would let ["a", "b", "c", "c"] through, so the cases cover both.
    const char* every = "question 5: answer 'order' must list every item id once";
    const std::vector<std::pair<std::string, const char*>> cases = {
        {q(R"(["c", "a", "b"])"), ""},
        {q(R"(["a", "b"])"), every},
        {q(R"(["a", "b", "c", "c"])"), every},
        {q(R"(["a", "b", "d"])"), every},
        {q(R"(["a", "a", "b"])"), every},
        {q(R"(["a", "b", 3])"), every},
        {q("null"), every},
        {R"({"type": "ordering", "items": [{"id": "a", "text": "A"}], "answer": {"order": ["a"]}})",
         "question 5: needs at least 2 items"},
    };
    for (const auto& [question, expected] : cases) EXPECT_EQ(run(question.c_str()).problems, expected) << question;
    EXPECT_EQ(run(q(R"(["c", "a", "b"])").c_str()).record, Json::parse(R"({"order": ["c", "a", "b"]})"));
    // After a wrong order the record falls back to the items as the paper lists them, a, b, c, and
    // not to the faulty list.
    EXPECT_EQ(run(q(R"(["a", "b"])").c_str()).record, Json::parse(R"({"order": ["a", "b", "c"]})"));
}

// The points of the rubric must add up to the marks, which is why run() sets the marks before the
// rules run.
TEST(ClassicTypes, ShortAnswer)
{
    const auto q = [](const char* marks, const char* rubric) {
        return std::string(R"({"type": "short_answer", "marks": )") + marks + R"(, "rubric": )" + rubric + "}";
    };
    // Supplies a model answer, so that the cases built with it can fail on nothing but the sum of
    // the points.
    const auto points = [](const char* list) {
        return std::string(R"({"model_answer": "Because.", "key_points": [)") + list + "]}";
    };
    // Points may be numbers or texts: 1.5 and " 1.5 " make 3. Entries with no points, with an
    // unreadable text, or that are no objects count 0, so "one" and "two" add up to 0 against 2.
    // 0.1 + 0.2 is not exactly 0.3 in binary, so the comparison needs some tolerance. Without key
    // points the sum is not reported on top. A rubric inside the answer is not looked at.
    const std::vector<std::pair<std::string, const char*>> cases = {
        {q("3", points(R"({"text": "a", "points": 1}, {"points": 1}, {"points": 1})").c_str()), ""},
        {q("3", points(R"({"points": 1}, {"points": 1})").c_str()),
         "question 5: rubric points add up to 2 but the question is worth 3"},
        {q("3", points(R"({"points": 1.5}, {"points": "1.5"})").c_str()), ""},
        {q("3", points(R"({"points": 1.5}, {"points": " 1.5 "})").c_str()), ""},
        {q("2.5", points(R"({"points": 1}, {"points": 1})").c_str()),
         "question 5: rubric points add up to 2 but the question is worth 2.5"},
        {q("0.3", points(R"({"points": 0.1}, {"points": 0.2})").c_str()), ""},
        {q("2", points(R"("one", "two")").c_str()), "question 5: rubric points add up to 0 but the question is worth 2"},
        {q("2", points(R"({"points": 2}, {"text": "no points"}, {"points": "lots"})").c_str()), ""},
        {q("1", "null"), "question 5: rubric needs a 'model_answer'\nquestion 5: rubric needs 'key_points'"},
        {q("1", R"({"model_answer": "   ", "key_points": [{"points": 1}]})"), "question 5: rubric needs a 'model_answer'"},
        {q("1", R"({"model_answer": "M", "key_points": []})"), "question 5: rubric needs 'key_points'"},
        {R"({"type": "short_answer", "marks": 1, "answer": {"rubric": {"model_answer": "M", "key_points": [{"points": 1}]}}})",
         "question 5: rubric needs a 'model_answer'\nquestion 5: rubric needs 'key_points'"},
    };
    for (const auto& [question, expected] : cases) EXPECT_EQ(run(question.c_str()).problems, expected) << question;

    // The rubric goes into the record whole, including keys the rules do not check, such as
    // "extra".
    const char* rubric = R"({"model_answer": "M", "key_points": [{"text": "t", "points": 1}], "notes_for_grader": "N", "extra": [1]})";
    EXPECT_EQ(run(q("1", rubric).c_str()).record["rubric"], Json::parse(rubric));
}

// Both types take exactly one correct id, unlike mcq. They differ in the options: picture_choice
// wants at least two, all with pictures, and odd_one_out at least three, which may be texts.
TEST(PictureTypes, PictureChoiceAndOddOneOut)
{
    const auto q = [](const char* type, const char* options, const char* correct) {
        return std::string(R"({"type": ")") + type + R"(", "options": )" + options +
               R"(, "answer": {"correct_option_ids": )" + correct + "}}";
    };
    const char* pictured = R"([{"id": "a", "image": "assets/a.png"}, {"id": "b", "image": "assets/b.png"},
                               {"id": "c", "text": "C", "image": "assets/c.png"}])";
    const char* mixed = R"([{"id": "a", "image": "assets/a.png"}, {"id": "b", "text": "B"}, {"id": "c", "text": "C"}])";
    const char* two = R"([{"id": "a", "image": "assets/a.png"}, {"id": "b", "image": "assets/b.png"}])";
    const char* needs = "question 5: answer needs 'correct_option_ids'";
    // Two correct ids get the same message as none. In the last case "img/a.png" lies outside
    // assets, so the picture is dropped and its option then counts as having none: one mistake,
    // two messages.
    const std::vector<std::pair<std::string, const char*>> cases = {
        {q("picture_choice", pictured, R"(["b"])"), ""},
        {q("picture_choice", pictured, R"(["a", "c"])"), needs},
        {q("picture_choice", pictured, "[]"), needs},
        {q("picture_choice", pictured, R"("a")"), needs},
        {q("picture_choice", pictured, R"(["d"])"), "question 5: correct option is not one of the options"},
        {q("picture_choice", two, R"(["a"])"), ""},
        {q("odd_one_out", two, R"(["a"])"), "question 5: needs at least 3 options"},
        {q("picture_choice", mixed, R"(["a"])"), "question 5: every option needs a picture"},
        {q("odd_one_out", mixed, R"(["a"])"), ""},
        {R"({"type": "picture_choice", "answer": {"correct_option_ids": ["a"]}})",
         "question 5 options: needs a non-empty list\n"
         "question 5: correct option is not one of the options\n"
         "question 5: needs at least 2 options"},
        {q("picture_choice", R"([{"id": "a", "image": "img/a.png", "text": "A"}, {"id": "b", "image": "assets/b.png"}])",
           R"(["b"])"),
         "question 5 options[0]: the picture must be a file inside the assets folder\n"
         "question 5: every option needs a picture"},
    };
    for (const auto& [question, expected] : cases) EXPECT_EQ(run(question.c_str()).problems, expected) << question;

    // The third option has both a text and a picture, which is allowed; the first has no text and
    // gets an empty one.
    const Outcome ok = run(q("picture_choice", pictured, R"(["b"])").c_str());
    EXPECT_EQ(ok.record, Json::parse(R"({"correct_option_ids": ["b"]})"));
    EXPECT_EQ(ok.fields.options[0].image, QStringLiteral("assets/a.png"));
    EXPECT_EQ(ok.fields.options[0].text, "");
    EXPECT_FALSE(ok.fields.multiple);
}

// Each item must be given a group, but a group may end up with no items: both going to g1 is
// valid.
TEST(PictureTypes, SortGroups)
{
    // The items are fixed, one with a text and one with just a picture; a case varies the groups
    // and the answer.
    const auto q = [](const char* groups, const char* answer) {
        return std::string(R"({"type": "sort_groups", "groups": )") + groups +
               R"(, "items": [{"id": "i1", "text": "One"}, {"id": "i2", "image": "assets/two.png"}],
                  "answer": {"groups": )" + answer + "}}";
    };
    const char* two = R"([{"id": "g1", "text": "G1"}, {"id": "g2", "text": "G2"}])";
    const char* every = "question 5: answer 'groups' must say the group of every item";
    // In the last case the group with a picture but no text is refused and left out, so one group
    // remains and the count is reported as well. Its answer uses g2 alone, which is still there,
    // so no unknown group is added to the messages.
    const std::vector<std::pair<std::string, const char*>> cases = {
        {q(two, R"({"i1": "g1", "i2": "g1"})"), ""},
        {q(two, R"({"i1": "g1"})"), every},
        {q(two, R"({"i1": "g1", "i2": "g2", "i3": "g2"})"), every},
        {q(two, R"(["g1", "g2"])"), every},
        {q(two, R"({"i1": "g1", "i2": "g3"})"), "question 5: answer 'groups' points to an unknown group"},
        {q(R"([{"id": "g1", "text": "G1"}])", R"({"i1": "g1", "i2": "g3"})"),
         "question 5: needs at least 2 groups\nquestion 5: answer 'groups' points to an unknown group"},
        {q(R"([{"id": "g1", "image": "assets/g.png"}, {"id": "g2", "text": "G2"}])", R"({"i1": "g2", "i2": "g2"})"),
         "question 5 groups[0]: each entry needs an 'id' and 'text'\nquestion 5: needs at least 2 groups"},
    };
    for (const auto& [question, expected] : cases) EXPECT_EQ(run(question.c_str()).problems, expected) << question;

    const Outcome ok = run(q(two, R"({"i2": "g2", "i1": "g1"})").c_str());
    // Compared as text: the items keep the order of the answer, i2 before i1, not that of the
    // items list.
    EXPECT_EQ(ok.record.dump(), R"({"groups":{"i2":"g2","i1":"g1"}})");
    EXPECT_EQ(ok.fields.items[1].image, QStringLiteral("assets/two.png"));
    EXPECT_EQ(ids(ok.fields.groups), (QStringList{"g1", "g2"}));
    // An incomplete answer is dropped as a whole; the valid entry for i1 is not kept.
    EXPECT_EQ(run(q(two, R"({"i1": "g1"})").c_str()).record["groups"], Json::object());
}

// The answer is a list of regions, each of them a list of four numbers measured as fractions of
// the picture.
TEST(PictureTypes, TapPicture)
{
    const char* regions = "question 5: answer needs 'regions' (the right place on the picture)";
    // A flat list of four numbers is not taken as one region. A third number of 0 is refused, and
    // so is a region that starts at 2, off the picture; a single bad region fails the list even
    // when the one before it is good.
    check_problems({
        {R"({"type": "tap_picture", "image": "assets/map.png", "answer": {"regions": [[0.1, 0.2, 0.3, 0.3]]}})", ""},
        {R"({"type": "tap_picture", "answer": {"regions": []}})",
         "question 5: needs a picture\nquestion 5: answer needs 'regions' (the right place on the picture)"},
        {R"({"type": "tap_picture", "image": "assets/map.png", "answer": {"regions": [[0.1, 0.2, 0, 0.3]]}})", regions},
        {R"({"type": "tap_picture", "image": "assets/map.png", "answer": {"regions": [0.1, 0.2, 0.3, 0.3]}})", regions},
        {R"({"type": "tap_picture", "image": "assets/map.png", "answer": {"regions": [[0, 0, 1, 1], [2, 0, 1, 1]]}})",
         regions},
    });
    // Whole numbers in a region are stored as decimals, so 0 and 1 come out as 0.0 and 1.0.
    EXPECT_EQ(run(R"({"type": "tap_picture", "image": "assets/m.png", "answer": {"regions": [[0, 0, 1, 1]]}})").record.dump(),
              R"({"regions":[[0.0,0.0,1.0,1.0]]})");
}

// Entries are checked in two passes, first for id and text and then for their place, so the
// messages are not in the order of the list.
TEST(PictureTypes, LabelPicture)
{
    const auto q = [](const char* labels) {
        return std::string(R"({"type": "label_picture", "image": "assets/plant.png", "labels": )") + labels + "}";
    };
    // In the third case labels[1] has a place but no text and labels[0] a text but no place, so
    // their messages come in different passes, and fewer than two usable labels are left. In the
    // second case a bad third label leaves two good ones, so the count is not reported. The index
    // is the position in the list as written.
    const std::vector<std::pair<std::string, const char*>> cases = {
        {q(R"([{"id": "a", "text": "A", "x": 0, "y": 1}, {"id": "b", "text": "B", "x": 0.5, "y": 0.5}])"), ""},
        {q(R"([{"id": "a", "text": "A", "x": 0, "y": 1}, {"id": "b", "text": "B", "x": 0.5, "y": 0.5},
               {"id": "c", "text": "C", "x": 1.5, "y": 0.5}])"),
         "question 5 labels[2]: needs a place on the picture"},
        {q(R"([{"id": "a", "text": "A", "y": 1}, {"id": "b", "x": 0.5, "y": 0.5}, "c"])"),
         "question 5 labels[1]: each entry needs an 'id' and 'text'\n"
         "question 5 labels[2]: each entry needs an 'id' and 'text'\n"
         "question 5 labels[0]: needs a place on the picture\n"
         "question 5 labels[2]: needs a place on the picture\n"
         "question 5: needs at least 2 labels"},
        {q(R"({"a": "A"})"), "question 5 labels: needs a non-empty list\nquestion 5: needs at least 2 labels"},
        {R"({"type": "label_picture", "labels": [{"id": "a", "text": "A", "x": 0, "y": 0},
                                               {"id": "b", "text": "B", "x": 1, "y": 1}]})",
         "question 5: needs a picture"},
    };
    for (const auto& [question, expected] : cases) EXPECT_EQ(run(question.c_str()).problems, expected) << question;

    // The id 2 becomes the text "2", and a y of true counts as 1.0. The x of 1.5 is outside 0 to
    // 1, so c gets no place.
    const Outcome ok = run(q(R"([{"id": "a", "text": "A", "x": 0, "y": 1}, {"id": 2, "text": "B", "x": 0.25, "y": true},
                                 {"id": "c", "text": "C", "x": 1.5, "y": 0.5}])").c_str());
    EXPECT_EQ(ids(ok.fields.items), (QStringList{"a", "2", "c"}));  // c stays among the labels
    // ASSERT, because the next line reads points[1] and must not run on a shorter list.
    ASSERT_EQ(ok.fields.points.size(), 2u);
    // Points hold the labels that have a place, so the list can be shorter than items. Match the
    // two by id, not by position.
    EXPECT_EQ(ok.fields.points[1], (LabelPoint{QStringLiteral("2"), 0.25, 1.0}));
    // Every label is its own answer, so the record maps each id to itself, c included.
    EXPECT_EQ(ok.record.dump(), R"({"labels":{"a":"a","2":"2","c":"c"}})");
}

// The hour is required, while a missing minute means the full hour. An hour of true is read as 1,
// but 3.0 and "3" are refused.
TEST(PictureTypes, Clock)
{
    const char* time = "question 5: the time needs an hour (1-12) and minutes (0-59)";
    check_problems({
        {R"({"type": "clock", "hour": 12})", ""},
        {R"({"type": "clock", "hour": true, "minute": 59})", ""},
        {R"({"type": "clock", "hour": 0, "minute": 0})", time},
        {R"({"type": "clock", "hour": 13})", time},
        {R"({"type": "clock", "hour": 3, "minute": 60})", time},
        {R"({"type": "clock", "hour": 3.0})", time},
        {R"({"type": "clock", "hour": "3"})", time},
        {R"({"type": "clock", "minute": 30})", time},
    });
    const Outcome ok = run(R"({"type": "clock", "hour": 3, "minute": 45})");
    EXPECT_EQ(ok.fields.clock_hour, 3);
    EXPECT_EQ(ok.fields.clock_minute, 45);
    EXPECT_EQ(ok.record.dump(), R"({"hour":3,"minute":45})");
    // A bad hour throws away the good minute too: the clock shows 12:00, not 12:05.
    const Outcome bad = run(R"({"type": "clock", "hour": 13, "minute": 5})");
    EXPECT_EQ(bad.fields.clock_hour, 12);
    EXPECT_EQ(bad.fields.clock_minute, 0);
}

// The line must have a sensible number of marks, and the target must be one of them, the two ends
// included.
TEST(PictureTypes, NumberLine)
{
    // The numbers are passed as JSON text, so that a case can also put true or "5" in their place.
    const auto q = [](const char* start, const char* end, const char* step, const char* target) {
        return std::string(R"({"type": "number_line", "start": )") + start + R"(, "end": )" + end + R"(, "step": )" +
               step + R"(, "target": )" + target + "}";
    };
    const char* steps = "question 5: the number line must go up from start to end in at most 40 steps";
    const char* mark = "question 5: the target number must be one of the marks on the line";
    const char* needs = "question 5: number line needs start, end, step and the target number";
    // From 0 to 40 by 1 is 40 steps and passes; 41 does not. 7.5 is three steps of 2.5 from 0 and
    // so a mark, but 7 would be 2.8 steps. 0.3 / 0.1 falls just short of 3 in binary, so that case
    // fails if the check wants an exact whole number. A step of 0 or below, or an end equal to the
    // start, never gets there.
    const std::vector<std::pair<std::string, const char*>> cases = {
        {q("0", "40", "1", "40"), ""},
        {q("0", "41", "1", "3"), steps},
        {q("0", "10", "2.5", "7.5"), ""},
        {q("0", "10", "2.5", "7"), mark},
        {q("0", "10", "2.5", "10"), ""},
        {q("0", "10", "2.5", "0"), ""},
        {q("0", "10", "1", "11"), mark},
        {q("0", "10", "1", "-1"), mark},
        {q("0", "1", "0.1", "0.3"), ""},
        {q("0", "10", "0", "5"), steps},
        {q("0", "10", "-1", "5"), steps},
        {q("5", "5", "1", "5"), steps},
        {q("true", "10", "1", "5"), needs},
        {q("0", "10", "1", "\"5\""), needs},
        {R"({"type": "number_line", "start": 0, "end": 10, "step": 1})", needs},
    };
    for (const auto& [question, expected] : cases) EXPECT_EQ(run(question.c_str()).problems, expected) << question;

    // Marks are counted from the start, not from 0: 2.5 is 15 steps of 0.5 above -5.
    const Outcome ok = run(R"({"type": "number_line", "start": -5, "end": 5, "step": 0.5, "target": 2.5, "labels": "ends"})");
    EXPECT_EQ(ok.fields.line_start, -5.0);
    EXPECT_EQ(ok.fields.line_end, 5.0);
    EXPECT_EQ(ok.fields.line_step, 0.5);
    EXPECT_EQ(ok.fields.line_labels, "ends");
    EXPECT_EQ(ok.record.dump(), R"({"value":2.5})");
    // Exactly "ends" in small letters selects it; any of these other values shows all labels
    // without a problem being reported.
    for (const char* labels : {R"("Ends")", R"("all")", "null"}) {
        const std::string question =
            std::string(R"({"type": "number_line", "start": 0, "end": 4, "step": 1, "target": 2, "labels": )") + labels + "}";
        EXPECT_EQ(run(question.c_str()).fields.line_labels, "all") << labels;
    }
    // 100 steps are too many, so the line keeps the end of 10 a Question starts with, and there is
    // no record.
    const Outcome bad = run(q("0", "100", "1", "3").c_str());
    EXPECT_EQ(bad.fields.line_end, 10.0);
    EXPECT_EQ(bad.record, Json::object());
}

// What is counted is either a named built-in picture or an image of the question's own; the limits
// on the number hold for both.
TEST(PictureTypes, CountObjects)
{
    const char* count = "question 5: the number of objects must be 1 to 30";
    // Names match exactly, so neither "Apple" nor "apples" will do. An object that is no text is
    // turned into one for the message, 2.0 into '2' and 1e-05 into '0.00001'. An empty name counts
    // as none given. The number is checked before the picture, which fixes the order when both are
    // wrong.
    check_problems({
        {R"({"type": "count_objects", "object": "apple", "count": 5})", ""},
        {R"({"type": "count_objects", "image": "assets/apples.png", "count": 7})", ""},
        {R"({"type": "count_objects", "object": "Apple", "count": 5})", "question 5: unknown picture 'Apple'"},
        {R"({"type": "count_objects", "object": "apples", "count": 5})", "question 5: unknown picture 'apples'"},
        {R"({"type": "count_objects", "object": 5, "count": 5})", "question 5: unknown picture '5'"},
        {R"({"type": "count_objects", "object": 2.0, "count": 5})", "question 5: unknown picture '2'"},
        {R"({"type": "count_objects", "object": 1e-05, "count": 5})", "question 5: unknown picture '0.00001'"},
        {R"({"type": "count_objects", "object": "star", "count": 0})", count},
        {R"({"type": "count_objects", "object": "star", "count": 31})", count},
        {R"({"type": "count_objects", "object": "star", "count": 2.5})", count},
        {R"({"type": "count_objects", "object": "star"})", count},
        {R"({"type": "count_objects", "image": "assets/apples.png", "count": 40})", count},
        {R"({"type": "count_objects", "object": "", "count": 3})", "question 5: choose a picture to count"},
        {R"({"type": "count_objects", "count": 99})",
         "question 5: the number of objects must be 1 to 30\nquestion 5: choose a picture to count"},
    });
    const Outcome named = run(R"({"type": "count_objects", "object": "apple", "count": 5})");
    EXPECT_EQ(named.fields.count_object, "apple");
    EXPECT_EQ(named.fields.count_n, 5);
    EXPECT_EQ(named.record.dump(), R"({"value":5})");
    // With the question's own image there is nothing to draw, so count_n stays 0 and the 7 is
    // found in the record alone.
    const Outcome pictured = run(R"({"type": "count_objects", "image": "assets/apples.png", "count": 7})");
    EXPECT_EQ(pictured.fields.count_object, "");
    EXPECT_EQ(pictured.fields.count_n, 0);
    EXPECT_EQ(pictured.record.dump(), R"({"value":7})");
}

// The words of the sentence become tiles, split at white space; punctuation stays on its word.
TEST(PictureTypes, MakeSentence)
{
    check_problems({
        {R"({"type": "make_sentence", "sentence": "Hello"})", "question 5: the sentence needs at least 2 words"},
        {R"({"type": "make_sentence"})", "question 5: the sentence needs at least 2 words"},
        {R"({"type": "make_sentence", "sentence": "The dog ran."})", ""},
    });
    // The ends of the sentence are trimmed, but the two spaces after "The" stay in the record,
    // while the tiles show no empty word between them. The paper's sentence comes first in the
    // record, then the accepted ones: trimmed, without blanks, and with 5 as a text.
    const Outcome ok = run(
        R"({"type": "make_sentence", "sentence": "  The  cat sat.\n", "answer": {"accepted": [" Sat the cat. ", "  ", 5]}})");
    QStringList words;
    for (const auto& t : ok.fields.tiles) words << t.id + "=" + t.text;
    EXPECT_EQ(words, (QStringList{"w1=The", "w2=cat", "w3=sat."}));
    EXPECT_EQ(ok.record.dump(), R"({"sentences":["The  cat sat.","Sat the cat.","5"]})");
}

// One word without spaces inside, split into a tile per letter. "Go" has the least number of
// letters allowed.
TEST(PictureTypes, SpellWord)
{
    const char* word = "question 5: the word needs at least 2 letters (one word)";
    check_problems({
        {R"({"type": "spell_word", "word": "a"})", word},
        {R"({"type": "spell_word", "word": "ice cream"})", word},
        {R"({"type": "spell_word"})", word},
        {R"({"type": "spell_word", "word": "Go"})", ""},
    });
    // The word is trimmed before it is split, and the space in "b d" makes no tile. Extra letters
    // follow the word and continue its numbering, so the first word_length tiles, t1 to t3, spell
    // it.
    const Outcome ok = run(R"({"type": "spell_word", "word": " cat ", "extra_letters": "b d"})");
    QStringList tiles;
    for (const auto& t : ok.fields.tiles) tiles << t.id + "=" + t.text;
    EXPECT_EQ(tiles, (QStringList{"t1=c", "t2=a", "t3=t", "t4=b", "t5=d"}));
    EXPECT_EQ(ok.fields.word_length, 3);
    EXPECT_EQ(ok.record.dump(), R"({"word":"cat"})");
    // Letters outside the basic plane are one tile each.
    EXPECT_EQ(run(R"({"type": "spell_word", "word": "a😀b"})").fields.word_length, 3);
}

TEST(PictureTypes, SpellWordTilesAreLettersAChildHolds)
{
    // A vowel sign or a virama is never a tile of its own: a syllable that
    // joins consonants is one tile; the tiles joined give the word back.
    const struct {
        const char* question;
        QStringList tiles;
    } cases[] = {
        {R"({"type": "spell_word", "word": "विद्यार्थी"})", {"वि", "द्या", "र्थी"}},
        {R"({"type": "spell_word", "word": "कमल"})", {"क", "म", "ल"}},
        {R"({"type": "spell_word", "word": "किताब", "extra_letters": "की त"})", {"कि", "ता", "ब", "की", "त"}},
        {R"({"type": "spell_word", "word": "जगत्"})", {"ज", "ग", "त्"}},      // a virama at the end stays
        {R"({"type": "spell_word", "word": "क्‍ष"})", {"क्‍ष"}},  // joined across a zero-width joiner
        {R"({"type": "spell_word", "word": "café"})", {"c", "a", "f", "é"}},
        {R"({"type": "spell_word", "word": "Go"})", {"G", "o"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.question);
        const Outcome out = run(c.question);
        QStringList tiles;
        for (const auto& t : out.fields.tiles) tiles << t.text;
        EXPECT_EQ(tiles, c.tiles);
        QString word;
        // Stops at word_length, so that extra letters stay out: of the five tiles for किताब, the
        // first three are joined and "की" and "त" are not.
        for (int i = 0; i < out.fields.word_length; ++i) word += tiles[i];
        EXPECT_EQ(json::from_qstring(word), out.record["word"]);
    }
}

// An answer of the wrong kind is no entry in the problems: it raises an error and ends the reading
// of the question.
TEST(PaperTypes, AnswerThatIsNoObjectStopsTheReader)
{
    // A filled list and a text both raise, for a type that needs its answer and for make_sentence,
    // where the answer merely adds accepted sentences.
    EXPECT_THROW(run(R"({"type": "mcq", "answer": ["a"]})"), ValueError);
    EXPECT_THROW(run(R"({"type": "make_sentence", "sentence": "a b", "answer": "a b"})"), ValueError);
    // Types that take their answer from the question never look at it.
    EXPECT_EQ(run(R"({"type": "clock", "hour": 3, "answer": "3:00"})").problems, "");
    // An empty list is let through as if no answer were given, and the type then reports what it
    // lacks.
    EXPECT_EQ(run((R"({"type": "mcq", )" + std::string(OPTIONS_ABC) + R"(, "answer": []})").c_str()).problems,
              "question 5: answer needs 'correct_option_ids'");
}
