// The first-run set-up wizard: its checks, moving between pages, and what
// Finish stores (and what a closed wizard does not).
#include "ui/parent/setup_wizard.h"

#include "core/base/clock.h"
#include "core/base/places.h"
#include "core/secrets/security.h"
#include "core/storage/settings.h"
#include "support/ui/wait_until.h"
#include "support/time_zone.h"
#include "support/ui/parent_support.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QTest>
#include "support/qt_printers.h"

using namespace ilvor;
using namespace ilvor::parent;

namespace {

// Drives the set-up wizard by its own buttons, fields and keys, then reads the database to see
// what was stored. The fixture gives each test a new database, a recorder that answers message
// boxes, and a wizard on its welcome page. A page is left forwards only once its check passes, so
// a test has to satisfy the pages in order to reach a later one. The values here are compared with
// the index of the page stack, so their order must stay that of the pages.
enum { WELCOME, PIN_PAGE, RECOVERY_PAGE, CHILD_PAGE };

class Wizard : public ::testing::Test {
protected:
    // The same button finishes the wizard on the last page, which is why finish_with() ends with
    // this call too.
    void next() { QTest::mouseClick(parts.next(), Qt::LeftButton); }
    void back() { QTest::mouseClick(parts.back(), Qt::LeftButton); }
    int page() const { return parts.stack()->currentIndex(); }
    void pins(const QString& first, const QString& second)
    {
        parts.pin1()->setText(first);
        parts.pin2()->setText(second);
    }
    // From the welcome page to the child page, with a good PIN and the box ticked.
    void to_child_page()
    {
        next();
        pins(QStringLiteral("2468"), QStringLiteral("2468"));
        next();
        parts.wrote_it()->setChecked(true);
        next();
        // A failed ASSERT returns from this helper only, and the calling test runs on, so later
        // failures in that test may just follow from this one.
        ASSERT_EQ(page(), CHILD_PAGE);
    }
    void finish_with(const QString& name, int grade)
    {
        parts.child_name()->setText(name);
        // The grade is looked up by the data of the entry, not its position. A grade that is not
        // in the list gives -1, which leaves nothing selected.
        parts.child_grade()->setCurrentIndex(parts.child_grade()->findData(grade));
        next();
    }
    // With no message recorded this gives an empty text, so a comparison fails cleanly instead of
    // reading the last element of an empty list.
    QString last_warning() const { return answers.messages.empty() ? QString() : answers.last().text; }

    // The order of these members matters: the database needs its folder, the wizard needs the
    // database, and parts refers to the wizard. They are destroyed in reverse, so the wizard goes
    // before the database it uses.
    ilvor::testing::TempDataDir data;
    storage::Database db{data.file(QStringLiteral("ilvor.db"))};
    ilvor::testing::Answering answers;
    SetupWizard wizard{db};
    const ilvor::testing::WizardParts parts{wizard};
};

TEST_F(Wizard, PinPageRefusesBadPinsWithTheRightWarning)
{
    const QString digits = QStringLiteral("The PIN must be 4 to 8 digits (numbers only).");
    const QString differ = QStringLiteral("The two PINs don't match. Please type them again.");
    const struct {
        const char* first;
        const char* second;
        // A reference, so the texts it is bound to have to outlive the table; digits and differ
        // are declared before it for that reason.
        const QString& warning;
    } cases[] = {
        {"", "", digits},
        {"123", "123", digits},
        {"12a4", "12a4", digits},
        {"12a4", "9999", digits},  // the digits rule comes first
        {"1234", "1235", differ},
        {"1234", "", pin_gate::CONFIRM_PIN},  // not compared before both are typed
        {"1234", " 1234", differ},
    };
    next();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first + std::string(" / ") + c.second);
        // Counting before the click demands exactly one new box for each refusal. Without it, a
        // case that showed nothing could pass on the warning left by the case before.
        const std::size_t shown = answers.messages.size();
        pins(QString::fromUtf8(c.first), QString::fromUtf8(c.second));
        next();
        ASSERT_EQ(answers.messages.size(), shown + 1);
        EXPECT_EQ(answers.last().kind, interaction::Box::Warning);
        EXPECT_EQ(answers.last().title, places::APP_NAME);
        EXPECT_EQ(answers.last().text, c.warning);
        EXPECT_EQ(page(), PIN_PAGE);
    }
    // Eight digits is the longest PIN allowed. The wizard is still on the PIN page after the
    // refusals, so one good pair is enough to move on.
    pins(QStringLiteral("12345678"), QStringLiteral("12345678"));
    next();
    EXPECT_EQ(page(), RECOVERY_PAGE);
}

