#pragma once
// The print preview and the "Save as PDF" question for printed documents. Both
// are modal and run through the interaction (ui/base/interaction), so that tests can
// answer them.

#include <QSize>
#include <QString>

#include <functional>
#include <optional>

class QPageLayout;
class QPrinter;
class QWidget;

namespace ilvor::print_preview {

// The document `make` writes, made on a worker (a paper's pictures are read
// and scaled for print as its document is written), behind the busy bar over
// parent when that takes long; whatever `make` raises is raised here.
QString made_html(QWidget* parent, const std::function<QString()>& make);

// Shows the document in the modal print preview, titled "Print - " + title,
// from which the user prints; returns when the preview is closed. It opens on
// A4 portrait; on any other page the user sets up the document is laid out
// for that page (printer::paginate). The document is laid out and painted,
// its pictures read, on a thread of its own for printing, behind the busy
// bar over parent (the first pages, before the preview shows) or over the
// preview (another page, printing), so that the window keeps answering.
void print_preview(QWidget* parent, const QString& html, const QString& title);

// Why the document shown does not print on a page, empty when it does: the
// printed documents' printer::page_refusal, the certificate's own.
using Refusal = std::function<QString(const QPageLayout&)>;

// Shows the pages that `paint` draws on `printer`, on request, in the modal
// print preview over parent, titled "Print - " + title and `size` large where
// the screen's free area allows; returns when the preview is closed. The
// preview of every printed document and of the certificate.
//
// Every action of the preview is a stop of Tab, left to right along its tool
// bar and then the pages, each named for a screen reader, and Ctrl+P prints.
// Print opens the print dialog, and Page setup the page set-up, which offers
// the sizes of printer::page_sizes; a page chosen in either that the program
// does not print this on (`refusal`, or a ValueError of `paint` once the
// document is laid out on it) is refused with the refusal's words, the page
// before it is kept and nothing is printed.
void run_preview(QWidget* parent, QPrinter& printer, const QString& title, QSize size, const Refusal& refusal,
                 const std::function<void(QPrinter&)>& paint);

// Keeps the dialogs opened over `preview`, and those they open in turn (the
// print dialog, which grows when its options are shown, its Properties, the
// page set-up), within the screen's free area, moved up or left and made
// smaller where they would reach past it, and offers in their choices of
// paper only printer::page_sizes, for as long as the preview lives.
void keep_dialogs_within(QWidget* preview);

// Runs work on the thread printed documents are made, laid out and painted
// on, and returns once it has ended; whatever it raised is raised here. Work
// queued there meanwhile waits for it. Called off the window's thread (from
// a worker the busy bar waits for), never from the printing thread itself.
void on_printing_thread(const std::function<void()>& work);

// Asks for a file name (suggested_name, ending in ".pdf", first), adds ".pdf" when the chosen name
// lacks it, writes the document there as a PDF (on the printing thread, behind
// the busy bar) and returns the path; none when the user cancels. A FileError
// when the file cannot be written.
std::optional<QString> ask_and_save_pdf(QWidget* parent, const QString& html, const QString& suggested_name);

}  // namespace ilvor::print_preview
