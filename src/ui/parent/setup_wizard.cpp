#include "ui/parent/setup_wizard.h"

namespace ilvor::parent {

SetupWizard::SetupWizard(storage::Database&, QWidget* parent) : QDialog(parent) {}

}  // namespace ilvor::parent
