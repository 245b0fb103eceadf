#include "ui/parent/parent_page.h"

#include "ui/parent/children_view.h"
#include "ui/parent/papers_view.h"
#include "ui/parent/results_view.h"
#include "ui/parent/settings_view.h"
#include "ui/question_bank.h"

#include <QScrollArea>
#include <QTabWidget>
#include <QVBoxLayout>

namespace ilvor::parent {

QScrollArea* _scrolling(QWidget* inner)
{
    auto* area = new QScrollArea;
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setWidget(inner);
    return area;
}

// Placeholder frame until the parent section is built.
ParentPage::ParentPage(main_window::MainWindow* window) : window_(window), db(window->db)
{
    auto* layout = new QVBoxLayout(this);
    tabs = new QTabWidget;
    results_tab = new QWidget;
    children_tab = new QWidget;
    papers_tab = new QWidget;
    settings_tab = new QWidget;
    tabs->addTab(_scrolling(results_tab), QStringLiteral("Results && progress"));
    tabs->addTab(children_tab, QStringLiteral("Children"));
    tabs->addTab(papers_tab, QStringLiteral("Papers"));
    bank_tab = new question_bank::QuestionBankTab(window, [this] { _bank_changed(); });
    tabs->addTab(_scrolling(bank_tab), QStringLiteral("Question bank"));
    tabs->addTab(settings_tab, QStringLiteral("Settings"));
    layout->addWidget(tabs, 1);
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
}

void ParentPage::_build_settings()
{
    settings = new SettingsView(*this, settings_tab);
}

void ParentPage::_bank_changed()
{
    bank_tab->refresh();
}

}  // namespace ilvor::parent
