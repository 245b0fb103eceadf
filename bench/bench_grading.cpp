// Marking a whole attempt of a 200-question paper with answers of every type.
#include "core/marking/grading.h"

#include <benchmark/benchmark.h>

using namespace ilvor;
using json::Json;
using paper::Choice;

namespace {

// The three parts are joined by the question id: each "q1", "q2" and so on in the paper has its
// answer record in the key and its answer in the responses under that same id.
struct Attempt {
    paper::Paper paper;
    paper::AnswerKey key;
    grading::Responses responses;
};

// Ids count from 1 in the order of the texts, so "t1" is the first; the tile answers below name
// these ids, not the words.
std::vector<Choice> tiles(const QStringList& texts)
{
    std::vector<Choice> out;
    for (int i = 0; i < texts.size(); ++i) out.push_back({"t" + QString::number(i + 1), texts[i], {}});
    return out;
}

// One question of the given type with its answer record and a typical response
// (some right, some partly right, some wrong).
void add_question(Attempt& a, const QString& type, int number)
{
    const QString id = "q" + QString::number(number);
    paper::Question q{.id = id, .number = number, .type = type, .marks = 2, .prompt = "?"};
    Json record, response;
    if (type == "mcq" || type == "true_false" || type == "picture_choice" || type == "odd_one_out") {
        record = {{"correct_option_ids", {"a", "c"}}};
        response = {"c", "a"};
    } else if (type == "fill_blank") {
        record = {{"accepted", {"New Delhi", "Delhi"}}, {"case_sensitive", false}};
        response = "  new   DELHI! ";
    } else if (type == "multi_blank") {
        // Json::array keeps each pair of strings a list; in bare braces a list of such pairs would
        // become an object, as the match record below does. The answer agrees on two blanks of
        // three, 7 standing against 6.
        record = {{"blanks", Json::array({Json::array({"2", "two"}), Json::array({"4", "four"}), Json::array({"6", "six"})})}};
        response = {"2", "Four", "7"};
    } else if (type == "numeric" || type == "arithmetic") {
        record = {{"value", 12}, {"accepted", {"a dozen"}}};
        response = "A Dozen!";
    } else if (type == "match") {
        record = {{"pairs", {{"a", "x"}, {"b", "y"}, {"c", "z"}}}};
        response = {{"a", "x"}, {"b", "z"}, {"c", "y"}};
    } else if (type == "ordering") {
        record = {{"order", {"a", "b", "c", "d", "e"}}};
        response = {"a", "b", "c", "e", "d"};
    } else if (type == "sort_groups") {
        record = {{"groups", {{"cat", "animal"}, {"rose", "plant"}, {"dog", "animal"}, {"oak", "plant"}}}};
        // Three of the four are in their group; the rose is put with the animals.
        response = {{"cat", "animal"}, {"rose", "animal"}, {"dog", "animal"}, {"oak", "plant"}};
    } else if (type == "tap_picture") {
        record = {{"regions", {{0.1, 0.1, 0.2, 0.3}, {0.6, 0.5, 0.25, 0.25}}}};
        response = {0.7, 0.6};
    } else if (type == "label_picture") {
        record = {{"labels", {{"leaf", "leaf"}, {"stem", "stem"}, {"root", "root"}}}};
        response = {{"leaf", "leaf"}, {"stem", "root"}, {"root", "stem"}};
    } else if (type == "clock") {
        record = {{"hour", 3}, {"minute", 30}};
        response = "15:30";
    } else if (type == "number_line") {
        record = {{"value", 2.5}};
        response = "2.5";
    } else if (type == "count_objects") {
        record = {{"value", 7}};
        response = "seven";
    } else if (type == "make_sentence") {
        q.tiles = tiles({"The", "cat", "sat", "on", "the", "mat."});
        record = {{"sentences", {"The cat sat on the mat.", "On the mat the cat sat."}}};
        // Reads "The cat sat the mat. on", which is neither accepted sentence.
        response = {"t1", "t2", "t3", "t5", "t6", "t4"};
    } else if (type == "spell_word") {
        // The letter e is there twice under two ids, t1 and t3, and x and q are left over once the
        // word is spelt.
        q.tiles = tiles({"e", "l", "e", "p", "h", "a", "n", "t", "x", "q"});
        record = {{"word", "Elephant"}};
        response = {"t1", "t2", "t3", "t4", "t5", "t6", "t7", "t8"};
    } else {
        record = {{"rubric", {{"key_points", {{{"text", "light"}, {"points", 2}}}}}}};
        response = "Plants need light and water to grow.";
    }
    // Needs a section in the paper already, since back() on an empty list is undefined;
    // make_attempt adds it before the first question.
    a.paper.sections.back().questions.push_back(q);
    a.key.answers[id.toStdString()] = record;
    a.responses[id] = response;
}

Attempt make_attempt(int count)
{
    Attempt a;
    a.paper.sections.push_back({"s1", "Section", {}});
    // Takes the types in turn, starting again after the last, so their shares differ by one
    // question at most.
    for (int i = 0; i < count; ++i) add_question(a, paper::QUESTION_TYPES[i % paper::QUESTION_TYPES.size()], i + 1);
    return a;
}

void BM_GradeAttempt200(benchmark::State& state)
{
    // Built once outside the loop, so the time measured is that of marking alone.
    const Attempt a = make_attempt(200);
    for (auto _ : state) {
        auto result = grading::grade_attempt(a.paper, a.key, a.responses);
        benchmark::DoNotOptimize(result);
    }
}
BENCHMARK(BM_GradeAttempt200)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
