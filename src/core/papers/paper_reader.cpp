// Reading a paper document: the paper-level keys, sections, question numbering
// and the keys every question has. Every problem is collected and the document
// is refused with one PaperError listing them all.
#include "core/papers/assets.h"
#include "core/base/errors.h"
#include "core/base/format.h"
#include "core/papers/paper.h"
#include "core/papers/paper_bounds.h"
#include "core/base/unicode.h"

#include <QFileInfo>
#include <QSet>
#include <cmath>
#include <limits>

namespace ilvor::paper {

namespace {

using json::get;
using json::truthy;

// A number, null or list is not text here, and a title of nothing but spaces counts as missing.
bool is_non_blank_text(const Json& v)
{
    return v.is_string() && !unicode::is_blank(json::to_qstring(v));
}

QString key_problem(const char* key)
{
    return QStringLiteral("'%1' is missing or invalid").arg(QLatin1String(key));
}

[[noreturn]] void not_whole(const QString& name)
{
    throw ValueError(QStringLiteral("'%1' must be a whole number").arg(name));
}

// A text spelling a whole number in decimal digits, with an optional sign and
// white space around it.
std::optional<long long> parse_whole_text(const QString& text)
{
    const std::u32string cps = unicode::code_points(unicode::strip(text));
    std::size_t i = 0;
    bool negative = false;
    // The sign is consumed here, so a text of a sign alone, like an empty one, leaves no digits
    // and gives nothing.
    if (i < cps.size() && (cps[i] == U'+' || cps[i] == U'-')) negative = cps[i++] == U'-';
    if (i == cps.size()) return std::nullopt;
    long long value = 0;
    for (; i < cps.size(); ++i) {
        const int digit = unicode::digit_value(cps[i]);
        if (digit < 0) return std::nullopt;
        // Digits are subtracted when the number is negative, not negated at the end, because
        // -9223372036854775808 fits while its positive twin does not. "-12" runs 0, -1, -12. An
        // overflow in either step gives nothing instead of a wrapped value.
        if (__builtin_mul_overflow(value, 10LL, &value) ||
            __builtin_add_overflow(value, negative ? -digit : digit, &value))
            return std::nullopt;
    }
    return value;
}

// Converts "version", "duration_minutes" or "answer_lines" to a whole number: a
// whole number as it is, a fraction truncated toward zero, a text of digits read.
// Anything else, or a number outside the 64-bit range, is a ValueError.
long long to_whole(const Json& v, const QString& name)
{
    if (v.is_boolean()) return v.get<bool>() ? 1 : 0;
    if (v.is_number_integer() && !v.is_number_unsigned()) return v.get<long long>();
    // The unsigned form can hold values above the signed maximum, so it is tested before the cast.
    if (v.is_number_unsigned()) {
        const auto u = v.get<unsigned long long>();
        if (u > static_cast<unsigned long long>(std::numeric_limits<long long>::max())) not_whole(name);
        return static_cast<long long>(u);
    }
    if (v.is_number_float()) {
        // Truncation comes first and the range test is made on its result, because casting a
        // double that long long cannot hold is undefined behaviour. 45.9 gives 45 and -0.5 gives
        // 0; NaN and infinity are refused.
        const double t = std::trunc(v.get<double>());
        // 2^63 itself does not fit; -2^63 does.
        if (!std::isfinite(t) || t < -9223372036854775808.0 || t >= 9223372036854775808.0) not_whole(name);
        return static_cast<long long>(t);
    }
    if (v.is_string())
        if (const auto parsed = parse_whole_text(json::to_qstring(v))) return *parsed;
    not_whole(name);
}

// Narrows what to_whole accepts: 3000000000 passes there but is a ValueError here, where a plain
// cast would give some other number.
int to_int(const Json& v, const QString& name)
{
    const long long value = to_whole(v, name);
    if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max()) not_whole(name);
    return static_cast<int>(value);
}

// A picture path given as text, in the one form a paper's picture path may take.
bool is_asset_text(const Json& v)
{
    return v.is_string() && assets::is_asset_path(json::to_qstring(v));
}

// An empty question means the entry was refused and its problems are already in the list; record
// is then unused. Otherwise record is the question's entry in the answer key.
struct ParsedQuestion {
    std::optional<Question> question;
    Json record = Json::object();
};

// Works in two stages. The keys shared by the types are checked first, and a problem there ends
// the entry; then the rules of the type fill the Question and the answer record. Problems found in
// the second stage still return a question, so its id and marks keep counting in read_section.
ParsedQuestion parse_question(const Json& raw, int number, QStringList& problems)
{
    const QString prefix = QStringLiteral("question ") + QString::number(number);
    if (!raw.is_object()) {
        problems << prefix + QStringLiteral(": must be an object");
        return {};
    }
    const Json& id = get(raw, "id");
    const Json& type = get(raw, "type");
    const Json& marks = get(raw, "marks");
    const Json& prompt = get(raw, "prompt");
    const Json& image = get(raw, "image");
    // The problem list is shared by the whole document, so only its growth since this point tells
    // whether this question failed.
    const auto before = problems.size();
    if (!id.is_string() || id.get_ref<const std::string&>().empty())
        problems << prefix + QStringLiteral(": missing 'id'");
    if (!type.is_string() || !QUESTION_TYPES.contains(json::to_qstring(type)))
        problems << prefix + QStringLiteral(": 'type' must be one of ") + QUESTION_TYPES.join(QStringLiteral(", "));
    if (!json::is_number(marks) || json::number_value(marks) <= 0)
        problems << prefix + QStringLiteral(": 'marks' must be a positive number");
    if (!is_non_blank_text(prompt)) problems << prefix + QStringLiteral(": missing 'prompt'");
    if (!image.is_null() && !is_asset_text(image))
        problems << prefix + QStringLiteral(": 'image' must be a file inside the assets folder");
    if (problems.size() != before) return {};

    // The id is kept exactly as written because it becomes the key in the answer key, while the
    // prompt loses its outer white space.
    Question question{
        .id = json::to_qstring(id),
        .number = number,
        .type = json::to_qstring(type),
        .marks = json::number_value(marks),
        .prompt = unicode::strip(json::to_qstring(prompt)),
        .image = image.is_null() ? std::nullopt : std::optional<QString>(json::to_qstring(image)),
    };
    // The step works on question itself, not on a copy: what the rules write to fields is what is
    // returned below. Question must therefore stay in place until the rules are done.
    detail::TypeStep step{.question = raw, .prefix = prefix, .problems = problems, .fields = question};
    detail::apply_type_rules(step);

    // Only these two types are written on lines. Without "answer_lines" a blank gets 1 line and a
    // short answer 3; a value that is no whole number throws a ValueError instead of joining the
    // problem list.
    if (question.type == QLatin1String("fill_blank") || question.type == QLatin1String("short_answer")) {
        const auto it = raw.find("answer_lines");
        if (it != raw.end()) question.answer_lines = to_int(*it, QStringLiteral("answer_lines"));
        else question.answer_lines = question.type == QLatin1String("fill_blank") ? 1 : 3;
    }
    if (is_non_blank_text(get(raw, "hint"))) question.hint = unicode::strip(json::to_qstring(get(raw, "hint")));
    if (is_non_blank_text(get(raw, "topic"))) question.topic = unicode::strip(json::to_qstring(get(raw, "topic")));
    const Json& explanation = get(raw, "explanation");
    if (is_non_blank_text(explanation)) {
        // Erasing before setting puts the explanation last in the record, since these objects keep
        // the order of insertion.
        step.record.erase("explanation");
        step.record["explanation"] = json::from_qstring(unicode::strip(json::to_qstring(explanation)));
    }
    return {std::move(question), std::move(step.record)};
}

// The "kind" of "source", defaulting to "original"; a non-empty source that is
// no object stops the reader.
Json source_kind(const Json& data)
{
    const Json& source = get(data, "source");
    if (!truthy(source)) return Json("original");
    if (!source.is_object()) throw ValueError(QStringLiteral("'source' must be an object"));
    // An object without "kind" counts as original too. The value is returned whatever its type,
    // and read_head compares it as JSON, so a number there becomes a problem and not an exception.
    const auto it = source.find("kind");
    return it == source.end() ? Json("original") : *it;
}

// The paper's own fields: each missing or of the wrong kind is a problem.
struct Head {
    // The references point at values read from the document, so a Head must not outlive it. Only
    // kind is a copy, because its default has no place in the document to refer to.
    const Json& paper_id;
    const Json& title;
    const Json& grade;
    const Json& subject;
    const Json& total_marks;
    Json kind;
};

Head read_head(const Json& data, QStringList& problems)
{
    // Records a problem but still returns the value, so one pass can report several bad keys. The
    // caller must not use such a value before the list has been found empty.
    auto req = [&](const char* key, bool (*kind)(const Json&)) -> const Json& {
        const Json& value = get(data, key);
        if (!kind(value)) problems << key_problem(key);
        return value;
    };
    // A braced list is evaluated from left to right, so the problems come out in the order of the
    // keys written here.
    Head head{req("paper_id", is_non_blank_text), req("title", is_non_blank_text), req("grade", json::is_whole),
              req("subject", is_non_blank_text), req("total_marks", json::is_number), Json()};

    const Json& schema = get(data, "schema_version");
    if (!json::is_number(schema) || json::number_value(schema) != 1.0)
        problems << QStringLiteral("'schema_version' must be 1");
    // A grade that is not whole has been reported by req, so the range is tested only for whole
    // ones.
    if (json::is_whole(head.grade) && (json::number_value(head.grade) < 1 || json::number_value(head.grade) > 12))
        problems << QStringLiteral("'grade' must be between 1 and 12");
    head.kind = source_kind(data);
    if (head.kind != Json("original") && head.kind != Json("reference"))
        problems << QStringLiteral("'source.kind' must be 'original' or 'reference'");
    return head;
}

// The sections with their questions and the answer key, as read so far.
struct Body {
    std::vector<Section> sections;
    AnswerKey key;
    QSet<QString> seen_ids;
    double marks_sum = 0.0;
    int questions = 0;  // numbered across sections, from 1
};

void read_section(const Json& raw_section, int position, Body& body, QStringList& problems)
{
    // get_ref throws unless answers already holds an object, so the key must start as one. The
    // reference gives access to the underlying sequence of entries, which the append below needs.
    Json::object_t& answers = body.key.answers.get_ref<Json::object_t&>();
    const Json& entries = get(raw_section, "questions");
    if (!entries.is_array() || entries.empty())
        problems << QStringLiteral("section %1: needs a non-empty 'questions' list").arg(position);
    Section section;
    if (entries.is_array()) {
        for (const Json& entry : entries) {
            // The number is taken before parsing, so a refused entry uses one up and later
            // messages still count as the document does. With two questions in section 1, the
            // first of section 2 is question 3.
            const int number = ++body.questions;
            ParsedQuestion parsed = parse_question(entry, number, problems);
            if (!parsed.question) continue;
            const QString& qid = parsed.question->id;
            if (body.seen_ids.contains(qid)) {
                problems << QStringLiteral("question %1: duplicate id '%2'").arg(number).arg(qid);
            } else {
                body.seen_ids.insert(qid);
                // The id is new, so the record is appended without the
                // key's own search for it, which would grow with the key.
                answers.emplace_back(qid.toStdString(), std::move(parsed.record));
            }
            // A question with a repeated id adds its marks as well, so the repeat does not cause a
            // second problem about the total.
            body.marks_sum += parsed.question->marks;
            section.questions.push_back(std::move(*parsed.question));
        }
    }
    const bool is_object = raw_section.is_object();
    // A section without an id is named by its position, counted from 1, so the second section gets
    // "2".
    section.id = is_object && raw_section.contains("id") ? text_form(raw_section["id"])
                                                          : QString::number(position);
    section.title = is_object && raw_section.contains("title") ? text_form(raw_section["title"]) : QString();
    body.sections.push_back(std::move(section));
}

Body read_body(const Json& data, QStringList& problems)
{
    Body body;
    const Json& raw_sections = get(data, "sections");
    if (!raw_sections.is_array() || raw_sections.empty())
        problems << QStringLiteral("'sections' must be a non-empty list");
    if (raw_sections.is_array()) {
        int position = 0;
        for (const Json& raw_section : raw_sections) read_section(raw_section, ++position, body, problems);
    }
    return body;
}

}  // namespace

