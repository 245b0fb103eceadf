#pragma once
// How printed documents leave the program: A4 portrait with 15 mm margins at
// the printer's high resolution unless the user picks another page. The print
// preview and the save dialog, which need widgets and the theme, live in
// ui/dialogs/print_preview.
//
// The documents are laid out for a column COLUMN_WIDTH wide. On a page whose
// printable width is narrower (A5, say, or wide margins) a document is laid out
// on a page as much larger as that takes and printed scaled down to the page,
// so that every page size prints whole; a wider page takes a wider column.
//
// The program lays its pages out itself rather than leaving it to
// QTextDocument::print, which breaks a page wherever a line ends: every
// top-level table of a document is one block (a question with its answer
// space, a key entry, a result row) that starts and ends on one page. A block
// taller than a page has its pictures shrunk to fit it, never below the
// scale the smallest page prints at; one still taller breaks between its
// parts (the tables in it: a question, its answer, a row of pictures), each
// on one page where a page holds it, the first with what stands above it (a
// heading, the question's words) where a page holds them together.
//
// A one-page summary (the progress report) marks itself with ONE_PAGE_MARK and
// is printed on one page of whatever paper the user picks: when it runs over,
// it is laid out on a larger page and printed scaled down to fit, as long as
// its text stays readable (MIN_FIT_SCALE); beyond that it is paged as usual.

#include <QPageLayout>
#include <QPageSize>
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

// The papers the program prints on, each either way up: A4, Letter, Legal
// and A5. Other sizes would print the writing spaces too small for a child.
const std::vector<QPageSize::PageSizeId>& page_sizes();
// The smallest scale a document is printed at: a young child's number box
// (52 pixels, 13.8 mm high) prints no smaller than the smallest box any grade
// writes in (38 pixels, 10 mm), and 9 pt text stays above 6.5 pt.
inline constexpr double MIN_PAGE_SCALE = 38.0 / 52.0;
// The narrowest margin, in millimetres: most printers cannot print nearer the
// edge of the paper.
inline constexpr double MIN_MARGIN = 5;

// The scale at which a document is printed on a page of this layout: 1 when
// the page's printable width holds the column, less on a narrower one.
double page_scale(const QPageLayout& layout);
// Why the program does not print on a page of this layout, in plain words for
// the parent: a size not among page_sizes, a margin under MIN_MARGIN or the
// printer's own minimum, or a page that would print below MIN_PAGE_SCALE.
// Empty when it prints on it.
QString page_refusal(const QPageLayout& layout);
// Every page the program prints on at its own 15 mm margins: the sizes of
// page_sizes, portrait and landscape, that print at MIN_PAGE_SCALE or more
// (A5 upright is too narrow at these margins).
std::vector<QPageLayout> kept_pages();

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
// cross a page boundary to the top of the next page, and in a block taller
// than a page every part (see above). A page narrower than COLUMN_WIDTH is
// laid out larger by 1 / scale so that the column fits across it; a one-page
// document that runs over is laid out larger still, so that it fits. A
// picture taller than a page's body is shrunk, its proportions kept, to fit
// the body. A ValueError when the device's margins leave no room to print on.
Pages paginate(QTextDocument& document, QPagedPaintDevice& device);

// Where each block of a laid-out document starts and ends, top to bottom, in
// the document's units.
struct Extent {
    double top;
    double bottom;
};
std::vector<Extent> block_extents(const QTextDocument& document);

// Paints a copy of the document on the printer, page by page as paginate lays
// it out, with the page number at the foot of every page, scaled as the body
// is. Nothing of one page is drawn on another, not even where it is hidden.
// A ValueError with page_refusal's words, before anything is printed, when the
// printer's page is not one the program prints on.
void print_document(const QTextDocument& document, QPrinter& printer);

// Writes the document as a PDF file at path through output::write_pdf, replacing
// a file of that name; a FileError says what failed.
void save_pdf(const QString& html, const QString& path);

}  // namespace ilvor::printer
