#pragma once
// A child's submitted tests as a table read a page at a time, newest first:
// the first page when the child is shown, each further one when the view is
// scrolled to the end of those read, and all of them on End. Showing a child
// reads one page however many tests the child has taken.

#include "core/storage/storage.h"
#include "ui/pages/attempt_rows.h"

#include <optional>
#include <vector>

class QAbstractItemView;

namespace ilvor::pages {

class PagedAttempts : public AttemptTableModel {
public:
    // The rows read at a time.
    static constexpr std::size_t PAGE_ROWS = 100;

    // `waiting_note` follows the score of a test whose written answers wait for marks.
    PagedAttempts(const storage::Database& db, QString waiting_note, QObject* parent);

    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(attempts_.size()); }

    // The child's first page of tests in place of the last child's (none: no rows).
    void show_child(std::optional<qint64> child);

    bool canFetchMore(const QModelIndex& parent) const override { return !parent.isValid() && more_; }
    // The next page, after the oldest row read so far.
    void fetchMore(const QModelIndex& parent) override;
    // Every page up to the child's oldest test.
    void fetch_all();

    // The tests read so far, one per row.
    const std::vector<storage::Attempt>& attempts() const { return attempts_; }
    // The row of the test `attempt`, reading on page by page until it is found;
    // none when the child has no such test.
    std::optional<int> find(qint64 attempt);

protected:
    QString cell(int row, int column) const override;

private:
    const storage::Database& db_;
    std::vector<storage::Attempt> attempts_;
    std::optional<qint64> child_;
    // The last page read was full: the child may have older tests.
    bool more_ = false;
    // Made as the view asks for cells; each day's and each score's text once.
    mutable DateTexts dates_;
    mutable ScoreTexts scores_;
};

// Makes End (and Ctrl+End) on `view`, whose model is `rows`, go to the child's
// oldest test rather than to the last row read so far: the rest are read and
// the last row is made the current one.
void end_reads_all(QAbstractItemView* view, PagedAttempts& rows);

}  // namespace ilvor::pages
