// Lenient reading of typed answers: normalised texts, numbers, clock times.
#include "core/marking/grading.h"
#include "core/base/unicode.h"

#include <QRegularExpression>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>

namespace ilvor::grading {

const std::vector<std::pair<QString, int>> NUMBER_WORDS = {
    {QStringLiteral("zero"), 0},       {QStringLiteral("one"), 1},       {QStringLiteral("two"), 2},
    {QStringLiteral("three"), 3},      {QStringLiteral("four"), 4},      {QStringLiteral("five"), 5},
    {QStringLiteral("six"), 6},        {QStringLiteral("seven"), 7},     {QStringLiteral("eight"), 8},
    {QStringLiteral("nine"), 9},       {QStringLiteral("ten"), 10},      {QStringLiteral("eleven"), 11},
    {QStringLiteral("twelve"), 12},    {QStringLiteral("thirteen"), 13}, {QStringLiteral("fourteen"), 14},
    {QStringLiteral("fifteen"), 15},   {QStringLiteral("sixteen"), 16},  {QStringLiteral("seventeen"), 17},
    {QStringLiteral("eighteen"), 18},  {QStringLiteral("nineteen"), 19}, {QStringLiteral("twenty"), 20},
};

namespace {

// Punctuation that is stripped from both ends of a typed answer, with the blank
// and U+FEFF (a byte order mark pasted along with the answer: Qt's normalisation
// drops it at the very start, so it goes at both ends, wherever it stands there).
// The Devanagari danda and double danda end a sentence as the full stop does.
bool is_end_punctuation(char32_t c)
{
    switch (c) {
    case U' ': case U'.': case U',': case U'!': case U'?':
    case U';': case U':': case U'\'': case U'"': case U'\uFEFF':
    case U'\u0964': case U'\u0965':
        return true;
    default:
        return false;
    }
}

// Reads a run of decimal digits (any script) in which single underscores may stand
// between two digits; appends the ASCII digits to out. False when no digit starts
// at pos or an underscore is misplaced.
bool read_digits(const std::u32string& s, std::size_t& pos, std::string& out)
{
    if (pos >= s.size() || unicode::digit_value(s[pos]) < 0) return false;
    while (pos < s.size()) {
        const int d = unicode::digit_value(s[pos]);
        if (d >= 0) {
            out += static_cast<char>('0' + d);
            ++pos;
        } else if (s[pos] == U'_' && pos + 1 < s.size() && unicode::digit_value(s[pos + 1]) >= 0) {
            ++pos;
        } else {
            break;
        }
    }
    return true;
}

bool read_sign(const std::u32string& s, std::size_t& pos)
{
    if (pos < s.size() && (s[pos] == U'+' || s[pos] == U'-')) return s[pos++] == U'-';
    return false;
}

// A finite number in the usual decimal notation: sign, digits with an optional
// point and fraction (or a point and digits), optional exponent. The whole text
// must be the number; one too large for a double is none, as are "inf" and "nan".
std::optional<double> read_decimal(const std::u32string& s)
{
    std::size_t pos = 0;
    const bool negative = read_sign(s, pos);

    std::string whole, fraction, exponent;
    const bool has_whole = read_digits(s, pos, whole);
    bool has_fraction = false;
    if (pos < s.size() && s[pos] == U'.') {
        ++pos;
        has_fraction = read_digits(s, pos, fraction);
    }
    if (!has_whole && !has_fraction) return std::nullopt;
    bool exponent_negative = false;
    if (pos < s.size() && (s[pos] == U'e' || s[pos] == U'E')) {
        ++pos;
        exponent_negative = read_sign(s, pos);
        if (!read_digits(s, pos, exponent)) return std::nullopt;
    }
    if (pos != s.size()) return std::nullopt;

    std::string text = (whole.empty() ? "0" : whole) + "." + (fraction.empty() ? "0" : fraction);
    if (!exponent.empty()) text += (exponent_negative ? "e-" : "e") + exponent;
    double value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec == std::errc::result_out_of_range) {
        // Too small reads as zero, as in ordinary reading; too large is no number.
        // The decimal magnitude decides which: where the first significant digit
        // stands, moved by the exponent (capped so that it cannot overflow).
        const std::string digits = whole + fraction;
        const auto first = digits.find_first_not_of('0');
        long long magnitude = static_cast<long long>(whole.size()) - 1 - static_cast<long long>(first);
        long long shift = 0;
        for (char c : exponent) shift = std::min(shift * 10 + (c - '0'), 1'000'000'000LL);
        magnitude += exponent_negative ? -shift : shift;
        if (first != std::string::npos && magnitude > 0) return std::nullopt;
        value = 0.0;
    } else if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) {
        return std::nullopt;
    }
    return negative ? -value : value;
}

std::optional<int> digits_value(const QString& digits)
{
    int value = 0;
    for (char32_t c : unicode::code_points(digits)) {
        const int d = unicode::digit_value(c);
        if (d < 0) return std::nullopt;
        value = value * 10 + d;
    }
    return value;
}

// A typed text made comparable (see normalise_text), as code points. A number may
// open with its point (".75"); when asked, also with a decimal comma (",75").
std::u32string normalised_points(const QString& text, bool comma_opens_number)
{
    const std::u32string cps = unicode::code_points(unicode::collapse_space(unicode::nfkc(text)));
    std::size_t begin = 0, end = cps.size();
    const auto opens_number = [&](std::size_t i) {
        const bool mark = cps[i] == U'.' || (comma_opens_number && cps[i] == U',');
        return mark && i + 1 < end && unicode::digit_value(cps[i + 1]) >= 0;
    };
    while (begin < end && is_end_punctuation(cps[begin]) && !opens_number(begin)) ++begin;
    while (end > begin && is_end_punctuation(cps[end - 1])) --end;
    return cps.substr(begin, end - begin);
}

bool all_digits(const std::u32string& s)
{
    return std::all_of(s.begin(), s.end(), [](char32_t c) { return unicode::digit_value(c) >= 0; });
}

// Commas in a typed number. Where the digits are grouped in threes ("1,200",
// "12,345,678", "-1,200.5") they are thousands separators and go. One comma
// between digits with no point, no grouping and nothing else ("3,5", "0,75",
// ",5") is a decimal comma: the number box takes one as well as a point.
// "1,200" could be meant as 1.2 too; it stays 1200, as marks already given
// read it. Every other text loses its commas, as it always has ("1,2,3" is 123).
void read_commas(std::u32string& s)
{
    const auto comma = s.find(U',');
    if (comma == std::u32string::npos) return;
    const std::size_t sign = s[0] == U'+' || s[0] == U'-' ? 1 : 0;
    const std::u32string head = s.substr(sign, comma - sign), tail = s.substr(comma + 1);
    if (all_digits(head) && !tail.empty() && all_digits(tail)) {
        const bool grouped =
            !head.empty() && head.size() <= 3 && unicode::digit_value(head[0]) != 0 && tail.size() == 3;
        if (!grouped) {
            s[comma] = U'.';
            return;
        }
    }
    std::erase(s, U',');
}

}  // namespace

