#pragma once
// The program's one look: named colours, the application stylesheet, the
// print-preview stylesheet and the palette. Screens give widgets one of these
// object names to take a special look: "Title", "Subtitle", "Section", "Prompt",
// "Muted", "Score", "Stars", "Timer", "Card", "HeaderBar", "Primary", "Big",
// "BigPrimary", "HeaderButton", "Option", "Palette", "PaletteAnswered",
// "PaletteCurrent".

#include <QPalette>
#include <QString>

class QWidget;

namespace ilvor::theme {

// Colour texts "#RRGGBB", used as they are in stylesheets and for QColor.
inline const QString PRIMARY = QStringLiteral("#5B21B6");
inline const QString PRIMARY_DARK = QStringLiteral("#4C1D95");
inline const QString ACCENT = QStringLiteral("#F59E0B");
inline const QString BACKGROUND = QStringLiteral("#F7F6FB");
inline const QString SURFACE = QStringLiteral("#FFFFFF");
inline const QString TEXT = QStringLiteral("#1F1B2E");
inline const QString MUTED = QStringLiteral("#6B6880");
inline const QString SUCCESS = QStringLiteral("#15803D");
inline const QString DANGER = QStringLiteral("#B91C1C");

// The folder of the arrow pictures (resources folder + "/ui"), forward slashes.
// Worked out once, on first use, from the resources folder.
const QString& UI();

// The application stylesheet, built once on first use (it names the arrow
// pictures in UI()).
const QString& STYLESHEET();

// Compact tool-bar controls of print-preview windows.
extern const QString PREVIEW_STYLESHEET;

// The stylesheet rules that draw the arrows of drop-down lists and spin boxes
// from the pictures in UI().
QString arrows_qss(int button_width, int arrow, const QString& border, int radius);

// A new palette with the theme's window, base, text, button and highlight colours.
QPalette palette();

// Gives a widget a new object name and has its style apply the matching look at once.
void set_style_name(QWidget* widget, const QString& name);

}  // namespace ilvor::theme
