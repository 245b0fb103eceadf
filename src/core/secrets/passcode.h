#pragma once
// A child's optional passcode: 4 numbers, or 3 pictures chosen in order. Stored only
// as a salted secret hash in the settings row "child_passcode:<id>", as
// "<kind>:<hash>"; a cleared passcode is the empty text.

#include <QString>
#include <array>
#include <optional>
#include <variant>
#include <vector>

namespace ilvor::storage {
class Database;
}

namespace ilvor::passcode {

inline const std::array<QString, 2> KINDS = {QStringLiteral("number"), QStringLiteral("picture")};
inline constexpr int NUMBER_LENGTH = 4;
inline constexpr int PICTURE_LENGTH = 3;
// Pictures are numbered 0 to PICTURE_COUNT - 1.
inline constexpr int PICTURE_COUNT = 9;

// A typed number code, or the picture numbers in the order they were tapped.
using Code = std::variant<QString, std::vector<int>>;

// "number", "picture", or none when the child has no passcode.
std::optional<QString> kind(const storage::Database& db, qint64 student_id);
// Whether `code` is a complete code of that kind.
bool valid(const QString& kind_, const Code& code);
// Replaces the child's passcode; an invalid code raises the ValueError
// "Choose 4 numbers, or 3 pictures." and changes nothing.
void set_passcode(storage::Database& db, qint64 student_id, const QString& kind_, const Code& code);
void clear(storage::Database& db, qint64 student_id);
// Yes when the child has no passcode or `code` is the child's code.
bool check(const storage::Database& db, qint64 student_id, const Code& code);

}  // namespace ilvor::passcode
