/*
 * Builds the list of dialog cases that tests run their checks over, and finds dialog classes in
 * the source that no case has tried. The constructor stores children, passcodes and a finished
 * attempt for the dialogs to show. A case opens its dialog, usually through the answers queue,
 * settles it and hands it to the caller's check with the button texts that go with it; a wrapper
 * puts the keyboard in the main window first and verifies that it returns afterwards. classes_of
 * and dialog_classes_in_source supply the names that untried compares.
 */
#include "support/ui/every_dialog.h"

#include "core/library/library.h"
#include "core/secrets/passcode.h"
#include "core/secrets/security.h"
#include "core/storage/settings.h"
#include "support/ui/keyboard_back.h"
#include "support/ui/parent_support.h"
#include "support/ui/when_shown.h"
#include "ui/painted/avatar_picker.h"
#include "ui/base/busy.h"
#include "ui/base/keyboard.h"
#include "ui/dialogs/certificate_dialog.h"
#include "ui/base/interaction.h"
#include "ui/pages/make_test_dialog.h"
#include "ui/parent/child_dialog.h"
#include "ui/parent/marking_dialog.h"
#include "ui/parent/parent_page.h"
#include "ui/parent/question_bank_dialog.h"
#include "ui/parent/setup_wizard.h"
#include "ui/dialogs/passcode_ui.h"
#include "ui/dialogs/print_preview.h"
#include "ui/dialogs/privacy.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDirIterator>
#include <QFile>
#include <QPointer>
#include <QProgressDialog>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTest>
#include <QThread>

#include <algorithm>
#include <memory>
#include <optional>
#include <typeinfo>

namespace ilvor::testing {

namespace {

// Calls `seen` with each object sent an event of `type`, anywhere in the
// application, for as long as it lives.
class OnEvent : public QObject {
public:
    OnEvent(QEvent::Type type, std::function<void(QObject*)> seen) : type_(type), seen_(std::move(seen))
    {
        // Installed on the application, the filter also sees events for objects not made yet, and
        // Qt drops it when this object is destroyed.
        qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == type_) seen_(watched);
        // False lets the event go on to its receiver; the filter only watches.
        return false;
    }

private:
    QEvent::Type type_;
    std::function<void(QObject*)> seen_;
};

}  // namespace

EveryDialog::EveryDialog()
{
    EXPECT_TRUE(library::install_sample_papers(*db).isEmpty());
    settings::set(*db, settings::PARENT_PIN_HASH, security::hash_secret(QStringLiteral("2468")));
    child = db->add_student(QStringLiteral("Alexandra Konstantinopoulou"), 3);
    // Twelve choice questions and six written ones give q1 to q18, and the two loops below must
    // cover the same numbers: q1 to q12 scored, q13 to q18 without a score, so that finish_attempt
    // queues them and the marking dialog has answers waiting.
    add_paper({.marks = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}, .written = 6});
    std::vector<Mark> marks;
    for (int i = 1; i <= 12; ++i) marks.push_back({QStringLiteral("q%1").arg(i), 1.0});
    for (int i = 13; i <= 18; ++i) marks.push_back({QStringLiteral("q%1").arg(i), std::nullopt, 1, QStringLiteral("Because")});
    attempt = finish_attempt(child, QStringLiteral("test-paper"), marks);
    // A code with a 0, the key on the pad's last row, and pictures from its last row.
    passcode::set_passcode(*db, child.id, "number", QStringLiteral("2040"));
    young = db->add_student(QStringLiteral("Maximiliana Wolkenstein-Oberhausen"), 1);
    passcode::set_passcode(*db, young.id, "picture", std::vector<int>{6, 7, 8});
    info.student_name = child.name;
    info.paper_title = QStringLiteral("Test paper");
}

void EveryDialog::settle(QWidget& shown)
{
    if (!QTest::qWaitForWindowExposed(&shown, WhenShown::BOUND_MS))
        ADD_FAILURE() << classes_of(shown).join(QStringLiteral(", ")).toStdString() << " was not on the screen within "
                      << WhenShown::BOUND_MS << " ms";
    // Under a window manager, a dialog is looked at and closed once the
    // manager has given it the keyboard, as a person would meet it: one closed
    // before the manager took it in leaves the manager handing the keyboard
    // to nothing, which no one at the keyboard can do. (Whether it ever gets
    // the keyboard is for the checks that follow to say.)
    if (real_windows() && shown.isWindow() && shown.windowType() == Qt::Dialog)
        (void)QTest::qWaitFor([&] { return QApplication::activeWindow() == &shown; }, WhenShown::BOUND_MS);
    // Posted events are delivered first, then whatever else is pending, so that layout and focus
    // changes are done before the caller looks.
    QCoreApplication::sendPostedEvents();
    QApplication::processEvents();
}

