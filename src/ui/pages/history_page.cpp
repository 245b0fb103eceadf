#include "ui/pages/history_page.h"

#include "core/papers/paper.h"
#include "ui/interaction.h"
#include "ui/pages/attempt_rows.h"
#include "ui/pages/one_line_label.h"
#include "ui/row_opening.h"
#include "ui/wrapped_text.h"

#include <QHBoxLayout>
#include <QHash>
#include <QHeaderView>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include <array>

namespace ilvor::pages {

namespace {

using RowTexts = std::array<QString, ATTEMPT_COLUMNS>;

// The five cells of every attempt's row: date, test, subject, score, percentage.
std::vector<RowTexts> row_texts(const std::vector<storage::Attempt>& attempts)
{
    DateTexts dates;
    ScoreTexts scores(QStringLiteral(" (waiting for a grown-up to mark)"));
    std::vector<RowTexts> rows;
    rows.reserve(attempts.size());
    for (const storage::Attempt& attempt : attempts)
        rows.push_back({dates.text(attempt.submitted_at), test_text(attempt), paper::subject_or_code(attempt.subject),
                        scores.text(attempt), percent_text(attempt)});
    return rows;
}

// The rows' texts as a read-only table: one model in place of thousands of items.
class HistoryModel : public AttemptTableModel {
public:
    explicit HistoryModel(std::vector<RowTexts> rows, QObject* parent) : AttemptTableModel(parent), rows_(std::move(rows))
    {
    }

    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(rows_.size()); }

    // The row of the column's widest text in the given font; each distinct text
    // is measured once.
    int widest_row(int column, const QFontMetrics& metrics) const
    {
        QHash<QString, int> first_row;
        for (int row = 0; row < int(rows_.size()); ++row) first_row.insert(rows_[std::size_t(row)][std::size_t(column)], row);
        int widest = 0;
        int best = -1;
        for (auto it = first_row.cbegin(); it != first_row.cend(); ++it) {
            const int width = metrics.horizontalAdvance(it.key());
            if (width > widest || best < 0) {
                widest = width;
                best = it.value();
            }
        }
        return best;
    }

protected:
    QString cell(int row, int column) const override { return rows_[std::size_t(row)][std::size_t(column)]; }

private:
    const std::vector<RowTexts> rows_;
};

// Sets the column as wide as its header and its widest cell, as sizing it to
// its contents does, but measuring each distinct text once over every row.
void fit_column(QTableView* table, const HistoryModel& model, int column)
{
    int width = table->horizontalHeader()->sectionSizeHint(column);
    if (const int row = model.widest_row(column, table->fontMetrics()); row >= 0)
        width = std::max(width, table->sizeHintForIndex(model.index(row, column)).width() + (table->showGrid() ? 1 : 0));
    table->horizontalHeader()->resizeSection(column, width);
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
    top->addWidget(new OneLineLabel(student.name + QStringLiteral("'s results"), QStringLiteral("Title")), 1);
    top->addWidget(_button(QStringLiteral("Back to tests"), [this, student] { emit papers_requested(student); }));
    layout->addLayout(top);

    attempts_ = db_->list_attempts(student.id);
    if (attempts_.empty()) {
        layout->addWidget(_label(QStringLiteral("No tests finished yet. Results will appear here."), QStringLiteral("Subtitle")));
        layout->addStretch(1);
        return;
    }
    layout->addWidget(_label(row_opening::hint(QStringLiteral("row"), QStringLiteral("see the full result")), QStringLiteral("Muted")));

    auto* table = new QTableView;
    auto* model = new HistoryModel(row_texts(attempts_), table);
    table->setModel(model);
    table->setAccessibleName(QStringLiteral("Past tests"));
    table->verticalHeader()->hide();
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    // A paper's title is shown whole: it wraps in its column (a long word
    // breaks inside it) and its row grows to its lines.
    wrapped_text::wrap_column(table, 1);
    // Date, subject, score and percentage start as wide as their texts (the
    // score's note for a grown-up is long), so that none is cut off; measured
    // in the font the table's style gives it.
    table->ensurePolished();
    for (int column : {0, 2, 3, 4}) fit_column(table, *model, column);
    // Tab and Shift+Tab leave the table for the page's buttons.
    table->setTabKeyNavigation(false);
    row_opening::open_rows(table, [this](int row) {
        if (row >= 0 && row < int(attempts_.size())) emit result_requested(attempts_[std::size_t(row)].id);
    });
    layout->addWidget(table, 1);
    table_ = table;
}

}  // namespace ilvor::pages
