#pragma once
// A layout that sets its widgets side by side and starts a new row where the
// next one would pass its right edge, so that a long run of small buttons
// stays whole within the width it is given instead of scrolling sideways. One
// widget may trail the others at the right end of the last row, or of a row
// of its own below when it does not fit there.

#include <QLayout>
#include <QList>

namespace ilvor::pages {

class FlowLayout : public QLayout {
public:
    explicit FlowLayout(int spacing, QWidget* parent = nullptr);
    ~FlowLayout() override;

    void addItem(QLayoutItem* item) override;
    // Adds the trailing widget; items added after it are placed before it.
    void set_trailing(QWidget* widget);
    int count() const override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;

    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    // All in one row.
    QSize sizeHint() const override;
    // As wide as its widest item.
    QSize minimumSize() const override;
    void setGeometry(const QRect& rect) override;

private:
    // Places the items within rect (or only measures them); returns the height used.
    int arrange(const QRect& rect, bool place) const;

    QList<QLayoutItem*> items_;
    QLayoutItem* trailing_ = nullptr;  // also the last of items_
    int spacing_;
};

}  // namespace ilvor::pages
