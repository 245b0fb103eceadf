#pragma once
// The program's one clock. Tests replace it to fix "now"; local calendar dates
// follow the process time zone (TZ).

#include <QDate>
#include <QDateTime>
#include <QString>
#include <functional>
#include <optional>

namespace ilvor::clock {

// The current moment in UTC, to the second.
QDateTime now_utc();
// Today's date in the local time zone.
QDate today();

// Replaces the clock (tests); an empty function restores the system clock.
void set_clock(std::function<QDateTime()> clock);

// The steady clock in seconds with fractions: it never jumps with the wall
// clock or the time zone, so it measures waits. Tests put in their own with
// set_monotonic; an empty function puts the steady clock back.
double monotonic();
void set_monotonic(std::function<double()> clock);

// RAII helper for tests: fixes now_utc() for its lifetime.
class FixedClock {
public:
    explicit FixedClock(QDateTime utc);
    ~FixedClock();
    FixedClock(const FixedClock&) = delete;
    FixedClock& operator=(const FixedClock&) = delete;
};

// A stored timestamp: UTC, ISO 8601 to the second, "+00:00" written out
// ("2026-03-01T08:05:09+00:00").
QString utc_stamp(const QDateTime& moment);
// now_utc() as a stored timestamp.
QString now_stamp();
// Local time to the second with the local UTC offset ("2026-03-01T09:05:09+01:00").
QString local_stamp(const QDateTime& moment);

// Reads an ISO 8601 timestamp with or without a UTC offset. Without an offset the
// result has Qt::LocalTime. Empty when the text is not a timestamp.
std::optional<QDateTime> parse_stamp(const QString& text);

}  // namespace ilvor::clock
