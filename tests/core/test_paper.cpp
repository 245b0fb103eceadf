// The paper vocabulary and records, and the fixture paper with one question of every type.
#include "core/base/errors.h"
#include "core/papers/paper.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <set>
#include "support/qt_printers.h"

using namespace ilvor;
using namespace ilvor::paper;

namespace {

// The build supplies the folder as a string literal in ILVOR_FIXTURES_DIR, and the compiler joins
// it to the file name, so the macro must expand to a quoted string. The fixture test also takes
// the expected base_dir from this path.
const QString FIXTURE = QStringLiteral(ILVOR_FIXTURES_DIR "/all_types.json");

}  // namespace

TEST(PaperVocabulary, TypeTablesAgree)
{
    // ASSERT stops the test here on a wrong count, so first() and last() below never run on an
    // empty question list.
    ASSERT_EQ(QUESTION_TYPES.size(), 19);
    // A set drops repeats, so a size of 19 from 19 entries means that no code occurs twice.
    EXPECT_EQ(std::set<QString>(QUESTION_TYPES.begin(), QUESTION_TYPES.end()).size(), 19u);
    // Compares whole lists, so the name table must hold the same codes in the same order; adding a
    // type means updating both tables at the same position.
    EXPECT_EQ(TYPE_NAMES.codes(), QUESTION_TYPES);
    EXPECT_EQ(TYPE_NAMES.at(QStringLiteral("arithmetic")), "Sum (auto-marked)");
    EXPECT_EQ(NEW_TYPES.first(), "picture_choice");
    EXPECT_EQ(NEW_TYPES.last(), "spell_word");
    EXPECT_EQ(NEW_TYPES.size(), 10);
    // The 19 codes less short_answer leave 18, which the next two lines tie down.
    EXPECT_EQ(OFFLINE_TYPES.size(), 18);
    EXPECT_FALSE(OFFLINE_TYPES.contains(QStringLiteral("short_answer")));
    EXPECT_EQ(QUESTION_TYPES.last(), "short_answer");
    // The displayed operator is U+2212, the true minus sign, while the lookup key stays the ASCII
    // hyphen.
    EXPECT_EQ(ARITHMETIC_OPS.at(QStringLiteral("-")), QString(QChar(0x2212)));
    EXPECT_EQ(COUNT_OBJECTS.at(QStringLiteral("fish")), "fish");
    EXPECT_THROW(TYPE_NAMES.at(QStringLiteral("essay")), KeyError);
}

TEST(PaperVocabulary, SubjectNames)
{
    const std::vector<std::pair<const char*, const char*>> cases = {
        {"evs", "EVS"},
        {"mathematics", "Mathematics"},
        {"science", "Science"},
        {"social studies", "Social Studies"},
        {"3rd-grade", "3Rd-Grade"},
        // Full case mappings: a letter may become two in title or lower case.
        {"\u00DFtra\u00DFe", "Sstra\u00DFe"},
        {"\uFB01rst aid", "First Aid"},
        {"\u01C6ungla", "\u01C5ungla"},
        {"x\u0130", "Xi\u0307"},
        {"SCIENCE", "Science"},
        {"", ""},
    };
    // Streaming the code names the failing row, since the loop reports the same source line for
    // each case.
    for (const auto& [code, name] : cases) EXPECT_EQ(subject_name(QString::fromUtf8(code)), QString::fromUtf8(name)) << code;
    const Paper paper{.subject = QStringLiteral("social studies")};
    EXPECT_EQ(paper.subject_name(), "Social Studies");

    // Tables and charts name known subjects and show any other code as stored.
    EXPECT_EQ(subject_or_code(QStringLiteral("evs")), "EVS");
    // An unknown code skips the title-casing that subject_name applies, so it keeps its small m.
    EXPECT_EQ(subject_or_code(QStringLiteral("mixed")), "mixed");
}

