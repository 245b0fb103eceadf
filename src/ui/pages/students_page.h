#pragma once
// The child picker: one big picture button per child, up to four to a row (fewer
// where four do not fit the width), its name wrapping within it; a click
// chooses the child (the window then asks for the child's passcode).

#include "ui/pages/page.h"

class QToolButton;

namespace ilvor::pages {

class StudentsPage : public Page {
    Q_OBJECT
public:
    explicit StudentsPage(std::shared_ptr<storage::Database> db, QWidget* parent = nullptr);

signals:
    void child_chosen(const storage::Student& student);

private:
    QToolButton* _child_button(const storage::Student& student);
};

}  // namespace ilvor::pages
