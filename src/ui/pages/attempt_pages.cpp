/*
 * Shows a child's finished attempts, newest at the top, while holding only one unbroken run of
 * them. older_ and newer_ tell whether more may lie below or above that run. The view extends it
 * downwards through fetchMore; the event filter extends it upwards through fetch_newer and jumps
 * to either end with Home and End. A jump to the oldest rows drops the run and starts a new one
 * there, which then grows upwards.
 */
#include "ui/pages/attempt_pages.h"

#include "core/papers/paper.h"
#include "ui/base/interaction.h"

#include <QAbstractItemView>
#include <QKeyEvent>
#include <QScrollBar>

#include <algorithm>
#include <iterator>

namespace ilvor::pages {

namespace {

// Belongs to the view and ends with it; it keeps only a reference to the rows, which must live as
// long as it handles events.
class EitherEnd : public QObject {
public:
    EitherEnd(QAbstractItemView* view, PagedAttempts& rows) : QObject(view), view_(view), rows_(rows)
    {
        // Scrolled to the top of the rows read, the newer page above them is read.
        connect(view->verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
            if (value == view_->verticalScrollBar()->minimum() && rows_.has_newer())
                interaction::guarded([this] { _read_newer(); });
        });
    }

protected:
    // valueChanged is silent when the bar already stands at its minimum, so Up and Page Up pressed
    // there are caught here as well.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != view_ || event->type() != QEvent::KeyPress) return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        // Keys of the number pad count like the others.
        const Qt::KeyboardModifiers others = key->modifiers() & ~Qt::KeypadModifier;
        if ((key->key() == Qt::Key_Up || key->key() == Qt::Key_PageUp) && others == Qt::NoModifier) {
            // Moving up from the top of the rows read goes on into the newer ones.
            if (rows_.has_newer() && view_->verticalScrollBar()->value() == view_->verticalScrollBar()->minimum())
                interaction::guarded([this] { _read_newer(); });
            // The view still handles the key itself, now with the newer rows above it.
            return false;
        }
        const bool end = key->key() == Qt::Key_End;
        // Home and End work with or without Ctrl; with Shift or another modifier they are left to
        // the view.
        if ((!end && key->key() != Qt::Key_Home) || (others & ~Qt::ControlModifier)) return false;
        interaction::guarded([this, end] {
            if (end)
                rows_.show_oldest();
            else
                rows_.show_newest();
            // Counted after the jump, which may have replaced the rows.
            const int rows = rows_.rowCount();
            if (rows == 0) return;
            const int column = view_->currentIndex().isValid() ? view_->currentIndex().column() : 0;
            view_->setCurrentIndex(rows_.index(end ? rows - 1 : 0, column));
            if (end)
                view_->scrollToBottom();
            else
                view_->scrollToTop();
        });
        return true;
    }

private:
    // Puts the newer page above the rows read, the row at the top of the view
    // staying where it is.
    void _read_newer()
    {
        // Taken before the insertion, which moves each row down: with 20 rows added, the row that
        // was 0 is found again at 20.
        const QModelIndex top = view_->indexAt(QPoint(0, 0));
        const int added = rows_.fetch_newer();
        if (added <= 0 || !top.isValid()) return;
        // The scroll bar's range takes the new rows in first.
        view_->doItemsLayout();
        view_->scrollTo(rows_.index(top.row() + added, top.column()), QAbstractItemView::PositionAtTop);
    }

    QAbstractItemView* view_;
    PagedAttempts& rows_;
};

}  // namespace

PagedAttempts::PagedAttempts(const storage::Database& db, QString waiting_note, QObject* parent)
    : AttemptTableModel(parent), db_(db), scores_(std::move(waiting_note))
{
}

void PagedAttempts::show_child(std::optional<qint64> child)
{
    // The view lets go of the old rows before the next are read.
    beginResetModel();
    attempts_ = {};
    scores_.clear();
    child_ = child;
    if (child) attempts_ = db_.list_attempts(*child, true, PAGE_ROWS);
    // A full page means there may be more. If the list ends exactly there, the next read comes
    // back empty and clears the flag.
    older_ = attempts_.size() == PAGE_ROWS;
    newer_ = false;
    endResetModel();
}

