#pragma once
// The one way a PDF document or a PNG picture is written to a file. Both are
// written beside the target and renamed into place, so a failed write leaves an
// older file of that name as it was; every failure is a FileError that names
// the file and gives the system's reason.

#include <QString>

#include <functional>

class QImage;
class QPrinter;

namespace ilvor::output {

// Paints a document on a high-resolution printer that writes a PDF file: the
// function gives the printer its page and paints every page on it.
using PaintPages = std::function<void(QPrinter&)>;

// Writes the pages that `paint` paints as a PDF file at path, replacing a file
// of that name.
void write_pdf(const QString& path, const PaintPages& paint);

// Writes the picture as a PNG file at path, replacing a file of that name.
void write_png(const QString& path, const QImage& picture);

}  // namespace ilvor::output
