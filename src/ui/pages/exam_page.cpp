// The exam page's construction: the attempt, the card that shows one question
// and its answer widget at a time, the layout and the connections of its controls.
#include "ui/pages/exam_page.h"

#include "core/base/clock.h"
#include "core/storage/settings.h"
#include "ui/base/interaction.h"
#include "ui/controls/text_thread.h"
#include "ui/controls/wrapped_text.h"
#include "ui/question_widgets/factory.h"
#include "ui/question_widgets/flow_layout.h"
#include "ui/question_widgets/question_widget.h"
#include "ui/base/speech.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <chrono>
#include <utility>

namespace ilvor::pages {

namespace {

// A label of the page that shows its text exactly as given: paper texts are
// never taken as markup.
QLabel* plain_label(const QString& text, const QString& name, bool wrap = true)
{
    QLabel* shown = label(text, name, wrap);
    shown->setTextFormat(Qt::PlainText);
    return shown;
}

}  // namespace

ExamPage::Busy::Busy(ExamPage& page) : page_(page)
{
    ++page_.busy_;
}

ExamPage::Busy::~Busy()
{
    if (--page_.busy_ == 0 && page_.handover_pending_) {
        page_.handover_pending_ = false;
        interaction::guarded([this] { page_._hand_over(page_.handover_auto_); });
    }
}

std::function<void()> ExamPage::_handler(std::function<void()> body)
{
    return [this, body = std::move(body)] {
        Busy busy(*this);
        interaction::guarded(body);
    };
}

Headline ExamPage::headline() const
{
    return {{}, paper_.title, mode_ == storage::MODE_PRACTICE ? QStringLiteral("  (practice)") : QString()};
}

ExamPage::ExamPage(std::shared_ptr<storage::Database> database, const storage::Student& student,
                   const paper::Paper& paper, const paper::AnswerKey& key, qint64 attempt_id, const QString& mode,
                   QWidget* parent)
    : Page(std::move(database), parent), student_(student), paper_(paper), key_(key), mode_(mode),
      attempt_id_(attempt_id)
{
    title_ = headline().whole();

    questions_ = paper_.questions();
    for (const auto& section : paper_.sections)
        for (const auto& question : section.questions) section_of_[question.id] = &section;

    submitted_ = false;
    index_ = 0;

    // The card has every pixel of height the page can spare: a laptop's
    // screen is short, and a question that must be scrolled hides answers.
    auto* main = new QVBoxLayout(this);
    main->setContentsMargins(40, 12, 40, 12);
    _build_header(main);
    _build_card(main);
    feedback_ = plain_label({}, QStringLiteral("Section"));
    feedback_->setAlignment(Qt::AlignCenter);
    feedback_->hide();
    main->addWidget(feedback_);
    _build_navigation(main);

    ticker_ = new QTimer(this);
    connect(ticker_, &QTimer::timeout, this, _handler([this] { _tick(); }));
    ticker_->start(1000);
    _tick();
    // A text of the question shaped on the text thread has come: the
    // question is painted with it, and looked at again after that pass.
    const auto arrived = [this] {
        if (!awaits_texts_) return;
        awaits_texts_ = false;
        prompt_label_->installEventFilter(this);
        prompt_label_->update();
    };
    connect(text_thread::arrivals(), &text_thread::Arrivals::shaped, this, arrived);
    connect(text_thread::arrivals(), &text_thread::Arrivals::drawn, this, arrived);
    _go(0);
}

bool ExamPage::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == prompt_label_ && event->type() == QEvent::Paint) {
        // The question is looked at once the pass that paints the prompt has
        // painted the rest of the page too (the answers below it), not at its
        // start.
        prompt_label_->removeEventFilter(this);
        QMetaObject::invokeMethod(this, [this] { _on_screen(); }, Qt::QueuedConnection);
    }
    return Page::eventFilter(watched, event);
}

