#pragma once
// Tables whose rows open something (a past test, a result): a double-click on
// a row opens it, and so do Return, Enter and Space on the table's current
// row, so that a keyboard alone reaches everything the mouse does. The hint
// above such a table names both ways.

#include <QString>

#include <functional>

class QAbstractItemView;

namespace ilvor::row_opening {

// Opens rows of `view` by double-click and by Return, Enter or Space on its
// current row; `open` is given the row and runs guarded. While no row is
// selected, Down or Up selects the row the focus mark is on (the first when it
// has none) instead of moving past it.
void open_rows(QAbstractItemView* view, std::function<void(int row)> open);

// The hint for such a table: "Double-click a <item>, or choose it with the
// arrow keys and press Enter, to <purpose>."
QString hint(const QString& item, const QString& purpose);

}  // namespace ilvor::row_opening