void PagedAttempts::read_again()
{
    if (!child_) return;
    // Asks for as many rows as are held, so that a list scrolled far down keeps its length, but
    // for at least one page, so that a short list can grow.
    const std::size_t count = std::max(attempts_.size(), PAGE_ROWS);
    // In one read, from the end the rows read start at.
    std::vector<storage::Attempt> rows =
        newer_ ? db_.list_oldest_attempts(*child_, count) : db_.list_attempts(*child_, true, count);
    beginResetModel();
    scores_.clear();
    // Only the flag for the far end is set anew; the end the read started from is reached by
    // definition.
    if (newer_)
        newer_ = rows.size() == count;
    else
        older_ = rows.size() == count;
    attempts_ = std::move(rows);
    endResetModel();
}

void PagedAttempts::fetchMore(const QModelIndex& parent)
{
    if (!canFetchMore(parent)) return;
    // The next page starts after this key, not at a row number, so attempts added since do not
    // shift it.
    const storage::AttemptKey last{attempts_.back().started_at, attempts_.back().id};
    std::vector<storage::Attempt> more;
    interaction::guarded([&] { more = db_.list_attempts(*child_, true, PAGE_ROWS, last); });
    // A short page is the last.
    older_ = more.size() == PAGE_ROWS;
    // Qt's insert signals cannot describe an empty range.
    if (more.empty()) return;
    beginInsertRows({}, int(attempts_.size()), int(attempts_.size() + more.size()) - 1);
    attempts_.insert(attempts_.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
    endInsertRows();
}

void PagedAttempts::show_oldest()
{
    // Without older_ the oldest row is already held, and nothing is read.
    if (!child_ || !older_) return;
    // Read before anything is changed: if this throws, the rows and flags stay as they were.
    std::vector<storage::Attempt> rows = db_.list_oldest_attempts(*child_, PAGE_ROWS);
    older_ = false;
    newer_ = rows.size() == PAGE_ROWS;
    _replace(std::move(rows));
}

void PagedAttempts::show_newest()
{
    if (!child_ || !newer_) return;
    std::vector<storage::Attempt> rows = db_.list_attempts(*child_, true, PAGE_ROWS);
    older_ = rows.size() == PAGE_ROWS;
    newer_ = false;
    _replace(std::move(rows));
}

// Returns how many rows were put on top, by which the caller moves its own row numbers.
int PagedAttempts::fetch_newer()
{
    if (!child_ || !newer_ || attempts_.empty()) return 0;
    const storage::AttemptKey first{attempts_.front().started_at, attempts_.front().id};
    std::vector<storage::Attempt> more = db_.list_oldest_attempts(*child_, PAGE_ROWS, first);
    // A short page is the first.
    newer_ = more.size() == PAGE_ROWS;
    if (more.empty()) return 0;
    beginInsertRows({}, 0, int(more.size()) - 1);
    attempts_.insert(attempts_.begin(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
    endInsertRows();
    return int(more.size());
}

// The rows go and come in two announced steps, each skipped when it would be empty.
void PagedAttempts::_replace(std::vector<storage::Attempt> rows)
{
    if (!attempts_.empty()) {
        beginRemoveRows({}, 0, int(attempts_.size()) - 1);
        attempts_.clear();
        endRemoveRows();
    }
    if (rows.empty()) return;
    beginInsertRows({}, 0, int(rows.size()) - 1);
    attempts_ = std::move(rows);
    endInsertRows();
}

QString PagedAttempts::cell(int row, int column) const
{
    // The row is not checked here; it must be below the number of rows held.
    const storage::Attempt& a = attempts_[std::size_t(row)];
    switch (column) {
    case DATE_COLUMN: return dates_.text(a.submitted_at);
    case TEST_COLUMN: return test_text(a);
    case SUBJECT_COLUMN: return paper::subject_or_code(a.subject);
    case SCORE_COLUMN: return scores_.text(a);
    default: return percent_text(a);
    }
}

void page_from_either_end(QAbstractItemView* view, PagedAttempts& rows)
{
    // The view owns the filter, so nothing has to remove it.
    view->installEventFilter(new EitherEnd(view, rows));
}

}  // namespace ilvor::pages
