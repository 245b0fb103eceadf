#pragma once
// The local calendar day of a stored time stamp, for one stamp and for many in
// a row.

#include <QDate>
#include <QString>

#include <optional>
#include <string_view>
#include <utility>

namespace ilvor::clock {

// The local calendar day of a stored time stamp; a stamp without a UTC offset is
// taken as local time already. Empty for an empty or unreadable stamp.
std::optional<QDate> local_day(const QString& stamp);

// The local days of many stamps in a row. A conversion through QDateTime looks
// the system's time zone up again for every stamp; this looks it up once, when
// made, and gives the same days.
class StampDays {
public:
    StampDays();
    // The local day of a stamp in the stored form "2024-03-05T14:07:09+00:00",
    // read without the general parser (with the same result as local_day); false,
    // leaving `day` alone, when the text has any other form. With `local_offset`,
    // also the local clock's offset from UTC at that moment, in seconds, when the
    // day is found.
    bool offset_stamp_day(std::string_view stamp, std::optional<QDate>& day, int* local_offset = nullptr) const;
    // local_day of the stamp's UTF-8 bytes.
    std::optional<QDate> local_day_utf8(std::string_view stamp) const;
    // The local days of the first and the last of a run of stored-form stamps, when
    // every stamp between them falls on one of those two days: the clock's offset
    // from UTC is the same at both, and they are at most one day apart.
    std::optional<std::pair<QDate, QDate>> day_span(std::string_view first, std::string_view last) const;
};

}  // namespace ilvor::clock
