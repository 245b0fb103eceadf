#include "core/base/format.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string>

namespace ilvor::format {

QString number(double value)
{
    if (std::isnan(value)) return QStringLiteral("nan");
    if (std::isinf(value)) return value > 0 ? QStringLiteral("inf") : QStringLiteral("-inf");
    if (value == 0) return QStringLiteral("0");
    // Fixed notation without a precision gives the shortest digits that read
    // back as the same double; the longest (the smallest subnormal) takes 326.
    char buf[400];
    const auto written = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed);
    return QString::fromLatin1(buf, written.ptr - buf);
}

namespace {

// At most this many marks are added up into one score or total (a paper holds
// at most a thousand questions). Marks are not negative, so each addition, and
// each mark's own reading, puts the sum off by at most half a unit in its last
// place: a thousand units in the last place bound them all.
constexpr double SUMMED_MARKS = 1000;

// The double nearest to a whole number of billionths, read from its decimal
// text so that it is the correctly rounded one.
double from_billionths(__int128 billionths)
{
    const bool negative = billionths < 0;
    unsigned __int128 rest = negative ? -static_cast<unsigned __int128>(billionths) : billionths;
    char digits[64];
    char* end = digits + sizeof digits;
    char* at = end;
    for (int place = 0; rest > 0 || place <= 9; ++place) {
        if (place == 9) *--at = '.';
        *--at = static_cast<char>('0' + static_cast<int>(rest % 10));
        rest /= 10;
    }
    if (negative) *--at = '-';
    double value = 0;
    std::from_chars(at, end, value);
    return value;
}

}  // namespace

QString mark(double value)
{
    if (const std::optional<__int128> billionths = whole_billionths(value)) {
        const double given = from_billionths(*billionths);
        if (std::abs(given - value) <= std::abs(value) * SUMMED_MARKS * std::numeric_limits<double>::epsilon())
            return number(given);
    }
    return number(value);
}

QString mark(std::optional<double> value)
{
    return value ? mark(*value) : QStringLiteral("-");
}

long long round_half_even(double value)
{
    // nearbyint follows the current rounding mode, which is to-nearest-even by default.
    return static_cast<long long>(std::nearbyint(value));
}

std::optional<__int128> whole_billionths(double value)
{
    constexpr double UNITS = 1e9;
    constexpr double LIMIT = 9e18 / UNITS;
    if (!std::isfinite(value) || std::abs(value) >= LIMIT) return std::nullopt;
    return std::llround(value * UNITS);
}

int whole_percent(double part, double whole)
{
    if (whole == 0) return 0;
    const std::optional<__int128> exact_part = whole_billionths(part);
    const std::optional<__int128> exact_whole = whole_billionths(whole);
    if (exact_part && exact_whole && *exact_whole != 0) {
        __int128 numerator = 100 * *exact_part;
        __int128 denominator = *exact_whole;
        if (denominator < 0) {
            numerator = -numerator;
            denominator = -denominator;
        }
        // Floor division, then the remainder decides: above half up, at half to even.
        __int128 quotient = numerator / denominator;
        __int128 remainder = numerator % denominator;
        if (remainder < 0) {
            quotient -= 1;
            remainder += denominator;
        }
        if (2 * remainder > denominator || (2 * remainder == denominator && quotient % 2 != 0)) quotient += 1;
        return static_cast<int>(quotient);
    }
    // 100 x part first: 23 / 40 x 100 falls just below 57.5, 100 x 23 / 40 is 57.5.
    return static_cast<int>(round_half_even(100.0 * part / whole));
}

QString float_text(double value)
{
    if (std::isnan(value)) return QStringLiteral("nan");
    if (std::isinf(value)) return value > 0 ? QStringLiteral("inf") : QStringLiteral("-inf");

    // Shortest round-trip digits in scientific form: d[.ddd]e[+-]XX
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
    std::string sci(buf, res.ptr);
    bool negative = false;
    if (!sci.empty() && sci[0] == '-') {
        negative = true;
        sci.erase(0, 1);
    }
    const auto epos = sci.find('e');
    std::string mantissa = sci.substr(0, epos);
    const int exponent = std::stoi(sci.substr(epos + 1));
    std::string digits;
    for (char c : mantissa)
        if (c != '.') digits += c;

    std::string out;
    if (exponent < -4 || exponent >= 16) {
        out = digits.substr(0, 1);
        if (digits.size() > 1) out.append(".").append(digits, 1);
        char ebuf[16];
        auto eres = std::to_chars(ebuf, ebuf + sizeof ebuf, std::abs(exponent));
        std::string etext(ebuf, eres.ptr);
        if (etext.size() < 2) etext.insert(0, 1, '0');
        out.append(exponent < 0 ? "e-" : "e+").append(etext);
    } else if (exponent < 0) {
        out.append("0.").append(static_cast<size_t>(-exponent - 1), '0').append(digits);
    } else {
        const size_t int_len = static_cast<size_t>(exponent) + 1;
        if (digits.size() <= int_len) {
            out = digits + std::string(int_len - digits.size(), '0') + ".0";
        } else {
            out = digits.substr(0, int_len) + "." + digits.substr(int_len);
        }
    }
    if (negative) out = "-" + out;
    return QString::fromStdString(out);
}