TEST_F(Wizard, MovingBackNeverChecksOrClears)
{
    // The wizard is not shown in this test, so isVisible() would be false for every button.
    // isHidden() tells whether the button itself was hidden.
    EXPECT_TRUE(parts.back()->isHidden());
    EXPECT_EQ(parts.next()->text(), "Next");
    next();
    EXPECT_FALSE(parts.back()->isHidden());
    pins(QStringLiteral("2468"), QStringLiteral("2468"));
    next();

    next();  // the box is not ticked yet
    EXPECT_EQ(last_warning(), "Please write down your recovery code, then tick the box.");
    EXPECT_EQ(page(), RECOVERY_PAGE);
    parts.wrote_it()->setChecked(true);
    next();
    EXPECT_EQ(page(), CHILD_PAGE);
    EXPECT_EQ(parts.next()->text(), "Finish");

    // Taken after the warning about the unticked box, so the comparison at the end covers just the
    // three steps back.
    const std::size_t shown = answers.messages.size();
    back();
    EXPECT_EQ(page(), RECOVERY_PAGE);
    EXPECT_TRUE(parts.wrote_it()->isChecked());
    EXPECT_EQ(parts.next()->text(), "Next");
    back();
    EXPECT_EQ(parts.pin2()->text(), "2468");
    back();
    EXPECT_EQ(page(), WELCOME);
    EXPECT_TRUE(parts.back()->isHidden());
    EXPECT_EQ(answers.messages.size(), shown);
}

TEST_F(Wizard, EnterInAFieldMovesOnAndNeverBack)
{
    // QDialog passes Return to its default button only while that button is visible, so the wizard
    // has to be on screen.
    wizard.show();
    next();
    pins(QStringLiteral("2468"), QStringLiteral("2468"));
    parts.pin2()->setFocus();
    // Were Back the button that Return presses, the wizard would land on the welcome page instead.
    QTest::keyClick(parts.pin2(), Qt::Key_Return);
    EXPECT_EQ(page(), RECOVERY_PAGE);
}

// Each page starts on its first field, so what is typed at once lands there:
// the whole wizard by keys alone.
TEST_F(Wizard, EachPageStartsOnItsFirstFieldSoKeysAloneGoThrough)
{
    wizard.show();
    QApplication::setActiveWindow(&wizard);
    // QApplication::focusWidget() is null while no window of the program is active, and activation
    // may come late, so the keys have to wait for it.
    ASSERT_TRUE(ilvor::testing::wait_until([&] { return wizard.isActiveWindow(); }, "the wizard active"));
    // The focus is looked up afresh for the text and again for the closing key, so each goes
    // wherever the wizard has put the keyboard.
    const auto keys = [](const QString& typed, Qt::Key then) {
        if (!typed.isEmpty()) QTest::keyClicks(QApplication::focusWidget(), typed);
        QTest::keyClick(QApplication::focusWidget(), then);
    };
    EXPECT_EQ(QApplication::focusWidget(), parts.next());  // the welcome has no field
    keys({}, Qt::Key_Return);
    ASSERT_EQ(page(), PIN_PAGE);
    EXPECT_EQ(QApplication::focusWidget(), parts.pin1());
    keys(QStringLiteral("2468"), Qt::Key_Tab);
    keys(QStringLiteral("2468"), Qt::Key_Return);
    // Still four digits: the second "2468" went to the other field, so Tab did move on.
    EXPECT_EQ(parts.pin1()->text(), QStringLiteral("2468"));
    ASSERT_EQ(page(), RECOVERY_PAGE);
    EXPECT_EQ(QApplication::focusWidget(), parts.wrote_it());
    // Space ticks the box; Return on it would press it again, as on any
    // button: Tab goes on to Next (past Back), where Return presses Next.
    keys({}, Qt::Key_Space);
    // The limit of three presses makes a broken tab order fail on the next check rather than loop
    // for ever.
    for (int press = 0; press < 3 && QApplication::focusWidget() != parts.next(); ++press) keys({}, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), parts.next());
    keys({}, Qt::Key_Return);
    ASSERT_EQ(page(), CHILD_PAGE);
    keys(QStringLiteral("Mia"), Qt::Key_Return);
    EXPECT_EQ(wizard.result(), QDialog::Accepted);
    ASSERT_EQ(db.list_students().size(), 1u);
    EXPECT_EQ(db.list_students().front().name, QStringLiteral("Mia"));
}

