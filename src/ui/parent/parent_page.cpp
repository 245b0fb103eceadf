#include "ui/parent/parent_page.h"

#include "ui/parent/blocks.h"
#include "ui/parent/children_view.h"
#include "ui/parent/papers_view.h"
#include "ui/interaction.h"
#include "ui/parent/progress_view.h"
#include "ui/parent/results_view.h"
#include "ui/parent/settings_view.h"
#include "ui/question_bank.h"
#include "ui/speech.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QVBoxLayout>

namespace ilvor::parent {

QScrollArea* _scrolling(QWidget* inner)
{
    auto* area = new QScrollArea;
    area->setWidgetResizable(true);
    area->setFocusPolicy(Qt::NoFocus);
    area->setFrameShape(QFrame::NoFrame);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    if (inner) area->setWidget(inner);
    return area;
}

ParentPage::ParentPage(main_window::MainWindow* window)
    : QWidget(window->centralWidget()), window_(window), db(window->db)
{
    // The page is made inside the window's page area, and each part is put in
    // its place before it is filled. With the application's stylesheet every
    // widget moved into another is styled again with all it holds: a page built
    // apart and moved in at the end was styled twice over.

    // The settings tab lists the computer's voices: their support loads while
    // the other tabs read the database.
    speech::start_loading();
    // The application's stylesheet gives the page's fields (and those of the
    // dialogs it opens over itself) and its tabs their grown-up size through
    // this name: a stylesheet of its own would restyle every widget of the page.
    setObjectName(QStringLiteral("ParentPage"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(30, 18, 30, 18);
    auto* header = new QHBoxLayout;
    header->addWidget(_label(title(), QStringLiteral("Title")));
    header->addStretch(1);
    header->addWidget(_button(QStringLiteral("Lock and exit"), [this] { window_->show_home(); },
                              QStringLiteral("Primary")));
    layout->addLayout(header);

    tabs = new QTabWidget;
    layout->addWidget(tabs, 1);
    results_tab = new QWidget;
    children_tab = new QWidget;
    papers_tab = new QWidget;
    settings_tab = new QWidget;
    tabs->addTab(_scrolling(results_tab), QStringLiteral("Results && progress"));
    tabs->addTab(children_tab, QStringLiteral("Children"));
    tabs->addTab(papers_tab, QStringLiteral("Papers"));
    auto* bank_area = _scrolling(nullptr);
    tabs->addTab(bank_area, QStringLiteral("Question bank"));
    tabs->addTab(settings_tab, QStringLiteral("Settings"));
    bank_tab = new question_bank::QuestionBankTab(window, [this] { _bank_changed(); }, bank_area->viewport());
    bank_area->setWidget(bank_tab);
    // The results tab first: the children tab reloads its child chooser.
    _build_results();
    _build_children();
    _build_papers();
    _build_settings();
}

ParentPage::~ParentPage() = default;

QString ParentPage::title() const
{
    return QStringLiteral("Parent section");
}

void ParentPage::_build_results()
{
    results = new ResultsView(*this, results_tab);
}

void ParentPage::_build_children()
{
    children = new ChildrenView(*this, children_tab);
}

void ParentPage::_build_papers()
{
    papers = new PapersView(*this, papers_tab);
    // A weak-areas test made from the results tab shows in the papers list at once.
    if (results && results->progress)
        connect(results->progress, &ProgressView::test_made, papers, interaction::guard([this] { papers->refresh(); }));
}

void ParentPage::_build_settings()
{
    settings = new SettingsView(*this, settings_tab);
}

void ParentPage::_bank_changed()
{
    papers->refresh();
    bank_tab->refresh();
}

}  // namespace ilvor::parent
