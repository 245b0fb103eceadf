// Reading paper documents: paper-level keys, sections, numbering, the keys every
// question has, option lists, and documents refused before any check.
#include "core/base/errors.h"
#include "core/papers/paper.h"
#include "support/paper_problems.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <algorithm>
#include <ctime>
#include <limits>
#include "support/qt_printers.h"

using namespace ilvor;
using namespace ilvor::paper;

namespace {

// Feeds small JSON documents to the paper reader and checks the exact problems it reports, their
// order and the values it stores. The helpers build a valid document whose total fits its marks; a
// test then breaks or replaces one part, so that what is reported comes from that part. Problem
// lists are joined into one text by the function here, which makes wording, order and number of
// problems count together. Two outcomes are kept apart throughout: a PaperError carrying a list of
// problems, and a plain ValueError for input the reader cannot go on with.
std::string lines(const QStringList& list) { return list.join(QLatin1Char('\n')).toStdString(); }

// The id is not checked here, so a test can pass repeated ids. A test that replaces the options
// must also replace the answer, which names option "a".
Json mcq(const char* id, double marks = 1)
{
    Json q = Json::parse(R"({"type": "mcq", "prompt": "Pick one.",
        "options": [{"id": "a", "text": "A"}, {"id": "b", "text": "B"}],
        "answer": {"correct_option_ids": ["a"]}})");
    q["id"] = id;
    q["marks"] = marks;
    return q;
}

// A valid document with the given sections; total_marks is the sum of marks.
Json document(const Json& sections)
{
    // Only entries that are objects with a number for marks are added, so a document with broken
    // parts can still be built. Marks of a question the reader will refuse are counted too, which
    // is why such a document can also report a wrong total.
    double total = 0;
    for (const Json& s : sections)
        if (s.is_object() && s.contains("questions") && s["questions"].is_array())
            for (const Json& q : s["questions"])
                if (q.is_object() && q.contains("marks") && q["marks"].is_number()) total += q["marks"].get<double>();
    return Json{{"schema_version", 1}, {"paper_id", "p"}, {"title", "T"}, {"grade", 2}, {"subject", "english"},
                {"total_marks", total}, {"sections", sections}};
}

Json one_section(const Json& questions) { return document(Json::array({Json{{"questions", questions}}})); }

using ilvor::testing::problems_of;

// The document with the patch's top-level keys set (null included).
Json patched(Json doc, const char* patch)
{
    // Each key in the patch replaces the whole value, nothing is merged: {"source": {}} leaves an
    // empty source. A null is stored as a value, which is not the same as a missing key.
    const Json changes = Json::parse(patch);
    for (const auto& [key, value] : changes.items()) doc[key] = value;
    return doc;
}

}  // namespace

// Nothing stops at the first missing key: the whole list comes at once, in a fixed order that the
// text here pins down.
TEST(PaperReader, EmptyDocumentListsEveryMissingKey)
{
    EXPECT_EQ(lines(problems_of(Json::object())), "'paper_id' is missing or invalid\n"
                                                  "'title' is missing or invalid\n"
                                                  "'grade' is missing or invalid\n"
                                                  "'subject' is missing or invalid\n"
                                                  "'total_marks' is missing or invalid\n"
                                                  "'schema_version' must be 1\n"
                                                  "'sections' must be a non-empty list");
}

