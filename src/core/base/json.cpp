#include "core/base/json.h"

#include "core/base/errors.h"

#include "core/base/outside_file.h"

#include <QByteArrayView>
#include <QLocale>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace ilvor::json {

namespace {

QString counted(qint64 n) { return QLocale(QLocale::English).toString(n); }

// Where byte `at` (from 0) of the text lies, as an editor shows it: "line 3,
// column 14", the column counted in characters.
QString place_of(const QByteArray& utf8, qsizetype at)
{
    at = std::clamp<qsizetype>(at, 0, utf8.size());
    const QByteArrayView before(utf8.constData(), at);
    const qsizetype line_start = before.lastIndexOf('\n') + 1;
    qint64 column = 1;
    for (qsizetype i = line_start; i < at; ++i)
        if ((uchar(utf8[i]) & 0xC0) != 0x80) ++column;
    return QStringLiteral("line %1, column %2").arg(counted(before.count('\n') + 1), counted(column));
}

// The place (from 0) of the first byte that does not begin or continue a
// character of UTF-8 as RFC 3629 writes it (no overlong forms, no surrogates,
// nothing past U+10FFFF), or none.
std::optional<qsizetype> first_invalid_utf8(const QByteArray& utf8)
{
    const auto* bytes = reinterpret_cast<const uchar*>(utf8.constData());
    const qsizetype size = utf8.size();
    for (qsizetype i = 0; i < size;) {
        const uchar lead = bytes[i];
        int more = 0;
        uchar low = 0x80, high = 0xBF;  // the bounds of the byte after the lead
        if (lead < 0x80) more = 0;
        else if (lead >= 0xC2 && lead <= 0xDF) more = 1;
        else if (lead == 0xE0) more = 2, low = 0xA0;
        else if (lead == 0xED) more = 2, high = 0x9F;
        else if (lead >= 0xE1 && lead <= 0xEF) more = 2;
        else if (lead == 0xF0) more = 3, low = 0x90;
        else if (lead == 0xF4) more = 3, high = 0x8F;
        else if (lead >= 0xF1 && lead <= 0xF3) more = 3;
        else return i;
        for (int k = 1; k <= more; ++k) {
            if (i + k >= size) return i;
            const uchar next = bytes[i + k];
            if (k == 1 ? (next < low || next > high) : (next & 0xC0) != 0x80) return i;
        }
        i += 1 + more;
    }
    return std::nullopt;
}

// Refuses text whose lists and objects nest deeper than MAX_DEPTH or hold
// more entries than the limits, counted outside strings in one pass before the
// parser builds anything. An entry is counted at the comma that ends it (text
// that is not JSON is left for the parser to refuse). The text is valid UTF-8,
// so no byte of a longer character can pass for a bracket, comma or quote.
void check_shape(const QByteArray& utf8)
{
    std::vector<qsizetype> entries;  // of each open list or object, innermost last
    qsizetype total = 0;
    bool in_string = false;
    for (qsizetype i = 0; i < utf8.size(); ++i) {
        const char c = utf8[i];
        if (in_string) {
            if (c == '\\') ++i;
            else if (c == '"') in_string = false;
        } else if (c == '"') {
            in_string = true;
        } else if (c == '[' || c == '{') {
            if (entries.size() >= std::size_t(MAX_DEPTH))
                throw ParseError(QStringLiteral("nests lists or objects more than %1 deep (at %2)")
                                     .arg(counted(MAX_DEPTH), place_of(utf8, i)));
            entries.push_back(1);
        } else if (c == ']' || c == '}') {
            if (!entries.empty()) entries.pop_back();
        } else if (c == ',' && !entries.empty()) {
            if (++entries.back() > MAX_ENTRIES)
                throw ParseError(QStringLiteral("holds more than %1 entries in one list or object (at %2)")
                                     .arg(counted(MAX_ENTRIES), place_of(utf8, i)));
            if (++total > MAX_TOTAL_ENTRIES)
                throw ParseError(QStringLiteral("holds more than %1 entries in all (at %2)")
                                     .arg(counted(MAX_TOTAL_ENTRIES), place_of(utf8, i)));
        }
    }
}

// What the parser found wrong, in its words without its own place and
// without the text it read last (which may be a whole long string):
// "unexpected '}'; expected string literal".
QString mistake_of(const nlohmann::json::parse_error& error)
{
    std::string words = error.what();
    const std::size_t dash = words.find(" - ");
    if (dash != std::string::npos) words.erase(0, dash + 3);
    const std::size_t last_read = words.find("; last read: ");
    if (last_read != std::string::npos) {
        const std::size_t expected = words.rfind("; expected ");
        words = words.substr(0, last_read) + (expected > last_read && expected != std::string::npos ? words.substr(expected) : "");
    }
    QString text = QString::fromUtf8(words).replace(QStringLiteral("end of input"), QStringLiteral("end of the text"));
    constexpr qsizetype MOST = 160;  // a box's few lines
    if (text.size() > MOST) text = text.left(MOST) + QChar(0x2026);
    return text;
}

bool is_blank_json(const QByteArray& utf8)
{
    return std::all_of(utf8.begin(), utf8.end(), [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; });
}

}  // namespace

