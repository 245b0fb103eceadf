#include "ui/pages/history_page.h"

namespace ilvor::pages {

HistoryPage::HistoryPage(MainWindow* window, const storage::Student& student) : Page(window) {}

}  // namespace ilvor::pages
