#pragma once
// The question-paper model: the question-type vocabulary, the immutable paper
// records, the reader that builds them from a paper document, and the small
// functions that show a question the same way everywhere.
//
// A loaded paper is two values kept apart: the Paper holds what the child may
// see, the AnswerKey the answers. Share them by const reference or
// std::shared_ptr<const Paper>; nothing changes them after reading.

#include "core/base/json.h"

#include <QString>
#include <QStringList>
#include <initializer_list>
#include <optional>
#include <utility>
#include <vector>

namespace ilvor::paper {

using json::Json;

// An ordered table of codes with their display names (or plurals, or signs).
struct NamedEntry {
    QString code{};
    QString name{};
};

class NameTable {
public:
    NameTable(std::initializer_list<NamedEntry> entries) : entries_(entries) {}

    bool contains(const QString& code) const { return find(code) != nullptr; }
    // The name of code, or nullptr when the table lacks it.
    const QString* find(const QString& code) const
    {
        for (const auto& e : entries_)
            if (e.code == code) return &e.name;
        return nullptr;
    }
    // The name of code; a KeyError when the table lacks it.
    const QString& at(const QString& code) const;
    QStringList codes() const
    {
        QStringList out;
        for (const auto& e : entries_) out << e.code;
        return out;
    }
    std::size_t size() const { return entries_.size(); }
    auto begin() const { return entries_.begin(); }
    auto end() const { return entries_.end(); }

private:
    std::vector<NamedEntry> entries_;
};

// The nineteen question types in their fixed order.
inline const QStringList QUESTION_TYPES = {
    QStringLiteral("mcq"),           QStringLiteral("true_false"),     QStringLiteral("fill_blank"),
    QStringLiteral("multi_blank"),   QStringLiteral("numeric"),        QStringLiteral("arithmetic"),
    QStringLiteral("match"),         QStringLiteral("ordering"),       QStringLiteral("picture_choice"),
    QStringLiteral("odd_one_out"),   QStringLiteral("sort_groups"),    QStringLiteral("tap_picture"),
    QStringLiteral("label_picture"), QStringLiteral("clock"),          QStringLiteral("number_line"),
    QStringLiteral("count_objects"), QStringLiteral("make_sentence"),  QStringLiteral("spell_word"),
    QStringLiteral("short_answer"),
};

inline const NameTable TYPE_NAMES = {
    {QStringLiteral("mcq"), QStringLiteral("Multiple choice")},
    {QStringLiteral("true_false"), QStringLiteral("True / False")},
    {QStringLiteral("fill_blank"), QStringLiteral("Fill in the blank")},
    {QStringLiteral("multi_blank"), QStringLiteral("Several blanks")},
    {QStringLiteral("numeric"), QStringLiteral("Number answer")},
    {QStringLiteral("arithmetic"), QStringLiteral("Sum (auto-marked)")},
    {QStringLiteral("match"), QStringLiteral("Match the columns")},
    {QStringLiteral("ordering"), QStringLiteral("Put in order")},
    {QStringLiteral("picture_choice"), QStringLiteral("Choose the right picture")},
    {QStringLiteral("odd_one_out"), QStringLiteral("Odd one out")},
    {QStringLiteral("sort_groups"), QStringLiteral("Sort into groups")},
    {QStringLiteral("tap_picture"), QStringLiteral("Tap on the picture")},
    {QStringLiteral("label_picture"), QStringLiteral("Label the picture")},
    {QStringLiteral("clock"), QStringLiteral("Read the clock")},
    {QStringLiteral("number_line"), QStringLiteral("Number line")},
    {QStringLiteral("count_objects"), QStringLiteral("Count the objects")},
    {QStringLiteral("make_sentence"), QStringLiteral("Make a sentence")},
    {QStringLiteral("spell_word"), QStringLiteral("Spell the word")},
    {QStringLiteral("short_answer"), QStringLiteral("Short written answer")},
};

// The picture and interactive types.
inline const QStringList NEW_TYPES = QUESTION_TYPES.mid(8, 10);
// Every type the program marks by itself: all but "short_answer".
inline const QStringList OFFLINE_TYPES = QUESTION_TYPES.mid(0, 18);

inline const NameTable SUBJECTS = {
    {QStringLiteral("english"), QStringLiteral("English")},
    {QStringLiteral("hindi"), QStringLiteral("Hindi")},
    {QStringLiteral("mathematics"), QStringLiteral("Mathematics")},
    {QStringLiteral("evs"), QStringLiteral("EVS")},
};

// Object code to plural, for "How many apples?".
inline const NameTable COUNT_OBJECTS = {
    {QStringLiteral("apple"), QStringLiteral("apples")},
    {QStringLiteral("star"), QStringLiteral("stars")},
    {QStringLiteral("ball"), QStringLiteral("balls")},
    {QStringLiteral("heart"), QStringLiteral("hearts")},
    {QStringLiteral("flower"), QStringLiteral("flowers")},
    {QStringLiteral("fish"), QStringLiteral("fish")},
    {QStringLiteral("car"), QStringLiteral("cars")},
    {QStringLiteral("balloon"), QStringLiteral("balloons")},
    {QStringLiteral("duck"), QStringLiteral("ducks")},
    {QStringLiteral("tree"), QStringLiteral("trees")},
};

// Operation code as stored in a paper to the sign shown on screen and paper.
inline const NameTable ARITHMETIC_OPS = {
    {QStringLiteral("+"), QStringLiteral("+")},
    {QStringLiteral("-"), QStringLiteral("\u2212")},
    {QStringLiteral("x"), QStringLiteral("\u00D7")},
    {QStringLiteral("/"), QStringLiteral("\u00F7")},
};

// The most questions a paper may hold. Real papers hold a few dozen and a test
// made from the question bank at most this many; a document with more is
// refused before its questions are read.
inline constexpr int MAX_QUESTIONS = 1000;
// The most entries one list or object inside a question may hold (options,
// left and right items, pairs, items, groups, labels, regions, blanks, accepted
// answers, ...), and the most tiles a question may lay out: more than a child
// can answer on one page. A question with more is refused before any of the
// paper's questions is read.
inline constexpr int MAX_QUESTION_ENTRIES = 40;

// The gap marker of a several-blanks prompt.
inline const QString BLANK_MARK = QStringLiteral("___");

// The display name of a subject code: the known names of SUBJECTS, any other
// code in title case ("social studies" -> "Social Studies").
QString subject_name(const QString& code);
// The name of a subject code as tables and charts show it: the known names of
// SUBJECTS, any other code unchanged.
QString subject_or_code(const QString& code);

// One option, item, column entry, group, label or tile of a question.
struct Choice {
    QString id{};
    QString text{};
    std::optional<QString> image{};  // relative to the paper's folder, inside "assets/"

