#include "core/base/clock_days.h"

#include "core/base/clock.h"

#include <QDateTime>
#include <QTime>

#include <algorithm>
#include <ctime>

namespace ilvor::clock {

namespace {

// The number written in `digits` decimal digits at `at`, or -1 when one is no digit.
int number_at(std::string_view text, std::size_t at, std::size_t digits)
{
    int value = 0;
    for (std::size_t i = at; i < at + digits; ++i) {
        if (text[i] < '0' || text[i] > '9') return -1;
        value = value * 10 + (text[i] - '0');
    }
    return value;
}

}  // namespace

StampDays::StampDays()
{
    tzset();  // as QDateTime does before each conversion to local time
}

bool StampDays::offset_stamp_day(std::string_view stamp, std::optional<QDate>& day, int* local_offset) const
{
    // "2024-03-05T14:07:09+00:00", the form every stored stamp is written in.
    if (stamp.size() != 25 || stamp[4] != '-' || stamp[7] != '-' || (stamp[10] != 'T' && stamp[10] != ' ') ||
        stamp[13] != ':' || stamp[16] != ':' || (stamp[19] != '+' && stamp[19] != '-') || stamp[22] != ':')
        return false;
    const int year = number_at(stamp, 0, 4), month = number_at(stamp, 5, 2), date = number_at(stamp, 8, 2);
    const int hour = number_at(stamp, 11, 2), minute = number_at(stamp, 14, 2), second = number_at(stamp, 17, 2);
    const int offset_hours = number_at(stamp, 20, 2), offset_minutes = number_at(stamp, 23, 2);
    if (std::min({year, month, date, hour, minute, second, offset_hours, offset_minutes}) < 0) return false;
    const QDate calendar(year, month, date);
    const QTime time(hour, minute, second);
    if (!calendar.isValid() || !time.isValid() || offset_hours > 23 || offset_minutes > 59) {
        day.reset();
        return true;
    }
    const int offset = (stamp[19] == '-' ? -1 : 1) * (offset_hours * 60 + offset_minutes) * 60;
    // Between 1970 and 2037 QDateTime takes the local time from the C library, as
    // here; other moments go through QDateTime itself.
    constexpr qint64 EPOCH_DAY = 2440588;        // 1970-01-01 as a Julian day
    constexpr qint64 LAST_SECOND = 2145916799;  // 2037-12-31T23:59:59Z
    const qint64 seconds = (calendar.toJulianDay() - EPOCH_DAY) * 86400 + time.msecsSinceStartOfDay() / 1000 - offset;
    tm local{};
    const time_t moment = static_cast<time_t>(seconds);
    if (seconds >= 0 && seconds <= LAST_SECOND && localtime_r(&moment, &local)) {
        day = QDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
        if (local_offset) *local_offset = static_cast<int>(local.tm_gmtoff);
    } else {
        const QDateTime there = QDateTime(calendar, time, Qt::OffsetFromUTC, offset).toLocalTime();
        day = there.date();
        if (local_offset) *local_offset = there.offsetFromUtc();
    }
    return true;
}

std::optional<std::pair<QDate, QDate>> StampDays::day_span(std::string_view first, std::string_view last) const
{
    std::optional<QDate> first_day, last_day;
    int first_offset = 0, last_offset = 0;
    if (!offset_stamp_day(first, first_day, &first_offset) || !offset_stamp_day(last, last_day, &last_offset))
        return std::nullopt;
    if (!first_day || !last_day || first_offset != last_offset) return std::nullopt;
    const qint64 apart = first_day->daysTo(*last_day);
    if (apart < 0 || apart > 1) return std::nullopt;
    return std::pair(*first_day, *last_day);
}

std::optional<QDate> StampDays::local_day_utf8(std::string_view stamp) const
{
    std::optional<QDate> day;
    if (offset_stamp_day(stamp, day)) return day;
    return local_day(QString::fromUtf8(stamp.data(), static_cast<qsizetype>(stamp.size())));
}

std::optional<QDate> local_day(const QString& stamp)
{
    if (stamp.isEmpty()) return std::nullopt;
    const auto moment = parse_stamp(stamp);
    if (!moment) return std::nullopt;
    // A stamp without an offset is local time already: its written date is the day.
    if (moment->timeSpec() == Qt::LocalTime) return moment->date();
    return moment->toLocalTime().date();
}

}  // namespace ilvor::clock