void EveryDialog::keyboard_in_window()
{
    EXPECT_TRUE(give_keyboard(*window));
    // Without a focused control there would be nothing to compare with when the dialog has closed,
    // so the first control of the central widget takes the focus.
    if (!window->focusWidget())
        if (QWidget* first = keyboard::first_control(window->centralWidget())) first->setFocus(Qt::TabFocusReason);
    settle(*window);
}

// Wraps a case's open function: the check given to open notes the opener and passes the call on,
// and the comparison follows once open has returned and the dialog is closed.
EveryDialog::DialogCase EveryDialog::keyboard_comes_back(const char* name, std::function<void(const Check&)> open)
{
    return {name, [this, name, open](const Check& check) {
                keyboard_in_window();
                // The control that had the keyboard as the dialog opened.
                std::optional<QPointer<QWidget>> opener;
                open([&](QDialog& dialog, const QStringList& buttons) {
                    // Read at the first check and not before open, as a case may move the keyboard
                    // on its way: the add-a-child case focuses its button after keyboard_in_window
                    // has run. Later checks in the same run, as in the wizard, leave it alone.
                    if (!opener) opener = QPointer<QWidget>(window->focusWidget());
                    check(dialog, buttons);
                });
                settle(*window);
                // Empty means that no check ran; set but null means that the control was destroyed
                // meanwhile.
                if (opener) {
                    EXPECT_FALSE(opener->isNull()) << name << ": the control that opened the dialog is gone";
                    expect_keyboard_back(*window, opener->data(), std::string(name) + " closed");
                }
            }};
}

