// The Parent PIN gate: lock-out after wrong PINs, a damaged stored hash, and
// setting a new PIN with or without the recovery code.
#include "ui/dialogs/pin_gate.h"

#include "core/base/clock.h"
#include "core/base/places.h"
#include "core/secrets/security.h"
#include "core/storage/settings.h"
#include "support/temp_data_dir.h"
#include "support/ui/answering.h"
#include "support/ui/dialog_parts.h"
#include "support/ui/themed_app.h"
#include "ui/base/theme.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include "support/qt_printers.h"

using namespace ilvor;
using namespace ilvor::pin_gate;

namespace {

const QString PIN = QStringLiteral("2468");
const QString CODE = QStringLiteral("ABCD-EFGH-JKLM");
const QString WRONG = QStringLiteral("That PIN is not right. Try again.");

// Builds the whole sentence, so a comparison checks the wording as well as the number. locked(1)
// ends in "1 second." and locked(30) in "30 seconds.".
QString locked(int seconds)
{
    return QStringLiteral("Too many wrong tries. Wait %1 %2.").arg(seconds).arg(seconds == 1 ? "second" : "seconds");
}

using ilvor::testing::labelled;
using ilvor::testing::part;

QLineEdit* pin_field(const QDialog& gate)
{
    return part<QLineEdit>(gate, QStringLiteral("Pin"));
}

// The gate's one message line.
QLabel* message(const QDialog& gate)
{
    return part<QLabel>(gate, QStringLiteral("Muted"));
}

// Gives a test its own database with a known PIN and recovery code, a fresh lock-out, and a clock
// that moves when the test assigns `now`, so a minute's lock passes without waiting. Dialogs and
// messages the code under test would show go to `answers`, where a test queues replies beforehand
// and reads what was shown afterwards.
class PinGate : public ::testing::Test {
protected:
    // Also called by hand in the middle of a test, so it assigns the lock-out and overwrites both
    // hashes instead of relying on newly built members.
    void SetUp() override
    {
        lockout = PinLockout();
        // The lambda reads `now` through `this` whenever the clock is asked, so a later assignment
        // to `now` takes effect at once. It must not outlive the fixture.
        clock::set_monotonic([this] { return now; });
        settings::set(db, settings::PARENT_PIN_HASH, security::hash_secret(PIN));
        // The code is hashed in its normalised form, because the tests type it in other cases and
        // spacings and expect those to match.
        settings::set(db, settings::PARENT_RECOVERY_HASH, security::hash_secret(security::normalise_recovery_code(CODE)));
    }
    void TearDown() override
    {
        // Drops the lambda that points into this fixture before the fixture is destroyed.
        clock::set_monotonic({});
    }

    // Types `text` into the gate and presses Open; returns the message shown.
    QString open_with(PinDialog& gate, const QString& text)
    {
        // A locked gate keeps what was typed, so a second attempt would otherwise be appended to
        // the first: 13579 tried twice would no longer be 13579.
        pin_field(gate)->clear();
        // Real key events pass through the field's own input limits, which setting the text
        // directly could bypass.
        QTest::keyClicks(pin_field(gate), text);
        QTest::mouseClick(labelled(gate, QStringLiteral("Open")), Qt::LeftButton);
        // Useful after a refusal. For an accepted PIN the callers ignore this text and look at
        // gate.result() instead.
        return message(gate)->text();
    }

    // Fills in a new-PIN dialog and presses OK; returns its result.
    static int fill_and_save(QDialog& dialog, const QString& code, const QString& pin1, const QString& pin2)
    {
        // The field is absent when the dialog was built without a recovery code. findChild then
        // gives null and `code` is ignored.
        if (auto* recovery = dialog.findChild<QLineEdit*>(QStringLiteral("RecoveryCode")))
            QTest::keyClicks(recovery, code);
        QTest::keyClicks(part<QLineEdit>(dialog, QStringLiteral("NewPin")), pin1);
        QTest::keyClicks(part<QLineEdit>(dialog, QStringLiteral("ConfirmPin")), pin2);
        auto* box = part<QDialogButtonBox>(dialog, QString());
        QTest::mouseClick(box->button(QDialogButtonBox::Ok), Qt::LeftButton);
        return dialog.result();
    }

