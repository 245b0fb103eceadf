/*
 * Shows the items as list rows whose order is the answer, and reads that order straight from the
 * list, with no second copy to keep in step. Buttons reorder through _move and drags through the
 * model's rowsMoved signal; both end in _moved, which marks the answer as given, renews the spoken
 * places and emits changed(). set_value rebuilds the rows and sets the same mark without that
 * signal.
 */
#include "ui/question_widgets/ordering_widget.h"
#include "ui/controls/wrapped_text.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>
#include <map>

namespace ilvor::question_widgets {

namespace {

const QString LIST_STYLE = QStringLiteral(
    "QListWidget { font-size: 22px; background: white; } "
    "QListWidget::item { padding: 10px; border-bottom: 1px solid #E3E1EE; color: #1F1B2E; } "
    "QListWidget::item:selected { background: #E6E1FB; color: #4C1D95; font-weight: 700; }");

// The id travels inside the item, so it stays with its text through every move.
QListWidgetItem* row_item(const QString& text, const QString& id)
{
    auto* item = new QListWidgetItem(text);
    item->setData(Qt::UserRole, id);
    return item;
}

}  // namespace

OrderingWidget::OrderingWidget(paper::Question q) : QuestionWidget(std::move(q))
{
    auto* layout = new QHBoxLayout(this);
    list_ = new QListWidget;
    list_->setAccessibleName(QStringLiteral("Items in order"));
    list_->setDragDropMode(QAbstractItemView::InternalMove);
    list_->setStyleSheet(LIST_STYLE);
    // Long items wrap inside the list's width rather than scroll sideways.
    list_->setItemDelegate(new wrapped_text::WrappedItemDelegate(list_));
    list_->setWordWrap(true);
    list_->setResizeMode(QListView::Adjust);
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A drag within the list is a row move of its model; buttons call _moved themselves.
    connect(list_->model(), &QAbstractItemModel::rowsMoved, this, &OrderingWidget::_moved);
    // Adding rows inserts them rather than moving them, so filling the list does not set touched_
    // and the answer remains null.
    for (const paper::Choice& item : paper::display_order(question())) list_->addItem(row_item(item.text, item.id));
    list_->setCurrentRow(0);
    layout->addWidget(list_, 1);

    auto* buttons = new QVBoxLayout;
    up_ = new QPushButton(QStringLiteral("\u25B2  Up"));
    down_ = new QPushButton(QStringLiteral("\u25BC  Down"));
    connect(up_, &QPushButton::clicked, this, [this] { _move(-1); });
    connect(down_, &QPushButton::clicked, this, [this] { _move(+1); });
    buttons->addWidget(up_);
    buttons->addWidget(down_);
    buttons->addStretch();
    layout->addLayout(buttons);
    // Connected after the first row was made current, so the places are told once by hand below.
    connect(list_, &QListWidget::currentRowChanged, this, [this] { _tell_places(); });
    _tell_places();
}

Json OrderingWidget::value() const
{
    if (!touched_) return nullptr;
    Json ids = Json::array();
    for (int row = 0; row < list_->count(); ++row)
        ids.push_back(json::from_qstring(list_->item(row)->data(Qt::UserRole).toString()));
    return ids;
}

void OrderingWidget::set_value(const Json& value)
{
    if (!value.is_array() || value.empty()) return;
    // The texts are copied out first because clear() deletes the items that hold them.
    std::map<QString, QString> text_of;
    for (int row = 0; row < list_->count(); ++row) {
        const QListWidgetItem* item = list_->item(row);
        text_of.emplace(item->data(Qt::UserRole).toString(), item->text());
    }
    list_->clear();
    for (const Json& entry : value) {
        const QString id = paper::text_form(entry);
        const auto known = text_of.find(id);
        list_->addItem(row_item(known != text_of.end() ? known->second : id, id));
    }
    touched_ = true;
    _tell_places();
}

void OrderingWidget::_move(int step)
{
    const int row = list_->currentRow();
    const int to = row + step;
    // With no current row, row is -1 and a step down would give 0, a valid place, so row needs its
    // own check. In a list of four, moving row 3 down gives 4 and is refused.
    if (row < 0 || to < 0 || to >= list_->count()) return;
    // The target counts in the list after the row is taken out: moving A down in A, B, C leaves B,
    // C, and inserting at 1 gives B, A, C. takeItem hands the item over and insertItem gives it
    // back to the list.
    list_->insertItem(to, list_->takeItem(row));
    // Taking the row out shifted the selection, so it is put back on the moved item; repeated
    // clicks then keep moving the same one.
    list_->setCurrentRow(to);
    // Taking and inserting send no rowsMoved, so the reorder has to be recorded here.
    _moved();
}

void OrderingWidget::_moved()
{
    touched_ = true;
    _tell_places();
    emit changed();
}

void OrderingWidget::_tell_places()
{
    const int count = list_->count();
    // Rows count from 0 but are spoken from 1: row 1 of four is "2 of 4". Item texts are joined
    // with + and never go through arg(), so a "%1" in one stays as written.
    const auto place = [count](int row) { return QStringLiteral("%1 of %2").arg(row + 1).arg(count); };
    for (int row = 0; row < count; ++row) {
        QListWidgetItem* item = list_->item(row);
        const QString said = item->text() + QStringLiteral(", ") + place(row);
        if (item->data(Qt::AccessibleTextRole).toString() != said) item->setData(Qt::AccessibleTextRole, said);
    }
    const int row = list_->currentRow();
    const QString moves =
        row < 0 ? QString() : QStringLiteral("Moves ") + list_->item(row)->text() + QStringLiteral(", now ") + place(row);
    for (QPushButton* button : {up_, down_}) button->setAccessibleDescription(moves);
}

}  // namespace ilvor::question_widgets