std::vector<EveryDialog::DialogCase> EveryDialog::dialogs()
{
    // A dialog made here: run as the program runs it, checked while it is up.
    const auto built = [this](std::function<std::unique_ptr<QDialog>()> make, QStringList buttons) {
        // The make function and the buttons are copied, as the case runs after built has returned.
        // The dialog is made only then, with the keyboard already in the window.
        return [this, make, buttons](const Check& check) {
            const std::unique_ptr<QDialog> dialog = make();
            // Queued before exec, which hands the dialog to this answer instead of starting the
            // dialog's own event loop.
            answers.next_dialog([this, check, buttons](QDialog& shown) {
                shown.show();
                settle(shown);
                check(shown, buttons);
                shown.hide();  // as a dialog run ends
                // Stays Rejected unless the check pressed something that finished the dialog with
                // another result.
                return shown.result();
            });
            interaction::exec(*dialog);
        };
    };
    // A dialog the program runs itself: checked when it is run, then closed.
    const auto run_by = [this](std::function<void()> door, QStringList buttons) {
        return [this, door, buttons](const Check& check) {
            // Must be queued before door is called, since the dialog is run inside that call.
            answers.next_dialog([this, check, buttons](QDialog& dialog) {
                dialog.show();
                settle(dialog);
                check(dialog, buttons);
                return int(QDialog::Rejected);
            });
            door();
        };
    };
    // A dialog the print preview opens from its action of that name: checked
    // when it is run over the preview, then both are closed.
    const auto from_preview = [this](QString action_name, QStringList buttons) {
        return [this, action_name, buttons](const Check& check) {
            answers.next_dialog([this, action_name, check, buttons](QDialog& preview) {
                preview.show();
                settle(preview);
                // This second answer can wait in the same queue because the preview's own has
                // already been taken off.
                answers.next_dialog([this, check, buttons](QDialog& dialog) {
                    dialog.show();
                    settle(dialog);
                    check(dialog, buttons);
                    return int(QDialog::Rejected);
                });
                EXPECT_TRUE(give_keyboard(preview));
                // A QPointer, so that a control deleted while the inner dialog is up reads as null
                // instead of dangling.
                const QPointer<QWidget> in_preview = preview.focusWidget();
                for (QAction* action : preview.findChildren<QAction*>())
                    if (action->text() == action_name) action->trigger();
                settle(preview);
                expect_keyboard_back(preview, in_preview, action_name.toStdString() + " closed over the preview");
                return int(QDialog::Rejected);
            });
            print_preview::print_preview(window.get(), QStringLiteral("<p>A</p>"), "Test");
        };
    };
    // A dialog the print dialog opens from its button of that name, which the
    // toolkit runs itself: checked as it has shown, then closed by Escape.
    const auto from_print_dialog = [this, from_preview](QString button_name, QStringList buttons) {
        // from_preview is a local of dialogs() and is gone when the case runs, so the case keeps
        // its own copy.
        return [this, from_preview, button_name, buttons](const Check& check) {
            // This lambda stands where from_preview expects a check, with no button names, and
            // uses its turn on the print dialog to open the further one. The caller's check is
            // called only for the dialog opened below.
            from_preview(QStringLiteral("Print"), {})([&](QDialog& print_dialog, const QStringList&) {
                QAbstractButton* opener = nullptr;
                // The mnemonic mark is dropped before comparing, so P&roperties matches
                // Properties; text() returns a copy, and the button keeps its own. Hidden buttons
                // of the same name do not count.
                for (auto* button : print_dialog.findChildren<QAbstractButton*>())
                    if (button->text().remove(u'&') == button_name && button->isVisible()) opener = button;
                // A failed assertion leaves only this lambda; from_preview then goes on to close
                // the print dialog and the preview.
                ASSERT_NE(opener, nullptr) << "no " << button_name.toStdString() << " in the print dialog";
                ASSERT_TRUE(opener->isEnabled()) << button_name.toStdString();
                bool shown = false;
                // The answers queue does not see a dialog that the toolkit runs, so its show event
                // is caught instead. The watcher is in place before the key press and lives to the
                // end of this lambda.
                const OnEvent opened(QEvent::ShowToParent, [&](QObject* watched) {
                    auto* dialog = qobject_cast<QDialog*>(watched);
                    if (!dialog || !dialog->isWindow() || dialog == &print_dialog) return;
                    // parentWidget() crosses window borders, so a dialog whose parent is a control
                    // deep inside the print dialog is found too.
                    const QWidget* under = dialog->parentWidget();
                    while (under && under != &print_dialog) under = under->parentWidget();
                    if (!under) return;  // not opened over the print dialog
                    shown = true;
                    // Checked once the toolkit runs it: a check that presses one
                    // of its buttons closes it as the user would; else closed.
                    QPointer<QDialog> opened = dialog;
                    // The show event comes before the dialog's event loop has started, so the
                    // check is posted and that loop delivers it. Holding check and buttons by
                    // reference relies on the key click below returning only when the loop has
                    // ended. With the dialog as context object, the call is dropped if the dialog
                    // dies first.
                    QMetaObject::invokeMethod(
                        dialog,
                        [&check, &buttons, opened] {
                            check(*opened, buttons);
                            // The check may have closed the dialog or had it deleted; one left
                            // open would keep the key click from returning.
                            if (opened && opened->isVisible()) opened->reject();
                        },
                        Qt::QueuedConnection);
                });
                opener->setFocus(Qt::TabFocusReason);
                QTest::keyClick(opener, Qt::Key_Space);
                EXPECT_TRUE(shown) << button_name.toStdString() << " opened no dialog";
            });
        };
    };
    // The button lists are filled in now, but the [&] lambdas below run after dialogs() has
    // returned. They reach the fixture's members through this, and must not name a local of this
    // function.
    const QString forgot = QStringLiteral("I forgot - ask a grown-up");
    std::vector<DialogCase> cases = {
        {"number pad",
         built([&] { return std::make_unique<passcode_ui::ChildPasscodeDialog>(window.get(), *db, child, lockout); },
               {"1", "3", "7", "9", QStringLiteral("\u232B"), "0", forgot})},
        {"picture pad",
         built([&] { return std::make_unique<passcode_ui::ChildPasscodeDialog>(window.get(), *db, young, lockout); },
               {"Red heart", "Yellow star", "Pink flower", "Teal diamond", "Grey cloud", QStringLiteral("\u232B  Undo"),
                forgot})},
        {"secret code",
         built([&] { return std::make_unique<passcode_ui::SetPasscodeDialog>(window.get(), *db, young); },
               {"Grey cloud", "Start again", "Save", "Cancel"})},
        {"child details", built([&] { return std::make_unique<parent::ChildDialog>(window.get(), &child); },
                                {"Change picture", "OK", "Cancel"})},
        {"add a child",
         run_by(
             [&] {
                 auto* page = new parent::ParentPage(db, window->centralWidget());
                 window->show_page(page);
                 // The tab page has to be showing before its button can take the focus, so the tab
                 // is switched and settled first.
                 page->findChild<QTabWidget*>()->setCurrentIndex(1);
                 settle(*page);
                 // Pressed from the keyboard: the keyboard comes back to it.
                 QPushButton* add = button(page, QStringLiteral("Add a child"));
                 add->setFocus(Qt::TabFocusReason);
                 QTest::keyClick(add, Qt::Key_Space);
             },
             {"Change picture", "OK", "Cancel"})},
        {"avatar picker", built([&] { return std::make_unique<avatar::AvatarPicker>(window.get(), std::nullopt); },
                                {QStringLiteral("Choose a photo from this computer\u2026"), "Cancel"})},
        {"parent PIN", built([&] { return std::make_unique<pin_gate::PinDialog>(*db, lockout, window.get()); },
                             {"Forgot PIN?", "Cancel", "Open"})},
        {"new PIN", built([&] { return std::make_unique<pin_gate::ResetPinDialog>(*db, window.get(), true); },
                          {"OK", "Cancel"})},
        {"privacy notice",
         [&](const Check& check) {
             privacy::PrivacyDialog notice(*db, window.get());
             // Written out instead of using built, because one run needs two checks, the second
             // skipped when the first closed the notice. The answer's own argument is this same
             // notice, so it goes unnamed.
             answers.next_dialog([&](QDialog&) {
                 notice.show();
                 settle(notice);
                 const QString agree =
                     QStringLiteral("I am the parent or guardian, and I have read and agree to this privacy notice");
                 check(notice, {agree, "Continue", "Close Ilvor Prax"});
                 // Agreed to, its Continue is the default button.
                 if (notice.isVisible()) {
                     for (auto* box : notice.findChildren<QCheckBox*>()) box->setChecked(true);
                     settle(notice);
                     check(notice, {agree, "Continue", "Close Ilvor Prax"});
                 }
                 notice.hide();
                 return notice.result();
             });
             interaction::exec(notice);
         }},
        {"set-up wizard",
         [&](const Check& check) {
             parent::SetupWizard wizard(*db, window.get());
             const WizardParts parts{wizard};
             // One run steps through four pages, checking each after it has settled. The PIN
             // fields and the recovery code box are filled in before the Next of their page is
             // clicked. Finish is offered to the check but not clicked here.
             answers.next_dialog([&](QDialog&) {
                 wizard.show();
                 settle(wizard);
                 check(wizard, {"Next"});
                 parts.next()->click();
                 parts.pin1()->setText(QStringLiteral("1357"));
                 parts.pin2()->setText(QStringLiteral("1357"));
                 settle(wizard);
                 check(wizard, {"Back", "Next"});
                 parts.next()->click();
                 settle(wizard);
                 check(wizard, {"I have written down my recovery code", "Back", "Next"});
                 parts.wrote_it()->setChecked(true);
                 parts.next()->click();
                 settle(wizard);
                 check(wizard, {"Back", "Finish"});
                 wizard.hide();
                 return wizard.result();
             });
             interaction::exec(wizard);
         }},
        {"marking", built([&] { return std::make_unique<parent::AttemptDetailDialog>(*db, attempt, child, window.get()); },
                          {"Save marks", "Close"})},
        {"certificate",
         built([&] { return std::make_unique<certificate_dialog::CertificateDialog>(window.get(), info); },
               {QStringLiteral("Print\u2026"), QStringLiteral("Save as PDF\u2026"), "Close"})},
        {"print preview", run_by([&] { print_preview::print_preview(window.get(), QStringLiteral("<p>A</p>"), "Test"); }, {})},
        {"certificate preview", run_by([&] { certificate_dialog::print_certificate(window.get(), info); }, {})},
        {"print dialog", from_preview(QStringLiteral("Print"), {"&Print", "Cancel"})},
        {"page set-up", from_preview(QStringLiteral("Page setup"), {"OK", "Cancel"})},
        {"print dialog's properties", from_print_dialog(QStringLiteral("Properties"), {"OK", "Cancel"})},
        {"child's make a test", built([&] { return std::make_unique<pages::MakeTestDialog>(window.get(), *db, child); },
                                      {"Make the test", "Cancel"})},
        {"parent's make a test",
         built([&] { return std::make_unique<parent::MakeTestForChildren>(window.get(), *db); },
               {"Create test", "Cancel"})},
        {"busy bar",
         [&](const Check& check) {
             // The bar stands while the work runs: the work lasts until the bar
             // was seen and checked (or given up on).
             const WhenShown bar_up(QStringLiteral("the busy bar"), of_kind<QProgressDialog>(),
                                    [&](QWidget& bar) { check(static_cast<QProgressDialog&>(bar), {}); });
             // bar_up is made first so that it is already watching when the bar appears; its
             // done() ends the work, and with it the bar.
             busy::run_void(window.get(), QStringLiteral("Saving a backup of everything\u2026"), [&] {
                 while (!bar_up.done()) QThread::msleep(5);
             });
         }},
    };
    // Wrapping here covers the whole list, so a new entry gets the keyboard check without asking
    // for it.
    for (DialogCase& c : cases) c = keyboard_comes_back(c.name, std::move(c.open));
    return cases;
}