TEST(PaperReader, PaperLevelKeys)
{
    // Marks of 4 and 5.5 make a total of 9.5, the figure the total_marks cases below rely on.
    const Json base = one_section(Json::array({mcq("q1", 4), mcq("q2", 5.5)}));
    ASSERT_TRUE(problems_of(base).isEmpty());
    // JSON true passes as 1 for the grade and for schema_version. A fraction type differs between
    // them: 3.0 is no grade, yet 1.0 is a valid schema_version. A source without a kind is
    // accepted, but a kind of null is not. An empty expected text means the document has no
    // problems.
    const std::vector<std::pair<const char*, const char*>> cases = {
        {R"({"grade": 0})", "'grade' must be between 1 and 12"},
        {R"({"grade": 13})", "'grade' must be between 1 and 12"},
        {R"({"grade": 3.0})", "'grade' is missing or invalid"},
        {R"({"grade": "3"})", "'grade' is missing or invalid"},
        {R"({"grade": 12})", ""},
        {R"({"grade": true})", ""},
        {R"({"title": "   "})", "'title' is missing or invalid"},
        {R"({"title": 5})", "'title' is missing or invalid"},
        {R"({"paper_id": ""})", "'paper_id' is missing or invalid"},
        {R"({"subject": "\t"})", "'subject' is missing or invalid"},
        {R"({"schema_version": 1.0})", ""},
        {R"({"schema_version": true})", ""},
        {R"({"schema_version": "1"})", "'schema_version' must be 1"},
        {R"({"schema_version": 2})", "'schema_version' must be 1"},
        {R"({"schema_version": null})", "'schema_version' must be 1"},
        {R"({"source": {"kind": "Original"}})", "'source.kind' must be 'original' or 'reference'"},
        {R"({"source": {"kind": null}})", "'source.kind' must be 'original' or 'reference'"},
        {R"({"source": {"kind": "reference"}})", ""},
        {R"({"source": {}})", ""},
        {R"({"total_marks": 10})", "'total_marks' is 10 but the questions add up to 9.5"},
        {R"({"total_marks": "9.5"})", "'total_marks' is missing or invalid"},
        {R"({"sections": []})", "'sections' must be a non-empty list"},
        {R"({"sections": {"questions": []}})", "'sections' must be a non-empty list"},
        {R"({"title": null, "grade": 0, "source": {"kind": "x"}})",
         "'title' is missing or invalid\n'grade' must be between 1 and 12\n"
         "'source.kind' must be 'original' or 'reference'"},
    };
    for (const auto& [patch, expected] : cases) EXPECT_EQ(lines(problems_of(patched(base, patch))), expected) << patch;
}

TEST(PaperReader, TotalMarks)
{
    // Takes the total apart from the marks, so that the two can disagree; the ids q1, q2 and so on
    // keep the questions distinct.
    const auto doc = [](Json marks, Json total) {
        Json questions = Json::array();
        int i = 0;
        for (const Json& m : marks) questions.push_back(mcq(("q" + std::to_string(++i)).c_str(), m.get<double>()));
        Json d = one_section(questions);
        d["total_marks"] = total;
        return d;
    };
    // In binary floating point 0.1 + 0.1 + 0.1 is slightly more than 0.3, so an exact comparison
    // would refuse this paper.
    EXPECT_TRUE(problems_of(doc({0.1, 0.1, 0.1}, 0.3)).isEmpty());  // within 1e-9
    // The total as written, whole and in plain decimals.
    const std::pair<const char*, const char*> totals[] = {
        {"10.0", "10"}, {"12.5", "12.5"}, {"0.00001", "0.00001"}, {"1e16", "10000000000000000"},
        {"-2500000.5", "-2500000.5"}, {"1000000.5", "1000000.5"}, {"12345.75", "12345.75"},
    };
    // Marks of 4 and 5 add up to 9, which none of these totals matches, so each one is printed in
    // the message. No exponent may appear: 1e16 comes out as a 1 with sixteen zeros, and 10.0
    // loses its empty fraction.
    for (const auto& [total, text] : totals)
        EXPECT_EQ(lines(problems_of(doc({4, 5}, Json::parse(total)))),
                  "'total_marks' is " + std::string(text) + " but the questions add up to 9");
    EXPECT_EQ(lines(problems_of(doc({1234567}, 1))), "'total_marks' is 1 but the questions add up to 1234567");
    // The sum is 12345.7 + 0.05 = 12345.75; rounding the message to fewer digits would make both
    // numbers look like 12345.8.
    EXPECT_EQ(lines(problems_of(doc({12345.7, 0.05}, 12345.8))),
              "'total_marks' is 12345.8 but the questions add up to 12345.75");
    // The sum in binary is 0.30000000000000004; the message must show 0.3.
    EXPECT_EQ(lines(problems_of(doc({0.1, 0.2}, 0.4))), "'total_marks' is 0.4 but the questions add up to 0.3");

    // Invalid questions leave the sum; no usable question list means no sum check.
    Json bad = doc({4, 5}, 9);
    // The blank prompt takes question 2 and its 5 marks out, leaving 4 against the stated 9.
    bad["sections"][0]["questions"][1]["prompt"] = " ";
    EXPECT_EQ(lines(problems_of(bad)), "question 2: missing 'prompt'\n'total_marks' is 9 but the questions add up to 4");
    Json none = one_section(Json::array());
    none["sections"].push_back("not a section");
    EXPECT_EQ(lines(problems_of(none)), "section 1: needs a non-empty 'questions' list\n"
                                        "section 2: needs a non-empty 'questions' list");
}

