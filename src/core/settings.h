#pragma once
// The options a parent can change, stored as text in the settings table: yes/no
// options as "yes" or "no", whole-number options as decimal text, each with the
// value it has until it is first stored.

#include <QString>
#include <array>
#include <utility>

namespace ilvor::storage {
class Database;
}

namespace ilvor::settings {

// The yes/no options and their defaults, in order.
inline const std::array<std::pair<QString, bool>, 6> DEFAULTS = {{
    {QStringLiteral("show_answers_on_results"), true},
    {QStringLiteral("children_make_tests"), true},
    {QStringLiteral("practice_mode"), true},
    {QStringLiteral("tts_enabled"), true},
    {QStringLiteral("tts_auto"), false},
    {QStringLiteral("celebrations"), true},
}};

// The whole-number options and their defaults ("daily_goal" 0 turns the goal off).
inline const std::array<std::pair<QString, long long>, 1> INT_DEFAULTS = {{
    {QStringLiteral("daily_goal"), 10},
}};

// Marking written answers by an outside service is not built into this program.
inline constexpr bool AI_MARKING = false;

// The stored option; its default when never stored (or stored as NULL); false for a
// key without a default. Only the exact text "yes" reads as true.
bool get_bool(const storage::Database& db, const QString& key);
void set_bool(storage::Database& db, const QString& key, bool value);

// The stored whole number (surrounding white space and a sign allowed); the key's
// default (0 without one) when nothing, an empty text or no whole number is stored.
long long get_int(const storage::Database& db, const QString& key);
// Stores the value truncated toward zero.
void set_int(storage::Database& db, const QString& key, double value);

}  // namespace ilvor::settings