    bool operator==(const Choice&) const = default;
};

inline const std::vector<Choice> TRUE_FALSE_OPTIONS = {
    {QStringLiteral("true"), QStringLiteral("True"), std::nullopt},
    {QStringLiteral("false"), QStringLiteral("False"), std::nullopt},
};

// Where a label's box belongs on a picture, as fractions of its width and height.
struct LabelPoint {
    QString id{};
    double x = 0;
    double y = 0;

    bool operator==(const LabelPoint&) const = default;
};

// One question as the child sees it. Built with designated initialisers; the
// first five fields are always given, the rest keep their defaults unless the
// question's type uses them.
struct Question {
    QString id{};
    int number = 0;
    QString type{};
    double marks = 0;
    QString prompt{};
    std::optional<QString> image{};
    std::vector<Choice> options{};
    bool multiple = false;
    std::vector<Choice> left{};
    std::vector<Choice> right{};
    int answer_lines = 1;
    std::vector<Choice> items{};
    int blanks = 0;
    QString unit{};
    std::optional<long long> sum_a{};
    QString sum_op = QStringLiteral("+");
    std::optional<long long> sum_b{};
    std::optional<long long> sum_result{};
    QString layout = QStringLiteral("horizontal");
    std::vector<Choice> groups{};
    std::vector<LabelPoint> points{};
    int clock_hour = 0;
    int clock_minute = 0;
    double line_start = 0;
    double line_end = 10;
    double line_step = 1;
    QString line_labels = QStringLiteral("all");
    QString count_object{};
    int count_n = 0;
    std::vector<Choice> tiles{};
    int word_length = 0;
    QString hint{};
    QString topic{};

