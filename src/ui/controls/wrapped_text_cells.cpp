#include "ui/controls/wrapped_text.h"

#include "ui/controls/kept_layout.h"
#include "ui/controls/style_pens.h"
#include "ui/controls/text_thread.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QHash>
#include <QHeaderView>
#include <QListView>
#include <QPainter>
#include <QTableView>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace ilvor::wrapped_text {

namespace {

// The width a cell's text is laid out in: its column's in a table, the
// visible width of a list.
QStyleOptionViewItem cell_option(const QStyleOptionViewItem& option, int height)
{
    QStyleOptionViewItem cell = option;
    if (const auto* list = qobject_cast<const QListView*>(option.widget)) cell.rect.setWidth(list->viewport()->width());
    cell.rect.setHeight(height);
    return cell;
}

QStyle* style_of(const QStyleOptionViewItem& option)
{
    return option.widget ? option.widget->style() : QApplication::style();
}

// The room of a cell's text: all the room beside its picture. Asked of the
// style for a cell of one letter that takes all that room, since the style
// would otherwise lay the text out (shaping it) to give a room no wider than
// the lines it breaks the text into.
QRect text_room(const QStyleOptionViewItem& cell)
{
    QStyleOptionViewItem bare = cell;
    bare.text = QStringLiteral("x");
    bare.showDecorationSelected = true;
    return style_of(cell)->subElementRect(QStyle::SE_ItemViewItemText, &bare, cell.widget);
}

// The width the style lays a cell's text out in: the text's room in the cell
// less the margin the style keeps either side of it.
int line_width(const QStyleOptionViewItem& cell)
{
    QStyle* style = style_of(cell);
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, cell.widget) + 1;
    return text_room(cell).width() - 2 * margin;
}

}  // namespace

WrappedItemDelegate::WrappedItemDelegate(QObject* parent) : QStyledItemDelegate(parent)
{
    auto* view = qobject_cast<QAbstractItemView*>(parent);
    connect(text_thread::arrivals(), &text_thread::Arrivals::shaped, this, [this, view] {
        if (!waiting_) return;
        waiting_ = false;
        emit sizeHintChanged(QModelIndex());
        if (view) view->viewport()->update();
    });
    connect(text_thread::arrivals(), &text_thread::Arrivals::drawn, this, [this, view] {
        if (!waiting_) return;
        waiting_ = false;
        if (view) view->viewport()->update();
    });
}

QSize WrappedItemDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const QVariant given = index.data(Qt::SizeHintRole);
    if (given.isValid()) return given.value<QSize>();
    QStyleOptionViewItem cell = option;
    initStyleOption(&cell, index);
    QStyle* style = style_of(cell);
    if (!cell.features.testFlag(QStyleOptionViewItem::HasDisplay) || cell.text.isEmpty())
        return style->sizeFromContents(QStyle::CT_ItemViewItem, &cell, QSize(), cell.widget);
    // The style's size of the cell with no text (its picture, its margins and
    // one line), the text's own size added from its kept layout: handed the
    // text, the style would shape it afresh for every size asked.
    const QString text = cell.text;
    QStyleOptionViewItem bare = cell;
    bare.text.clear();
    const QSize empty = style->sizeFromContents(QStyle::CT_ItemViewItem, &bare, QSize(), bare.widget);
    kept_layout::KeptLayout& kept = kept_layout::lately_kept(text, cell.font);
    const int text_width = int(std::ceil(kept.natural_width(text, cell.font)));
    waiting_ = waiting_ || kept.awaits_shape();
    if (cell.rect.width() <= 0 && !qobject_cast<const QListView*>(option.widget))
        return {empty.width() + text_width, std::max(empty.height(), kept.height_for(text, cell.font, 1e7))};
    cell = cell_option(cell, 10000);
    const QRect room = text_room(cell);
    const int height = kept.height_for(text, cell.font, line_width(cell)) + (cell.rect.height() - room.height());
    return {std::min(empty.width() + text_width, cell.rect.width()), std::max(empty.height(), height)};
}

int WrappedItemDelegate::lines_height(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyleOptionViewItem cell = option;
    initStyleOption(&cell, index);
    kept_layout::KeptLayout& kept = kept_layout::lately_kept(cell.text, cell.font);
    const int height = kept.height_for(cell.text, cell.font, line_width(cell));
    waiting_ = waiting_ || kept.awaits_shape();
    return height;
}

void WrappedItemDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyleOptionViewItem cell = option;
    initStyleOption(&cell, index);
    if (!cell.features.testFlag(QStyleOptionViewItem::HasDisplay) || cell.text.isEmpty()) {
        style_of(cell)->drawControl(QStyle::CE_ItemViewItem, &cell, painter, cell.widget);
        return;
    }
    // The style draws the cell (its ground, its picture, its focus) without
    // the text, and the text is drawn here from its kept layout, in the pen
    // the style draws a cell's text in: handed the text, the style would
    // shape it afresh on every paint.
    QStyle* style = style_of(cell);
    const QPen pen = style_pens::of_item(style, cell);
    const QRect room = text_room(cell);
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, cell.widget) + 1;
    const QRect text_room = room.adjusted(margin, 0, -margin, 0);
    const QString text = cell.text;
    cell.text.clear();
    style->drawControl(QStyle::CE_ItemViewItem, &cell, painter, cell.widget);
    painter->save();
    painter->setPen(pen);
    painter->setClipRect(room, Qt::IntersectClip);
    kept_layout::KeptLayout& kept = kept_layout::lately_kept(text, cell.font);
    kept.draw_cut(*painter, text_room, text, cell.font, cell.displayAlignment, cell.textElideMode != Qt::ElideNone);
    waiting_ = waiting_ || kept.waiting();
    painter->restore();
}

