#include "ui/pages/make_test_dialog.h"

namespace ilvor::pages {

MakeTestDialog::MakeTestDialog(QWidget* parent, storage::Database&, const storage::Student&) : QDialog(parent) {}

}  // namespace ilvor::pages
