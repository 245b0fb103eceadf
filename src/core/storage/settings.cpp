#include "core/storage/settings.h"

#include "core/base/errors.h"
#include "core/storage/storage.h"
#include "core/base/unicode.h"

#include <cmath>
#include <optional>

namespace ilvor::settings {

namespace {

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

bool get(const storage::Database& db, const BoolOption& key)
{
    const std::optional<QString> stored = db.get_setting(key.name);
    if (!stored) return key.default_value;
    return *stored == QLatin1String("yes");
}

void set(storage::Database& db, const BoolOption& key, bool value)
{
    db.set_setting(key.name, value ? QStringLiteral("yes") : QStringLiteral("no"));
}

long long get(const storage::Database& db, const IntOption& key)
{
    const std::optional<QString> stored = db.get_setting(key.name);
    if (!stored || stored->isEmpty()) return key.default_value;
    return whole_number(*stored).value_or(key.default_value);
}

void set(storage::Database& db, const IntOption& key, double value)
{
    const double whole = std::trunc(value);
    // The long long range is [-2^63, 2^63); beyond it (and for NaN) there is no whole number to store.
    if (!(whole >= -0x1p63 && whole < 0x1p63)) throw ValueError(QStringLiteral("Not a whole number"));
    db.set_setting(key.name, QString::number(static_cast<long long>(whole)));
}

std::optional<QString> get(const storage::Database& db, const TextKey& key)
{
    return db.get_setting(key.name);
}

void set(storage::Database& db, const TextKey& key, const QString& value)
{
    db.set_setting(key.name, value);
}

}  // namespace ilvor::settings
