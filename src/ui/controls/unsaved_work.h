#pragma once
// Typing is never lost to a key that steps back. A dialog closed with work
// typed and not stored (Escape, its Cancel or Close button, the window's close
// button) first asks whether to save it: Save stores it as the dialog's own
// save does, Don't save closes, and Cancel (also Escape and the question's own
// close button) goes back to the dialog with everything as typed.

#include <QString>
#include <QStringList>

#include <functional>

class QDialog;
class QWidget;

namespace ilvor::unsaved_work {

// For a dialog's done(): whether it may close now. Nothing is asked when
// nothing is `typed`, nor when the dialog is accepted by its own save
// (`only_rejected`, the default) or closes once its work is stored. Asked,
// Save runs `save`, which closes the dialog itself once the work is stored
// and leaves it open (after saying why) when it cannot be: may_close then
// returns false either way, and the caller closes nothing.
bool may_close(QDialog& dialog, int result, bool typed, const QString& question, const std::function<void()>& save,
               bool only_rejected = true);

// What every choice in `window` holds now (each text field, list, number box
// and tick or option), one entry a control, in a fixed order. Two of these
// differ when a choice was made between them: compared with the choices a
// dialog opened with, it tells whether closing would lose any.
QStringList choices(const QWidget& window);

}  // namespace ilvor::unsaved_work