namespace {

using Json = nlohmann::ordered_json;

// A number with a fraction in the text form: plain decimals, and a point on a
// whole one, so that it reads back as a number with a fraction.
QString fraction_text(double value)
{
    if (!std::isfinite(value)) return float_text(value);
    if (value == 0) return std::signbit(value) ? QStringLiteral("-0.0") : QStringLiteral("0.0");
    const QString digits = number(value);
    return digits.contains(u'.') ? digits : digits + QStringLiteral(".0");
}

// A list or an object as compact JSON, its numbers as a person reads them.
void write_shown_json(const Json& value, QString& out)
{
    switch (value.type()) {
    case Json::value_t::number_float: out += number(value.get<double>()); break;
    case Json::value_t::array: {
        out += u'[';
        for (std::size_t i = 0; i < value.size(); ++i) {
            if (i > 0) out += u',';
            write_shown_json(value[i], out);
        }
        out += u']';
        break;
    }
    case Json::value_t::object: {
        out += u'{';
        bool first = true;
        for (const auto& [key, member] : value.items()) {
            if (!first) out += u',';
            first = false;
            out += QString::fromStdString(Json(key).dump()) + u':';
            write_shown_json(member, out);
        }
        out += u'}';
        break;
    }
    default: out += QString::fromStdString(value.dump());
    }
}

}  // namespace

QString value_text(const Json& value)
{
    switch (value.type()) {
    case Json::value_t::string:
        return QString::fromStdString(value.get_ref<const std::string&>());
    case Json::value_t::number_integer:
        return QString::number(value.get<long long>());
    case Json::value_t::number_unsigned:
        return QString::number(value.get<unsigned long long>());
    case Json::value_t::number_float:
        return fraction_text(value.get<double>());
    case Json::value_t::boolean:
        return value.get<bool>() ? QStringLiteral("True") : QStringLiteral("False");
    case Json::value_t::null:
        return QStringLiteral("None");
    default:
        return QString::fromStdString(value.dump());
    }
}

QString shown_value(const Json& value)
{
    switch (value.type()) {
    case Json::value_t::number_float:
        return number(value.get<double>());
    case Json::value_t::null:
        return QString();
    case Json::value_t::array:
    case Json::value_t::object: {
        QString out;
        write_shown_json(value, out);
        return out;
    }
    default:
        return value_text(value);
    }
}

double round_decimals(double v, int places)
{
    if (!std::isfinite(v)) return v;
    // Fixed notation rounds the exact binary value; reading it back gives the
    // double nearest to the rounded decimal.
    char buf[400];
    const auto written = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, places);
    double result = v;
    std::from_chars(buf, written.ptr, result);
    return result;
}

QString letter_label(std::size_t index, const QString& alphabet)
{
    const auto count = static_cast<std::size_t>(alphabet.size());
    QString out;
    for (std::size_t n = index + 1; n > 0; n = (n - 1) / count)
        out.prepend(alphabet.at(static_cast<qsizetype>((n - 1) % count)));
    return out;
}

namespace {

// The bidirectional marks, embeddings, overrides and isolates.
bool turns_direction(char16_t c)
{
    return c == u'\u061C' || c == u'\u200E' || c == u'\u200F' || (c >= u'\u202A' && c <= u'\u202E')
           || (c >= u'\u2066' && c <= u'\u2069');
}

}  // namespace

QString safe_file_name(const QString& name)
{
    static const QString forbidden = QStringLiteral("/\\:*?\"<>|");
    QString safe;
    safe.reserve(name.size());
    for (const QChar c : name) {
        const bool control = c.category() == QChar::Other_Control || c == QChar::LineSeparator
                             || c == QChar::ParagraphSeparator;
        safe += (control || turns_direction(c.unicode()) || forbidden.contains(c)) ? QChar(u'-') : c;
    }
    return safe;
}

}  // namespace ilvor::format