    // The warnings shown; each is titled with the program's name.
    QStringList warnings() const
    {
        // Keeps the order in which the warnings appeared, so comparing with a one-item list also
        // shows that no second warning followed. The title is checked for other kinds of message
        // too.
        QStringList out;
        for (const auto& m : answers.messages) {
            EXPECT_EQ(m.title, places::APP_NAME);
            if (m.kind == interaction::Box::Warning) out << m.text;
        }
        return out;
    }

    // Seconds on the fake clock. Tests work with differences from it, so the starting value itself
    // carries no meaning.
    double now = 1000.0;
    PinLockout lockout;
    ilvor::testing::Answering answers;
    // Must stay above `db`: members are built in this order and destroyed in reverse, so the
    // directory exists before the database is opened in it and outlasts the database object.
    ilvor::testing::TempDataDir data;
    storage::Database db{data.file("ilvor.db")};
};

TEST_F(PinGate, IsSetUpOnlyForANonEmptyStoredHash)
{
    EXPECT_TRUE(is_set_up(db));
    settings::set(db, settings::PARENT_PIN_HASH, QString());
    EXPECT_FALSE(is_set_up(db));
    // Being set up depends on the stored text being non-empty, not on its being readable. A
    // damaged hash therefore keeps the gate in force instead of switching it off.
    settings::set(db, settings::PARENT_PIN_HASH, QStringLiteral("not a hash"));
    EXPECT_TRUE(is_set_up(db));
    storage::Database fresh{data.file("other.db")};
    EXPECT_FALSE(is_set_up(fresh));
}

TEST_F(PinGate, PinFieldHidesAndLimitsInput)
{
    // The field is created without a parent here, so the test has to own and delete it.
    std::unique_ptr<QLineEdit> edit{pin_edit(QStringLiteral("PIN"))};
    EXPECT_EQ(edit->echoMode(), QLineEdit::Password);
    EXPECT_EQ(edit->placeholderText(), QStringLiteral("PIN"));
    // Ten digits are typed and the first eight stay; the 9 and the 0 are dropped.
    QTest::keyClicks(edit.get(), QStringLiteral("1234567890"));
    EXPECT_EQ(edit->text(), QStringLiteral("12345678"));
}

TEST_F(PinGate, RightPinOpensAfterWrongOnesAndResetsTheCount)
{
    PinDialog gate(db, lockout);
    // Four wrong tries are one short of the lock, so the right PIN is still looked at afterwards.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(open_with(gate, QStringLiteral("1111")), WRONG);
    EXPECT_EQ(lockout.failures(), 4);
    open_with(gate, PIN);
    EXPECT_EQ(gate.result(), QDialog::Accepted);
    EXPECT_EQ(lockout.failures(), 0);
}

TEST_F(PinGate, FiveWrongPinsLockTheGateForAMinute)
{
    PinDialog gate(db, lockout);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(open_with(gate, QStringLiteral("0000")), WRONG);
        EXPECT_TRUE(pin_field(gate)->text().isEmpty());
    }
    // The fifth wrong try is answered with the lock message itself, not with the ordinary refusal
    // followed by a lock on the next press.
    EXPECT_EQ(open_with(gate, QStringLiteral("0000")), locked(60));
    EXPECT_TRUE(pin_field(gate)->text().isEmpty());
    const double start = now;

    // The right PIN is not even looked at while locked, and stays in the field.
    now = start + 30.4;
    // The time left is rounded up: 60 - 30.4 = 29.6 shows as 30. Further down, 60 - 59.5 = 0.5
    // shows as 1, so a gate that is still locked does not announce zero seconds.
    EXPECT_EQ(open_with(gate, PIN), locked(30));
    EXPECT_EQ(pin_field(gate)->text(), PIN);
    now = start + 59.5;
    // Presses Open without retyping, so this tries the right PIN left in the field by the attempt
    // before.
    QTest::mouseClick(labelled(gate, QStringLiteral("Open")), Qt::LeftButton);
    EXPECT_EQ(message(gate)->text(), locked(1));
    EXPECT_NE(gate.result(), QDialog::Accepted);
    // The count is already back at zero while the lock runs, and presses made during the lock add
    // nothing to it. A zero count therefore doesn't mean the gate is open.
    EXPECT_EQ(lockout.failures(), 0);

