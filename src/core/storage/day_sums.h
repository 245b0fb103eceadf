#pragma once
// A child's submitted tests counted together by the day they were started on
// (the first ten characters of the start stamp, so that the days sort as the
// stamps do): how many scorable tests, of them in practice, their stars, time,
// whole percentages, answered and counted answers, and the first and last
// submission stamp of its scorable tests with an answer (the days practised on
// run between them). A day is "plain" when every scorable submission stamp has
// the stored form in UTC; a summary reads the attempts of any other day one by
// one. Free of SQL: a day's count is summed here and changed by difference.

#include <QString>

#include <optional>
#include <string>
#include <string_view>
#include <tuple>

namespace ilvor::storage::sums {

// A stamp in the stored form "2024-03-05T14:07:09+00:00" with a real date and
// time: such stamps sort as the moments they name.
bool plain_stamp(std::string_view stamp);

// The day a start stamp falls on.
QString day_of(std::string_view started);

// One submitted attempt as a day's count reads it.
struct DayEntry {
    std::string_view submitted;
    std::optional<double> score;
    std::optional<double> max_score;
    qint64 seconds = 0;
    std::string_view mode;
    std::string_view paper_id;
    int answered = 0;
    int counted = 0;
    int right = 0;
};

// The count of one child's tests started on one day.
struct DaySum {
    bool any = false;
    bool plain = true;
    qint64 tests = 0, practice = 0, stars = 0, seconds = 0, percents = 0, answered = 0, counted = 0, right = 0;
    qint64 perfect = 0, mistakes = 0;
    std::string first, last;

    void add(const DayEntry& entry)
    {
        if (add_sums(entry)) add_span(entry);
    }

    // Adds what sums up of a test (false for a test that is not scorable, which
    // adds only that the day has a test).
    bool add_sums(const DayEntry& entry);

    // Adds a scorable test's submission stamp to the day's span.
    void add_span(const DayEntry& entry);


    // What a scorable test brings to the span: whether its stamp is plain, whether
    // it is in the span, and its stamp.
    static std::tuple<bool, bool, std::string_view> span_of(const DayEntry& entry)
    {
        const bool plain = plain_stamp(entry.submitted);
        return {plain, plain && entry.answered != 0, entry.submitted};
    }
};

// What a transaction brings to one child's day: its tests as they were, taken
// out, and as they are now, put in. A test whose place in the day's span stays
// the same adds only to the sums.
struct DayChange {
    DaySum taken;
    DaySum put;
};

// The day's count `kept` (not `any` when it has none) brought up to date by
// difference; none when it cannot be (a test at an end of the day's span, or
// one with a stamp of another form, was taken out; or a test was taken out of a
// day with no count): the day is counted again from its tests then.
std::optional<DaySum> moved_day(DaySum kept, const DayChange& change);

}  // namespace ilvor::storage::sums
