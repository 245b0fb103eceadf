#pragma once
// How the child-profile and passcode screens run their modal parts: dialogs,
// message boxes, the open-file question and the Parent PIN gate. The defaults
// run them for the user; tests put in their own answers and restore the
// defaults with reset().

#include "ui/guard.h"
#include <QString>

#include <exception>
#include <functional>
#include <utility>

class QDialog;
class QWidget;

namespace ilvor::storage {
class Database;
}

namespace ilvor::profile {

struct Prompts {
    // Runs a dialog modally and returns its result code.
    std::function<int(QDialog&)> exec;
    // Message boxes: (parent, title, text), the text shown as plain text. The
    // defaults run the box through exec.
    std::function<void(QWidget*, const QString&, const QString&)> information;
    std::function<void(QWidget*, const QString&, const QString&)> warning;
    // Asks for a file to open: (parent, caption, folder, filter) -> the chosen
    // path, or "" when the user cancels.
    std::function<QString(QWidget*, const QString&, const QString&, const QString&)> open_file_name;
    // The Parent PIN gate: whether a Parent PIN exists, and the PIN dialog over
    // a parent widget, whose result is QDialog::Accepted only after the right PIN.
    std::function<bool(const storage::Database&)> is_set_up;
    std::function<int(storage::Database&, QWidget*)> pin_dialog;
    // Receives an error that a button's action did not expect (a failed database
    // write). The default writes it to the debug log.
    std::function<void(std::exception_ptr)> unexpected;

    void reset();
};

// The prompts in use (the defaults until a test or the application changes them).
Prompts& prompts();

// Runs the body of a button's action; an error is handed to prompts().unexpected
// and never passed on into the toolkit's event loop.
template <class Body>
void guarded(Body&& body) noexcept
{
    guard::run_guarded(std::forward<Body>(body), [](std::exception_ptr error) { prompts().unexpected(error); });
}

}  // namespace ilvor::profile
