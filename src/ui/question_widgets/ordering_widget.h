#pragma once
// Ordering questions: the items start in their fixed shuffled order and the
// child moves them with the Up and Down buttons or by dragging them in the list.
// The answer stays null until the child has moved something.

#include "ui/question_widgets/question_widget.h"

class QListWidget;
class QPushButton;

namespace ilvor::question_widgets {

class OrderingWidget : public QuestionWidget {
    Q_OBJECT

public:
    explicit OrderingWidget(paper::Question question);

    // Null until the first move; then the item ids from top to bottom.
    Json value() const override;
    // Rebuilds the list from the given ids (an unknown id shows as itself, items
    // not named are dropped) and counts as moved. Null or an empty list changes
    // nothing. Emits nothing.
    void set_value(const Json& value) override;

private:
    // Moves the current row one place up (-1) or down (+1), if it can.
    void _move(int step);
    // Records a reorder by button or drag.
    void _moved();
    // Names each row with its place ("Cat, 2 of 4"), and the Up and Down
    // buttons with the row they move and its place: the order is seen only
    // by where the rows stand.
    void _tell_places();

    // Becomes true at the first reorder and stays true.
    bool touched_ = false;
    // One row per item: its text, and its id under Qt::UserRole.
    QListWidget* list_ = nullptr;
    QPushButton* up_ = nullptr;
    QPushButton* down_ = nullptr;
};

}  // namespace ilvor::question_widgets