TEST_F(Wizard, ChildNameOfOnlySpacesIsRefused)
{
    to_child_page();
    finish_with(QStringLiteral("   "), 1);
    EXPECT_EQ(last_warning(), "Please type your child's name.");
    // A dialog that has not been finished also reports Rejected, so this shows only that Finish
    // did not accept.
    EXPECT_EQ(wizard.result(), QDialog::Rejected);
    // The PIN passed its own page long before, yet it is not stored, because storing waits for a
    // Finish that succeeds.
    EXPECT_FALSE(pin_gate::is_set_up(db));
    EXPECT_TRUE(db.list_students().empty());
}

TEST_F(Wizard, FinishStoresPinRecoveryConsentAndChild)
{
    // In this POSIX form the sign is reversed: -5:30 means five and a half hours ahead of UTC.
    ilvor::testing::ScopedTimeZone india("IST-5:30");
    clock::FixedClock at(QDateTime(QDate(2026, 3, 1), QTime(8, 5, 9), Qt::UTC));

    const QString code = parts.recovery_code();
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[A-HJ-NP-Z2-9]{4}(-[A-HJ-NP-Z2-9]{4}){2}$")).match(code).hasMatch());
    bool shown = false;
    // One and the same label must hold exactly the code and let the mouse select it, so that it
    // can be copied.
    for (auto* label : wizard.findChildren<QLabel*>())
        shown = shown || (label->text() == code && label->textInteractionFlags() & Qt::TextSelectableByMouse);
    EXPECT_TRUE(shown);
    EXPECT_NE(ilvor::testing::WizardParts{SetupWizard(db)}.recovery_code(), code);  // every wizard makes its own

    to_child_page();
    finish_with(QStringLiteral("  Mia  "), 3);

    EXPECT_EQ(wizard.result(), QDialog::Accepted);
    EXPECT_TRUE(answers.messages.empty());
    EXPECT_TRUE(security::verify_secret(QStringLiteral("2468"), settings::get(db, settings::PARENT_PIN_HASH)));
    // The code is hashed in its normalised form, so it works typed without dashes in lower case.
    const QString typed = code.toLower().remove(u'-');
    EXPECT_TRUE(security::verify_secret(security::normalise_recovery_code(typed), settings::get(db, settings::PARENT_RECOVERY_HASH)));
    // The test leaves consent alone, and that is stored as a plain "no" with its time, not left
    // absent.
    EXPECT_EQ(settings::get(db, settings::AI_CONSENT), "no");
    // The fixed clock says 08:05:09 UTC; with 5:30 added the local time is 13:35:09, stored with
    // its offset.
    EXPECT_EQ(settings::get(db, settings::AI_CONSENT_AT), "2026-03-01T13:35:09+05:30");
    const auto children = db.list_students();
    ASSERT_EQ(children.size(), 1u);
    EXPECT_EQ(children[0].name, "Mia");
    EXPECT_EQ(children[0].grade, 3);
}