void ExamPage::_on_screen()
{
    const double now = clock::monotonic();
    if (text_thread::owes(_shown_texts())) {
        // Blank where a text of the question waits: not yet on the screen
        // for the child. Texts owed to anything else hold nothing.
        if (started_ && !stopped_at_) stopped_at_ = now;
        awaits_texts_ = true;
        return;
    }
    if (!started_) {
        started_ = now;
    } else if (stopped_at_) {
        stood_s_ += now - *stopped_at_;
        stopped_at_.reset();
    }
}

QStringList ExamPage::_shown_texts() const
{
    QStringList texts;
    // Some answers draw their choices' words themselves, as they are written.
    const paper::Question& question = questions_.at(index_);
    for (const auto* choices :
         {&question.options, &question.left, &question.right, &question.items, &question.groups, &question.tiles})
        for (const paper::Choice& choice : *choices) texts << choice.text;
    // What the card's visible labels, buttons and lists show: the section,
    // the prompt and the answer on the screen (not the answers stacked
    // behind it).
    for (const QWidget* shown : card_area_->widget()->findChildren<QWidget*>()) {
        if (!shown->isVisible()) continue;
        if (const auto* words = qobject_cast<const QLabel*>(shown)) {
            texts << words->text();
        } else if (const auto* button = qobject_cast<const QAbstractButton*>(shown)) {
            texts << wrapped_text::without_mnemonics(button->text());
        } else if (const auto* view = qobject_cast<const QAbstractItemView*>(shown); view && view->model()) {
            const QAbstractItemModel& model = *view->model();
            for (int row = 0; row < model.rowCount(); ++row)
                for (int column = 0; column < model.columnCount(); ++column)
                    texts << model.index(row, column).data().toString();
        }
    }
    return texts;
}

ExamPage::~ExamPage()
{
    // What was decoded ahead for a question never shown is not kept for later.
    picture_file::forget_ahead();
}

void ExamPage::_build_header(QVBoxLayout* main)
{
    auto* row = new QHBoxLayout;
    row->addWidget(plain_label(paper_.title, QStringLiteral("Section")), 1);
    progress_ = plain_label({}, QStringLiteral("Muted"), false);
    row->addWidget(progress_);
    row->addSpacing(12);

    reader_ = std::make_unique<speech::Reader>(db_.get());
    auto_read_ = settings::get(*db_, settings::TTS_AUTO);
    if (reader_->available()) {
        read_aloud_ = button(QStringLiteral("\U0001F50A  Read aloud"), _handler([this] {
            reader_->say(speech::spoken_text(questions_.at(index_)));
        }));
        row->addWidget(read_aloud_);
    }

    timer_label_ = plain_label({}, QStringLiteral("Timer"), false);
    row->addSpacing(12);
    row->addWidget(timer_label_);
    main->addLayout(row);
}

void ExamPage::_build_card(QVBoxLayout* main)
{
    auto [frame, card] = detail::card();
    card->setContentsMargins(20, 10, 20, 10);
    section_label_ = plain_label({}, QStringLiteral("Section"));
    prompt_label_ = plain_label({}, QStringLiteral("Prompt"));
    prompt_label_->setTextInteractionFlags(Qt::NoTextInteraction);
    marks_label_ = plain_label({}, QStringLiteral("Muted"), false);
    image_label_ = new QLabel;
    image_label_->setAlignment(Qt::AlignLeft);
    // The section's name and the question's marks share the card's top line.
    auto* top = new QHBoxLayout;
    top->addWidget(section_label_, 1);
    top->addWidget(marks_label_, 0, Qt::AlignRight | Qt::AlignVCenter);
    card->addLayout(top);
    card->addWidget(prompt_label_);
    picture_note_ = plain_label({}, QStringLiteral("Muted"));
    picture_note_->setObjectName(QStringLiteral("PictureRefused"));
    picture_note_->hide();
    card->addWidget(picture_note_);
    card->addSpacing(4);

    // A question's picture stands beside its answers rather than above them,
    // so that both are seen together on a short screen.
    auto* body = new QHBoxLayout;
    image_label_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    body->addWidget(image_label_, 0, Qt::AlignTop);
    stack_ = new QStackedWidget;
    widgets_.assign(questions_.size(), nullptr);
    answers_.reserve(questions_.size());
    for (const auto& question : questions_) answers_.push_back(question_widgets::untouched_value(question));
    body->addWidget(stack_, 1);
    card->addLayout(body, 1);
    // No Tab stop of its own (detail::scroll): Tab goes straight to the answer, whose
    // focused control the card scrolls into view; Page Up and Page Down pressed
    // on a control of the card still scroll it.
    card_area_ = detail::scroll(frame);
    main->addWidget(card_area_, 1);
}

