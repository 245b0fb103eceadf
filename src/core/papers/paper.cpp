// Paper records and the small functions that show a question the same way on
// screen, on paper and when read aloud.
#include "core/papers/paper.h"

#include "core/base/errors.h"
#include "core/base/format.h"
#include "core/base/prng.h"

#include <QChar>
#include <QDir>
#include <unicode/locid.h>
#include <unicode/stringoptions.h>
#include <unicode/unistr.h>

namespace ilvor::paper {

namespace {

// Letters of scripts without case, such as Devanagari, fall in another category and count as not
// cased, just like digits, spaces and marks. title_case relies on this to decide where a new
// capital starts.
bool is_cased(char32_t c)
{
    const auto cat = QChar::category(c);
    return cat == QChar::Letter_Uppercase || cat == QChar::Letter_Lowercase || cat == QChar::Letter_Titlecase;
}

// The full title-case or lower-case mapping of one letter, which may be two
// letters ('ß' -> "Ss", 'İ' -> "i̇").
QString full_case(char32_t c, bool title)
{
    icu::UnicodeString u(static_cast<UChar32>(c));
    // The root locale keeps the result the same whatever language the computer is set to; Turkish
    // rules, for one, would map 'i' differently. The two flags make ICU title the character it is
    // given without looking for a better starting letter or lowering what follows.
    if (title) u.toTitle(nullptr, icu::Locale::getRoot(), U_TITLECASE_NO_LOWERCASE | U_TITLECASE_NO_BREAK_ADJUSTMENT);
    else u.toLower(icu::Locale::getRoot());
    // The constructor copies the UTF-16 units, which it must, because the buffer belongs to the
    // local u and dies with it.
    return QString(reinterpret_cast<const QChar*>(u.getBuffer()), u.length());
}

// Each cased letter after a non-cased character goes to title case, every
// other cased letter to lower case ("3rd-grade" -> "3Rd-Grade").
QString title_case(const QString& text)
{
    QString out;
    bool previous_cased = false;
    // Walking code points instead of QChars keeps a letter stored as a surrogate pair in one
    // piece, so its category can be looked up.
    for (char32_t c : text.toUcs4()) {
        if (is_cased(c)) {
            // The flag holds the state from the character before, so an apostrophe also starts a
            // new capital: "don't" becomes "Don'T".
            out += full_case(c, !previous_cased);
            previous_cased = true;
        } else {
            out += QString::fromUcs4(&c, 1);
            previous_cased = false;
        }
    }
    return out;
}

// The reference points into question, so it is good only as long as that question lives.
const std::vector<Choice>& named_list(const Question& question, const QString& attr)
{
    if (attr == QLatin1String("items")) return question.items;
    if (attr == QLatin1String("tiles")) return question.tiles;
    throw ValueError(QStringLiteral("display order needs 'items' or 'tiles', not '%1'").arg(attr));
}

// The loop runs over a's length and indexes b with it, so b must be at least as long;
// display_order passes a shuffled copy of the same list. Only ids are compared, not texts or
// pictures.
bool same_ids(const std::vector<Choice>& a, const std::vector<Choice>& b)
{
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i].id != b[i].id) return false;
    return true;
}

[[noreturn]] void too_large()
{
    throw ValueError(QStringLiteral("the numbers are too large"));
}

// The builtin reports an overflow instead of running into undefined signed arithmetic, so a sum
// out of range ends as a ValueError and never as a wrapped number.
long long add(long long x, long long y)
{
    long long r;
    if (__builtin_add_overflow(x, y, &r)) too_large();
    return r;
}

long long subtract(long long x, long long y)
{
    long long r;
    if (__builtin_sub_overflow(x, y, &r)) too_large();
    return r;
}

long long multiply(long long x, long long y)
{
    long long r;
    if (__builtin_mul_overflow(x, y, &r)) too_large();
    return r;
}

