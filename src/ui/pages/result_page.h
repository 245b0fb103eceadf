#pragma once
// The outcome of one attempt: score, percentage and stars, a note while
// written answers wait for a grown-up, the badges just earned (shown once),
// every question with the child's answer and mark, and the ways on: the
// certificate of a good result, printing or saving the result, practising the
// mistakes and going back to the tests. Confetti celebrates a good result once,
// shortly after the page is first shown.

#include "core/papers/paper.h"
#include "core/progress/rewards.h"
#include "core/storage/storage.h"
#include "ui/pages/page.h"

#include <map>
#include <optional>
#include <vector>

class QLabel;
class QLayout;
class QTableWidget;
class QVBoxLayout;

namespace ilvor::pages {

class ResultPage : public Page {
    Q_OBJECT
public:
    // The badges the attempt has just earned show in a banner; a result opened
    // again later is given none.
    ResultPage(std::shared_ptr<storage::Database> db, const storage::Attempt& attempt, const storage::Student& student,
               const paper::Paper& paper, std::optional<paper::AnswerKey> key = std::nullopt,
               const std::vector<rewards::Badge>& new_badges = {}, QWidget* parent = nullptr);

    // The printable result sheet: with the correct answers only when the page shows them.
    QString html() const;

signals:
    void mistakes_requested(qint64 attempt_id);
    void papers_requested(const storage::Student& student);

protected:
    void showEvent(QShowEvent* event) override;

private:
    // The greeting and title (into `heading`) beside the score card.
    QLayout* _top_line(QVBoxLayout* heading);
    QLabel* _badge_banner(const std::vector<rewards::Badge>& earned);
    // Certificate, print, practise mistakes and back to tests.
    QLayout* _buttons(const std::vector<paper::Question>& questions, int pending);
    QTableWidget* _answer_table(const std::vector<paper::Question>& questions);
    void _certificate();
    // The stored answer of a question; an empty one when it has none.
    const storage::StoredAnswer& _answer(const QString& question_id) const;

    std::optional<paper::AnswerKey> key_;  // only when the parent lets the correct answers show
    const storage::Attempt attempt_;
    const storage::Student student_;
    const paper::Paper paper_;
    std::map<QString, storage::StoredAnswer> responses_;
    double score_ = 0;      // the attempt's score, 0 when none
    double max_score_ = 0;  // its maximum, 0 when none
    bool celebrate_ = false;  // confetti still due at the first show
};

}  // namespace ilvor::pages
