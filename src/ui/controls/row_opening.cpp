/*
 * Gives a view's rows two routes to one callback. open_rows connects the double-click signal
 * directly and installs a RowKeys event filter for the keyboard, and both run the callback through
 * interaction::guarded. The filter returns true for a key it has dealt with, which keeps the
 * view's own handling from running too, and false for the rest.
 */
#include "ui/controls/row_opening.h"

#include "ui/base/interaction.h"

#include <QAbstractItemView>
#include <QItemSelectionModel>
#include <QKeyEvent>

namespace ilvor::row_opening {

namespace {

class RowKeys : public QObject {
public:
    RowKeys(QAbstractItemView* view, std::function<void(int)> open) : QObject(view), view_(view), open_(std::move(open))
    {
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != view_ || event->type() != QEvent::KeyPress) return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        // The keypad's Enter carries KeypadModifier, so that one is let through; with Shift, Ctrl
        // or Alt held the key stays the view's.
        if (key->modifiers() & ~Qt::KeypadModifier) return false;
        const QModelIndex current = view_->currentIndex();
        switch (key->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Space:
            if (!current.isValid()) return false;
            // A held key opens once, not once per repeat.
            if (!key->isAutoRepeat()) interaction::guarded([&] { open_(current.row()); });
            return true;
        case Qt::Key_Down:
        case Qt::Key_Up:
            if (view_->selectionModel()->hasSelection() || !view_->model() || view_->model()->rowCount() == 0)
                return false;
            {
                // With row 3 current but unselected, Down selects row 3; the next Down finds a
                // selection and is left to the view.
                const QModelIndex row = view_->model()->index(current.isValid() ? current.row() : 0, 0);
                view_->setCurrentIndex(row);
                view_->selectionModel()->select(row, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
            }
            return true;
        default:
            return false;
        }
    }

private:
    QAbstractItemView* view_;
    std::function<void(int)> open_;
};

}  // namespace

void open_rows(QAbstractItemView* view, std::function<void(int row)> open)
{
    QObject::connect(view, &QAbstractItemView::doubleClicked, view, [open](const QModelIndex& index) {
        interaction::guarded([&] { open(index.row()); });
    });
    // The lambda above has copied `open` before it is moved from here. The view, as parent,
    // deletes the filter.
    view->installEventFilter(new RowKeys(view, std::move(open)));
}

QString hint(const QString& item, const QString& purpose)
{
    return QStringLiteral("Double-click a ") + item + QStringLiteral(", or choose it with the arrow keys and press Enter, to ")
           + purpose + QLatin1Char('.');
}

}  // namespace ilvor::row_opening
