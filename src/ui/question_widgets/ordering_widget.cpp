#include "ui/question_widgets/ordering_widget.h"
#include "ui/wrapped_text.h"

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
    list = new QListWidget;
    list->setAccessibleName(QStringLiteral("Items in order"));
    list->setDragDropMode(QAbstractItemView::InternalMove);
    list->setStyleSheet(LIST_STYLE);
    // Long items wrap inside the list's width rather than scroll sideways.
    list->setItemDelegate(new wrapped_text::WrappedItemDelegate(list));
    list->setWordWrap(true);
    list->setResizeMode(QListView::Adjust);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A drag within the list is a row move of its model; buttons call _moved themselves.
    connect(list->model(), &QAbstractItemModel::rowsMoved, this, &OrderingWidget::_moved);
    for (const paper::Choice& item : paper::display_order(question())) list->addItem(row_item(item.text, item.id));
    list->setCurrentRow(0);
    layout->addWidget(list, 1);

    auto* buttons = new QVBoxLayout;
    auto* up = new QPushButton(QStringLiteral("\u25B2  Up"));
    auto* down = new QPushButton(QStringLiteral("\u25BC  Down"));
    connect(up, &QPushButton::clicked, this, [this] { _move(-1); });
    connect(down, &QPushButton::clicked, this, [this] { _move(+1); });
    buttons->addWidget(up);
    buttons->addWidget(down);
    buttons->addStretch();
    layout->addLayout(buttons);
}

Json OrderingWidget::value() const
{
    if (!touched) return nullptr;
    Json ids = Json::array();
    for (int row = 0; row < list->count(); ++row)
        ids.push_back(json::from_qstring(list->item(row)->data(Qt::UserRole).toString()));
    return ids;
}

void OrderingWidget::set_value(const Json& value)
{
    if (!value.is_array() || value.empty()) return;
    std::map<QString, QString> text_of;
    for (int row = 0; row < list->count(); ++row) {
        const QListWidgetItem* item = list->item(row);
        text_of.emplace(item->data(Qt::UserRole).toString(), item->text());
    }
    list->clear();
    for (const Json& entry : value) {
        const QString id = paper::text_form(entry);
        const auto known = text_of.find(id);
        list->addItem(row_item(known != text_of.end() ? known->second : id, id));
    }
    touched = true;
}

void OrderingWidget::_move(int step)
{
    const int row = list->currentRow();
    const int to = row + step;
    if (row < 0 || to < 0 || to >= list->count()) return;
    list->insertItem(to, list->takeItem(row));
    list->setCurrentRow(to);
    _moved();
}

void OrderingWidget::_moved()
{
    touched = true;
    emit changed();
}

}  // namespace ilvor::question_widgets
