#pragma once
// Counts in words: a number with its noun, singular for exactly one.

#include <QString>

namespace ilvor::plural {

// "1 test", "0 tests", "3 days"; `plural` where adding "s" is wrong
// ("1 child", "2 children").
QString counted(long long n, const QString& word, const QString& plural = QString());

// The noun alone, for a count shown apart ("<b>1</b> day"): `word` for
// exactly one, else `plural` (`word` + "s" when none is given).
QString noun(long long n, const QString& word, const QString& plural = QString());

}  // namespace ilvor::plural
