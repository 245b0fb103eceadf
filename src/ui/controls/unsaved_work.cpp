#include "ui/controls/unsaved_work.h"

#include "core/base/places.h"
#include "ui/base/interaction.h"

#include <QDialog>

namespace ilvor::unsaved_work {

bool may_close(QDialog& dialog, int result, bool typed, const QString& question, const std::function<void()>& save,
               bool only_rejected)
{
    if (!typed || (only_rejected && result != QDialog::Rejected)) return true;
    // Save is the default: a stray Return keeps the work. Escape is Cancel.
    const QMessageBox::StandardButton answer =
        interaction::question(&dialog, places::APP_NAME, question,
                              QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, QMessageBox::Save);
    if (answer == QMessageBox::Discard) return true;
    if (answer == QMessageBox::Save) interaction::guarded(save);
    return false;
}

}  // namespace ilvor::unsaved_work
