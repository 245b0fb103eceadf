#pragma once
// The certificate a child earns for a good test: its record, its lettering,
// ornaments and stamp, the whole page as one picture, and its PDF output.
// Everything is drawn in one design space of W x H units (A4 landscape, a tenth
// of a millimetre each) that the page scales onto its target, so the picture on
// screen, in a PNG file, on paper and in a PDF looks the same.

#include "core/papers/paper.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QStringList>

#include <map>
#include <memory>
#include <optional>
#include <utility>

class QPageLayout;
class QPainter;
class QPrinter;

namespace ilvor::certificate {

// The design space.
inline constexpr double W = 2970.0;
inline constexpr double H = 2100.0;
// Dots per inch of the picture that is printed or written to PDF.
inline constexpr int PRINT_DPI = 300;

// The certificate's own colours (GOLD is a violet, the page's accent).
inline const QColor NAVY{QStringLiteral("#2E1065")};
inline const QColor INK{QStringLiteral("#1E3A8A")};
inline const QColor GOLD{QStringLiteral("#8B5CF6")};
inline const QColor CREAM{QStringLiteral("#FBF9FF")};
inline const QColor STAMP{QStringLiteral("#A9811C")};
inline const QColor GREY{QStringLiteral("#5E5A72")};

// The facts printed on one certificate.
struct CertificateInfo {
    QString student_name;
    QString paper_title;
    int grade = 1;
    QString subject_name;
    double score = 0;
    double max_score = 0;
    // The submission time as stored (ISO 8601), or none.
    std::optional<QString> date{};
    // For example "ILV-2025-00042"; empty when there is none.
    QString number{};

    // 100 x score / max_score rounded half to even; 0 when max_score is 0.
    int percent() const;
    // "with Highest Distinction", "with Distinction", "with Merit" or "".
    QString honour() const;
    // The calendar date written in `date` ("5 March 2025"), or today's local
    // date when `date` is missing or unreadable.
    QString date_text() const;
};

namespace detail {
// A mark written for the certificate, as format::mark writes it (2, 7.25, 1234567).
QString fmt(double value);
}  // namespace detail

// The record of one submitted attempt; the number is "ILV-<year>-<id, 5 digits or more>".
CertificateInfo certificate_for(const QString& student_name, const paper::Paper& paper, double score,
                                double max_score, const std::optional<QString>& submitted_at, long long attempt_id);

// --- Lettering ---------------------------------------------------------------

namespace detail {

// Kind of type ("script", "caps", "body", "gothic") to the family its font file
// registered, "" when the file could not be registered. Filled once per run.
const std::map<QString, QString>& load_fonts();
// A new font of one kind: its shipped family, then common system faces, then "serif".
QFont font(const QString& kind, double px, bool bold = false, bool italic = false, double spacing = 0);
// The height of the certificate's smallest line of words, in its design's
// units (a tenth of a millimetre): no line is shrunk below it.
inline constexpr int SMALLEST_WORDS = 44;
// Draws text centred on the page width with its baseline at y, shrinking font
// (in place) by steps of 6 % until the text fits max_width, but not below
// SMALLEST_WORDS (a font given smaller is not shrunk). Text that does not fit
// then runs on over lines (at most `lines`, broken between words, or inside a
// word wider than max_width), centred on the baseline y (Around) or the last
// on it and the others above (Up); where even they do not hold it, the last
// line ends in "...". Returns the lines drawn.
enum class RunOn { Around, Up };
QStringList centered(QPainter& p, const QString& text, QFont& font, double y, const QColor& colour,
                     double max_width = 2200, int lines = 1, RunOn run_on = RunOn::Around);
// Draws text evenly around a circle centred on the painter's origin, starting at
// twelve o'clock and running clockwise, in the painter's current pen.
void text_on_circle(QPainter& p, const QString& text, double radius, const QFont& font);
// Registers the four font files found in folder; the map load_fonts caches.
std::map<QString, QString> register_fonts(const QString& folder);
// The family list of a kind given the registered families.
QStringList font_families(const std::map<QString, QString>& families, const QString& kind);
}  // namespace detail

// --- Ornaments ---------------------------------------------------------------

namespace detail {

// Rings of wavy curves around (cx, cy), as faint background guilloche.
void rosette(QPainter& p, double cx, double cy, double base, double amp, int lobes, int rings,
             const QColor& colour, double width);
// The point at distance s along the rectangle inset from every page edge,
// walked clockwise from its top-left corner, and the outward normal there.
std::pair<QPointF, QPointF> perimeter_point(double inset, double s);
// Frames, the four-strand rope and the corner ornaments.
void border(QPainter& p);
// A filled five-pointed star, point up.
void star(QPainter& p, double cx, double cy, double r);
// The stacked logo picture, height tall, top edge at top, centred on cx.
// Draws nothing when the picture is missing.
void logo(QPainter& p, double cx, double top, double height);

}  // namespace detail

// --- Stamp -------------------------------------------------------------------

// The round seal with the year, worn by specks placed from seed; transparent
// outside the ink. The same arguments always give the same picture.
QImage stamp_image(int year, const QString& seed, int size = 760);

// --- Page --------------------------------------------------------------------

// Paints the certificate into the largest rectangle of the page's proportions
// that fits target, centred; the painter's state is left as it was given.
void paint_certificate(QPainter& p, const QRectF& target, const CertificateInfo& info);
// The certificate's words, line by line in the order they are read, as it
// prints them: for those who cannot see the picture.
QStringList certificate_words(const CertificateInfo& info);
// The certificate as a picture width pixels wide (height width x 2100 / 2970,
// cut to a whole number); null for a width too small to hold a pixel row.
QImage certificate_image(const CertificateInfo& info, int width = 1400);

// --- Printing and PDF ---------------------------------------------------------

// A new high-resolution printer set up for a certificate.
std::unique_ptr<QPrinter> new_printer();
// Why the certificate is not printed on a page of this layout, in plain words
// for the parent; empty when it is. It is scaled to the page's printable area
// whole, so on any page its lines of words (the smallest, the grade and
// subject, 4.4 mm high in its design) print at printer::MIN_TEXT_POINTS or
// more; its captions and number are small print even at full size. Margins
// are refused as a printed document's are.
QString page_refusal(const QPageLayout& layout);
// Paints the certificate as one page, as a 300 dpi picture; false when the
// painter could not begin on the printer.
bool paint_on(QPrinter& printer, const CertificateInfo& info);
// Writes the certificate as a one-page PDF at path through output::write_pdf.
// A FileError with the reason, and the older file untouched, when it could not
// be written.
void save_certificate_pdf(const CertificateInfo& info, const QString& path);

}  // namespace ilvor::certificate
