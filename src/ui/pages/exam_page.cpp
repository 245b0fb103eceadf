// The exam page's construction: the attempt, the card that shows one question
// and its answer widget at a time, the layout and the connections of its controls.
#include "ui/pages/exam_page.h"

#include "core/base/clock.h"
#include "core/storage/settings.h"
#include "ui/interaction.h"
#include "ui/question_widgets/factory.h"
#include "ui/question_widgets/flow_layout.h"
#include "ui/question_widgets/question_widget.h"
#include "ui/speech.h"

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
    QLabel* label = _label(text, name, wrap);
    label->setTextFormat(Qt::PlainText);
    return label;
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

ExamPage::ExamPage(std::shared_ptr<storage::Database> database, const storage::Student& student_,
                   const paper::Paper& paper_, const paper::AnswerKey& key, const QString& mode_, QWidget* parent)
    : Page(std::move(database), parent), student(student_), paper(paper_), _key(key), mode(mode_)
{
    title_ = paper.title;
    if (mode == storage::MODE_PRACTICE) title_ += QStringLiteral("  (practice)");

    questions = paper.questions();
    for (const auto& section : paper.sections)
        for (const auto& question : section.questions) section_of[question.id] = &section;

    attempt_id_ = db->start_attempt(student.id, paper, mode);
    submitted_ = false;
    index_ = 0;

    // The card has every pixel of height the page can spare: a laptop's
    // screen is short, and a question that must be scrolled hides answers.
    auto* main = new QVBoxLayout(this);
    main->setContentsMargins(40, 12, 40, 12);
    _build_header(main);
    _build_card(main);
    feedback = plain_label({}, QStringLiteral("Section"));
    feedback->setAlignment(Qt::AlignCenter);
    feedback->hide();
    main->addWidget(feedback);
    _build_navigation(main);

    ticker = new QTimer(this);
    connect(ticker, &QTimer::timeout, this, _handler([this] { _tick(); }));
    ticker->start(1000);
    _tick();
    go(0);
    prompt_label->installEventFilter(this);
}

bool ExamPage::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == prompt_label && event->type() == QEvent::Paint && !started) {
        started = clock::monotonic();
        prompt_label->removeEventFilter(this);
    }
    return Page::eventFilter(watched, event);
}

ExamPage::~ExamPage() = default;

void ExamPage::_build_header(QVBoxLayout* main)
{
    auto* row = new QHBoxLayout;
    row->addWidget(plain_label(paper.title, QStringLiteral("Section")), 1);
    progress = plain_label({}, QStringLiteral("Muted"), false);
    row->addWidget(progress);
    row->addSpacing(12);

    reader_ = std::make_unique<speech::Reader>(db.get());
    auto_read = settings::get(*db, settings::TTS_AUTO);
    if (reader_->available()) {
        read_aloud_ = _button(QStringLiteral("\U0001F50A  Read aloud"), _handler([this] {
            reader_->say(speech::spoken_text(questions.at(index_)));
        }));
        row->addWidget(read_aloud_);
    }

    timer_label = plain_label({}, QStringLiteral("Timer"), false);
    row->addSpacing(12);
    row->addWidget(timer_label);
    main->addLayout(row);
}

