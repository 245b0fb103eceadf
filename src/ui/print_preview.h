#pragma once
// The print preview and the "Save as PDF" question for printed documents. Both
// are modal and run through the interaction (ui/interaction), so that tests can
// answer them.

#include <QString>

#include <optional>

class QWidget;

namespace ilvor::print_preview {

// Shows the document in the modal print preview, titled "Print - " + title,
// from which the user prints; returns when the preview is closed. It opens on
// A4 portrait; on any other page the user sets up the document is laid out
// for that page (printer::paginate).
void print_preview(QWidget* parent, const QString& html, const QString& title);

// Keeps the dialogs that `preview` opens over itself (the print dialog, which
// grows when its options are shown, and the page set-up) within the screen's
// free area, moved up or left and made smaller where they would reach past it,
// for as long as the preview lives.
void keep_dialogs_within(QWidget* preview);

// Asks for a file name (suggested_name, ending in ".pdf", first), adds ".pdf" when the chosen name
// lacks it, writes the document there as a PDF and returns the path; none when
// the user cancels. A FileError when the file cannot be written.
std::optional<QString> ask_and_save_pdf(QWidget* parent, const QString& html, const QString& suggested_name);

}  // namespace ilvor::print_preview
