#pragma once
// Placeholder until the first-run set-up wizard is built.

#include "core/storage.h"

#include <QDialog>

namespace ilvor::parent {

class SetupWizard : public QDialog {
    Q_OBJECT
public:
    SetupWizard(storage::Database& db, QWidget* parent);
};

}  // namespace ilvor::parent