TEST(PaperReader, QuestionsAreNumberedAcrossSections)
{
    // Two broken entries: a text where an object belongs, and a question that loses its prompt
    // below. Both still take a number, so the second is question 4 and the numbers match the
    // places in the paper.
    Json second = Json::array({"a text", mcq("q4")});
    second[1].erase("prompt");
    const Json doc = document(Json::array({Json{{"id", "A"}, {"questions", {mcq("q1"), mcq("q2")}}},
                                           Json{{"title", 7}, {"questions", second}}}));
    // The helper counted the marks of q1, q2 and the prompt-less q4, which makes 3; the reader
    // adds only the two questions it accepted.
    EXPECT_EQ(lines(problems_of(doc)), "question 3: must be an object\nquestion 4: missing 'prompt'\n"
                                       "'total_marks' is 3 but the questions add up to 2");

    // The document is built again from the mended sections, so that its total becomes 4 and fits.
    Json sections = doc["sections"];
    sections[1]["questions"] = Json::array({mcq("q3"), mcq("q4")});
    const Json good = document(sections);
    const auto [paper, key] = paper_from_dict(good);
    EXPECT_EQ(paper.sections[0].id, "A");
    EXPECT_EQ(paper.sections[1].id, "2");  // its place when it has no id
    // The title was the number 7 in the document and is read as text; a missing title is empty, as
    // the next check shows.
    EXPECT_EQ(paper.sections[1].title, "7");
    EXPECT_EQ(paper.sections[0].title, "");
    EXPECT_EQ(paper.question(QStringLiteral("q3")).number, 3);
    // The order of the answers is compared as well as their ids: the key follows the paper across
    // its sections.
    QStringList order;
    for (const auto& [id, record] : key.answers.items()) order << QString::fromStdString(id);
    EXPECT_EQ(order, (QStringList{"q1", "q2", "q3", "q4"}));
}

TEST(PaperReader, DuplicateIdsAreReportedForEveryRepeat)
{
    // The id "q1 " with a space at its end is a different id, so question 6 is not reported. No
    // line about the total is expected either: a question with a wrong answer or a repeated id
    // still counts its marks, 7 on both sides.
    Json questions = Json::array();
    for (const char* id : {"q1", "q2", "q3", "q4", "q1", "q1 ", "q1"}) questions.push_back(mcq(id));
    questions[4]["answer"]["correct_option_ids"] = Json::array({"z"});
    EXPECT_EQ(lines(problems_of(one_section(questions))), "question 5: correct option is not one of the options\n"
                                                          "question 5: duplicate id 'q1'\n"
                                                          "question 7: duplicate id 'q1'");
}

