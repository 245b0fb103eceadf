// The privacy notice: what counts as accepted, what is stored on accepting, and
// the two modes of its dialog.
#include "ui/dialogs/privacy.h"

#include "core/base/clock.h"
#include "core/base/places.h"
#include "core/storage/settings.h"
#include "support/ui/wait_until.h"
#include "support/temp_data_dir.h"
#include "support/time_zone.h"
#include "support/ui/accent_pixels.h"
#include "support/ui/answering.h"
#include "support/ui/dialog_parts.h"
#include "ui/base/theme.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTextBrowser>
#include <gtest/gtest.h>

#include <cstdlib>
#include "support/qt_printers.h"

using namespace ilvor;
using namespace ilvor::privacy;

namespace {

using ilvor::testing::labelled;
using ilvor::testing::part;

QCheckBox* agree(const PrivacyDialog& dialog)
{
    return part<QCheckBox>(dialog, QStringLiteral("Agree"));
}
QPushButton* continue_button(const PrivacyDialog& dialog)
{
    return labelled(dialog, QStringLiteral("Continue"));
}

// Each test gets its own folder and database. Members are built in order and destroyed in reverse,
// so the folder must stay declared before the database whose file lies in it.
class Privacy : public ::testing::Test {
protected:
    ilvor::testing::TempDataDir data;
    storage::Database db{data.file("ilvor.db")};
};

TEST_F(Privacy, AcceptedOnlyForTheCurrentVersion)
{
    EXPECT_FALSE(is_accepted(db));  // nothing stored
    // The text before the first bar has to be exactly "1", and whatever follows is not examined:
    // "1|anything" and a bare "1" both count. "10|..." guards against a mere prefix match, "
    // 1|..." against trimming, and "|1" against finding the version in the wrong place.
    const std::pair<const char*, bool> cases[] = {
        {"1|2026-03-01T09:05:09+01:00", true},
        {"1|anything", true},
        {"1", true},
        {"1|", true},
        {"2|2026-03-01T09:05:09+01:00", false},
        {"10|2026-03-01T09:05:09+01:00", false},
        {" 1|2026-03-01T09:05:09+01:00", false},
        {"", false},
        {"|1", false},
    };
    for (const auto& [stored, accepted] : cases) {
        SCOPED_TRACE(stored);
        settings::set(db, settings::PRIVACY_ACCEPTED, QString::fromUtf8(stored));
        EXPECT_EQ(is_accepted(db), accepted);
    }
}

TEST_F(Privacy, NoticeNamesTheDataFolderAndTheContact)
{
    // The folder name holds <, > and & so that a path put into the HTML unescaped would fail the
    // comparison below. It is set before privacy_html() is called, which has to pick it up.
    qputenv("ILVOR_DATA_DIR", QByteArray("/tmp/moved <data> & co"));
    const QString html = privacy_html();
    EXPECT_TRUE(html.contains(QStringLiteral("<h2>Ilvor Prax privacy notice</h2>")));
    EXPECT_TRUE(html.contains(QStringLiteral("Folder: <code>")
                              + QDir::toNativeSeparators(QStringLiteral("/tmp/moved &lt;data&gt; &amp; co"))
                              + QStringLiteral("</code>")));
    EXPECT_TRUE(html.contains(QStringLiteral("Contact us using ") + places::SUPPORT_CONTACT + QStringLiteral(".")));
    // The environment belongs to the whole process, so the variable goes back to the fixture's
    // folder. The checks above are EXPECTs, which do not return early, so this line is reached
    // even when one of them fails.
    qputenv("ILVOR_DATA_DIR", data.path().toUtf8());
}

TEST_F(Privacy, ContinueNeedsTheTickAndStoresTheLocalTime)
{
    // On 1 March New York is still on standard time, five hours behind UTC, so the fixed 14:05:09
    // UTC has to be stored as 09:05:09-05:00.
    ilvor::testing::ScopedTimeZone zone("America/New_York");
    clock::FixedClock fixed(QDateTime(QDate(2026, 3, 1), QTime(14, 5, 9), Qt::UTC));
    PrivacyDialog dialog(db);
    // An ASSERT, because the lines below call methods on the box and must not run without it.
    ASSERT_NE(dialog.findChild<QCheckBox*>(QStringLiteral("Agree")), nullptr);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Ilvor Prax - Privacy notice"));
    EXPECT_FALSE(continue_button(dialog)->isEnabled());
    agree(dialog)->setChecked(true);
    EXPECT_TRUE(continue_button(dialog)->isEnabled());
    // Unticking has to disable the button again: it follows the state of the box, not just the
    // first tick.
    agree(dialog)->setChecked(false);
    EXPECT_FALSE(continue_button(dialog)->isEnabled());

    agree(dialog)->setChecked(true);
    QTest::mouseClick(continue_button(dialog), Qt::LeftButton);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(settings::get(db, settings::PRIVACY_ACCEPTED), QStringLiteral("1|2026-03-01T09:05:09-05:00"));
    EXPECT_TRUE(is_accepted(db));
}

TEST_F(Privacy, DecliningStoresNothing)
{
    {
        PrivacyDialog dialog(db);
        QTest::mouseClick(labelled(dialog, QStringLiteral("Close Ilvor Prax")), Qt::LeftButton);
        EXPECT_EQ(dialog.result(), QDialog::Rejected);
    }
    {
        PrivacyDialog dialog(db);
        dialog.show();
        // Ticked but never continued: the tick alone must not store an acceptance.
        agree(dialog)->setChecked(true);
        // A new dialog's result is already 0, the value of Rejected, so the signal is counted to
        // show that Escape closed it.
        QSignalSpy rejected(&dialog, &QDialog::rejected);
        QTest::keyClick(&dialog, Qt::Key_Escape);
        EXPECT_EQ(rejected.count(), 1);
    }
    // Both dialogs above used this database, so one look covers both. has_value() also tells a
    // missing setting from one stored as empty text.
    EXPECT_FALSE(settings::get(db, settings::PRIVACY_ACCEPTED).has_value());
}

TEST_F(Privacy, ReadOnlyShowsOnlyCloseAndKeepsTheAcceptance)
{
    settings::set(db, settings::PRIVACY_ACCEPTED, QStringLiteral("1|2026-01-02T03:04:05+00:00"));
    PrivacyDialog dialog(db, nullptr, true);
    EXPECT_EQ(dialog.findChild<QCheckBox*>(QStringLiteral("Agree")), nullptr);
    EXPECT_TRUE(dialog.findChildren<QCheckBox*>().isEmpty());
    EXPECT_TRUE(dialog.findChildren<QLabel*>().isEmpty());
    const auto buttons = dialog.findChildren<QPushButton*>();
    ASSERT_EQ(buttons.size(), 1);
    EXPECT_EQ(buttons[0]->text(), QStringLiteral("Close"));
    QTest::mouseClick(buttons[0], Qt::LeftButton);
    // Close accepts in this mode, so an Accepted result here does not mean that anything was
    // stored.
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(settings::get(db, settings::PRIVACY_ACCEPTED), QStringLiteral("1|2026-01-02T03:04:05+00:00"));
}

}  // namespace

