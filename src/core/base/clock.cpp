/*
 * Supplies the current time and converts moments to stamp text and back. now_utc asks the injected
 * function first and the system clock otherwise; today and now_stamp build on it, so one
 * replacement moves them together. The steady seconds have their own replaceable source, which
 * set_clock leaves alone. Both sources are process-wide and unlocked, so replace them while no
 * other thread reads them.
 */
#include "core/base/clock.h"

#include <QRegularExpression>

#include <chrono>
#include <utility>

namespace ilvor::clock {

namespace {

std::function<QDateTime()>& injected()
{
    static std::function<QDateTime()> clock;
    return clock;
}

double steady_seconds()
{
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

std::function<double()>& monotonic_in_use()
{
    static std::function<double()> clock = steady_seconds;
    return clock;
}

QString offset_text(int seconds)
{
    // The sign comes from the seconds because the hours can lose it: -1800 gives 30 minutes,
    // written "-00:30".
    const QChar sign = seconds < 0 ? QLatin1Char('-') : QLatin1Char('+');
    const int total = std::abs(seconds) / 60;
    return QStringLiteral("%1%2:%3")
        .arg(sign)
        .arg(total / 60, 2, 10, QLatin1Char('0'))
        .arg(total % 60, 2, 10, QLatin1Char('0'));
}

}  // namespace

QDateTime now_utc()
{
    QDateTime now = injected() ? injected()().toUTC() : QDateTime::currentDateTimeUtc();
    // Rebuilding the time without milliseconds cuts the fraction off, never rounding up.
    now.setTime(QTime(now.time().hour(), now.time().minute(), now.time().second()));
    return now;
}

QDate today()
{
    return now_utc().toLocalTime().date();
}

double monotonic()
{
    return monotonic_in_use()();
}

void set_monotonic(std::function<double()> clock)
{
    monotonic_in_use() = clock ? std::move(clock) : steady_seconds;
}

void set_clock(std::function<QDateTime()> clock)
{
    injected() = std::move(clock);
}

FixedClock::FixedClock(QDateTime utc)
{
    set_clock([utc] { return utc; });
}

FixedClock::~FixedClock()
{
    // This restores the system clock, not a clock set earlier, so instances do not nest.
    set_clock({});
}

QString utc_stamp(const QDateTime& moment)
{
    return moment.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) + QStringLiteral("+00:00");
}

QString now_stamp()
{
    return utc_stamp(now_utc());
}

QString local_stamp(const QDateTime& moment)
{
    const QDateTime local = moment.toLocalTime();
    return local.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) + offset_text(local.offsetFromUtc());
}

std::optional<QDateTime> parse_stamp(const QString& text)
{
    static const QRegularExpression pattern(QStringLiteral(
        R"(^(\d{4})-(\d{2})-(\d{2})[T ](\d{2}):(\d{2}):(\d{2})(?:\.(\d{1,6}))?(Z|[+-]\d{2}:?\d{2})?$)"));
    const auto m = pattern.match(text.trimmed());
    if (!m.hasMatch()) return std::nullopt;
    const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    int msec = 0;
    // Pads or cuts the fraction to three digits: ".5" becomes 500, ".123456" becomes 123.
    if (m.capturedLength(7) > 0) msec = m.captured(7).left(3).leftJustified(3, QLatin1Char('0')).toInt();
    const QTime time(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt(), msec);
    // The pattern checks only digit counts; this rejects dates such as 2026-02-30.
    if (!date.isValid() || !time.isValid()) return std::nullopt;
    const QString zone = m.captured(8);
    if (zone.isEmpty()) return QDateTime(date, time, Qt::LocalTime);
    if (zone == QLatin1String("Z")) return QDateTime(date, time, Qt::UTC);
    QString digits = zone.mid(1);
    // Without the colon, "+05:30" and "+0530" both read as 0530.
    digits.remove(QLatin1Char(':'));
    const int offset_hours = digits.left(2).toInt();
    const int offset_minutes = digits.mid(2, 2).toInt();
    if (offset_hours > 23 || offset_minutes > 59) return std::nullopt;
    // For "-05:30" this is (5 * 60 + 30) * 60 = 19800, negated below.
    const int offset = (offset_hours * 60 + offset_minutes) * 60;
    return QDateTime(date, time, Qt::OffsetFromUTC, zone[0] == QLatin1Char('-') ? -offset : offset);
}

}  // namespace ilvor::clock
