#include "core/base/json.h"

#include "core/base/errors.h"

#include "core/base/outside_file.h"

#include <QStringDecoder>

#include <vector>

namespace ilvor::json {

namespace {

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
                throw ValueError(QStringLiteral("The text nests lists or objects too deeply"));
            entries.push_back(1);
        } else if (c == ']' || c == '}') {
            if (!entries.empty()) entries.pop_back();
        } else if (c == ',' && !entries.empty()) {
            if (++entries.back() > MAX_ENTRIES || ++total > MAX_TOTAL_ENTRIES)
                throw ValueError(QStringLiteral("The text holds more entries than a document may have"));
        }
    }
}

}  // namespace

Json parse(const QByteArray& utf8)
{
    if (utf8.startsWith("\xEF\xBB\xBF"))
        throw ValueError(QStringLiteral("The text begins with a byte-order mark"));
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString decoded = decoder.decode(utf8);
    if (decoder.hasError())
        throw ValueError(QStringLiteral("The file is not valid UTF-8 text"));
    (void)decoded;
    check_shape(utf8);
    try {
        return Json::parse(utf8.constData(), utf8.constData() + utf8.size());
    } catch (const nlohmann::json::exception& e) {
        throw ValueError(QString::fromUtf8(e.what()));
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
