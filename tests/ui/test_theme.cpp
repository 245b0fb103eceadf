// The theme: stylesheet text, arrow rules, palette and live restyling.
#include "ui/base/theme.h"

#include "core/papers/paper.h"
#include "support/ui/wait_until.h"
#include "support/ui/accent_pixels.h"
#include "support/ui/themed_app.h"
#include "ui/painted/avatar.h"
#include "ui/question_widgets/factory.h"
#include "ui/question_widgets/question_widget.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QFrame>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QProxyStyle>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QStyleFactory>
#include <QTabBar>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include "support/qt_printers.h"

using namespace ilvor;

namespace {

// Checks the theme at two levels: some tests search the stylesheet text or read palette values,
// while others show real widgets, grab them as images and compare pixels or count them. The
// warning list is shared state between the message handler and the parsing test, which empties it,
// installs the handler, renders a window and puts the earlier handler back before it looks at the
// list. Pixel tests build their own window, so a style set in one does not reach the next.
QStringList captured_warnings;

void capture(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    // Debug and info messages are ordinary chatter; anything graver is kept, and a single entry
    // fails the parsing test.
    if (type != QtDebugMsg && type != QtInfoMsg) captured_warnings << message;
}

}  // namespace

TEST(Theme, ArrowRulesRoundSizesDownAndPadForTheButtons)
{
    // The parsing test builds the same rules from these four arguments and expects the stylesheet
    // to end with them, so the sizes checked here are the ones the theme really uses.
    const QString qss = theme::arrows_qss(30, 14, QStringLiteral("#CFCBE3"), 8);
    EXPECT_TRUE(qss.contains(QStringLiteral("QComboBox { padding-right: 36px; }")));
    EXPECT_TRUE(qss.contains(QStringLiteral("QSpinBox, QDoubleSpinBox { padding-right: 34px; }")));
    EXPECT_TRUE(qss.contains(QStringLiteral("/arrow-down.png\"); width: 14px; height: 8px;")));
    EXPECT_TRUE(qss.contains(QStringLiteral("/arrow-up.png\"); width: 12px; height: 7px;")));
    EXPECT_TRUE(qss.contains(QStringLiteral("border-left: 1px solid #CFCBE3")));
    EXPECT_TRUE(qss.contains(theme::UI() + QStringLiteral("/arrow-up-disabled.png")));
    // A backslash starts an escape inside stylesheet text, so a path with Windows separators would
    // not name the picture.
    EXPECT_FALSE(theme::UI().contains(QLatin1Char('\\')));
    EXPECT_TRUE(theme::UI().endsWith(QStringLiteral("/ui")));
}

TEST(Theme, StylesheetParsesAndKeepsRuleOrder)
{
    const QString& qss = theme::STYLESHEET();
    // The option's border colour must come after the general button border to win.
    EXPECT_LT(qss.indexOf(QStringLiteral("QPushButton {")), qss.indexOf(QStringLiteral("QPushButton#Option {")));
    EXPECT_LT(qss.indexOf(QStringLiteral("QPushButton {")), qss.indexOf(QStringLiteral("QPushButton:hover")));
    EXPECT_TRUE(qss.endsWith(theme::arrows_qss(30, 14, QStringLiteral("#CFCBE3"), 8)));
    // Looks for "{PRIMARY}", a placeholder still standing where a colour belongs.
    EXPECT_FALSE(qss.contains(QLatin1Char('{') + QStringLiteral("PRIMARY}")));

    // The list outlives a test, so it is emptied before anything is recorded.
    captured_warnings.clear();
    const auto previous = qInstallMessageHandler(capture);
    QWidget window;
    window.setStyleSheet(qss + theme::PREVIEW_STYLESHEET);
    auto* button = new QPushButton(QStringLiteral("Go"), &window);
    // Named so that the QPushButton#Option rules are matched too, not just the general button
    // ones.
    button->setObjectName(QStringLiteral("Option"));
    // Styling is otherwise put off until a widget is shown. Polishing and then grabbing make Qt
    // apply the rules and paint with them while the handler is still installed.
    window.ensurePolished();
    button->ensurePolished();
    (void)window.grab();
    // Put back before the check, so later messages go to the usual handler whatever the result.
    qInstallMessageHandler(previous);
    EXPECT_TRUE(captured_warnings.isEmpty()) << captured_warnings.join(QLatin1Char('\n')).toStdString();
}

