// The bounds of a paper document: every text, each question's texts together,
// the document's bytes, read from a paper file, a stored paper and a package.
#include "core/base/errors.h"
#include "core/base/unicode.h"
#include "core/library/library.h"
#include "core/base/places.h"
#include "core/papers/package.h"
#include "core/papers/paper.h"
#include "support/paper_problems.h"
#include "core/papers/paper_bounds.h"
#include "core/storage/storage.h"
#include "support/package_builder.h"
#include "support/temp_data_dir.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <functional>
#include <string>
#include <vector>
#include "support/qt_printers.h"

using namespace ilvor;
using namespace ilvor::paper;

namespace {

// A document of one section holding the questions; total_marks fits.
Json document(const Json& questions)
{
    return Json{{"schema_version", 1}, {"paper_id", "p"},       {"title", "T"},
                {"grade", 2},          {"subject", "english"},  {"total_marks", questions.size()},
                {"sections", Json::array({Json{{"questions", questions}}})}};
}

Json question(const char* raw)
{
    Json q = Json::parse(raw);
    q["marks"] = 1;
    return q;
}

Json mcq()
{
    return question(R"({"id": "q", "type": "mcq", "prompt": "Pick one.",
        "options": [{"id": "a", "text": "A"}, {"id": "b", "text": "B"}],
        "answer": {"correct_option_ids": ["a"]}})");
}

using ilvor::testing::problems_of;

// n characters: a letter of three UTF-8 bytes, so that characters and bytes differ.
std::string chars(qsizetype n) { return QString(n, QChar(0x0915)).toStdString(); }

QString over(const char* place, qsizetype bound)
{
    return QStringLiteral("%1 has %2 characters; a text there may have at most %3")
        .arg(QLatin1String(place))
        .arg(bound + 1)
        .arg(bound);
}

}  // namespace

// Each text at its bound reads; one character more, or one combining mark
// more on a character, is refused with the question and the field named,
// before the question is read.
TEST(PaperBounds, EveryTextIsBoundedAndNamedWhenPast)
{
    using Patch = void (*)(Json& doc, const std::string& text);
    struct Case {
        const char* name;
        qsizetype bound;
        Patch patch;
        const char* part;   // the question or section named first
        const char* place;  // the field
    } const cases[] = {
        {"prompt", MAX_LONG_TEXT, [](Json& d, const std::string& t) { d["sections"][0]["questions"][0]["prompt"] = t; },
         "question 1: ", "'prompt'"},
        {"option", MAX_TEXT,
         [](Json& d, const std::string& t) { d["sections"][0]["questions"][0]["options"][1]["text"] = t; },
         "question 1: ", "'options[1].text'"},
        {"accepted answer", MAX_TEXT,
         [](Json& d, const std::string& t) {
             d["sections"][0]["questions"][0] = question(R"({"id": "q", "type": "fill_blank", "prompt": "Say ___."})");
             d["sections"][0]["questions"][0]["answer"]["accepted"] = Json::array({"hi", t});
         },
         "question 1: ", "'answer.accepted[1]'"},
        {"word", MAX_TEXT,
         [](Json& d, const std::string& t) {
             d["sections"][0]["questions"][0] = question(R"({"id": "q", "type": "spell_word", "prompt": "Spell it."})");
             // Conjuncts of five consonants and a nasal sign: tiles of ten
             // characters, forty of them at the bound.
             const QString text = QString::fromStdString(t);
             QString word;
             for (qsizetype i = 0; i < text.size(); ++i)
                 word += i % 10 == 9 ? QChar(0x0902) : i % 2 ? QChar(0x094D) : text[i];
             d["sections"][0]["questions"][0]["word"] = word.toStdString();
         },
         "question 1: ", "'word'"},
        {"picture's name", MAX_TEXT,
         [](Json& d, const std::string& t) { d["sections"][0]["questions"][0]["image"] = "assets/" + t; },
         "question 1: ", "'image'"},
        {"model answer", MAX_LONG_TEXT,
         [](Json& d, const std::string& t) {
             d["sections"][0]["questions"][0] = question(R"({"id": "q", "type": "short_answer", "prompt": "Tell.",
                 "rubric": {"key_points": [{"text": "k", "points": 1}]}})");
             d["sections"][0]["questions"][0]["rubric"]["model_answer"] = t;
         },
         "question 1: ", "'rubric.model_answer'"},
        {"paper title", MAX_TEXT, [](Json& d, const std::string& t) { d["title"] = t; }, "", "'title'"},
        {"instructions", MAX_LONG_TEXT, [](Json& d, const std::string& t) { d["instructions"] = t; },
         "", "'instructions'"},
        {"section title", MAX_TEXT, [](Json& d, const std::string& t) { d["sections"][0]["title"] = t; },
         "section 1: ", "'title'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The picture's name carries "assets/" before the text.
        const qsizetype before = std::string(c.name) == "picture's name" ? 7 : 0;
        const auto problems = [&](const std::string& text) {
            Json doc = document(Json::array({mcq()}));
            c.patch(doc, text);
            return problems_of(doc);
        };
        EXPECT_EQ(problems(chars(c.bound - before)), QStringList());
        EXPECT_EQ(problems(chars(c.bound - before + 1)),
                  QStringList{QLatin1String(c.part) + over(c.place, c.bound)});

        // A letter in the middle of the text carrying marks, up to the bound and past it.
        const auto carrying = [&](int marks) {
            return "Ka" + QString(marks, QChar(0x0300)).toStdString() + "b";
        };
        if (std::string(c.name) == "word") continue;  // a word's second letter is no tile of its own
        EXPECT_EQ(problems(carrying(unicode::MAX_CHARACTER_MARKS)), QStringList());
        EXPECT_EQ(problems(carrying(unicode::MAX_CHARACTER_MARKS + 1)),
                  QStringList{QStringLiteral("%1%2: its character %3 carries too much: a character may have at most %4 "
                                             "combining marks in a row and %5 code points")
                                  .arg(QLatin1String(c.part), QLatin1String(c.place))
                                  .arg(before + 2)
                                  .arg(unicode::MAX_CHARACTER_MARKS)
                                  .arg(unicode::MAX_CHARACTER_POINTS)});
    }
}

