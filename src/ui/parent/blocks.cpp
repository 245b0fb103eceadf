#include "ui/parent/blocks.h"

#include <QAbstractButton>
#include <QAbstractItemModel>
#include <QAbstractSpinBox>
#include <QDoubleSpinBox>
#include <QSpinBox>
#include <QHeaderView>
#include <QLabel>
#include <QEvent>
#include <QTableWidget>
#include <QWidget>

#include <algorithm>

namespace ilvor::parent {

QLabel* detail::label(const QString& text, const QString& name)
{
    // The parent section's labels carry tags of their own ("<b>", "<br>"), so
    // their format is detected; texts from children and papers are escaped
    // by the callers.
    QLabel* label = pages::label(text, name, true);
    label->setTextFormat(Qt::AutoText);
    return label;
}

namespace {

// No row numbers, no editing, a click selects one whole row.
void make_readonly(QTableView* table)
{
    table->verticalHeader()->setVisible(false);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    // Tab and Shift+Tab leave the table for the buttons beside it.
    table->setTabKeyNavigation(false);
}

}  // namespace

QTableWidget* detail::readonly_table(int rows, const QStringList& headers)
{
    auto* table = new QTableWidget(rows, static_cast<int>(headers.size()));
    table->setHorizontalHeaderLabels(headers);
    make_readonly(table);
    return table;
}

QTableView* detail::readonly_view(QAbstractItemModel* model)
{
    auto* table = new QTableView;
    if (!model->parent()) model->setParent(table);
    table->setModel(model);
    make_readonly(table);
    return table;
}

namespace {

class WheelNeedsFocus : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Wheel || static_cast<QWidget*>(watched)->hasFocus()) return false;
        // Left unaccepted, the wheel goes on to the scrolling parent.
        event->ignore();
        return true;
    }
};

}  // namespace

void detail::wheel_only_when_focused(QWidget* field)
{
    // The wheel must not give it the focus either, or the second turn of the
    // wheel would change it after all.
    field->setFocusPolicy(Qt::StrongFocus);
    field->installEventFilter(new WheelNeedsFocus(field));
}

void describe_cell(QTableWidget* table, int row, int column, QWidget* control)
{
    QTableWidgetItem* item = table->item(row, column);
    if (!item) {
        item = new QTableWidgetItem;
        table->setItem(row, column, item);
    }
    QString state;
    if (auto* button = qobject_cast<QAbstractButton*>(control); button && button->isCheckable())
        state = button->isChecked() ? QStringLiteral("ticked") : QStringLiteral("not ticked");
    else if (auto* spin = qobject_cast<QAbstractSpinBox*>(control))
        state = spin->text();
    item->setData(Qt::AccessibleTextRole, state.isEmpty() ? control->accessibleName()
                                                           : control->accessibleName() + QStringLiteral(": ") + state);
}

void describe_cell_live(QTableWidget* table, int row, int column, QWidget* control)
{
    describe_cell(table, row, column, control);
    const auto again = [table, row, column, control] { describe_cell(table, row, column, control); };
    if (auto* button = qobject_cast<QAbstractButton*>(control))
        QObject::connect(button, &QAbstractButton::toggled, control, again);
    else if (auto* spin = qobject_cast<QDoubleSpinBox*>(control))
        QObject::connect(spin, &QDoubleSpinBox::textChanged, control, again);
    else if (auto* whole = qobject_cast<QSpinBox*>(control))
        QObject::connect(whole, &QSpinBox::textChanged, control, again);
}

void detail::focus_after_removal(QTableView* table, int removed_row, QWidget* when_empty)
{
    QAbstractItemModel* model = table->model();
    // A table read a page at a time reads on to the row.
    while (removed_row >= model->rowCount() && model->canFetchMore({})) model->fetchMore({});
    const int row = std::min(std::max(removed_row, 0), model->rowCount() - 1);
    if (row < 0) {
        when_empty->setFocus(Qt::OtherFocusReason);
        return;
    }
    const QModelIndex index = model->index(row, std::max(table->currentIndex().column(), 0));
    table->setCurrentIndex(index);
    table->selectRow(row);
    table->scrollTo(index);
    table->setFocus(Qt::OtherFocusReason);
}

}  // namespace ilvor::parent
