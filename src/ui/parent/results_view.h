#pragma once
// The parent page's first tab: the family's marking queue (the yellow bar with
// "Mark now" and the tab's label), the child chooser, and below it the chosen
// child's progress (ProgressView).

#include "core/storage/storage.h"

#include <QDate>
#include <QObject>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QComboBox;
class QFrame;
class QLabel;
class QWidget;

namespace ilvor::parent {

class ProgressView;

class ResultsView : public QObject {
    Q_OBJECT
public:
    // Lays the tab out on `tab` (on `page`) and fills it from `db`, with the
    // family's children as the page has just read them.
    ResultsView(std::shared_ptr<storage::Database> db, QWidget& page, QWidget* tab,
                std::vector<storage::Student> children);

    // The label of the tab: with the count of written answers to mark, if any.
    QString tab_label() const { return tab_label_; }

public slots:
    // Refills the chooser with these children, keeping the chosen child when
    // it still exists (else the first), then refreshes the tab once.
    void show_children(std::vector<storage::Student> children);
    // Brings the queue and the chosen child's progress up to date with what is
    // stored; nothing is read again while nothing has changed.
    void refresh();

signals:
    // A practice test on weak areas was made: the papers tab should list it.
    void test_made();
    // The tab's label changed with the number of answers waiting to be marked.
    void tab_label_changed(const QString& label);

private:
    // Brings the bar, its text and the first tab's label up to date with the queue.
    void _show_waiting(const storage::WaitingSummary& waiting);
    // "Mark now": opens the oldest waiting test, choosing its child first.
    void _mark_next();
    // The queue, then the chosen child's progress.
    void _refresh_results();

    QFrame* to_mark_ = nullptr;
    QLabel* to_mark_label_ = nullptr;
    QComboBox* child_combo_ = nullptr;
    // The cards, the insights, the chart, the table of tests and their two buttons.
    ProgressView* progress_ = nullptr;

    const std::shared_ptr<storage::Database> db_;
    // The page the tab is on: its boxes and busy indicator stand over it.
    QWidget& page_;
    // The children as last read, in the chooser's order; the bar names them.
    std::vector<storage::Student> students_;
    // The family's queue as last read.
    storage::WaitingSummary waiting_;
    // The database's change mark when the bar was last brought up to date.
    std::optional<std::pair<qint64, qint64>> alert_mark_;
    // What the progress view was last filled for: the child, the change mark and the day.
    struct ProgressShown {
        std::optional<qint64> child;
        std::pair<qint64, qint64> mark;
        QDate day;
        bool operator==(const ProgressShown&) const = default;
    };
    std::optional<ProgressShown> progress_shown_;
    QString tab_label_;
};

}  // namespace ilvor::parent
