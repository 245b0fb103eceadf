// The question bank, the test paper builder and the practice test makers, run
// against a real database and paper files in a temporary folder.

#include "core/base/errors.h"
#include "core/making/generator.h"
#include "core/marking/grading.h"
#include "core/progress/insights.h"
#include "core/base/json.h"
#include "core/library/library.h"
#include "core/papers/paper.h"
#include "core/storage/storage.h"
#include "support/temp_data_dir.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <set>
#include "support/qt_printers.h"

using namespace ilvor;
using generator::BankQuestion;
using json::Json;

namespace {

// What the paper builder is asked for: a paper of one subject.
generator::TestRequest paper_request(const QString& title, int grade, const QString& subject,
                                     std::optional<int> duration = std::nullopt)
{
    // Only the fields that end up on the paper are filled in. The builder is handed its questions
    // directly, so the student, count, seed and types of the request keep their defaults here.
    generator::TestRequest request;
    request.grade = grade;
    request.subjects = {subject};
    request.duration = duration;
    request.title = title;
    return request;
}

// ---- question objects ----------------------------------------------------------

Json mcq(const char* id, Json marks = 1)
{
    // The options stand in a fixed order, a at index 0 and b at index 1, and tests reach them by
    // index to attach pictures. The marks are passed as Json rather than as a number type so that
    // 1 and 1.0 stay different, which the total marks test depends on.
    return Json{{"id", id},
                {"type", "mcq"},
                {"marks", marks},
                {"prompt", "2 + 2 = ?"},
                {"options", Json::array({Json{{"id", "a"}, {"text", "3"}}, Json{{"id", "b"}, {"text", "4"}}})},
                {"answer", Json{{"correct_option_ids", Json::array({"b"})}}}};
}

// Has neither options nor an answer object: the hour and minute carry the whole content. It is the
// usual second type beside mcq, so a test can tell filtering and grouping by type from filtering
// and grouping by paper.
Json clock_question(const char* id)
{
    return Json{{"id", id}, {"type", "clock"}, {"marks", 1}, {"prompt", "What time is it?"},
                {"hour", 3}, {"minute", 0}};
}

// The single key point is worth the full marks of the question, so the rubric adds up to the marks
// whatever value is passed in.
Json short_answer(const char* id, Json marks = 2)
{
    return Json{{"id", id},
                {"type", "short_answer"},
                {"marks", marks},
                {"prompt", "Why do leaves fall?"},
                {"rubric", Json{{"model_answer", "Autumn"},
                                {"key_points", Json::array({Json{{"text", "season"}, {"points", marks}}})}}}};
}

// One valid question of each of the nineteen types, in the order of the types.
std::vector<Json> one_of_every_type()
{
    // Starts from the fields each type shares and then lays the extra ones over them, so an extra
    // may also replace a shared field: multi_blank swaps the prompt for one with blanks in it. The
    // id is the type's own name, which keeps the ids distinct within one paper.
    auto with = [](const char* type, Json extra) {
        Json q{{"id", type}, {"type", type}, {"marks", 1}, {"prompt", "Do it"}};
        for (auto& [key, value] : extra.items()) q[key] = value;
        return q;
    };
    auto choice = [](const char* id, const char* text) { return Json{{"id", id}, {"text", text}}; };
    // The position in the list matters: one test takes index 11 and expects tap_picture there, and
    // another reverses the list and expects the builder to restore it. A new type has to go where
    // the type order has it, and those tests' numbers have to follow.
    return {
        mcq("mcq"),
        with("true_false", {{"answer", {{"value", true}}}}),
        with("fill_blank", {{"answer", {{"accepted", {"x"}}}}}),
        with("multi_blank", {{"prompt", "a ___ b ___"}, {"answer", {{"blanks", {{"x"}, {"y"}}}}}}),
        with("numeric", {{"answer", {{"value", 4}}}}),
        with("arithmetic", {{"a", 2}, {"op", "+"}, {"b", 3}}),
        with("match", {{"left", {choice("l1", "L")}}, {"right", {choice("r1", "R")}},
                       {"answer", {{"pairs", {{"l1", "r1"}}}}}}),
        with("ordering", {{"items", {choice("i1", "A"), choice("i2", "B")}},
                          {"answer", {{"order", {"i1", "i2"}}}}}),
        with("picture_choice", {{"options", {Json{{"id", "a"}, {"image", "assets/a.png"}},
                                             Json{{"id", "b"}, {"image", "assets/b.png"}}}},
                                {"answer", {{"correct_option_ids", {"a"}}}}}),
        with("odd_one_out", {{"options", {choice("a", "A"), choice("b", "B"), choice("c", "C")}},
                             {"answer", {{"correct_option_ids", {"c"}}}}}),
        with("sort_groups", {{"groups", {choice("g1", "G"), choice("g2", "H")}},
                             {"items", {choice("i1", "A"), choice("i2", "B")}},
                             {"answer", {{"groups", {{"i1", "g1"}, {"i2", "g2"}}}}}}),
        with("tap_picture", {{"image", "assets/map.png"},
                             {"answer", {{"regions", {{0.1, 0.1, 0.2, 0.2}}}}}}),
        with("label_picture", {{"image", "assets/body.png"},
                               {"labels", {Json{{"id", "h"}, {"text", "Head"}, {"x", 0.5}, {"y", 0.1}},
                                           Json{{"id", "f"}, {"text", "Foot"}, {"x", 0.5}, {"y", 0.9}}}}}),
        clock_question("clock"),
        with("number_line", {{"start", 0}, {"end", 10}, {"step", 1}, {"target", 4}}),
        with("count_objects", {{"object", "apple"}, {"count", 3}}),
        with("make_sentence", {{"sentence", "I am here"}}),
        with("spell_word", {{"word", "cat"}}),
        short_answer("short_answer", 1),
    };
}

// A paper document holding the questions in one section.
Json paper_doc(const QString& id, int grade, const QString& subject, std::vector<Json> questions,
               const QString& title = {}, int version = 1)
{
    // The total is worked out from the questions, so the document agrees with itself whatever
    // marks a test gives. Being a double, it is stored as a floating point number even for whole
    // marks, while the builder is expected to write 4 for 1 + 1 + 2 and so has to add up the marks
    // itself.
    double total = 0;
    for (const Json& q : questions) total += json::number_value(q["marks"]);
    return Json{{"schema_version", 1},
                {"paper_id", id.toStdString()},
                {"version", version},
                {"title", (title.isEmpty() ? id : title).toStdString()},
                {"grade", grade},
                {"subject", subject.toStdString()},
                {"total_marks", total},
                {"sections", Json::array({Json{{"id", "A"}, {"questions", questions}}})}};
}

// A file that can't be opened reads as empty bytes, so comparing the result with text that is not
// empty also checks that the file exists.
QByteArray read_bytes(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll();
}

// Replaces whatever the file held and makes the folders above it first. The ASSERT needs a
// function returning void, and its failure leaves only this helper: the calling test is marked
// failed but runs on.
void write_bytes(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Gives every test a data folder and database of its own. A test puts source papers in with
// add_paper, has the generator make tests under papers_root_, and then looks at the returned
// record, the file written and the registered rows. made_files and generated_ids serve the tests
// where a refused request must leave neither a file nor a row.
class GeneratorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        db_ = std::make_unique<storage::Database>(dir_.file("ilvor.db"));
        // Just a path at this point: SetUp makes no folder. It comes into being when add_paper
        // writes below it or when a test is built.
        papers_root_ = dir_.file("papers");
    }

