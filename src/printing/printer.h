#pragma once
// How printed documents leave the program: every page A4 portrait with 15 mm
// margins at the printer's high resolution. The print preview and the save
// dialog, which need widgets and the theme, live in ui/print_preview.

#include <QString>

#include <memory>

class QPrinter;
class QTextDocument;

namespace ilvor::printer {

// A new document without parent holding html; laid out on the printer's page when printed.
std::unique_ptr<QTextDocument> _document(const QString& html);

// Gives the printer its page: A4, portrait, 15 mm margins on every side.
void _setup(QPrinter& printer);

// Writes the document as a PDF file at path through output::write_pdf, replacing
// a file of that name; a FileError says what failed.
void save_pdf(const QString& html, const QString& path);

}  // namespace ilvor::printer
