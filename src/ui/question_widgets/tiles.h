#pragma once
// Small helpers that give the picture, sorting, clock, number-line, counting and
// tile widgets one look and one way of working: the tile stylesheet, loading a
// question picture from the paper's folder, emptying a layout before a rebuild,
// and the grey instruction line. Event handlers run inside interaction::guarded.

#include <QPixmap>
#include <QImage>
#include <QString>

#include <optional>
#include <vector>

#include "core/papers/paper.h"
#include "printing/picture_file.h"

class QLabel;
class QLayout;
class QWidget;

namespace ilvor::question_widgets {

// A question's picture as a widget shows it.
struct Picture {
    // Fitted into the square asked for; none when there is no picture to
    // show, a null pixmap when the file is no picture that can be decoded.
    std::optional<QPixmap> pixmap;
    // Why the file was refused (a named pipe, too many bytes or pixels);
    // empty when it was not.
    QString refused;
};

namespace detail {

// The stylesheet of one big tappable tile (tool button or push button): white
// with a 2 px lilac border, or the chosen look (pale purple, 4 px purple border)
// when selected; 20 px text, 30 px when big. A checked tool button and a
// disabled push button get their own looks from the same text.
QString tile_style(bool selected = false, bool big = false);

// The picture rel (relative to the paper's folder base_dir), read by the one
// picture reader (printing/picture_file.h), fitted into a size x size square,
// keeping its proportions and enlarging small pictures. No pixmap when rel is
// empty, there is no folder, nothing exists at the path, the path leads
// outside the folder or the file is refused.
Picture picture(const std::optional<QString>& base_dir, const std::optional<QString>& rel, int size);

// What a question widget shows in place of a picture that was refused: a
// word-wrapped line named "PictureRefused" with the reason.
QLabel* refused_note(const QString& reason);

// Empties a layout, nested layouts included. Removed widgets are hidden and
// deleted once control is back in the event loop, so a button may clear the
// layout that holds it from its own click. A removed widget's focus stays
// with the layout's widget (FocusKeeper gives it on).
void clear(QLayout* layout);

// The grey instruction line above a widget's controls (word-wrapped, "Muted").
QLabel* hint(const QString& text);

// Names a tile for a screen reader by its words and where it stands ("Cat, in
// Animals", "Cat, chosen"): what the screen shows by its place or its colour only.
void name_with_state(QWidget* tile, const QString& words, const QString& state);

// The square each kind of widget fits its pictures into: a tap or label
// question's whole picture, an option's tile, a chip to sort.
int whole_picture_size();
int option_picture_size();
int item_picture_size();

}  // namespace detail

// Every picture the widget of `question` reads as it is built, each as
// detail::picture asks the one picture reader for it: decoded ahead on a
// worker (picture_file::decode_ahead), the widget takes them decoded.
std::vector<picture_file::Wanted> pictures_wanted(const paper::Question& question,
                                                  const std::optional<QString>& base_dir);

// A paper text as a button shows it: "&" would otherwise mark a shortcut key.
QString button_text(const QString& text);

}  // namespace ilvor::question_widgets
