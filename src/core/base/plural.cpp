/*
 * Chooses the noun by n == 1 alone, so 0 and -1 both take the plural.
 */
#include "core/base/plural.h"

namespace ilvor::plural {

QString noun(long long n, const QString& word, const QString& plural)
{
    return n == 1 ? word : plural.isEmpty() ? word + QLatin1Char('s') : plural;
}

QString counted(long long n, const QString& word, const QString& plural)
{
    return QString::number(n) + QLatin1Char(' ') + noun(n, word, plural);
}

}  // namespace ilvor::plural
