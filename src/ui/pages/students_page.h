#pragma once
// The child picker: one big picture button per child, four to a row; a click
// hands the child to the main window, which asks for the child's passcode.

#include "ui/pages/page.h"

class QToolButton;

namespace ilvor::pages {

class StudentsPage : public Page {
    Q_OBJECT
public:
    StudentsPage(MainWindow* window);

private:
    QToolButton* _child_button(const storage::Student& student);
};

}  // namespace ilvor::pages