// Reading grows with the number of questions, not with its square: the
// answer key is filled without searching it once per question. Compared with a
// paper a quarter the size, so a slow or busy machine does not matter: four
// times the questions take four times as long and a little more as the paper
// outgrows the caches, far from the sixteen times of a search per question.
TEST(PaperReader, ManyQuestionsReadInLinearTime)
{
    // True or false questions have no option list, so the time measured depends mostly on how many
    // questions there are.
    const auto paper_of = [](int count) {
        Json questions = Json::array();
        for (int i = 0; i < count; ++i)
            questions.push_back(Json{{"id", "q" + std::to_string(i)}, {"type", "true_false"}, {"marks", 1},
                                     {"prompt", "T?"}, {"answer", {{"value", true}}}});
        return one_section(questions);
    };
    // Processor time of this thread, so other work on a busy machine does not
    // count; the two sizes take turns, and the fastest of each is kept.
    const auto thread_time = [] {
        timespec now{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        // The cast comes first so that the multiplication to nanoseconds is done in 64 bits.
        return qint64(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
    };
    // The largest paper there can be, and a fifth of it: growing as the square
    // would take 25 times as long.
    const Json small = paper_of(MAX_QUESTIONS / 5);
    const Json large = paper_of(MAX_QUESTIONS);
    // Starting from the largest value lets the first run set the time without a special case.
    qint64 best_small = std::numeric_limits<qint64>::max();
    qint64 best_large = best_small;
    for (int run = 0; run < 5; ++run) {
        // The pairs hold pointers, so the copies made by the loop still write to the two best
        // times declared above.
        for (auto [doc, best] : {std::pair{&small, &best_small}, std::pair{&large, &best_large}}) {
            const qint64 start = thread_time();
            paper_from_dict(*doc);
            *best = std::min(*best, thread_time() - start);
        }
    }
    // Five times the questions should take about 5 times as long, and about 25 times if the time
    // grew as the square. The limit of 12 lies between: it leaves room for slower memory and still
    // fails on square growth.
    EXPECT_LT(best_large, 12 * best_small);

    const LoadedPaper loaded = paper_from_dict(large);
    ASSERT_EQ(loaded.key.answers.size(), static_cast<std::size_t>(MAX_QUESTIONS));
    EXPECT_EQ(loaded.key.answers.begin().key(), "q0");  // paper order
    // The answer of a true or false question is kept in the same form as a choice: the value true
    // becomes the option id "true". Looking up the last question also shows that the key is
    // complete to its end.
    EXPECT_EQ(loaded.key.at(QStringLiteral("q%1").arg(MAX_QUESTIONS - 1))["correct_option_ids"], Json::array({"true"}));
}

TEST(PaperReader, CommonQuestionKeys)
{
    // Each patch changes one valid mcq question. An id of one space is accepted while a prompt of
    // spaces is not. An image of null means no picture, but an empty name is refused, and so is
    // ".." anywhere in the name, even in "a..b.png".
    const std::vector<std::pair<const char*, const char*>> cases = {
        {R"({"type": "essay", "prompt": null})",
         "question 1: 'type' must be one of mcq, true_false, fill_blank, multi_blank, numeric, arithmetic, match, "
         "ordering, picture_choice, odd_one_out, sort_groups, tap_picture, label_picture, clock, number_line, "
         "count_objects, make_sentence, spell_word, short_answer\nquestion 1: missing 'prompt'"},
        {R"({"type": "MCQ"})", "question 1: 'type' must be one of mcq, true_false, fill_blank, multi_blank, numeric, "
                               "arithmetic, match, ordering, picture_choice, odd_one_out, sort_groups, tap_picture, "
                               "label_picture, clock, number_line, count_objects, make_sentence, spell_word, short_answer"},
        {R"({"marks": 0})", "question 1: 'marks' must be a positive number"},
        {R"({"marks": -1})", "question 1: 'marks' must be a positive number"},
        {R"({"marks": false})", "question 1: 'marks' must be a positive number"},
        {R"({"marks": "2"})", "question 1: 'marks' must be a positive number"},
        {R"({"id": 5})", "question 1: missing 'id'"},
        {R"({"id": ""})", "question 1: missing 'id'"},
        {R"({"id": " "})", ""},
        {R"({"prompt": "  "})", "question 1: missing 'prompt'"},
        {R"({"image": "assets/cat.png"})", ""},
        {R"({"image": null})", ""},
        {R"({"image": "pics/cat.png"})", "question 1: 'image' must be a file inside the assets folder"},
        {R"({"image": "assets\\cat.png"})", "question 1: 'image' must be a file inside the assets folder"},
        {R"({"image": "assets/../cat.png"})", "question 1: 'image' must be a file inside the assets folder"},
        {R"({"image": "assets/a..b.png"})", "question 1: 'image' must be a file inside the assets folder"},
        {R"({"image": ""})", "question 1: 'image' must be a file inside the assets folder"},
        {R"({"image": 5})", "question 1: 'image' must be a file inside the assets folder"},
        // The type's rules run only once the common keys are right.
        {R"({"id": "", "answer": {"correct_option_ids": []}})", "question 1: missing 'id'"},
    };
    for (const auto& [patch, expected] : cases) {
        Json doc = one_section(Json::array({patched(mcq("q1", 0.5), patch)}));
        doc["total_marks"] = 0.5;
        // Refusing the question or changing its marks can also upset the total of 0.5. The filter
        // keeps the lines about a question and drops that one: the total's message says
        // "questions", which does not match "question " with its space.
        EXPECT_EQ(lines(problems_of(doc).filter(QStringLiteral("question "))), expected) << patch;
    }
}

TEST(PaperReader, StoredQuestionValues)
{
    // The values are untidy on purpose: spaces around the texts, a number as the hint and a word
    // as the line count. None of them is a problem; they are trimmed, dropped or left unread.
    Json q = mcq("q1");
    q["prompt"] = "  Pick one.\n";
    q["explanation"] = "  Because.  ";
    q["hint"] = 5;
    q["topic"] = " Shapes ";
    q["answer_lines"] = "ten";  // ignored by every type but fill_blank and short_answer
    Json blank_explanation = mcq("q2");
    blank_explanation["explanation"] = "   ";
    // The line count is given as text here and must be read as the number 2; the copy without the
    // key falls back to 1.
    Json fill = Json::parse(R"({"id": "f1", "type": "fill_blank", "marks": 1, "prompt": "A ___",
                                "answer": {"accepted": ["b"]}, "answer_lines": "2"})");
    Json fill_default = fill;
    fill_default["id"] = "f2";
    fill_default.erase("answer_lines");

    const auto [paper, key] = paper_from_dict(one_section(Json::array({q, blank_explanation, fill, fill_default})));
    const Question& read = paper.question(QStringLiteral("q1"));
    EXPECT_EQ(read.prompt, "Pick one.");
    // A hint that is not a text is read as empty, not as "5".
    EXPECT_EQ(read.hint, "");
    EXPECT_EQ(read.topic, "Shapes");
    EXPECT_EQ(read.answer_lines, 1);
    // The whole record is compared, so an extra key or another order of keys would fail too. The
    // explanation is kept with the answer and trimmed.
    EXPECT_EQ(key.at(QStringLiteral("q1")).dump(), R"({"correct_option_ids":["a"],"explanation":"Because."})");
    // An explanation of spaces counts as none, and its key is left out of the record.
    EXPECT_FALSE(key.at(QStringLiteral("q2")).contains("explanation"));
    EXPECT_EQ(paper.question(QStringLiteral("f1")).answer_lines, 2);
    EXPECT_EQ(paper.question(QStringLiteral("f2")).answer_lines, 1);
}

TEST(PaperReader, OptionalPaperValues)
{
    const Json base = one_section(Json::array({mcq("q1")}));
    // Each call patches a fresh copy of the valid document, so no value carries over from one
    // check to the next.
    const auto read = [&](const char* patch) { return paper_from_dict(patched(base, patch)).paper; };
    EXPECT_EQ(read("{}").version, 1);
    EXPECT_EQ(read(R"({"version": "3"})").version, 3);
    // A number written as text may have spaces around it and a sign.
    EXPECT_EQ(read(R"({"version": " -4 "})").version, -4);
    EXPECT_EQ(read(R"({"version": 2.9})").version, 2);
    // Fractions are cut towards zero: -2.9 becomes -2, where rounding down would give -3.
    EXPECT_EQ(read(R"({"version": -2.9})").version, -2);
    EXPECT_FALSE(read("{}").duration_minutes);
    // A zero, false, an empty text and an empty list all mean that no duration is set, so the
    // value is absent and not 0.
    for (const char* none : {R"({"duration_minutes": 0})", R"({"duration_minutes": false})",
                             R"({"duration_minutes": ""})", R"({"duration_minutes": []})"})
        EXPECT_FALSE(read(none).duration_minutes) << none;
    EXPECT_EQ(read(R"({"duration_minutes": 45.9})").duration_minutes, 45);
    EXPECT_EQ(read(R"({"duration_minutes": "30"})").duration_minutes, 30);
    EXPECT_EQ(read("{}").curriculum, "CBSE");
    // The default applies only when the key is missing; an empty curriculum is kept as it is.
    EXPECT_EQ(read(R"({"curriculum": ""})").curriculum, "");
    EXPECT_EQ(read(R"({"instructions": "Go."})").instructions, "Go.");
    // The title is stored with its spaces, unlike a question's prompt, although a title of spaces
    // alone is refused.
    EXPECT_EQ(read(R"({"title": " Spaced "})").title, " Spaced ");
    EXPECT_EQ(read(R"({"source": {"kind": "reference"}})").source_kind, "reference");
    // The one question has 1 mark, so a total of true is read as 1 and fits.
    EXPECT_EQ(read(R"({"total_marks": true})").total_marks, 1.0);
}

TEST(PaperReader, ValuesOfNoUsableKindStopTheReader)
{
    const Json base = one_section(Json::array({mcq("q1")}));
    // These documents pass the checks and fail when a value is converted or a part is used as the
    // wrong kind. The number 9223372036854775808 is 2^63, one more than a signed 64-bit integer
    // holds. The fill_blank and short_answer rows show that the line count is converted for those
    // types, while other types ignore it.
    const std::vector<const char*> patches = {
        R"({"version": "ten"})",
        R"({"version": null})",
        R"({"version": [1]})",
        R"({"version": 1e300})",
        R"({"version": 9223372036854775808})",
        R"({"version": "99999999999999999999"})",
        R"({"duration_minutes": -1e19})",
        R"({"duration_minutes": "soon"})",
        R"({"source": "original"})",
        R"({"source": [1]})",
        R"({"sections": [{"questions": [{"id": "q1", "type": "mcq", "marks": 1, "prompt": "?",
             "options": [{"id": "a", "text": "A"}, {"id": "b", "text": "B"}], "answer": ["a"]}]}]})",
        R"({"sections": [{"questions": [{"id": "q1", "type": "fill_blank", "marks": 1, "prompt": "?",
             "answer": {"accepted": ["a"]}, "answer_lines": "ten"}]}]})",
        R"({"sections": [{"questions": [{"id": "q1", "type": "short_answer", "marks": 1, "prompt": "?",
             "rubric": {"model_answer": "m", "key_points": [{"points": 1}]}, "answer_lines": null}]}]})",
    };
    for (const char* patch : patches) {
        try {
            paper_from_dict(patched(base, patch));
            ADD_FAILURE() << "read " << patch;
        } catch (const PaperError& e) {
            // A list of problems is the wrong outcome here, so its handler comes first and fails
            // the test; only a plain ValueError may pass.
            ADD_FAILURE() << "a problem list for " << patch << ": " << e.what();
        } catch (const ValueError&) {
        }
    }
    // A document that is a list has no keys to check at all.
    EXPECT_THROW(paper_from_dict(Json::array()), ValueError);
    // Conversions come after the checks: a document with problems reports them instead.
    EXPECT_THROW(paper_from_dict(patched(base, R"({"version": "ten", "grade": 0})")), PaperError);
}