    bool operator==(const Question&) const = default;
};

struct Section {
    QString id{};
    QString title{};
    std::vector<Question> questions{};
};

struct Paper {
    QString paper_id{};
    long long version = 1;
    QString title{};
    QString curriculum{};
    int grade = 1;
    QString subject{};
    std::optional<long long> duration_minutes{};
    double total_marks = 0;
    QString instructions{};
    std::vector<Section> sections{};
    QString source_kind = QStringLiteral("original");
    std::optional<QString> base_dir{};

    QString subject_name() const { return paper::subject_name(subject); }
    // A new list of every question, section by section.
    std::vector<Question> questions() const;
    // The first question with this id; a KeyError carrying qid when there is none.
    const Question& question(const QString& qid) const;
    std::optional<QString> image_path(const Question& question) const { return asset_path(question.image); }
    // base_dir joined with rel; none when rel is none or empty or the paper has no folder.
    std::optional<QString> asset_path(const std::optional<QString>& rel) const;
};

// The correct answers of one paper: question id to answer record, in paper order.
// Records are JSON objects whose keys depend on the question's type.
struct AnswerKey {
    Json answers = Json::object();

    // The record of a question; a KeyError carrying qid when the key has none.
    const Json& at(const QString& qid) const;
    bool contains(const QString& qid) const;
};

struct LoadedPaper {
    Paper paper;
    AnswerKey key;
};

// Reads a paper file (UTF-8 JSON); the paper's folder is the file's folder.
// A FileError when the file cannot be read, a ValueError for text that is not
// one JSON document, a PaperError listing every problem of an invalid paper.
LoadedPaper load_paper(const QString& path);
// Reads an already parsed document; data is not changed.
LoadedPaper paper_from_dict(const Json& data, std::optional<QString> base_dir = std::nullopt);

// The fixed shuffled order in which a question's "items" or "tiles" are offered;
// the same for a given question on every call, run and computer.
std::vector<Choice> display_order(const Question& question, const QString& attr = QStringLiteral("items"));

// The three numbers of a sum a op b = result.
struct SumParts {
    long long a = 0;
    long long b = 0;
    long long result = 0;

    bool operator==(const SumParts&) const = default;
};

// Fills in the missing number ("a", "b" or "result") of a sum in whole numbers.
// A ValueError with a user-facing text when no whole number fits; a TypeError
// when one of the two given numbers is none.
SumParts arithmetic_parts(std::optional<long long> a, const QString& op, std::optional<long long> b,
                          std::optional<long long> result, const QString& missing);

// A sum question as one line with its signs, box in place of each missing number.
QString arithmetic_text(const Question& question, const QString& box = QStringLiteral("\u2610"));

// Every picture a stored question refers to: its own, then its options' and items'.
QStringList question_images(const Json& raw_question);

// Whether a value is a tap region [x, y, w, h] of fractions of the picture.
bool is_box(const Json& value);

// The text form of a document value: a text as it stands, a number as it reads
// back (7 -> "7", 2.0 -> "2.0"), true/false as "True"/"False", lists and objects
// as compact JSON; null gives the empty text.
QString text_form(const Json& value);

// The points of one key point of a marking guide: a number, or a text holding
// one; anything else counts 0.
double key_point_value(const Json& points);

// Pieces of the reader shared between its source files.
namespace detail {

// Reads one option, item, group or label list, appending its problems under where.
std::vector<Choice> choices(const Json& raw, const QString& where, QStringList& problems,
                             bool pictures = false);

// What the type rules of one question work with and hand back.
struct TypeStep {
    const Json& question;        // the question object
    const QString& prefix;       // "question N"
    QStringList& problems;
    Question& fields;            // the type's fields are set here
    Json record = Json::object();

    // The question's answer object; an empty object when absent or empty. A
    // non-empty value that is no object stops the reader (a ValueError).
    const Json& answer() const;
    void problem(const QString& text) { problems << prefix + text; }
};

// Applies the rules of the question's type.
void apply_type_rules(TypeStep& step);

}  // namespace detail

}  // namespace ilvor::paper
