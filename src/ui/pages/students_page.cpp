#include "ui/pages/students_page.h"

namespace ilvor::pages {

StudentsPage::StudentsPage(MainWindow* window) : Page(window) {}

}  // namespace ilvor::pages
