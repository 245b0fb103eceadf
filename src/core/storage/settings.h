#pragma once
// Every row of the settings table, named once here with the text it is stored
// under. Code reads and writes a row only through these typed keys, so a
// misspelt key does not compile instead of silently reading a default.
//
// Options a parent sets carry their default, the value they have until first
// stored: yes/no options are stored as "yes" or "no", whole-number options as
// decimal text. Other rows (hashes, voice, notices accepted) are text stored as
// it is. The stored names and defaults never change: existing databases rely on them.

#include <QLatin1String>
#include <QString>
#include <optional>

namespace ilvor::storage {
class Database;
}

namespace ilvor::settings {

// An option and its default. Built only explicitly, so that no text turns into a key.
template <typename T>
struct Option {
    constexpr explicit Option(const char* stored_name, T default_) : name(stored_name), default_value(default_) {}
    QLatin1String name;
    T default_value;
};
using BoolOption = Option<bool>;
using IntOption = Option<long long>;

// A row stored as text, without a default.
struct TextKey {
    constexpr explicit TextKey(const char* stored_name) : name(stored_name) {}
    QLatin1String name;
};

// The options for the children's screens.
inline constexpr BoolOption SHOW_ANSWERS_ON_RESULTS{"show_answers_on_results", true};
inline constexpr BoolOption CHILDREN_MAKE_TESTS{"children_make_tests", true};
inline constexpr BoolOption PRACTICE_MODE{"practice_mode", true};
inline constexpr BoolOption CELEBRATIONS{"celebrations", true};
// 0 turns the goal off.
inline constexpr IntOption DAILY_GOAL{"daily_goal", 10};

// Reading aloud: on at all, and on its own as each question appears; the voice
// (QLocale::name() and the voice's name) and the speed as decimal text ("-0.35").
inline constexpr BoolOption TTS_ENABLED{"tts_enabled", true};
inline constexpr BoolOption TTS_AUTO{"tts_auto", false};
inline constexpr TextKey TTS_LOCALE{"tts_locale"};
inline constexpr TextKey TTS_VOICE{"tts_voice"};
inline constexpr TextKey TTS_RATE{"tts_rate"};

// The salted hashes of the Parent PIN and of the recovery code.
inline constexpr TextKey PARENT_PIN_HASH{"parent_pin_hash"};
inline constexpr TextKey PARENT_RECOVERY_HASH{"parent_recovery_hash"};
// "<notice version>|<local time>" once the privacy notice was accepted.
inline constexpr TextKey PRIVACY_ACCEPTED{"privacy_accepted"};
// Whether the parent allowed marking by an outside service ("yes"/"no") and when.
inline constexpr TextKey AI_CONSENT{"ai_consent"};
inline constexpr TextKey AI_CONSENT_AT{"ai_consent_at"};

// The stored option; its default when never stored (or stored as NULL). Only the
// exact text "yes" reads as true.
bool get(const storage::Database& db, const BoolOption& key);
void set(storage::Database& db, const BoolOption& key, bool value);

// The stored whole number (surrounding white space and a sign allowed); the
// default when nothing, an empty text or no whole number is stored.
long long get(const storage::Database& db, const IntOption& key);
// Stores the value truncated toward zero.
void set(storage::Database& db, const IntOption& key, double value);

// The stored text; none when never stored (or stored as NULL).
std::optional<QString> get(const storage::Database& db, const TextKey& key);
void set(storage::Database& db, const TextKey& key, const QString& value);

}  // namespace ilvor::settings
