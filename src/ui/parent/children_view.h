#pragma once
// The parent page's "Children" tab: every child with picture, grade, class,
// school, tests handed in and secret-code kind, and the buttons to add a child,
// edit the chosen child's details, set their secret code or remove them.

#include "core/storage/storage.h"

#include <QObject>

#include <memory>
#include <optional>
#include <vector>

class QPushButton;
class QTableWidget;
class QWidget;

namespace ilvor::parent {


class ChildrenView : public QObject {
    Q_OBJECT
public:
    // Lays the tab out on `tab` (on `page`) and fills it from `db`, with the
    // family's children as the page has just read them.
    ChildrenView(std::shared_ptr<storage::Database> db, QWidget& page, QWidget* tab,
                 std::vector<storage::Student> children);

protected:
    // Shares the table's width among its texts again when it changes.
    bool eventFilter(QObject* watched, QEvent* event) override;

signals:
    // The children were read again after a change, in the database's order.
    void children_changed(const std::vector<storage::Student>& children);

private:
    // Six columns: Name, Grade, Class, School, Tests taken, Secret code.
    QTableWidget* children_table_ = nullptr;
    // Row i of the table shows students[i]; replaced at every refresh.
    std::vector<storage::Student> students_;
    QPushButton* add_button_ = nullptr;

    // Fills the table with the children (read from the database when not
    // given), then tells who shows them too.
    void _refresh_children(std::optional<std::vector<storage::Student>> children = std::nullopt);
    // Sets the class's and the school's widths for the table's width.
    void _fit_typed_columns();
    // The child of the table's current row; none (after saying so) without one.
    std::optional<storage::Student> _selected_child();
    void _add_child();
    void _edit_child();
    void _child_passcode();
    void _remove_child();

    const std::shared_ptr<storage::Database> db_;
    // The page the tab is on: its boxes and busy indicator stand over it.
    QWidget& page_;
};

// The text of the "Secret code" column for a stored passcode kind.
QString passcode_text(const std::optional<QString>& kind);

}  // namespace ilvor::parent