namespace {

TEST_F(Privacy, AFailedWriteIsReportedAndKeepsTheDialogOpen)
{
    ilvor::testing::Answering answers;
    PrivacyDialog dialog(db);
    agree(dialog)->setChecked(true);
    // Closed only after the dialog is built and ticked, so that the write made by Continue is what
    // fails.
    db.close();
    QTest::mouseClick(continue_button(dialog), Qt::LeftButton);
    EXPECT_NE(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(answers.errors.size(), 1u);
}

}  // namespace

// The notice, which opens with the keyboard on it to be read by the arrow
// keys, shows where the keyboard is: a frame in the focus colour, gone when
// Tab goes on to the tick box.
TEST_F(Privacy, TheNoticeWithTheKeyboardShowsAFrameInTheFocusColour)
{
    PrivacyDialog dialog(db, nullptr);
    dialog.show();
    QApplication::setActiveWindow(&dialog);
    ASSERT_TRUE(ilvor::testing::wait_until([&] { return dialog.isActiveWindow(); }, "the notice active"));
    auto* text = dialog.findChild<QTextBrowser*>();
    ASSERT_NE(text, nullptr);
    const auto accent_pixels = [&] { return ilvor::testing::accent_pixels(text); };
    // No focus is set beforehand: the text must receive it by itself when the dialog opens.
    ASSERT_TRUE(ilvor::testing::wait_until([&] { return text->hasFocus(); },
                                           "the keyboard on the notice's text"));  // where it opens
    const int focused = accent_pixels();
    agree(dialog)->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(ilvor::testing::wait_until([&] { return agree(dialog)->hasFocus(); },
                                           "the keyboard on the agree button"));
    // Subtracting this count cancels accent pixels that are there without the focus. For a text
    // box of 600 by 400 the difference must reach 2 * 1000 - 100 = 1900.
    const int away = accent_pixels();
    // A frame all round: at least its four sides' length once over.
    EXPECT_GE(focused - away, 2 * (text->width() + text->height()) - 100) << focused << " against " << away;
}
