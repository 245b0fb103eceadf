// Making a new test for a child and starting it. Placeholder until built.
#include "ui/main_window.h"

#include "core/errors.h"

namespace ilvor::main_window {

void MainWindow::make_test(const storage::Student&)
{
    throw NotImplementedError("make_test");
}

void MainWindow::practise_areas(const storage::Student&, const std::vector<insights::Area>&)
{
    throw NotImplementedError("practise_areas");
}

void MainWindow::practise_mistakes(qint64)
{
    throw NotImplementedError("practise_mistakes");
}

bool MainWindow::_practice_allowed() const
{
    throw NotImplementedError("_practice_allowed");
}

}  // namespace ilvor::main_window
