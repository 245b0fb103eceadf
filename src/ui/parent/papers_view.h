#pragma once
// The parent page's "Papers" tab: every installed paper, hidden ones and made
// tests included, with a tick box per row that shows or hides the paper for
// the children, and the buttons to add a paper file, see a paper with its
// answers and remove a paper.

#include "core/storage/storage.h"

#include <QObject>

#include <memory>
#include <optional>
#include <vector>

class QPushButton;
class QTableView;
class QWidget;

namespace ilvor::parent {

class PaperRows;

class PapersView : public QObject {
    Q_OBJECT
public:
    // Lays the tab out on `tab` (on `page`); refresh fills it from `db`.
    PapersView(std::shared_ptr<storage::Database> db, QWidget& page, QWidget* tab);

    // Fills the table again from its first page of papers; stores nothing.
    void refresh();

signals:
    // A paper was shown to or hidden from the children, added or removed.
    void papers_changed();

private:
    // Five columns: Show to child, Grade, Subject, Title, Type.
    QTableView* papers_table_ = nullptr;
    PaperRows* rows_ = nullptr;  // the table's rows, one per paper record
    QPushButton* add_button_ = nullptr;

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