// A key of an object is a text too, bounded in length and in what its
// characters carry, and so is a text written as a list; a question's texts
// together are bounded, so none can be hidden in many small ones or in a list
// where one text belongs.
TEST(PaperBounds, KeysAndEachQuestionsTextsTogetherAreBounded)
{
    Json pairs = question(R"({"id": "q", "type": "match", "prompt": "Match.",
        "left": [{"id": "l", "text": "L"}], "right": [{"id": "r", "text": "R"}]})");
    pairs["answer"]["pairs"] = Json{{std::string(std::size_t(MAX_TEXT + 1), 'k'), "r"}};
    EXPECT_EQ(problems_of(document(Json::array({pairs}))),
              QStringList{QStringLiteral("question 1: a key in 'answer.pairs' has %1 characters; a key may have at most %2")
                              .arg(MAX_TEXT + 1)
                              .arg(MAX_TEXT)});
    pairs["answer"]["pairs"] = Json{{"l" + QString(unicode::MAX_CHARACTER_MARKS + 1, QChar(0x0300)).toStdString(), "r"}};
    EXPECT_EQ(problems_of(document(Json::array({pairs}))),
              QStringList{QStringLiteral("question 1: a key in 'answer.pairs': its character 1 carries too much: a "
                                         "character may have at most %1 combining marks in a row and %2 code points")
                              .arg(unicode::MAX_CHARACTER_MARKS)
                              .arg(unicode::MAX_CHARACTER_POINTS)});

    // Forty options, each of forty texts as long as a text may be.
    Json crowded = mcq();
    Json many = Json::array();
    for (int i = 0; i < MAX_QUESTION_ENTRIES; ++i) many.push_back(chars(MAX_TEXT));
    crowded["options"][1]["text"] = many;
    crowded["options"][0]["text"] = many;
    const QStringList problems = problems_of(document(Json::array({mcq(), crowded})));
    ASSERT_EQ(problems.size(), 1);
    EXPECT_TRUE(problems[0].startsWith(QStringLiteral("question 2 has "))) << problems[0].toStdString();
    EXPECT_TRUE(problems[0].endsWith(QStringLiteral(" characters of text; at most %1 fit").arg(MAX_PART_TEXT)));

    // The paper's own keys are one part: notes of its own count.
    Json notes = document(Json::array({mcq()}));
    for (int i = 0; i < MAX_PART_TEXT / MAX_TEXT + 1; ++i) notes["note" + std::to_string(i)] = chars(MAX_TEXT);
    ASSERT_EQ(problems_of(notes).size(), 1);
    EXPECT_TRUE(problems_of(notes)[0].startsWith(QStringLiteral("the paper outside its sections has ")));
}