    // Once the minute is over the count starts from zero again.
    now = start + 60.0;
    // Exactly 60.0 seconds after the lock began counts as over; the boundary belongs to the
    // unlocked side.
    EXPECT_EQ(open_with(gate, QStringLiteral("0000")), WRONG);
    EXPECT_EQ(lockout.failures(), 1);
    open_with(gate, PIN);
    EXPECT_EQ(gate.result(), QDialog::Accepted);
}

TEST_F(PinGate, WrongPinsCountAcrossDialogs)
{
    {
        // The count lives in the shared `lockout`, not in the dialog, so cancelling and reopening
        // gains no extra tries. Three wrong PINs here and one in the second dialog make four, and
        // the next one locks.
        PinDialog first(db, lockout);
        for (int i = 0; i < 3; ++i) open_with(first, QStringLiteral("9999"));
        QTest::mouseClick(labelled(first, QStringLiteral("Cancel")), Qt::LeftButton);
        EXPECT_EQ(first.result(), QDialog::Rejected);
    }
    PinDialog second(db, lockout);
    EXPECT_EQ(open_with(second, QStringLiteral("9999")), WRONG);
    EXPECT_EQ(open_with(second, QStringLiteral("9999")), locked(60));
}

TEST_F(PinGate, EnterInThePinFieldChecksOnceAndPressesNoButton)
{
    PinDialog gate(db, lockout);
    gate.show();
    pin_field(gate)->setFocus();
    QTest::keyClicks(pin_field(gate), QStringLiteral("1357"));
    // In a QDialog, Return in a line edit can also press a default button, so a single key could
    // check the PIN and then set off something else. The count of one rules out a double check.
    QTest::keyClick(pin_field(gate), Qt::Key_Return);
    EXPECT_EQ(message(gate)->text(), WRONG);
    EXPECT_EQ(lockout.failures(), 1);
    // No dialog was opened, so "Forgot PIN?" was not pressed; the gate still being visible shows
    // the same for Cancel.
    EXPECT_TRUE(answers.dialogs.empty());
    EXPECT_TRUE(gate.isVisible());

    QTest::keyClicks(pin_field(gate), PIN);
    // Qt reports the keypad's Enter as a key separate from Return, so both are tried.
    QTest::keyClick(pin_field(gate), Qt::Key_Enter);
    EXPECT_EQ(gate.result(), QDialog::Accepted);
}

// Mended: after a wrong PIN the keyboard stayed on Open, where the digits
// typed next went nowhere and the next Return counted the empty box as
// another wrong try. Pressed by keys, Open gives the keyboard back to the
// box, and an empty box is never a try.
TEST_F(PinGate, AfterOpenTheKeyboardIsBackInTheBoxAndAnEmptyBoxIsNoTry)
{
    PinDialog gate(db, lockout);
    gate.show();
    // hasFocus() and focusWidget() depend on the window being active; showing it may not be enough
    // in a test run.
    QApplication::setActiveWindow(&gate);
    QPushButton* open = labelled(gate, QStringLiteral("Open"));
    // Space and Return reach a button by different routes in Qt, so both are checked for giving
    // the focus back.
    for (const Qt::Key key : {Qt::Key_Space, Qt::Key_Return}) {
        QTest::keyClicks(pin_field(gate), QStringLiteral("1111"));
        // The focus has to be on Open first, or finding it in the box afterwards would prove
        // nothing.
        open->setFocus(Qt::TabFocusReason);
        QTest::keyClick(open, key);
        EXPECT_EQ(message(gate)->text(), WRONG);
        EXPECT_TRUE(pin_field(gate)->text().isEmpty());
        EXPECT_TRUE(pin_field(gate)->hasFocus()) << (key == Qt::Key_Space ? "Space" : "Return");
    }
    EXPECT_EQ(lockout.failures(), 2);

    // Nothing typed: said, not counted, however often; from the box or from Open.
    for (int i = 0; i < 2 * PinLockout::MAX_TRIES; ++i) {
        QTest::keyClick(pin_field(gate), Qt::Key_Return);
        open->setFocus(Qt::TabFocusReason);
        QTest::keyClick(open, Qt::Key_Space);
    }
    EXPECT_EQ(message(gate)->text(), QStringLiteral("Please type your Parent PIN."));
    EXPECT_EQ(lockout.failures(), 2);
    EXPECT_EQ(lockout.seconds_left(), 0);
    EXPECT_TRUE(pin_field(gate)->hasFocus());

    // The digits typed next are in the box.
    QTest::keyClicks(QApplication::focusWidget(), PIN);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(gate.result(), QDialog::Accepted);
}