    // Writes a paper document (and pictures beside it) into a folder of its own in
    // the data folder's papers folder, apart from the made tests, and registers it;
    // returns the path of its document.
    QString add_paper(const Json& doc, const QString& origin = "sample",
                      const std::vector<std::pair<QString, QByteArray>>& pictures = {})
    {
        // The version is part of the folder name, so version 2 of a paper doesn't overwrite the
        // file of version 1 and both stay on disk with rows of their own.
        const QString folder = dir_.file(QStringLiteral("papers/source/%1-v%2")
                                                 .arg(QString::fromStdString(doc["paper_id"]))
                                                 .arg(doc.value("version", 1)));
        for (const auto& [name, bytes] : pictures) write_bytes(folder + "/" + name, bytes);
        const QString path = folder + "/paper.json";
        write_bytes(path, json::dump_pretty(doc));
        // The document is parsed before it is registered, so an invalid one throws here and not
        // later in the generator. The row gets the path of the file, which is why a test can
        // change or remove the file afterwards and see the bank follow.
        db_->register_paper(paper::paper_from_dict(doc).paper, path, origin);
        return path;
    }

    // What the papers folder holds besides the papers the test added.
    QStringList made_files() const
    {
        // Hidden entries are listed too, so a leftover work folder whose name begins with a dot
        // would be noticed. A papers folder that was never made gives an empty list.
        QStringList names = QDir(papers_root_).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden);
        names.removeAll(QStringLiteral("source"));
        return names;
    }

    // The questions of the bank as "paper_id/question id".
    QStringList bank_ids(const std::vector<BankQuestion>& bank)
    {
        // Keeps the order and any repeats of the bank, so comparing the list checks the sequence
        // as well as the contents.
        QStringList ids;
        for (const auto& q : bank) ids << q.paper_id + "/" + QString::fromStdString((*q.raw)["id"]);
        return ids;
    }

    QStringList generated_ids()
    {
        // Goes by the origin of the row and not by who made it: a paper that a test itself adds
        // with the origin "generated" is listed as well.
        QStringList ids;
        for (const auto& record : db_->list_papers(std::nullopt, false))
            if (record.origin == "generated") ids << record.paper_id;
        return ids;
    }

    // The document of a made paper, read back through the paper reader.
    Json made_document(const storage::PaperRecord& record)
    {
        paper::load_paper(record.package_path);  // every made paper must read back
        // The raw JSON is returned instead of the parsed paper, so that tests can check what was
        // literally written, such as the notes, a null duration or the picture paths.
        return json::parse_file(record.package_path);
    }

    // Declared before db_ on purpose: members are destroyed in reverse order, so the database
    // object is gone before the folder its file lies in.
    ilvor::testing::TempDataDir dir_;  // the data folder, where papers are opened from
    std::unique_ptr<storage::Database> db_;
    QString papers_root_;
};

// ---- question bank -------------------------------------------------------------