void ExamPage::_build_navigation(QVBoxLayout* main)
{
    back_ = button(QStringLiteral("\u25C0  Back"), _handler([this] { _go(index_ - 1); }));
    next_ = button(QStringLiteral("Next  \u25B6"), _handler([this] { _go(index_ + 1); }), QStringLiteral("Primary"));
    finish_ = button(QStringLiteral("Finish test"), _handler([this] { _confirm_finish(); }));
    check_ = button(QStringLiteral("Check my answer"), _handler([this] { _check_answer(); }));
    // Hidden before it has a parent; shown with the page in practice mode.
    if (mode_ != storage::MODE_PRACTICE) check_->hide();

    // The question buttons side by side, a long paper's on in further rows:
    // every one stays whole and in view, none scrolls sideways out of sight.
    // The buttons that move on end the last row where they fit there, so a
    // short paper keeps everything on one line, as Tab visits it.
    auto* foot = new QWidget;
    auto* flow = new question_widgets::FlowLayout(foot, 6);
    flow->setContentsMargins(0, 0, 0, 0);
    palette_.reserve(questions_.size());
    for (int i = 0; i < static_cast<int>(questions_.size()); ++i) {
        QPushButton* jump = button(QString::number(questions_[static_cast<std::size_t>(i)].number),
                                   _handler([this, i] { _go(i); }), QStringLiteral("Palette"));
        palette_.push_back(jump);
        flow->addWidget(jump);
    }
    auto* moves = new QWidget;
    auto* row = new QHBoxLayout(moves);
    row->setContentsMargins(8, 0, 0, 0);
    row->addWidget(back_);
    row->addWidget(check_);
    row->addWidget(finish_);
    row->addWidget(next_);
    flow->set_trailing(moves);
    main->addWidget(foot);
}

std::vector<QWidget*> ExamPage::_tab_order() const
{
    std::vector<QWidget*> order;
    if (read_aloud_) order.push_back(read_aloud_);
    // The controls of the answer on screen in their own order.
    if (auto* shown = qobject_cast<const question_widgets::QuestionWidget*>(stack_->currentWidget()))
        for (QWidget* w : shown->keyboard_order()) order.push_back(w);
    order.insert(order.end(), palette_.begin(), palette_.end());
    for (QPushButton* button : {back_, check_, finish_, next_}) order.push_back(button);
    std::erase_if(order, [](const QWidget* w) {
        return !w->isVisible() || !w->isEnabled() || !(w->focusPolicy() & Qt::TabFocus) || w->focusProxy();
    });
    return order;
}

QWidget* ExamPage::first_control()
{
    // The page opens on the answer, what the child comes to it for; "Read
    // aloud" stays before it in Tab order, above it on screen.
    const std::vector<QWidget*> order = _tab_order();
    const QWidget* shown = stack_->currentWidget();
    for (QWidget* w : order)
        if (shown && (w == shown || shown->isAncestorOf(w))) return w;
    return order.empty() ? nullptr : order.front();
}

bool ExamPage::focusNextPrevChild(bool forward)
{
    const std::vector<QWidget*> order = _tab_order();
    QWidget* current = QApplication::focusWidget();
    const auto at = std::find(order.begin(), order.end(), current);
    if (order.empty() || at == order.end()) return Page::focusNextPrevChild(forward);
    const auto n = static_cast<std::ptrdiff_t>(order.size());
    const std::ptrdiff_t place = (at - order.begin() + (forward ? 1 : n - 1)) % n;
    QWidget* target = order[static_cast<std::size_t>(place)];
    // The focus arriving by a key brings the target into view (the program's
    // key rules), and a drawn answer area its key cursor after that.
    target->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

}  // namespace ilvor::pages