const Json& detail::TypeStep::answer() const
{
    // Static, because the function returns a reference that the rules keep using after the call.
    // An absent or empty answer reads as this object, so each rule reports its own missing keys; a
    // non-empty answer of another kind throws.
    static const Json empty = Json::object();
    const Json& value = get(question, "answer");
    if (!truthy(value)) return empty;
    if (!value.is_object()) throw ValueError(prefix + QStringLiteral(": 'answer' must be an object"));
    return value;
}

LoadedPaper load_paper(const QString& path)
{
    return paper_from_dict(parse_document(json::read_file(path)), QFileInfo(path).path());
}

LoadedPaper paper_from_dict(const Json& data, std::optional<QString> base_dir)
{
    // The order matters: shape, bounds, then head and body with their problems collected, and the
    // Paper is built only once that list is empty. The ValueErrors thrown along the way end the
    // reading at once, without the problems gathered so far.
    if (!data.is_object()) throw ValueError(QStringLiteral("A question paper must be a JSON object"));
    // The bounds come before everything else: no text past them is ever read.
    if (QStringList beyond = detail::check_bounds(data); !beyond.isEmpty()) throw PaperError(beyond);
    QStringList problems;
    const Head head = read_head(data, problems);
    Body body = read_body(data, problems);

    // Marks may be fractions whose sum is not exact: 0.1 + 0.2 differs from 0.3 in the last bits,
    // so a difference up to 1e-9 passes. With no questions the comparison is skipped, as the
    // missing questions are reported already.
    if (json::is_number(head.total_marks) && body.questions > 0 &&
        std::fabs(body.marks_sum - json::number_value(head.total_marks)) > 1e-9)
        problems << QStringLiteral("'total_marks' is %1 but the questions add up to %2")
                        .arg(format::shown_value(head.total_marks), format::mark(body.marks_sum));

    // From here on the checked fields have the right kinds, which the conversions below rely on.
    if (!problems.isEmpty()) throw PaperError(problems);

    Paper paper{
        .paper_id = json::to_qstring(head.paper_id),
        .title = json::to_qstring(head.title),
        .grade = static_cast<int>(json::number_value(head.grade)),
        .subject = json::to_qstring(head.subject),
        .total_marks = json::number_value(head.total_marks),
        .sections = std::move(body.sections),
        .source_kind = json::to_qstring(head.kind),
        .base_dir = std::move(base_dir),
    };
    // These optional keys are read after the refusal above, so a bad version or duration is a
    // ValueError of its own and not one of the listed problems.
    if (data.contains("version")) paper.version = to_whole(data["version"], QStringLiteral("version"));
    paper.curriculum = data.contains("curriculum") ? text_form(data["curriculum"]) : QStringLiteral("CBSE");
    const Json& duration = get(data, "duration_minutes");
    if (truthy(duration)) paper.duration_minutes = to_whole(duration, QStringLiteral("duration_minutes"));
    if (data.contains("instructions")) paper.instructions = text_form(data["instructions"]);
    return {std::move(paper), std::move(body.key)};
}

