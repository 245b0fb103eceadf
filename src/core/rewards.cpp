#include "core/rewards.h"

#include "core/clock.h"
#include "core/format.h"
#include "core/insights.h"

#include <algorithm>
#include <set>

namespace ilvor::rewards {

QString Badge::progress_text() const
{
    if (earned) return QStringLiteral("Done!");
    if (!detail.isEmpty()) return detail;
    return QStringLiteral("%1 of %2").arg(std::min(progress, target)).arg(target);
}

std::vector<Badge> new_badges(const std::vector<Badge>& before, const std::vector<Badge>& after)
{
    std::set<QString> earned_before;
    for (const Badge& badge : before)
        if (badge.earned) earned_before.insert(badge.key);
    std::vector<Badge> fresh;
    for (const Badge& badge : after)
        if (badge.earned && !earned_before.count(badge.key)) fresh.push_back(badge);
    return fresh;
}

namespace detail {

std::optional<QDate> submission_day(const QString& stamp)
{
    const auto moment = clock::parse_stamp(stamp);
    if (!moment) return std::nullopt;
    // A stamp without an offset is read as UTC, then converted like any other.
    const QDateTime utc = moment->timeSpec() == Qt::LocalTime
                              ? QDateTime(moment->date(), moment->time(), Qt::UTC)
                              : *moment;
    return utc.toLocalTime().date();
}

SubjectStar subject_star(const std::vector<double>& fractions)
{
    const int n = static_cast<int>(fractions.size());
    int average = 0;
    if (n > 0) {
        double sum = 0;
        for (double fraction : fractions) sum += fraction;
        average = static_cast<int>(format::round_half_even(sum * 100.0 / n));
    }
    SubjectStar star;
    star.earned = n >= 3 && average >= 80;
    star.progress = std::min(n, 3);
    if (n >= 3) star.detail = QStringLiteral("Average %1% (need 80%)").arg(average);
    return star;
}

}  // namespace detail

}  // namespace ilvor::rewards
