#pragma once
// Removing a row of a table by the keyboard alone, as a parent does on the
// parent section's tabs.

#include "support/ui/answering.h"

#include <QApplication>
#include <QMessageBox>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>

namespace ilvor::testing {

// The key pressed on the focused widget, and what it set off handled.
inline void press_key(Qt::Key key)
{
    ASSERT_NE(QApplication::focusWidget(), nullptr);
    QTest::keyClick(QApplication::focusWidget(), key);
    QApplication::processEvents();
}

// Chooses row `row` of `table` from its first with Down, goes by Tab to the
// button `remove` and presses it with Space, answering its question Yes.
inline void remove_row_by_keys(QTableView& table, int row, const QString& remove, Answering& answers)
{
    table.setFocus(Qt::TabFocusReason);
    table.setCurrentIndex(table.model()->index(0, 0));
    for (int r = 0; r < row; ++r) press_key(Qt::Key_Down);
    ASSERT_EQ(table.currentIndex().row(), row);
    for (int tab = 0; tab < 8 && QApplication::focusWidget() && QApplication::focusWidget()->property("text") != remove;
         ++tab)
        press_key(Qt::Key_Tab);
    ASSERT_NE(QApplication::focusWidget(), nullptr);
    ASSERT_EQ(QApplication::focusWidget()->property("text"), remove);
    answers.next_button(QMessageBox::Yes);
    press_key(Qt::Key_Space);
}

// After a removal: the focus on `table`, its current row selected and showing
// `text` in `column`.
inline void expect_focus_on_row(QTableView& table, int column, const QString& text)
{
    EXPECT_EQ(QApplication::focusWidget(), &table);
    const int row = table.currentIndex().row();
    ASSERT_GE(row, 0);
    EXPECT_EQ(table.model()->index(row, column).data().toString(), text);
    EXPECT_TRUE(table.selectionModel()->isRowSelected(row, {}));
}

}  // namespace ilvor::testing
