#pragma once
// Placeholder until the make-my-own-test dialog is built.

#include "core/storage.h"

#include <QDialog>

namespace ilvor::pages {

class MakeTestDialog : public QDialog {
    Q_OBJECT
public:
    MakeTestDialog(QWidget* parent, storage::Database& db, const storage::Student& student);
};

}  // namespace ilvor::pages
