#pragma once
// The pictures the program draws itself: clock faces, number lines and groups of
// countable objects. One painting code serves the screen (input widgets paint
// with their own painter) and paper (the same drawings saved as PNG files).
// Every painting function saves the painter, paints antialiased and restores it.
// The parts: drawings_clock, drawings_number_line, drawings_objects (each
// painted and saved), drawings_pictures (a paper's pictures for print) and
// drawings_cache (the folder that keeps the saved files).

#include <QColor>
#include <QFont>
#include <QPainter>
#include <QRectF>
#include <QString>

#include "core/papers/paper.h"

#include <optional>
#include <vector>

namespace ilvor::drawings {

// Outline and text colour of every drawing.
inline const QColor INK{0x1F, 0x1B, 0x2E};

// The body text of the printed documents, 11 points, in the documents' pixels
// (a 96th of an inch). A drawing prints its numbers at least this large, so
// that they are as high on paper as the digits of the text around them.
inline constexpr double PRINTED_TEXT_PIXELS = 11.0 * 96 / 72;
// How large the printed documents show the drawings that carry numbers, in
// the documents' pixels: each drawing sizes its numbers from it.
inline constexpr int PRINTED_CLOCK_HEIGHT = 150;
inline constexpr int PRINTED_NUMBER_LINE_WIDTH = 440;
inline constexpr int PRINTED_LABELLED_PICTURE_WIDTH = 380;

// A number on a number line, its labels and the answer chosen on it, as
// every number is written (format::number): 2, 0.5, 0.00001, 1000000,
// 12345.75. The marks of a line are whole millionths (line_values).
QString fmt_number(double v);

// An analogue clock face in the square of side min(w, h) centred in rect, with
// the hands at hour:minute when hands is true. No value is checked or clamped.
void paint_clock(QPainter& p, const QRectF& rect, int hour, int minute, bool hands = true);

// The marks of a number line: start + i * step for i = 0 .. n, n being
// (end - start) / step rounded half to even, each mark rounded to 6 decimals.
// A line whose end equals its start has the one mark start; a step that is not
// a positive finite number, or a count that is negative or absurdly large,
// gives no marks.
std::vector<double> line_values(double start, double end, double step);

// The x of a value on a line painted in rect: start at left + 30, end at
// right - 30, not clamped. When end equals start every value lies at left + 30.
double line_x(const QRectF& rect, double start, double end, double value);

// A number line with arrow ends, a tick at every mark and number labels (when
// labels is "all", every label_every-th mark counted from 0 when 0 is on the
// line, else from the start, each end taking the place of a labelled one
// closer to it than that, and an end giving way to 0 where their numbers
// would run together; else the first and last); optionally a pale disc
// behind the highlighted mark and a marker triangle pointing at marker. The
// labels are label_size pixels high when given, else a fifth of the height
// (at most 22 pixels). Without label_every, every 1st, 2nd, 5th, 10th, 20th
// ... mark is labelled, the first of these at which neighbouring numbers
// leave a quarter of the distance between their marks free. Each number is
// centred under its mark, moved in where it would reach past a side of rect,
// so that every number lies whole inside rect; a mark past rect's right side
// gets no number.
void paint_number_line(QPainter& p, const QRectF& rect, double start, double end, double step,
                       const QString& labels = QStringLiteral("all"),
                       std::optional<double> marker = std::nullopt,
                       std::optional<double> highlight = std::nullopt,
                       std::optional<double> label_size = std::nullopt,
                       std::optional<int> label_every = std::nullopt);

// One countable object ("apple", "star", "ball", "heart", "flower", "fish",
// "car", "balloon", "duck" or "tree", matched exactly) in the square of side
// min(w, h) at rect's top-left corner. The colour seed picks the colour of the
// ball, the flower's petals, the car and the balloon from small palettes. An
// unknown name paints nothing.
void paint_object(QPainter& p, const QRectF& r, const QString& name, int colour_seed = 0);

// Places for n objects in rect: a grid fitted to the rectangle's proportions,
// n cells chosen and each object shifted a little inside its cell, all by a
// generator seeded from seed, so the same arguments give the same squares on
// every call, run and machine. Squares in reading order; none for n <= 0.
std::vector<QRectF> count_positions(int n, const QRectF& rect, const QString& seed);

// n of the named object at the places of count_positions, the palette colour
// of each taken from its position in reading order.
void paint_objects(QPainter& p, const QRectF& rect, const QString& name, int n, const QString& seed);

// PNG files of the drawings for printed papers, kept in the folder
// "ilvor-drawings" of the temporary folder. A file is named after what it shows,
// written once (atomically) and reused by every later request for the same
// drawing, in this run and later ones. Each returns the file's absolute path
// with forward slashes. A failure to prepare the folder or write the file
// raises a FileError.

// A 400 x 400 clock face with its hands: "clock-H-M.png". Printed
// PRINTED_CLOCK_HEIGHT pixels high, its numerals are as high as body text.
QString clock_png(int hour, int minute);

// A 1200 x 170 number line without marker, its numbers at least as high as
// body text when printed PRINTED_NUMBER_LINE_WIDTH pixels wide, and whole
// inside the picture. Where marks stand too close for every number at that
// size, only every 2nd, 5th, 10th, 20th ... mark is labelled:
// "numberline-START-END-STEP-LABELS[-everyK]-SIZEpx.png", "-everyK" when only
// every Kth mark is, SIZE the numbers' pixel size.
QString number_line_png(double start, double end, double step, const QString& labels);

// n objects laid out by seed in a 900 x 400 picture: "count-NAME-N-<md5 of seed>.png".
QString objects_png(const QString& name, int n, const QString& seed);

// A question's picture file (image_path, inside its paper's folder) as the
// printed document shows it: read by the one picture reader
// (printing/picture_file.h), no wider than print needs, and stored in the
// cache as "picture-<hash of its bytes>.png", so that the document reads the
// file that was checked and never the paper's own by name. A file is read and
// hashed once while its size and time of change stay as they were: the next
// document that prints it takes the cached picture without reading it. A
// picture_file::Unread says why when the file is refused.
QString paper_picture_png(const QString& image_path);

// The picture at image_path scaled to width, with an empty box numbered 1, 2, 3 ...
// at each point, the numbers as high as body text when the picture is printed
// PRINTED_LABELLED_PICTURE_WIDTH pixels wide: "labels-<md5 of path, points,
// width and number size>.png". The file is read only when the cache lacks the
// drawing; a picture_file::Unread says why when it is refused, a ValueError
// when width is 0 or less.
QString labelled_picture_png(const QString& image_path, const std::vector<paper::LabelPoint>& points,
                             int width = 900);

// The picture at image_path scaled to width, with a thick ring drawn round each
// region (x, y, width, height as fractions of the picture): "marked-<md5 of path
// and regions>.png". Refused as labelled_picture_png refuses.
QString marked_picture_png(const QString& image_path, const std::vector<QRectF>& regions, int width = 900);

// The module's own helpers, declared here for its source files and its tests.
namespace detail {

// The bold font of a drawing's numbers, at a pixel size.
QFont drawing_font(int pixel_size);

// The pixel size, in a picture printed printed_width of its width pixels
// wide, at which text prints as high as the documents' body text (two pixels
// over: small antialiased digits print a row of ink lower).
int body_size_in(int width, int printed_width);

}  // namespace detail

}  // namespace ilvor::drawings
