// Wherever the keyboard is, the screen shows it: every control Tab reaches in
// every dialog looks different while it has the keyboard, and so does what
// the keyboard lands on as the parent goes round the parent section's tabs.
#include "support/ui/every_dialog.h"
#include "support/ui/keyboard_back.h"
#include "support/ui/themed_app.h"

#include "ui/base/keyboard.h"
#include "ui/parent/parent_page.h"

#include <QApplication>
#include <QImage>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>

using namespace ilvor;

namespace {

// How many of `control`'s pixels change as it takes the keyboard from no control.
int pixels_the_focus_changes(QWidget* control)
{
    if (QWidget* focused = QApplication::focusWidget()) focused->clearFocus();
    QApplication::processEvents();
    const QImage away = control->grab().toImage();
    control->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    const QImage focused = control->grab().toImage();
    if (away.size() != focused.size()) return away.width() * away.height();
    int changed = 0;
    for (int y = 0; y < away.height(); ++y)
        for (int x = 0; x < away.width(); ++x) changed += away.pixel(x, y) != focused.pixel(x, y);
    return changed;
}

// The control shows that it has the keyboard: at least a line along its
// shorter side changes (a text cursor alone is less).
void expect_focus_shown(QWidget* control, const std::string& where)
{
    const int changed = pixels_the_focus_changes(control);
    EXPECT_TRUE(control->hasFocus()) << where;
    const QString name = control->accessibleName().isEmpty() ? control->property("text").toString() : control->accessibleName();
    EXPECT_GE(changed, std::min(control->width(), control->height()))
        << where << ": " << control->metaObject()->className() << " \"" << name.toStdString() << "\" "
        << control->width() << "x" << control->height() << " shows no focus";
}

class FocusShown : public ilvor::testing::EveryDialog {
protected:
    ilvor::testing::ThemedApp themed;
};

}  // namespace

TEST_F(FocusShown, EveryControlTabReachesInEveryDialogShowsItHasTheKeyboard)
{
    int controls = 0;
    for (const DialogCase& c : dialogs()) {
        int step = 0;
        c.open([&](QDialog& dialog, const QStringList&) {
            ++step;
            ASSERT_TRUE(ilvor::testing::give_keyboard(dialog)) << c.name;
            QWidget* had = dialog.focusWidget();
            for (QWidget* control : keyboard::tab_stops(&dialog)) {
                if (control->window() != &dialog) continue;
                ++controls;
                expect_focus_shown(control, std::string(c.name) + " step " + std::to_string(step));
            }
            if (had) had->setFocus(Qt::TabFocusReason);
        });
    }
    EXPECT_GT(controls, 150);
    EXPECT_TRUE(answers.errors.empty()) << answers.errors.front().toStdString();
}

// Ctrl+Tab round the section twice, the first time making each tab as it is
// first shown: the keyboard lands on a control of the tab that shows it.
TEST_F(FocusShown, EveryTabOfTheParentSectionShowsWhereTheKeyboardLands)
{
    auto* page = new parent::ParentPage(db, window->centralWidget());
    window->show_page(page);
    ASSERT_TRUE(ilvor::testing::give_keyboard(*window));
    auto* tabs = page->findChild<QTabWidget*>();
    ASSERT_NE(tabs, nullptr);
    page->first_control()->setFocus(Qt::TabFocusReason);
    for (int i = 1; i <= 2 * tabs->count(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ControlModifier);
        QApplication::processEvents();
        QWidget* landed = QApplication::focusWidget();
        const std::string where = "Ctrl+Tab " + std::to_string(i) + " to " + tabs->tabText(tabs->currentIndex()).toStdString();
        ASSERT_NE(landed, nullptr) << where;
        EXPECT_TRUE(tabs->currentWidget()->isAncestorOf(landed) || landed == static_cast<QWidget*>(tabs->tabBar())) << where;
        expect_focus_shown(landed, where);
    }
    EXPECT_TRUE(answers.errors.empty()) << answers.errors.front().toStdString();
}
