#include "ui/pages/papers_page.h"

#include "core/base/errors.h"
#include "core/base/plural.h"
#include "core/library/library.h"
#include "core/library/paper_summary.h"
#include "core/storage/settings.h"
#include "printing/layouts.h"
#include "ui/dialogs/paper_opening.h"
#include "ui/dialogs/paper_removal.h"
#include "ui/base/interaction.h"
#include "ui/pages/page_scroll.h"
#include "ui/pages/plain_label.h"
#include "ui/dialogs/print_preview.h"
#include "ui/painted/avatar.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QScreen>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <set>

namespace ilvor::pages {

namespace {

const QString START_TEST = QStringLiteral("Start test");

const QString DOT = QStringLiteral(" \u00B7 ");

// The tag a card shows after the grade and subject.
QString origin_tag(const QString& origin)
{
    if (origin == storage::ORIGIN_SAMPLE) return QStringLiteral("Free sample");
    if (origin == storage::ORIGIN_GENERATED) return QStringLiteral("Made by you");
    return {};
}

// The paper's time limit in minutes; none when it sets none. A limit of 0 or
// less means no limit, as it does on the exam page.
std::optional<long long> time_limit(const std::optional<long long>& duration_minutes)
{
    if (duration_minutes && *duration_minutes > 0) return duration_minutes;
    return std::nullopt;
}

// Cards made at a time as the list is scrolled, and the most a list filled
// anew makes: more than the tallest screen shows, so that the next ones are
// made before they are scrolled to.
constexpr std::size_t CARDS_AT_ONCE = 24;
// The height a card of three short lines takes on the list, its spacing
// included: what a list filled anew counts on to cover its view.
constexpr int CARD_PITCH = 110;

// Takes a widget off the page at once. The card whose own button is being
// handled (busy) is deleted only when control is back in the event loop, and is
// taken off by a new parent, which restyles it and all its parts; any other
// widget is deleted at once, which costs far less.
void drop(QWidget* widget, const QWidget* busy)
{
    if (widget != busy) {
        delete widget;
        return;
    }
    widget->setParent(nullptr);
    widget->deleteLater();
}

}  // namespace

PapersPage::PapersPage(std::shared_ptr<storage::Database> database, const storage::Student& student, QWidget* parent)
    : Page(std::move(database), parent), student_(student)
{
    title_ = QStringLiteral("Tests for ") + student_.name;

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(40, 24, 40, 24);

    // The greeting has a line of its own above the buttons, so that neither is
    // cut off in a narrow window or with a long name.
    auto* greeting = new QHBoxLayout;
    auto* avatar = new QToolButton;
    avatar->setIcon(QIcon(avatar::avatar_pixmap(&student_, 128)));
    avatar->setIconSize(QSize(64, 64));
    avatar->setAutoRaise(true);
    avatar->setProperty("picture", true);  // framed in the accent colour when focused
    avatar->setToolTip(QStringLiteral("My dashboard"));
    // Named apart from the "My dashboard" button that does the same.
    avatar->setAccessibleName(QStringLiteral("My picture"));
    avatar->setAccessibleDescription(QStringLiteral("Opens my dashboard"));
    connect(avatar, &QToolButton::clicked, this, interaction::guard([this] { emit profile_requested(student_); }));
    greeting->addWidget(avatar);
    greeting->addWidget(detail::plain_label(QStringLiteral("Hi ") + student_.name + QStringLiteral("! Pick a test."),
                                     QStringLiteral("Title")),
                        1);
    layout->addLayout(greeting);

    auto* top = new QHBoxLayout;
    top->addStretch(1);
    if (settings::get(*db_, settings::CHILDREN_MAKE_TESTS))
        top->addWidget(button(
            QStringLiteral("Make my own test"), [this] { emit make_test_requested(student_); }, QStringLiteral("Primary")));
    top->addWidget(button(QStringLiteral("My dashboard"), [this] { emit profile_requested(student_); }));
    top->addWidget(button(QStringLiteral("My results"), [this] { emit history_requested(student_); }));
    top->addWidget(button(QStringLiteral("Change child"), [this] { emit students_requested(); }));
    layout->addLayout(top);

    all_grades_ = new QCheckBox(QStringLiteral("Show tests for other grades too"));
    connect(all_grades_, &QCheckBox::toggled, this, interaction::guard([this] {
                _fill();
                emit other_grades_changed(all_grades_->isChecked());
            }));
    layout->addWidget(all_grades_);

    list_host_ = new QWidget;
    list_layout_ = new QVBoxLayout(list_host_);
    list_layout_->setSpacing(14);
    list_scroll_ = new PageScroll(list_host_);
    layout->addWidget(list_scroll_, 1);
    // Queued: cards are added once the scroll area has finished laying out.
    const QScrollBar* bar = list_scroll_->verticalScrollBar();
    connect(bar, &QScrollBar::valueChanged, this, interaction::guard([this] { _make_more(); }), Qt::QueuedConnection);
    connect(bar, &QScrollBar::rangeChanged, this, interaction::guard([this] { _make_more(); }), Qt::QueuedConnection);

    _fill();
}

QWidget* PapersPage::first_control()
{
    for (int i = 0; i < list_layout_->count(); ++i) {
        QWidget* card = list_layout_->itemAt(i)->widget();
        if (!card) continue;
        for (QPushButton* button : card->findChildren<QPushButton*>())
            if (button->text() == START_TEST) return button;
    }
    return nullptr;
}

void PapersPage::set_other_grades(bool shown)
{
    all_grades_->setChecked(shown);
}

void PapersPage::_fill(const QWidget* busy)
{
    const std::optional<int> grade =
        all_grades_->isChecked() ? std::nullopt : std::optional<int>(student_.grade);
    const auto records = db_->list_papers(grade, true, student_.id);
    // A list filled again (after a removal) keeps as much of it made as before.
    const std::size_t made = std::max(_cards_to_cover(), cards_.size());

    // Everything is taken off the list; the cards stay at hand until the
    // summaries show which of them can be put back.
    Cards old = std::move(cards_);
    cards_.clear();
    unmade_.clear();
    std::set<QWidget*> old_cards;
    for (const auto& [key, card] : old) old_cards.insert(card.widget);
    while (QLayoutItem* item = list_layout_->takeAt(0)) {
        if (QWidget* widget = item->widget(); widget && !old_cards.contains(widget)) drop(widget, busy);
        delete item;
    }

    if (records.empty())
        list_layout_->addWidget(label(QStringLiteral("There are no tests for Grade %1 yet. Tick the box above to "
                                                     "see other grades.")
                                          .arg(student_.grade),
                                      QStringLiteral("Subtitle")));
    list_layout_->addStretch(1);
    // Whatever happens below, the cards not put back go.
    const auto drop_old = [&] {
        for (const auto& [key, card] : old) drop(card.widget, busy);
    };
    const auto first_unmade = records.begin() + std::ptrdiff_t(std::min(made, records.size()));
    // A card whose paper is not among those made now cannot be put back: it
    // goes before the new cards are made, which then take its memory instead
    // of growing the process's.
    std::set<std::pair<QString, long long>> to_make;
    for (auto record = records.begin(); record != first_unmade; ++record)
        to_make.emplace(record->paper_id, record->version);
    std::erase_if(old, [&](const auto& entry) {
        if (to_make.contains(entry.first)) return false;
        drop(entry.second.widget, busy);
        return true;
    });
    try {
        _add_cards({records.begin(), first_unmade}, old);
    } catch (...) {
        drop_old();
        throw;
    }
    drop_old();
    unmade_.assign(first_unmade, records.end());
    _make_more_soon();
}

std::size_t PapersPage::_cards_to_cover() const
{
    // The view once the page is on screen; before that the screen, the most the view can be.
    const int view = list_scroll_->isVisible() ? list_scroll_->viewport()->height() : screen()->availableGeometry().height();
    // The view and the screen below it, which _make_more would otherwise fill at once.
    return std::min(CARDS_AT_ONCE, std::size_t(std::max(0, 2 * view) / CARD_PITCH + 2));
}

void PapersPage::_add_cards(const std::vector<storage::PaperRecord>& records, Cards& old)
{
    // Qt lays out the parents of a widget as it is shown: cards shown one by
    // one would each lay the whole list out again. They are shown while the
    // list's layout is off, and the list is laid out once after the last.
    const bool on_screen = list_host_->isVisible();
    struct LayoutOff {
        QLayout* layout;
        explicit LayoutOff(QLayout* layout) : layout(layout) { layout->setEnabled(false); }
        ~LayoutOff()
        {
            layout->setEnabled(true);
            layout->invalidate();
        }
    } off(list_layout_);
    // A card is made as soon as its file is read, while the files after it
    // are still being read.
    paper_summary::summaries_of(records, [&](std::size_t i, const paper_summary::Opened& opened) {
        QWidget* card = _add_card(records[i], opened, old);
        if (on_screen) card->show();
    });
}

void PapersPage::showEvent(QShowEvent* event)
{
    Page::showEvent(event);
    _make_more_soon();
}

void PapersPage::_make_more()
{
    // The scroll bar tells how far the cards reach only once the list is on
    // screen; until then it reads as if the cards filled nothing.
    if (!list_scroll_->isVisible()) return;
    const QScrollBar* bar = list_scroll_->verticalScrollBar();
    if (unmade_.empty() || bar->maximum() - bar->value() > bar->pageStep()) return;
    const auto next = unmade_.begin() + std::ptrdiff_t(std::min(unmade_.size(), CARDS_AT_ONCE));
    Cards none;
    _add_cards({unmade_.begin(), next}, none);
    unmade_.erase(unmade_.begin(), next);
    _make_more_soon();
}

void PapersPage::_make_more_soon()
{
    // A view taller than the cards made moves no scroll bar, so the view is
    // looked at again once the list is laid out (and when the page is shown).
    if (!unmade_.empty()) QTimer::singleShot(0, this, interaction::guard([this] { _make_more(); }));
}

QWidget* PapersPage::_add_card(const storage::PaperRecord& record, const paper_summary::Opened& opened, Cards& old)
{
    auto key = std::pair(record.paper_id, record.version);
    QWidget* widget = nullptr;
    if (const auto found = old.find(key);
        found != old.end() && found->second.record == record && found->second.opened == opened) {
        widget = found->second.widget;
        old.erase(found);
    } else {
        widget = _paper_card(record, opened);
    }
    list_layout_->insertWidget(list_layout_->count() - 1, widget);  // before the stretch
    cards_.insert_or_assign(std::move(key), Card{widget, record, opened});
    return widget;
}

QWidget* PapersPage::_paper_card(const storage::PaperRecord& record, const paper_summary::Opened& opened)
{
    auto [card, card_layout] = detail::card();
    if (!opened.summary) {
        card_layout->addWidget(detail::plain_label(paper_opening::could_not_open(record.title, opened.problem)));
        return card;
    }
    const paper_summary::Summary& paper = *opened.summary;

    auto* row = new QHBoxLayout;
    auto* column = new QVBoxLayout;
    column->addWidget(detail::plain_label(QStringLiteral("Grade %1").arg(paper.grade) + DOT + paper.subject_name
                                       + QStringLiteral("   ") + origin_tag(record.origin),
                                   QStringLiteral("Section")));
    column->addWidget(detail::plain_label(paper.title));
    const auto limit = time_limit(paper.duration_minutes);
    column->addWidget(label(plural::counted(paper.questions, QStringLiteral("question")) + DOT
                                 + fmt(paper.total_marks)
                                 + (paper.total_marks == 1 ? QStringLiteral(" mark") : QStringLiteral(" marks")) + DOT
                                 + (limit ? plural::counted(*limit, QStringLiteral("minute"))
                                          : QStringLiteral("No time limit")),
                             QStringLiteral("Muted")));
    row->addLayout(column, 1);

    if (record.origin == storage::ORIGIN_GENERATED)
        row->addWidget(button(QStringLiteral("Remove"), [this, record] { _remove(record); }));
    // The paper itself is read when it is wanted: the list keeps only what it shows.
    row->addWidget(button(QStringLiteral("Print blank paper"), [this, record] {
        const auto loaded = paper_opening::open_or_tell(this, record);
        if (!loaded) return;
        const QString html = print_preview::made_html(
            this, [this, &loaded] { return layouts::question_paper_html(loaded->paper, student_.name); });
        print_preview::print_preview(this, html, loaded->paper.title);
    }));
    row->addWidget(button(START_TEST, [this, record] { _start(record); }, QStringLiteral("Primary")));
    card_layout->addLayout(row);
    return card;
}

void PapersPage::_remove(const storage::PaperRecord& record)
{
    const QString text = QStringLiteral("Remove \"") + record.title + QStringLiteral("\"? Your results are kept.");
    if (!interaction::ask_yes_no(this, QStringLiteral("Remove test"), text)) return;
    paper_removal::remove_paper(this, *db_, record.paper_id);
    const auto shown = cards_.find(std::pair(record.paper_id, record.version));
    QWidget* removed = shown != cards_.end() ? shown->second.widget : nullptr;
    const int place = removed ? list_layout_->indexOf(removed) : -1;
    _fill(removed);
    _focus_card(std::max(place, 0));
}

void PapersPage::_focus_card(int place)
{
    std::set<QWidget*> listed;
    for (const auto& [key, card] : cards_) listed.insert(card.widget);
    std::vector<QWidget*> cards;  // in list order
    for (int i = 0; i < list_layout_->count(); ++i)
        if (QWidget* card = list_layout_->itemAt(i)->widget(); listed.contains(card)) cards.push_back(card);
    if (cards.empty()) {
        // Nothing is left in the list: the box that lists more is next to it.
        all_grades_->setFocus(Qt::TabFocusReason);
        return;
    }
    QWidget* card = cards[std::min(std::size_t(place), cards.size() - 1)];
    // The card's own Remove when it has one (removing one's tests in a row),
    // else its Start test.
    QPushButton* chosen = nullptr;
    for (QPushButton* button : card->findChildren<QPushButton*>()) {
        if (button->text() == QLatin1String("Remove")) chosen = button;
        if (!chosen && button->text() == START_TEST) chosen = button;
    }
    if (!chosen) return;
    chosen->setFocus(Qt::TabFocusReason);
    list_scroll_->ensureWidgetVisible(chosen);
}

void PapersPage::_start(const storage::PaperRecord& record)
{
    const auto opened = paper_opening::open_or_tell(this, record);
    if (!opened) return;
    const paper::LoadedPaper& loaded = *opened;
    const paper::Paper& paper = loaded.paper;
    const auto limit = time_limit(paper.duration_minutes);
    const QString timing = limit ? QStringLiteral("You will have ") + plural::counted(*limit, QStringLiteral("minute")) + QLatin1Char('.')
                                 : QStringLiteral("There is no time limit.");

    if (!settings::get(*db_, settings::PRACTICE_MODE)) {
        const QString text =
            QStringLiteral("Start \"") + paper.title + QStringLiteral("\"?\n\n") + timing;
        if (interaction::ask_yes_no(this, QStringLiteral("Ready?"), text, QMessageBox::Yes))
            emit test_requested(student_, paper, loaded.key, storage::MODE_TEST);
        return;
    }

    QMessageBox box(this);
    box.setIcon(QMessageBox::NoIcon);
    box.setWindowTitle(QStringLiteral("Ready?"));
    box.setTextFormat(Qt::RichText);
    box.setText(QStringLiteral("<b>") + paper.title.toHtmlEscaped()
                + QStringLiteral("</b><br><br>How do you want to do it?<br><br><b>Test</b>: like a real exam. ")
                + timing.toHtmlEscaped()
                + QStringLiteral("<br><b>Practice</b>: check each answer as you go, and try again if it's wrong. "
                                 "No timer."));
    QPushButton* test = box.addButton(QStringLiteral("Test"), QMessageBox::AcceptRole);
    QPushButton* practice = box.addButton(QStringLiteral("Practice"), QMessageBox::AcceptRole);
    box.addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
    interaction::keep_title_whole(box);
    interaction::exec(box);
    // Both ways in share the accept role, so the button itself says which was chosen.
    if (box.clickedButton() == test)
        emit test_requested(student_, paper, loaded.key, storage::MODE_TEST);
    else if (box.clickedButton() == practice)
        emit test_requested(student_, paper, loaded.key, storage::MODE_PRACTICE);
}

}  // namespace ilvor::pages
