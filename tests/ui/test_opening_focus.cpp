// Every dialog and page opens where the typing goes: its first field or its
// first choice has the focus, so that what is typed at once lands there, and a
// warning about a field puts the focus back on that field.
#include "core/secrets/security.h"
#include "core/storage/settings.h"
#include "printing/certificate.h"
#include "support/ui/parent_support.h"
#include "ui/painted/avatar.h"
#include "ui/painted/avatar_picker.h"
#include "ui/dialogs/certificate_dialog.h"
#include "ui/window/main_window.h"
#include "ui/pages/make_test_dialog.h"
#include "ui/parent/child_dialog.h"
#include "ui/parent/parent_page.h"
#include "ui/dialogs/pin_gate.h"
#include "ui/parent/question_bank_dialog.h"
#include "ui/parent/setup_wizard.h"
#include "ui/dialogs/passcode_ui.h"
#include "ui/dialogs/privacy.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTest>
#include <QTextBrowser>
#include <QToolButton>
#include <gtest/gtest.h>
#include "support/qt_printers.h"
#include "support/ui/wait_until.h"

using namespace ilvor;
using ilvor::testing::part;

namespace {

// Shows the window as the program does and gives it the keyboard; the widget
// that then has the focus.
QWidget* opened_on(QWidget& window)
{
    window.show();
    // focusWidget() below is the application's, not this window's own: read before the window is
    // active, it could be null or still name a widget of the window shown before. Hence the wait
    // between the two calls.
    QApplication::setActiveWindow(&window);
    ilvor::testing::wait_until([&] { return window.isActiveWindow(); }, "the window active");
    return QApplication::focusWidget();
}

// Names a widget by the first of these that is not empty: a button's text, the object name, the
// accessible name, the class name. So the tests expect the words on it for a choice such as "4
// secret numbers", and the object name for a field such as "ChildName".
QString name_of(const QWidget* widget)
{
    if (!widget) return QStringLiteral("(nothing)");
    // A button without text falls through to the names below, which is how a button showing only a
    // picture can be told by its accessible name.
    if (auto* button = qobject_cast<const QAbstractButton*>(widget); button && !button->text().isEmpty())
        return button->text();
    if (!widget->objectName().isEmpty()) return widget->objectName();
    if (!widget->accessibleName().isEmpty()) return widget->accessibleName();
    return QString::fromLatin1(widget->metaObject()->className());
}

class OpeningFocus : public ilvor::testing::WindowTest {
protected:
    OpeningFocus()
    {
        set_pin();
        accept_privacy();
        child = db()->add_student(QStringLiteral("Mia"), 2);
    }
    // The student as stored, with the id that the passcodes are set under.
    storage::Student child;
};

// The example: "Add a child" opens on the name, so a typed name and Return add it.
TEST_F(OpeningFocus, AddAChildOpensOnTheNameAndReturnTakesIt)
{
    // No child is handed over, so this is the form for adding one; the edit form in the next test
    // gets a pointer to Mia.
    parent::ChildDialog dialog(nullptr);
    QWidget* focused = opened_on(dialog);
    EXPECT_EQ(name_of(focused), QStringLiteral("ChildName"));
    QTest::keyClicks(focused, QStringLiteral("Ann"));
    // Return goes to whatever has the focus after the typing, as a real key press would, not to
    // the widget remembered from the opening.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.name(), QStringLiteral("Ann"));
    EXPECT_TRUE(answers.messages.empty());
}

// Each dialog, the widget it opens on.
TEST_F(OpeningFocus, EveryDialogOpensOnItsFirstFieldOrChoice)
{
    storage::Database& data = *db();
    // One lockout is shared by both passcode pads and the PIN gate. It is declared before them, so
    // it outlives the dialogs that were handed it.
    pin_gate::PinLockout lockout;
    storage::Student with_picture = child;
    with_picture.avatar = avatar::builtin_value(3);
    certificate::CertificateInfo info;
    info.student_name = QStringLiteral("Mia");
    info.paper_title = QStringLiteral("Sums");
    info.subject_name = QStringLiteral("Maths");
    info.grade = 2;
    info.score = 9;
    info.max_score = 10;

    // Each passcode is stored before the pad for that child is built from the same database. Mia
    // gets three pictures and Ben four digits, so both kinds of pad are opened.
    passcode::set_passcode(data, child.id, "picture", std::vector<int>{1, 2, 3});
    passcode_ui::ChildPasscodeDialog picture_pad(nullptr, data, child, lockout);
    const storage::Student ben = data.add_student(QStringLiteral("Ben"), 3);
    passcode::set_passcode(data, ben.id, "number", QStringLiteral("1234"));
    passcode_ui::ChildPasscodeDialog number_pad(nullptr, data, ben, lockout);
    passcode_ui::SetPasscodeDialog set_code(nullptr, data, ben);
    pin_gate::PinDialog gate(data, lockout);
    // The last argument chooses the first field: with true the dialog opens on the recovery code,
    // with false on the new PIN.
    pin_gate::ResetPinDialog forgotten(data, nullptr, true);
    pin_gate::ResetPinDialog new_pin(data, nullptr, false);
    parent::ChildDialog edit(nullptr, &child);
    // A picker given picture 3 must open on that picture; one given no value must open on the
    // first, number 0.
    avatar::AvatarPicker picker(nullptr, avatar::builtin_value(3));
    avatar::AvatarPicker fresh_picker(nullptr, std::nullopt);
    privacy::PrivacyDialog notice(data);
    privacy::PrivacyDialog notice_again(data, nullptr, true);
    pages::MakeTestDialog make_test(nullptr, data, child);
    parent::MakeTestForChildren bank_test(nullptr, data);
    certificate_dialog::CertificateDialog certificate(nullptr, info);

    // Read from the pad itself, so that the case does not depend on which picture comes first.
    // front() needs the pad to have at least one tool button.
    const QString first_picture = picture_pad.findChildren<QToolButton*>().front()->accessibleName();
    const struct Case {
        // A reference, since widgets cannot be copied; the dialogs above live until the test ends.
        QWidget& dialog;
        QString expected;
    } cases[] = {
        {picture_pad, first_picture},  // not Undo
        {number_pad, QStringLiteral("1")},
        {set_code, QStringLiteral("4 secret numbers")},  // the choice made now
        {gate, QStringLiteral("Pin")},
        {forgotten, QStringLiteral("RecoveryCode")},
        {new_pin, QStringLiteral("NewPin")},
        {edit, QStringLiteral("ChildName")},
        {picker, avatar::builtin_name(3)},
        {fresh_picker, avatar::builtin_name(0)},
        {notice, QStringLiteral("Privacy notice")},
        {notice_again, QStringLiteral("Privacy notice")},
        {make_test, QStringLiteral("Grade")},
        {bank_test, QStringLiteral("TestTitle")},
        {certificate, QStringLiteral("Print\u2026")},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(name_of(opened_on(c.dialog)), c.expected) << c.dialog.windowTitle().toStdString();
        // Hidden before the next one opens, so that no earlier dialog is left on the screen to
        // hold the focus.
        c.dialog.hide();
    }
}

TEST_F(OpeningFocus, ThePinIsTypedAtOnceAndTheParentPageOpensOnItsTabsNotOnLockAndExit)
{
    window->show();
    QApplication::setActiveWindow(window.get());
    // Queued before show_parent(), because the gate opens and must be answered within that call.
    // The handler types the PIN into whatever the gate opens on, so a wrong opening focus fails
    // the test as well.
    answers.next_dialog([](QDialog& gate) {
        QWidget* focused = opened_on(gate);
        QTest::keyClicks(focused, ilvor::testing::PARENT_PIN);
        QTest::keyClick(focused, Qt::Key_Return);
        return gate.result();
    });
    window->show_parent();
    // The cast gives null when any other page is showing, as it would be if the PIN had not been
    // taken.
    auto* page = dynamic_cast<parent::ParentPage*>(window->page());
    ASSERT_NE(page, nullptr);
    // The gate was the active window until now, so the main window is activated again and its
    // pending events are run before the focus is read.
    QApplication::setActiveWindow(window.get());
    QApplication::processEvents();
    QWidget* focused = window->focusWidget();
    ASSERT_NE(focused, nullptr);
    EXPECT_NE(name_of(focused), QStringLiteral("Lock and exit"));
    // isAncestorOf() is false for the widget itself and for the tab bar, so the focus must be on
    // something inside the open tab.
    EXPECT_TRUE(page->findChild<QTabWidget*>()->currentWidget()->isAncestorOf(focused)) << name_of(focused).toStdString();
    // A second Return leaves the section open.
    QTest::keyClick(focused, Qt::Key_Return);
    EXPECT_EQ(window->page(), page);
}

// After a warning the focus is on what it warns about, not on the button pressed.
TEST_F(OpeningFocus, AWarningPutsTheFocusBackOnTheFieldItIsAbout)
{
    parent::SetupWizard wizard(*db());
    const ilvor::testing::WizardParts parts{wizard};
    opened_on(wizard);
    // Moves the focus to the button first, as a user does with Tab and Space. A field that has the
    // focus after the warning was therefore given it by the wizard.
    const auto press_next = [&] {
        parts.next()->setFocus(Qt::TabFocusReason);
        QTest::keyClick(parts.next(), Qt::Key_Space);
    };
    press_next();  // on to the PIN page
    QTest::keyClicks(parts.pin1(), QStringLiteral("2468"));
    QTest::keyClicks(parts.pin2(), QStringLiteral("2469"));
    press_next();
    EXPECT_EQ(answers.last().text, QStringLiteral("The two PINs don't match. Please type them again."));
    EXPECT_EQ(QApplication::focusWidget(), parts.pin2());
    // All four digits of "2469" are selected, so the "2468" typed next replaces them and the PINs
    // match. Without the selection the new digits would be added to the old ones.
    EXPECT_EQ(parts.pin2()->selectionLength(), 4);  // typed over at once
    QTest::keyClicks(parts.pin2(), QStringLiteral("2468"));
    // The first press leaves the PIN page, now that the PINs match; the second is refused on the
    // page with the tick box.
    press_next();
    press_next();  // the box not ticked
    EXPECT_EQ(QApplication::focusWidget(), parts.wrote_it());
    QTest::keyClick(parts.wrote_it(), Qt::Key_Space);
    // The same pair again: the ticked box lets the first press through, and the second is refused
    // for the empty name.
    press_next();
    press_next();  // no name
    EXPECT_EQ(answers.last().text, QStringLiteral("Please type your child's name."));
    EXPECT_EQ(QApplication::focusWidget(), parts.child_name());

    parent::ChildDialog dialog(nullptr);
    opened_on(dialog);
    QPushButton* ok = part<QDialogButtonBox>(dialog, QString())->button(QDialogButtonBox::Ok);
    ok->setFocus(Qt::TabFocusReason);
    QTest::keyClick(ok, Qt::Key_Space);
    EXPECT_EQ(answers.last().text, QStringLiteral("Please type a name."));
    EXPECT_EQ(name_of(QApplication::focusWidget()), QStringLiteral("ChildName"));

    pin_gate::ResetPinDialog reset(*db(), nullptr, false);
    opened_on(reset);
    QTest::keyClicks(part<QLineEdit>(reset, QStringLiteral("NewPin")), QStringLiteral("12"));
    // Return is pressed in the field itself here, with two digits where four are the least, so the
    // warning must give the focus back to where it was.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(answers.last().text, QStringLiteral("The PIN must be 4 to 8 digits."));
    EXPECT_EQ(name_of(QApplication::focusWidget()), QStringLiteral("NewPin"));
}

}  // namespace
