/*
 * Lays cards out row by row in columns of equal width. One routine, _arrange, both measures and
 * places: heightForWidth runs it without touching the cards and setGeometry runs it for real, so
 * both follow the same rows. The column count follows from the width, the least card width and the
 * number of cards.
 */
#include "ui/controls/card_grid.h"

#include <QWidget>

#include <algorithm>

namespace ilvor::card_grid {

CardGrid::CardGrid(int columns, int least, int most, int spacing)
    : columns_(std::max(1, columns)), least_(least), most_(std::max(least, most))
{
    setSpacing(spacing);
    setContentsMargins(0, 0, 0, 0);
}

CardGrid::~CardGrid()
{
    // The layout owns its items; the widgets they hold belong to their parent widget.
    qDeleteAll(items_);
}

int CardGrid::columns_for(int width) const
{
    const QMargins m = contentsMargins();
    const int room = width - m.left() - m.right();
    // n cards need n * least_ plus n - 1 gaps, so one gap is added to the room before dividing.
    // With 620 pixels, a least of 200 and gaps of 10, 630 / 210 gives 3.
    const int fit = (room + spacing()) / (least_ + spacing());
    return std::clamp(fit, 1, columns_);
}

void CardGrid::addItem(QLayoutItem* item)
{
    items_.append(item);
    invalidate();
}

int CardGrid::count() const
{
    return int(items_.size());
}

QLayoutItem* CardGrid::itemAt(int index) const
{
    // Gives null past the end, which is how Qt's loops over a layout know to stop.
    return items_.value(index);
}

QLayoutItem* CardGrid::takeAt(int index)
{
    if (index < 0 || index >= items_.size()) return nullptr;
    invalidate();
    // The caller owns the item from here on.
    return items_.takeAt(index);
}

int CardGrid::heightForWidth(int width) const
{
    return _arrange(QRect(0, 0, width, 0), false);
}

QSize CardGrid::minimumSize() const
{
    // The height comes from heightForWidth at the width given: the least here
    // is one card's, so that a wide view never scrolls for a narrow one's rows.
    int tallest = 0;
    for (const QLayoutItem* item : items_) tallest = std::max(tallest, item->minimumSize().height());
    const QMargins m = contentsMargins();
    return QSize(least_ + m.left() + m.right(), tallest + m.top() + m.bottom());
}

QSize CardGrid::sizeHint() const
{
    const QMargins m = contentsMargins();
    const int shown = std::max(1, std::min(columns_, count()));
    const int width = shown * most_ + (shown - 1) * spacing() + m.left() + m.right();
    return QSize(width, heightForWidth(width));
}

void CardGrid::setGeometry(const QRect& rect)
{
    QLayout::setGeometry(rect);
    _arrange(rect, true);
}

int CardGrid::_arrange(const QRect& rect, bool apply) const
{
    const QRect room = rect.marginsRemoved(contentsMargins());
    // No more columns than cards: a few children share the whole row.
    const int columns = std::max(1, std::min(columns_for(rect.width()), int(items_.size())));
    const int gap = spacing();
    // The lower bound shrinks with the room: in 150 pixels a card whose least is 200 becomes 150
    // wide and does not stick out.
    const int width = std::clamp((room.width() - (columns - 1) * gap) / columns, std::min(least_, room.width()), most_);
    int y = room.top();
    for (int first = 0; first < items_.size(); first += columns) {
        const int last = std::min(int(items_.size()), first + columns);
        int height = 0;
        for (int i = first; i < last; ++i) {
            QLayoutItem* item = items_[i];
            const int wanted = item->hasHeightForWidth() ? item->heightForWidth(width) : item->sizeHint().height();
            height = std::max({height, wanted, item->minimumSize().height()});
        }
        if (apply)
            for (int i = first; i < last; ++i)
                items_[i]->setGeometry(QRect(room.left() + (i - first) * (width + gap), y, width, height));
        y += height + gap;
    }
    // Each row added a gap below it; the last row's is taken back.
    if (!items_.isEmpty()) y -= gap;
    const QMargins m = contentsMargins();
    return y - room.top() + m.top() + m.bottom();
}

}  // namespace ilvor::card_grid
