#pragma once
// The answer input of "sort_groups" questions: the child taps an item in the
// tray, then the basket it belongs in; tapping an item in a basket takes it out
// again, already picked.

#include "ui/question_widgets/question_widget.h"

#include <QMap>
#include <QPixmap>
#include <map>
#include <optional>
#include <utility>
#include <vector>

class QGridLayout;
class QLayout;
class QPushButton;

namespace ilvor::question_widgets {

class SortGroupsWidget : public QuestionWidget {
    Q_OBJECT

public:
    explicit SortGroupsWidget(paper::Question question, std::optional<QString> base_dir = std::nullopt);

    // Item id to group id for the items in a basket, in the order they were put in.
    Json value() const override;
    // Shows a stored map; entries naming a group the question lacks are dropped.
    void set_value(const Json& value) override;
    // The words still to sort, row by row, then each basket: its name, then its words.
    std::vector<QWidget*> keyboard_order() const override { return order_; }

private:
    // A new chip (button) for one item, in the picked look when selected;
    // `basket` is the name of the basket it lies in, empty in the tray.
    QPushButton* _chip(const paper::Choice& item, bool selected, const QString& basket);
    // The child tapped an item's chip, in the tray or in a basket.
    void _tap(const QString& item_id);
    // The child tapped a basket, on its header or its free area.
    void _drop(const QString& group_id);
    // Rebuilds the tray and every basket from placed and selected.
    void _redraw();
    // The chip of an item, in the tray or a basket, as the latest redraw made it.
    QPushButton* _chip_of(const QString& item_id) const;

    std::optional<QString> base_dir_;
    // Each item's picture by item id, as read when the widget was built.
    std::map<QString, std::optional<QPixmap>> pictures_;
    Json placed_ = Json::object();
    std::optional<QString> selected_;
    // The items still to sort (named "Tray").
    QGridLayout* tray_ = nullptr;
    // Group id to the layout of that basket's chips, in the order of the
    // groups (each named "BasketItems").
    std::vector<std::pair<QString, QLayout*>> basket_lists_;
    // The baskets' header buttons, in the same order.
    std::vector<QPushButton*> headers_;
    // Item id to chip, as the latest redraw made them: the tray's in its order,
    // the baskets' in the items' order.
    std::vector<std::pair<QString, QPushButton*>> tray_chips_;
    std::vector<std::pair<QString, QPushButton*>> basket_chips_;
    // The controls in Tab order, as the latest redraw made them.
    std::vector<QWidget*> order_;
};

}  // namespace ilvor::question_widgets
