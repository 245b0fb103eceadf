#include "ui/parent/parent_page.h"

#include "ui/parent/blocks.h"
#include "ui/parent/children_view.h"
#include "ui/parent/papers_view.h"
#include "ui/base/interaction.h"
#include "ui/base/keyboard.h"
#include "ui/parent/progress_view.h"
#include "ui/parent/results_view.h"
#include "ui/parent/settings_view.h"
#include "ui/parent/tab_focus.h"
#include "ui/parent/question_bank.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace ilvor::parent {

namespace {

// A frameless scroll area that never scrolls sideways, holding inner (if
// given), named as its tab: it takes the focus when a tab is opened before
// its controls are made, and a screen reader then says where it is.
QScrollArea* scrolling(QWidget* inner, const QString& name)
{
    auto* area = new QScrollArea;
    area->setAccessibleName(name);
    area->viewport()->setAccessibleName(name);  // it reports the area's focus as its own
    area->setWidgetResizable(true);
    area->setFocusPolicy(Qt::NoFocus);
    area->setFrameShape(QFrame::NoFrame);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    if (inner) area->setWidget(inner);
    return area;
}

// A tab widget whose tab bar tells `chosen` (on `listener`) of the tab chosen
// before the tab widget shows it: a tab whose view is made then is shown, and
// given the keyboard, as a tab made with the page would be.
class TabsMadeWhenChosen : public QTabWidget {
public:
    TabsMadeWhenChosen(QObject* listener, std::function<void(int)> chosen)
    {
        // Named and drawn as the tab widget's own bar; the listener is told
        // first, as the tab widget connects to the bar after it.
        auto* bar = new QTabBar;
        bar->setObjectName(QStringLiteral("qt_tabwidget_tabbar"));
        bar->setDrawBase(false);
        connect(bar, &QTabBar::currentChanged, listener, std::move(chosen));
        setTabBar(bar);
    }
};

}  // namespace

ParentPage::ParentPage(std::shared_ptr<storage::Database> db, QWidget* parent)
    : QWidget(parent), db_(std::move(db))
{
    // The page is made inside the window's page area, and each part is put in
    // its place before it is filled. With the application's stylesheet every
    // widget moved into another is styled again with all it holds: a page built
    // apart and moved in at the end was styled twice over.

    // The application's stylesheet gives the page's fields (and those of the
    // dialogs it opens over itself) and its tabs their grown-up size through
    // this name: a stylesheet of its own would restyle every widget of the page.
    setObjectName(QStringLiteral("ParentPage"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(30, 18, 30, 18);
    auto* header = new QHBoxLayout;
    header->addWidget(detail::label(title(), QStringLiteral("Title")));
    header->addStretch(1);
    header->addWidget(pages::button(QStringLiteral("Lock and exit"), [this] { emit home_requested(); },
                              QStringLiteral("Primary")));
    layout->addLayout(header);

    tabs_ = new TabsMadeWhenChosen(this, [this](int index) { _make_tab(index); });
    layout->addWidget(tabs_, 1);
    new TabFocus(tabs_);
    _wire_tabs(_build_tabs());

    // Ctrl+Tab and Ctrl+Shift+Tab go to the next and the previous tab from
    // wherever the keyboard is in the section, round from the last to the
    // first, as tabs do on a desktop. The tab widget does so itself only when
    // the key reaches it, and a table, a list or a box of the tab keeps it.
    const auto step = [this](int by) {
        const int count = tabs_->count();
        if (count < 2) return;
        tabs_->setCurrentIndex((tabs_->currentIndex() + by + count) % count);
        // The keyboard was in the tab left: it goes into the tab shown (the
        // tab widget moves it to its control that had it last, or its first).
        // Where it was on the tab bar or the header, it stays there; nowhere
        // else, it goes on the tab bar.
        const QWidget* focused = QApplication::focusWidget();
        if (!focused || !focused->isVisible() || !isAncestorOf(focused)) tabs_->tabBar()->setFocus(Qt::TabFocusReason);
    };
    const std::pair<QKeySequence, int> keys[] = {{QKeySequence(Qt::CTRL | Qt::Key_Tab), 1},
                                                 {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Tab), -1},
                                                 {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab), -1},
                                                 {QKeySequence(Qt::CTRL | Qt::Key_Backtab), -1}};
    for (const auto& [sequence, by] : keys) {
        auto* shortcut = new QShortcut(sequence, this);
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        connect(shortcut, &QShortcut::activated, this, [step, by = by] { step(by); });
        // A window system may offer one key press as several of these (X
        // gives Ctrl+Shift+Tab as Backtab with and without its Shift), which
        // Qt calls ambiguous: all of them mean the same step.
        connect(shortcut, &QShortcut::activatedAmbiguously, this, [step, by = by] { step(by); });
    }
}

ParentPage::Tabs ParentPage::_build_tabs()
{
    auto* results_tab = new QWidget;
    auto* children_tab = new QWidget;
    auto* papers_tab = new QWidget;
    auto* settings_tab = new QWidget;
    tabs_->addTab(scrolling(results_tab, QStringLiteral("Results and progress")), QStringLiteral("Results && progress"));
    tabs_->addTab(children_tab, QStringLiteral("Children"));
    tabs_->addTab(papers_tab, QStringLiteral("Papers"));
    auto* bank_area = scrolling(nullptr, QStringLiteral("Question bank"));
    tabs_->addTab(bank_area, QStringLiteral("Question bank"));
    tabs_->addTab(settings_tab, QStringLiteral("Settings"));

    // Only the tab shown first is made with the page: the others are made,
    // and read what they show, when they are first shown (_wire_tabs).
    results_ = new ResultsView(db_, *this, results_tab, db_->list_students());
    return {children_tab, papers_tab, bank_area, settings_tab};
}

