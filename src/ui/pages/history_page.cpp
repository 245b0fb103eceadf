#include "ui/pages/history_page.h"

#include "core/format.h"
#include "core/paper.h"
#include "printing/layouts.h"
#include "ui/interaction.h"
#include "ui/pages/plain_label.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace ilvor::pages {

namespace {

// The five cells of one attempt's row: date, test, subject, score, percentage.
std::array<QString, 5> row_texts(const storage::Attempt& attempt)
{
    QString test = attempt.paper_title;
    if (attempt.mode == storage::MODE_PRACTICE) test += QStringLiteral(" (practice)");
    const QString* subject = paper::SUBJECTS.find(attempt.subject);
    QString score = _fmt(attempt.score) + QStringLiteral(" / ") + _fmt(attempt.max_score);
    if (attempt.status == storage::GRADING_PENDING) score += QStringLiteral(" (waiting for a grown-up to mark)");
    const QString percent =
        attempt.max_score && *attempt.max_score != 0
            ? QString::number(format::whole_percent(attempt.score.value_or(0.0), *attempt.max_score)) + QStringLiteral("%")
            : QStringLiteral("-");
    return {layouts::format_date(attempt.submitted_at), test, subject ? *subject : attempt.subject, score, percent};
}

}  // namespace

HistoryPage::HistoryPage(MainWindow* window, const storage::Student& student) : Page(window)
{
    title_ = QStringLiteral("Results for ") + student.name;

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(40, 24, 40, 24);
    auto* top = new QHBoxLayout;
    top->addWidget(_plain_label(student.name + QStringLiteral("'s results"), QStringLiteral("Title")));
    top->addStretch(1);
    top->addWidget(_button(QStringLiteral("Back to tests"), [window = window_, student] { window->show_papers(student); }));
    layout->addLayout(top);

    attempts = db->list_attempts(student.id);
    if (attempts.empty()) {
        layout->addWidget(_label(QStringLiteral("No tests finished yet. Results will appear here."), QStringLiteral("Subtitle")));
        layout->addStretch(1);
        return;
    }
    layout->addWidget(_label(QStringLiteral("Double-click a row to see the full result."), QStringLiteral("Muted")));

    auto* table = new QTableWidget(int(attempts.size()), 5);
    table->setAccessibleName(QStringLiteral("Past tests"));
    table->setHorizontalHeaderLabels({QStringLiteral("Date"), QStringLiteral("Test"), QStringLiteral("Subject"),
                                      QStringLiteral("Score"), QStringLiteral("%")});
    table->verticalHeader()->hide();
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    for (int row = 0; row < int(attempts.size()); ++row) {
        const auto texts = row_texts(attempts[std::size_t(row)]);
        for (int column = 0; column < 5; ++column)
            table->setItem(row, column, new QTableWidgetItem(texts[std::size_t(column)]));
    }
    // Date, subject, score and percentage start as wide as their texts (the
    // score's note for a grown-up is long), so that none is cut off.
    for (int column : {0, 2, 3, 4}) table->resizeColumnToContents(column);
    connect(table, &QTableWidget::cellDoubleClicked, this, [this](int row, int) {
        interaction::guarded([this, row] {
            if (row >= 0 && row < int(attempts.size())) window_->show_result(attempts[std::size_t(row)].id);
        });
    });
    layout->addWidget(table, 1);
}

}  // namespace ilvor::pages
