#pragma once
// Offline marking: results of one question and of a whole attempt.

#include <QString>
#include <optional>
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

}  // namespace ilvor::grading