QStringList EveryDialog::dialog_classes_in_source()
{
    // Captures the name of a class whose first base is public and either ends in Dialog or is
    // QWizard: class PinDialog : public QDialog gives PinDialog.
    const QRegularExpression derived(
        QStringLiteral(R"(class\s+(\w+)\s*(?:final\s*)?:\s*public\s+(?:\w+::)*(?:\w*Dialog|QWizard)\b)"));
    // Captures Qt's own dialogs where they are declared as variables: QPrintDialog
    // dialog(&printer) gives QPrintDialog.
    const QRegularExpression stock(QStringLiteral(
        R"(\b(QDialog|QWizard|QErrorMessage|Q(?:PrintPreview|Print|PageSetup|Progress|Input|Color|Font)Dialog)\s+\w+\s*[({])"));
    QStringList found;
    QDirIterator files(QStringLiteral(ILVOR_SOURCE_DIR), {QStringLiteral("*.h"), QStringLiteral("*.cpp")}, QDir::Files,
                       QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile file(files.next());
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
        const QString text = QString::fromUtf8(file.readAll());
        for (const QRegularExpression* pattern : {&derived, &stock})
            for (auto matches = pattern->globalMatch(text); matches.hasNext();) found << matches.next().captured(1);
    }
    // The order in which a directory is walked is not fixed, so sorting keeps the list the same
    // from run to run.
    found.removeDuplicates();
    found.sort();
    return found;
}

