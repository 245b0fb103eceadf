#include "core/insights.h"

#include "core/clock.h"
#include "core/format.h"

#include <algorithm>
#include <functional>

namespace ilvor::insights {

namespace {

// 100 x part / whole to the nearest whole number, ties to even; 0 when whole is 0.
int percent_of(double part, double whole)
{
    if (whole == 0) return 0;
    return static_cast<int>(format::round_half_even(100.0 * part / whole));
}

double mean(const std::vector<int>& values, std::size_t from, std::size_t to)
{
    double sum = 0;
    for (std::size_t i = from; i < to; ++i) sum += values[i];
    return sum / static_cast<double>(to - from);
}

// Areas of the three groups in pool order (topics, kinds, subjects) that pass the
// filter, stably sorted by the given order, at most `limit` of them.
std::vector<Area> pick_areas(const Insights& summary, int limit,
                             const std::function<bool(const Area&)>& keep,
                             const std::function<bool(const Area&, const Area&)>& before)
{
    std::vector<Area> pool;
    for (const auto* group : {&summary.topics, &summary.kinds, &summary.subjects})
        for (const Area& area : *group)
            if (keep(area)) pool.push_back(area);
    std::stable_sort(pool.begin(), pool.end(), before);
    if (limit < 0) limit = 0;
    if (pool.size() > static_cast<std::size_t>(limit)) pool.resize(static_cast<std::size_t>(limit));
    return pool;
}

}  // namespace

int Area::percent() const
{
    return percent_of(marks, max_marks);
}

int Insights::accuracy() const
{
    return percent_of(right, questions);
}

std::vector<Area> Insights::strengths(int limit) const
{
    return pick_areas(
        *this, limit,
        [](const Area& a) { return a.answered >= MIN_FOR_STRENGTH && a.percent() >= 80; },
        [](const Area& a, const Area& b) {
            if (a.percent() != b.percent()) return a.percent() > b.percent();
            return a.answered > b.answered;
        });
}

std::vector<Area> Insights::needs_practice(int limit) const
{
    return pick_areas(
        *this, limit,
        [](const Area& a) { return a.answered >= MIN_FOR_PRACTICE && a.percent() < 70; },
        [](const Area& a, const Area& b) {
            if (a.percent() != b.percent()) return a.percent() < b.percent();
            return a.answered > b.answered;
        });
}

namespace detail {

std::optional<QDate> local_day(const QString& stamp)
{
    if (stamp.isEmpty()) return std::nullopt;
    const auto moment = clock::parse_stamp(stamp);
    if (!moment) return std::nullopt;
    // A stamp without an offset is local time already: its written date is the day.
    if (moment->timeSpec() == Qt::LocalTime) return moment->date();
    return moment->toLocalTime().date();
}

int best_run(const std::set<QDate>& days)
{
    int best = 0;
    int run = 0;
    QDate previous;
    for (const QDate& day : days) {  // ascending
        run = previous.isValid() && previous.addDays(1) == day ? run + 1 : 1;
        best = std::max(best, run);
        previous = day;
    }
    return best;
}

std::pair<int, int> streaks(const std::set<QDate>& days, QDate today)
{
    int current = 0;
    QDate day = days.count(today) ? today : today.addDays(-1);
    while (days.count(day)) {
        ++current;
        day = day.addDays(-1);
    }
    return {current, best_run(days)};
}

QString trend(const std::vector<int>& percents)
{
    const std::size_t n = percents.size();
    if (n < 4) return {};
    const std::size_t half = n / 2;
    const double early = mean(percents, 0, half);
    const double late = mean(percents, half, n);
    if (late - early >= 5) return QStringLiteral("up");
    if (early - late >= 5) return QStringLiteral("down");
    return QStringLiteral("steady");
}

}  // namespace detail

}  // namespace ilvor::insights
