#pragma once
// Reading and ticking the rows of a table drawn from a model, as a user does:
// the texts of its cells, and a click on a cell's tick box where the style
// draws it.

#include <QAbstractItemModel>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTableView>
#include <QTest>

namespace ilvor::testing {

// The shown texts of a column, from the top row down.
inline QStringList column_texts(const QTableView& table, int column)
{
    QStringList texts;
    for (int row = 0; row < table.model()->rowCount(); ++row)
        texts << table.model()->index(row, column).data().toString();
    return texts;
}

inline bool is_ticked(const QTableView& table, int row, int column = 0)
{
    return static_cast<Qt::CheckState>(table.model()->index(row, column).data(Qt::CheckStateRole).toInt()) == Qt::Checked;
}

// A left click on the tick box of the cell, scrolled into view first.
inline void click_tick(QTableView& table, int row, int column = 0)
{
    const QModelIndex index = table.model()->index(row, column);
    table.scrollTo(index);
    QStyleOptionViewItem option;
    option.initFrom(table.viewport());
    option.rect = table.visualRect(index);
    option.features |= QStyleOptionViewItem::HasCheckIndicator;
    const QRect box = table.style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, &table);
    QTest::mouseClick(table.viewport(), Qt::LeftButton, {}, box.center());
}

}  // namespace ilvor::testing
