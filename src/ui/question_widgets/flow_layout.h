#pragma once
// A layout that places its items left to right at their preferred sizes with
// even gaps, and starts a new line when the next item would not fit the width,
// so a row is as full as the width allows. When the layout is given more height
// than its lines need, the lines sit in the middle. One widget may trail the
// others at the right end of the last line (or of a line of its own).

#include <QLayout>
#include <QList>

namespace ilvor::question_widgets {

class FlowLayout : public QLayout {
public:
    // `spacing` is the gap between neighbours and between lines.
    explicit FlowLayout(QWidget* parent = nullptr, int spacing = 8);
    ~FlowLayout() override;
    FlowLayout(const FlowLayout&) = delete;
    FlowLayout& operator=(const FlowLayout&) = delete;

    void addItem(QLayoutItem* item) override;
    // Adds the trailing widget, once; items added later are placed before it.
    void set_trailing(QWidget* widget);
    int count() const override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;

    Qt::Orientations expandingDirections() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    QSize minimumSize() const override;
    QSize sizeHint() const override;
    void setGeometry(const QRect& rect) override;

private:
    // Places the items in rect (only works the height out when apply is false);
    // returns the height the lines take, margins included.
    int _arrange(const QRect& rect, bool apply) const;

    QList<QLayoutItem*> items_;
    QLayoutItem* trailing_ = nullptr;  // also the last of items_
};

}  // namespace ilvor::question_widgets
