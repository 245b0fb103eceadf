#pragma once
// Puts a screen's free area in place for one test and the screens' own back
// after it: windows are tried on a netbook's, a laptop's or a desktop's screen
// without one.

#include "ui/base/screen_fit.h"

#include <QAbstractButton>
#include <QAbstractItemModel>
#include <QRect>
#include <QRegion>
#include <QTableView>
#include <QStringList>
#include <QWidget>

#include <optional>

namespace ilvor::testing {

class OnScreen {
public:
    explicit OnScreen(const QRect& area) : old_(screen_fit::set_available_area(area)) {}
    ~OnScreen() { screen_fit::set_available_area(old_); }
    OnScreen(const OnScreen&) = delete;
    OnScreen& operator=(const OnScreen&) = delete;

private:
    std::optional<QRect> old_;
};

// A 1920x1080 desktop less a task bar: every window has the size it asks for.
inline const QRect DESKTOP(0, 0, 1920, 1040);

// A family's small screens: a netbook's and a laptop's, each less a 40-pixel
// task bar.
struct SmallScreen {
    const char* name;
    QRect area;
};
inline const SmallScreen SMALL_SCREENS[] = {{"1024x600", QRect(0, 0, 1024, 560)},
                                            {"1366x768", QRect(0, 0, 1366, 728)}};

// Whether `control` is seen whole in its window: every corner and its middle
// show the control itself (or a part of it), not a neighbour over it, the edge
// of a scroll area that hides it, or nothing beyond the window's edge.
inline bool in_view(QWidget* control)
{
    QWidget* top = control->window();
    if (!control->isVisible()) return false;
    const QRect place(control->mapTo(top, QPoint(0, 0)), control->size());
    if (!top->rect().contains(place)) return false;
    const QRect inner = place.adjusted(3, 3, -3, -3);
    for (const QPoint point : {inner.topLeft(), inner.topRight(), inner.bottomLeft(), inner.bottomRight(), inner.center()}) {
        QWidget* found = top->childAt(point);
        if (found != control && !control->isAncestorOf(found)) return false;
    }
    return true;
}

// The buttons and tick boxes below root with one of these texts (or, for a
// button that shows a picture, accessible names) that are not seen whole; a
// text that no visible control has is reported as missing.
inline QStringList not_in_view(QWidget* root, const QStringList& texts)
{
    QStringList problems;
    for (const QString& text : texts) {
        QAbstractButton* found = nullptr;
        for (QAbstractButton* button : root->findChildren<QAbstractButton*>())
            if ((button->text() == text || button->accessibleName() == text) && button->isVisible()) found = button;
        if (!found)
            problems << QStringLiteral("missing: ") + text;
        else if (!in_view(found))
            problems << QStringLiteral("not in view: ") + text;
    }
    return problems;
}

// How many of the table's rows are seen whole where it stands now: inside its
// window and any scroll area it is in, without scrolling anything.
inline int rows_seen(QTableView* table)
{
    if (!table->isVisible()) return 0;
    const QRect seen = table->viewport()->visibleRegion().boundingRect();
    int rows = 0;
    for (int row = 0; row < table->model()->rowCount(); ++row) {
        const QRect place = table->visualRect(table->model()->index(row, 0));
        if (place.isValid() && place.top() >= seen.top() && place.bottom() <= seen.bottom()) ++rows;
    }
    return rows;
}

}  // namespace ilvor::testing
