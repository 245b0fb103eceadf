/*
 * Defines the dashboard page's constructor, which has an empty body.
 */
#include "ui/dashboard.h"

namespace ilvor::dashboard {

ProfilePage::ProfilePage(main_window::MainWindow*, const storage::Student&) {}

}  // namespace ilvor::dashboard
