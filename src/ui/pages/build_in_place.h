#pragma once
// Puts a page that is about to be built where the main window will show it.
//
// Under the program's style sheet, a widget tree built without a parent and
// handed to the window afterwards is restyled widget by widget at the
// hand-over and laid out once more there, which on a page of a few hundred
// widgets costs more than building them. A page given its place first, while
// it is still empty, takes the window's style for each widget once, as the
// widget is added. The page stays hidden until the window shows it, and the
// window's layout finds it already in place.

#include "ui/main_window.h"

#include <QWidget>

namespace ilvor::pages {

inline void build_in_place(QWidget* page, main_window::MainWindow* window)
{
    if (QWidget* holder = window->centralWidget(); holder && page->children().isEmpty()) page->setParent(holder);
}

}  // namespace ilvor::pages
