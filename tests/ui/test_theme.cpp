// The theme: stylesheet text, arrow rules, palette and live restyling.
#include "ui/theme.h"

#include <QApplication>
#include <QFrame>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace ilvor;

namespace {

QStringList captured_warnings;

void capture(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (type != QtDebugMsg && type != QtInfoMsg) captured_warnings << message;
}

}  // namespace

TEST(Theme, ArrowRulesRoundSizesDownAndPadForTheButtons)
{
    const QString qss = theme::arrows_qss(30, 14, QStringLiteral("#CFCBE3"), 8);
    EXPECT_TRUE(qss.contains(QStringLiteral("QComboBox { padding-right: 36px; }")));
    EXPECT_TRUE(qss.contains(QStringLiteral("QSpinBox, QDoubleSpinBox { padding-right: 34px; }")));
    EXPECT_TRUE(qss.contains(QStringLiteral("/arrow-down.png\"); width: 14px; height: 8px;")));
    EXPECT_TRUE(qss.contains(QStringLiteral("/arrow-up.png\"); width: 12px; height: 7px;")));
    EXPECT_TRUE(qss.contains(QStringLiteral("border-left: 1px solid #CFCBE3")));
    EXPECT_TRUE(qss.contains(theme::UI() + QStringLiteral("/arrow-up-disabled.png")));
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
    EXPECT_FALSE(qss.contains(QLatin1Char('{') + QStringLiteral("PRIMARY}")));

    captured_warnings.clear();
    const auto previous = qInstallMessageHandler(capture);
    QWidget window;
    window.setStyleSheet(qss + theme::PREVIEW_STYLESHEET);
    auto* button = new QPushButton(QStringLiteral("Go"), &window);
    button->setObjectName(QStringLiteral("Option"));
    window.ensurePolished();
    button->ensurePolished();
    (void)window.grab();
    qInstallMessageHandler(previous);
    EXPECT_TRUE(captured_warnings.isEmpty()) << captured_warnings.join(QLatin1Char('\n')).toStdString();
}

TEST(Theme, PaletteSetsTheThemeColoursInEveryGroup)
{
    const QPalette p = theme::palette();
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

    const auto centre_colour = [&] {
        const QImage shot = button->grab().toImage();
        return QColor(shot.pixel(shot.width() / 2, 4));  // inside the border, above the digit
    };
    EXPECT_EQ(centre_colour(), QColor(theme::SURFACE));
    theme::set_style_name(button, QStringLiteral("PaletteAnswered"));
    EXPECT_EQ(centre_colour(), QColor("#DCFCE7"));
}

TEST(Theme, EveryArrowPictureTheStylesheetNamesIsThere)
{
    static const QRegularExpression picture(QStringLiteral("url\\(([^)]*)\\)"));
    int found = 0;
    for (auto it = picture.globalMatch(theme::STYLESHEET()); it.hasNext(); ++found) {
        const QString path = it.next().captured(1).remove(QLatin1Char('"')).remove(QLatin1Char('\''));
        EXPECT_FALSE(QImage(path).isNull()) << path.toStdString();
    }
    EXPECT_GE(found, 4);
}