QString normalise_text(const QString& text)
{
    return unicode::from_code_points(normalised_points(text, false));
}

QString normalise_text(const json::Json& value)
{
    return normalise_text(paper::text_form(value));
}

std::optional<double> parse_number(const QString& text)
{
    std::u32string typed = normalised_points(text, true);
    read_commas(typed);
    const QString folded = unicode::casefold(unicode::from_code_points(typed));
    for (const auto& [word, number] : NUMBER_WORDS)
        if (folded == word) return static_cast<double>(number);
    return read_decimal(unicode::code_points(folded));
}

std::optional<double> parse_number(const json::Json& value)
{
    return parse_number(paper::text_form(value));
}

QString detail::word(const QString& w)
{
    return unicode::casefold(normalise_text(w));
}

QString detail::word(const json::Json& w)
{
    return detail::word(paper::text_form(w));
}

std::optional<ClockTime> parse_time(const QString& text)
{
    static const QRegularExpression hour_and_minute(
        QRegularExpression::anchoredPattern(QStringLiteral(R"(\s*(\d{1,2})\s*[:.\s]\s*(\d{1,2})\s*)")),
        QRegularExpression::UseUnicodePropertiesOption);
    static const QRegularExpression hour_only(
        QRegularExpression::anchoredPattern(QStringLiteral(R"(\s*(\d{1,2})\s*(?:o'?\s*clock)?\s*)")),
        QRegularExpression::UseUnicodePropertiesOption | QRegularExpression::CaseInsensitiveOption);

    // PCRE's \s still matches U+180E, which Unicode no longer counts as white space;
    // no other character of either pattern can be it, so such a text is no time.
    if (text.contains(QChar(0x180E))) return std::nullopt;

    std::optional<int> hour, minute;
    if (const auto m = hour_and_minute.match(text); m.hasMatch()) {
        hour = digits_value(m.captured(1));
        minute = digits_value(m.captured(2));
    } else if (const auto m2 = hour_only.match(text); m2.hasMatch()) {
        hour = digits_value(m2.captured(1));
        minute = 0;
    }
    if (!hour || !minute || *hour > 23 || *minute > 59) return std::nullopt;
    return ClockTime{*hour % 12, *minute};
}

std::optional<ClockTime> parse_time(const json::Json& value)
{
    return parse_time(paper::text_form(value));
}

}  // namespace ilvor::grading
