#include "core/settings.h"

#include "core/errors.h"
#include "core/storage.h"
#include "core/unicode.h"

#include <cmath>
#include <optional>

namespace ilvor::settings {

namespace {

template <typename Table>
auto default_of(const Table& table, const QString& key, decltype(table[0].second) fallback)
{
    for (const auto& [name, value] : table)
        if (name == key) return value;
    return fallback;
}

// A whole number in decimal digits (of any script) with an optional sign; empty
// when the text is not one or does not fit.
std::optional<long long> whole_number(const QString& text)
{
    const std::u32string points = unicode::code_points(unicode::strip(text));
    auto it = points.begin();
    const bool negative = it != points.end() && *it == U'-';
    if (it != points.end() && (*it == U'-' || *it == U'+')) ++it;
    if (it == points.end()) return std::nullopt;
    long long value = 0;
    for (; it != points.end(); ++it) {
        const int digit = unicode::digit_value(*it);
        if (digit < 0) return std::nullopt;
        if (__builtin_mul_overflow(value, 10, &value)) return std::nullopt;
        if (__builtin_add_overflow(value, negative ? -digit : digit, &value)) return std::nullopt;
    }
    return value;
}

}  // namespace

bool get_bool(const storage::Database& db, const QString& key)
{
    const std::optional<QString> stored = db.get_setting(key);
    if (!stored) return default_of(DEFAULTS, key, false);
    return *stored == QLatin1String("yes");
}

void set_bool(storage::Database& db, const QString& key, bool value)
{
    db.set_setting(key, value ? QStringLiteral("yes") : QStringLiteral("no"));
}

long long get_int(const storage::Database& db, const QString& key)
{
    const long long fallback = default_of(INT_DEFAULTS, key, 0LL);
    const std::optional<QString> stored = db.get_setting(key);
    if (!stored || stored->isEmpty()) return fallback;
    return whole_number(*stored).value_or(fallback);
}

void set_int(storage::Database& db, const QString& key, double value)
{
    const double whole = std::trunc(value);
    // The long long range is [-2^63, 2^63); beyond it (and for NaN) there is no whole number to store.
    if (!(whole >= -0x1p63 && whole < 0x1p63)) throw ValueError(QStringLiteral("Not a whole number"));
    db.set_setting(key, QString::number(static_cast<long long>(whole)));
}

}  // namespace ilvor::settings