TEST(PaperReader, ReaderDoesNotChangeTheDocument)
{
    Json q = mcq("q1");
    q["explanation"] = " Why ";
    const Json doc = one_section(Json::array({q}));
    // The copy is independent of the original, so trimming " Why " in place, for example, would
    // show up in the comparison below.
    const Json copy = doc;
    paper_from_dict(doc, QStringLiteral("/somewhere"));
    EXPECT_EQ(doc, copy);
}

TEST(PaperFile, LoadPaperErrors)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The file is closed and its bytes written out when the QFile goes out of scope on return, so
    // the path handed back can be read at once.
    const auto write = [&](const char* name, const QByteArray& bytes) {
        QFile f(dir.filePath(QString::fromUtf8(name)));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return f.fileName();
    };
    const QByteArray good = QByteArray::fromStdString(one_section(Json::array({mcq("q1")})).dump());
    // The folder of the file becomes the paper's base folder.
    EXPECT_EQ(load_paper(write("good.json", good)).paper.base_dir, dir.path());
    // True only for a ValueError that is not a list of problems: these files must fail as JSON
    // text, before any check of the paper's keys.
    const auto refused = [](const QString& path) {
        try {
            load_paper(path);
            return false;
        } catch (const PaperError&) {
            return false;
        } catch (const ValueError&) {
            return true;
        }
    };
    // A byte order mark in front is refused even though the JSON after it is good.
    EXPECT_TRUE(refused(write("bom.json", "\xEF\xBB\xBF" + good)));
    // The byte E9 is é in Latin-1 but is not valid UTF-8 when followed by a quotation mark.
    EXPECT_TRUE(refused(write("latin1.json", R"({"title": "caf)" "\xE9" R"("})")));
    // A second document after the first makes the whole file invalid; the reader does not stop at
    // the end of the first.
    EXPECT_TRUE(refused(write("two.json", good + good)));
    // An empty object is valid JSON, so this file gets as far as the checks and is refused with a
    // list of problems.
    EXPECT_THROW(load_paper(write("bad.json", "{}")), PaperError);
    EXPECT_THROW(load_paper(dir.filePath(QStringLiteral("missing.json"))), FileError);

    // A relative path gives a relative folder.
    const QString previous = QDir::currentPath();
    // The current folder belongs to the whole process, so it is put back before the result is
    // checked and before the temporary folder is deleted.
    QDir::setCurrent(dir.path());
    const auto relative = load_paper(QStringLiteral("good.json")).paper;
    QDir::setCurrent(previous);
    // A file named without a folder gives "." and not an empty text.
    EXPECT_EQ(relative.base_dir, QStringLiteral("."));
}

