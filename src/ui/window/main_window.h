#pragma once
// The program's one window: a branded header bar above exactly one page. Pages
// never show each other; they ask the window, which builds the next page from
// scratch and puts it in place of the current one. Pages ask for the next page
// by their signals, which the window connects as it shows them. The window
// holds what outlives a page: the open database and the Parent PIN lock-out.

#include "core/progress/insights.h"
#include "core/papers/paper.h"
#include "core/progress/rewards.h"
#include "core/storage/storage.h"
#include "ui/pages/page_contract.h"
#include "ui/dialogs/pin_gate.h"

#include <QMainWindow>
#include <QPointer>
#include <QSize>

#include <memory>
#include <vector>

class QLabel;
namespace ilvor::pages {
class OneLineLabel;
}
class QPushButton;
class QVBoxLayout;

namespace ilvor::main_window {

// The window's own size, and the smallest it can be made: small enough for a
// 1024x600 screen less a task bar and the window's title bar.
inline constexpr QSize WINDOW_SIZE(1100, 780);
inline constexpr QSize MINIMUM_SIZE(900, 500);

class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(std::shared_ptr<storage::Database> db);
    ~MainWindow() override;

    // The current page (none only before the first one).
    QWidget* page() const { return page_; }
    QString page_title_text() const;
    bool home_button_visible() const;

    // Navigation.
    void show_home();
    void show_students();
    void open_child(const storage::Student& student);
    void show_papers(const storage::Student& student);
    void show_exam(const storage::Student& student, const paper::Paper& paper, const paper::AnswerKey& key,
                   const QString& mode = storage::MODE_TEST);
    void show_profile(const storage::Student& student);
    void show_history(const storage::Student& student);
    // The attempt's result, with the badges the attempt has just earned (shown
    // once, on this page only).
    void show_result(qint64 attempt_id, const std::vector<rewards::Badge>& new_badges = {});

    // Window actions on the family's data.
    void show_parent();
    bool ensure_set_up();
    bool add_paper_file(const QString& path);
    void restore_database(const QString& path);
    // Closes the database the window works on now (after a restore, the
    // restored one); the program does this once its event loop has ended.
    void close_database();

    // Making and starting tests.
    void make_test(const storage::Student& student);
    void practise_areas(const storage::Student& student, const std::vector<insights::Area>& areas);
    void practise_mistakes(qint64 attempt_id);

    // The page switch: `page` (a new widget implementing PageContract) becomes
    // the current page; the old one's reader is stopped and the page detached
    // now, and deleted on a later turn of the event loop, never inside one of
    // its own handlers. A page replaced while a modal box it opened (with the
    // page as parent) is still open lives until that box is gone.
    void show_page(QWidget* page);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    bool _practice_allowed() const;

    // Where a page is built before it is shown (see show_page).
    QWidget* _page_place() const;

    // The one open database; replaced whole when a backup is restored. Pages
    // keep the one they were built with.
    std::shared_ptr<storage::Database> db_;
    // Wrong Parent PINs and the lock-out they start, kept for the whole run and
    // handed to every PIN gate.
    pin_gate::PinLockout pin_lockout_;
    // Whether the papers page lists other grades' tests too: kept while the program runs.
    bool other_grades_ = false;

    QVBoxLayout* layout_ = nullptr;
    pages::OneLineLabel* page_title_ = nullptr;
    QPushButton* home_button_ = nullptr;
    QPointer<QWidget> page_;
};

}  // namespace ilvor::main_window
