#include "ui/pages/papers_page.h"

namespace ilvor::pages {

PapersPage::PapersPage(MainWindow* window, const storage::Student& student) : Page(window) {}

}  // namespace ilvor::pages