TEST_F(GeneratorTest, BankHoldsLatestActiveInstalledPapersInOrder)
{
    // Registered before m-a but expected after it, so the bank can't be in order of registration.
    // Inside a paper the questions keep the order of the document, q1 before q2.
    add_paper(paper_doc("m-b", 1, "mathematics", {mcq("q1"), clock_question("q2")}, "B maths"));
    add_paper(paper_doc("m-a", 1, "mathematics", {mcq("x1")}, "A maths"));
    add_paper(paper_doc("e-2", 2, "english", {mcq("e1"), mcq("e2")}));
    add_paper(paper_doc("old", 2, "evs", {mcq("v1q")}, "Old", 1));
    // Both versions are registered and both files exist, yet only v2q of version 2 may appear in
    // the bank.
    add_paper(paper_doc("old", 2, "evs", {mcq("v2q")}, "Old", 2));
    add_paper(paper_doc("hidden", 1, "english", {mcq("h1")}));
    db_->set_paper_active("hidden", false);
    add_paper(paper_doc("mix-1", 1, "mathematics", {mcq("g1")}), "generated");
    // A paper whose file went missing and one whose file is no longer JSON.
    QFile::remove(add_paper(paper_doc("gone", 3, "mathematics", {mcq("z1")})));
    write_bytes(add_paper(paper_doc("broken", 3, "mathematics", {mcq("z2")})), "{not json");

    EXPECT_EQ(bank_ids(generator::question_bank(*db_)),
              QStringList({"m-a/x1", "m-b/q1", "m-b/q2", "e-2/e1", "e-2/e2", "old/v2q"}));

    // No grade means every grade, and an empty list of subjects or types means no limit on them.
    // The limits that are given must all hold at once.
    struct Case {
        std::optional<int> grade;
        QStringList subjects, types, expected;
    };
    // The type limit works on single questions and not on papers: asking for clock gives m-b/q2
    // without its neighbour m-b/q1. Grade 3 comes out empty because its two papers are the one
    // with the missing file and the one that is not JSON; both are passed over without an error.
    const std::vector<Case> cases = {
        {1, {}, {}, {"m-a/x1", "m-b/q1", "m-b/q2"}},
        {std::nullopt, {"english", "evs"}, {}, {"e-2/e1", "e-2/e2", "old/v2q"}},
        {std::nullopt, {}, {"clock"}, {"m-b/q2"}},
        {1, {"mathematics"}, {"mcq"}, {"m-a/x1", "m-b/q1"}},
        {1, {"science"}, {}, {}},
        {3, {}, {}, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(bank_ids(generator::question_bank(*db_, c.grade, c.subjects, c.types)), c.expected)
            << c.subjects.join(",").toStdString() << " " << c.types.join(",").toStdString();

    // Grade and subject come from the paper's row; raw is the stored object, answer included.
    const auto bank = generator::question_bank(*db_, 2, {"evs"});
    // Stops the test here if the bank is empty, since the lines below index its first entry.
    ASSERT_EQ(bank.size(), 1u);
    EXPECT_EQ(bank[0].grade, 2);
    EXPECT_EQ(bank[0].subject, "evs");
    EXPECT_EQ(*bank[0].raw, mcq("v2q"));
    // The base folder is the one that holds the paper's document, which is where the relative
    // picture paths of the question start from.
    EXPECT_TRUE(QFileInfo::exists(QDir(bank[0].base_dir).filePath("paper.json")));
}

TEST_F(GeneratorTest, CountsFollowBankOrder)
{
    const auto empty = generator::bank_counts(*db_);
    EXPECT_EQ(empty.total, 0);
    EXPECT_TRUE(empty.grade_subject.empty());
    EXPECT_TRUE(empty.type.empty());
    EXPECT_TRUE(generator::available_subjects(*db_, std::nullopt).empty());

    // Question ids repeat from paper to paper, and each still counts: 5 + 3 + 2 make the total of
    // 10. The generated paper adds nothing to it.
    add_paper(paper_doc("g2-evs", 2, "evs", {mcq("1"), mcq("2"), mcq("3"), mcq("4"), mcq("5")}));
    add_paper(paper_doc("g2-eng", 2, "english", {mcq("1"), mcq("2"), mcq("3")}));
    add_paper(paper_doc("g1-math", 1, "mathematics", {clock_question("1"), mcq("2")}));
    add_paper(paper_doc("made", 1, "mathematics", {mcq("1")}), "generated");

    using Subjects = std::vector<std::pair<QString, int>>;
    EXPECT_EQ(generator::available_subjects(*db_, 2), (Subjects{{"english", 3}, {"evs", 5}}));
    // Without a grade, a subject takes the place where the bank first meets it. Mathematics leads
    // because its paper is of grade 1, ahead of the two grade 2 subjects, so the list is not
    // alphabetical.
    EXPECT_EQ(generator::available_subjects(*db_, std::nullopt),
              (Subjects{{"mathematics", 2}, {"english", 3}, {"evs", 5}}));
    EXPECT_TRUE(generator::available_subjects(*db_, 7).empty());

    const auto counts = generator::bank_counts(*db_);
    EXPECT_EQ(counts.total, 10);
    using Pairs = std::vector<std::pair<std::pair<int, QString>, int>>;
    EXPECT_EQ(counts.grade_subject,
              (Pairs{{{1, "mathematics"}, 2}, {{2, "english"}, 3}, {{2, "evs"}, 5}}));
    // Clock stands first because the first question of the first paper in the bank is one,
    // although mcq comes earlier in the type order. The 9 are one from grade 1 and 3 + 5 from
    // grade 2.
    EXPECT_EQ(counts.type, (Subjects{{"clock", 1}, {"mcq", 9}}));
}

// The bank keeps each paper file's document while the file and its registered
// version stay the same; whatever changes one of them is read again.
TEST_F(GeneratorTest, BankReadsAPaperFileAgainWhenItChanges)
{
    const QString path = add_paper(paper_doc("p", 1, "mathematics", {mcq("q1"), mcq("q2")}));
    // The starting point for every time set below. The steps use explicit times at fixed distances
    // from it, so the result doesn't hang on how fast the test runs or how finely the file system
    // keeps time.
    const QDateTime first = QFileInfo(path).lastModified().toUTC();
    const auto rewrite = [&](const Json& doc, const QDateTime& modified) {
        write_bytes(path, json::dump_pretty(doc));
        // The time is set after the content, since writing would move it again. ReadWrite is
        // needed because opening with WriteOnly alone would empty the file that was just written.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(modified, QFileDevice::FileModificationTime));
    };
    ASSERT_EQ(bank_ids(generator::question_bank(*db_)), QStringList({"p/q1", "p/q2"}));

    // The cases are steps of one story: each starts from the file and registration that the one
    // before left behind, so they can't be reordered or run alone.
    struct Case {
        const char* change;
        std::function<void()> make;
        QStringList expected;
    };
    // The early steps change one sign at a time. Adding q3 alters the size but keeps the time; q7,
    // q8 and q9 take exactly as many bytes as q1, q2 and q3, so only the later time gives the
    // change away.
    const std::vector<Case> cases = {
        {"a question added, the same time",
         [&] { rewrite(paper_doc("p", 1, "mathematics", {mcq("q1"), mcq("q2"), mcq("q3")}), first); },
         {"p/q1", "p/q2", "p/q3"}},
        {"the same size, written later",
         [&] { rewrite(paper_doc("p", 1, "mathematics", {mcq("q7"), mcq("q8"), mcq("q9")}), first.addSecs(5)); },
         {"p/q7", "p/q8", "p/q9"}},
        {"no longer JSON", [&] { write_bytes(path, "{not json"); }, {}},
        {"written again", [&] { rewrite(paper_doc("p", 1, "mathematics", {mcq("q1")}), first.addSecs(10)); },
         {"p/q1"}},
        {"removed", [&] { QFile::remove(path); }, {}},
        // Back with the size and time the file had before it was removed.
        {"back again", [&] { rewrite(paper_doc("p", 1, "mathematics", {mcq("q4")}), first.addSecs(10)); },
         {"p/q4"}},
        // A new version registered at the same place, its file the same size
        // with the same modification time.
        {"registered as a new version",
         [&] {
             // Only the registration can reveal this change: q5 is as long as q4, version 2 as
             // long as version 1, and the time is the same. The row is given the old path and not
             // a folder for version 2, so the path gives no hint either.
             const Json doc = paper_doc("p", 1, "mathematics", {mcq("q5")}, {}, 2);
             rewrite(doc, first.addSecs(10));
             db_->register_paper(paper::paper_from_dict(doc).paper, path, "sample");
         },
         {"p/q5"}},
    };
    for (const Case& c : cases) {
        c.make();
        // The bank has to be read after every step. "Back again" has the size and time of "written
        // again", so it is noticed only because the bank was asked while the file was missing and
        // did not hold on to the old document.
        EXPECT_EQ(bank_ids(generator::question_bank(*db_)), c.expected) << c.change;
        EXPECT_EQ(generator::bank_counts(*db_).total, c.expected.size()) << c.change;
    }
}

TEST_F(GeneratorTest, EverySampleQuestionMakesAValidTestWithItsPictures)
{
    ASSERT_TRUE(library::install_sample_papers(*db_).isEmpty());
    const auto counts = generator::bank_counts(*db_);
    ASSERT_GT(counts.total, 0);
    // The counts are per grade and subject, so a grade with several subjects turns up several
    // times; the set leaves one round of the loop for each grade.
    std::set<int> grades;
    for (const auto& [pair, n] : counts.grade_subject) grades.insert(pair.first);
    for (int grade : grades) {
        QStringList subjects;
        for (const auto& [subject, n] : generator::available_subjects(*db_, grade)) subjects << subject;
        // The count is meant to be larger than what the samples hold for a grade, so that the draw
        // takes every question. Should a grade ever grow past 1000 questions, the comparison of
        // sizes below would fail and the number would have to be raised.
        const auto record = generator::make_random_test(*db_, papers_root_, {.grade = grade, .subjects = subjects, .count = 1000});
        EXPECT_EQ(paper::load_paper(record.package_path).paper.questions().size(),
                  generator::question_bank(*db_, grade).size());
        // Every picture was copied into the new paper under its new name.
        const QDir folder = QFileInfo(record.package_path).dir();
        const Json made = json::parse_file(record.package_path);
        for (const Json& section : made["sections"])
            for (const Json& question : section["questions"])
                for (const QString& picture : paper::question_images(question)) {
                    // A copied picture is named after a question number, while one that could not
                    // be found may keep its old path. The prefix therefore catches a sample
                    // picture that is missing, and the next check makes sure the copy is really
                    // there.
                    EXPECT_TRUE(picture.startsWith("assets/q")) << picture.toStdString();
                    EXPECT_TRUE(QFileInfo(folder.filePath(picture)).isFile()) << picture.toStdString();
                }
    }
}

// ---- test paper builder ----------------------------------------------------------

TEST_F(GeneratorTest, BuilderWritesGroupedRenumberedDocument)
{
    // An empty list that the builder has no use for: it has to come through unchanged and in its
    // place at the end of the question, as the expected text shows.
    Json p = mcq("q1");
    p["tags"] = Json::array();
    Json c = clock_question("q2");
    c["prompt"] = "Wie spät ist es? ⏰";
    c["image"] = "assets/clock.png";
    // Different marks from the other two questions, so the total of 4 comes from 1 + 1 + 2 and not
    // from the number of questions.
    c["marks"] = 2;
    add_paper(paper_doc("first", 2, "mathematics", {p, c}), "sample", {{"assets/clock.png", "PNGDATA"}});
    // Uses the id q1 a second time. In the made paper the two would clash, which is why the
    // builder numbers the questions anew.
    add_paper(paper_doc("second", 2, "mathematics", {mcq("q1")}));
    const auto bank = generator::question_bank(*db_);
    ASSERT_EQ(bank.size(), 3u);  // P, C, R: first/q1, first/q2 (the clock), second/q1

    // The input is mcq, clock, mcq. Grouping by type moves both mcq questions into section A as q1
    // and q2, and the clock, second in the input, becomes q3 in section B.
    const auto [data, path] =
        generator::detail::build_paper(bank, paper_request("Mathe für Anfänger", 2, "mathematics"), papers_root_, "mix");
    const QString id = QString::fromStdString(data["paper_id"]);
    ASSERT_TRUE(id.startsWith("mix-"));
    EXPECT_EQ(path, QDir(papers_root_).filePath(id + "/v1/paper.json"));
    // Pictures are numbered by the place of the question in the input and not by its new id: q2 is
    // the second question handed in, and 0 stands for the question itself as the holder. The
    // question that refers to the file is therefore q3.
    EXPECT_EQ(read_bytes(QFileInfo(path).path() + "/assets/q2-0.png"), "PNGDATA");

    // Compared byte for byte, so the text fixes the order of the keys, the indentation, letters
    // such as ä written as they are, and no line break at the end. Only the paper id varies from
    // run to run and is put in for %1.
    const QString expected = QString::fromUtf8(R"json({
  "schema_version": 1,
  "paper_id": "%1",
  "version": 1,
  "title": "Mathe für Anfänger",
  "curriculum": "CBSE",
  "grade": 2,
  "subject": "mathematics",
  "duration_minutes": null,
  "total_marks": 4,
  "source": {
    "kind": "original",
    "notes": "Made by Ilvor Prax (mix)"
  },
  "instructions": "Read every question carefully.",
  "sections": [
    {
      "id": "A",
      "title": "Choose the correct answer",
      "questions": [
        {
          "id": "q1",
          "type": "mcq",
          "marks": 1,
          "prompt": "2 + 2 = ?",
          "options": [
            {
              "id": "a",
              "text": "3"
            },
            {
              "id": "b",
              "text": "4"
            }
          ],
          "answer": {
            "correct_option_ids": [
              "b"
            ]
          },
          "tags": []
        },
        {
          "id": "q2",
          "type": "mcq",
          "marks": 1,
          "prompt": "2 + 2 = ?",
          "options": [
            {
              "id": "a",
              "text": "3"
            },
            {
              "id": "b",
              "text": "4"
            }
          ],
          "answer": {
            "correct_option_ids": [
              "b"
            ]
          }
        }
      ]
    },
    {
      "id": "B",
      "title": "Tell the time",
      "questions": [
        {
          "id": "q3",
          "type": "clock",
          "marks": 2,
          "prompt": "Wie spät ist es? ⏰",
          "hour": 3,
          "minute": 0,
          "image": "assets/q2-0.png"
        }
      ]
    }
  ]
})json")
                                 .arg(id);
    EXPECT_EQ(QString::fromUtf8(read_bytes(path)), expected);
    EXPECT_EQ(json::parse_file(path), data);
    paper::load_paper(path);

    // The bank questions themselves were not changed.
    EXPECT_EQ((*bank[1].raw)["image"], "assets/clock.png");
    // The questions in the bank point to shared documents, so a builder that renumbered them in
    // place would change them for whoever else holds the same question.
    EXPECT_EQ((*bank[1].raw)["id"], "q2");
}

TEST_F(GeneratorTest, BuilderCopiesPicturesPerHolder)
{
    // Holders: the question (0), options a (1) and b (2), then the one object in items (3).
    Json q = mcq("q1");
    q["image"] = "assets/missing.png";
    q["options"][1]["image"] = "assets/b.JPG";
    // The text entry can't hold a picture and takes no number, so the object after it is holder 3
    // although it is at index 1 of items.
    q["items"] = Json::array({"not an object", Json{{"image", "assets/c"}}});
    Json lost = mcq("q2");
    lost["options"][0]["image"] = "assets/gone.png";
    add_paper(paper_doc("pics", 1, "english", {q, lost}), "sample",
              {{"assets/b.JPG", "B"}, {"assets/c", "C"}});
    const auto bank = generator::question_bank(*db_);
    ASSERT_EQ(bank.size(), 2u);

    // The first question four times: pictures are named by input position.
    const std::vector<BankQuestion> input = {bank[1], bank[0], bank[0], bank[0], bank[0]};
    const auto [data, path] =
        generator::detail::build_paper(input, paper_request("Pictures", 1, "english", 15), papers_root_, "focus");
    const QString folder = QFileInfo(path).path();
    const Json& questions = data["sections"][0]["questions"];
    ASSERT_EQ(questions.size(), 5u);

    // An option keeps the path of a picture that was not found, whereas the question's own picture
    // is dropped in the same situation, as the loop below checks.
    EXPECT_EQ(questions[0]["options"][0]["image"], "assets/gone.png");  // missing: path kept
    EXPECT_FALSE(questions[0]["options"][1].contains("image"));
    for (int n = 2; n <= 5; ++n) {
        const Json& copy = questions[n - 1];
        EXPECT_EQ(copy["id"], "q" + std::to_string(n));
        EXPECT_FALSE(copy.contains("image"));  // own picture missing: dropped
        // For n = 2 the name is assets/q2-2.JPG: input position, then holder, then the ending in
        // its original case. Every copy of the question gets files of its own, so the repeats
        // never share or overwrite a picture.
        EXPECT_EQ(copy["options"][1]["image"], QStringLiteral("assets/q%1-2.JPG").arg(n).toStdString());
        EXPECT_EQ(copy["items"][1]["image"], QStringLiteral("assets/q%1-3").arg(n).toStdString());
        EXPECT_EQ(read_bytes(folder + QStringLiteral("/assets/q%1-2.JPG").arg(n)), "B");
        EXPECT_EQ(read_bytes(folder + QStringLiteral("/assets/q%1-3").arg(n)), "C");
    }
    EXPECT_EQ(data["duration_minutes"], 15);
    EXPECT_EQ(data["source"]["notes"], "Made by Ilvor Prax (focus)");
    paper::load_paper(path);
}

// A stored paper whose picture paths lead out of its folder: nothing outside it is
// read into the made test, and the made test names no such path.
TEST_F(GeneratorTest, BuilderReadsNoPictureFromOutsideThePaper)
{
    const QByteArray secret = "SECRET";
    write_bytes(dir_.file("secret.png"), secret);
    Json q = mcq("q1");
    q["image"] = "assets/link.png";                                // a link out of the folder
    q["options"][0]["image"] = dir_.file("secret.png").toStdString();  // absolute
    q["options"][1]["image"] = "assets/../../../secret.png";       // climbing
    q["items"] = Json::array({Json{{"image", "assets/link.png"}}, Json{{"image", "secret.png"}}});
    const QString doc = add_paper(paper_doc("hostile", 1, "english", {q}));
    const QString assets = QFileInfo(doc).path() + "/assets";
    // The paper was added without pictures, so its assets folder doesn't exist yet and the link
    // would have nowhere to go.
    ASSERT_TRUE(QDir().mkpath(assets));
    ASSERT_TRUE(QFile::link(dir_.file("secret.png"), assets + "/link.png"));
    // Shows that the link does lead to the file. Without this, a broken link would give the same
    // result below and the test would prove nothing.
    ASSERT_EQ(read_bytes(assets + "/link.png"), secret);

    const auto [data, path] =
        generator::detail::build_paper(generator::question_bank(*db_), paper_request("Safe", 1, "english"), papers_root_, "mix");
    const Json& copy = data["sections"][0]["questions"][0];
    EXPECT_FALSE(copy.contains("image"));
    EXPECT_FALSE(copy["options"][0].contains("image"));
    EXPECT_FALSE(copy["options"][1].contains("image"));
    EXPECT_EQ(copy["items"][0]["image"], "assets/link.png");  // counts as missing: path kept, nothing read
    // This path doesn't lie under assets, so it is removed altogether. The item before it names a
    // place under assets and is treated like a picture that is not there, which keeps its path.
    EXPECT_FALSE(copy["items"][1].contains("image"));
    EXPECT_TRUE(QDir(QFileInfo(path).path() + "/assets").isEmpty());
    paper::load_paper(path);
}

TEST(GeneratorPictures, ExtensionIsFromTheLastDot)
{
    // A dot counts only if something stands before it and after it. In "..png" the last dot has
    // another dot before it and gives ".png", while ".hidden" has nothing before and "trail."
    // nothing after. Upper and lower case are kept.
    const std::vector<std::pair<QString, QString>> cases = {
        {"a.png", ".png"}, {"a.tar.GZ", ".GZ"}, {"noext", ""},
        {".hidden", ""},   {"trail.", ""},      {"..png", ".png"}};
    for (const auto& [name, extension] : cases)
        EXPECT_EQ(generator::detail::picture_extension(name), extension) << name.toStdString();
}

TEST_F(GeneratorTest, TotalMarksKeepsTheMarksForm)
{
    // The total is compared as text, because 3 and 3.0 are equal as numbers and the difference
    // would be lost.
    struct Case {
        std::vector<Json> marks;
        std::string total;
    };
    // Whole marks add up to a whole number, and a single mark with a decimal point makes the sum
    // one too: 1.0 and 2 give 3.0. The sum of 0.1 and 0.2 is written with all the digits needed to
    // read back the same double.
    const std::vector<Case> cases = {
        {{1, 2, 0.5}, "3.5"}, {{1, 2}, "3"}, {{1.0, 2}, "3.0"}, {{0.1, 0.2}, "0.30000000000000004"}};
    int n = 0;
    for (const Case& c : cases) {
        std::vector<Json> questions;
        for (const Json& m : c.marks) questions.push_back(mcq(std::to_string(questions.size()).c_str(), m));
        const QString id = QStringLiteral("marks-%1").arg(++n);
        add_paper(paper_doc(id, 1, "english", questions));
        const auto [data, path] = generator::detail::build_paper(generator::question_bank(*db_, 1, {}, {}),
                                                    paper_request("T", 1, "english"), papers_root_, "mix");
        // Takes the paper away before the next round; otherwise the bank for grade 1 would also
        // hold the earlier questions and the totals would pile up.
        db_->remove_paper(id);
        EXPECT_EQ(data["total_marks"].dump(), c.total);
        // The comma belongs to the search: without it, looking for 3 would also be satisfied by
        // 3.0 or 3.5 in the file.
        EXPECT_NE(read_bytes(path).indexOf("\"total_marks\": " + QByteArray::fromStdString(c.total) + ","), -1);
    }
}

TEST_F(GeneratorTest, EveryTypeGetsItsOwnSectionInTypeOrder)
{
    std::vector<Json> questions = one_of_every_type();
    // Turned round so that the expected order can only come from the builder and not from the
    // input.
    std::reverse(questions.begin(), questions.end());
    // Only the tap and label pictures are supplied. The two of the picture_choice question are
    // missing, which the builder accepts for options.
    add_paper(paper_doc("all", 3, "evs", questions), "sample",
              {{"assets/map.png", "M"}, {"assets/body.png", "B"}});

    const auto [data, path] =
        generator::detail::build_paper(generator::question_bank(*db_), paper_request("All", 3, "evs"), papers_root_, "mix");
    const Json& sections = data["sections"];
    ASSERT_EQ(sections.size(), 19u);
    for (std::size_t i = 0; i < 19; ++i) {
        // The letters run from A to S for the nineteen types. The sum of a letter and the index
        // stays within the alphabet only up to 26 sections.
        EXPECT_EQ(sections[i]["id"], std::string(1, char('A' + i)));
        EXPECT_EQ(sections[i]["title"], generator::SECTION_TITLES[i].second.toStdString());
        ASSERT_EQ(sections[i]["questions"].size(), 1u);
        EXPECT_EQ(sections[i]["questions"][0]["type"], generator::SECTION_TITLES[i].first.toStdString());
        // The numbers run on through the sections instead of starting again in each, which keeps
        // them unique in the paper.
        EXPECT_EQ(sections[i]["questions"][0]["id"], "q" + std::to_string(i + 1));
    }
    // Ties two separate lists together: a type added to the paper reader but not to the generator,
    // or in another place, fails here.
    EXPECT_EQ(generator::TYPE_ORDER, paper::QUESTION_TYPES);
    const auto loaded = paper::load_paper(path);
    EXPECT_EQ(loaded.paper.questions().size(), 19u);
    // Two sections in a row never read the same: each title names its own task.
    QStringList titles;
    for (const Json& section : sections) titles << json::to_qstring(section["title"]);
    titles.removeDuplicates();
    EXPECT_EQ(titles.size(), 19);
}

TEST_F(GeneratorTest, FailedBuildLeavesNothingBehind)
{
    Json tap = one_of_every_type()[11];
    ASSERT_EQ(tap["type"], "tap_picture");
    // Registering succeeds because the document itself is valid and its picture is not looked for
    // at that point. The missing file matters only when a test is built from the question.
    add_paper(paper_doc("tap", 1, "evs", {tap}));  // its picture file does not exist

    try {
        generator::detail::build_paper(generator::question_bank(*db_), paper_request("Tap", 1, "evs"), papers_root_, "mix");
        FAIL() << "a tap question without its picture was accepted";
    } catch (const PaperError& e) {
        EXPECT_TRUE(e.problems().join("\n").contains("needs a picture")) << e.message().toStdString();
    }
    try {
        generator::detail::build_paper({}, paper_request("Empty", 1, "evs"), papers_root_, "mix");
        FAIL() << "an empty paper was accepted";
    } catch (const PaperError& e) {
        EXPECT_TRUE(e.problems().contains("'sections' must be a non-empty list"));
    }

    // A question whose stored type is no longer a known one.
    auto odd = generator::question_bank(*db_);
    // The stored document is const and shared, so the type is changed in a copy and only this one
    // bank entry is pointed at it. An unknown type can't be added through add_paper, since the
    // reader would have to accept it first.
    Json changed = *odd[0].raw;
    changed["type"] = "riddle";
    odd[0].raw = std::make_shared<const Json>(changed);
    EXPECT_THROW(generator::detail::build_paper(odd, paper_request("Odd", 1, "evs"), papers_root_, "mix"), KeyError);

    // Checked once after all three failures, so a folder left behind by any of them shows up,
    // hidden ones included.
    EXPECT_TRUE(made_files().isEmpty()) << made_files().join(u' ').toStdString();
    EXPECT_TRUE(generated_ids().isEmpty());
}

TEST_F(GeneratorTest, TestsMadeInTheSameMillisecondGetTheirOwnFolders)
{
    add_paper(paper_doc("p", 1, "english", {mcq("q1")}));
    const auto bank = generator::question_bank(*db_);
    // Claim the ids of the coming second, as if other tests had just been made.
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    // Ids are a prefix and a time in milliseconds. Both ends are included, so 1001 folders are
    // taken, and the maker has to step past them when it starts within that second.
    for (qint64 ms = now; ms <= now + 1000; ++ms)
        ASSERT_TRUE(QDir().mkpath(QStringLiteral("%1/mix-%2").arg(papers_root_).arg(ms)));
    // The id after them belongs to a registered paper without a folder there.
    const QString registered = QStringLiteral("mix-%1").arg(now + 1001);
    // Its file goes under the source folder like that of any added paper, so only the database
    // knows the id. Grade 4 keeps its question out of the grade 1 tests made below.
    add_paper(paper_doc(registered, 4, "english", {mcq("q1")}, "Registered"));

    const generator::TestRequest one_english{.grade = 1, .subjects = {"english"}, .count = 1};
    const auto first = generator::make_random_test(*db_, papers_root_, one_english);
    const auto second = generator::make_random_test(*db_, papers_root_, one_english);
    // Cuts off the four characters of "mix-" to leave the number. It must lie beyond both the
    // claimed folders and the registered id, which shows that a new id is checked against the disk
    // and the database.
    const qint64 first_ms = first.paper_id.mid(4).toLongLong();
    EXPECT_GT(first_ms, now + 1001);
    EXPECT_NE(first.paper_id, second.paper_id);
    EXPECT_NE(first.package_path, second.package_path);
    EXPECT_EQ(generated_ids().size(), 2);
    // The row that held the id is still the old one: the made tests went round it and did not
    // replace it.
    EXPECT_EQ(db_->get_paper(registered, 1)->title, "Registered");
}

TEST_F(GeneratorTest, RegisteredForOneChildOrForEveryChild)
{
    add_paper(paper_doc("p", 1, "english", {mcq("q1")}));
    const auto ann = db_->add_student("Ann", 1);
    const auto ben = db_->add_student("Ben", 1);
    const auto bank = generator::question_bank(*db_);

    const auto [all_data, all_path] =
        generator::detail::build_paper(bank, paper_request("For all", 1, "english"), papers_root_, "mix");
    // Building writes the files and registering makes the row, in that order; the path handed over
    // is the one the build returned. Without a student, the paper is meant for every child.
    const auto for_all = generator::detail::register_paper(*db_, all_data, all_path, std::nullopt);
    const auto [ann_data, ann_path] =
        generator::detail::build_paper(bank, paper_request("For Ann", 1, "english"), papers_root_, "mix");
    const auto for_ann = generator::detail::register_paper(*db_, ann_data, ann_path, ann.id);

    EXPECT_EQ(for_all.origin, "generated");
    EXPECT_EQ(for_all.version, 1);
    EXPECT_EQ(for_all.package_path, all_path);
    EXPECT_EQ(for_all.title, "For all");
    EXPECT_EQ(for_ann.created_for, ann.id);

    // Lists what a given child would see: papers for everyone together with those made for that
    // child.
    auto listed = [&](qint64 student) {
        QStringList ids;
        for (const auto& r : db_->list_papers(std::nullopt, true, student)) ids << r.paper_id;
        return ids;
    };
    EXPECT_TRUE(listed(ann.id).contains(for_all.paper_id));
    EXPECT_TRUE(listed(ann.id).contains(for_ann.paper_id));
    EXPECT_TRUE(listed(ben.id).contains(for_all.paper_id));
    EXPECT_FALSE(listed(ben.id).contains(for_ann.paper_id));
    // Made tests never enter the bank.
    EXPECT_EQ(generator::question_bank(*db_).size(), 1u);
}

// ---- random test -------------------------------------------------------------------

TEST_F(GeneratorTest, RandomTestTitlesAndSubject)
{
    add_paper(paper_doc("m", 2, "mathematics", {mcq("m1"), mcq("m2")}));
    add_paper(paper_doc("e", 2, "english", {mcq("e1")}));
    add_paper(paper_doc("v", 2, "evs", {mcq("v1")}));
    add_paper(paper_doc("s", 2, "social_studies", {mcq("s1")}));

    struct Case {
        std::optional<qint64> student;
        QStringList subjects;
        std::optional<QString> title;
        QString expected_title, expected_subject;
    };
    // One subject is named, two are joined with "&", and three become "Mixed subjects". A child's
    // test is called "My ... test" and one for nobody in particular "... practice test". The
    // subject follows what was asked for and not what was found: there is no science paper, yet
    // asking for mathematics and science gives "mixed". A title of nothing but spaces counts as
    // none, and a given one is trimmed, the no-break space included.
    const std::vector<Case> cases = {
        {1, {"mathematics"}, std::nullopt, "My Mathematics test", "mathematics"},
        {1, {"english", "evs"}, std::nullopt, "My English & EVS test", "mixed"},
        {1, {"english", "evs", "mathematics"}, std::nullopt, "My Mixed subjects test", "mixed"},
        {std::nullopt, {"english", "evs", "mathematics"}, std::nullopt, "Mixed subjects practice test", "mixed"},
        {std::nullopt, {"social_studies", "science"}, std::nullopt, "Social_Studies & Science practice test", "mixed"},
        {1, {"mathematics", "science"}, QString(" \u00a0Week 3 quiz\t"), "Week 3 quiz", "mixed"},
        {1, {"evs"}, QString("   "), "My EVS test", "evs"},
    };
    for (const Case& c : cases) {
        const auto record = generator::make_random_test(
            *db_, papers_root_,
            {.student_id = c.student, .grade = 2, .subjects = c.subjects, .count = 10, .seed = 7, .title = c.title});
        EXPECT_EQ(record.title, c.expected_title);
        EXPECT_EQ(record.subject, c.expected_subject);
        EXPECT_EQ(record.grade, 2);
        EXPECT_EQ(record.created_for, c.student);
        EXPECT_TRUE(record.paper_id.startsWith("mix-"));
        made_document(record);
    }
}

TEST_F(GeneratorTest, RandomDrawIsUniformAndRepeatableWithASeed)
{
    std::vector<Json> questions;
    for (int i = 1; i <= 12; ++i) {
        questions.push_back(mcq(std::to_string(i).c_str()));
        // All mcq questions share one prompt otherwise, and their ids are renumbered in a made
        // test, so the prompt is what identifies a question afterwards.
        questions.back()["prompt"] = "Question " + std::to_string(i);
    }
    questions.push_back(clock_question("c"));
    add_paper(paper_doc("m", 1, "mathematics", questions));

    auto prompts_of = [&](const storage::PaperRecord& record) {
        std::vector<std::string> prompts;
        const Json made = made_document(record);
        for (const Json& section : made["sections"])
            for (const Json& q : section["questions"]) prompts.push_back(q["prompt"]);
        return prompts;
    };
    const generator::TestRequest seeded{
        .student_id = 1, .grade = 1, .subjects = {"mathematics"}, .count = 5, .duration = 20, .seed = 42};
    const auto a = generator::make_random_test(*db_, papers_root_, seeded);
    const auto b = generator::make_random_test(*db_, papers_root_, seeded);
    EXPECT_EQ(prompts_of(a).size(), 5u);
    // Prompts are compared and not whole documents, because the two tests have different paper ids
    // even with the same seed.
    EXPECT_EQ(prompts_of(a), prompts_of(b));
    EXPECT_EQ(made_document(a)["duration_minutes"], 20);

    // Asking for more than there are gives each question once.
    const auto all = generator::make_random_test(
        *db_, papers_root_, {.student_id = 1, .grade = 1, .subjects = {"mathematics"}, .count = 50, .seed = 3});
    EXPECT_EQ(paper::load_paper(all.package_path).paper.questions().size(), 13u);

    // Only the asked kinds are drawn.
    const auto clocks = generator::make_random_test(
        *db_, papers_root_, {.student_id = 1, .grade = 1, .subjects = {"mathematics"}, .count = 5, .types = {"clock"}});
    const auto clock_paper = paper::load_paper(clocks.package_path).paper;
    ASSERT_EQ(clock_paper.questions().size(), 1u);
    EXPECT_EQ(clock_paper.questions()[0].type, "clock");

    // The draw itself: every question equally likely to come first, no repeats.
    const auto bank = generator::question_bank(*db_);
    // Thirteen questions over 1300 seeds should each come first about 100 times, and 55 to 145 is
    // accepted. The seeds are fixed, so the counts don't vary between runs of the same code.
    std::map<std::string, int> first;
    for (std::int64_t seed = 0; seed < 1300; ++seed) {
        const auto drawn = generator::detail::draw(bank, 4, seed);
        ASSERT_EQ(drawn.size(), 4u);
        // Drawn entries share the document pointer of the bank, so the same address twice would
        // mean the same question drawn twice.
        std::set<const Json*> distinct;
        for (const auto& q : drawn) distinct.insert(q.raw.get());
        EXPECT_EQ(distinct.size(), 4u);
        ++first[(*drawn[0].raw)["id"]];
    }
    // A question that never came first would have no entry in the map and the loop below would not
    // miss it, so the number of entries is checked too.
    ASSERT_EQ(first.size(), 13u);
    for (const auto& [id, n] : first) EXPECT_NEAR(n, 100, 45) << id;
}

TEST_F(GeneratorTest, RandomTestWithoutQuestionsWritesNothing)
{
    add_paper(paper_doc("m", 1, "mathematics", {mcq("m1")}));
    add_paper(paper_doc("made", 2, "english", {mcq("x")}), "generated");
    struct Case {
        int grade;
        QStringList subjects, types;
    };
    // Three ways to find nothing: the only paper of that grade and subject is itself a made one,
    // the grade has no such subject, or the subject has no question of the type asked for.
    for (const Case& c : std::vector<Case>{{2, {"english"}, {}}, {1, {"english"}, {}}, {1, {"mathematics"}, {"clock"}}}) {
        try {
            generator::make_random_test(
                *db_, papers_root_,
                {.student_id = 1, .grade = c.grade, .subjects = c.subjects, .count = 10, .types = c.types});
            FAIL() << "a test was made without questions";
        } catch (const ValueError& e) {
            EXPECT_EQ(e.message(), "There are no questions for this grade and subject yet.");
        }
    }
    EXPECT_TRUE(made_files().isEmpty()) << made_files().join(u' ').toStdString();
    // The one id listed is the paper added above with the origin "generated"; no new row has
    // joined it.
    EXPECT_EQ(generated_ids(), QStringList({"made"}));
}

// ---- mistakes test ---------------------------------------------------------------

class MistakesTest : public GeneratorTest {
protected:
    // Submits an attempt at the paper with the given (score, status) per question id.
    qint64 submit(const QString& paper_path, qint64 student,
                  const std::vector<std::tuple<QString, std::optional<double>, double, QString>>& results)
    {
        // Reads the paper from its file, so an attempt has to be submitted while the file is still
        // whole; tests that remove or damage it do so afterwards.
        const auto loaded = paper::load_paper(paper_path);
        const qint64 attempt = db_->start_attempt(student, loaded.paper);
        // The result is put together by hand and no marking takes place, so a test can choose any
        // score and status. A question that is left out of the list gets neither a result nor an
        // answer.
        grading::AttemptResult result;
        storage::Responses responses;
        for (const auto& [qid, score, max, status] : results) {
            result.results.push_back({qid, score, max, status});
            responses[qid] = "an answer";
        }
        db_->submit_attempt(attempt, responses, result, 30);
        return attempt;
    }
};

TEST_F(MistakesTest, TakesTheQuestionsWithoutFullMarks)
{
    // 40 emoji families of five characters each: the title is cut at the end of a whole one.
    const QString family = QString::fromUcs4(U"\U0001F468\u200D\U0001F469\u200D\U0001F467", 5);
    const QString long_title = family.repeated(40);
    const Json doc = paper_doc("taken", 3, "evs",
                               {mcq("right"), mcq("wrong"), short_answer("queued"), mcq("unanswered"),
                                mcq("part", 2), short_answer("marked"), short_answer("low")},
                               long_title);
    const QString path = add_paper(doc);
    const auto child = db_->add_student("Ann", 3);
    // "unanswered" is missing from the results on purpose: a question without a result still
    // counts as one to practise. "queued" has no score because it waits for marking, and is left
    // out of the new test.
    const qint64 attempt = submit(path, child.id,
                                  {{"right", 1.0, 1, "auto"},
                                   {"wrong", 0.0, 1, "auto"},
                                   {"queued", std::nullopt, 2, "queued"},
                                   {"part", 1.5, 2, "auto"},
                                   {"marked", std::nullopt, 2, "queued"},
                                   {"low", std::nullopt, 2, "queued"}});
    // Marks given by hand decide for written answers: 2 of 2 is full and drops out, 1 of 2 is
    // short of full marks and goes in.
    db_->override_score(attempt, "marked", 2);
    db_->override_score(attempt, "low", 1);

    const auto record = generator::make_mistakes_test(*db_, papers_root_, attempt);
    ASSERT_TRUE(record);
    EXPECT_TRUE(record->paper_id.startsWith("mistakes-"));
    // The limit is 90 characters. After the 23 of the opening words 67 are left, which hold 13
    // families of five (65); a fourteenth would need 70, so the title ends at 88.
    EXPECT_EQ(record->title, "Practise my mistakes - " + family.repeated(13));  // 23 + 65 of 90 characters
    EXPECT_EQ(record->grade, 3);
    EXPECT_EQ(record->subject, "evs");
    EXPECT_EQ(record->created_for, child.id);

    const Json made = made_document(*record);
    EXPECT_EQ(made["duration_minutes"], nullptr);
    EXPECT_EQ(made["source"]["notes"], "Made by Ilvor Prax (mistakes)");
    std::vector<std::string> prompts;
    // The marks are joined to the prompt because the three mcq questions read the same, and only
    // the 2 tells "part" from the other two.
    for (const Json& section : made["sections"])
        for (const Json& q : section["questions"]) prompts.push_back(q["prompt"].get<std::string>() + "/" + q["marks"].dump());
    // wrong, unanswered and part (mcq), then low (written answer marked 1 of 2).
    EXPECT_EQ(prompts, (std::vector<std::string>{"2 + 2 = ?/1", "2 + 2 = ?/1", "2 + 2 = ?/2",
                                                 "Why do leaves fall?/2"}));

    // A mistakes test of a made test works too.
    const auto again = generator::make_mistakes_test(
        *db_, papers_root_,
        submit(record->package_path, child.id,
               {{"q1", 0.0, 1, "auto"}, {"q2", 1.0, 1, "auto"}, {"q3", 2.0, 2, "auto"}, {"q4", 2.0, 2, "auto"}}));
    // Only q1 scored below full marks in the made test, so the next one has a single question.
    // Made papers stay out of the bank, but here the questions come from the attempt's own paper.
    ASSERT_TRUE(again);
    EXPECT_EQ(paper::load_paper(again->package_path).paper.questions().size(), 1u);
}

TEST_F(MistakesTest, NothingToPractiseGivesNone)
{
    const QString full_path = add_paper(paper_doc("full", 1, "english", {mcq("a"), mcq("b")}));
    const auto child = db_->add_student("Ann", 1);
    const qint64 all_right = submit(full_path, child.id, {{"a", 1.0, 1, "auto"}, {"b", 1.0, 1, "auto"}});

    const QString removed_path = add_paper(paper_doc("removed", 1, "english", {mcq("a")}));
    // The answer is wrong, so there is something to practise; the empty result is due only to the
    // paper being removed afterwards. The lost and the damaged file follow the same pattern.
    const qint64 at_removed = submit(removed_path, child.id, {{"a", 0.0, 1, "auto"}});
    db_->remove_paper("removed");

    const QString lost_path = add_paper(paper_doc("lost", 1, "english", {mcq("a")}));
    const qint64 at_lost = submit(lost_path, child.id, {{"a", 0.0, 1, "auto"}});
    QFile::remove(lost_path);

    const QString bad_path = add_paper(paper_doc("bad", 1, "english", {mcq("a")}));
    const qint64 at_bad = submit(bad_path, child.id, {{"a", 0.0, 1, "auto"}});
    write_bytes(bad_path, "\xEF\xBB\xBF{}");

    // 9999 is the id of no attempt. Each case returns an empty result instead of throwing, and
    // none of them leaves a file or a row.
    for (qint64 attempt : {all_right, at_removed, at_lost, at_bad, qint64(9999)})
        EXPECT_FALSE(generator::make_mistakes_test(*db_, papers_root_, attempt)) << attempt;
    EXPECT_TRUE(made_files().isEmpty()) << made_files().join(u' ').toStdString();
    EXPECT_TRUE(generated_ids().isEmpty());
}

// ---- focus test --------------------------------------------------------------------

TEST_F(GeneratorTest, FocusTestMatchesAreas)
{
    Json fractions = mcq("f1");
    fractions["topic"] = "FRACTIONS";
    Json upper_fractions = clock_question("f2");
    upper_fractions["topic"] = "Fractions";
    // The paper reader keeps topics trimmed, so a child's topic area is named without
    // the spaces around a stored topic.
    Json spaced_fractions = mcq("f3");
    spaced_fractions["topic"] = " Fractions\t";
    add_paper(paper_doc("m3", 3, "mathematics", {fractions, mcq("plain"), upper_fractions, spaced_fractions}));
    add_paper(paper_doc("e3", 3, "english", {mcq("e1"), clock_question("e2")}));
    add_paper(paper_doc("v5", 5, "evs", {mcq("v1")}));
    const auto child = db_->add_student("Ann", 3);

    auto types_of = [&](const storage::PaperRecord& record) {
        // A multiset keeps repeats, so two clock questions are seen as two.
        std::multiset<std::string> types;
        const Json made = made_document(record);
        for (const Json& section : made["sections"])
            for (const Json& q : section["questions"]) types.insert(q["type"].get<std::string>());
        return types;
    };
    using insights::Area;
    struct Case {
        std::vector<Area> areas;
        std::size_t questions;
        QString subject;
    };
    // The topic finds f1, f2 and f3 whatever their case or the spaces around them. The kind finds
    // one clock in each of two papers, hence "mixed" although no subject was named: the subject
    // comes from the questions taken. Two areas are added together, 2 + 3 = 5. EVS exists only in
    // grade 5, so the search goes beyond the grade, yet the record still says 3.
    const std::vector<Case> cases = {
        {{Area("fractions", "Fractions", "topic")}, 3, "mathematics"},
        {{Area("clock", "Read the clock", "kind")}, 2, "mixed"},
        {{Area("english", "English", "subject"), Area("fractions", "Fractions", "topic")}, 5, "mixed"},
        // Nothing in grade 3: the child's grade stays on the paper.
        {{Area("evs", "EVS", "subject")}, 1, "evs"},
    };
    for (const Case& c : cases) {
        const auto record = generator::make_focus_test(*db_, papers_root_, child.id, 3, c.areas, 10, 5);
        EXPECT_EQ(paper::load_paper(record.package_path).paper.questions().size(), c.questions);
        EXPECT_EQ(record.subject, c.subject);
        EXPECT_EQ(record.grade, 3);
        EXPECT_EQ(record.created_for, child.id);
        EXPECT_TRUE(record.paper_id.startsWith("focus-"));
    }
    EXPECT_EQ(types_of(generator::make_focus_test(*db_, papers_root_, child.id, 3,
                                                    {Area("clock", "Read the clock", "kind")})),
              (std::multiset<std::string>{"clock", "clock"}));

    // At most `count` questions, and a long list of names cut to 90 characters.
    std::vector<Area> many;
    // Five names over the same key: the title is made of the names, while the key decides which
    // questions match.
    for (const char* name : {"Fractions and decimals", "Telling the time", "Long division", "Shapes and angles",
                             "Adding and subtracting big numbers"})
        many.emplace_back("fractions", name, "topic");
    // Three questions match, but the count of 1 allows just one.
    const auto cut = generator::make_focus_test(*db_, papers_root_, child.id, 3, many, 1, 9);
    EXPECT_EQ(cut.title, QString("Practise: Fractions and decimals, Telling the time, Long division, "
                                 "Shapes and angles, Adding and subtracting big numbers")
                             .left(90));
    EXPECT_EQ(cut.title.size(), 90);
    EXPECT_EQ(paper::load_paper(cut.package_path).paper.questions().size(), 1u);
    EXPECT_EQ(generator::make_focus_test(*db_, papers_root_, child.id, 3, {Area("evs", "EVS", "subject")}).title,
              "Practise: EVS");
}

TEST_F(GeneratorTest, FocusTestWithoutMatchesWritesNothing)
{
    add_paper(paper_doc("m3", 3, "mathematics", {mcq("m1")}));
    add_paper(paper_doc("made", 3, "hindi", {mcq("x")}), "generated");
    using insights::Area;
    // In turn: no areas at all; a subject found only in a made paper; a real subject under a kind
    // of area that doesn't exist; and a kind and a topic that the single mcq question, which has
    // no topic, doesn't meet.
    const std::vector<std::vector<Area>> cases = {
        {},
        {Area("hindi", "Hindi", "subject")},
        {Area("mathematics", "Mathematics", "shelf")},
        {Area("clock", "Read the clock", "kind"), Area("time", "Time", "topic")},
    };
    for (const auto& areas : cases) {
        try {
            generator::make_focus_test(*db_, papers_root_, 1, 3, areas);
            FAIL() << "a focus test was made without questions";
        } catch (const ValueError& e) {
            EXPECT_EQ(e.message(), "There are no questions on these yet.");
        }
    }
    EXPECT_TRUE(made_files().isEmpty()) << made_files().join(u' ').toStdString();
}

}  // namespace
