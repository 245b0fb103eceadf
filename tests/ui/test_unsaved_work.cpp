// Typing is never lost to a key that steps back: every dialog that takes
// typed work or choices, closed by Escape, by its Cancel or Close button (pressed from
// the keyboard) or by the window's close button, asks first; each answer of
// the question, pressed with Return or Space (or Escape), leaves what it says
// stored or kept.
#include "core/secrets/passcode.h"
#include "core/secrets/security.h"
#include "core/storage/settings.h"
#include "support/ui/answering.h"
#include "support/ui/dialog_parts.h"
#include "support/ui/keyboard_back.h"
#include "support/ui/parent_support.h"
#include "support/ui/results_family.h"
#include "ui/base/interaction.h"
#include "ui/parent/child_dialog.h"
#include "ui/parent/marking_dialog.h"
#include "ui/dialogs/pin_gate.h"
#include "ui/pages/make_test_dialog.h"
#include "ui/parent/question_bank_dialog.h"
#include "ui/parent/setup_wizard.h"
#include "ui/dialogs/passcode_ui.h"

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <tuple>

using namespace ilvor;
using ilvor::testing::mark_box;
using ilvor::testing::part;

namespace {

// PIN is what the database holds when a dialog opens, and NEW_PIN is what gets typed into it. They
// must differ: were they equal, checking the stored hash against NEW_PIN would pass before
// anything was saved.
const QString PIN = QStringLiteral("2468");
const QString NEW_PIN = QStringLiteral("1357");
const QString CODE = QStringLiteral("ABCD-EFGH-JKLM");

// The dialog's button that steps back: Cancel, or the marks dialog's Close.
QPushButton* step_back_button(QDialog& dialog)
{
    // The standard Cancel button is looked up by its role, so its wording does not matter. The
    // fallback below compares the exact text "Close", and a dialog with neither button gives
    // nullptr, which the caller has to check.
    for (auto* box : dialog.findChildren<QDialogButtonBox*>())
        if (QPushButton* cancel = box->button(QDialogButtonBox::Cancel)) return cancel;
    for (auto* button : dialog.findChildren<QPushButton*>())
        if (button->text() == QStringLiteral("Close")) return button;
    return nullptr;
}

void type_into(QWidget* field, const QString& text)
{
    // The focus matters beyond the typing: the field filled last keeps it, so Escape is later sent
    // there and the keyboard is expected back there.
    field->setFocus(Qt::TabFocusReason);
    // Selecting everything first makes the keys replace what the field holds. Without it, typing 2
    // into a count that already shows a number would add a digit to it.
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(field, text);
}

// Chooses the entry after the current one of `list` by keys.
void choose_next(QComboBox* list)
{
    // Down moves on by one entry, so a list standing at index 0 reaches 1, which is the index the
    // "only chosen" case looks for afterwards.
    list->setFocus(Qt::TabFocusReason);
    QTest::keyClick(list, Qt::Key_Down);
}

// GoogleTest builds a new fixture for each test, so tests share no data. Within one test, though,
// all dialogs work on the same database and the same child, so what one round saves is still there
// in the next unless the case's open function resets it.
class UnsavedWork : public ::testing::Test {
protected:
    UnsavedWork()
    {
        // The constructor body runs after all members are built, so the family's database is open
        // and already holds Ann.
        paper = family.add_paper(ilvor::testing::written_paper());
        settings::set(*family.db, settings::PARENT_PIN_HASH, security::hash_secret(PIN));
        // The hash is made from the normalised code, while the "forgotten PIN" case types CODE
        // with its hyphens. Its save succeeds only if the dialog brings the typed text to the same
        // form.
        settings::set(*family.db, settings::PARENT_RECOVERY_HASH,
                      security::hash_secret(security::normalise_recovery_code(CODE)));
    }

    // Gives the window beneath the keyboard, on the button that opens the dialog.
    void keyboard_on_opener()
    {
        // This has to come before the dialog opens, since the end of a round checks that the
        // keyboard has returned to this very button.
        EXPECT_TRUE(ilvor::testing::give_keyboard(beneath));
        opener->setFocus(Qt::TabFocusReason);
    }

