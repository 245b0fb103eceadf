#pragma once
// Test making from the family's own questions: the question bank (every question
// of the active, installed papers), the test paper builder that copies chosen
// questions with their pictures into a new paper, and the three practice test
// makers (random, mistakes, focus). The makers are the family's test-making
// actions: the window and the dialogs only gather a request, call one, and open
// or report what it returns. Marking a finished test lives in core/finishing.

#include "core/base/json.h"
#include "core/storage/storage.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace ilvor::insights {
struct Area;
}

namespace ilvor::generator {

using json::Json;

// One question of the question bank. `raw` is the question's object exactly as
// stored in its paper document, shared with the document and never changed;
// grade and subject come from the paper's database row.
struct BankQuestion {
    std::shared_ptr<const Json> raw;
    QString base_dir;   // folder of the paper's "paper.json"; picture paths resolve against it
    QString paper_id;
    int grade;
    QString subject;
};

// Question counts of the whole bank, each map in the order its keys were first met.
struct BankCounts {
    int total = 0;
    std::vector<std::pair<std::pair<int, QString>, int>> grade_subject;
    std::vector<std::pair<QString, int>> type;
};

// ---- Question bank -------------------------------------------------------------

// The bank questions of the given grade (every grade when empty), subjects and
// question types (no filter when empty), ordered by paper (grade, subject, title),
// then section, then question. Generated tests, inactive papers and older versions
// are left out; a paper whose file cannot be read or parsed is skipped silently.
std::vector<BankQuestion> question_bank(storage::Database& db,
                                        std::optional<int> grade = std::nullopt,
                                        const QStringList& subjects = {},
                                        const QStringList& types = {});

// Subject code -> number of bank questions in the grade (every grade when empty),
// in the order the subjects are first met in the bank.
std::vector<std::pair<QString, int>> available_subjects(storage::Database& db,
                                                        std::optional<int> grade);

BankCounts bank_counts(storage::Database& db);

namespace detail {
// The stored document of a registered paper and the folder holding it; empty when
// the file cannot be read, is not UTF-8 or is not JSON.
std::optional<std::pair<Json, QString>> raw_paper(const storage::PaperRecord& record);
}  // namespace detail

// ---- Test paper builder --------------------------------------------------------

// What a random test is made from. Only grade, subjects and count must be given.
struct TestRequest {
    std::optional<qint64> student_id{};     // the child the test is for; none: every child
    int grade = 0;                          // the grade drawn from, and the new paper's grade
    QStringList subjects{};                 // subject codes, at least one, in the order named
    int count = 0;                          // questions wanted; fewer when the bank has fewer
    std::optional<int> duration{};          // time limit in minutes; none: no limit
    std::optional<std::int64_t> seed{};     // seed of the draw; none: unpredictable
    QStringList types{};                    // kinds of question drawn from; empty: every kind
    std::optional<QString> title{};         // typed by a parent; none or blank: the default title
};


// The nineteen question types in section order, each with its section's title.
inline const std::vector<std::pair<QString, QString>> SECTION_TITLES = {
    {QStringLiteral("mcq"), QStringLiteral("Choose the correct answer")},
    {QStringLiteral("true_false"), QStringLiteral("True or False")},
    {QStringLiteral("fill_blank"), QStringLiteral("Fill in the blanks")},
    {QStringLiteral("multi_blank"), QStringLiteral("Fill in each blank")},
    {QStringLiteral("numeric"), QStringLiteral("Work it out")},
    {QStringLiteral("arithmetic"), QStringLiteral("Work out the sums")},
    {QStringLiteral("match"), QStringLiteral("Match the columns")},
    {QStringLiteral("ordering"), QStringLiteral("Put in order")},
    {QStringLiteral("picture_choice"), QStringLiteral("Choose the right picture")},
    {QStringLiteral("odd_one_out"), QStringLiteral("Find the odd one out")},
    {QStringLiteral("sort_groups"), QStringLiteral("Sort into groups")},
    {QStringLiteral("tap_picture"), QStringLiteral("Tap on the picture")},
    {QStringLiteral("label_picture"), QStringLiteral("Label the picture")},
    {QStringLiteral("clock"), QStringLiteral("Tell the time")},
    {QStringLiteral("number_line"), QStringLiteral("Number lines")},
    {QStringLiteral("count_objects"), QStringLiteral("Count and write")},
    {QStringLiteral("make_sentence"), QStringLiteral("Make sentences")},
    {QStringLiteral("spell_word"), QStringLiteral("Spell the words")},
    {QStringLiteral("short_answer"), QStringLiteral("Answer the questions")},
};

inline const QStringList TYPE_ORDER = [] {
    QStringList order;
    for (const auto& entry : SECTION_TITLES) order.append(entry.first);
    return order;
}();

// Whether a paper id is in use elsewhere than in the papers folder (a database row).
using IdTaken = std::function<bool(const QString& paper_id)>;

namespace detail {

// Copies the questions and their pictures into a new paper folder
// papers_root/<kind>-<milliseconds>/v1, one section per question type, checks the
// document with the paper reader and writes "paper.json". The paper's title (as
// given; none is an empty title), grade and time limit are the request's, its
// subject the request's one subject, or "mixed" for several; the request's
// count, seed and kinds are not used here. Returns the document and the path of
// "paper.json". When the id of this millisecond has a folder already or is
// `taken`, the next free millisecond is used. On any failure the new folder is
// removed again.
std::pair<Json, QString> build_paper(const std::vector<BankQuestion>& questions,
                                     const TestRequest& request,
                                     const QString& papers_root,
                                     const QString& kind,
                                     const IdTaken& taken = {});

// Registers a built paper with origin "generated" for one child (or every child
// when student_id is empty) and returns its record as read back.
storage::PaperRecord register_paper(storage::Database& db,
                                    const Json& data,
                                    const QString& path,
                                    std::optional<qint64> student_id);

}  // namespace detail

// ---- Practice test makers ------------------------------------------------------

// A test of `count` questions drawn at random from the bank for the request's
// grade, subjects and kinds. ValueError "There are no questions for this grade
// and subject yet." when nothing matches; nothing is written then.
storage::PaperRecord make_random_test(storage::Database& db, const QString& papers_root, const TestRequest& request);

// A test of the questions of an attempt that did not earn full marks, for the child
// who made the attempt. Empty when there is nothing to practise or the attempt's
// paper can no longer be read.
std::optional<storage::PaperRecord> make_mistakes_test(storage::Database& db,
                                                       const QString& papers_root,
                                                       qint64 attempt_id);

// A test of at most `count` bank questions matching any of the areas, from the
// child's grade or, when it has none, from every grade. ValueError "There are no
// questions on these yet." when nothing matches.
storage::PaperRecord make_focus_test(storage::Database& db,
                                     const QString& papers_root,
                                     qint64 student_id,
                                     int grade,
                                     const std::vector<insights::Area>& areas,
                                     int count = 10,
                                     std::optional<std::int64_t> seed = std::nullopt);

namespace detail {

// min(count, pool size) different questions, every subset equally likely, in the
// order drawn. The same seed over the same pool gives the same result.
std::vector<BankQuestion> draw(const std::vector<BankQuestion>& pool,
                               int count,
                               std::optional<std::int64_t> seed);

// The list under key in a paper document's object, or an empty list when there is
// none or it is no list. A reference into the document, so that bank questions
// made from its entries can share it.
const Json& list_of(const Json& object, const char* key);

// Extension of a picture file name: from its last dot on, or empty when the name
// has no dot, begins with its only dot or ends with a dot.
QString picture_extension(const QString& file_name);

}  // namespace detail

}  // namespace ilvor::generator