// The exact quotient of dividend by divisor, or none when the divisor is 0 or
// leaves a remainder.
std::optional<long long> exact_quotient(long long dividend, long long divisor)
{
    // The order of these tests matters: a remainder by 0 is undefined, and LLONG_MIN % -1
    // overflows just as the division does, so both divisors must be dealt with before the % below.
    if (divisor == 0) return std::nullopt;
    if (divisor == -1) return subtract(0, dividend);  // LLONG_MIN / -1 does not fit
    if (dividend % divisor != 0) return std::nullopt;
    return dividend / divisor;
}

long long given(std::optional<long long> value, const char* name)
{
    if (!value) throw TypeError(QStringLiteral("the sum's '%1' must be a whole number").arg(QLatin1String(name)));
    return *value;
}

QString sum_number(std::optional<long long> value, const QString& box)
{
    return value ? QString::number(*value) : box;
}

}  // namespace

const QString& NameTable::at(const QString& code) const
{
    if (const QString* name = find(code)) return *name;
    throw KeyError(code);
}

QString subject_name(const QString& code)
{
    // Known codes must be looked up first, since title_case alone would turn "evs" into "Evs"
    // rather than "EVS".
    if (const QString* name = SUBJECTS.find(code)) return *name;
    return title_case(code);
}

QString subject_or_code(const QString& code)
{
    const QString* name = SUBJECTS.find(code);
    return name ? *name : code;
}

std::vector<Question> Paper::questions() const
{
    std::vector<Question> out;
    for (const auto& section : sections) out.insert(out.end(), section.questions.begin(), section.questions.end());
    return out;
}

// The reference points into this paper's sections and must not outlive them.
const Question& Paper::question(const QString& qid) const
{
    for (const auto& section : sections)
        for (const auto& q : section.questions)
            if (q.id == qid) return q;
    throw KeyError(qid);
}

std::optional<QString> Paper::asset_path(const std::optional<QString>& rel) const
{
    if (!rel || rel->isEmpty() || !base_dir) return std::nullopt;
    return QDir(*base_dir).filePath(*rel);
}

const Json& AnswerKey::at(const QString& qid) const
{
    const auto it = answers.find(qid.toStdString());
    if (it == answers.end()) throw KeyError(qid);
    return *it;
}

bool AnswerKey::contains(const QString& qid) const
{
    return answers.contains(qid.toStdString());
}

std::vector<Choice> display_order(const Question& question, const QString& attr)
{
    const std::vector<Choice>& stored = named_list(question, attr);
    std::vector<Choice> order = stored;
    // A generator of its own, seeded from the whole id, so that nothing else that
    // draws random numbers can change the order.
    prng::Prng generator(question.id);
    // Each attempt shuffles the previous result further with the same generator, so the outcome
    // still depends only on the id and the list. Lists of none or one return after the first
    // attempt. If every attempt gives the stored id order, as when all ids are equal, the last one
    // is returned.
    for (int attempt = 0; attempt < 20; ++attempt) {
        generator.shuffle(order);
        if (order.size() < 2 || !same_ids(order, stored)) return order;
    }
    return order;
}

