#pragma once
// Offline marking: lenient reading of typed answers, the answered test, the
// marking of one question and of a whole attempt, and stars.

#include "core/base/json.h"
#include "core/papers/paper.h"

#include <QString>
#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace ilvor::grading {

// The two statuses marking gives an answer; the database stores the same words.
inline const QString AUTO = QStringLiteral("auto");
inline const QString QUEUED = QStringLiteral("queued");

// The result of marking one question. score is empty exactly while the status is QUEUED.
struct QuestionResult {
    QString question_id;
    std::optional<double> score;
    double max_score = 0;
    QString status;

    // Empty while queued; otherwise whether full marks were earned.
    std::optional<bool> is_correct() const
    {
        if (!score) return std::nullopt;
        return *score >= max_score;
    }
    bool operator==(const QuestionResult&) const = default;
};

// One attempt's results, in paper order. Totals are computed on every read.
struct AttemptResult {
    std::vector<QuestionResult> results;

    double max_score() const
    {
        double total = 0;
        for (const auto& r : results) total += r.max_score;
        return total;
    }
    // Marks earned so far (queued questions count as 0 until graded).
    double score() const
    {
        double total = 0;
        for (const auto& r : results) total += r.score.value_or(0.0);
        return total;
    }
    int pending() const
    {
        int count = 0;
        for (const auto& r : results)
            if (r.status == QUEUED) ++count;
        return count;
    }
    bool operator==(const AttemptResult&) const = default;
};

// The English number words a typed number may be written as, "zero" to "twenty".
extern const std::vector<std::pair<QString, int>> NUMBER_WORDS;

// Makes a typed text comparable: NFKC, white space trimmed and every run of it made
// one blank, then the characters  . , ! ? ; : ' "  stripped from both ends. Letter
// case is kept. A value that is not text is taken in its text form (null as "").
QString normalise_text(const QString& text);
QString normalise_text(const json::Json& value);

// Reads a typed number leniently ("12", " 12 ", "1,200", "12.0", "twelve"); empty
// when nothing can be read. Commas between digits grouped in threes are thousands
// separators; a lone comma otherwise is a decimal comma ("0,75" reads 0.75).
std::optional<double> parse_number(const QString& text);
std::optional<double> parse_number(const json::Json& value);

namespace detail {
// The comparison form of one word of a sentence: normalised and case-folded.
QString word(const QString& w);
QString word(const json::Json& w);
}  // namespace detail

// A clock time as (hour 0-11, minute 0-59): "3:30", "03.30", "3 30", "15:30",
// "12 o'clock", "7". Empty when the text is no time.
using ClockTime = std::pair<int, int>;
std::optional<ClockTime> parse_time(const QString& text);
std::optional<ClockTime> parse_time(const json::Json& value);

// Whether a response counts as an answer for the question's type. Looks only at
// the response's shape, never at whether its ids belong to the question.
bool is_answered(const paper::Question& question, const json::Json& response);

// Marks one answer. answer is the question's answer record, response the child's
// response value (null when none was given). An answered written answer is queued
// for a grown-up; every other type is marked here. A ValueError for an unknown
// question type, a KeyError when the record lacks a key the rule needs.
QuestionResult grade_question(const paper::Question& question, const json::Json& answer,
                              const json::Json& response);

// The child's responses of one attempt, by question id.
using Responses = std::map<QString, json::Json>;

// Marks every question of the paper in paper order; a question without a response
// counts as unanswered, and responses to ids that are not in the paper are ignored.
AttemptResult grade_attempt(const paper::Paper& paper, const paper::AnswerKey& key,
                            const Responses& responses);

// 0 to 3 stars for a score out of max_score: 3 from 90%, 2 from 60%, 1 from 30%.
int stars_for(double score, double max_score);

// Whether a test earns a certificate: a maximum other than 0, a score of at least
// 80 % of it and no answer waiting to be marked. Exact at 80 %: 2.4 of 3 and 5.6
// of 7 earn it however the sums of their marks were rounded.
bool earns_certificate(double score, double max_score, int pending);

}  // namespace ilvor::grading
