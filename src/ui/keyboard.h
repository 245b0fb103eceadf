#pragma once
// What the keyboard does the same way on every page of the main window: Return
// (or the keypad's Enter) presses the focused button as Space does, and the
// control that takes the focus by a key is scrolled into view in the scroll
// areas around it. Dialogs keep Qt's own Return, which presses their default
// button.

class QWidget;

namespace ilvor::keyboard {

// Installs both behaviours for the widgets of `window`, once per window; they
// end with the window.
void install(QWidget* window);

// The first control below `root` that Tab would visit: shown with root,
// enabled and taking Tab focus, in the window's Tab order. None when root has
// no such control.
QWidget* first_control(QWidget* root);

}  // namespace ilvor::keyboard