void ParentPage::_wire_tabs(const Tabs& tabs)
{
    // What one tab changes, the tabs that show it learn here; a tab not made
    // yet reads what is stored when it is made.
    tabs_->setTabText(0, results_->tab_label());
    connect(results_, &ResultsView::tab_label_changed, this, [this](const QString& label) {
        tabs_->setTabText(0, label);
    });
    // The papers table reads its first page of papers (a family may have tens
    // of thousands of made tests) when its tab is first shown and, after a
    // change elsewhere, when it is next shown. A tab is made before it is
    // shown, so its view is there when it is refreshed (unless making it
    // failed, which was told).
    const auto refresh_papers = _refresh_when_shown(tabs.papers, [this] { if (papers_) papers_->refresh(); }, true);
    // A weak-areas test made from the results tab shows in the papers list.
    connect(results_, &ResultsView::test_made, this, interaction::guard(refresh_papers));
    // A paper shown, hidden, added or removed changes what the bank counts; a
    // hidden bank tab counts once, when shown (the first time too).
    const auto refresh_bank = _refresh_when_shown(tabs.bank, [this] { if (bank_) bank_->refresh(); }, true);

    _make_when_first_shown(tabs.children, [this, tab = tabs.children] {
        children_ = new ChildrenView(db_, *this, tab, db_->list_students());
        connect(children_, &ChildrenView::children_changed, results_, &ResultsView::show_children);
    });
    _make_when_first_shown(tabs.papers, [this, tab = tabs.papers, refresh_bank] {
        papers_ = new PapersView(db_, *this, tab);
        connect(papers_, &PapersView::papers_changed, this, interaction::guard(refresh_bank));
    });
    _make_when_first_shown(tabs.bank, [this, area = static_cast<QScrollArea*>(tabs.bank), refresh_papers] {
        // Counting the bank reads every shown paper: the tab counts when it is
        // shown (refresh_bank), not as it is made.
        bank_ = new parent::QuestionBankTab(db_, area->viewport(), parent::QuestionBankTab::Fill::ON_REFRESH);
        area->setWidget(bank_);
        // A test made from the bank: the papers table, then the bank.
        connect(bank_, &parent::QuestionBankTab::test_made, this, interaction::guard([this, refresh_papers] {
            refresh_papers();
            bank_->refresh();
        }));
    });
    _make_when_first_shown(tabs.settings, [this, tab = tabs.settings] {
        settings_ = new SettingsView(db_, *this, tab);
        connect(settings_, &SettingsView::restore_requested, this, &ParentPage::restore_requested);
    });
    // The computer's voices are looked for only when the settings tab is first
    // shown: loading the speech support would slow down every opening of the section.
    const int settings_index = tabs_->indexOf(tabs.settings);
    connect(tabs_, &QTabWidget::currentChanged, this, [this, settings_index](int index) {
        if (index == settings_index && settings_) interaction::guarded([this] { settings_->fill_voices(); });
    });
}

void ParentPage::_make_when_first_shown(QWidget* tab, std::function<void()> make)
{
    unmade_.emplace_back(tab, std::move(make));
}

void ParentPage::_make_tab(int index)
{
    QWidget* const tab = tabs_ ? tabs_->widget(index) : nullptr;
    const auto found = std::find_if(unmade_.begin(), unmade_.end(), [tab](const auto& each) { return each.first == tab; });
    if (!tab || found == unmade_.end()) return;
    // Made once, whether or not its reads succeed.
    const std::function<void()> make = std::move(found->second);
    unmade_.erase(found);
    interaction::guarded(make);
}

ParentPage::~ParentPage()
{
    // The tabs, let go of after this, make no view as they go.
    tabs_->tabBar()->disconnect(this);
}

QWidget* ParentPage::first_control()
{
    return keyboard::first_control(tabs_->currentWidget());
}

std::function<void()> ParentPage::_refresh_when_shown(QWidget* tab, std::function<void()> refresh, bool stale)
{
    auto pending = std::make_shared<bool>(stale);
    connect(tabs_, &QTabWidget::currentChanged, this, [this, tab, refresh, pending](int index) {
        if (tabs_->widget(index) != tab || !*pending) return;
        *pending = false;
        interaction::guarded(refresh);
        // Shown empty, the tab took the keyboard itself, where it shows
        // nowhere: filled now, its first control takes it (shown at the next
        // turn of the event loop, so shown here first).
        if (QApplication::focusWidget() != tab) return;
        const std::vector<QWidget*> stops = keyboard::tab_stops(tab, true);
        if (stops.empty()) return;
        stops.front()->show();
        stops.front()->setFocus(Qt::TabFocusReason);
    });
    return [this, tab, refresh, pending] {
        *pending = tabs_->currentWidget() != tab;
        if (!*pending) refresh();
    };
}

QString ParentPage::title() const
{
    return QStringLiteral("Parent section");
}

}  // namespace ilvor::parent