namespace {

// Keeps each row of a table as tall as the lines of its text in one column:
// a row whose text fits on one line keeps the table's usual height, a longer
// one grows by its further lines. Fitted once the table has settled after a
// change of the column's width or of the rows: rows added after those fitted
// (a further page of a history read) are fitted alone, every row only when
// the width, the font or the rows already there have changed. A text is laid
// out once for each width: the rows of a long history repeat a few hundred
// titles, so fitting tens of thousands of rows again (the column narrowed as a
// wider score came into another) lays out only those and looks the rest up.
class ColumnRows : public QObject {
public:
    ColumnRows(QTableView* table, int column, const WrappedItemDelegate* delegate)
        : QObject(table), table_(table), column_(column), delegate_(delegate)
    {
        timer_.setSingleShot(true);
        timer_.setInterval(0);
        connect(&timer_, &QTimer::timeout, this, [this] { _fit(); });
        // A text the text thread shapes takes one line until it has come.
        connect(text_thread::arrivals(), &text_thread::Arrivals::shaped, this, [this] {
            if (shaped_away_) _again();
        });
        connect(table->horizontalHeader(), &QHeaderView::sectionResized, this, [this](int column) {
            if (column == column_) _again();
        });
        QAbstractItemModel* model = table->model();
        connect(model, &QAbstractItemModel::modelReset, this, &ColumnRows::_again);
        connect(model, &QAbstractItemModel::layoutChanged, this, &ColumnRows::_again);
        connect(model, &QAbstractItemModel::rowsRemoved, this, &ColumnRows::_again);
        connect(model, &QAbstractItemModel::rowsMoved, this, &ColumnRows::_again);
        connect(model, &QAbstractItemModel::dataChanged, this, &ColumnRows::_again);
        connect(model, &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex&, int first) {
            if (first < fitted_) fitted_ = 0;
            timer_.start();
        });
        timer_.start();
    }

private:
    // Every row fitted again.
    void _again()
    {
        fitted_ = 0;
        timer_.start();
    }

    void _fit()
    {
        const int usual = table_->verticalHeader()->defaultSectionSize();
        const QFont font = table_->font();
        const int line = QFontMetrics(font).height();
        // A cell as the table paints it (the grid line taken off its width),
        // so that its text has the same room beside its picture as there.
        const int width = table_->columnWidth(column_) - (table_->showGrid() ? 1 : 0);
        if (width != width_ || font != font_ || usual != usual_) fitted_ = 0;
        width_ = width;
        font_ = font;
        usual_ = usual;
        QStyleOptionViewItem cell;
        cell.initFrom(table_);
        cell.widget = table_;
        cell.font = font;
        cell.decorationSize = table_->iconSize();
        cell.features = QStyleOptionViewItem::WrapText;
        cell.rect = QRect(0, 0, width, usual);
        if (fitted_ == 0) {
            extra_of_.clear();
            shaped_away_ = false;
        }
        QAbstractItemModel* model = table_->model();
        const int rows = model->rowCount();
        for (int row = fitted_; row < rows; ++row) {
            const QModelIndex index = model->index(row, column_);
            const QVariant text = index.data(Qt::DisplayRole);
            // A picture takes room from the text and a font of its own changes
            // its lines: such a cell is laid out on its own.
            const bool plain = text.userType() == QMetaType::QString && !index.data(Qt::DecorationRole).isValid()
                               && !index.data(Qt::FontRole).isValid();
            int extra = -1;
            if (plain) extra = extra_of_.value(text.toString(), -1);
            if (extra < 0) {
                extra = std::max(0, delegate_->lines_height(cell, index) - line);
                const bool away = text_thread::shaped_away(text.toString());
                shaped_away_ = shaped_away_ || away;
                if (plain && !away) extra_of_.insert(text.toString(), extra);
            }
            if (table_->rowHeight(row) != usual + extra) table_->setRowHeight(row, usual + extra);
        }
        fitted_ = rows;
    }

    QTableView* table_;
    int column_;
    const WrappedItemDelegate* delegate_;
    QTimer timer_;
    // The rows fitted from the first, and what they were fitted for.
    int fitted_ = 0;
    int width_ = -1;
    int usual_ = -1;
    QFont font_;
    // The further height of each text fitted at this width, font and height.
    QHash<QString, int> extra_of_;
    // Whether a row's text is shaped on the text thread: fitted again as it comes.
    bool shaped_away_ = false;
};

}  // namespace

void wrap_column(QTableView* table, int column)
{
    table->setWordWrap(true);
    auto* delegate = new WrappedItemDelegate(table);
    table->setItemDelegateForColumn(column, delegate);
    new ColumnRows(table, column, delegate);
}

}  // namespace ilvor::wrapped_text
