/*
 * Wraps items into lines, with _arrange() doing both the measuring and the placing.
 * heightForWidth() runs it without moving anything and setGeometry() runs it to place the items,
 * so the height asked for and the lines shown follow the same breaking rule. The layout owns the
 * entries of items_ and deletes them; trailing_ points at the entry kept last among them. Empty
 * items, such as hidden widgets, take up neither width nor a gap.
 */
#include "ui/question_widgets/flow_layout.h"

#include <QWidget>

#include <algorithm>

namespace ilvor::question_widgets {

FlowLayout::FlowLayout(QWidget* parent, int spacing) : QLayout(parent)
{
    setSpacing(spacing);
}

FlowLayout::~FlowLayout()
{
    while (QLayoutItem* item = takeAt(0)) delete item;
}

void FlowLayout::addItem(QLayoutItem* item)
{
    // With a trailing item the new one goes just before it: adding c to [a, b, T] gives [a, b, c,
    // T].
    items_.insert(trailing_ ? items_.size() - 1 : items_.size(), item);
}

void FlowLayout::set_trailing(QWidget* widget)
{
    addChildWidget(widget);
    trailing_ = new QWidgetItem(widget);
    // Appended directly, since addItem() would now see trailing_ set and insert one place before
    // the end.
    items_.append(trailing_);
    invalidate();
}

int FlowLayout::count() const
{
    return static_cast<int>(items_.size());
}

QLayoutItem* FlowLayout::itemAt(int index) const
{
    return index >= 0 && index < items_.size() ? items_.at(index) : nullptr;
}

QLayoutItem* FlowLayout::takeAt(int index)
{
    // Null past the end is what stops the destructor's loop.
    if (index < 0 || index >= items_.size()) return nullptr;
    QLayoutItem* item = items_.takeAt(index);
    // The caller owns the item from here on, so the layout must not keep pointing at it; later
    // items then simply go to the end.
    if (item == trailing_) trailing_ = nullptr;
    return item;
}

Qt::Orientations FlowLayout::expandingDirections() const
{
    return {};
}

bool FlowLayout::hasHeightForWidth() const
{
    return true;
}

int FlowLayout::heightForWidth(int width) const
{
    // The height of 0 does no harm, because _arrange() reads the height only when it places items.
    return _arrange(QRect(0, 0, width, 0), false);
}

QSize FlowLayout::minimumSize() const
{
    // As narrow as the widest item: everything else can move to a line of its own.
    QSize size;
    for (const QLayoutItem* item : items_) size = size.expandedTo(item->minimumSize());
    const QMargins m = contentsMargins();
    return size + QSize(m.left() + m.right(), m.top() + m.bottom());
}

QSize FlowLayout::sizeHint() const
{
    // Everything on one line.
    int width = 0;
    int height = 0;
    for (const QLayoutItem* item : items_) {
        if (item->isEmpty()) continue;
        width += (width > 0 ? spacing() : 0) + item->sizeHint().width();
        height = std::max(height, item->sizeHint().height());
    }
    const QMargins m = contentsMargins();
    return QSize(width + m.left() + m.right(), height + m.top() + m.bottom());
}

void FlowLayout::setGeometry(const QRect& rect)
{
    QLayout::setGeometry(rect);
    _arrange(rect, true);
}

namespace {

// An item's size on a line `width` wide: no wider than the line, and as tall
// as that width needs when its height depends on its width (wrapped text).
QSize fitted(const QLayoutItem* item, int width)
{
    QSize size = item->sizeHint();
    if (size.width() > width) {
        // The item shrinks to the line but not below its own minimum: with a hint of 300 and a
        // minimum of 120, it gets 200 on a line of 200, and 120 on a line of 100, where it sticks
        // out.
        size.setWidth(std::max(width, item->minimumSize().width()));
        if (item->hasHeightForWidth())
            size.setHeight(item->heightForWidth(size.width()));
        else if (const QWidget* widget = item->widget(); widget && widget->heightForWidth(size.width()) > 0)
            size.setHeight(widget->heightForWidth(size.width()));  // a fixed-size tile of wrapped text
    }
    return size;
}

}  // namespace

int FlowLayout::_arrange(const QRect& rect, bool apply) const
{
    const QRect area = rect.marginsRemoved(contentsMargins());
    const int gap = std::max(spacing(), 0);

    // Break the items into lines that fit the width.
    struct Line {
        QList<QLayoutItem*> items;
        int height = 0;
    };
    // Starting with one empty line keeps the gap count below from going negative when there are no
    // items.
    QList<Line> lines(1);
    int x = 0;
    for (QLayoutItem* item : items_) {
        if (item->isEmpty()) continue;
        const QSize size = fitted(item, area.width());
        // The first item of a line is accepted whatever its width, so an oversized one leaves no
        // blank line before it. With width 200, gap 8 and items of 90, two fit (188) and the third
        // would need 286, so it starts a new line.
        if (!lines.back().items.isEmpty() && x + gap + size.width() > area.width()) {
            lines.append(Line{});
            x = 0;
        }
        x += (lines.back().items.isEmpty() ? 0 : gap) + size.width();
        lines.back().items.append(item);
        lines.back().height = std::max(lines.back().height, size.height());
    }

    int used = 0;
    for (const Line& line : lines) used += line.height;
    used += gap * static_cast<int>(lines.size() - 1);
    const QMargins m = contentsMargins();
    if (!apply) return used + m.top() + m.bottom();

    // Half the spare height goes above the lines: 100 used out of 140 starts them 20 down. When
    // the height is too small, they start at the top and run over the bottom.
    int y = area.top() + std::max(0, (area.height() - used) / 2);
    for (const Line& line : lines) {
        int left = area.left();
        for (QLayoutItem* item : line.items) {
            const QSize size = fitted(item, area.width());
            // QRect::right() is left + width - 1, hence the 1. Taking the larger value keeps the
            // trailing item from sliding back over its neighbours on a full line.
            if (item == trailing_) left = std::max(left, area.right() + 1 - size.width());
            item->setGeometry(QRect(QPoint(left, y + (line.height - size.height()) / 2), size));
            left += size.width() + gap;
        }
        y += line.height + gap;
    }
    return used + m.top() + m.bottom();
}

}  // namespace ilvor::question_widgets
