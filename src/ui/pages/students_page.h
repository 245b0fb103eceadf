#pragma once
// Placeholder until the page is built.

#include "ui/pages/page.h"

namespace ilvor::pages {

class StudentsPage : public Page {
    Q_OBJECT
public:
    StudentsPage(MainWindow* window);
};

}  // namespace ilvor::pages
