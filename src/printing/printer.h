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
// that no page holds as it is has its pictures shrunk to fit one, never below
// the scale the smallest page prints at; one still taller breaks between its
// parts (the tables in it: a question, its answer, a row of pictures), each
// on one page where a page holds it, the first with what stands above it (a
// heading, the question's words) on a page of their own where a page holds
// them together; a question's words start on the page of their first picture.
// Whether something fits a page is judged where the layout puts it, by the
// pages its lines land on: tables inside tables keep more room at a page's
// top and foot than their heights show.
//
// A one-page summary (the progress report) marks itself with ONE_PAGE_MARK and
// is printed on one page of whatever paper the user picks: when it runs over,
// it is laid out on a larger page and printed scaled down to fit, as long as
// it prints no smaller than any document does (MIN_PAGE_SCALE); beyond that it
// is paged as usual.
//
// The program prints on any paper on which a document prints at MIN_PAGE_SCALE
// or more and whose lines, and every question's words with its picture, fit
// between its top and bottom margins; a refusal says which of these a page
// fails, in the words true for the document: the writing boxes of a paper a
// child writes on, the text of one that is read.

#include <QPageLayout>
#include <QPageSize>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class QPagedPaintDevice;
class QPrinter;
class QTextDocument;

namespace ilvor::printer {

// Written in the head of a document's HTML, it asks for the document to be
// printed on one page (see above).
inline constexpr char ONE_PAGE_MARK[] = "<meta name=\"page-fit\" content=\"one page\"/>";
// Written in the head of a paper a child writes on (the blank question paper).
inline constexpr char WRITTEN_ON_MARK[] = "<meta name=\"page-use\" content=\"written on\"/>";

// What a printed document is for, which the words of its refusals name.
enum class Use {
    WrittenOn,  // a paper with writing boxes for a child
    Read,       // an answer key, a result, a report
};
// WrittenOn when the html carries WRITTEN_ON_MARK.
Use use_of(const QString& html);

// The width of the documents' text column, in the document's pixels (a 96th of
// an inch): an A4 page less its two 15 mm margins.
inline constexpr int COLUMN_WIDTH = 680;

// The smallest scale any document is printed at, a one-page summary shrunk to
// fit as well: a young child's number box (52 pixels, 13.8 mm high) prints no
// smaller than the smallest box any grade writes in (38 pixels, 10 mm), and
// the documents' smallest text, 9 pt, stays at MIN_TEXT_POINTS.
inline constexpr double MIN_PAGE_SCALE = 38.0 / 52.0;
// The smallest text, in points, that any document prints at (some 6.6 pt).
inline constexpr double MIN_TEXT_POINTS = 9 * MIN_PAGE_SCALE;
// The narrowest margin, in millimetres: most printers cannot print nearer the
// edge of the paper.
inline constexpr double MIN_MARGIN = 5;

// The named paper sizes the program prints on, in the toolkit's order: those on
// which a document prints at MIN_PAGE_SCALE or more, either way up, at
// MIN_MARGIN margins. The page set-up offers these.
const std::vector<QPageSize::PageSizeId>& page_sizes();

// The scale at which a document is printed on a page of this layout: 1 when
// the page's printable width holds the column, less on a narrower one.
double page_scale(const QPageLayout& layout);
// Why the program does not print a document of this use on a page of this
// layout, in plain words for the parent: a margin under MIN_MARGIN or the
// printer's own minimum, or a page that would print below MIN_PAGE_SCALE.
// Empty when it prints on it. (Whether the document's lines fit between the
// top and bottom margins is known once it is laid out: print_document.)
QString page_refusal(const QPageLayout& layout, Use use = Use::WrittenOn);
// Every page the program prints on at its own 15 mm margins: the sizes of
// page_sizes, portrait and landscape, that print at MIN_PAGE_SCALE or more
// (A5 upright is too narrow at these margins).
std::vector<QPageLayout> kept_pages();

// The pieces of a refusal that other printed things (the certificate) share:
// the page as the parent chose it ("A5 upright", "a page of 60 x 40 mm"); the
// refusal of margins too narrow to print, empty when they are not; and the
// sentence of a page too small, "On <page> with these margins <what>. Please
// <ways, the last after "or"> in Page setup."
QString page_words(const QPageLayout& layout);
QString margins_refusal(const QPageLayout& layout);
QString too_small_refusal(const QPageLayout& layout, const QString& what, QStringList ways);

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
// printer's page is not one the program prints on, when a line of the
// document is taller than the page's body and would be cut, or when a
// picture would be printed on another page than the words that ask about it;
// the last two name the top and bottom margins together at which the
// document prints whole, where there are such.
void print_document(const QTextDocument& document, QPrinter& printer);

// Writes the document as a PDF file at path through output::write_pdf, replacing
// a file of that name; a FileError says what failed.
void save_pdf(const QString& html, const QString& path);

}  // namespace ilvor::printer