TEST_F(Wizard, ExistingChildOfExactlyThatNameIsKept)
{
    // Stored with grade 5 while the wizard is given grade 3. The spaces around the name are
    // trimmed before comparing, so the child is found and the 5 must survive.
    db.add_student(QStringLiteral("Mia"), 5);
    to_child_page();
    finish_with(QStringLiteral(" Mia "), 3);
    ASSERT_EQ(wizard.result(), QDialog::Accepted);
    ASSERT_EQ(db.list_students().size(), 1u);
    EXPECT_EQ(db.list_students()[0].grade, 5);

    SetupWizard again(db);
    // Another child: names differ in letter case.
    ilvor::testing::finish_wizard(QStringLiteral("mia"), QStringLiteral("1357"))(again);
    EXPECT_EQ(db.list_students().size(), 2u);
}

TEST_F(Wizard, ClosedWizardStoresNothing)
{
    to_child_page();
    parts.child_name()->setText(QStringLiteral("Mia"));
    wizard.show();
    // The answer has to be queued first, because the question is asked while the key press is
    // still being handled.
    answers.next_button(QMessageBox::Discard);
    QTest::keyClick(&wizard, Qt::Key_Escape);
    EXPECT_TRUE(answers.last().text.endsWith(QStringLiteral("Save it before closing?")));
    EXPECT_FALSE(wizard.isVisible());
    EXPECT_EQ(wizard.result(), QDialog::Rejected);
    // Keys that were not stored read back as empty, which tells "nothing written" apart from a
    // stored "no".
    for (const settings::TextKey& key :
         {settings::PARENT_PIN_HASH, settings::PARENT_RECOVERY_HASH, settings::AI_CONSENT, settings::AI_CONSENT_AT})
        EXPECT_FALSE(settings::get(db, key));
    EXPECT_TRUE(db.list_students().empty());
}

// Save, asked on closing early, goes on as Next does: it stops on the first
// page still to complete, says what it needs with the keyboard there, and
// stores nothing until Finish.
TEST_F(Wizard, SaveOnClosingStopsOnThePageStillToComplete)
{
    wizard.show();
    next();
    pins(QStringLiteral("2468"), QStringLiteral("2468"));
    answers.next_button(QMessageBox::Save);
    // The PIN page is complete, so Save passes it and stops at the recovery page, whose box is not
    // ticked.
    QTest::keyClick(parts.pin2(), Qt::Key_Escape);
    EXPECT_TRUE(wizard.isVisible());
    EXPECT_EQ(page(), RECOVERY_PAGE);
    EXPECT_EQ(last_warning(), QStringLiteral("Please write down your recovery code, then tick the box."));
    // Asked of the wizard, not of QApplication, so it holds even when the window is not the active
    // one.
    EXPECT_EQ(wizard.focusWidget(), parts.wrote_it());
    EXPECT_FALSE(settings::get(db, settings::PARENT_PIN_HASH));
}

// A failed write keeps the wizard open and the error reported; a Parent PIN is
// never stored without its recovery code.
TEST_F(Wizard, FailedWriteNeverLeavesAPinWithoutItsRecoveryCode)
{
    // Failing each of the two writes in turn covers both a failure before the other is stored and
    // one after it, whichever is written first.
    for (const char* failing : {"parent_recovery_hash", "parent_pin_hash"}) {
        SCOPED_TRACE(failing);
        // A database for each round, so the failure set up in one does not reach the next.
        ilvor::testing::TempDataDir folder;
        storage::Database fresh(folder.file(QStringLiteral("ilvor.db")));
        ilvor::testing::settings_writes_fail(fresh, failing);
        ilvor::testing::Answering local;
        SetupWizard failing_wizard(fresh);
        ilvor::testing::finish_wizard(QStringLiteral("Mia"), QStringLiteral("2468"))(failing_wizard);

        EXPECT_EQ(local.errors.size(), 1u);
        EXPECT_NE(failing_wizard.result(), QDialog::Accepted);
        EXPECT_FALSE(pin_gate::is_set_up(fresh));
        // The child must not be left behind either, when the PIN or the code could not be stored.
        EXPECT_TRUE(fresh.list_students().empty());
    }
}

}  // namespace
