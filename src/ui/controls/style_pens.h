#pragma once
// How a style draws words, asked of it without handing it the words: the
// controls that draw their words from a kept layout (kept_layout.h) draw them
// in the pen, and to the side, the style would have drawn them in.

#include <QPen>
#include <QStyleOptionButton>
#include <QStyleOptionViewItem>

class QStyle;
class QWidget;

namespace ilvor::style_pens {

// How `style` draws a push button's words for `option`: in which pen (its
// style sheet's colour for the button's state) and to which side (its
// style sheet's text-align).
struct Label {
    QPen pen;
    Qt::Alignment alignment = Qt::AlignHCenter;
};
Label of_label(const QStyle* style, const QStyleOptionButton& option, const QWidget* widget);

// The pen `style` draws the text of an item view's cell of `option` in (its
// palette's or its style sheet's colour for the cell's state).
QPen of_item(const QStyle* style, const QStyleOptionViewItem& option);

}  // namespace ilvor::style_pens
