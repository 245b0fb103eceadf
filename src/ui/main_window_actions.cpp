// Window actions on the family's data: the parent gate, the first-run checks,
// adding paper files and restoring a backup. Placeholder until built.
#include "ui/main_window.h"

#include "core/errors.h"

namespace ilvor::main_window {

void MainWindow::show_parent()
{
    throw NotImplementedError("show_parent");
}

bool MainWindow::ensure_set_up()
{
    throw NotImplementedError("ensure_set_up");
}

bool MainWindow::add_paper_file(const QString&)
{
    throw NotImplementedError("add_paper_file");
}

void MainWindow::restore_database(const QString&)
{
    throw NotImplementedError("restore_database");
}

}  // namespace ilvor::main_window