Json parse(const QByteArray& utf8)
{
    if (is_blank_json(utf8)) throw ParseError(QStringLiteral("is empty"));
    if (utf8.startsWith("\xEF\xBB\xBF")) throw ParseError(QStringLiteral("begins with a byte-order mark"));
    if (const std::optional<qsizetype> bad = first_invalid_utf8(utf8))
        throw ParseError(QStringLiteral("is not UTF-8 (byte %1, at %2)").arg(counted(*bad + 1), place_of(utf8, *bad)));
    check_shape(utf8);
    try {
        return Json::parse(utf8.constData(), utf8.constData() + utf8.size());
    } catch (const nlohmann::json::parse_error& error) {
        // The byte the parser stopped at, from 1 (one past the end when the text ended early).
        throw ParseError(QStringLiteral("has a mistake at %1: %2")
                             .arg(place_of(utf8, qsizetype(error.byte) - 1), mistake_of(error)));
    } catch (const nlohmann::json::exception& error) {
        throw ParseError(QStringLiteral("cannot be read: ") + QString::fromUtf8(error.what()));
    }
}

QByteArray read_file(const QString& path)
{
    return outside_file::read(path, {MAX_FILE_BYTES, "a paper"});
}

Json parse_file(const QString& path) { return parse(read_file(path)); }

bool is_text(const Json& v) { return v.is_string(); }

bool is_number(const Json& v) { return v.is_number() || v.is_boolean(); }

bool is_whole(const Json& v) { return v.is_number_integer() || v.is_boolean(); }

bool is_real_number(const Json& v) { return v.is_number(); }

bool truthy(const Json& v)
{
    switch (v.type()) {
    case Json::value_t::null: return false;
    case Json::value_t::boolean: return v.get<bool>();
    case Json::value_t::number_integer: return v.get<long long>() != 0;
    case Json::value_t::number_unsigned: return v.get<unsigned long long>() != 0;
    case Json::value_t::number_float: return v.get<double>() != 0.0;
    case Json::value_t::string: return !v.get_ref<const std::string&>().empty();
    case Json::value_t::array:
    case Json::value_t::object: return !v.empty();
    default: return true;
    }
}

double number_value(const Json& v)
{
    if (v.is_boolean()) return v.get<bool>() ? 1.0 : 0.0;
    if (v.is_number()) return v.get<double>();
    throw TypeError(QStringLiteral("not a number"));
}

const Json& get(const Json& v, const char* key)
{
    static const Json null_value;
    if (!v.is_object()) return null_value;
    auto it = v.find(key);
    return it == v.end() ? null_value : *it;
}

QString to_qstring(const Json& text)
{
    if (!text.is_string()) throw TypeError(QStringLiteral("not a text"));
    return QString::fromStdString(text.get_ref<const std::string&>());
}

Json from_qstring(const QString& text)
{
    return Json(text.toStdString());
}

QByteArray dump_pretty(const Json& value)
{
    return QByteArray::fromStdString(value.dump(2));
}

QByteArray dump_compact(const Json& value)
{
    return QByteArray::fromStdString(value.dump());
}

}  // namespace ilvor::json