    // One row of the table the first test walks through. The kept function is asked while the
    // dialog is still showing, the stored function only after its run has ended. Both take a plain
    // QDialog, so a case that needs more of its dialog casts it to the type its own open function
    // made.
    struct DialogCase {
        const char* name;
        // Opens the dialog afresh, on what is stored now.
        std::function<std::unique_ptr<QDialog>()> open;
        // Types the work into the shown dialog.
        std::function<void(QDialog&)> type;
        // Whether the work was stored (or handed to the caller: an accepted dialog).
        std::function<bool(QDialog&)> stored;
        // Whether the dialog still shows the work as typed.
        std::function<bool(QDialog&)> kept;
        // Whether it has a Cancel or Close button (the set-up wizard has Back and Next).
        bool steps_back_by_button = true;
    };

    // The rows are built once, but each open function runs many times: 22 for most dialogs (3
    // closings by 7 answers, and once with nothing typed) and 15 for the wizard. A new row's open
    // function must therefore leave its stored function answering false, whatever an earlier round
    // saved.
    std::vector<DialogCase> dialogs()
    {
        // As db is itself a reference, the closures that capture it refer to the fixture's
        // database and stay valid after this function returns. A local object in its place would
        // leave them dangling.
        storage::Database& db = *family.db;
        auto new_pin_set = [&db](QDialog&) {
            return security::verify_secret(NEW_PIN, settings::get(db, settings::PARENT_PIN_HASH));
        };
        auto type_new_pin = [](QDialog& d) {
            type_into(part<QLineEdit>(d, QStringLiteral("NewPin")), NEW_PIN);
            type_into(part<QLineEdit>(d, QStringLiteral("ConfirmPin")), NEW_PIN);
        };
        auto new_pin_kept = [](QDialog& d) { return part<QLineEdit>(d, QStringLiteral("NewPin"))->text() == NEW_PIN; };
        // The result can still be read after the dialog is hidden, and it is Rejected until
        // something accepts the dialog.
        auto accepted = [](QDialog& d) { return d.result() == QDialog::Accepted; };
        return {
            {"marks",
             [this] {
                 // Each opening takes a new attempt and remembers its id for the stored function.
                 // With one shared attempt, the 2 marks saved in one round would make a later
                 // "Don't save" look like a save.
                 attempt = family.take(ann.id, paper, ilvor::testing::written_answers());
                 return std::make_unique<parent::AttemptDetailDialog>(*family.db, *family.db->get_attempt(attempt), ann,
                                                                opener);
             },
             [](QDialog& d) { type_into(mark_box(d, 3), QStringLiteral("2")); },
             [this](QDialog&) { return family.db->get_responses(attempt).at(QStringLiteral("q3")).score == 2.0; },
             [](QDialog& d) { return mark_box(d, 3)->value() == 2.0; }},
            {"add a child", [this] { return std::make_unique<parent::ChildDialog>(opener); },
             [](QDialog& d) { type_into(part<QLineEdit>(d, QStringLiteral("ChildName")), QStringLiteral("Bea")); },
             accepted, [](QDialog& d) { return part<QLineEdit>(d, QStringLiteral("ChildName"))->text() == "Bea"; }},
            {"edit a child", [this] { return std::make_unique<parent::ChildDialog>(opener, &ann); },
             [](QDialog& d) { type_into(part<QLineEdit>(d, QStringLiteral("School")), QStringLiteral("Hill")); },
             accepted, [](QDialog& d) { return part<QLineEdit>(d, QStringLiteral("School"))->text() == "Hill"; }},
            {"secret code",
             [this, &db] {
                 // Removes the 4321 an earlier round may have saved, which would otherwise count
                 // as stored here.
                 passcode::clear(db, ann.id);
                 return std::make_unique<passcode_ui::SetPasscodeDialog>(opener, db, ann);
             },
             [](QDialog& d) {
                 ilvor::testing::labelled<QRadioButton>(d, QStringLiteral("4 secret numbers"))->click();
                 type_into(part<QLineEdit>(d, QStringLiteral("Code")), QStringLiteral("4321"));
                 type_into(part<QLineEdit>(d, QStringLiteral("CodeAgain")), QStringLiteral("4321"));
             },
             [this, &db](QDialog&) { return passcode::kind(db, ann.id) && passcode::check(db, ann.id, QStringLiteral("4321")); },
             [](QDialog& d) { return part<QLineEdit>(d, QStringLiteral("CodeAgain"))->text() == "4321"; }},
            {"change the PIN",
             [this, &db] {
                 // Puts the old PIN back, because a NEW_PIN saved in an earlier round would
                 // satisfy new_pin_set before anything is typed.
                 settings::set(db, settings::PARENT_PIN_HASH, security::hash_secret(PIN));
                 return std::make_unique<pin_gate::ResetPinDialog>(db, opener, false);
             },
             type_new_pin, new_pin_set, new_pin_kept},
            {"forgotten PIN",
             [this, &db] {
                 settings::set(db, settings::PARENT_PIN_HASH, security::hash_secret(PIN));
                 return std::make_unique<pin_gate::ResetPinDialog>(db, opener, true);
             },
             [type_new_pin](QDialog& d) {
                 type_into(part<QLineEdit>(d, QStringLiteral("RecoveryCode")), CODE);
                 type_new_pin(d);
             },
             new_pin_set, new_pin_kept},
            {"test from the question bank", [this, &db] { return std::make_unique<parent::MakeTestForChildren>(opener, db); },
             [](QDialog& d) { type_into(part<QLineEdit>(d, QStringLiteral("TestTitle")), QStringLiteral("Quiz")); },
             [](QDialog& d) { return static_cast<parent::MakeTestForChildren&>(d).made().has_value(); },
             [](QDialog& d) { return part<QLineEdit>(d, QStringLiteral("TestTitle"))->text() == "Quiz"; }},
            // Mended: choices without a title typed were lost without a question.
            {"test from the question bank, only chosen",
             [this, &db] { return std::make_unique<parent::MakeTestForChildren>(opener, db); },
             [](QDialog& d) { choose_next(part<QComboBox>(d, QStringLiteral("ForChild"))); },
             [](QDialog& d) { return static_cast<parent::MakeTestForChildren&>(d).made().has_value(); },
             [](QDialog& d) { return part<QComboBox>(d, QStringLiteral("ForChild"))->currentIndex() == 1; }},
            {"child's own test", [this, &db] { return std::make_unique<pages::MakeTestDialog>(opener, db, ann); },
             [](QDialog& d) { type_into(part<QSpinBox>(d, QStringLiteral("QuestionCount")), QStringLiteral("2")); },
             [](QDialog& d) { return static_cast<pages::MakeTestDialog&>(d).made().has_value(); },
             [](QDialog& d) { return part<QSpinBox>(d, QStringLiteral("QuestionCount"))->value() == 2; }},
            // Mended: "No secret code" chosen for a child who has one was lost without a question.
            {"secret code taken away",
             [this, &db] {
                 // The start is the reverse of the "secret code" case: here stored means that Ann
                 // has no code, so she must have one each time the dialog opens.
                 passcode::set_passcode(db, ann.id, QStringLiteral("number"), QStringLiteral("1234"));
                 return std::make_unique<passcode_ui::SetPasscodeDialog>(opener, db, ann);
             },
             [](QDialog& d) { ilvor::testing::labelled<QRadioButton>(d, QStringLiteral("No secret code"))->click(); },
             [this, &db](QDialog&) { return !passcode::kind(db, ann.id).has_value(); },
             [](QDialog& d) { return ilvor::testing::labelled<QRadioButton>(d, QStringLiteral("No secret code"))->isChecked(); }},
            // Mended: the set-up wizard closed with its PIN and child typed, and a new
            // recovery code at its next start, without a question.
            {"set-up wizard",
             [this, &db] {
                 settings::set(db, settings::PARENT_PIN_HASH, security::hash_secret(PIN));
                 return std::make_unique<parent::SetupWizard>(db, opener);
             },
             [](QDialog& d) {
                 // Walks the pages in order, filling each before its Next: the PIN twice, the tick
                 // for the recovery code, then the child's name. The walk ends in the name field,
                 // so closing is tried with the PIN typed on an earlier page. The stored function
                 // looks at that PIN, the kept function at the name.
                 const ilvor::testing::WizardParts wizard{d};
                 wizard.next()->click();
                 type_into(wizard.pin1(), NEW_PIN);
                 type_into(wizard.pin2(), NEW_PIN);
                 wizard.next()->click();
                 wizard.wrote_it()->click();
                 wizard.next()->click();
                 type_into(wizard.child_name(), QStringLiteral("Bea"));
             },
             new_pin_set,
             [](QDialog& d) { return ilvor::testing::WizardParts{d}.child_name()->text() == "Bea"; }, false},
        };
    }

