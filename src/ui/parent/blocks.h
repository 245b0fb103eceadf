#pragma once
// Widget makers shared by every screen of the parent section.

#include "ui/pages/page.h"

#include <QString>

class QAbstractItemModel;
class QLabel;
class QTableView;
class QTableWidget;
class QWidget;

namespace ilvor::parent {

namespace detail {

// A word-wrapped label whose text format is detected automatically (a text
// with tags shows as rich text: escape anything from a child or a paper).
QLabel* label(const QString& text, const QString& name = {});
// A table of `rows` rows and one column per header: no row numbers, no
// editing, a click selects one whole row.
QTableWidget* readonly_table(int rows, const QStringList& headers);
// The same for a table over `model`, whose headers it shows; a model without a
// parent becomes the table's.
QTableView* readonly_view(QAbstractItemModel* model);

// After a row of `table` was removed and the table filled again: the focus
// stays in the list, on the row that took the removed row's place (or the new
// last row), or on `when_empty` (what adds a row) when none is left.
void focus_after_removal(QTableView* table, int removed_row, QWidget* when_empty);

// A value field inside a scrolling page or table: the mouse wheel changes it
// only once it has the keyboard focus (a click or Tab); until then the wheel
// scrolls what holds it. Otherwise scrolling down a list of marks or options
// changes each one the pointer passes over.
void wheel_only_when_focused(QWidget* field);

}  // namespace detail

// A control placed over a table cell (setCellWidget) is out of reach of a
// screen reader, which reads a table cell by cell: this names the cell under
// it as the control's accessible name and what it holds now ("ticked", "not
// ticked", or its shown value). Put the control in the cell first; `control`
// is the widget that carries the name, the cell widget or one inside it.
void describe_cell(QTableWidget* table, int row, int column, QWidget* control);
// The same, kept up to date: whenever the control changes, its cell is named
// again.
void describe_cell_live(QTableWidget* table, int row, int column, QWidget* control);

}  // namespace ilvor::parent
