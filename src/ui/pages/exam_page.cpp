// The exam page's construction: the attempt, the card that shows one question
// and its answer widget at a time, the layout and the connections of its controls.
#include "ui/pages/exam_page.h"

#include "core/clock.h"
#include "core/settings.h"
#include "ui/interaction.h"
#include "ui/question_widgets/factory.h"
#include "ui/speech.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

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

ExamPage::ExamPage(MainWindow* window, const storage::Student& student_, const paper::Paper& paper_,
                   const paper::AnswerKey& key, const QString& mode_)
    : Page(window), student(student_), paper(paper_), _key(key), mode(mode_)
{
    title_ = paper.title;
    if (mode == storage::MODE_PRACTICE) title_ += QStringLiteral("  (practice)");

    questions = paper.questions();
    for (const auto& section : paper.sections)
        for (const auto& question : section.questions) section_of[question.id] = &section;

    attempt_id_ = db->start_attempt(student.id, paper, mode);
    started = clock::monotonic();
    submitted_ = false;
    index_ = 0;

    auto* main = new QVBoxLayout(this);
    main->setContentsMargins(40, 18, 40, 18);
    _build_header(main);
    progress = plain_label({}, QStringLiteral("Muted"));
    main->addWidget(progress);
    _build_card(main);
    _build_palette(main);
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
    constructing_ = false;
}

ExamPage::~ExamPage() = default;

void ExamPage::showEvent(QShowEvent* event)
{
    Page::showEvent(event);
    // The buttons' size comes from the style sheet, known once they are
    // polished for showing: room for the row and a scroll bar below it.
    QWidget* row = palette_strip->widget();
    palette_strip->setFixedHeight(row->sizeHint().height() + palette_strip->horizontalScrollBar()->sizeHint().height());
}

void ExamPage::_build_header(QVBoxLayout* main)
{
    auto* row = new QHBoxLayout;
    row->addWidget(plain_label(paper.title, QStringLiteral("Section")), 1);

    reader_ = std::make_unique<speech::Reader>(db.get());
    auto_read = settings::get(*db, settings::TTS_AUTO);
    if (reader_->available()) {
        row->addWidget(_button(QStringLiteral("\U0001F50A  Read aloud"), _handler([this] {
            reader_->say(speech::spoken_text(questions.at(index_)));
        })));
    }

    timer_label = plain_label({}, QStringLiteral("Timer"), false);
    row->addSpacing(12);
    row->addWidget(timer_label);
    main->addLayout(row);
}

void ExamPage::_build_card(QVBoxLayout* main)
{
    auto [frame, card] = _card();
    section_label = plain_label({}, QStringLiteral("Section"));
    prompt_label = plain_label({}, QStringLiteral("Prompt"));
    prompt_label->setTextInteractionFlags(Qt::NoTextInteraction);
    marks_label = plain_label({}, QStringLiteral("Muted"));
    image_label = new QLabel;
    image_label->setAlignment(Qt::AlignLeft);
    card->addWidget(section_label);
    card->addWidget(prompt_label);
    card->addWidget(marks_label);
    card->addWidget(image_label);
    card->addSpacing(10);

    stack = new QStackedWidget;
    widgets.assign(questions.size(), nullptr);
    answers_.reserve(questions.size());
    for (const auto& question : questions) answers_.push_back(question_widgets::untouched_value(question));
    card->addWidget(stack, 1);
    card_area = _scroll(frame);
    main->addWidget(card_area, 1);
}

void ExamPage::_build_palette(QVBoxLayout* main)
{
    palette_row = new QHBoxLayout;
    palette_row->setSpacing(6);
    palette.reserve(questions.size());
    for (int i = 0; i < static_cast<int>(questions.size()); ++i) {
        QPushButton* button = _button(QString::number(questions[static_cast<std::size_t>(i)].number),
                                      _handler([this, i] { go(i); }), QStringLiteral("Palette"));
        palette.push_back(button);
        palette_row->addWidget(button);
    }
    palette_row->addStretch(1);
    auto* row = new QWidget;
    row->setLayout(palette_row);
    // Still one row; a long paper's row scrolls sideways instead of squeezing
    // its buttons over each other.
    palette_strip = _scroll(row);
    palette_strip->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    palette_strip->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    main->addWidget(palette_strip, 0);
}

void ExamPage::_build_navigation(QVBoxLayout* main)
{
    back = _button(QStringLiteral("\u25C0  Back"), _handler([this] { go(index_ - 1); }));
    next = _button(QStringLiteral("Next  \u25B6"), _handler([this] { go(index_ + 1); }), QStringLiteral("Primary"));
    finish = _button(QStringLiteral("Finish test"), _handler([this] { _confirm_finish(); }));
    check = _button(QStringLiteral("Check my answer"), _handler([this] { _check_answer(); }));
    // Hidden before it has a parent; shown with the page in practice mode.
    if (mode != storage::MODE_PRACTICE) check->hide();

    auto* row = new QHBoxLayout;
    row->addWidget(back);
    row->addStretch(1);
    row->addWidget(check);
    row->addWidget(finish);
    row->addWidget(next);
    main->addLayout(row);
}

}  // namespace ilvor::pages