    // Members are built in the order they are declared, so family must stay above ann, which is
    // added through its database, and below must stay above beneath and opener, which point into
    // it.
    ilvor::testing::ResultsFamily family;
    ilvor::testing::Answering answers;
    paper::LoadedPaper paper;
    storage::Student ann = family.db->add_student(QStringLiteral("Ann"), 3);
    qint64 attempt = 0;
    ilvor::testing::BeneathWindow below;
    QWidget& beneath = below.window;
    QPushButton* opener = below.opener;
};

// Each round queues a handler with next_dialog and then runs the dialog. The handler types, closes
// and answers while the dialog is up; what was stored and where the keyboard went are checked once
// the run is over.
TEST_F(UnsavedWork, EveryWayOfSteppingBackAsksAndEachAnswerDoesWhatItSays)
{
    // Each way of closing, and the control the question was asked from (where
    // the keyboard is back when the dialog stays open).
    const std::tuple<const char*, std::function<void(QDialog&)>, bool> closings[] = {
        {"Escape", [](QDialog& d) { QTest::keyClick(d.focusWidget() ? d.focusWidget() : &d, Qt::Key_Escape); }, false},
        {"Cancel or Close by Space",
         [](QDialog& d) {
             QPushButton* button = step_back_button(d);
             // A failure here leaves only this lambda. The round goes on without a question having
             // been asked, and the check for exactly one message then ends it.
             ASSERT_NE(button, nullptr);
             button->setFocus(Qt::TabFocusReason);
             QTest::keyClick(button, Qt::Key_Space);
         },
         true},
        {"the window's close", [](QDialog& d) { d.close(); }, false},
    };
    // Stored and Dropped both close the dialog and differ only in what is saved; Kept leaves it
    // open with nothing saved.
    enum class Then { Stored, Dropped, Kept };
    const struct Answer {
        const char* name;
        Qt::Key key;
        QMessageBox::StandardButton on;  // NoButton: the button the question opens on
        Then then;
    } answer_keys[] = {
        {"Return on the default (Save)", Qt::Key_Return, QMessageBox::NoButton, Then::Stored},
        {"Space on Save", Qt::Key_Space, QMessageBox::Save, Then::Stored},
        {"Return on Don't save", Qt::Key_Return, QMessageBox::Discard, Then::Dropped},
        {"Space on Don't save", Qt::Key_Space, QMessageBox::Discard, Then::Dropped},
        {"Return on Cancel", Qt::Key_Return, QMessageBox::Cancel, Then::Kept},
        {"Space on Cancel", Qt::Key_Space, QMessageBox::Cancel, Then::Kept},
        {"Escape", Qt::Key_Escape, QMessageBox::NoButton, Then::Kept},
    };
    for (const DialogCase& c : dialogs()) {
        // The handler below copies close and by_button by init-capture, because C++17 does not let
        // a lambda capture structured bindings by name.
        for (const auto& [how, close, by_button] : closings) {
            if (by_button && !c.steps_back_by_button) continue;
            for (const Answer& a : answer_keys) {
                // Names the round in a failure, for example "marks, Escape, Space on Save".
                const std::string where = std::string(c.name) + ", " + how + ", " + a.name;
                keyboard_on_opener();
                const std::unique_ptr<QDialog> dialog = c.open();
                // Run as the program runs it; the answer is the keys pressed in it.
                answers.next_dialog([&, close = close, by_button = by_button](QDialog& shown) {
                    EXPECT_TRUE(ilvor::testing::give_keyboard(shown)) << where;
                    c.type(shown);
                    // Taken before closing, while the focus is still where the typing left it. The
                    // button way moves the focus to the button first, so there the keyboard is
                    // expected back on the button instead.
                    const QPointer<QWidget> asked_from = by_button ? step_back_button(shown) : shown.focusWidget();
                    answers.messages.clear();
                    // The answer must be queued before the closing, since the question is asked
                    // and answered inside close(shown).
                    answers.next_key(a.key, a.on);
                    close(shown);
                    EXPECT_EQ(answers.messages.size(), 1u) << where;
                    // An ASSERT cannot be used in a handler that returns a value, so the early
                    // return stands in for it. Going on without a message would leave last() with
                    // nothing to read.
                    if (answers.messages.size() != 1u) return int(QDialog::Rejected);
                    EXPECT_TRUE(answers.last().text.endsWith(QStringLiteral("before closing?"))) << where;
                    EXPECT_EQ(shown.isVisible(), a.then == Then::Kept) << where;
                    if (a.then == Then::Kept) {
                        EXPECT_TRUE(c.kept(shown)) << where;
                        ilvor::testing::expect_keyboard_back(shown, asked_from, where + ", back in the dialog");
                    }
                    // After Kept the dialog is still open, and hiding it ends the run. Unlike a
                    // close, hiding asks no question, and it leaves the result as it was, so a
                    // kept dialog does not pass for an accepted one.
                    shown.hide();
                    return shown.result();
                });
                interaction::exec(*dialog);
                EXPECT_EQ(c.stored(*dialog), a.then == Then::Stored) << where;
                // Left out for Kept, where the test itself hid the dialog instead of an answer
                // closing it.
                if (a.then != Then::Kept) ilvor::testing::expect_keyboard_back(beneath, opener, where);
            }
        }
        // Nothing typed: Escape closes at once, and nothing is stored.
        keyboard_on_opener();
        const std::unique_ptr<QDialog> dialog = c.open();
        answers.next_dialog([&](QDialog& shown) {
            EXPECT_TRUE(ilvor::testing::give_keyboard(shown)) << c.name;
            answers.messages.clear();
            QTest::keyClick(shown.focusWidget() ? shown.focusWidget() : &shown, Qt::Key_Escape);
            EXPECT_TRUE(answers.messages.empty()) << c.name;
            EXPECT_FALSE(shown.isVisible()) << c.name;
            shown.hide();
            return shown.result();
        });
        interaction::exec(*dialog);
        // Also guards the open functions: a true here can mean that work saved in an earlier round
        // was not reset.
        EXPECT_FALSE(c.stored(*dialog)) << c.name;
        ilvor::testing::expect_keyboard_back(beneath, opener, std::string(c.name) + ", nothing typed, Escape");
    }
    // The streamed text is evaluated only when the check fails, so front() is never called on an
    // empty list.
    EXPECT_TRUE(answers.errors.empty()) << answers.errors.front().toStdString();
}

// A save asked for on closing that is refused (a name left out, two codes
// that differ) keeps the dialog open with the typing, after saying why.
TEST_F(UnsavedWork, ARefusedSaveOnClosingKeepsTheDialogOpen)
{
    // Shown without a run of its own, so the test presses the keys directly and queues no handler
    // for the dialog.
    pin_gate::ResetPinDialog dialog(*family.db, nullptr, false);
    dialog.show();
    type_into(part<QLineEdit>(dialog, QStringLiteral("NewPin")), NEW_PIN);
    type_into(part<QLineEdit>(dialog, QStringLiteral("ConfirmPin")), QStringLiteral("9999"));
    answers.next_button(QMessageBox::Save);
    QTest::keyClick(dialog.focusWidget(), Qt::Key_Escape);
    EXPECT_TRUE(dialog.isVisible());
    // The question came first and was answered with Save; the last message is the refusal that
    // followed, as 1357 and 9999 differ.
    EXPECT_EQ(answers.last().text, QStringLiteral("The two PINs don't match."));
    // The old PIN still verifies, so the refused save did not write the first of the two typed
    // PINs.
    EXPECT_TRUE(security::verify_secret(PIN, settings::get(*family.db, settings::PARENT_PIN_HASH)));
    EXPECT_EQ(part<QLineEdit>(dialog, QStringLiteral("NewPin"))->text(), NEW_PIN);
}

}  // namespace
