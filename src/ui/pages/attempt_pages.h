#pragma once
// A child's submitted tests as a table read a page at a time, newest first.
// The rows read are one run of the child's list that starts at one of its
// ends: from the newest, the first page when the child is shown and each
// further one when the view is scrolled to the end of those read; from the
// oldest, the last page on End and each newer one when the view is scrolled to
// the top of those read. Showing a child, End and Home each read one page
// however many tests the child has taken.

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
    // The rows read again as they are stored now: as many, from the same end.
    void read_again();

    bool canFetchMore(const QModelIndex& parent) const override { return !parent.isValid() && older_; }
    // The next page, after the oldest row read so far.
    void fetchMore(const QModelIndex& parent) override;

    // The child's oldest page in place of the rows read, unless they reach it.
    void show_oldest();
    // The child's newest page in place of the rows read, unless they hold it.
    void show_newest();
    // Whether the child has tests newer than the first row read.
    bool has_newer() const { return newer_; }
    // The page before the first row read, put above it; how many rows it has.
    int fetch_newer();

    // The tests read so far, one per row.
    const std::vector<storage::Attempt>& attempts() const { return attempts_; }

protected:
    QString cell(int row, int column) const override;

private:
    // `rows` in place of the rows read, as rows removed and rows inserted (so
    // that a view fits its columns to them as to any rows read later).
    void _replace(std::vector<storage::Attempt> rows);

    const storage::Database& db_;
    std::vector<storage::Attempt> attempts_;
    std::optional<qint64> child_;
    // The child may have tests older than the last row read (the last page read
    // towards the old end was full), or newer than the first.
    bool older_ = false;
    bool newer_ = false;
    // Made as the view asks for cells; each day's and each score's text once.
    mutable DateTexts dates_;
    mutable ScoreTexts scores_;
};

// Makes End (and Ctrl+End) on `view`, whose model is `rows`, go to the child's
// oldest test rather than to the last row read so far, and Home (and
// Ctrl+Home) to the newest, each reading that end's page alone; scrolling or
// moving up from the first row read reads the newer page above it.
void page_from_either_end(QAbstractItemView* view, PagedAttempts& rows);

}  // namespace ilvor::pages
