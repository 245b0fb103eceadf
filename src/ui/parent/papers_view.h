#pragma once
// The parent page's "Papers" tab: every installed paper, hidden ones and made
// tests included, with a tick box per row that shows or hides the paper for
// the children, and the buttons to add a paper file, see a paper with its
// answers and remove a paper.

#include "core/storage.h"

#include <QObject>

#include <memory>
#include <optional>
#include <vector>

class QTableWidget;
class QWidget;

namespace ilvor::parent {


class PapersView : public QObject {
    Q_OBJECT
public:
    // Lays the tab out on `tab` (on `page`) and fills it from `db`.
    PapersView(std::shared_ptr<storage::Database> db, QWidget& page, QWidget* tab);

    // Reloads the papers and fills the table again; stores nothing.
    void refresh();

signals:
    // A paper was shown to or hidden from the children, added or removed.
    void papers_changed();

private:
    // Five columns: Show to child, Grade, Subject, Title, Type.
    QTableWidget* papers_table = nullptr;
    // Row i of the table shows paper_records[i]; both are replaced together.
    std::vector<storage::PaperRecord> paper_records;

    // The paper of the table's current row; none (after saying so) without one.
    std::optional<storage::PaperRecord> _selected_paper();
    void _import_paper();
    void _view_answers();
    void _remove_paper();

    const std::shared_ptr<storage::Database> db_;
    // The page the tab is on: its boxes and busy indicator stand over it.
    QWidget& page_;
};

// The "Type" column's text for a paper's origin.
QString origin_text(const QString& origin);

}  // namespace ilvor::parent
