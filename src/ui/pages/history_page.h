#pragma once
// Placeholder until the page is built.

#include "ui/pages/page.h"

namespace ilvor::pages {

class HistoryPage : public Page {
    Q_OBJECT
public:
    HistoryPage(MainWindow* window, const storage::Student& student);
};

}  // namespace ilvor::pages