TEST(Theme, PaletteSetsTheThemeColoursInEveryGroup)
{
    const QPalette p = theme::palette();
    // Disabled is expected to hold the same colours as Active, so for these roles the palette does
    // not tell a disabled control from an enabled one.
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        EXPECT_EQ(p.color(group, QPalette::Window), QColor(theme::BACKGROUND));
        EXPECT_EQ(p.color(group, QPalette::Base), QColor(theme::SURFACE));
        EXPECT_EQ(p.color(group, QPalette::WindowText), QColor(theme::TEXT));
        EXPECT_EQ(p.color(group, QPalette::Text), QColor(theme::TEXT));
        EXPECT_EQ(p.color(group, QPalette::Button), QColor(theme::SURFACE));
        EXPECT_EQ(p.color(group, QPalette::ButtonText), QColor(theme::TEXT));
        EXPECT_EQ(p.color(group, QPalette::Highlight), QColor(theme::PRIMARY));
    }
}

TEST(Theme, RenamedPaletteButtonTakesItsNewLookAtOnce)
{
    QWidget window;
    window.setStyleSheet(theme::STYLESHEET());
    auto* layout = new QVBoxLayout(&window);
    auto* button = new QPushButton(QStringLiteral("3"));
    button->setObjectName(QStringLiteral("Palette"));
    layout->addWidget(button);
    window.resize(120, 80);
    window.show();

    // Grabs the button afresh on each call, so the two readings show it before and after the
    // renaming.
    const auto centre_colour = [&] {
        const QImage shot = button->grab().toImage();
        return QColor(shot.pixel(shot.width() / 2, 4));  // inside the border, above the digit
    };
    EXPECT_EQ(centre_colour(), QColor(theme::SURFACE));
    // Qt does not match #Name rules again when just the object name of a polished widget changes.
    // The helper has to bring the new look about itself, as the next line reads it with no wait
    // between.
    theme::set_style_name(button, QStringLiteral("PaletteAnswered"));
    EXPECT_EQ(centre_colour(), QColor("#DCFCE7"));
}

TEST(Theme, EveryArrowPictureTheStylesheetNamesIsThere)
{
    // Captures whatever stands between the brackets of url(...), quotes included; the loop strips
    // those before loading.
    static const QRegularExpression picture(QStringLiteral("url\\(([^)]*)\\)"));
    int found = 0;
    for (auto it = picture.globalMatch(theme::STYLESHEET()); it.hasNext(); ++found) {
        const QString path = it.next().captured(1).remove(QLatin1Char('"')).remove(QLatin1Char('\''));
        // An image is null when its file is missing or cannot be read as a picture.
        EXPECT_FALSE(QImage(path).isNull()) << path.toStdString();
    }
    // Without a least count, a pattern that matched nothing would pass with no picture checked.
    EXPECT_GE(found, 4);
}

TEST(Theme, EveryStyledControlLooksDifferentWhenDisabled)
{
    using Make = std::function<QWidget*()>;
    // Returns a maker rather than a button, because each control is needed twice, once enabled and
    // once disabled.
    auto button = [](const char* name) -> Make {
        return [name] {
            auto* b = new QPushButton(QStringLiteral("Continue"));
            b->setObjectName(QString::fromLatin1(name));
            return b;
        };
    };
    const std::pair<const char*, Make> controls[] = {
        {"button", button("")},
        {"Primary", button("Primary")},
        {"Big", button("Big")},
        {"BigPrimary", button("BigPrimary")},
        {"Option", button("Option")},
        {"HeaderButton", button("HeaderButton")},
        {"line edit", [] { return new QLineEdit(QStringLiteral("Mia")); }},
        {"drop-down", [] {
             auto* box = new QComboBox;
             box->addItem(QStringLiteral("Grade 1"));
             return box;
         }},
        {"spin box", [] { return new QSpinBox; }},
        {"date box", [] {
             auto* date = new QDateEdit(QDate(2019, 3, 7));
             date->setCalendarPopup(true);
             return date;
         }},
    };
    for (const auto& [kind, make] : controls) {
        QWidget window;
        window.setPalette(theme::palette());
        window.setStyleSheet(theme::STYLESHEET());
        auto* layout = new QVBoxLayout(&window);
        // Both come from the same maker and differ only in the enabled flag set below; the layout
        // hands them to the window, which deletes them.
        QWidget* enabled = make();
        QWidget* disabled = make();
        disabled->setEnabled(false);
        layout->addWidget(enabled);
        layout->addWidget(disabled);
        window.show();
        EXPECT_NE(enabled->grab().toImage(), disabled->grab().toImage()) << kind;
    }
}

namespace {

// The look of a desktop that puts stock icons on dialog buttons.
class IconsOnButtons : public QProxyStyle {
public:
    // The proxy takes ownership of the Fusion style. Naming a base keeps the result independent of
    // the desktop the test runs on.
    IconsOnButtons() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* result) const override
    {
        if (hint == SH_DialogButtonBox_ButtonsHaveIcons) return 1;
        return QProxyStyle::styleHint(hint, option, widget, result);
    }
};

}  // namespace

