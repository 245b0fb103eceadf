#pragma once
// What the keyboard does the same way in every window the program opens (the
// main window, every dialog, message box, wizard and preview): Return (or the
// keypad's Enter) on a focused button presses that button, as Space does, and
// the control that takes the focus by a key is scrolled into view in the
// scroll areas around it (one that takes it after a click stays where it is). Return in a field is left to the window: a dialog
// presses its default button.
//
// Both behaviours are one filter on the application, put in place when the
// application is made (a startup routine of this file), so a window gets them
// without doing anything.

#include <vector>

class QScrollArea;
class QWidget;

namespace ilvor::keyboard {

// Installs both behaviours on the application; once, however often called.
// Called by the application's startup routine; a no-op without a QApplication.
void install();

// Scrolls `area` so that `control` (inside its widget) is seen: whole when it
// fits, else its top, and not at all when its top is already in view (a
// picture to label taller than the window opens where it starts, with its
// question above it; keys inside it bring their own place into view).
void reveal(QScrollArea* area, QWidget* control);

// The first control below `root` that Tab would visit: shown with root,
// enabled and taking Tab focus, in the window's Tab order. None when root has
// no such control.
QWidget* first_control(QWidget* root);
// Every control below `root` that Tab would visit, in the window's Tab order;
// with `waiting`, also those added while root is shown that the next turn of
// the event loop shows (a part filled again).
std::vector<QWidget*> tab_stops(QWidget* root, bool waiting = false);

// Makes Tab visit the controls in this order, one after another, and the
// window's chain hold them so from its start, whatever order they were made
// in. A control added to a window after others joins its Tab chain at the
// end, whatever its place on the screen.
void chain_tab_order(const std::vector<QWidget*>& controls);

}  // namespace ilvor::keyboard
