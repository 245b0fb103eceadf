// After a dialog or a box opened from a tab of the parent section closes, the
// keyboard is back in that tab: on the control that opened it, or where that
// is gone, on the nearest control of the tab. One more Return must never
// press a button of the header and leave the section.
#include "support/ui/forwarding_interaction.h"
#include "support/ui/buttons.h"
#include "support/ui/dialog_parts.h"
#include "support/ui/every_dialog.h"
#include "support/ui/wait_until.h"

#include "ui/base/interaction.h"
#include "ui/parent/parent_page.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QTableView>
#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace ilvor;

namespace {

// Shows each dialog and box as a window of its own that takes the keyboard
// from the main window, as a window manager does, and has the answers given
// by `inner`. Closed, it leaves the main window inactive until the test gives
// it the keyboard back: what the program does after the box, before the
// window manager turns back to the window, happens while it is inactive.
class OwnWindows : public ilvor::testing::ForwardingInteraction {
public:
    using ForwardingInteraction::ForwardingInteraction;

    int exec(QDialog& dialog) override
    {
        take_keyboard(dialog);
        const int result = ForwardingInteraction::exec(dialog);
        dialog.hide();
        return result;
    }
    QMessageBox::StandardButton message(QWidget* parent, interaction::Box kind, const QString& title,
                                        const QString& text, QMessageBox::StandardButtons buttons,
                                        QMessageBox::StandardButton default_button) override
    {
        const auto box = interaction::make_box(parent, kind, title, text, buttons, default_button);
        take_keyboard(*box);
        return ForwardingInteraction::message(parent, kind, title, text, buttons, default_button);
    }

private:
    static void take_keyboard(QWidget& window)
    {
        window.show();
        QApplication::setActiveWindow(&window);
        // The activation the window system tells of as the window shows comes now, not after it closed.
        ilvor::testing::wait_until([&] { return window.isActiveWindow(); }, window.windowTitle().toStdString() + " active");
        QApplication::processEvents();
    }
};

using ilvor::testing::shown_name;

class FocusAfterDialogs : public ilvor::testing::EveryDialog {
protected:
    FocusAfterDialogs() : own_windows(new OwnWindows(interaction::set_interaction(nullptr)))
    {
        interaction::set_interaction(std::unique_ptr<interaction::Interaction>(own_windows));
        // A test with every choice wrong: the results tab has weak areas to practise.
        std::vector<ilvor::testing::Mark> wrong;
        for (int i = 1; i <= 12; ++i) wrong.push_back({QStringLiteral("q%1").arg(i), 0.0, 1, QStringLiteral("a")});
        finish_attempt(child, QStringLiteral("test-paper"), wrong);
    }
    ~FocusAfterDialogs() override { interaction::set_interaction(own_windows->release()); }

    // Opens the parent section on tab `tab`, with the keyboard in the window.
    QTabWidget* open_section(int tab)
    {
        auto* page = new parent::ParentPage(db, window->centralWidget());
        window->show_page(page);
        window->resize(1024, 600);
        window->show();
        auto* tabs = page->findChild<QTabWidget*>();
        tabs->setCurrentIndex(tab);
        QApplication::setActiveWindow(window.get());
        ilvor::testing::wait_until([&] { return window->isActiveWindow(); }, "the main window active");
        settle(*window);
        return tabs;
    }

    OwnWindows* own_windows;  // owned by the interaction seam while the test runs
};

// Leaves the tab's list with no row chosen.
void no_row_chosen(QWidget& tab)
{
    for (auto* list : tab.findChildren<QTableView*>()) list->setCurrentIndex(QModelIndex());
}

// Answers to the dialogs a press opens.
int rejected(QDialog&) { return QDialog::Rejected; }

int press_default(QDialog& dialog, const QString& text)
{
    QAbstractButton* chosen = ilvor::testing::find_button(dialog, text);
    if (!chosen) return QDialog::Rejected;
    chosen->click();
    return dialog.result();
}

}  // namespace

