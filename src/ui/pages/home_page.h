#pragma once
// Placeholder until the page is built.

#include "ui/pages/page.h"

namespace ilvor::pages {

class HomePage : public Page {
    Q_OBJECT
public:
    HomePage(MainWindow* window);
};

}  // namespace ilvor::pages