TEST(Theme, DialogButtonsShowNoIconsEvenWhereTheDesktopWantsThem)
{
    // A widget does not own the style it is given, so this must outlive the boxes; each box is
    // gone when the lambda returns.
    IconsOnButtons desktop;
    const auto icons_shown = [&](bool themed) {
        QDialogButtonBox box;
        box.setStyle(&desktop);
        // Set before the standard buttons are added, since the box asks the style about icons as
        // it creates them.
        if (themed) box.setStyleSheet(theme::STYLESHEET());
        box.setStandardButtons(QDialogButtonBox::Ok | QDialogButtonBox::Save | QDialogButtonBox::Cancel);
        int shown = 0;
        for (QAbstractButton* button : box.buttons()) shown += button->icon().isNull() ? 0 : 1;
        return shown;
    };
    ASSERT_GT(icons_shown(false), 0);  // the desktop's look alone would show them
    EXPECT_EQ(icons_shown(true), 0);
}

TEST(Theme, AChosenOptionKeepsItsChosenLookWhenTheQuestionIsLocked)
{
    QWidget window;
    window.setStyleSheet(theme::STYLESHEET());
    auto* layout = new QVBoxLayout(&window);
    auto* option = new QPushButton(QStringLiteral("Paris"));
    option->setObjectName(QStringLiteral("Option"));
    // Must come before setChecked, which does nothing on a button that is not checkable.
    option->setCheckable(true);
    option->setChecked(true);
    option->setEnabled(false);
    layout->addWidget(option);
    window.show();
    const QImage look = option->grab().toImage();
    // One pixel in from the left at half height lies on the button's edge, clear of its text.
    EXPECT_EQ(QColor(look.pixel(1, look.height() / 2)), QColor(theme::PRIMARY));
}

// The keyboard's place shows in the focus colour on the controls whose own
// focus mark is faint: tick boxes, the tabs, tables and lists, and the sort
// question's basket buttons, whose style is their own.
TEST(Theme, FocusedControlsShowTheAccentColour)
{
    // Declared first so that it is destroyed last, after the widgets.
    const ilvor::testing::ThemedApp themed;
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* box = new QCheckBox(QStringLiteral("Show to child"));
    auto* tabs = new QTabBar;
    tabs->addTab(QStringLiteral("Children"));
    tabs->addTab(QStringLiteral("Papers"));
    tabs->setFocusPolicy(Qt::StrongFocus);
    auto* table = new QTableWidget(2, 2);
    paper::Question sort;
    sort.id = QStringLiteral("q1");
    sort.number = 1;
    sort.type = QStringLiteral("sort_groups");
    sort.groups = {{QStringLiteral("land"), QStringLiteral("Land")}, {QStringLiteral("sea"), QStringLiteral("Sea")}};
    sort.items = {{QStringLiteral("cow"), QStringLiteral("Cow")}};
    // Held by a smart pointer declared after the window, so it is deleted first and takes itself
    // out of the window's children; the window then does not delete it again.
    const auto question = question_widgets::widget_for(sort, std::nullopt);
    QPushButton* basket = nullptr;
    for (auto* button : question->findChildren<QPushButton*>())
        if (button->text().contains(QStringLiteral("Land"))) basket = button;
    ASSERT_NE(basket, nullptr);
    // A child's picture that opens the dashboard or the picture chooser.
    auto* picture = new QToolButton;
    picture->setIcon(QIcon(avatar::avatar_pixmap(nullptr, 128)));
    picture->setIconSize(QSize(64, 64));
    picture->setAutoRaise(true);
    picture->setProperty("picture", true);
    // Somewhere neutral for the focus, so each control can be measured without it.
    auto* elsewhere = new QLineEdit;
    for (QWidget* w : std::initializer_list<QWidget*>{elsewhere, box, tabs, table, question.get(), picture})
        layout->addWidget(w);
    window.show();
    // A widget has the keyboard focus only while its window is active, so the waits below depend
    // on this.
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(ilvor::testing::wait_until([&] { return window.isActiveWindow(); }, "the window active"));

    using ilvor::testing::accent_pixels;
    for (QWidget* w : std::initializer_list<QWidget*>{box, tabs, table, basket, picture}) {
        elsewhere->setFocus();
        ASSERT_TRUE(ilvor::testing::wait_until([&] { return elsewhere->hasFocus(); }, "the keyboard elsewhere"));
        // Some accent colour may be there without focus, so only the gain counts. A control 200
        // wide and 30 high must gain at least 30 pixels.
        const int before = accent_pixels(w);
        w->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(ilvor::testing::wait_until([&] { return w->hasFocus(); },
                                               w->metaObject()->className() + std::string(" with the keyboard")));
        // A frame round it, not a dot: at least a line along one side.
        EXPECT_GE(accent_pixels(w) - before, std::min(w->width(), w->height())) << w->metaObject()->className();
    }
}
