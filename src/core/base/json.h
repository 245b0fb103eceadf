#pragma once
// JSON documents: paper files, stored answers and made tests. Keeps key order,
// keeps 3 apart from 3.0, and true apart from 1.

#include "core/base/errors.h"

#include <QByteArray>
#include <QString>
#include <nlohmann/json.hpp>

namespace ilvor::json {

using Json = nlohmann::ordered_json;

// The deepest nesting of lists and objects a parsed document may have: far
// beyond any paper, answer or made test, and shallow enough that every reader
// that walks a document by recursion stays within its stack.
inline constexpr int MAX_DEPTH = 256;

// The most entries one list or object of a parsed document may hold, and the
// most entries all of them together may hold: far beyond any paper (at most a
// thousand questions), answer or made test, and small enough that a crafted
// document of a few megabytes cannot make the parser build millions of values.
inline constexpr qsizetype MAX_ENTRIES = 100'000;
inline constexpr qsizetype MAX_TOTAL_ENTRIES = 1'000'000;

// A text that is no document parse takes: what is wrong with it and where,
// as the end of a sentence whose subject the reader names ("is empty", "is
// not UTF-8 (byte 1,234)", "has a mistake at line 3, column 14: unexpected
// '}'"). Its message says it of "The text". Places count from 1: a line's
// column in characters, a byte from the text's first.
class ParseError : public ValueError {
public:
    explicit ParseError(const QString& what_is_wrong)
        : ValueError(QStringLiteral("The text ") + what_is_wrong + QLatin1Char('.')), what_is_wrong_(what_is_wrong)
    {
    }
    const QString& what_is_wrong() const noexcept { return what_is_wrong_; }

private:
    QString what_is_wrong_;
};

// Parses one JSON document from UTF-8 bytes. An empty text, bytes that are not
// valid UTF-8, a leading byte-order mark, lists and objects nested deeper than
// MAX_DEPTH or holding more entries than MAX_ENTRIES (or MAX_TOTAL_ENTRIES
// together), and text that is not exactly one JSON document are a ParseError
// saying which and where, raised before any value is built. Every document
// read from a file or the database goes through here.
Json parse(const QByteArray& utf8);
// The largest document file read: the most a paper package may hold.
inline constexpr qint64 MAX_FILE_BYTES = 50ll * 1024 * 1024;

// Reads a whole document file through the check of every outside file
// (core/base/outside_file.h): only a regular file of at most MAX_FILE_BYTES bytes is
// read, never waited on. A named pipe, a device, a folder or a larger file is
// an outside_file::Refused, one that cannot be read a FileError.
QByteArray read_file(const QString& path);
// Reads (as read_file) and parses a whole file.
Json parse_file(const QString& path);

// Document value kinds. A number or whole number also accepts true and false.
bool is_text(const Json& v);
bool is_number(const Json& v);        // any JSON number, or true/false
bool is_whole(const Json& v);         // written without fraction or exponent, or true/false
bool is_real_number(const Json& v);   // a JSON number only (not true/false)
// Truthiness as a reader of documents expects it: null, false, 0, "", [] and {} are false.
bool truthy(const Json& v);
// The numeric value of a number or true/false.
double number_value(const Json& v);

// The value of key in an object, or null when absent (or when v is no object).
const Json& get(const Json& v, const char* key);

QString to_qstring(const Json& text);   // a JSON string as QString
Json from_qstring(const QString& text);

// Two-space indent, keys in order, non-ASCII written as is.
QByteArray dump_pretty(const Json& value);
// Compact, non-ASCII as is.
QByteArray dump_compact(const Json& value);

}  // namespace ilvor::json
