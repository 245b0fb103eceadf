#pragma once
// The parent section's page: a header with "Lock and exit" above five tabs.
// Each tab's content is its own view class, made when the tab is first shown
// (the results tab as the page opens); the tabs never call each other:
// the page passes on what one of them changed to the ones that show it, and
// what the rest of the program must do to the window, by signals.

#include "core/storage/storage.h"
#include "ui/pages/page_contract.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

class QTabWidget;

namespace ilvor::parent {
class QuestionBankTab;
}

namespace ilvor::parent {

class ResultsView;
class ChildrenView;
class PapersView;
class SettingsView;

class ParentPage : public QWidget, public pages::PageContract {
    Q_OBJECT
public:
    // `parent` is where the page will live (the window's page area): built in
    // place, its widgets are styled once rather than again when it is moved.
    explicit ParentPage(std::shared_ptr<storage::Database> db, QWidget* parent = nullptr);
    ~ParentPage() override;

    QString title() const override;
    // The first control of the tab shown, not "Lock and exit" above the tabs:
    // a Return pressed on the way in must not lock the section again.
    QWidget* first_control() override;

signals:
    // "Lock and exit": the grown-up leaves the parent section for the home page.
    void home_requested();
    // The grown-up confirmed replacing the family's data with the backup at `path`.
    void restore_requested(const QString& path);

private:
    // The places of the tabs whose views are made when first shown.
    struct Tabs {
        QWidget* children;
        QWidget* papers;
        QWidget* bank;
        QWidget* settings;
    };
    // Makes the five tabs and the view of the first (the results tab, shown
    // first); the others' views are made when their tab is first shown.
    Tabs _build_tabs();
    // Tells each tab of the others' changes, those not made yet once they are.
    void _wire_tabs(const Tabs& tabs);
    // Makes the view of `tab` by `make` when the tab is first shown.
    void _make_when_first_shown(QWidget* tab, std::function<void()> make);
    // Makes the view of the tab at `index`, if it is not made yet: called as
    // the tab is chosen, before it is shown.
    void _make_tab(int index);
    // What brings `tab` up to date by `refresh`: at once while the tab is
    // shown, else when it is next shown (`stale`: already due then).
    std::function<void()> _refresh_when_shown(QWidget* tab, std::function<void()> refresh, bool stale);

    std::shared_ptr<storage::Database> db_;
    QTabWidget* tabs_ = nullptr;
    ResultsView* results_ = nullptr;
    ChildrenView* children_ = nullptr;
    PapersView* papers_ = nullptr;
    SettingsView* settings_ = nullptr;
    parent::QuestionBankTab* bank_ = nullptr;
    // The tabs whose views are not made yet, with what makes each.
    std::vector<std::pair<QWidget*, std::function<void()>>> unmade_;
};

}  // namespace ilvor::parent
