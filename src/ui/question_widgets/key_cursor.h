#pragma once
// The keyboard's way into an answer area that is painted rather than built of
// controls (the matching cards, the number line, the tappable pictures). The
// area takes the focus by Tab and by click, carries an accessible name that
// says what to do, and hands the arrow keys and Space or Enter to its owner,
// which moves its cursor or acts as a tap would.
//
// The owner paints its cursor only while shown(): while the area has the
// focus, unless a mouse press gave it and no key has been used since, so that
// what the mouse sees stays as it was.

#include <QColor>
#include <QObject>
#include <QRectF>
#include <QString>

#include <functional>

class QPainter;
class QWidget;

namespace ilvor::question_widgets::detail {

// What a key asks of the area: a move (fine with Shift held) or a tap.
enum class Key { left, right, up, down, tap };

class KeyCursor : public QObject {
public:
    // Watches `area` (and is owned by it), makes it take the focus and names it.
    KeyCursor(QWidget* area, const QString& name);

    // Whether the owner paints its cursor now.
    bool shown() const;

    // A key pressed while the area has the focus; true when the owner used it.
    // An unused key goes on to the area's parents (a scroll area scrolls).
    void set_on_key(std::function<bool(Key key, bool fine)> handler) { on_key_ = std::move(handler); }
    // The focus came in (by any means); the owner may place its cursor.
    void set_on_focus(std::function<void()> handler) { on_focus_ = std::move(handler); }
    // Where the cursor is, in the area's coordinates: kept in view of the
    // scroll area around the area after every used key.
    void set_where(std::function<QRectF()> cursor_rect) { where_ = std::move(cursor_rect); }

    // What a screen reader hears of the area besides its name: where the
    // cursor is (empty while there is none) and what is chosen.
    struct Said {
        QString cursor;
        QString chosen;
    };
    // The owner's words for both; told again by tell() and after every used
    // key and every focus-in.
    void set_say(std::function<Said()> say) { say_ = std::move(say); }
    // Sets the area's accessible description from the owner's words, as
    // "Cursor on <cursor>, <chosen>"; the owner calls it after a change made
    // otherwise (a tap, a stored answer).
    void tell() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void _reveal() const;

    std::function<bool(Key key, bool fine)> on_key_;
    std::function<void()> on_focus_;
    std::function<QRectF()> where_;
    std::function<Said()> say_;

    QWidget* area_;
    bool keyed_ = false;  // the focus came, or a key was used since the last mouse press
};

// The focus colour's frame just inside `rect`, drawn over an area with the focus.
void paint_focus_frame(QPainter& p, const QRectF& rect);

// The pen of a cursor drawn in the focus colour.
QColor focus_colour();

}  // namespace ilvor::question_widgets::detail