void ExamPage::_build_card(QVBoxLayout* main)
{
    auto [frame, card] = _card();
    card->setContentsMargins(20, 10, 20, 10);
    section_label = plain_label({}, QStringLiteral("Section"));
    prompt_label = plain_label({}, QStringLiteral("Prompt"));
    prompt_label->setTextInteractionFlags(Qt::NoTextInteraction);
    marks_label = plain_label({}, QStringLiteral("Muted"), false);
    image_label = new QLabel;
    image_label->setAlignment(Qt::AlignLeft);
    // The section's name and the question's marks share the card's top line.
    auto* top = new QHBoxLayout;
    top->addWidget(section_label, 1);
    top->addWidget(marks_label, 0, Qt::AlignRight | Qt::AlignVCenter);
    card->addLayout(top);
    card->addWidget(prompt_label);
    picture_note = plain_label({}, QStringLiteral("Muted"));
    picture_note->setObjectName(QStringLiteral("PictureRefused"));
    picture_note->hide();
    card->addWidget(picture_note);
    card->addSpacing(4);

    // A question's picture stands beside its answers rather than above them,
    // so that both are seen together on a short screen.
    auto* body = new QHBoxLayout;
    image_label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    body->addWidget(image_label, 0, Qt::AlignTop);
    stack = new QStackedWidget;
    widgets.assign(questions.size(), nullptr);
    answers_.reserve(questions.size());
    for (const auto& question : questions) answers_.push_back(question_widgets::untouched_value(question));
    body->addWidget(stack, 1);
    card->addLayout(body, 1);
    // No Tab stop of its own (_scroll): Tab goes straight to the answer, whose
    // focused control the card scrolls into view; Page Up and Page Down pressed
    // on a control of the card still scroll it.
    card_area = _scroll(frame);
    main->addWidget(card_area, 1);
}

void ExamPage::_build_navigation(QVBoxLayout* main)
{
    back = _button(QStringLiteral("\u25C0  Back"), _handler([this] { go(index_ - 1); }));
    next = _button(QStringLiteral("Next  \u25B6"), _handler([this] { go(index_ + 1); }), QStringLiteral("Primary"));
    finish = _button(QStringLiteral("Finish test"), _handler([this] { _confirm_finish(); }));
    check = _button(QStringLiteral("Check my answer"), _handler([this] { _check_answer(); }));
    // Hidden before it has a parent; shown with the page in practice mode.
    if (mode != storage::MODE_PRACTICE) check->hide();

    // The question buttons side by side, a long paper's on in further rows:
    // every one stays whole and in view, none scrolls sideways out of sight.
    // The buttons that move on end the last row where they fit there, so a
    // short paper keeps everything on one line, as Tab visits it.
    auto* foot = new QWidget;
    auto* flow = new question_widgets::FlowLayout(foot, 6);
    flow->setContentsMargins(0, 0, 0, 0);
    palette.reserve(questions.size());
    for (int i = 0; i < static_cast<int>(questions.size()); ++i) {
        QPushButton* button = _button(QString::number(questions[static_cast<std::size_t>(i)].number),
                                      _handler([this, i] { go(i); }), QStringLiteral("Palette"));
        palette.push_back(button);
        flow->addWidget(button);
    }
    auto* moves = new QWidget;
    auto* row = new QHBoxLayout(moves);
    row->setContentsMargins(8, 0, 0, 0);
    row->addWidget(back);
    row->addWidget(check);
    row->addWidget(finish);
    row->addWidget(next);
    flow->set_trailing(moves);
    main->addWidget(foot);
}

std::vector<QWidget*> ExamPage::_tab_order() const
{
    std::vector<QWidget*> order;
    if (read_aloud_) order.push_back(read_aloud_);
    // The controls of the answer on screen in their own order.
    if (auto* shown = qobject_cast<const question_widgets::QuestionWidget*>(stack->currentWidget()))
        for (QWidget* w : shown->keyboard_order()) order.push_back(w);
    order.insert(order.end(), palette.begin(), palette.end());
    for (QPushButton* button : {back, check, finish, next}) order.push_back(button);
    std::erase_if(order, [](const QWidget* w) {
        return !w->isVisible() || !w->isEnabled() || !(w->focusPolicy() & Qt::TabFocus) || w->focusProxy();
    });
    return order;
}

QWidget* ExamPage::first_control()
{
    const std::vector<QWidget*> order = _tab_order();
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
    target->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    if (card_area->widget()->isAncestorOf(target)) card_area->ensureWidgetVisible(target);
    return true;
}

}  // namespace ilvor::pages