QStringList EveryDialog::classes_of(const QObject& object)
{
    // The run-time type is needed beside the meta-objects, because a class without Q_OBJECT
    // reports its base's className().
    QStringList names = {QString::fromLatin1(typeid(object).name())};
    for (const QMetaObject* meta = object.metaObject(); meta; meta = meta->superClass()) {
        const QString name = QString::fromLatin1(meta->className());
        // Cuts off namespaces: parent::ChildDialog becomes ChildDialog. Without a colon
        // lastIndexOf gives -1, and mid(0) keeps the whole name.
        names << name.mid(name.lastIndexOf(QLatin1Char(':')) + 1);
    }
    return names;
}

QStringList EveryDialog::untried(const QStringList& in_source, const QStringList& tried)
{
    QStringList left;
    for (const QString& name : in_source) {
        // A run-time name may be mangled, with each identifier's length before it. PinDialog, nine
        // letters, must then appear as 9PinDialog, which 14ResetPinDialog does not contain, so
        // trying ResetPinDialog does not count as trying PinDialog.
        const bool seen = std::any_of(tried.begin(), tried.end(), [&](const QString& type) {
            return type == name || (type.contains(name) && type.contains(QString::number(name.size()) + name));
        });
        if (!seen) left << name;
    }
    return left;
}

}  // namespace ilvor::testing
