/*
 * Makes a painted area usable from the keyboard through an event filter that turns arrows, Space
 * and Enter into calls of on_key_. The state behind it is keyed_: a used key or focus gained
 * without the mouse sets it, a mouse press clears it, and shown() also requires the focus. After a
 * focus change or a used key, the filter refreshes the spoken description through say_ and
 * repaints the area, and scrolls to the rectangle where_ gives if the cursor is showing.
 */
#include "ui/question_widgets/key_cursor.h"

#include "ui/base/interaction.h"
#include "ui/base/theme.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollArea>
#include <QWidget>

#include <optional>

namespace ilvor::question_widgets::detail {

namespace {

// Keys without a meaning here give nullopt, so the filter lets them through and Tab still moves
// the focus.
std::optional<Key> key_of(int key)
{
    switch (key) {
    case Qt::Key_Left:
        return Key::left;
    case Qt::Key_Right:
        return Key::right;
    case Qt::Key_Up:
        return Key::up;
    case Qt::Key_Down:
        return Key::down;
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return Key::tap;
    default:
        return std::nullopt;
    }
}

}  // namespace

// The area is also the QObject parent, so the cursor is deleted along with it.
KeyCursor::KeyCursor(QWidget* area, const QString& name) : QObject(area), area_(area)
{
    area_->setFocusPolicy(Qt::StrongFocus);
    area_->setAccessibleName(name);
    area_->installEventFilter(this);
}

bool KeyCursor::shown() const
{
    return keyed_ && area_->hasFocus();
}

bool KeyCursor::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != area_) return false;
    switch (event->type()) {
    case QEvent::FocusIn:
        keyed_ = static_cast<QFocusEvent*>(event)->reason() != Qt::MouseFocusReason;
        // Runs before tell(), so the description already reflects what the callback changes.
        if (on_focus_) interaction::guarded([&] { on_focus_(); });
        tell();
        area_->update();
        // The cursor's ring is drawn now: seen whole, as after a key.
        if (keyed_) _reveal();
        return false;
    case QEvent::MouseButtonPress:
        // update() only queues the repaint, so by the time the area is painted keyed_ is false and
        // shown() no longer holds.
        if (keyed_) area_->update();
        keyed_ = false;
        return false;
    case QEvent::KeyPress: {
        auto* press = static_cast<QKeyEvent*>(event);
        // Keypad keys carry a modifier of their own, which is dropped so that they count as
        // unmodified. Shift is passed on as a flag; a press with Ctrl, Alt or Meta is left to
        // others.
        const Qt::KeyboardModifiers mods = press->modifiers() & ~Qt::KeypadModifier;
        const std::optional<Key> key = key_of(press->key());
        if (!key || !on_key_ || !area_->isEnabled() || (mods != Qt::NoModifier && mods != Qt::ShiftModifier))
            return false;
        bool used = false;
        interaction::guarded([&] { used = on_key_(*key, mods == Qt::ShiftModifier); });
        // An unused key changes no cursor state and goes on to the area's own handling.
        if (!used) return false;
        keyed_ = true;
        tell();
        area_->update();
        _reveal();
        return true;
    }
    default:
        return false;
    }
}

void KeyCursor::tell() const
{
    if (!say_) return;
    Said said;
    interaction::guarded([&] { said = say_(); });
    const QString text =
        said.cursor.isEmpty() ? said.chosen : QStringLiteral("Cursor on ") + said.cursor + QStringLiteral(", ") + said.chosen;
    if (area_->accessibleDescription() != text) area_->setAccessibleDescription(text);
}

void KeyCursor::_reveal() const
{
    if (!where_) return;
    QRectF rect;
    interaction::guarded([&] { rect = where_(); });
    // Climbs to the nearest scroll area whose content holds this area and stops there; scroll
    // areas further out are not moved.
    for (QWidget* up = area_->parentWidget(); up; up = up->parentWidget()) {
        auto* scroll = qobject_cast<QScrollArea*>(up);
        if (!scroll || !scroll->widget() || !scroll->widget()->isAncestorOf(area_)) continue;
        const QPoint centre = area_->mapTo(scroll->widget(), rect.center().toPoint());
        // The margins are counted from the centre, so half the size plus 12 shows the whole
        // rectangle with some room: 40 x 20 gives 32 and 22.
        scroll->ensureVisible(centre.x(), centre.y(), static_cast<int>(rect.width() / 2) + 12,
                              static_cast<int>(rect.height() / 2) + 12);
        return;
    }
}

QColor focus_colour()
{
    return QColor(theme::ACCENT);
}

void paint_focus_frame(QPainter& p, const QRectF& rect)
{
    p.save();
    p.setPen(QPen(focus_colour(), 3));
    p.setBrush(Qt::NoBrush);
    // A pen 3 wide is centred on its line, so an inset of 1.5 keeps the full stroke inside rect.
    p.drawRect(rect.adjusted(1.5, 1.5, -1.5, -1.5));
    p.restore();
}

}  // namespace ilvor::question_widgets::detail
