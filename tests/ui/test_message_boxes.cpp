// The program's message boxes keep their title whole: a box is at least as
// wide as its title takes in a window manager's bold title bar beside the
// bar's icon and buttons, and never wider than the screen.
#include "ui/base/interaction.h"

#include "core/base/places.h"
#include "support/ui/parent_tab_fixture.h"

#include <QApplication>
#include <QFontMetrics>
#include <QMessageBox>
#include <QScreen>
#include <QStyle>
#include <gtest/gtest.h>

using namespace ilvor;

namespace {

// The least width a title bar showing `title` takes: the title in bold, the
// window's icon and three buttons.
int title_bar_width(const QMessageBox& box)
{
    QFont bold = QApplication::font("QMdiSubWindowTitleBar");
    bold.setBold(true);
    const int bar = box.style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, &box);
    return QFontMetrics(bold).horizontalAdvance(box.windowTitle()) + 4 * bar;
}

TEST(MessageBoxes, EveryKindIsAsWideAsItsTitleAndNoWiderThanTheScreen)
{
    const ilvor::testing::ProgramLook look;
    const QString long_title = QStringLiteral("Ann - Maths and Science revision, all of term two - report");
    const struct {
        const char* what;
        interaction::Box kind;
        QString title;
        QString text;
        QMessageBox::StandardButtons buttons;
    } cases[] = {
        {"saved", interaction::Box::Information, places::APP_NAME, QStringLiteral("Marks saved."), QMessageBox::Ok},
        {"a long title", interaction::Box::Information, long_title, QStringLiteral("Saved."), QMessageBox::Ok},
        {"a warning", interaction::Box::Warning, long_title, QStringLiteral("No."), QMessageBox::Ok},
        {"a question", interaction::Box::Question, long_title, QStringLiteral("Sure?"), QMessageBox::Yes | QMessageBox::No},
        {"a title past the screen", interaction::Box::Critical, long_title.repeated(6), QStringLiteral("Oh."), QMessageBox::Ok},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto box = interaction::make_box(nullptr, c.kind, c.title, c.text, c.buttons, QMessageBox::NoButton);
        box->show();
        QApplication::processEvents();
        const int screen = box->screen()->availableGeometry().width();
        EXPECT_GE(box->width(), std::min(title_bar_width(*box), screen));
        EXPECT_LE(box->width(), screen);
        box->hide();
    }
}

}  // namespace
