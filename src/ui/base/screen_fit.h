#pragma once
// Top-level windows that open within the screen's free area. A family's
// laptop or netbook screen (1366x768 or 1024x600, less a task bar) is smaller
// than the size the main window and some dialogs would like; a window taller
// than that area would hide its buttons below the screen's edge.

#include <QRect>
#include <QSize>

#include <optional>

class QWidget;

namespace ilvor::screen_fit {

// What a window manager's frame (title bar and borders) takes around a
// window's contents, allowed for before the window is shown.
inline constexpr QSize FRAME_ROOM(16, 40);

// What the window manager's frame takes around the top-level `window`, and
// at least FRAME_ROOM. A frame measured while the manager is still taking the
// window in can come out at hundreds of pixels (the window's size and its
// frame's from different moments): one larger than any manager draws is
// taken as FRAME_ROOM.
QSize frame_room(const QWidget& window);

// Puts `area` in place of every screen's free area (none: the screens' own)
// and returns what was in place: tests try the windows on a netbook's or a
// laptop's screen without one.
std::optional<QRect> set_available_area(std::optional<QRect> area);

// The area of the screen `widget` is on (its parent's, or the primary screen
// for a window not yet shown) that task bars and docks leave free.
QRect available_area(const QWidget* widget);

// The size of a window's contents that would like to be `wanted`: the smaller
// of that and the area less the frame.
QSize fitted_size(QSize wanted, const QRect& area);

// Whether a window that would like to be `wanted` is larger than the area
// (with its frame): such a window opens maximised.
bool exceeds(QSize wanted, const QRect& area);

// The least width at which a window manager's title bar shows `window`'s title
// whole beside the bar's icon and buttons; never wider than the screen's free
// area. A window that sizes itself to its contents (a message box, the busy
// bar) would otherwise have its title cut short.
int title_bar_width(const QWidget& window);

// Resizes the top-level `window` to `wanted`, bounded by its screen's free area.
void resize_within(QWidget* window, QSize wanted);

// Shows the top-level `window` at `wanted`, or maximised where its screen's
// free area is smaller.
void show_within(QWidget* window, QSize wanted);

}  // namespace ilvor::screen_fit