// The value passed for the missing number is ignored; the other two are required and come back
// unchanged beside the computed one.
SumParts arithmetic_parts(std::optional<long long> a, const QString& op, std::optional<long long> b,
                          std::optional<long long> result, const QString& missing)
{
    const QString no_whole = QStringLiteral("no whole-number answer");
    if (missing != QLatin1String("a") && missing != QLatin1String("b") && missing != QLatin1String("result"))
        throw ValueError(QStringLiteral("missing must be 'a', 'b' or 'result'"));
    // With unknown codes refused here, the code after the "+", "-" and "x" tests in each branch
    // below can only mean "/".
    if (!ARITHMETIC_OPS.contains(op)) throw ValueError(QStringLiteral("unknown operation '%1'").arg(op));

    if (missing == QLatin1String("result")) {
        const long long x = given(a, "a"), y = given(b, "b");
        if (op == QLatin1String("+")) return {x, y, add(x, y)};
        if (op == QLatin1String("-")) return {x, y, subtract(x, y)};
        if (op == QLatin1String("x")) return {x, y, multiply(x, y)};
        // 12 ÷ 4 gives 3, while 13 ÷ 4 and any division by 0 give none and are refused.
        const auto q = exact_quotient(x, y);
        if (!q) throw ValueError(QStringLiteral("division must come out exactly"));
        return {x, y, *q};
    }
    if (missing == QLatin1String("a")) {
        const long long y = given(b, "b"), r = given(result, "result");
        if (op == QLatin1String("+")) return {subtract(r, y), y, r};
        // For a - 4 = 3 this adds back: 3 + 4 = 7.
        if (op == QLatin1String("-")) return {add(r, y), y, r};
        if (op == QLatin1String("x")) {
            // a x 4 = 12 gives 3 and a x 4 = 13 has no answer. A factor of 0 is refused even for a
            // result of 0, where every number would fit.
            const auto q = exact_quotient(r, y);
            if (!q) throw ValueError(no_whole);
            return {*q, y, r};
        }
        // a ÷ b = r: a sum with divisor 0 has no answer at all.
        if (y == 0) throw ValueError(no_whole);
        return {multiply(r, y), y, r};
    }
    {
        const long long x = given(a, "a"), r = given(result, "result");
        if (op == QLatin1String("+")) return {x, subtract(r, x), r};
        // The subtrahend is a minus the result, not the reverse: 9 - b = 4 gives 5.
        if (op == QLatin1String("-")) return {x, subtract(x, r), r};
        if (op == QLatin1String("x")) {
            const auto q = exact_quotient(r, x);
            if (!q) throw ValueError(no_whole);
            return {x, *q, r};
        }
        // a ÷ b = r: the divisor found must not be 0 (0 ÷ ☐ = 5 has no answer).
        const auto q = exact_quotient(x, r);
        // 12 ÷ b = 3 gives 4. A result of 0 yields no quotient, so 0 ÷ b = 0, which any divisor
        // would solve, is refused too.
        if (!q || *q == 0) throw ValueError(no_whole);
        return {x, *q, r};
    }
}

QString arithmetic_text(const Question& question, const QString& box)
{
    // A sum 7 + b = 12 without its b reads "7 + ☐ = 12". An operation the table lacks is shown as
    // its raw code.
    const QString* sign = ARITHMETIC_OPS.find(question.sum_op);
    return sum_number(question.sum_a, box) + QLatin1Char(' ') + (sign ? *sign : question.sum_op) +
           QLatin1Char(' ') + sum_number(question.sum_b, box) + QStringLiteral(" = ") +
           sum_number(question.sum_result, box);
}

QStringList question_images(const Json& raw_question)
{
    // A picture used several times is listed each time.
    QStringList out;
    const Json& own = json::get(raw_question, "image");
    if (json::truthy(own)) out << text_form(own);
    for (const char* key : {"options", "items"}) {
        const Json& list = json::get(raw_question, key);
        if (!list.is_array()) continue;
        for (const Json& entry : list) {
            const Json& image = json::get(entry, "image");
            if (json::truthy(image)) out << text_form(image);
        }
    }
    return out;
}

bool is_box(const Json& value)
{
    // The length is tested first because the four entries are read by index below.
    if (!value.is_array() || value.size() != 4) return false;
    for (const Json& v : value)
        if (!json::is_number(v)) return false;
    const double x = json::number_value(value[0]), y = json::number_value(value[1]);
    const double w = json::number_value(value[2]), h = json::number_value(value[3]);
    // The corner may lie on an edge, so 0 and 1 pass, but a region without width or height is
    // refused.
    return x >= 0 && x <= 1 && y >= 0 && y <= 1 && w > 0 && h > 0;
}

QString text_form(const Json& value)
{
    if (value.is_null()) return QString();
    return format::value_text(value);
}

}  // namespace ilvor::paper
