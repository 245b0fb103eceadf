/*
 * Turns JSON bytes into values, refusing bad input in the program's own error types, and offers
 * lenient checks and conversions on the result. A file's bytes go through the same gate as text in
 * memory: byte-order mark, encoding and nesting are checked before the parser runs. Trouble with
 * the file itself is a FileError, trouble with its content a ValueError. Booleans pass as numbers
 * in some checks and not in others, so the choice of check matters.
 */
#include "core/json.h"

#include "core/errors.h"

#include <QFile>
#include <QStringDecoder>

#include <algorithm>

namespace ilvor::json {

namespace {

// The deepest nesting of lists and objects in the text, counted outside
// strings. The text is valid UTF-8, so no byte of a longer character can pass
// for a bracket or a quote.
int nesting_depth(const QByteArray& utf8)
{
    int depth = 0, deepest = 0;
    bool in_string = false;
    for (qsizetype i = 0; i < utf8.size(); ++i) {
        const char c = utf8[i];
        if (in_string) {
            // Skips the escaped character, so an escaped quote does not end the string: ["\"["]
            // has depth 1, but would count 2 without this.
            if (c == '\\') ++i;
            else if (c == '"') in_string = false;
        } else if (c == '"') {
            in_string = true;
        } else if (c == '[' || c == '{') {
            // Siblings do not add up: [[],{}] gives 2.
            deepest = std::max(deepest, ++depth);
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return deepest;
}

}  // namespace

Json parse(const QByteArray& utf8)
{
    // The parser would silently skip these three bytes, so they are refused here.
    if (utf8.startsWith("\xEF\xBB\xBF"))
        throw ValueError(QStringLiteral("The text begins with a byte-order mark"));
    // Stateless makes a character cut off at the end an error instead of input awaiting more
    // bytes.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString decoded = decoder.decode(utf8);
    if (decoder.hasError())
        throw ValueError(QStringLiteral("The file is not valid UTF-8 text"));
    (void)decoded;
    // A depth of exactly MAX_DEPTH still passes.
    if (nesting_depth(utf8) > MAX_DEPTH)
        throw ValueError(QStringLiteral("The text nests lists or objects too deeply"));
    try {
        return Json::parse(utf8.constData(), utf8.constData() + utf8.size());
    } catch (const nlohmann::json::exception& e) {
        throw ValueError(QString::fromUtf8(e.what()));
    }
}

Json parse_file(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw FileError(QStringLiteral("%1: %2").arg(file.errorString(), path));
    const QByteArray bytes = file.readAll();
    // readAll() reports no failure itself; without this check a partly read file would be parsed
    // as if whole.
    if (file.error() != QFileDevice::NoError)
        throw FileError(QStringLiteral("%1: %2").arg(file.errorString(), path));
    return parse(bytes);
}

bool is_text(const Json& v) { return v.is_string(); }

bool is_number(const Json& v) { return v.is_number() || v.is_boolean(); }

// Goes by the stored type, not the value: 2 passes, 2.0 does not.
bool is_whole(const Json& v) { return v.is_number_integer() || v.is_boolean(); }

bool is_real_number(const Json& v) { return v.is_number(); }

// Containers and texts count by emptiness alone, so "0" and [0] are true.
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

// Accepts exactly what is_number() accepts; whole numbers beyond 2^53 may be rounded.
double number_value(const Json& v)
{
    if (v.is_boolean()) return v.get<bool>() ? 1.0 : 0.0;
    if (v.is_number()) return v.get<double>();
    throw TypeError(QStringLiteral("not a number"));
}

// A missing key, a stored null and a non-object all look alike to the caller. A found member is a
// reference into v and must not outlive it.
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
