#pragma once
// The print preview and the "Save as PDF" question for printed documents. Both
// are modal; they run through dialog_runner() so that tests can answer them.

#include <QString>

#include <functional>
#include <optional>

class QDialog;
class QWidget;

namespace ilvor::printer {

// How this module runs its modal dialogs. The defaults run them for the user;
// tests put in their own answers and restore the defaults with reset().
struct DialogRunner {
    // Runs a dialog modally and returns its result code.
    std::function<int(QDialog&)> exec;
    // Asks for a file to save: (parent, caption, initial path, filter) -> the
    // chosen path, or "" when the user cancels.
    std::function<QString(QWidget*, const QString&, const QString&, const QString&)> save_file_name;

    void reset();
};

// The runner in use (the defaults until a test changes it).
DialogRunner& dialog_runner();

// Shows the document in the modal A4 print preview, titled "Print - " + title,
// from which the user prints; returns when the preview is closed.
void print_preview(QWidget* parent, const QString& html, const QString& title);

// Asks for a file name (suggested_name first), adds ".pdf" when the chosen name
// lacks it, writes the document there as a PDF and returns the path; none when
// the user cancels. A FileError when the file cannot be written.
std::optional<QString> ask_and_save_pdf(QWidget* parent, const QString& html, const QString& suggested_name);

}  // namespace ilvor::printer
