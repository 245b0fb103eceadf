#pragma once
// Placeholder until the page is built.

#include "ui/pages/page.h"

namespace ilvor::pages {

class PapersPage : public Page {
    Q_OBJECT
public:
    PapersPage(MainWindow* window, const storage::Student& student);
};

}  // namespace ilvor::pages