TEST(PaperRecords, QuestionDefaults)
{
    // Only the required-looking fields are set; the checks below pin what each omitted field falls
    // back to, and a change of default shows up here.
    const Question q{.id = QStringLiteral("q"), .number = 1, .type = QStringLiteral("mcq"), .marks = 1,
                     .prompt = QStringLiteral("?")};
    EXPECT_FALSE(q.image);
    EXPECT_TRUE(q.options.empty());
    EXPECT_FALSE(q.multiple);
    EXPECT_EQ(q.answer_lines, 1);
    EXPECT_EQ(q.blanks, 0);
    EXPECT_EQ(q.sum_op, "+");
    EXPECT_FALSE(q.sum_a || q.sum_b || q.sum_result);
    EXPECT_EQ(q.layout, "horizontal");
    EXPECT_EQ(q.clock_hour, 0);
    EXPECT_EQ(q.clock_minute, 0);
    EXPECT_EQ(q.line_start, 0);
    EXPECT_EQ(q.line_end, 10);
    EXPECT_EQ(q.line_step, 1);
    EXPECT_EQ(q.line_labels, "all");
    EXPECT_EQ(q.count_object, "");
    EXPECT_EQ(q.count_n, 0);
    EXPECT_TRUE(q.tiles.empty());
    EXPECT_EQ(q.hint, "");
    EXPECT_EQ(q.topic, "");
}

TEST(PaperRecords, QuestionsLookupAndPaths)
{
    // Each question gets the same relative image, so the path checks further down depend only on
    // the paper's folder.
    const auto q = [](const char* id, int n) {
        return Question{.id = QString::fromUtf8(id), .number = n, .type = QStringLiteral("mcq"), .marks = 1,
                        .prompt = QStringLiteral("?"), .image = QStringLiteral("assets/cat.png")};
    };
    // The id "b" is used twice on purpose, as number 2 in the first section and number 5 in the
    // second, to show which one a lookup returns.
    Paper paper{.sections = {Section{.id = QStringLiteral("1"), .questions = {q("a", 1), q("b", 2)}},
                             Section{.id = QStringLiteral("2"), .questions = {q("c", 3), q("d", 4), q("b", 5)}}}};
    // The sections are flattened in order, so the numbers run 1 to 5 across the section boundary.
    auto all = paper.questions();
    ASSERT_EQ(all.size(), 5u);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(all[i].number, i + 1);
    // Emptying this local list must leave the paper's own sections untouched.
    all.clear();
    EXPECT_EQ(paper.questions().size(), 5u);
    EXPECT_EQ(paper.question(QStringLiteral("b")).number, 2);  // the first in paper order
    // A plain try block is used because the test also inspects the key carried by the exception,
    // which EXPECT_THROW would not expose.
    try {
        paper.question(QStringLiteral("zz"));
        FAIL() << "expected a KeyError";
    } catch (const KeyError& e) {
        EXPECT_EQ(e.key(), "zz");
    }

    EXPECT_FALSE(paper.image_path(paper.question(QStringLiteral("a"))));  // no folder
    paper.base_dir = QStringLiteral("/papers/p1");
    EXPECT_EQ(paper.image_path(paper.question(QStringLiteral("a"))), QStringLiteral("/papers/p1/assets/cat.png"));
    // With a folder now set, an empty name and an absent one must still give no path, not the
    // folder itself.
    EXPECT_FALSE(paper.asset_path(QString()));
    EXPECT_FALSE(paper.asset_path(std::nullopt));

    AnswerKey key;
    key.answers["a"] = Json{{"value", 1}};
    EXPECT_EQ(key.at(QStringLiteral("a"))["value"], 1);
    EXPECT_THROW(key.at(QStringLiteral("b")), KeyError);
}