TEST(OptionLists, EntriesAndProblems)
{
    struct Case {
        const char* raw;
        bool pictures;
        const char* choices;  // id|text|image per accepted entry
        const char* problems;
    };
    // Ids and texts may be numbers and are turned into text, so 1 and "1" are the same id. An id
    // of 0 or false counts as missing, but one of a single space is kept. With pictures allowed,
    // entry b loses its bad picture and stays because it has a text, while c has nothing left and
    // gets two problems. Repeated ids give one problem for the list, and the entries stay in the
    // result.
    const std::vector<Case> cases = {
        {"null", false, "", "question 3 options: needs a non-empty list"},
        {"[]", false, "", "question 3 options: needs a non-empty list"},
        {R"({"id": "a"})", false, "", "question 3 options: needs a non-empty list"},
        {R"("a, b")", false, "", "question 3 options: needs a non-empty list"},
        {R"([{"id": "a", "text": " Red "}, {"id": 7, "text": 5}])", false, "a|Red|;7|5|", ""},
        {R"([{"id": "a"}, {"id": "b", "text": "  "}, {"text": "c"}, {"id": 0, "text": "d"}, {"id": false, "text": "e"},
            "Cat", {"id": " ", "text": "f"}])",
         false, " |f|",
         "question 3 options[0]: each entry needs an 'id' and 'text'\n"
         "question 3 options[1]: each entry needs an 'id' and 'text'\n"
         "question 3 options[2]: each entry needs an 'id' and 'text'\n"
         "question 3 options[3]: each entry needs an 'id' and 'text'\n"
         "question 3 options[4]: each entry needs an 'id' and 'text'\n"
         "question 3 options[5]: each entry needs an 'id' and 'text'"},
        // Without pictures an image is neither checked nor kept.
        {R"([{"id": "a", "text": "A", "image": "../x.png"}])", false, "a|A|", ""},
        {R"([{"id": "a", "image": "assets/a.png"}, {"id": "b", "text": "Cat", "image": "img/cat.png"},
            {"id": "c", "image": "img/cat.png"}, {"id": "d", "text": "D", "image": null}])",
         true, "a||assets/a.png;b|Cat|;d|D|",
         "question 3 options[1]: the picture must be a file inside the assets folder\n"
         "question 3 options[2]: the picture must be a file inside the assets folder\n"
         "question 3 options[2]: each entry needs an 'id' and a picture or text"},
        {R"([{"id": 1, "text": "x"}, {"id": "1", "text": "y"}])", false, "1|x|;1|y|",
         "question 3 options: ids must be unique"},
        {R"([{"id": "a", "text": "x"}, {"id": "a", "text": "y"}, {"id": "a", "text": "z"}])", false, "a|x|;a|y|;a|z|",
         "question 3 options: ids must be unique"},
    };
    for (const auto& c : cases) {
        // Problems are added to this list while the accepted entries are returned, so one call can
        // give both.
        QStringList problems;
        const auto choices =
            detail::choices(Json::parse(c.raw), QStringLiteral("question 3 options"), problems, c.pictures);
        QStringList got;
        // An entry without a picture ends in an empty part, as in "a|Red|".
        for (const auto& ch : choices) got << ch.id + "|" + ch.text + "|" + ch.image.value_or(QString());
        EXPECT_EQ(got.join(QLatin1Char(';')).toStdString(), c.choices) << c.raw;
        EXPECT_EQ(lines(problems), c.problems) << c.raw;
    }
}

