#pragma once
// How printed documents leave the program: A4 portrait with 15 mm margins at
// the printer's high resolution unless the user picks another page. The print
// preview and the save dialog, which need widgets and the theme, live in
// ui/print_preview.
//
// The documents are laid out for a column COLUMN_WIDTH wide. On a page whose
// printable width is narrower (A5, say, or wide margins) a document is laid out
// on a page as much larger as that takes and printed scaled down to the page,
// so that every page size prints whole; a wider page takes a wider column.
//
// The program lays its pages out itself rather than leaving it to
// QTextDocument::print, which breaks a page wherever a line ends: every
// top-level table of a document is one block (a question with its answer
// space, a key entry, a result row) that starts and ends on one page, and only
// a block taller than a page is broken.
//
// A one-page summary (the progress report) marks itself with ONE_PAGE_MARK and
// is printed on one page of whatever paper the user picks: when it runs over,
// it is laid out on a larger page and printed scaled down to fit, as long as
// its text stays readable (MIN_FIT_SCALE); beyond that it is paged as usual.

#include <QSizeF>
#include <QString>

#include <memory>
#include <vector>

class QPagedPaintDevice;
class QPrinter;
class QTextDocument;

namespace ilvor::printer {

// Written in the head of a document's HTML, it asks for the document to be
// printed on one page (see above).
inline constexpr char ONE_PAGE_MARK[] = "<meta name=\"page-fit\" content=\"one page\"/>";
// The smallest scale at which a one-page document is shrunk to fit its page:
// its smallest text, 9 pt, stays above 6 pt on paper. (A page narrower than the
// column prints at the scale its width takes, and a one-page document on it is
// then paged as usual.)
inline constexpr double MIN_FIT_SCALE = 0.7;

// The width of the documents' text column, in the document's pixels (a 96th of
// an inch): an A4 page less its two 15 mm margins.
inline constexpr int COLUMN_WIDTH = 680;

// A new document without parent holding html; laid out on the printer's page
// when printed, on one page when the html carries ONE_PAGE_MARK.
std::unique_ptr<QTextDocument> document(const QString& html);
// Whether the document asks to be printed on one page.
bool one_page(const QTextDocument& document);

// Gives the printer its page: A4, portrait, 15 mm margins on every side.
void setup(QPrinter& printer);

// The pages of a laid-out document in its own units: page n (from 0) spans
// n x height to (n + 1) x height, of which the first body units hold text.
// One unit of the document is scale device pixels on paper.
struct Pages {
    double height;
    double body;
    double scale = 1.0;
};

// Lays the document out in pages on the device (its printable area, less a
// strip at the foot for the page number) and moves every block that would
// cross a page boundary to the top of the next page. A page narrower than
// COLUMN_WIDTH is laid out larger by 1 / scale so that the column fits across
// it; a one-page document that runs over is laid out larger still, so that it
// fits. A picture taller than a page's body is shrunk, its proportions kept,
// to fit the body. A ValueError when the device's margins leave no room to
// print on.
Pages paginate(QTextDocument& document, QPagedPaintDevice& device);

// Where each block of a laid-out document starts and ends, top to bottom, in
// the document's units.
struct Extent {
    double top;
    double bottom;
};
std::vector<Extent> block_extents(const QTextDocument& document);

// Paints a copy of the document on the printer, page by page as paginate lays
// it out, with the page number at the foot of every page, scaled as the body is.
void print_document(const QTextDocument& document, QPrinter& printer);

// Writes the document as a PDF file at path through output::write_pdf, replacing
// a file of that name; a FileError says what failed.
void save_pdf(const QString& html, const QString& path);

}  // namespace ilvor::printer
