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

using pages::_button;
using pages::_fmt;

// A word-wrapped label whose text format is detected automatically (a text
// with tags shows as rich text: escape anything from a child or a paper).
QLabel* _label(const QString& text, const QString& name = {});
// A table of `rows` rows and one column per header: no row numbers, no
// editing, a click selects one whole row.
QTableWidget* _readonly_table(int rows, const QStringList& headers);
// The same for a table over `model`, whose headers it shows; a model without a
// parent becomes the table's.
QTableView* _readonly_view(QAbstractItemModel* model);

// A value field inside a scrolling page or table: the mouse wheel changes it
// only once it has the keyboard focus (a click or Tab); until then the wheel
// scrolls what holds it. Otherwise scrolling down a list of marks or options
// changes each one the pointer passes over.
void _wheel_only_when_focused(QWidget* field);

}  // namespace ilvor::parent
