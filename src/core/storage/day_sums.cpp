/*
 * Sums one child's tests of one day and changes a kept sum by difference. A scorable test goes
 * through add_sums and then add_span, which widens the first and last stamps that plain_stamp has
 * found comparable as text. moved_day subtracts what was taken out and adds what was put in, and
 * returns nothing where subtraction cannot give the new span.
 */
#include "core/storage/day_sums.h"

#include "core/storage/count_sums.h"
#include "core/base/format.h"
#include "core/marking/grading.h"

#include <QDate>

namespace ilvor::storage::sums {

bool plain_stamp(std::string_view stamp)
{
    if (stamp.size() != 25 || stamp.substr(19) != "+00:00") return false;
    int parts[6] = {};
    const std::size_t starts[6] = {0, 5, 8, 11, 14, 17};
    const char after[6] = {'-', '-', 'T', ':', ':', '+'};
    for (int i = 0; i < 6; ++i) {
        const std::size_t width = i == 0 ? 4 : 2;
        if (stamp[starts[i] + width] != after[i]) return false;
        for (std::size_t at = starts[i]; at < starts[i] + width; ++at) {
            if (stamp[at] < '0' || stamp[at] > '9') return false;
            parts[i] = parts[i] * 10 + (stamp[at] - '0');
        }
    }
    // QDate refuses days such as 2023-02-29, which the digit checks let through.
    return QDate(parts[0], parts[1], parts[2]).isValid() && parts[3] < 24 && parts[4] < 60 && parts[5] < 60;
}

QString day_of(std::string_view started)
{
    const std::string_view day = started.substr(0, 10);
    return QString::fromUtf8(day.data(), static_cast<qsizetype>(day.size()));
}

bool DaySum::add_sums(const DayEntry& entry)
{
    any = true;
    // As a summary reads them: a NULL reads as 0.
    const double max_score = entry.max_score.value_or(0);
    // `any` is already set, so a day holding only tests without a maximum still counts as having
    // tests.
    if (max_score == 0) return false;
    const double score = entry.score.value_or(0);
    ++tests;
    if (entry.mode == "practice") ++practice;
    stars += grading::stars_for(score, max_score);
    if (score >= max_score) ++perfect;
    if (entry.paper_id.substr(0, MISTAKES_PREFIX.size()) == MISTAKES_PREFIX) ++mistakes;
    seconds += static_cast<int>(entry.seconds);
    percents += format::whole_percent(score, max_score);
    answered += entry.answered;
    counted += entry.counted;
    right += entry.right;
    return true;
}

void DaySum::add_span(const DayEntry& entry)
{
    // Checked before the blank test is passed over, so even a test with no answers can make the
    // day not plain.
    if (!plain_stamp(entry.submitted)) {
        plain = false;
        return;
    }
    if (entry.answered == 0) return;  // a test handed in blank makes no practice day
    if (first.empty() || entry.submitted < first) first = std::string(entry.submitted);
    if (last.empty() || entry.submitted > last) last = std::string(entry.submitted);
}

std::optional<DaySum> moved_day(DaySum sum, const DayChange& change)
{
    const DaySum& taken = change.taken;
    const DaySum& put = change.put;
    if ((taken.any && !sum.any) || !taken.plain) return std::nullopt;
    // With a span from 08:00 to 17:00, a test at 12:00 can be taken out, but not the one at 17:00:
    // the sum does not know which stamp comes next. An equal stamp is refused too.
    if (!taken.first.empty() && (taken.first <= sum.first || taken.last >= sum.last)) return std::nullopt;
    sum.tests += put.tests - taken.tests;
    sum.practice += put.practice - taken.practice;
    sum.stars += put.stars - taken.stars;
    sum.seconds += put.seconds - taken.seconds;
    sum.percents += put.percents - taken.percents;
    sum.answered += put.answered - taken.answered;
    sum.counted += put.counted - taken.counted;
    sum.right += put.right - taken.right;
    sum.perfect += put.perfect - taken.perfect;
    sum.mistakes += put.mistakes - taken.mistakes;
    if (!put.first.empty() && (sum.first.empty() || put.first < sum.first)) sum.first = put.first;
    if (!put.last.empty() && (sum.last.empty() || put.last > sum.last)) sum.last = put.last;
    // Adding a test can only clear `plain`, never set it again.
    sum.plain = sum.plain && put.plain;
    sum.any = sum.any || put.any;
    return sum;
}

}  // namespace ilvor::storage::sums
