#include "ui/pages/attempt_pages.h"

#include "core/papers/paper.h"
#include "ui/interaction.h"

#include <QAbstractItemView>
#include <QKeyEvent>

#include <functional>
#include <iterator>

namespace ilvor::pages {

namespace {

class EndReadsAll : public QObject {
public:
    EndReadsAll(QAbstractItemView* view, PagedAttempts& rows) : QObject(view), view_(view), rows_(rows) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != view_ || event->type() != QEvent::KeyPress) return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() != Qt::Key_End || (key->modifiers() & ~(Qt::ControlModifier | Qt::KeypadModifier))) return false;
        interaction::guarded([this] {
            rows_.fetch_all();
            const int rows = rows_.rowCount();
            if (rows == 0) return;
            const int column = view_->currentIndex().isValid() ? view_->currentIndex().column() : 0;
            view_->setCurrentIndex(rows_.index(rows - 1, column));
            view_->scrollToBottom();
        });
        return true;
    }

private:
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
    more_ = attempts_.size() == PAGE_ROWS;
    endResetModel();
}

void PagedAttempts::fetchMore(const QModelIndex& parent)
{
    if (!canFetchMore(parent)) return;
    const storage::AttemptKey last{attempts_.back().started_at, attempts_.back().id};
    std::vector<storage::Attempt> more;
    interaction::guarded([&] { more = db_.list_attempts(*child_, true, PAGE_ROWS, last); });
    // A short page is the last.
    more_ = more.size() == PAGE_ROWS;
    if (more.empty()) return;
    beginInsertRows({}, int(attempts_.size()), int(attempts_.size() + more.size()) - 1);
    attempts_.insert(attempts_.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
    endInsertRows();
}

void PagedAttempts::fetch_all()
{
    while (canFetchMore({})) fetchMore({});
}

std::optional<int> PagedAttempts::find(qint64 attempt)
{
    std::size_t row = 0;
    while (true) {
        for (; row < attempts_.size(); ++row)
            if (attempts_[row].id == attempt) return int(row);
        if (!canFetchMore({})) return std::nullopt;
        fetchMore({});
    }
}

QString PagedAttempts::cell(int row, int column) const
{
    const storage::Attempt& a = attempts_[std::size_t(row)];
    switch (column) {
    case DATE_COLUMN: return dates_.text(a.submitted_at);
    case TEST_COLUMN: return test_text(a);
    case SUBJECT_COLUMN: return paper::subject_or_code(a.subject);
    case SCORE_COLUMN: return scores_.text(a);
    default: return percent_text(a);
    }
}

void end_reads_all(QAbstractItemView* view, PagedAttempts& rows)
{
    view->installEventFilter(new EndReadsAll(view, rows));
}

}  // namespace ilvor::pages
