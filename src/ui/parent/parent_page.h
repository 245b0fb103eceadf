#pragma once
// The parent section's page: a header with "Lock and exit" above five tabs.
// Each tab's content is its own view class; the page builds them in a fixed
// order and lets them reach each other through it.

#include "ui/main_window.h"

#include <QWidget>

#include <memory>

class QScrollArea;
class QTabWidget;

namespace ilvor::question_bank {
class QuestionBankTab;
}

namespace ilvor::parent {

class ResultsView;
class ChildrenView;
class PapersView;
class SettingsView;

// A frameless scroll area that never scrolls sideways, holding inner (if given).
QScrollArea* _scrolling(QWidget* inner);

class ParentPage : public QWidget, public main_window::PageContract {
    Q_OBJECT
public:
    explicit ParentPage(main_window::MainWindow* window);
    ~ParentPage() override;

    QString title() const override;

    main_window::MainWindow* window_;
    std::shared_ptr<storage::Database> db;
    QTabWidget* tabs = nullptr;
    QWidget* results_tab = nullptr;
    QWidget* children_tab = nullptr;
    QWidget* papers_tab = nullptr;
    QWidget* settings_tab = nullptr;
    question_bank::QuestionBankTab* bank_tab = nullptr;

    // The tabs' views, made by the builders (each lays itself out on its tab).
    ResultsView* results = nullptr;
    ChildrenView* children = nullptr;
    PapersView* papers = nullptr;
    SettingsView* settings = nullptr;

    void _build_results();
    void _build_children();
    void _build_papers();
    void _build_settings();
    // After a test was made from the question bank: the papers table, then the bank.
    void _bank_changed();
};

}  // namespace ilvor::parent
