#include "ui/pages/home_page.h"

namespace ilvor::pages {

HomePage::HomePage(MainWindow* window) : Page(window) {}

}  // namespace ilvor::pages
