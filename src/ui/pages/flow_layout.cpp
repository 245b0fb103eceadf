/*
 * One routine, arrange, works out the rows and either measures or places them: heightForWidth runs
 * it without moving anything and setGeometry runs it on the real rectangle, so the height promised
 * matches the rows laid out. The layout owns the items in items_. The trailing item is in that
 * list too, and trailing_ must be cleared when it is taken out.
 */
#include "ui/pages/flow_layout.h"

#include <QWidget>

#include <algorithm>

namespace ilvor::pages {

FlowLayout::FlowLayout(int spacing, QWidget* parent) : QLayout(parent), spacing_(spacing)
{
    setContentsMargins(0, 0, 0, 0);
}

FlowLayout::~FlowLayout()
{
    while (QLayoutItem* item = takeAt(0)) delete item;
}

void FlowLayout::addItem(QLayoutItem* item)
{
    // With a trailing item among four, the new one goes in at index 3, just before it.
    items_.insert(trailing_ ? items_.size() - 1 : items_.size(), item);
}

void FlowLayout::set_trailing(QWidget* widget)
{
    addChildWidget(widget);
    // The old trailing item leaves the list before it is deleted, so items_ holds no dangling
    // pointer. Its widget is not deleted with it.
    if (trailing_) items_.removeOne(trailing_);
    delete trailing_;
    trailing_ = new QWidgetItem(widget);
    items_.append(trailing_);
    invalidate();
}

int FlowLayout::count() const
{
    return int(items_.size());
}

QLayoutItem* FlowLayout::itemAt(int index) const
{
    return index >= 0 && index < items_.size() ? items_.at(index) : nullptr;
}

QLayoutItem* FlowLayout::takeAt(int index)
{
    if (index < 0 || index >= items_.size()) return nullptr;
    QLayoutItem* item = items_.takeAt(index);
    if (item == trailing_) trailing_ = nullptr;
    return item;
}

int FlowLayout::heightForWidth(int width) const
{
    return arrange(QRect(0, 0, width, 0), false);
}

QSize FlowLayout::sizeHint() const
{
    int width = 0;
    int height = 0;
    int shown = 0;
    for (const QLayoutItem* item : items_) {
        if (item->isEmpty()) continue;
        const QSize hint = item->sizeHint();
        // Spacing goes only between shown items: widths 30, 40 and 50 with a spacing of 6 give
        // 132.
        width += hint.width() + (shown++ > 0 ? spacing_ : 0);
        height = std::max(height, hint.height());
    }
    const QMargins margins = contentsMargins();
    return QSize(width + margins.left() + margins.right(), height + margins.top() + margins.bottom());
}

QSize FlowLayout::minimumSize() const
{
    QSize size;
    // The size hint counts as well because arrange gives each item exactly its hint.
    for (const QLayoutItem* item : items_)
        if (!item->isEmpty()) size = size.expandedTo(item->minimumSize().expandedTo(item->sizeHint()));
    const QMargins margins = contentsMargins();
    return size + QSize(margins.left() + margins.right(), margins.top() + margins.bottom());
}

void FlowLayout::setGeometry(const QRect& rect)
{
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

int FlowLayout::arrange(const QRect& rect, bool place) const
{
    const QRect area = rect.marginsRemoved(contentsMargins());
    int x = area.x();
    int y = area.y();
    int row_height = 0;
    for (QLayoutItem* item : items_) {
        if (item->isEmpty()) continue;
        const QSize hint = item->sizeHint();
        // A new row when this item would pass the right edge, unless it is the
        // row's first: an item wider than the area still gets a row of its own.
        if (x > area.x() && x + hint.width() > area.right() + 1) {
            x = area.x();
            y += row_height + spacing_;
            row_height = 0;
        }
        // QRect's right() is the last column inside, hence the + 1: in an area from 0 to 99, a
        // hint 30 wide starts at 70. The max keeps it from moving back over the items before it.
        if (item == trailing_) x = std::max(x, area.right() + 1 - hint.width());
        if (place) item->setGeometry(QRect(QPoint(x, y), hint));
        x += hint.width() + spacing_;
        row_height = std::max(row_height, hint.height());
    }
    // y started below the top margin.
    return y + row_height - rect.y() + contentsMargins().bottom();
}

}  // namespace ilvor::pages