TEST_F(FocusAfterDialogs, AfterADialogOrBoxFromATabTheKeyboardIsBackInThatTab)
{
    const QString backup = data.file(QStringLiteral("family.ilvorbackup"));
    const struct Case {
        int tab;
        QString button;
        std::function<void(ilvor::testing::Answering&)> answer;
        // Where the keyboard is after: the control pressed, unless named here.
        QString after = {};
        // Done in the tab before the press.
        std::function<void(QWidget& tab)> before = {};
    } cases[] = {
        {0, QStringLiteral("Mark now"), [](auto& a) { a.next_dialog(rejected); }},
        // Every answer marked: the bar with "Mark now" goes, the child's chooser is next.
        {0, QStringLiteral("Mark now"),
         [](auto& a) {
             a.next_dialog([](QDialog& dialog) {
                 for (auto* box : dialog.findChildren<QAbstractSpinBox*>())
                     if (box->isEnabled()) box->stepBy(10);
                 press_default(dialog, QStringLiteral("Save marks"));
                 return int(QDialog::Accepted);
             });
         },
         QStringLiteral("Child")},
        {0, QStringLiteral("Make a practice test on weak areas"), [](auto&) {}},
        {0, QStringLiteral("Print progress report"), [](auto& a) { a.next_dialog(rejected); }},
        {1, QStringLiteral("Add a child"),
         [](auto& a) {
             a.next_dialog([](QDialog& dialog) {
                 QTest::keyClicks(dialog.focusWidget(), QStringLiteral("Ann"));
                 return press_default(dialog, QStringLiteral("OK"));
             });
         }},
        {1, QStringLiteral("Edit"), [](auto& a) { a.next_dialog(rejected); }},
        {1, QStringLiteral("Secret code\u2026"), [](auto& a) { a.next_dialog(rejected); }},
        // Mended: asked to click a row first, the keyboard stayed on the button, not in the list.
        {1, QStringLiteral("Edit"), [](auto&) {}, QStringLiteral("Children"), no_row_chosen},
        // A row removed: the list, on the row that took its place.
        {1, QStringLiteral("Remove"), [](auto& a) { a.next_button(QMessageBox::Yes); }, QStringLiteral("Children")},
        {2, QStringLiteral("Add paper file\u2026"), [this](auto& a) { a.next_file(write_paper({.id = "club-quiz"})); }},
        {2, QStringLiteral("View with answers"), [](auto& a) { a.next_dialog(rejected); }},
        {2, QStringLiteral("View with answers"), [](auto&) {}, QStringLiteral("Papers"), no_row_chosen},
        {2, QStringLiteral("Remove paper"), [](auto& a) { a.next_button(QMessageBox::Yes); }, QStringLiteral("Papers")},
        {3, QStringLiteral("Create a test from the bank\u2026"),
         [](auto& a) { a.next_dialog([](QDialog& d) { return press_default(d, QStringLiteral("Create test")); }); }},
        // The tab is filled again with the new count: its new button.
        {4, QStringLiteral("Change PIN"), [](auto& a) { a.next_dialog(rejected); }},
        {4, QStringLiteral("Read the privacy notice"), [](auto& a) { a.next_dialog(rejected); }},
        {4, QStringLiteral("Save a backup\u2026"), [backup](auto& a) { a.next_file(backup); }},
        {4, QStringLiteral("Restore from a backup\u2026"),
         [backup](auto& a) {
             a.next_file(backup);
             a.next_button(QMessageBox::No);
         }},
    };
    for (const Case& c : cases) {
        QTabWidget* tabs = open_section(c.tab);
        const std::string where = c.button.toStdString();
        if (c.before) c.before(*tabs->currentWidget());
        QPointer<QAbstractButton> pressed = ilvor::testing::find_button(*tabs->currentWidget(), c.button);
        ASSERT_NE(pressed, nullptr) << where;
        ASSERT_TRUE(pressed->isEnabled()) << where;
        pressed->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(pressed->hasFocus()) << where;
        const std::size_t shown = answers.messages.size() + answers.dialogs.size();
        c.answer(answers);
        QTest::keyClick(pressed, Qt::Key_Space);
        // The window manager gives the keyboard back to the window.
        QApplication::setActiveWindow(window.get());
        ilvor::testing::wait_until([&] { return window->isActiveWindow(); }, where + ": the main window active");
        settle(*window);
        EXPECT_GT(answers.messages.size() + answers.dialogs.size(), shown) << where << ": nothing opened";
        QWidget* focused = QApplication::focusWidget();
        EXPECT_TRUE(focused && tabs->currentWidget()->isAncestorOf(focused))
            << where << ": on " << shown_name(focused).toStdString();
        if (!c.after.isEmpty())
            EXPECT_EQ(shown_name(focused), c.after) << where;
        else if (pressed && pressed->isVisible())
            EXPECT_EQ(focused, pressed.data()) << where << ": on " << shown_name(focused).toStdString();
        else
            EXPECT_EQ(shown_name(focused), c.button) << where << " (made again)";
    }
    EXPECT_TRUE(answers.errors.empty()) << answers.errors.front().toStdString();
}