// A paper holds at most MAX_QUESTIONS questions, counted over all its sections;
// one more is refused at once, before any question is read.
TEST(PaperReader, APaperOfMoreQuestionsThanAnyRealPaperIsRefusedAtOnce)
{
    // The starting number keeps the ids distinct across the two sections, so that no duplicate is
    // reported.
    const auto questions = [](int from, int count) {
        Json list = Json::array();
        for (int i = from; i < from + count; ++i) list.push_back(mcq(("q" + std::to_string(i)).c_str()));
        return list;
    };
    const int half = MAX_QUESTIONS / 2;
    // The second section takes what is left after the first, so the paper is exactly full even if
    // the limit is an odd number.
    const Json full = document(Json::array({Json{{"questions", questions(0, half)}},
                                            Json{{"questions", questions(half, MAX_QUESTIONS - half)}}}));
    EXPECT_EQ(paper_from_dict(full).paper.questions().size(), static_cast<std::size_t>(MAX_QUESTIONS));

    Json over = full;
    // Not even an object: the entry is refused by its count alone.
    over["sections"][1]["questions"].push_back("not a question");
    EXPECT_EQ(problems_of(over), QStringList{QStringLiteral("the paper has %1 questions; a paper may have at most %2")
                                                 .arg(MAX_QUESTIONS + 1)
                                                 .arg(MAX_QUESTIONS)});

    // The size of a crafted package: refused without reading 620,000 questions.
    Json huge = document(Json::array({Json{{"questions", Json::array()}}}));
    huge["sections"][0]["questions"] = Json::array();
    for (int i = 0; i < 620000; ++i) huge["sections"][0]["questions"].push_back(Json::object());
    // Each empty object would bring several problems of its own if it were read; a single problem
    // shows that none was.
    EXPECT_EQ(problems_of(huge).size(), 1);
}