// The document's bytes are bounded wherever a paper is read from bytes: a
// paper file, a stored paper and the "paper.json" of a package (by its
// declared size, before it is unpacked).
TEST(PaperBounds, ThePapersBytesAreBoundedInEveryReader)
{
    ilvor::testing::TempDataDir data_dir;
    QDir().mkpath(places::papers_dir());
    const QByteArray text = json::dump_pretty(document(Json::array({mcq()})));
    const auto padded = [&](qsizetype size) { return text + QByteArray(size - text.size(), ' '); };
    const QString too_long = QStringLiteral("the paper is %1 bytes long; a paper may be at most %2 bytes")
                                 .arg(MAX_PAPER_BYTES + 1)
                                 .arg(MAX_PAPER_BYTES);

    const QString file = QDir(places::papers_dir()).filePath(QStringLiteral("p.json"));
    for (const qsizetype size : {MAX_PAPER_BYTES, MAX_PAPER_BYTES + 1}) {
        SCOPED_TRACE(size);
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(padded(size));
        out.close();
        storage::PaperRecord record;
        record.package_path = file;
        if (size == MAX_PAPER_BYTES) {
            EXPECT_EQ(load_paper(file).paper.paper_id, QStringLiteral("p"));
            EXPECT_EQ(library::open_paper(record).paper.paper_id, QStringLiteral("p"));
        } else {
            for (const auto& read : std::vector<std::function<void()>>{[&] { load_paper(file); },
                                                                         [&] { library::open_paper(record); }}) {
                try {
                    read();
                    ADD_FAILURE() << "read a paper past its bound";
                } catch (const PaperError& e) {
                    EXPECT_EQ(e.problems(), QStringList{too_long});
                }
            }
        }
    }

    // A package: the declared size of its paper decides; a paper past its
    // bound is refused with its size and nothing is unpacked.
    QTemporaryDir tmp;
    for (const qsizetype size : {MAX_PAPER_BYTES, MAX_PAPER_BYTES + 1}) {
        SCOPED_TRACE(size);
        const QString path = ilvor::testing::PackageBuilder().add(QStringLiteral("paper.json"), padded(size))
                                 .write(tmp.filePath(QStringLiteral("p.ilvor")));
        const QString target = tmp.filePath(QStringLiteral("unpacked"));
        if (size == MAX_PAPER_BYTES) {
            EXPECT_EQ(package::read_package(path)["paper_id"], "p");
            continue;
        }
        try {
            package::unpack(path, target);
            ADD_FAILURE() << "unpacked a paper past its bound";
        } catch (const PackageError& e) {
            EXPECT_EQ(e.message(), QStringLiteral("The paper in this package is too large: %1 bytes; a paper may be "
                                                  "at most %2 bytes")
                                       .arg(MAX_PAPER_BYTES + 1)
                                       .arg(MAX_PAPER_BYTES));
        }
        EXPECT_FALSE(QFileInfo::exists(target));
    }
}

// The crafted packages of a few kilobytes that unpack to megabytes of text are
// refused, and a long text inside a small paper is refused by its own bound.
TEST(PaperBounds, CraftedPackagesOfHugeTextsAreRefused)
{
    QTemporaryDir tmp;
    const auto refusal = [&](const Json& doc) {
        const QString path = ilvor::testing::PackageBuilder().add_paper(doc).write(tmp.filePath(QStringLiteral("x.ilvor")));
        try {
            package::read_package(path);
            return QStringLiteral("(accepted)");
        } catch (const ValueError& e) {
            return e.message();
        }
    };
    Json prompt = document(Json::array({mcq()}));
    prompt["sections"][0]["questions"][0]["prompt"] = std::string(20'000'000, 'x');
    EXPECT_TRUE(refusal(prompt).startsWith(QStringLiteral("The paper in this package is too large: ")));

    // A prompt of one letter carrying 3,999 marks: a package of a few hundred bytes.
    Json tower = document(Json::array({mcq()}));
    tower["sections"][0]["questions"][0]["prompt"] = (u'a' + QString(3999, QChar(0x0301))).toStdString();
    const QString tower_path =
        ilvor::testing::PackageBuilder().add_paper(tower).write(tmp.filePath(QStringLiteral("tower.ilvor")));
    EXPECT_LT(QFileInfo(tower_path).size(), 1024);
    EXPECT_TRUE(refusal(tower).startsWith(
        QStringLiteral("Invalid question paper:\n- question 1: 'prompt': its character 1 carries too much: ")))
        << refusal(tower).toStdString();

    Json options = document(Json::array({mcq()}));
    options["sections"][0]["questions"][0]["options"][0]["text"] = std::string(1'000'000, 'x');
    EXPECT_EQ(refusal(options), QStringLiteral("Invalid question paper:\n- question 1: 'options[0].text' has 1000000 "
                                               "characters; a text there may have at most %1")
                                    .arg(MAX_TEXT));
}
