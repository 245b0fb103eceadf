#include "ui/parent/parent_page.h"

namespace ilvor::parent {

ParentPage::ParentPage(main_window::MainWindow*) {}

}  // namespace ilvor::parent
