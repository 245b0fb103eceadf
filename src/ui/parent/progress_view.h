#pragma once
// One child's progress on the results tab: a card per subject, a paragraph of
// insights, the progress chart and the table of the child's submitted tests,
// with the printed progress report, the practice test on weak areas and the
// opening of one test in the marking dialog.

#include "core/progress/insights.h"
#include "core/storage/storage.h"
#include "ui/painted/charts.h"
#include "ui/pages/attempt_rows.h"

#include <QObject>
#include <QString>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <vector>

class QGridLayout;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QTableView;
class QVBoxLayout;

namespace ilvor::pages {
class PagedAttempts;
}

namespace ilvor::parent {

class ProgressView : public QObject {
    Q_OBJECT
public:
    // Puts the two action buttons at the end of `buttons` and the cards, the
    // paragraph, the chart, a note and the table into `layout`, in that order.
    ProgressView(std::shared_ptr<storage::Database> db, QWidget& page, QHBoxLayout* buttons, QVBoxLayout* layout, QObject* parent);

    // Reads the child's results again and rebuilds everything; none: the empty view.
    // `also` reads more for the caller behind the same busy bar, on the
    // connection the results are read on (off the window's thread).
    void refresh(std::optional<qint64> child, const std::function<void(const storage::Database&)>& also = {});

public slots:
    // Opens the submitted test `attempt` in the marking dialog, read by itself
    // wherever it lies in the table's list.
    void open_attempt(qint64 attempt);

signals:
    // The marking dialog was closed: marks or the result itself may have changed.
    void attempt_closed();
    // A practice test was made and registered: the papers table should list it.
    void test_made();

private:
    // What the tab shows of all a child's tests: the chart's lines, each
    // subject's card, the insights, and the distinct texts of the narrow
    // columns of the table, whose widths fit every row, read later too.
    struct ChildFigures {
        charts::ProgressChart::Series lines;
        std::vector<storage::SubjectSummary> subjects;
        std::optional<insights::Insights> insight;
        std::array<std::set<QString>, pages::ATTEMPT_COLUMNS> narrow;
    };
    ChildFigures _read_figures(std::optional<qint64> child, const std::function<void(const storage::Database&)>& also);
    // Makes the row of `test` current, when it is read, in `column`.
    void _make_current(qint64 test, int column);
    void _print_report();
    void _focus_test();
    // Opens the test at that row of the table in the marking dialog.
    void _open_attempt(int row);
    void _open(storage::Attempt attempt);
    // A card per subject of the child's tests.
    void _fill_cards(const std::vector<storage::SubjectSummary>& subjects);
    void _fill_insight();
    void _fill_table(std::array<std::set<QString>, pages::ATTEMPT_COLUMNS> narrow);

    QPushButton* focus_button_ = nullptr;
    QPushButton* report_button_ = nullptr;
    QGridLayout* summary_grid_ = nullptr;
    QLabel* insight_label_ = nullptr;
    charts::ProgressChart* chart_ = nullptr;
    QTableView* attempt_table_ = nullptr;

    // The chosen child's progress summary; none when no child is chosen.
    std::optional<insights::Insights> insight_;

    const std::shared_ptr<storage::Database> db_;
    // The chosen child's submitted tests, read a page at a time, one per table row.
    pages::PagedAttempts* rows_ = nullptr;
    // The page the tab is on: its boxes and busy indicator stand over it.
    QWidget& page_;
    std::optional<qint64> child_;
};

}  // namespace ilvor::parent