// Mended: the gate said "Enter it above" with the keyboard left on "Forgot
// PIN?", so the digits typed next went nowhere.
TEST_F(PinGate, AfterANewPinIsSetTheDigitsTypedNextAreInTheBox)
{
    PinDialog gate(db, lockout);
    gate.show();
    QApplication::setActiveWindow(&gate);
    QPushButton* forgot = labelled(gate, QStringLiteral("Forgot PIN?"));
    forgot->setFocus(Qt::TabFocusReason);
    // Queued before the key press, because the reset dialog is opened and answered within that
    // press.
    answers.next_dialog([](QDialog& dialog) { return fill_and_save(dialog, CODE, QStringLiteral("8642"), QStringLiteral("8642")); });
    QTest::keyClick(forgot, Qt::Key_Space);
    // Stops the test here if the reset failed, since the focus and the new PIN mean nothing
    // without it.
    ASSERT_EQ(message(gate)->text(), QStringLiteral("Your new PIN is set. Enter it above."));
    EXPECT_TRUE(pin_field(gate)->hasFocus()) << "on " << ilvor::testing::shown_name(QApplication::focusWidget()).toStdString();
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("8642"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(gate.result(), QDialog::Accepted);
}

TEST_F(PinGate, ADamagedStoredHashIsAWrongPin)
{
    // Salt and key have the lengths used in the damaged samples below, so that a sample is wrong
    // in one chosen respect and not also in its length.
    const QString salt = QString(32, QLatin1Char('a'));
    const QString key = QString(64, QLatin1Char('b'));
    // The second sample has 63 letters plus one non-ASCII character: 64 characters, but more than
    // 64 bytes in UTF-8. The third has no separators at all.
    const QStringList damaged = {
        QStringLiteral("scrypt$") + QString(32, QLatin1Char('z')) + QStringLiteral("$") + key,  // salt not hex
        QStringLiteral("scrypt$") + salt + QStringLiteral("$") + QString(63, QLatin1Char('b')) + QChar(0xE9),
        QStringLiteral("plain text"),
    };
    for (const QString& stored : damaged) {
        SCOPED_TRACE(stored.toStdString());
        // Starts again with a fresh lock-out, or the count would read 2 and 3 for the later
        // samples instead of 1.
        TearDown();
        SetUp();
        settings::set(db, settings::PARENT_PIN_HASH, stored);
        PinDialog gate(db, lockout);
        EXPECT_EQ(open_with(gate, PIN), WRONG);
        EXPECT_NE(gate.result(), QDialog::Accepted);
        EXPECT_EQ(lockout.failures(), 1);
        // A damaged hash is handled as an ordinary wrong PIN, without an error being reported.
        EXPECT_TRUE(answers.errors.empty());
    }
}

TEST_F(PinGate, ForgottenPinIsReplacedWithTheRecoveryCode)
{
    // Kept for comparison after the reset: using the recovery code must not use it up or replace
    // it.
    const auto recovery_hash = settings::get(db, settings::PARENT_RECOVERY_HASH);
    // Locked first: the recovery path still works, but the lock-out stays.
    PinDialog gate(db, lockout);
    for (int i = 0; i < 5; ++i) open_with(gate, QStringLiteral("0000"));
    ASSERT_EQ(message(gate)->text(), locked(60));

    answers.next_dialog([](QDialog& dialog) {
        // Lower case and a space in place of a dash must still match the stored code.
        return fill_and_save(dialog, QStringLiteral("abcd efgh-jklm"), QStringLiteral("13579"),
                             QStringLiteral("13579"));
    });
    QTest::mouseClick(labelled(gate, QStringLiteral("Forgot PIN?")), Qt::LeftButton);
    EXPECT_EQ(message(gate)->text(), QStringLiteral("Your new PIN is set. Enter it above."));
    EXPECT_TRUE(warnings().isEmpty());
    EXPECT_TRUE(security::verify_secret(QStringLiteral("13579"), settings::get(db, settings::PARENT_PIN_HASH)));
    EXPECT_EQ(settings::get(db, settings::PARENT_RECOVERY_HASH), recovery_hash);
    // Half a second into the lock leaves 59.5, shown as 60. The new PIN is correct, yet it is
    // refused because the reset doesn't lift the lock.
    now += 0.5;
    EXPECT_EQ(open_with(gate, QStringLiteral("13579")), locked(60));

    // Brings the total to 60.0 seconds since the lock, the first moment at which the new PIN is
    // looked at.
    now += 59.5;
    open_with(gate, QStringLiteral("13579"));
    EXPECT_EQ(gate.result(), QDialog::Accepted);

    // The same code serves again later, typed without dashes.
    PinDialog again(db, lockout);
    answers.next_dialog([](QDialog& dialog) {
        return fill_and_save(dialog, QStringLiteral("abcdefghjklm"), QStringLiteral("8642"), QStringLiteral("8642"));
    });
    QTest::mouseClick(labelled(again, QStringLiteral("Forgot PIN?")), Qt::LeftButton);
    EXPECT_TRUE(security::verify_secret(QStringLiteral("8642"), settings::get(db, settings::PARENT_PIN_HASH)));

    // A cancelled reset changes nothing (no answer queued: rejected).
    PinDialog cancelled(db, lockout);
    QTest::mouseClick(labelled(cancelled, QStringLiteral("Forgot PIN?")), Qt::LeftButton);
    EXPECT_TRUE(message(cancelled)->text().isEmpty());
}

TEST_F(PinGate, RefusalsShowInTheDangerColourAsOnTheChildsPad)
{
    // Declared before the gate so that the theme is in place when the gate is built and is removed
    // after the gate is gone.
    const ilvor::testing::ThemedApp themed;
    PinDialog gate(db, lockout);
    const auto colour = [&] {
        QLabel* line = message(gate);
        // The gate isn't shown in this test, and Qt may put off applying a style sheet until then.
        // Without this call the palette could still hold unstyled colours.
        line->ensurePolished();
        return line->palette().color(line->foregroundRole());
    };
    EXPECT_EQ(open_with(gate, QStringLiteral("0000")), WRONG);
    EXPECT_EQ(colour(), QColor(theme::DANGER));
    // With the wrong try above this makes five, which locks the gate.
    for (int i = 0; i < 4; ++i) open_with(gate, QStringLiteral("0000"));
    ASSERT_EQ(message(gate)->text(), locked(60));
    EXPECT_EQ(colour(), QColor(theme::DANGER));

    // Good news keeps the quiet look.
    answers.next_dialog([](QDialog& dialog) { return fill_and_save(dialog, CODE, PIN, PIN); });
    QTest::mouseClick(labelled(gate, QStringLiteral("Forgot PIN?")), Qt::LeftButton);
    ASSERT_EQ(message(gate)->text(), QStringLiteral("Your new PIN is set. Enter it above."));
    // The same label was red a moment ago, so the gate has to undo the refusal's look when it
    // shows a success, even while the lock still runs.
    EXPECT_EQ(colour(), QColor(theme::MUTED));
}

TEST_F(PinGate, NewPinLabelsSitLevelWithTheirFieldsAndOkIsTheMainAction)
{
    const ilvor::testing::ThemedApp themed;
    ResetPinDialog dialog(db, nullptr, true);
    // The three fields are the recovery code, the new PIN and its confirmation.
    EXPECT_EQ(ilvor::testing::labels_level_with_fields(dialog), 3);
    auto* ok = dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
    const QImage look = ok->grab().toImage();
    // Samples near the left edge at half height, where the button's fill shows clear of its
    // centred caption.
    EXPECT_EQ(QColor(look.pixel(6, look.height() / 2)), QColor(theme::PRIMARY));  // filled, as the main action
}

// A window that can be resized gets the window manager's resize handle drawn
// as a strip along its bottom edge; these small forms keep their own size,
// and grow with a message rather than cut it off.
TEST_F(PinGate, PinFormsKeepTheirOwnSizeAndShowTheirMessagesWhole)
{
    const ilvor::testing::ThemedApp themed;
    struct Case {
        const char* name;
        // A factory, so that a dialog is built, shown and destroyed within its own round of the
        // loop.
        std::function<std::unique_ptr<QDialog>()> make;
    };
    const Case cases[] = {
        {"gate", [&] { return std::make_unique<PinDialog>(db, lockout); }},
        {"forgotten PIN", [&] { return std::make_unique<ResetPinDialog>(db, nullptr, true); }},
        {"change PIN", [&] { return std::make_unique<ResetPinDialog>(db, nullptr, false); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::unique_ptr<QDialog> dialog = c.make();
        dialog->show();
        QCoreApplication::processEvents();
        // Equal minimum and maximum sizes are what make a window fixed in size.
        EXPECT_EQ(dialog->minimumSize(), dialog->maximumSize());
        EXPECT_EQ(dialog->size(), dialog->minimumSize());
        for (auto* field : dialog->findChildren<QLineEdit*>())
            EXPECT_GE(field->height(), field->sizeHint().height()) << field->objectName().toStdString();
    }

    // The lock-out's message is shown whole.
    PinDialog gate(db, lockout);
    gate.show();
    for (int i = 0; i < PinLockout::MAX_TRIES; ++i) open_with(gate, QStringLiteral("0000"));
    ASSERT_EQ(message(gate)->text(), locked(60));
    // Lets pending layout work finish, so the sizes measured next already allow for the longer
    // message.
    QCoreApplication::processEvents();
    QLabel* shown = message(gate);
    // heightForWidth gives the height the wrapped text needs at the label's present width;
    // anything less would cut off a line.
    EXPECT_GE(shown->height(), shown->heightForWidth(shown->width()));
    EXPECT_EQ(gate.size(), gate.minimumSize());
}

TEST_F(PinGate, NewPinIsRefusedWithTheFirstFailingRule)
{
    struct Case {
        const char* name;
        // An empty QString differs from nullopt: it overwrites the stored hash with an empty one,
        // whereas nullopt leaves the fixture's hash alone.
        std::optional<QString> stored_recovery;  // nullopt: as set up
        QString code, pin1, pin2, warning;
    };
    const QString bad_code = QStringLiteral("That recovery code is not right.");
    const QString bad_pin = QStringLiteral("The PIN must be 4 to 8 digits.");
    // The first row breaks several rules at once: the code ends in N instead of M, the PINs are
    // too short, and they differ. The warning about the code shows that the code is checked first.
    const Case cases[] = {
        {"wrong code before bad PINs", std::nullopt, QStringLiteral("ABCD-EFGH-JKLN"), QStringLiteral("1"),
         QStringLiteral("2"), bad_code},
        {"no stored recovery hash", QString(), CODE, QStringLiteral("1234"), QStringLiteral("1234"), bad_code},
        {"damaged recovery hash", QStringLiteral("scrypt$xyz$") + QString(64, QLatin1Char('0')), CODE,
         QStringLiteral("1234"), QStringLiteral("1234"), bad_code},
        {"letter in PIN", std::nullopt, CODE, QStringLiteral("12a4"), QStringLiteral("12a4"), bad_pin},
        {"three digits", std::nullopt, CODE, QStringLiteral("123"), QStringLiteral("123"), bad_pin},
        {"PINs differ", std::nullopt, CODE, QStringLiteral("1234"), QStringLiteral("1235"),
         QStringLiteral("The two PINs don't match.")},
        {"second PIN not typed", std::nullopt, CODE, QStringLiteral("1234"), QString(), CONFIRM_PIN},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.stored_recovery) settings::set(db, settings::PARENT_RECOVERY_HASH, *c.stored_recovery);
        const auto before = settings::get(db, settings::PARENT_PIN_HASH);
        // `answers` gathers messages for the whole test, so the previous row's warning has to go
        // before warnings() is compared.
        answers.messages.clear();
        ResetPinDialog dialog(db, nullptr, true);
        EXPECT_NE(fill_and_save(dialog, c.code, c.pin1, c.pin2), QDialog::Accepted);
        EXPECT_EQ(warnings(), QStringList{c.warning});
        EXPECT_EQ(part<QLineEdit>(dialog, QStringLiteral("NewPin"))->text(), c.pin1);  // fields kept as typed
        EXPECT_EQ(settings::get(db, settings::PARENT_PIN_HASH), before);
        // The rows share one database, so a row that replaced the recovery hash must put the right
        // one back for those after it.
        settings::set(db, settings::PARENT_RECOVERY_HASH, security::hash_secret(security::normalise_recovery_code(CODE)));
    }
}

TEST_F(PinGate, ChangePinWithoutRecoveryCode)
{
    ResetPinDialog dialog(db, nullptr, false);
    EXPECT_EQ(dialog.findChild<QLineEdit*>(QStringLiteral("RecoveryCode")), nullptr);
    // Two fields in all, so the current PIN isn't asked for in this form either.
    EXPECT_EQ(dialog.findChildren<QLineEdit*>().size(), 2);
    // Eight digits, the longest PIN allowed.
    EXPECT_EQ(fill_and_save(dialog, {}, QStringLiteral("11223344"), QStringLiteral("11223344")), QDialog::Accepted);
    EXPECT_TRUE(security::verify_secret(QStringLiteral("11223344"), settings::get(db, settings::PARENT_PIN_HASH)));
    EXPECT_TRUE(warnings().isEmpty());
}

TEST_F(PinGate, EnterInANewPinFieldSaves)
{
    ResetPinDialog dialog(db, nullptr, true);
    dialog.show();
    auto* recovery = part<QLineEdit>(dialog, QStringLiteral("RecoveryCode"));
    auto* pin2 = part<QLineEdit>(dialog, QStringLiteral("ConfirmPin"));
    QTest::keyClicks(recovery, QStringLiteral("WRONG-CODE-0000"));
    QTest::keyClicks(part<QLineEdit>(dialog, QStringLiteral("NewPin")), QStringLiteral("5566"));
    QTest::keyClicks(pin2, QStringLiteral("5566"));
    pin2->setFocus();
    // Return in the last field takes the same path as OK, including the check of the code, and a
    // refusal leaves the form open.
    QTest::keyClick(pin2, Qt::Key_Return);
    EXPECT_EQ(warnings(), QStringList{QStringLiteral("That recovery code is not right.")});
    EXPECT_TRUE(dialog.isVisible());

    // Corrects the code alone. The save then succeeds with the 5566 typed earlier, which shows
    // that a refusal keeps the PIN fields, and that Return works from this field too.
    recovery->setText(CODE);
    recovery->setFocus();
    QTest::keyClick(recovery, Qt::Key_Return);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_TRUE(security::verify_secret(QStringLiteral("5566"), settings::get(db, settings::PARENT_PIN_HASH)));
}

}  // namespace

namespace {

TEST_F(PinGate, ADatabaseFailureOnSaveLeavesTheDialogOpen)
{
    // Built without the recovery code, so no code has to be checked before the save is tried.
    ResetPinDialog dialog(db, nullptr, false);
    QTest::keyClicks(part<QLineEdit>(dialog, QStringLiteral("NewPin")), QStringLiteral("1234"));
    QTest::keyClicks(part<QLineEdit>(dialog, QStringLiteral("ConfirmPin")), QStringLiteral("1234"));
    // Closed after the form is built and filled in, so that the failure falls on the save. It must
    // be reported once and must not pass for a saved PIN.
    db.close();
    QTest::mouseClick(dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok), Qt::LeftButton);
    EXPECT_EQ(answers.errors.size(), 1u);
    EXPECT_NE(dialog.result(), QDialog::Accepted);
}

}  // namespace