TEST(PaperFixture, EveryTypeReadsIntoItsFields)
{
    // One load yields both the paper and its answer key; the checks below match them up by
    // question id.
    const auto [paper, key] = load_paper(FIXTURE);
    EXPECT_EQ(paper.paper_id, "all-types");
    EXPECT_EQ(paper.version, 2);
    EXPECT_EQ(paper.grade, 3);
    EXPECT_EQ(paper.subject_name(), "Mathematics");
    EXPECT_EQ(paper.duration_minutes, 30);
    EXPECT_EQ(paper.total_marks, 26.0);
    EXPECT_EQ(paper.source_kind, "original");
    // Relative asset names resolve against the folder holding the JSON file, so the image checks
    // below rely on this value.
    EXPECT_EQ(paper.base_dir, QFileInfo(FIXTURE).path());
    // Must hold before sections[1] is read, as indexing a vector past its end is undefined.
    ASSERT_EQ(paper.sections.size(), 2u);
    EXPECT_EQ(paper.sections[1].title, "Pictures and puzzles");

    const auto questions = paper.questions();
    QStringList types;
    for (const auto& q : questions) types << q.type;
    // List equality covers count and order together, so a new type needs a fixture question at the
    // matching position.
    EXPECT_EQ(types, QUESTION_TYPES);  // one of each, in the table's order
    for (const auto& q : questions) {
        // The fixture uses each type code as the question's id, which is why the lookups below can
        // ask for a question by its type.
        EXPECT_EQ(q.id, q.type);
        EXPECT_TRUE(key.contains(q.id)) << q.id.toStdString();
        // A question without an image has no path to dereference, so the file check runs only when
        // one is named.
        if (q.image) {
            EXPECT_TRUE(QFileInfo::exists(*paper.image_path(q))) << q.id.toStdString();
        }
        // Options and items share one type, so a single loop can check the pictures of both.
        for (const auto& list : {q.options, q.items}) {
            for (const auto& c : list) {
                if (c.image) {
                    EXPECT_TRUE(QFileInfo::exists(*paper.asset_path(c.image))) << c.id.toStdString();
                }
            }
        }
    }

    const auto& mcq = paper.question(QStringLiteral("mcq"));
    EXPECT_EQ(mcq.options.size(), 3u);
    EXPECT_EQ(mcq.hint, "Even numbers end in 0, 2, 4, 6 or 8.");
    EXPECT_EQ(mcq.topic, "Even and odd");
    // Comparing the whole JSON object means an extra or lost field in the key fails too, not just
    // a wrong option id.
    EXPECT_EQ(key.at(QStringLiteral("mcq")),
              Json::parse(R"({"correct_option_ids": ["b"], "explanation": "4 can be split into two equal groups."})"));
    EXPECT_EQ(paper.question(QStringLiteral("true_false")).options, TRUE_FALSE_OPTIONS);
    EXPECT_EQ(paper.question(QStringLiteral("multi_blank")).blanks, 2);
    EXPECT_EQ(paper.question(QStringLiteral("numeric")).unit, "legs");

    const auto& sum = paper.question(QStringLiteral("arithmetic"));
    EXPECT_EQ(sum.sum_a, 27);
    EXPECT_EQ(sum.sum_b, 15);
    // The unset term is the one to work out: 27 + 15 leaves the result open, and the key holds 42.
    EXPECT_FALSE(sum.sum_result);
    EXPECT_EQ(sum.layout, "vertical");
    EXPECT_EQ(key.at(QStringLiteral("arithmetic"))["value"], 42);

    const auto& label = paper.question(QStringLiteral("label_picture"));
    EXPECT_EQ(label.items.size(), 2u);
    // Guards the points[1] access on the next line.
    ASSERT_EQ(label.points.size(), 2u);
    EXPECT_EQ(label.points[1], (LabelPoint{QStringLiteral("stem"), 0.5, 0.8}));
    EXPECT_EQ(key.at(QStringLiteral("label_picture"))["labels"], Json::parse(R"({"leaf": "leaf", "stem": "stem"})"));

    const auto& clock = paper.question(QStringLiteral("clock"));
    // The values 3 and 30 differ from the defaults of 0, so a field that was never read cannot
    // pass; "ends" and 3 answer lines below work the same way.
    EXPECT_EQ(clock.clock_hour, 3);
    EXPECT_EQ(clock.clock_minute, 30);
    EXPECT_EQ(paper.question(QStringLiteral("number_line")).line_labels, "ends");
    EXPECT_EQ(paper.question(QStringLiteral("count_objects")).count_n, 6);
    EXPECT_EQ(paper.question(QStringLiteral("make_sentence")).tiles.size(), 6u);
    EXPECT_EQ(paper.question(QStringLiteral("spell_word")).tiles.size(), 5u);
    // There are 5 tiles but a word length of 3, so the length cannot be derived from the number of
    // tiles.
    EXPECT_EQ(paper.question(QStringLiteral("spell_word")).word_length, 3);
    EXPECT_EQ(paper.question(QStringLiteral("short_answer")).answer_lines, 3);
    EXPECT_EQ(key.at(QStringLiteral("short_answer"))["rubric"]["notes_for_grader"], "Any three sensible reasons.");
}