namespace detail {

// Returns the usable entries and reports the rest, so the result may be shorter than the list in
// the document. With pictures set, a picture can stand in for the text; without it an "image" key
// is not looked at.
std::vector<Choice> choices(const Json& raw, const QString& where, QStringList& problems, bool pictures)
{
    std::vector<Choice> out;
    if (!raw.is_array() || raw.empty()) {
        problems << where + QStringLiteral(": needs a non-empty list");
        return out;
    }
    const QString needs = pictures ? QStringLiteral("a picture or text") : QStringLiteral("'text'");
    int place = 0;
    for (const Json& entry : raw) {
        // The place counts from 0 and includes rejected entries, so "question 3 options[1]" is the
        // second entry as written in the document.
        const QString at = where + QStringLiteral("[%1]").arg(place++);
        std::optional<QString> image;
        if (pictures && entry.is_object()) {
            const Json& picture = get(entry, "image");
            if (is_asset_text(picture)) image = json::to_qstring(picture);
            else if (!picture.is_null())
                problems << at + QStringLiteral(": the picture must be a file inside the assets folder");
        }
        const QString text = entry.is_object() ? unicode::strip(text_form(get(entry, "text"))) : QString();
        const Json& id = get(entry, "id");
        // A refused picture leaves image empty, so an entry with a bad picture and no text gets
        // both problems.
        if (!entry.is_object() || !truthy(id) || (text.isEmpty() && !image)) {
            problems << at + QStringLiteral(": each entry needs an 'id' and ") + needs;
            continue;
        }
        out.push_back(Choice{text_form(id), text, image});
    }
    QSet<QString> ids;
    // Ids are compared in the text form stored in the choices, since answers are matched against
    // that form. Entries skipped above take no part.
    for (const Choice& c : out) ids.insert(c.id);
    if (ids.size() != static_cast<qsizetype>(out.size())) problems << where + QStringLiteral(": ids must be unique");
    return out;
}

}  // namespace detail

}  // namespace ilvor::paper
