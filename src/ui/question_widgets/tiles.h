#pragma once
// Small helpers that give the picture, sorting, clock, number-line, counting and
// tile widgets one look and one way of working: the tile stylesheet, loading a
// question picture from the paper's folder, emptying a layout before a rebuild,
// and the grey instruction line. Event handlers run inside interaction::guarded.

#include <QPixmap>
#include <QString>

#include <optional>

class QLabel;
class QLayout;

namespace ilvor::question_widgets {

// The stylesheet of one big tappable tile (tool button or push button): white
// with a 2 px lilac border, or the chosen look (pale purple, 4 px purple border)
// when selected; 20 px text, 30 px when big. A checked tool button and a
// disabled push button get their own looks from the same text.
QString _tile_style(bool selected = false, bool big = false);

// The picture rel (relative to the paper's folder base_dir) fitted into a
// size x size square, keeping its proportions and enlarging small pictures.
// None when rel is empty, there is no folder, nothing exists at the path or the
// path leads outside the folder; a file that cannot be decoded gives a null pixmap.
std::optional<QPixmap> _picture(const std::optional<QString>& base_dir, const std::optional<QString>& rel,
                                int size);

// Empties a layout, nested layouts included. Removed widgets are hidden and
// deleted once control is back in the event loop, so a button may clear the
// layout that holds it from its own click. A removed widget's focus stays
// with the layout's widget (FocusKeeper gives it on).
void _clear(QLayout* layout);

// The grey instruction line above a widget's controls (word-wrapped, "Muted").
QLabel* _hint(const QString& text);

// A paper text as a button shows it: "&" would otherwise mark a shortcut key.
QString button_text(const QString& text);

}  // namespace ilvor::question_widgets
