#include "ui/pages/history_page.h"

#include "ui/pages/attempt_pages.h"
#include "ui/pages/one_line_label.h"
#include "ui/controls/row_opening.h"
#include "ui/controls/wrapped_text.h"

#include <QHBoxLayout>
#include <QHash>
#include <QHeaderView>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>

namespace ilvor::pages {

namespace {

// Makes date, subject, score and percentage as wide as their header and the
// widest text of rows `first` to `last`, as sizing them to their contents does
// but measuring each distinct text once; `widen_only` keeps a column as wide as
// it is (for rows read later).
void fit_columns(QTableView* table, int first, int last, bool widen_only)
{
    const QAbstractItemModel& model = *table->model();
    const QFontMetrics metrics = table->fontMetrics();
    for (int column : {DATE_COLUMN, SUBJECT_COLUMN, SCORE_COLUMN, PERCENT_COLUMN}) {
        QHash<QString, int> row_of;
        for (int row = first; row <= last; ++row) row_of.insert(model.index(row, column).data().toString(), row);
        int widest = -1;
        int best = -1;
        for (auto it = row_of.cbegin(); it != row_of.cend(); ++it)
            if (const int width = metrics.horizontalAdvance(it.key()); width > widest) {
                widest = width;
                best = it.value();
            }
        QHeaderView* header = table->horizontalHeader();
        int width = widen_only ? header->sectionSize(column) : header->sectionSizeHint(column);
        if (best >= 0)
            width = std::max(width, table->sizeHintForIndex(model.index(best, column)).width() + (table->showGrid() ? 1 : 0));
        header->resizeSection(column, width);
    }
}

}  // namespace

HistoryPage::HistoryPage(std::shared_ptr<storage::Database> database, const storage::Student& student, QWidget* parent)
    : Page(std::move(database), parent)
{
    title_ = QStringLiteral("Results for ") + student.name;

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(40, 24, 40, 24);
    auto* top = new QHBoxLayout;
    // One line, cut short for a long name, so the table keeps the page's height.
    top->addWidget(new OneLineLabel({{}, student.name, QStringLiteral("'s results")}, QStringLiteral("Title")), 1);
    top->addWidget(button(QStringLiteral("Back to tests"), [this, student] { emit papers_requested(student); }));
    layout->addLayout(top);

    rows_ = new PagedAttempts(*db_, QStringLiteral(" (waiting for a grown-up to mark)"), this);
    rows_->show_child(student.id);
    if (rows_->attempts().empty()) {
        layout->addWidget(label(QStringLiteral("No tests finished yet. Results will appear here."), QStringLiteral("Subtitle")));
        layout->addStretch(1);
        return;
    }
    layout->addWidget(label(row_opening::hint(QStringLiteral("row"), QStringLiteral("see the full result")), QStringLiteral("Muted")));

    auto* table = new QTableView;
    table->setModel(rows_);
    table->setAccessibleName(QStringLiteral("Past tests"));
    table->verticalHeader()->hide();
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->horizontalHeader()->setSectionResizeMode(TEST_COLUMN, QHeaderView::Stretch);
    // A paper's title is shown whole: it wraps in its column (a long word
    // breaks inside it) and its row grows to its lines.
    wrapped_text::wrap_column(table, TEST_COLUMN);
    // Date, subject, score and percentage start as wide as the texts of the
    // rows read (the score's note for a grown-up is long), so that none is cut
    // off, and widen for the rows read later; measured in the font the table's
    // style gives it.
    table->ensurePolished();
    fit_columns(table, 0, rows_->rowCount() - 1, false);
    connect(rows_, &QAbstractItemModel::rowsInserted, table,
            [table](const QModelIndex&, int first, int last) { fit_columns(table, first, last, true); });
    page_from_either_end(table, *rows_);
    // Tab and Shift+Tab leave the table for the page's buttons.
    table->setTabKeyNavigation(false);
    row_opening::open_rows(table, [this](int row) {
        if (row >= 0 && row < rows_->rowCount()) emit result_requested(rows_->attempts()[std::size_t(row)].id);
    });
    layout->addWidget(table, 1);
    table_ = table;
}

}  // namespace ilvor::pages
