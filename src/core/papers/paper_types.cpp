// The rules of each question type: which keys of a question and of its answer
// are read, which Question fields they fill, the answer record they give, and
// every problem they find. A problem never stops the reader.
#include "core/base/errors.h"
#include "core/base/format.h"
#include "core/papers/paper.h"
#include "core/base/unicode.h"

#include <QHash>
#include <QSet>
#include <charconv>
#include <cmath>
#include <limits>

namespace ilvor::paper::detail {

namespace {

using json::get;
using json::truthy;

// The ids of a list of choices, in order.
QStringList ids_of(const std::vector<Choice>& choices)
{
    QStringList out;
    for (const Choice& c : choices) out << c.id;
    return out;
}

bool is_one_of(const Json& v, const QStringList& ids)
{
    // The value must itself be a text: a number is refused even when its digits would spell one of
    // the ids.
    return v.is_string() && ids.contains(json::to_qstring(v));
}

// Whether value is an object whose keys are exactly the given ids.
bool keys_are_exactly(const Json& value, const QStringList& ids)
{
    if (!value.is_object()) return false;
    QSet<QString> keys;
    for (const auto& [k, v] : value.items()) keys.insert(QString::fromStdString(k));
    // Compared as sets, so the order of the keys is free, and an id repeated in the list counts
    // once; choices reports such repeats.
    return keys == QSet<QString>(ids.begin(), ids.end());
}

// Whether every value of an object is one of the ids.
bool values_are_among(const Json& value, const QStringList& ids)
{
    // The value must already be known to be an object. Both callers run keys_are_exactly first,
    // which guarantees it. An id may appear as the value of several keys.
    for (const auto& [k, v] : value.items())
        if (!is_one_of(v, ids)) return false;
    return true;
}

// A whole number in [low, high], true and false counting as 1 and 0.
std::optional<int> whole_in_range(const Json& v, int low, int high)
{
    if (!json::is_whole(v)) return std::nullopt;
    // The range is tested on the double, so a huge number is refused before the cast to int could
    // go wrong.
    const double d = json::number_value(v);
    if (d < low || d > high) return std::nullopt;
    return static_cast<int>(d);
}

// A text holding a decimal number, as a key point's points may be written.
std::optional<double> parse_decimal(const QString& text)
{
    const std::string s = unicode::strip(text).toStdString();
    const char* begin = s.data();
    const char* end = begin + s.size();
    // std::from_chars takes a minus sign but no plus sign, so a leading plus is skipped by hand.
    if (begin != end && *begin == '+') ++begin;
    double value = 0;
    const auto [ptr, ec] = std::from_chars(begin, end, value, std::chars_format::general);
    // The parse must use up the whole text: "1.5" gives 1.5, while "1.5 marks" stops early and
    // gives nothing.
    if (ec != std::errc() || ptr != end || begin == end) return std::nullopt;
    return value;
}

// Turns the entries into texts through text_form, so that numbers and texts in an answer list end
// up alike. Anything but a list gives an empty list.
Json texts_of(const Json& list)
{
    Json out = Json::array();
    if (list.is_array())
        for (const Json& entry : list) out.push_back(json::from_qstring(text_form(entry)));
    return out;
}

// --- classic types ---

void mcq(TypeStep& s)
{
    s.fields.options = choices(get(s.question, "options"), s.prefix + QStringLiteral(" options"), s.problems);
    const Json& correct = get(s.answer(), "correct_option_ids");
    // The ids come from the accepted options, so a correct id naming a rejected option is reported
    // as unknown as well.
    const QStringList ids = ids_of(s.fields.options);
    if (!correct.is_array() || correct.empty()) {
        s.problem(QStringLiteral(": answer needs 'correct_option_ids'"));
    } else {
        for (const Json& entry : correct) {
            if (!is_one_of(entry, ids)) {
                s.problem(QStringLiteral(": correct option is not one of the options"));
                // One report is enough, however many of the ids are unknown.
                break;
            }
        }
    }
    if (s.fields.options.size() < 2) s.problem(QStringLiteral(": an MCQ needs at least 2 options"));
    // The number of correct ids decides whether several options may be chosen: ["a"] gives a
    // single choice, ["a", "c"] a multiple one.
    s.fields.multiple = correct.is_array() && correct.size() > 1;
    s.record["correct_option_ids"] = correct;
}

// Gives the question fixed options and an answer record of the same form as an mcq, with "true" or
// "false" as the correct option id.
void true_false(TypeStep& s)
{
    const Json& value = get(s.answer(), "value");
    if (!value.is_boolean()) s.problem(QStringLiteral(": answer needs 'value': true or false"));
    s.fields.options = TRUE_FALSE_OPTIONS;
    // A value that is not a boolean compares unequal to true and so records "false"; the problem
    // above has the document refused anyway.
    s.record["correct_option_ids"] = Json::array({value == Json(true) ? "true" : "false"});
}

void fill_blank(TypeStep& s)
{
    const Json& answer = s.answer();
    const Json& accepted = get(answer, "accepted");
    // One entry with visible text is enough to make the list usable; entries are judged by their
    // text form, so a number counts.
    bool usable = false;
    if (accepted.is_array())
        for (const Json& entry : accepted)
            if (!unicode::is_blank(text_form(entry))) usable = true;
    if (!usable) s.problem(QStringLiteral(": answer needs a non-empty 'accepted' list"));
    s.record["accepted"] = usable ? texts_of(accepted) : Json::array();
    s.record["case_sensitive"] = truthy(get(answer, "case_sensitive"));
}

// Left and right are read as two separate lists, and the answer maps left ids to right ids, as in
// {"l1": "r2", "l2": "r1"}. A right item may be used twice or not at all, which leaves room for
// spare items.
void match(TypeStep& s)
{
    s.fields.left = choices(get(s.question, "left"), s.prefix + QStringLiteral(" left"), s.problems);
    s.fields.right = choices(get(s.question, "right"), s.prefix + QStringLiteral(" right"), s.problems);
    const Json& pairs = get(s.answer(), "pairs");
    // The keys are checked before the values because values_are_among may only be given an object.
    if (!keys_are_exactly(pairs, ids_of(s.fields.left)))
        s.problem(QStringLiteral(": answer 'pairs' must give a match for every left item"));
    else if (!values_are_among(pairs, ids_of(s.fields.right)))
        s.problem(QStringLiteral(": answer 'pairs' points to an unknown right item"));
    s.record["pairs"] = pairs.is_object() ? pairs : Json::object();
}

// Gap markers counted from the left without overlap ("______" holds two).
int count_markers(const QString& prompt)
{
    int count = 0;
    // The search resumes behind the marker just found, so a run of underscores is cut into whole
    // markers and a shorter rest is dropped: "_____" holds one.
    for (qsizetype at = prompt.indexOf(BLANK_MARK); at >= 0; at = prompt.indexOf(BLANK_MARK, at + BLANK_MARK.size()))
        ++count;
    return count;
}

void multi_blank(TypeStep& s)
{
    const Json& answer = s.answer();
    const Json& blanks = get(answer, "blanks");
    const int markers = count_markers(s.fields.prompt);
    // One entry that is not a list, or is empty, makes the whole answer unusable, because the
    // lists belong to the blanks by position.
    bool usable = blanks.is_array() && !blanks.empty();
    if (usable)
        for (const Json& entry : blanks)
            if (!entry.is_array() || entry.empty()) usable = false;
    Json lists = Json::array();
    if (!usable) {
        s.problem(QStringLiteral(": answer needs 'blanks': one list of accepted answers per blank"));
    } else {
        // A prompt without markers may have any number of answers. With markers the counts must
        // agree: "___ + ___ = 5" needs two lists, and a third would be reported.
        if (markers > 0 && markers != static_cast<int>(blanks.size()))
            s.problem(QStringLiteral(": the question has %1 blanks (___) but %2 answers").arg(markers).arg(blanks.size()));
        for (const Json& entry : blanks) lists.push_back(texts_of(entry));
    }
    // Taken from the answer lists and not from the markers, so a prompt without markers still gets
    // its blanks. An unusable answer leaves 0.
    s.fields.blanks = static_cast<int>(lists.size());
    s.record["blanks"] = lists;
    s.record["case_sensitive"] = truthy(get(answer, "case_sensitive"));
}

// The number is the answer proper; "accepted" is an optional list of further answers kept as
// texts, and leaving it out is no problem.
void numeric(TypeStep& s)
{
    const Json& answer = s.answer();
    const Json& value = get(answer, "value");
    if (!json::is_real_number(value)) s.problem(QStringLiteral(": answer needs a number 'value'"));
    s.fields.unit = text_form(get(s.question, "unit"));
    s.record["value"] = value;
    s.record["accepted"] = texts_of(get(answer, "accepted"));
}

// A shown number of a sum: a JSON whole number (never true or false) that fits.
std::optional<long long> sum_number(const Json& v)
{
    // is_number_integer covers the unsigned form as well, which can exceed the signed range, so
    // that form gets a test of its own before the conversion.
    if (!v.is_number_integer()) return std::nullopt;
    if (v.is_number_unsigned() &&
        v.get<unsigned long long>() > static_cast<unsigned long long>(std::numeric_limits<long long>::max()))
        return std::nullopt;
    return v.get<long long>();
}

// Two of a, b and result are shown and the third is worked out by arithmetic_parts, so the record
// does not depend on the question's "answer". Each early return follows a problem, which means the
// half-filled question is never part of a loaded paper.
void arithmetic(TypeStep& s)
{
    const Json& q = s.question;
    // An absent key takes the default, "+" or "result", while a key present with a wrong value is
    // a problem.
    const Json op = q.contains("op") ? q["op"] : Json("+");
    const Json missing_value = q.contains("missing") ? q["missing"] : Json("result");
    if (!op.is_string() || !ARITHMETIC_OPS.contains(json::to_qstring(op))) {
        s.problem(QStringLiteral(": 'op' must be one of + - x /"));
        return;
    }
    // A value that is no text becomes an empty text here and fails the comparison below with the
    // other wrong names.
    const QString missing = missing_value.is_string() ? json::to_qstring(missing_value) : QString();
    if (missing != QLatin1String("a") && missing != QLatin1String("b") && missing != QLatin1String("result")) {
        s.problem(QStringLiteral(": 'missing' must be a, b or result"));
        return;
    }
    std::optional<long long> numbers[3];
    const char* keys[3] = {"a", "b", "result"};
    // The kinds of both shown numbers are checked before their sizes, so a fraction is reported as
    // such even when the other number is too large.
    for (int i = 0; i < 3; ++i) {
        if (missing != QLatin1String(keys[i]) && !get(q, keys[i]).is_number_integer()) {
            s.problem(QStringLiteral(": the two numbers shown must be whole numbers"));
            return;
        }
    }
    for (int i = 0; i < 3; ++i) {
        // The missing number is skipped even if the document gives one; its slot stays empty for
        // arithmetic_parts.
        if (missing == QLatin1String(keys[i])) continue;
        numbers[i] = sum_number(get(q, keys[i]));
        if (!numbers[i]) {
            s.problem(QStringLiteral(": the numbers are too large"));
            return;
        }
    }
    SumParts parts;
    // Numbers that make no valid sum arrive as a ValueError. It is turned into a problem of this
    // question, so the rest of the paper is still read.
    try {
        parts = arithmetic_parts(numbers[0], json::to_qstring(op), numbers[1], numbers[2], missing);
    } catch (const ValueError& e) {
        s.problem(QStringLiteral(": ") + e.message());
        return;
    }
    const long long answer = missing == QLatin1String("a") ? parts.a : missing == QLatin1String("b") ? parts.b : parts.result;
    if (answer < 0) s.problem(QStringLiteral(": the answer would be negative"));
    // The field of the missing number stays empty so the question does not carry its own answer:
    // with "b" missing, sum_b is empty and parts.b goes into the record.
    s.fields.sum_a = missing == QLatin1String("a") ? std::nullopt : std::optional<long long>(parts.a);
    s.fields.sum_b = missing == QLatin1String("b") ? std::nullopt : std::optional<long long>(parts.b);
    s.fields.sum_result = missing == QLatin1String("result") ? std::nullopt : std::optional<long long>(parts.result);
    s.fields.sum_op = json::to_qstring(op);
    // Any layout other than "vertical", or none, falls back to horizontal without a problem.
    s.fields.layout = get(q, "layout") == Json("vertical") ? QStringLiteral("vertical") : QStringLiteral("horizontal");
    s.record["value"] = answer;
}

void ordering(TypeStep& s)
{
    s.fields.items = choices(get(s.question, "items"), s.prefix + QStringLiteral(" items"), s.problems);
    const Json& order = get(s.answer(), "order");
    const QStringList ids = ids_of(s.fields.items);
    if (s.fields.items.size() < 2) s.problem(QStringLiteral(": needs at least 2 items"));
    // The sizes are compared first, so the texts are collected and sorted only when the order
    // could match.
    bool rearranged = order.is_array() && order.size() == static_cast<std::size_t>(ids.size());
    if (rearranged) {
        QStringList given;
        for (const Json& entry : order) {
            if (!entry.is_string()) {
                rearranged = false;
                break;
            }
            given << json::to_qstring(entry);
        }
        // Sorting both lists compares them with their repeats. For the ids a, b, c the order c, a,
        // b passes, while a, a, b has the right length but fails.
        QStringList expected = ids;
        given.sort();
        expected.sort();
        // The flag is tested again because the loop may have stopped at an entry that is no text.
        rearranged = rearranged && given == expected;
    }
    if (!rearranged) {
        s.problem(QStringLiteral(": answer 'order' must list every item id once"));
        // The record falls back to the order in which the items are listed, so it holds a list of
        // ids even when the answer was refused.
        Json fallback = Json::array();
        for (const QString& id : ids) fallback.push_back(json::from_qstring(id));
        s.record["order"] = fallback;
    } else {
        s.record["order"] = order;
    }
}

// The points of one key point: a number, or a text holding one; anything else counts 0.
double key_point_value(const Json& points)
{
    // The document's number is used as it stands; a text goes through parse_decimal, so "1.5" and
    // 1.5 weigh the same.
    if (json::is_number(points)) return json::number_value(points);
    if (points.is_string())
        if (const auto parsed = parse_decimal(json::to_qstring(points))) return *parsed;
    return 0.0;
}

void short_answer(TypeStep& s)
{
    const Json& raw = get(s.question, "rubric");
    // A copy, so that a missing or malformed rubric can be replaced by an empty object and the
    // checks below report what it lacks.
    const Json rubric = raw.is_object() ? raw : Json::object();
    const Json& key_points = get(rubric, "key_points");
    if (unicode::strip(text_form(get(rubric, "model_answer"))).isEmpty())
        s.problem(QStringLiteral(": rubric needs a 'model_answer'"));
    if (!key_points.is_array() || key_points.empty()) {
        s.problem(QStringLiteral(": rubric needs 'key_points'"));
    } else {
        double sum = 0.0;
        // An entry that is no object adds nothing, so it can show up as points that do not reach
        // the marks.
        for (const Json& point : key_points)
            if (point.is_object()) sum += key_point_value(get(point, "points"));
        // Written as a negated "<=" because a text such as "nan" parses as a number and makes the
        // sum NaN, for which a plain ">" would be false and let it through. Points of 2 and "1.5"
        // match a question of 3.5 marks.
        if (!(std::fabs(sum - s.fields.marks) <= 1e-9))
            s.problem(QStringLiteral(": rubric points add up to %1 but the question is worth %2")
                          .arg(format::mark(sum), format::mark(s.fields.marks)));
    }
    s.record["rubric"] = rubric;
}

// --- picture and interactive types ---

void single_choice(TypeStep& s, std::size_t least, bool every_option_pictured)
{
    // Shared by the two types that have exactly one right option. The last argument lets an option
    // have a picture in place of text; requiring one for every option is a separate test further
    // down.
    s.fields.options = choices(get(s.question, "options"), s.prefix + QStringLiteral(" options"), s.problems, true);
    const Json& correct = get(s.answer(), "correct_option_ids");
    // Anything but a list of one ends the chain here, so correct[0] in the next test is known to
    // exist.
    if (!correct.is_array() || correct.size() != 1)
        s.problem(QStringLiteral(": answer needs 'correct_option_ids'"));
    else if (!is_one_of(correct[0], ids_of(s.fields.options)))
        s.problem(QStringLiteral(": correct option is not one of the options"));
    if (s.fields.options.size() < least) s.problem(QStringLiteral(": needs at least %1 options").arg(least));
    // An empty list has been reported by choices already, so the pictures are not asked for again.
    if (every_option_pictured && !s.fields.options.empty()) {
        for (const Choice& option : s.fields.options) {
            if (!option.image) {
                s.problem(QStringLiteral(": every option needs a picture"));
                break;
            }
        }
    }
    s.record["correct_option_ids"] = correct;
}

// Two options are enough here, but each must have a picture.
void picture_choice(TypeStep& s) { single_choice(s, 2, true); }
// At least three are needed, since between two neither would be the odd one; text alone is enough
// for an option.
void odd_one_out(TypeStep& s) { single_choice(s, 3, false); }

// The answer maps item ids to group ids, as in {"i1": "g2", "i2": "g1"}. A group may be left
// without items, because only the keys have to be complete.
void sort_groups(TypeStep& s)
{
    s.fields.groups = choices(get(s.question, "groups"), s.prefix + QStringLiteral(" groups"), s.problems);
    s.fields.items = choices(get(s.question, "items"), s.prefix + QStringLiteral(" items"), s.problems, true);
    const Json& groups = get(s.answer(), "groups");
    if (s.fields.groups.size() < 2) s.problem(QStringLiteral(": needs at least 2 groups"));
    // Returning here keeps values_are_among from being given something that is no object, and
    // leaves an empty object in the record.
    if (!keys_are_exactly(groups, ids_of(s.fields.items))) {
        s.problem(QStringLiteral(": answer 'groups' must say the group of every item"));
        s.record["groups"] = Json::object();
        return;
    }
    if (!values_are_among(groups, ids_of(s.fields.groups)))
        s.problem(QStringLiteral(": answer 'groups' points to an unknown group"));
    s.record["groups"] = groups;
}

void tap_picture(TypeStep& s)
{
    // The regions are places on the question's own picture, which parse_question has read into
    // image before the rules run.
    if (!s.fields.image) s.problem(QStringLiteral(": needs a picture"));
    const Json& regions = get(s.answer(), "regions");
    bool usable = regions.is_array() && !regions.empty();
    // One bad region makes the whole list unusable, so the record holds either all the regions or
    // none.
    if (usable)
        for (const Json& region : regions)
            if (!is_box(region)) usable = false;
    Json out = Json::array();
    if (!usable) {
        s.problem(QStringLiteral(": answer needs 'regions' (the right place on the picture)"));
    } else {
        for (const Json& region : regions) {
            Json box = Json::array();
            // The numbers are rebuilt through number_value, so the record has them in one form
            // however the document wrote them.
            for (const Json& v : region) box.push_back(json::number_value(v));
            out.push_back(box);
        }
    }
    s.record["regions"] = out;
}

// A label's place: x and y numbers (true and false count) from 0 to 1.
bool is_fraction(const Json& v)
{
    // Both edges count as inside, so a label may sit exactly on the border of the picture.
    return json::is_number(v) && json::number_value(v) >= 0 && json::number_value(v) <= 1;
}

void label_picture(TypeStep& s)
{
    if (!s.fields.image) s.problem(QStringLiteral(": needs a picture"));
    const Json& labels = get(s.question, "labels");
    // The list is read twice: choices gives the ids and texts, and the loop below takes the
    // places, which choices does not look at.
    s.fields.items = choices(labels, s.prefix + QStringLiteral(" labels"), s.problems);
    if (labels.is_array()) {
        int place = 0;
        for (const Json& entry : labels) {
            const Json& x = get(entry, "x");
            const Json& y = get(entry, "y");
            if (!is_fraction(x) || !is_fraction(y)) {
                // The place in the message counts from 0 over the entries as written, matching the
                // numbering choices uses for the same list.
                s.problem(QStringLiteral(" labels[%1]: needs a place on the picture").arg(place));
            } else if (truthy(get(entry, "id"))) {
                // An entry without an id has been reported already and gives no point.
                s.fields.points.push_back(
                    LabelPoint{text_form(get(entry, "id")), json::number_value(x), json::number_value(y)});
            }
            // Counted for bad entries too, or the messages after one would name the wrong entry.
            ++place;
        }
    }
    if (s.fields.items.size() < 2) s.problem(QStringLiteral(": needs at least 2 labels"));
    Json map = Json::object();
    // The right answer is each label on its own point, so the record maps ids to themselves, as in
    // {"l1": "l1"}, and no "answer" is read from the document.
    for (const Choice& label : s.fields.items) map[label.id.toStdString()] = json::from_qstring(label.id);
    s.record["labels"] = map;
}

void clock(TypeStep& s)
{
    const Json& q = s.question;
    // The two defaults work differently: a missing minute means the full hour, while a missing
    // hour becomes 0, lies outside 1 to 12 and is reported.
    const Json hour = q.contains("hour") ? q["hour"] : Json(0);
    const Json minute = q.contains("minute") ? q["minute"] : Json(0);
    auto h = whole_in_range(hour, 1, 12);
    auto m = whole_in_range(minute, 0, 59);
    if (!h || !m) {
        s.problem(QStringLiteral(": the time needs an hour (1-12) and minutes (0-59)"));
        // 12:00 stands in for an invalid time, so that the fields and the record below get values;
        // the reported problem still has the paper refused.
        h = 12;
        m = 0;
    }
    s.fields.clock_hour = *h;
    s.fields.clock_minute = *m;
    s.record["hour"] = *h;
    s.record["minute"] = *m;
}

void number_line(TypeStep& s)
{
    const Json& q = s.question;
    const Json& start = get(q, "start");
    const Json& end = get(q, "end");
    const Json& step = get(q, "step");
    const Json& target = get(q, "target");
    // The four values are checked before the conversions below, which would throw on a missing
    // one.
    for (const Json* v : {&start, &end, &step, &target}) {
        if (!json::is_real_number(*v)) {
            s.problem(QStringLiteral(": number line needs start, end, step and the target number"));
            return;
        }
    }
    const double a = start.get<double>(), b = end.get<double>(), d = step.get<double>(), t = target.get<double>();
    // From 0 to 10 a step of 0.25 makes exactly 40 steps and passes, while 0.2 makes 50 and is
    // refused. The negated "<=" also refuses a NaN. The end itself need not fall on a mark.
    if (d <= 0 || b <= a || !((b - a) / d <= 40)) {
        s.problem(QStringLiteral(": the number line must go up from start to end in at most 40 steps"));
        return;
    }
    // The target must lie a whole number of steps from the start. With start 0 and step 0.1, the
    // target 0.3 comes out just below 3 in floating point, which the tolerance of 1e-9 absorbs;
    // 0.35 gives 3.5 and is refused.
    const double steps = (t - a) / d;
    if (t < a || t > b || std::fabs(steps - std::nearbyint(steps)) > 1e-9) {
        s.problem(QStringLiteral(": the target number must be one of the marks on the line"));
        return;
    }
    s.fields.line_start = a;
    s.fields.line_end = b;
    s.fields.line_step = d;
    // Labelling every mark is the fallback for a missing or unknown value, which is not reported.
    s.fields.line_labels = get(q, "labels") == Json("ends") ? QStringLiteral("ends") : QStringLiteral("all");
    // The target is recorded as the document wrote it and not as the converted double, so a whole
    // number stays one.
    s.record["value"] = target;
}

void count_objects(TypeStep& s)
{
    const Json& object = get(s.question, "object");
    // The objects come either from a named built-in picture or from the question's own image. An
    // absent or empty name is no problem by itself; having neither is.
    const bool named = truthy(object);
    if (named && (!object.is_string() || !COUNT_OBJECTS.contains(json::to_qstring(object))))
        s.problem(QStringLiteral(": unknown picture '%1'").arg(format::shown_value(object)));
    auto count = whole_in_range(get(s.question, "count"), 1, 30);
    if (!count) {
        s.problem(QStringLiteral(": the number of objects must be 1 to 30"));
        // Gives the lines below something to read; 0 lies outside the permitted range.
        count = 0;
    }
    if (!named && !s.fields.image) s.problem(QStringLiteral(": choose a picture to count"));
    s.fields.count_object = named ? text_form(object) : QString();
    // With the question's own image the count is left at 0 in the fields and goes into the record
    // alone.
    s.fields.count_n = named ? *count : 0;
    s.record["value"] = *count;
}

// Whether text holds more than `most` words, found without splitting it.
bool more_words_than(const QString& text, int most)
{
    int words = 0;
    bool in_word = false;
    for (char32_t c : unicode::code_points(text)) {
        const bool space = unicode::is_space(c);
        // A word is counted at its first character, where white space or the start of the text
        // comes before it, and the scan stops at the first word too many. "a  bc" counts 2,
        // whatever the number of spaces between.
        if (!space && !in_word && ++words > most) return true;
        in_word = !space;
    }
    return false;
}

void make_sentence(TypeStep& s)
{
    const QString sentence = unicode::strip(text_form(get(s.question, "sentence")));
    // The limit is tested before the split, so an overlong sentence builds no list of words and no
    // tiles.
    if (more_words_than(sentence, MAX_QUESTION_ENTRIES)) {
        s.problem(QStringLiteral(": the sentence may have at most %1 words").arg(MAX_QUESTION_ENTRIES));
        return;
    }
    const QStringList words = unicode::split_space(sentence);
    if (words.size() < 2) s.problem(QStringLiteral(": the sentence needs at least 2 words"));
    // The tiles are stored in the order of the sentence and numbered from 1: "The cat sat" gives
    // w1 The, w2 cat and w3 sat. A repeated word gets a tile of its own, with its own id.
    for (qsizetype i = 0; i < words.size(); ++i)
        s.fields.tiles.push_back(Choice{QStringLiteral("w%1").arg(i + 1), words[i], std::nullopt});
    // The sentence itself comes first among the right answers; "accepted" can only add others to
    // it, and blank entries are dropped.
    Json sentences = Json::array({json::from_qstring(sentence)});
    const Json& accepted = get(s.answer(), "accepted");
    if (accepted.is_array()) {
        for (const Json& entry : accepted) {
            const QString alternative = unicode::strip(text_form(entry));
            if (!alternative.isEmpty()) sentences.push_back(json::from_qstring(alternative));
        }
    }
    s.record["sentences"] = sentences;
}

void spell_word(TypeStep& s)
{
    const QString word = unicode::strip(text_form(get(s.question, "word")));
    QString extra = text_form(get(s.question, "extra_letters"));
    // Spaces merely separate the extra letters, so "x y" and "xy" give the same tiles.
    extra.remove(QLatin1Char(' '));
    const std::u32string letters = unicode::code_points(word);
    if (letters.size() < 2 || word.contains(QLatin1Char(' ')))
        s.problem(QStringLiteral(": the word needs at least 2 letters (one word)"));
    // One tile per letter as a child holds it: a syllable of an Indian script
    // is one tile, never a lone vowel sign or virama.
    const QStringList tiles = unicode::spelling_letters(word);
    const QStringList extra_tiles = unicode::spelling_letters(extra);
    // The word and the extras share one limit, tested before a tile is added.
    if (tiles.size() + extra_tiles.size() > MAX_QUESTION_ENTRIES) {
        s.problem(QStringLiteral(": the word and its extra letters may make at most %1 tiles").arg(MAX_QUESTION_ENTRIES));
        return;
    }
    int position = 0;
    // The word's tiles come first and the numbering runs on into the extras, so word_length marks
    // where they part: "cat" with "xy" gives t1 to t5 and a length of 3. Changing this order would
    // break that meaning.
    for (const QString& tile : tiles + extra_tiles)
        s.fields.tiles.push_back(Choice{QStringLiteral("t%1").arg(++position), tile, std::nullopt});
    s.fields.word_length = static_cast<int>(tiles.size());
    s.record["word"] = json::from_qstring(word);
}

using Rules = void (*)(TypeStep&);

// The keys have to agree with QUESTION_TYPES. parse_question tests a type against that list first,
// so a type added there but not here gets past that check and ends in the exception of
// apply_type_rules.
const QHash<QString, Rules>& rules_by_type()
{
    // Built once, on the first call; the language makes that safe when several threads call at the
    // same time.
    static const QHash<QString, Rules> table = {
        {QStringLiteral("mcq"), mcq},
        {QStringLiteral("true_false"), true_false},
        {QStringLiteral("fill_blank"), fill_blank},
        {QStringLiteral("multi_blank"), multi_blank},
        {QStringLiteral("numeric"), numeric},
        {QStringLiteral("arithmetic"), arithmetic},
        {QStringLiteral("match"), match},
        {QStringLiteral("ordering"), ordering},
        {QStringLiteral("picture_choice"), picture_choice},
        {QStringLiteral("odd_one_out"), odd_one_out},
        {QStringLiteral("sort_groups"), sort_groups},
        {QStringLiteral("tap_picture"), tap_picture},
        {QStringLiteral("label_picture"), label_picture},
        {QStringLiteral("clock"), clock},
        {QStringLiteral("number_line"), number_line},
        {QStringLiteral("count_objects"), count_objects},
        {QStringLiteral("make_sentence"), make_sentence},
        {QStringLiteral("spell_word"), spell_word},
        {QStringLiteral("short_answer"), short_answer},
    };
    return table;
}

}  // namespace

void apply_type_rules(TypeStep& step)
{
    const auto it = rules_by_type().constFind(step.fields.type);
    // Unlike the problems found by the rules, this stops the reading of the whole document.
    if (it == rules_by_type().constEnd()) throw ValueError(QStringLiteral("Unknown question type '%1'").arg(step.fields.type));
    (*it)(step);
}

}  // namespace ilvor::paper::detail

namespace ilvor::paper {

// Gives code outside this source the same reading of points as the rubric check, so the two cannot
// drift apart. The "detail::" is needed: without it the name would find this function itself and
// recurse without end.
double key_point_value(const Json& points)
{
    return detail::key_point_value(points);
}

}  // namespace ilvor::paper
