#pragma once
// A layout of cards in even columns, a few to a row, that never runs wider
// than the room it is given: where that many cards of their least width do
// not fit beside each other, a row holds fewer (one at the least). Each card
// takes its column's width, up to the most a card may grow to, and each row
// is as tall as its tallest card needs at that width (a card whose words wrap
// grows taller, never wider).

#include <QLayout>
#include <QList>

namespace ilvor::card_grid {

class CardGrid : public QLayout {
public:
    // At most `columns` cards to a row (and no more columns than cards),
    // each `least` to `most` pixels wide, `spacing` apart.
    CardGrid(int columns, int least, int most, int spacing);
    ~CardGrid() override;
    CardGrid(const CardGrid&) = delete;
    CardGrid& operator=(const CardGrid&) = delete;

    // How many cards a row holds in `width` pixels (the layout's margins included).
    int columns_for(int width) const;

    void addItem(QLayoutItem* item) override;
    int count() const override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;

    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize minimumSize() const override;
    QSize sizeHint() const override;
    void setGeometry(const QRect& rect) override;

private:
    // Places the cards in rect (only works the height out when apply is
    // false); returns the height they take, margins included.
    int _arrange(const QRect& rect, bool apply) const;

    int columns_;
    int least_;
    int most_;
    QList<QLayoutItem*> items_;
};

}  // namespace ilvor::card_grid
