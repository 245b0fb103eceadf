/*
 * Builds the texts and colours that give the program's widgets their look, and switches a widget
 * from one named look to another. The application stylesheet is put together in two halves: a
 * template whose colour tokens are filled in from the constants in theme.h, then computed rules
 * for the arrows of drop-down lists and spin boxes, which depend on the picture folder. Both the
 * folder and the finished stylesheet are kept in function statics, so later calls return the same
 * text. The palette carries the same colours to whatever is painted without a stylesheet rule, and
 * the print-preview stylesheet stands apart with its colours written out.
 */
#include "ui/base/theme.h"

#include "core/base/places.h"

#include <QDir>
#include <QStyle>
#include <QWidget>

namespace ilvor::theme {

namespace {

// Replaces the colour names written as {NAME} in a stylesheet template.
QString with_colours(QString qss)
{
    // The closing brace is part of each token, so "{PRIMARY}" cannot match inside "{PRIMARY_DARK}"
    // and the order of the entries does not matter. BACKGROUND and DANGER have no token: a
    // template that names them needs an entry here first, or the token stays in the stylesheet as
    // it is.
    const std::pair<const char*, const QString*> colours[] = {
        {"{PRIMARY_DARK}", &PRIMARY_DARK}, {"{PRIMARY}", &PRIMARY}, {"{ACCENT}", &ACCENT},
        {"{SURFACE}", &SURFACE},           {"{TEXT}", &TEXT},       {"{MUTED}", &MUTED},
        {"{SUCCESS}", &SUCCESS}};
    // Replaces every occurrence: "QLabel#Muted { color: {MUTED}; }" becomes "QLabel#Muted { color:
    // #6B6880; }". The braces of the rules themselves survive because a space follows them.
    for (const auto& [token, value] : colours) qss.replace(QLatin1String(token), *value);
    return qss;
}

// A selector with an object name outranks one without, wherever it stands. That is why the button
// focus rule lists every button name: plain QPushButton:focus would lose to the border colour of
// #Option. It is also why #ParentPage repeats padding-right: its own padding would otherwise beat
// the room arrows_qss() leaves for the buttons. Those 36px and 34px are the button width of 30
// given in STYLESHEET() plus 6 and plus 4, so they must change with it. Transparent borders hold
// the place of the focus border, so that nothing shifts when focus arrives.
const char* const APP_RULES = R"(QWidget { color: {TEXT}; font-family: "Segoe UI", Arial, sans-serif; font-size: 15px; }
QLabel#Title { font-size: 28px; font-weight: 700; color: {PRIMARY}; }
QLabel#Subtitle { font-size: 16px; color: {MUTED}; }
QLabel#Section { font-size: 17px; font-weight: 600; color: {PRIMARY}; }
QLabel#Prompt { font-size: 24px; font-weight: 600; }
QLabel#Muted { color: {MUTED}; }
QLabel#Score { font-size: 54px; font-weight: 800; color: {PRIMARY}; }
QLabel#Stars { font-size: 48px; color: {ACCENT}; }
QLabel#Timer { font-size: 18px; font-weight: 600; color: {PRIMARY}; }
QFrame#Card { background: {SURFACE}; border: 1px solid #E3E1EE; border-radius: 14px; }
QFrame#Card QLabel, QFrame#Card QCheckBox { background: transparent; }
QFrame#HeaderBar { background: {PRIMARY}; }
QFrame#HeaderBar QLabel { background: transparent; color: white; }
QPushButton { background: {SURFACE}; border: 2px solid {PRIMARY}; color: {PRIMARY}; border-radius: 10px; padding: 10px 18px; font-size: 16px; font-weight: 600; }
QPushButton:hover { background: #EEEBFA; }
QPushButton:disabled { border-color: #C9C6D8; color: #A9A6B8; }
QPushButton#Primary { background: {PRIMARY}; color: white; }
QPushButton#Primary:hover { background: {PRIMARY_DARK}; }
QPushButton#Primary:disabled { background: #E3E1EE; border-color: #C9C6D8; color: #A9A6B8; }
QPushButton#Big { font-size: 22px; padding: 28px; border-radius: 18px; }
QPushButton#BigPrimary { font-size: 22px; padding: 28px; border-radius: 18px; background: {PRIMARY}; color: white; }
QPushButton#BigPrimary:hover { background: {PRIMARY_DARK}; }
QPushButton#BigPrimary:disabled { background: #E3E1EE; border-color: #C9C6D8; color: #A9A6B8; }
QPushButton#HeaderButton { background: transparent; color: white; border: 1px solid rgba(255, 255, 255, 0.6); padding: 6px 14px; font-size: 14px; }
QPushButton#HeaderButton:disabled { color: rgba(255, 255, 255, 0.45); border-color: rgba(255, 255, 255, 0.3); }
QPushButton#Option { text-align: left; font-size: 20px; padding: 14px 18px; font-weight: 500; color: {TEXT}; border-color: #CFCBE3; }
QPushButton#Option:disabled { border-color: #E3E1EE; color: #A9A6B8; }
QPushButton#Option:checked { background: #E6E1FB; border: 3px solid {PRIMARY}; color: {PRIMARY_DARK}; font-weight: 700; }
QPushButton#Palette { padding: 4px; min-width: 34px; max-width: 34px; min-height: 34px; font-size: 14px; border-radius: 17px; border-color: #CFCBE3; color: {MUTED}; }
QPushButton#PaletteAnswered { padding: 4px; min-width: 34px; max-width: 34px; min-height: 34px; font-size: 14px; border-radius: 17px; background: #DCFCE7; border-color: {SUCCESS}; color: {SUCCESS}; }
QPushButton#PaletteCurrent { padding: 4px; min-width: 34px; max-width: 34px; min-height: 34px; font-size: 14px; border-radius: 17px; background: {PRIMARY}; color: white; }
QPushButton:focus, QPushButton#Primary:focus, QPushButton#Big:focus, QPushButton#BigPrimary:focus, QPushButton#HeaderButton:focus, QPushButton#Option:focus, QPushButton#Option:checked:focus, QPushButton#Palette:focus, QPushButton#PaletteAnswered:focus, QPushButton#PaletteCurrent:focus { border-color: {ACCENT}; }
QLineEdit, QPlainTextEdit, QComboBox, QSpinBox, QDoubleSpinBox, QDateEdit { background: white; border: 2px solid #CFCBE3; border-radius: 8px; padding: 8px; font-size: 20px; }
QLineEdit:focus, QPlainTextEdit:focus, QComboBox:focus, QDateEdit:focus { border-color: {PRIMARY}; }
QLineEdit:disabled, QPlainTextEdit:disabled, QComboBox:disabled, QSpinBox:disabled, QDoubleSpinBox:disabled, QDateEdit:disabled { background: #F4F3F8; border-color: #E3E1EE; color: #A9A6B8; }
QTableView { background: white; border: 1px solid #E3E1EE; border-radius: 8px; gridline-color: #EEEEEE; font-size: 15px; }
QHeaderView::section { background: #EEEBFA; padding: 6px; border: none; font-weight: 600; }
QScrollArea { border: none; }
QScrollBar:vertical { background: #EEEBFA; width: 14px; margin: 0; border: none; }
QScrollBar:horizontal { background: #EEEBFA; height: 14px; margin: 0; border: none; }
QScrollBar::handle:vertical { background: #8B87A3; min-height: 36px; margin: 2px; border-radius: 5px; }
QScrollBar::handle:horizontal { background: #8B87A3; min-width: 36px; margin: 2px; border-radius: 5px; }
QScrollBar::handle:hover, QScrollBar::handle:pressed { background: {PRIMARY}; }
QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; border: none; background: none; }
QScrollBar::add-page, QScrollBar::sub-page { background: none; }
QComboBox QAbstractItemView { font-size: 17px; padding: 4px; selection-background-color: #E6E1FB; selection-color: {TEXT}; }
QCheckBox { spacing: 8px; }
QCheckBox, QRadioButton { border: 2px solid transparent; border-radius: 6px; }
QCheckBox:focus, QRadioButton:focus { border-color: {ACCENT}; background: #FFF7E6; }
QTableView:focus, QListView:focus, QTreeView:focus { border: 2px solid {ACCENT}; }
QToolButton[picture="true"] { border: 2px solid transparent; border-radius: 12px; }
QToolButton[picture="true"]:focus { border-color: {ACCENT}; }
QCheckBox:disabled, QRadioButton:disabled { color: #A9A6B8; }
QToolTip { font-size: 13px; padding: 4px; }
QMenu { background: white; border: 1px solid #CFCBE3; padding: 6px; font-size: 15px; }
QMenu::item { padding: 8px 24px; border-radius: 6px; }
QMenu::item:selected { background: #EEEBFA; color: {PRIMARY_DARK}; }
QPushButton::menu-indicator { image: none; width: 0px; }
QMessageBox QLabel { font-size: 15px; }
QDialogButtonBox { dialogbuttonbox-buttons-have-icons: 0; }
QTabBar::tab { min-width: 60px; }
#ParentPage QLineEdit, #ParentPage QComboBox, #ParentPage QSpinBox, #ParentPage QDoubleSpinBox { font-size: 15px; padding: 6px 8px; }
#ParentPage QComboBox { padding-right: 36px; }
#ParentPage QSpinBox, #ParentPage QDoubleSpinBox { padding-right: 34px; }
#ParentPage QTabBar::tab { padding: 10px 22px; font-size: 15px; }
QTabBar::tab { background: #EEEBFA; border: 2px solid #CFCBE3; border-bottom: none; border-top-left-radius: 8px; border-top-right-radius: 8px; margin-right: 2px; padding: 6px 14px; }
QTabBar::tab:selected { background: {SURFACE}; border-color: {PRIMARY}; color: {PRIMARY_DARK}; }
QTabBar::tab:selected:focus { border-color: {ACCENT}; background: #FFF7E6; }
)";

// The stylesheet value for one picture in UI(). The quotes keep a folder name with spaces or
// brackets in one piece.
QString picture(const QString& file)
{
    return QStringLiteral("url(\"%1/%2\")").arg(UI(), file);
}

}  // namespace

// A function and not a global, so that the folder is read at the first call instead of depending
// on the order in which the globals of different source files are set up.
const QString& UI()
{
    // Forward slashes matter because a stylesheet reads a backslash as the start of an escape. A
    // later change of places::RESOURCES would not be seen here.
    static const QString ui = QDir::fromNativeSeparators(places::RESOURCES) + QStringLiteral("/ui");
    return ui;
}

// This text does not pass through with_colours(), so tokens would not work in it: #F59E0B is
// ACCENT written out and has to follow it by hand. The combo box's right padding of 26px clears
// its 22px drop-down button.
const QString PREVIEW_STYLESHEET = QStringLiteral(
    "QToolBar QComboBox, QToolBar QLineEdit, QToolBar QSpinBox { font-size: 13px; padding: 2px 4px; "
    "border-width: 1px; border-radius: 4px; min-height: 22px; }\n"
    "QToolBar QComboBox { padding-right: 26px; min-width: 70px; }\n"
    "QToolBar QComboBox::drop-down { width: 22px; }\n"
    "QToolBar QLineEdit { min-width: 34px; }\n"
    "QToolBar QToolButton, QToolBar QLabel { font-size: 13px; }\n"
    // The toolkit draws no focus on a tool button (the tool bar's, the print
    // dialog's "..." for the file): Tab reaches them, so it shows where it is.
    "QToolButton:focus { border: 2px solid #F59E0B; border-radius: 4px; background: #FFF7E6; }\n"
    // The pages take the keys that scroll and turn them: a frame that is
    // always there, so that the pages do not move when it lights up.
    "QPrintPreviewWidget QGraphicsView { border: 2px solid transparent; }\n"
    "QPrintPreviewWidget QGraphicsView:focus { border-color: #F59E0B; }\n");

// Sizes are in pixels and border is a colour text. Once a stylesheet styles part of a combo or
// spin box, Qt expects the other parts from it too, hence rules for the buttons, the arrows and
// their disabled pictures.
QString arrows_qss(int button_width, int arrow, const QString& border, int radius)
{
    // Numbers are turned into text first because the arg() that fills several places at once takes
    // only strings; with integers, the second argument would be read as a field width.
    const QString w = QString::number(button_width);
    const QString edge = QStringLiteral("1px solid ") + border;
    const QString r = QString::number(radius);
    // Multiplies before dividing, since 6 / 10 alone is 0 in whole numbers. An arrow of 14 gives
    // 14 * 6 / 10 = 8, so 14 by 8 pixels.
    const QString combo_arrow = QStringLiteral("width: %1px; height: %2px;")
                                    .arg(arrow)
                                    .arg(arrow * 6 / 10);
    // Two of these share the height of one box, so they are smaller: 14 gives 12 by 7. An arrow
    // below 4 would leave a height of 0 or less.
    const QString spin_arrow = QStringLiteral("width: %1px; height: %2px;")
                                   .arg(arrow - 2)
                                   .arg((arrow - 2) * 6 / 10);
    QString qss;
    // Keeps the text clear of the button: a width of 30 reserves 36px.
    qss += QStringLiteral("QComboBox { padding-right: %1px; }\n").arg(button_width + 6);
    // Placed from the padding edge, the button lies inside the box's own border, which stays
    // visible around it. Only the right corners are rounded, as the left side meets the text.
    qss += QStringLiteral(
               "QComboBox::drop-down, QDateEdit::drop-down { subcontrol-origin: padding; "
               "subcontrol-position: top right; width: %1px; border: none; border-left: %2; "
               "border-top-right-radius: %3px; border-bottom-right-radius: %3px; }\n")
               .arg(w, edge, r);
    // Both places are filled in one call on purpose: with chained calls, a percent sign and digit
    // in the folder's path could be taken for a place to fill.
    qss += QStringLiteral("QComboBox::down-arrow, QDateEdit::down-arrow { image: %1; %2 }\n")
               .arg(picture(QStringLiteral("arrow-down.png")), combo_arrow);
    // Only the picture changes; the size still comes from the rule above, which matches disabled
    // boxes too.
    qss += QStringLiteral("QComboBox::down-arrow:disabled, QDateEdit::down-arrow:disabled { image: %1; }\n")
               .arg(picture(QStringLiteral("arrow-down-disabled.png")));
    qss += QStringLiteral("QSpinBox, QDoubleSpinBox { padding-right: %1px; }\n").arg(button_width + 4);
    qss += QStringLiteral(
               "QSpinBox::up-button, QDoubleSpinBox::up-button { subcontrol-origin: border; "
               "subcontrol-position: top right; width: %1px; border: none; border-left: %2; "
               "border-top-right-radius: %3px; }\n")
               .arg(w, edge, r);
    // Mirrors the up button: each rounds only its outer corner, so that together they follow the
    // right side of the box.
    qss += QStringLiteral(
               "QSpinBox::down-button, QDoubleSpinBox::down-button { subcontrol-origin: border; "
               "subcontrol-position: bottom right; width: %1px; border: none; border-left: %2; "
               "border-bottom-right-radius: %3px; }\n")
               .arg(w, edge, r);
    qss += QStringLiteral(
        "QSpinBox::up-button:hover, QSpinBox::down-button:hover, QDoubleSpinBox::up-button:hover, "
        "QDoubleSpinBox::down-button:hover, QComboBox::drop-down:hover, QDateEdit::drop-down:hover { "
        "background: #EEEBFA; }\n");
    qss += QStringLiteral("QSpinBox::up-arrow, QDoubleSpinBox::up-arrow { image: %1; %2 }\n")
               .arg(picture(QStringLiteral("arrow-up.png")), spin_arrow);
    qss += QStringLiteral("QSpinBox::down-arrow, QDoubleSpinBox::down-arrow { image: %1; %2 }\n")
               .arg(picture(QStringLiteral("arrow-down.png")), spin_arrow);
    qss += QStringLiteral(
               "QSpinBox::up-arrow:disabled, QDoubleSpinBox::up-arrow:disabled { image: %1; }\n"
               "QSpinBox::down-arrow:disabled, QDoubleSpinBox::down-arrow:disabled { image: %2; }\n")
               .arg(picture(QStringLiteral("arrow-up-disabled.png")),
                    picture(QStringLiteral("arrow-down-disabled.png")));
    return qss;
}

// The arrow rules must come last: between equally specific rules the later one wins, so their
// padding-right replaces the right side of the 8px padding in APP_RULES.
const QString& STYLESHEET()
{
    // The border colour is given as a finished value because with_colours() runs over APP_RULES
    // alone. The radius of 8 matches the border-radius of the input boxes there, and the 30 is
    // tied to the #ParentPage paddings.
    static const QString qss = with_colours(QString::fromUtf8(APP_RULES)) +
                               arrows_qss(30, 14, QStringLiteral("#CFCBE3"), 8);
    return qss;
}

// The window background comes from here alone, as no rule in APP_RULES uses BACKGROUND. Roles not
// listed stay as a new QPalette has them.
QPalette palette()
{
    QPalette result;
    const std::pair<QPalette::ColorRole, const QString*> roles[] = {
        {QPalette::Window, &BACKGROUND}, {QPalette::Base, &SURFACE},  {QPalette::WindowText, &TEXT},
        {QPalette::Text, &TEXT},         {QPalette::Button, &SURFACE}, {QPalette::ButtonText, &TEXT},
        {QPalette::Highlight, &PRIMARY}};
    // Disabled widgets get the same text colour as enabled ones here; their grey comes from the
    // :disabled rules of the stylesheet.
    for (const auto& [role, colour] : roles) result.setColor(role, QColor(*colour));  // every group
    return result;
}

// A new object name does not by itself make the style look up its rules again, so a button going
// from "Palette" to "PaletteAnswered" could keep its old colours. The widget must not be null.
void set_style_name(QWidget* widget, const QString& name)
{
    widget->setObjectName(name);
    // Drops what was worked out for the old name before polish() matches the rules against the new
    // one, so the name has to be set first.
    widget->style()->unpolish(widget);
    widget->style()->polish(widget);
    // Schedules a repaint for the event loop instead of painting now, so renaming several widgets
    // in a row stays cheap.
    widget->update();
}

}  // namespace ilvor::theme
