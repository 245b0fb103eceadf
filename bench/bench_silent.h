#pragma once
// An interaction for benchmarks of the window: answers every box at once and
// counts what nobody expected, so that nothing waits for a user.
#include "ui/base/interaction.h"

#include <QDialog>

namespace ilvor::bench {

class Silent : public interaction::Interaction {
public:
    int exec(QDialog& dialog) override
    {
        dialog.reject();
        return QDialog::Rejected;
    }
    QMessageBox::StandardButton message(QWidget*, interaction::Box, const QString&, const QString& text,
                                        QMessageBox::StandardButtons, QMessageBox::StandardButton) override
    {
        last_message = text;
        return QMessageBox::Ok;
    }
    QString open_file(QWidget*, const QString&, const QString&, const QString&) override { return {}; }
    QString save_file(QWidget*, const QString&, const QString&, const QString&) override { return {}; }
    void unexpected(std::exception_ptr error) noexcept override
    {
        ++errors;
        qWarning("unexpected error: %s", qPrintable(interaction::describe_error(error)));
    }
    int errors = 0;
    QString last_message;  // the text of the last box answered
};

// Answers Yes to every question, so that removals go ahead.
class SaysYes : public Silent {
public:
    QMessageBox::StandardButton message(QWidget*, interaction::Box, const QString&, const QString& text,
                                        QMessageBox::StandardButtons, QMessageBox::StandardButton) override
    {
        last_message = text;
        return QMessageBox::Yes;
    }
};

}  // namespace ilvor::bench
