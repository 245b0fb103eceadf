// The exam page at work: moving between questions, the palette's colours, saving
// every change of an answer and the clock.
#include "ui/pages/exam_page.h"

#include "core/base/clock.h"
#include "core/base/workers.h"
#include "core/papers/assets.h"
#include "printing/picture_file.h"
#include "core/base/errors.h"
#include "core/marking/grading.h"
#include "ui/base/busy.h"
#include "ui/base/interaction.h"
#include "ui/question_widgets/factory.h"
#include "ui/question_widgets/tiles.h"
#include "ui/base/speech.h"
#include "ui/base/theme.h"

#include <QApplication>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QStyle>
#include <QTimer>

#include <cmath>

namespace ilvor::pages {

namespace {

// How high the card shows a question's picture.
constexpr int PICTURE_HEIGHT = 220;

// Gives a widget a new style name and lets the style sheet look at it again.
void restyle(QWidget* widget, const QString& name)
{
    widget->setObjectName(name);
    widget->style()->unpolish(widget);
    widget->style()->polish(widget);
}

// "mm:ss", at least two digits each (120:00 for two hours).
QString minutes_seconds(qint64 seconds)
{
    return QStringLiteral("%1:%2").arg(seconds / 60, 2, 10, QLatin1Char('0')).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

// The tap and label widgets show their question's picture themselves; the
// card shows every other question's.
bool own_picture(const paper::Question& question)
{
    return question.type == QStringLiteral("tap_picture") || question.type == QStringLiteral("label_picture");
}

}  // namespace

void ExamPage::_go(int to)
{
    if (to < 0 || to >= static_cast<int>(questions_.size())) return;
    index_ = to;
    // Looked at once painted (also when showing it failed halfway): its
    // pictures or its texts may keep it off the screen until then.
    const auto look_once_painted = qScopeGuard([this] { prompt_label_->installEventFilter(this); });
    const paper::Question& q = questions_[static_cast<std::size_t>(index_)];
    const paper::Section& s = *section_of_.at(q.id);

    _decode_pictures(index_);
    // The widget leaving the screen is taken out of the stack's layout but kept,
    // with its answer, as a hidden child of the stack.
    question_widgets::QuestionWidget* shown = _widget_at(index_);
    QWidget* leaving = stack_->currentWidget();
    if (leaving != shown) {
        stack_->addWidget(shown);
        stack_->setCurrentWidget(shown);
        if (leaving) stack_->removeWidget(leaving);
    }
    progress_->setText(QStringLiteral("Question %1 of %2").arg(index_ + 1).arg(questions_.size()));
    section_label_->setText(s.title.isEmpty() ? QString() : QStringLiteral("Section ") + s.id + QStringLiteral(": ") + s.title);
    prompt_label_->setText(QString::number(q.number) + QStringLiteral(".  ") + q.prompt);
    marks_label_->setText(fmt(q.marks) + QStringLiteral(" mark") + (q.marks == 1 ? QString() : QStringLiteral("s")));
    _show_picture(q);
    // A question opens at its top, not where the last one was scrolled to.
    card_area_->verticalScrollBar()->setValue(0);
    back_->setEnabled(index_ > 0);
    _show_feedback();

    reader_->stop();
    if (auto_read_ && reader_->available()) reader_->say(speech::spoken_text(q));

    const bool last = index_ == static_cast<int>(questions_.size()) - 1;
    next_->setVisible(!last);
    restyle(finish_, last ? QStringLiteral("Primary") : QString());
    _refresh_palette();
    _decode_next_pictures();
}

std::vector<picture_file::Wanted> ExamPage::_pictures_wanted(int index) const
{
    const paper::Question& question = questions_[static_cast<std::size_t>(index)];
    std::vector<picture_file::Wanted> wanted = question_widgets::pictures_wanted(question, paper_.base_dir);
    if (!own_picture(question))
        if (const auto path = assets::file_inside(paper_.base_dir, question.image))
            wanted.push_back({*path, QSize(0, PICTURE_HEIGHT)});
    return wanted;
}

void ExamPage::_decode_pictures(int index)
{
    if (!pictured_.insert(index).second) return;
    const std::vector<picture_file::Wanted> wanted = _pictures_wanted(index);
    std::shared_future<void> ahead;
    if (const auto found = decoding_.find(index); found != decoding_.end()) {
        ahead = found->second;
        decoding_.erase(found);
    }
    if (wanted.empty()) return;
    // The question is not on the screen until its pictures are decoded (behind
    // the busy bar when that takes long) and it is painted: the child's clock
    // stands still meanwhile, and the prompt's next paint sets it going again.
    if (started_ && !stopped_at_) stopped_at_ = clock::monotonic();
    // Before the page is on the screen, the bar stands over the window it
    // will be shown in.
    QWidget* over = isVisible() ? static_cast<QWidget*>(this) : QApplication::activeWindow();
    busy::run_void_unless_quick(over, QStringLiteral("Opening the question's pictures\u2026"),
                                [ahead, wanted, round = picture_file::ahead_round()] {
        if (ahead.valid()) ahead.wait();
        picture_file::decode_ahead(wanted, round);  // what the decoding ahead has not kept
    });
}

void ExamPage::_decode_next_pictures()
{
    const int next = index_ + 1;
    if (next >= static_cast<int>(questions_.size()) || pictured_.count(next) || decoding_.count(next)) return;
    std::vector<picture_file::Wanted> wanted = _pictures_wanted(next);
    if (wanted.empty()) return;
    auto done = std::make_shared<std::promise<void>>();
    decoding_.emplace(next, done->get_future().share());
    // What it decodes after the page has gone is not kept (the page forgets
    // what was decoded ahead as it goes).
    workers::start_pooled([done, wanted = std::move(wanted), round = picture_file::ahead_round()] {
        try {
            picture_file::decode_ahead(wanted, round);
        } catch (...) {
            // Decoded again when the question is shown, and told there.
        }
        done->set_value();
    });
}

question_widgets::QuestionWidget* ExamPage::_widget_at(int index)
{
    const auto i = static_cast<std::size_t>(index);
    if (!widgets_[i]) {
        question_widgets::QuestionWidget* widget = question_widgets::widget_for(questions_[i], paper_.base_dir).release();
        // Connected only now, so nothing a widget does while it is built is saved.
        connect(widget, &question_widgets::QuestionWidget::changed, this, _handler([this, index] { _on_changed(index); }));
        // A child of the stack from the start: a widget built after finishing
        // is disabled with the rest of the stack.
        widget->setParent(stack_);
        widget->hide();
        widgets_[i] = widget;
    }
    return widgets_[i];
}

void ExamPage::_show_picture(const paper::Question& question)
{
    auto kept = card_pictures_.find(index_);
    if (kept == card_pictures_.end()) {
        const std::optional<QString> path =
            own_picture(question) ? std::nullopt : assets::file_inside(paper_.base_dir, question.image);
        const picture_file::Shown shown = path ? picture_file::show(*path, QSize(0, PICTURE_HEIGHT)) : picture_file::Shown{};
        CardPicture card{QPixmap(), shown.refused};
        if (!shown.image.isNull())
            card.pixmap = QPixmap::fromImage(shown.image).scaledToHeight(PICTURE_HEIGHT, Qt::SmoothTransformation);
        kept = card_pictures_.emplace(index_, std::move(card)).first;
    }
    const CardPicture& shown = kept->second;
    picture_note_->setText(shown.refused.isEmpty() ? QString() : picture_file::refused_words(shown.refused));
    picture_note_->setVisible(!shown.refused.isEmpty());
    if (!shown.pixmap.isNull()) {
        image_label_->setPixmap(shown.pixmap);
        image_label_->show();
    } else {
        image_label_->clear();
        image_label_->hide();
    }
}

void ExamPage::_refresh_palette()
{
    const std::size_t n = std::min({palette_.size(), questions_.size(), answers_.size()});
    for (std::size_t i = 0; i < n; ++i) {
        QString name;
        if (static_cast<int>(i) == index_)
            name = QStringLiteral("PaletteCurrent");
        else if (grading::is_answered(questions_[i], answers_[i]))
            name = QStringLiteral("PaletteAnswered");
        else
            name = QStringLiteral("Palette");
        if (palette_[i]->objectName() != name) restyle(palette_[i], name);
    }
}

void ExamPage::_on_changed(int index)
{
    // A marked attempt keeps the answers it was marked on.
    if (submitted_) return;
    const auto i = static_cast<std::size_t>(index);
    answers_[i] = widgets_[i]->value();
    unsaved_.insert(i);
    _refresh_palette();
    _save_unsaved();
}

void ExamPage::_save_unsaved()
{
    try {
        while (!unsaved_.empty()) {
            const std::size_t i = *unsaved_.begin();
            db_->save_response(attempt_id_, questions_[i].id, answers_[i]);
            unsaved_.erase(unsaved_.begin());
        }
    } catch (const SqliteError&) {
        // A full disk or a locked database: the answers stay on the page, and
        // every later change or finishing tries again. Said once, not at
        // every keystroke.
        if (unsaved_reported_) return;
        unsaved_reported_ = true;
        interaction::warning(this, QStringLiteral("Saving answers"),
                             QStringLiteral("Your answers could not be saved just now. They are kept on the screen "
                                            "and will be saved again when you change an answer or finish the test."));
    }
}

qint64 ExamPage::_elapsed() const
{
    if (!started_) return 0;
    const double seconds = (stopped_at_ ? *stopped_at_ : clock::monotonic()) - *started_ - stood_s_;
    return seconds > 0 ? static_cast<qint64>(std::floor(seconds)) : 0;
}

bool ExamPage::_has_time_limit() const
{
    // A duration of 0 or less sets no time limit; practice is never timed.
    return paper_.duration_minutes && *paper_.duration_minutes > 0 && mode_ != storage::MODE_PRACTICE;
}

void ExamPage::_tick()
{
    if (!_has_time_limit()) {
        timer_label_->setText(QStringLiteral("Time  ") + minutes_seconds(_elapsed()));
        return;
    }
    const qint64 left = *paper_.duration_minutes * 60 - _elapsed();
    if (left <= 0) {
        timer_label_->setText(QStringLiteral("Time's up!"));
        _submit(true);
        return;
    }
    timer_label_->setText(QStringLiteral("Time left  ") + minutes_seconds(left));
    if (left <= 60) timer_label_->setStyleSheet(QStringLiteral("color: ") + theme::DANGER + QStringLiteral(";"));
}

}  // namespace ilvor::pages
