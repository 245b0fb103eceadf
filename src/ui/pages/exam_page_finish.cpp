// The exam page's practice checks, finishing (through the core's finishing
// action, then the handover to the result page) and leaving.
#include "ui/pages/exam_page.h"

#include "core/progress/finishing.h"
#include "core/marking/grading.h"
#include "ui/base/interaction.h"
#include "ui/question_widgets/question_widget.h"
#include "ui/base/speech.h"

#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QStringList>
#include <QTimer>

namespace ilvor::pages {

namespace {

// The practice state of a question found right, at the first or second try.
constexpr int RIGHT = 99;

const QString GREY = QStringLiteral("#6B6880");

}  // namespace

void ExamPage::_check_answer()
{
    const paper::Question& q = questions_.at(static_cast<std::size_t>(index_));
    question_widgets::QuestionWidget* widget = _widget_at(index_);
    if (q.type == QStringLiteral("short_answer")) {
        _set_feedback(QStringLiteral("A grown-up will mark this one."), GREY);
        return;
    }
    const json::Json value = widget->value();
    if (!grading::is_answered(q, value)) {
        _set_feedback(QStringLiteral("Answer the question first, then check."), GREY);
        return;
    }
    const grading::QuestionResult result = grading::grade_question(q, key_.at(q.id), value);
    const int count = tries_[q.id] + 1;
    tries_[q.id] = count;
    if (result.score.value_or(0.0) >= q.marks) {
        tries_[q.id] = RIGHT;
        widget->setEnabled(false);
    } else if (count >= 2) {
        widget->setEnabled(false);
    }
    _show_feedback();
    // The question is done with: the keyboard goes on to the next one (or to
    // finishing on the last), not to whichever button follows "Check my answer".
    if (!check_->isEnabled()) (next_->isVisible() ? next_ : finish_)->setFocus(Qt::OtherFocusReason);
    if (reader_->available()) reader_->say(feedback_->text());
}

void ExamPage::_show_feedback()
{
    if (mode_ != storage::MODE_PRACTICE) return;
    const paper::Question& q = questions_.at(static_cast<std::size_t>(index_));
    const auto found = tries_.find(q.id);
    const int t = found == tries_.end() ? 0 : found->second;
    check_->setEnabled(t < 2);
    if (t == 0) {
        feedback_->hide();
    } else if (t == RIGHT) {
        _set_feedback(QStringLiteral("\u2713  Well done, that's right!"), QStringLiteral("#15803D"));
    } else if (t == 1) {
        QString text = QStringLiteral("Not quite - have another try!");
        if (!q.hint.isEmpty()) text += QStringLiteral("  Hint: ") + q.hint;
        _set_feedback(text, QStringLiteral("#B45309"));
    } else {
        QString text = QStringLiteral("Good try! Let's go on to the next one.");
        QString explanation;
        if (key_.contains(q.id)) {
            const json::Json& record = json::get(key_.at(q.id), "explanation");
            if (json::is_text(record)) explanation = json::to_qstring(record);
        }
        if (!explanation.isEmpty()) text += QStringLiteral("  ") + explanation;
        _set_feedback(text, QStringLiteral("#B91C1C"));
    }
}

void ExamPage::_set_feedback(const QString& text, const QString& colour)
{
    feedback_->setText(text);
    feedback_->setStyleSheet(QStringLiteral("color: ") + colour
                            + QStringLiteral("; font-size: 22px; font-weight: 700; padding: 6px;"));
    feedback_->show();
}

storage::Responses ExamPage::_responses() const
{
    storage::Responses out;
    for (std::size_t i = 0; i < questions_.size(); ++i) out[questions_[i].id] = answers_[i];
    return out;
}

std::vector<int> ExamPage::_unanswered() const
{
    std::vector<int> out;
    for (std::size_t i = 0; i < questions_.size(); ++i)
        if (!grading::is_answered(questions_[i], answers_[i])) out.push_back(questions_[i].number);
    return out;
}

void ExamPage::_confirm_finish()
{
    QString text = QStringLiteral("Are you sure you want to finish the test?");
    const std::vector<int> missing = _unanswered();
    if (!missing.empty()) {
        QStringList numbers;
        for (int number : missing) numbers << QString::number(number);
        text = QStringLiteral("You have not answered question") + (missing.size() > 1 ? QStringLiteral("s") : QString())
               + QStringLiteral(" ") + numbers.join(QStringLiteral(", ")) + QStringLiteral(".\n\n") + text;
    }
    // Finishing ends the test: Return alone goes back to it.
    if (interaction::ask_yes_no(this, QStringLiteral("Finish test"), text)) _submit(false);
}

void ExamPage::_submit(bool auto_)
{
    if (submitted_) return;
    finishing::Finished done;
    try {
        done = finishing::finish_attempt(*db_, paper_, key_, {attempt_id_, _responses(), _elapsed()});
    } catch (const finishing::NotStored&) {
        // Nothing was stored and nothing on the page changed: the clock goes
        // on, the answers stay open, and finishing (or the clock's next tick)
        // tries again.
        _report_not_stored(auto_);
        return;
    } catch (...) {
        // An unexpected failure, perhaps after the attempt was stored: the
        // page counts as finished, and the error is reported.
        _close_answers();
        throw;
    }
    _close_answers();
    new_badges_ = std::move(done.new_badges);

    // Inside another handler of the page (the clock ran out while its finish
    // or leave box is open) the page must stay until that box has returned.
    if (busy_ > 1) {
        handover_pending_ = true;
        handover_auto_ = auto_;
        return;
    }
    _hand_over(auto_);
}

void ExamPage::_close_answers()
{
    submitted_ = true;
    unsaved_.clear();  // stored with the marks
    ticker_->stop();
    reader_->stop();
    // Marked answers stay as they were marked.
    stack_->setEnabled(false);
    check_->setEnabled(false);
}

void ExamPage::_report_not_stored(bool auto_)
{
    // The clock tries again every second; the child hears of it once, and
    // never in a second box over one already saying so.
    if (reporting_not_stored_ || (auto_ && time_up_reported_)) return;
    if (auto_) time_up_reported_ = true;
    reporting_not_stored_ = true;
    const struct Closed {
        bool& open;
        ~Closed() { open = false; }
    } closed{reporting_not_stored_};
    if (auto_)
        interaction::warning(this, QStringLiteral("Time's up!"),
                             QStringLiteral("Time is up, but your test could not be saved yet. Your answers are "
                                            "still here, and the test will be saved as soon as it can."));
    else
        interaction::warning(this, QStringLiteral("Finish test"),
                             QStringLiteral("Your test could not be saved yet. Your answers are still here.\n\n"
                                            "Wait a moment, then press \"Finish test\" again."));
}

void ExamPage::_hand_over(bool auto_)
{
    if (auto_)
        interaction::information(this, QStringLiteral("Time's up!"),
                                 QStringLiteral("Time is up! Your answers have been saved."));
    emit finished(attempt_id_, new_badges_);
}

bool ExamPage::confirm_leave()
{
    if (submitted_) return true;
    Busy busy(*this);
    const bool leave = interaction::ask_yes_no(
        this, QStringLiteral("Leave the test?"),
        QStringLiteral("The test is not finished. If you leave now it will not be marked.\n\nLeave anyway?"));
    if (!leave) return false;
    ticker_->stop();
    reader_->stop();
    // The window closes: a result the clock finished meanwhile is stored, and
    // there is no page left to show it on.
    handover_pending_ = false;
    return true;
}

}  // namespace ilvor::pages