// One question holds at most MAX_QUESTION_ENTRIES entries in any of its lists
// and objects, and lays out at most that many tiles: a fuller one is refused
// with the lists named, before any question is read.
TEST(PaperReader, AQuestionHoldsNoMoreThanAChildCanAnswerOnAPage)
{
    const auto options = [](int count) {
        Json list = Json::array();
        for (int i = 0; i < count; ++i) list.push_back(Json{{"id", "o" + std::to_string(i)}, {"text", "x"}});
        return list;
    };
    // Exactly at the limit the question is still valid. The answer has to name "o0" because option
    // "a" is gone.
    Json full = mcq("full");
    full["options"] = options(MAX_QUESTION_ENTRIES);
    full["answer"]["correct_option_ids"] = Json::array({"o0"});
    EXPECT_TRUE(problems_of(one_section(Json::array({full}))).isEmpty());

    const QString most = QString::number(MAX_QUESTION_ENTRIES);
    const QString over = QString::number(MAX_QUESTION_ENTRIES + 1);
    // One option too many. The answer still names "a", which no longer exists, but that is not
    // reported because the size is refused first.
    Json crowded = mcq("crowded");
    crowded["options"] = options(MAX_QUESTION_ENTRIES + 1);
    Json blanks = Json::parse(R"({"type": "multi_blank", "prompt": "___ and ___", "answer": {"blanks": [["a"], []]}})");
    blanks["id"] = "blanks";
    blanks["marks"] = 1;
    // Only the second blank's list is too long, so the message must name it by its index,
    // blanks[1].
    blanks["answer"]["blanks"][1] = Json(std::vector<std::string>(MAX_QUESTION_ENTRIES + 1, "b"));
    Json sentence = Json::parse(R"({"type": "make_sentence", "prompt": "Put in order."})");
    sentence["id"] = "sentence";
    sentence["marks"] = 1;
    // The sentence is a single text, so no list is too long; the limit applies to the words it
    // splits into, one too many here.
    sentence["sentence"] = QString(QStringLiteral("word ").repeated(MAX_QUESTION_ENTRIES + 1)).toStdString();
    Json word = Json::parse(R"({"type": "spell_word", "prompt": "Spell it.", "word": "cat"})");
    word["id"] = "word";
    word["marks"] = 1;
    // The three letters of "cat" and MAX_QUESTION_ENTRIES - 2 more make MAX_QUESTION_ENTRIES + 1
    // tiles, although neither text passes the limit alone.
    word["extra_letters"] = std::string(std::size_t(MAX_QUESTION_ENTRIES - 2), 'z');

    // The full question comes first and is not named, which shows that the numbers in the messages
    // are places in the paper and not a count of the refused questions.
    EXPECT_EQ(problems_of(one_section(Json::array({full, crowded, blanks}))),
              (QStringList{"question 2: 'options' has " + over + " entries; a question may have at most " + most,
                           "question 3: 'answer.blanks[1]' has " + over + " entries; a question may have at most " +
                               most}));
    // These two are put in a paper of their own, with no list past its limit, so that the limits
    // on words and tiles are what refuses them.
    EXPECT_EQ(problems_of(one_section(Json::array({sentence, word}))),
              (QStringList{"question 1: the sentence may have at most " + most + " words",
                           "question 2: the word and its extra letters may make at most " + most + " tiles"}));
}

// A crafted question of many empty options is refused as one problem, before
// any option is looked at; a refusal of many problems lists the first few and
// how many more there are.
TEST(PaperReader, AHugeQuestionIsRefusedAtOnceWithAShortMessage)
{
    Json huge = mcq("huge");
    huge["options"] = Json::array();
    for (int i = 0; i < 200'000; ++i) huge["options"].push_back(Json::object());
    // One problem for 200,000 entries that lack both id and text: had the options been looked at,
    // each would have added its own.
    EXPECT_EQ(problems_of(one_section(Json::array({huge}))).size(), 1);

    // Many problems: the message lists the first ones and counts the rest.
    Json questions = Json::array();
    // Each question has only a type, so its id, marks and prompt are missing and 30 of them give
    // far more problems than questions.
    for (int i = 0; i < 30; ++i) questions.push_back(Json{{"type", "mcq"}});
    try {
        paper_from_dict(one_section(questions));
        ADD_FAILURE() << "read a paper of broken questions";
    } catch (const PaperError& e) {
        // The line that counts the rest appears only when something is left over, so the checks
        // below need more problems than are listed. The exception itself still holds them all.
        ASSERT_GT(e.problems().size(), PaperError::MAX_LISTED);
        const QStringList lines = e.message().split(QLatin1Char('\n'));
        // One heading, the listed problems and the line with the count of the rest.
        ASSERT_EQ(lines.size(), PaperError::MAX_LISTED + 2);
        // The replacement puts "- " at the start of each problem, and it edits a list in place, so
        // it works on a temporary copy and leaves the exception's own list alone.
        EXPECT_EQ(lines.mid(1, PaperError::MAX_LISTED),
                  QStringList(e.problems().mid(0, PaperError::MAX_LISTED)).replaceInStrings(QRegularExpression("^"), "- "));
        EXPECT_EQ(lines.last(), QStringLiteral("- and %1 more").arg(e.problems().size() - PaperError::MAX_LISTED));
    }
}
