#pragma once
// Number lines of every kind a paper may hold (the paper rules allow any
// start, end and step up to 40 steps): whole numbers of one to seven digits,
// decimals, negatives, a step that does not divide the range, and the longest
// numbers that six significant digits print.

#include "core/base/json.h"
#include "printing/drawings.h"

#include <QRectF>

#include <algorithm>
#include <iterator>
#include <vector>

namespace ilvor::testing {

struct LineRange {
    double start, end, step;
    const char* labels;
};

inline constexpr LineRange LINE_RANGES[] = {
    {0, 10, 1, "all"},
    {0, 20, 1, "all"},
    {0, 40, 1, "all"},
    {0, 100, 10, "all"},
    {0, 100, 5, "ends"},
    {100, 200, 10, "all"},
    {0, 1000, 100, "all"},
    {0, 1000, 25, "all"},
    {1000, 2000, 100, "all"},
    {1000, 2000, 25, "ends"},
    {-10, 10, 1, "all"},
    {-100, 0, 10, "all"},
    {0, 1, 0.1, "all"},
    {2.5, 7.5, 0.5, "all"},
    {9000, 10000, 100, "all"},
    {9000, 10000, 25, "all"},
    {0, 11, 2, "all"},  // 5.5 steps: the last mark, 12, lies past the end
    {-999999, -999959, 1, "all"},
    {-999999, 999999, 49999.95, "all"},
    {0.123456, 0.923456, 0.02, "all"},
    {-0.000015, 0.000024, 0.000001, "ends"},
};

// Lines with 0 among their marks (inside, at an end, a step in from an end)
// and one without; some longer than a paper allows, as a picture may be.
inline constexpr LineRange ZERO_LINE_RANGES[] = {
    {-50, 50, 10, "all"}, {-100, 100, 5, "all"}, {-1, 1, 0.25, "all"}, {-20, 80, 10, "all"},
    {0, 100, 1, "all"},   {-3, 97, 1, "all"},    {-1, 39, 1, "all"},   {-25, 0, 1, "all"},
    {-39, 1, 1, "all"},   {1000, 2000, 10, "all"},
};

// The x of the mark whose number must print on a line in rect: 0's, or the
// first mark's when 0 is not on the line.
inline double anchor_x(const QRectF& rect, const LineRange& range)
{
    const std::vector<double> marks = drawings::line_values(range.start, range.end, range.step);
    const bool has_zero = std::find(marks.begin(), marks.end(), 0.0) != marks.end();
    return drawings::line_x(rect, range.start, range.end, has_zero ? 0.0 : range.start);
}

// A number-line question of the range, with its first mark as the target.
inline json::Json line_question(const LineRange& range, int index)
{
    return {{"id", "line" + std::to_string(index)}, {"type", "number_line"}, {"marks", 1},
            {"prompt", "Mark the start of the line."}, {"start", range.start}, {"end", range.end},
            {"step", range.step}, {"target", range.start}, {"labels", range.labels}};
}

// A paper of one question for every range.
inline json::Json line_ranges_paper()
{
    json::Json questions = json::Json::array();
    for (std::size_t i = 0; i < std::size(LINE_RANGES); ++i) questions.push_back(line_question(LINE_RANGES[i], int(i)));
    return {{"schema_version", 1}, {"paper_id", "lines"}, {"title", "Number lines"}, {"curriculum", "CBSE"},
            {"grade", 3}, {"subject", "mathematics"}, {"total_marks", std::size(LINE_RANGES)},
            {"sections", json::Json::array({{{"id", "A"}, {"title", "Lines"}, {"questions", questions}}})}};
}

}  // namespace ilvor::testing
