// The settings tab on a real parent page: what it shows, what each change
// stores (and takes back when the write fails), the voices, the PIN and
// privacy buttons, and saving and choosing backups.
#include "ui/parent/settings_view.h"

#include "core/base/clock.h"
#include "core/base/write_fault.h"
#include "core/storage/settings.h"
#include "support/database_peek.h"
#include "support/unusual_files.h"
#include "support/time_zone.h"
#include "support/ui/dialog_parts.h"
#include "support/ui/fake_speech.h"
#include "support/ui/parent_support.h"
#include "support/ui/parent_tabs.h"
#include "ui/parent/parent_page.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>

#include <optional>
#include <system_error>
#include "support/qt_printers.h"

using namespace ilvor;
using namespace ilvor::parent;

namespace {

using ilvor::testing::SpeechLog;

// A computer with a few voices in two locales, starting in American English.
const ilvor::testing::Voices SOME_VOICES = {{"de_DE", {"Anna"}}, {"en_US", {"kal", "awb"}}};

// Test voice must speak exactly this text: the speech log is compared with it whole, so a change
// of wording in the tab has to be made here too.
const QString HELLO = QStringLiteral("Hello! I will read the questions to you. What is two plus three?");

// `page` stays null until enter_section() has run, so the helpers that go through it (tabs(),
// settings_tab(), option()) may be used only after enter() or enter_section(). settings_rows() and
// stored() read the database alone and work earlier.
class Settings : public ilvor::testing::WindowTest {
protected:
    // The PIN has to be set before a test starts, because enter_section() answers the PIN dialog
    // by typing it.
    Settings() { set_pin(); }

    // Call this before the settings tab is first shown, since that is when voices are looked for.
    // A test that leaves it out sees a computer without voices.
    void computer_has_voices()
    {
        // The factory holds its own share of the log, so the log stays alive for as long as the
        // factory does. Each call counts one engine, which lets a test tell a second search for
        // voices from a reused result.
        speech::set_engine_factory([log = speech_log] {
            ++log->engines;
            return std::make_unique<ilvor::testing::FakeSpeechEngine>(log, SOME_VOICES, "en_US");
        });
    }
    // The fields of the settings tab on `tab`, as a grown-up finds them.
    struct SettingsParts {
        // These pointers are borrowed from the tab's widgets. After restart() or after deleting
        // the tab they must be fetched again.
        QSpinBox* goal;
        QCheckBox* tts_box;
        QCheckBox* tts_auto;
        QComboBox* voice;
        QComboBox* rate;
    };
    // It takes any widget that holds the fields, so it serves both the page's own tab and the bare
    // widget on which a test builds a SettingsView.
    static SettingsParts parts_of(const QWidget& tab)
    {
        // The values are matched to SettingsParts by position. The two tick boxes share one type,
        // as do the two lists, so swapping a pair would still compile and make the tests look at
        // the wrong field.
        return {ilvor::testing::named<QSpinBox>(tab, QStringLiteral("Daily goal")),
                ilvor::testing::labelled<QCheckBox>(tab, QStringLiteral("Show the \"Read aloud\" button on questions")),
                ilvor::testing::labelled<QCheckBox>(tab, QStringLiteral("Read each question automatically when it appears")),
                ilvor::testing::part<QComboBox>(tab, QStringLiteral("Voice")),
                ilvor::testing::part<QComboBox>(tab, QStringLiteral("Speed"))};
    }
    // Enters the parent section, shows its settings tab and returns the tab's fields.
    SettingsParts enter()
    {
        // The order matters: the page must exist before its tab can be shown, and the tab must be
        // shown before its fields are read, because the voice list is filled only then.
        enter_section();
        show_settings_tab();
        return parts_of(settings_tab());
    }
    void enter_section()
    {
        // The answer is queued first, because show_parent() asks for the PIN before it shows the
        // page.
        answers.next_dialog(ilvor::testing::type_pin());
        window->show_parent();
        // Every entry fetches the page anew, so after restart() `page` points into the new window.
        // The cast gives null when the window shows some other page, for example because the PIN
        // was refused.
        page = dynamic_cast<ParentPage*>(window->page());
        ASSERT_NE(page, nullptr);
    }
    QWidget& settings_tab() const
    {
        // The tab is found by its title, so tabs may be reordered or added without touching the
        // tests.
        for (int i = 0; i < tabs()->count(); ++i)
            if (tabs()->tabText(i) == QStringLiteral("Settings")) return *tabs()->widget(i);
        ADD_FAILURE() << "no settings tab";
        // A reference must be returned even when the tab is missing; the page serves for that, and
        // the failure is already recorded.
        return *page;
    }
    void show_settings_tab() const { ilvor::testing::show_tab(*page, QStringLiteral("Settings")); }
    QTabWidget* tabs() const { return page->findChild<QTabWidget*>(); }
    QCheckBox* option(const QString& label) const
    {
        // The search starts at the SettingsView's parent, the widget that carries the fields, so a
        // tick box with the same text on another tab is not taken by mistake.
        for (auto* box : static_cast<QWidget*>(page->findChild<ilvor::parent::SettingsView*>()->parent())->findChildren<QCheckBox*>())
            if (box->text() == label) return box;
        ADD_FAILURE() << "no tick box " << label.toStdString();
        return nullptr;
    }
    // Counting rows shows writes that reading a setting would hide: a default written back to the
    // database reads the same as before, but adds a row.
    qint64 settings_rows() const
    {
        auto count = ilvor::testing::DatabasePeek(*db()).statement("SELECT COUNT(*) FROM settings");
        count.step();
        return count.get_int(0);
    }
    // This is the raw text in the database, without the defaults that settings::get fills in. An
    // empty optional means the key was never stored.
    std::optional<QString> stored(const char* key) const { return db()->get_setting(QString::fromUtf8(key)); }

    std::shared_ptr<SpeechLog> speech_log = std::make_shared<SpeechLog>();
    ParentPage* page = nullptr;
};

TEST_F(Settings, NewDatabaseShowsTheDefaultsAndOpeningStoresNothing)
{
    computer_has_voices();
    // The rows are counted before entering, so a write made while the tab is being built would
    // show up at the end.
    const qint64 rows = settings_rows();
    const SettingsParts view = enter();

    for (const OptionBox& box : OPTION_BOXES) EXPECT_TRUE(option(box.label)->isChecked()) << QString(box.key.name).toStdString();
    EXPECT_TRUE(view.tts_box->isChecked());
    EXPECT_EQ(view.tts_box->text(), "Show the \"Read aloud\" button on questions");
    EXPECT_FALSE(view.tts_auto->isChecked());
    EXPECT_EQ(view.goal->text(), "10 questions a day");
    EXPECT_EQ(view.rate->currentText(), "A little slow");
    // SOME_VOICES holds one German and two English voices, so three entries mean that all are
    // listed and no placeholder is added. German comes first there, so an English entry on show is
    // not just the input order.
    EXPECT_EQ(view.voice->count(), 3);
    EXPECT_TRUE(view.voice->currentText().startsWith(QStringLiteral("English")));  // English voices first
    EXPECT_EQ(settings_rows(), rows);
}

// Looking for voices loads the computer's speech support, which opening the
// section must not wait for: the voices are listed when the tab is first shown.
TEST_F(Settings, VoicesAreLookedForOnlyWhenTheTabIsFirstShown)
{
    computer_has_voices();
    enter_section();
    EXPECT_EQ(speech_log->engines, 0);
    // No voice is listed: the tab's list, when made with the page, is empty.
    const auto* unseen = settings_tab().findChild<QComboBox*>(QStringLiteral("Voice"));
    EXPECT_EQ(unseen ? unseen->count() : 0, 0);

    show_settings_tab();
    EXPECT_EQ(speech_log->engines, 1);
    EXPECT_EQ(parts_of(settings_tab()).voice->count(), 3);

    // Leaving the tab and coming back shows it a second time. The engine count must stay at 1, and
    // the list at 3, neither filled twice nor emptied.
    tabs()->setCurrentIndex(0);
    show_settings_tab();
    EXPECT_EQ(speech_log->engines, 1);
    EXPECT_EQ(parts_of(settings_tab()).voice->count(), 3);
}

TEST_F(Settings, EveryChangeIsStoredAtOnceAndReadBackByANewWindow)
{
    const SettingsParts view = enter();
    // The test relies on the order of OPTION_BOXES: index 0 is stored as show_answers_on_results,
    // and index 2 is the PRACTICE_MODE read at the end.
    QCheckBox* answers_box = option(OPTION_BOXES[0].label);
    // The box starts ticked, so the first click stores "no". The second stores "yes" explicitly
    // and does not remove the row, although that is also the default.
    answers_box->click();
    EXPECT_EQ(stored("show_answers_on_results"), "no");
    answers_box->click();
    EXPECT_EQ(stored("show_answers_on_results"), "yes");
    option(OPTION_BOXES[2].label)->click();
    // Automatic reading is switched on and the button then switched off. Both must come back as
    // they were left, so neither choice may reset the other.
    view.tts_auto->click();
    view.tts_box->click();
    // Zero is the lowest goal and is shown as a word, while the database still holds the number
    // "0". One press of Up from there gives 1.
    view.goal->setValue(0);
    EXPECT_EQ(view.goal->text(), "Off");
    EXPECT_EQ(stored("daily_goal"), "0");
    QTest::keyClick(view.goal, Qt::Key_Up);  // each value passed through is stored
    EXPECT_EQ(stored("daily_goal"), "1");
    view.rate->setCurrentIndex(view.rate->findText(QStringLiteral("Normal")));
    EXPECT_EQ(stored("tts_rate"), "0.0");
    view.rate->setCurrentIndex(view.rate->findText(QStringLiteral("Slow")));
    EXPECT_EQ(stored("tts_rate"), "-0.35");

    // The fields in `view` belong to the earlier window, so everything below is read through a
    // fresh enter().
    restart();
    const SettingsParts again = enter();
    EXPECT_TRUE(option(OPTION_BOXES[0].label)->isChecked());
    EXPECT_FALSE(option(OPTION_BOXES[2].label)->isChecked());
    // This box was never clicked; it shows that changing its neighbour at index 2 did not touch
    // it.
    EXPECT_TRUE(option(OPTION_BOXES[3].label)->isChecked());
    EXPECT_TRUE(again.tts_auto->isChecked());
    EXPECT_FALSE(again.tts_box->isChecked());
    EXPECT_EQ(again.goal->value(), 1);
    EXPECT_EQ(again.rate->currentText(), "Slow");
    EXPECT_FALSE(settings::get(*db(), settings::PRACTICE_MODE));
    EXPECT_TRUE(answers.errors.empty());
}

TEST_F(Settings, TheWheelScrollsPastTheGoalSpeedAndVoiceUntilOneIsClicked)
{
    const SettingsParts view = enter();
    const qint64 rows = settings_rows();
    const QString voice = view.voice->currentText();
    // The casts give the braced list a single element type, which the loop could not deduce from a
    // mix of spin box and combo box pointers.
    for (QWidget* field : {static_cast<QWidget*>(view.goal), static_cast<QWidget*>(view.rate),
                           static_cast<QWidget*>(view.voice)})
        ilvor::testing::turn_wheel(field);
    EXPECT_EQ(view.goal->value(), 10);
    EXPECT_EQ(view.rate->currentText(), "A little slow");
    EXPECT_EQ(view.voice->currentText(), voice);
    EXPECT_EQ(settings_rows(), rows);  // nothing stored
}

TEST_F(Settings, StoredSpeedAndGoalAreShownAsTheyRead)
{
    // Only `page` is needed from this: the loop below builds its own views, and their constructor
    // takes the page.
    enter();
    // The choices stand for 0.0, -0.15 and -0.35. The stored -0.2 is nearer to -0.15 but is shown
    // as "Slow", so the rule is not simply the nearest choice. Text that is no number, such as
    // "abc", falls back to the default, "A little slow".
    const std::pair<const char*, const char*> speeds[] = {
        {"0", "Normal"},         {"0.0", "Normal"}, {"-0.35", "Slow"},          {"-0.2", "Slow"},
        {"", "A little slow"}, {"abc", "A little slow"}, {"-0.15", "A little slow"},
    };
    for (const auto& [text, shown] : speeds) {
        SCOPED_TRACE(text);
        // Both values are stored before the view is built, because the fields are filled from the
        // database at that point.
        db()->set_setting(QStringLiteral("tts_rate"), QString::fromUtf8(text));
        db()->set_setting(QStringLiteral("daily_goal"), QStringLiteral("250"));
        auto* tab = new QWidget;
        // The view is a child of `tab`, so deleting `tab` at the end of the round removes the view
        // and its fields together.
        new SettingsView(db(), *page, tab);
        const SettingsParts fields = parts_of(*tab);
        const SettingsParts* view = &fields;
        EXPECT_EQ(view->rate->currentText(), shown);
        // The field takes at most 100, so 250 appears as 100. Filling it must not count as a
        // change by the parent, or the 250 in the database would be overwritten just by opening
        // the tab.
        EXPECT_EQ(view->goal->value(), 100);  // shown clamped, stored unchanged
        EXPECT_EQ(stored("tts_rate"), QString::fromUtf8(text));
        EXPECT_EQ(stored("daily_goal"), "250");
        delete tab;
    }
}

TEST(RateText, IsTheShortestDecimalWithAPoint)
{
    // A number like -0.35 has no exact binary form, so printing all its digits would give a long
    // tail. Whole numbers keep their ".0", which is why choosing "Normal" stores "0.0" and not
    // "0".
    const std::pair<double, const char*> cases[] = {{-0.35, "-0.35"}, {-0.15, "-0.15"}, {0.0, "0.0"}, {1.0, "1.0"}};
    for (const auto& [rate, text] : cases) EXPECT_EQ(rate_text(rate), text);
}

TEST_F(Settings, StoredVoiceIsChosenAndAnotherChoiceIsStored)
{
    computer_has_voices();
    // A voice is identified by its locale and its name together, so both are stored before the tab
    // is opened.
    db()->set_setting(QStringLiteral("tts_locale"), QStringLiteral("de_DE"));
    db()->set_setting(QStringLiteral("tts_voice"), QStringLiteral("Anna"));
    const SettingsParts view = enter();
    EXPECT_TRUE(view.voice->currentText().endsWith(QStringLiteral(" - Anna")));

    // The entry is found by its ending because its text begins with the language. Choosing it must
    // write both settings; a new name beside the old de_DE would match no voice.
    view.voice->setCurrentIndex(view.voice->findText(QStringLiteral("awb"), Qt::MatchEndsWith));
    EXPECT_EQ(stored("tts_locale"), "en_US");
    EXPECT_EQ(stored("tts_voice"), "awb");

    view.tts_box->click();  // reading aloud switched off for children
    // The test button must speak although reading aloud is now off for children. The second click
    // shows that it works again after the first.
    ilvor::testing::click(*page, QStringLiteral("Test voice"));
    ilvor::testing::click(*page, QStringLiteral("Test voice"));
    EXPECT_EQ(speech_log->said, (QStringList{HELLO, HELLO}));
    EXPECT_TRUE(answers.messages.empty());
}

TEST_F(Settings, WithoutVoicesTheListIsDisabledAndTestVoiceSaysSo)
{
    // No voices were set up here, so the single entry in the list is the placeholder text and not
    // a voice.
    const SettingsParts view = enter();
    const qint64 rows = settings_rows();
    ASSERT_EQ(view.voice->count(), 1);
    EXPECT_EQ(view.voice->currentText(), "No voices found on this computer");
    EXPECT_FALSE(view.voice->isEnabled());
    ilvor::testing::click(*page, QStringLiteral("Test voice"));
    EXPECT_EQ(answers.texts(), std::vector<QString>{"No speech voices were found on this computer."});
    EXPECT_EQ(answers.last().kind, interaction::Box::Information);
    // Neither the placeholder nor the press of the button may be stored as a choice of voice.
    EXPECT_EQ(settings_rows(), rows);
}

// A change that cannot be stored is taken back on screen and reported.
TEST_F(Settings, FailedWriteShowsTheStoredStateAgain)
{
    computer_has_voices();
    const SettingsParts view = enter();
    // Writes begin to fail only after the tab is open, so the fields are first filled normally and
    // the fault meets just the four changes below.
    ilvor::testing::settings_writes_fail(*db());
    const int voice = view.voice->currentIndex();

    option(OPTION_BOXES[1].label)->click();
    view.goal->setValue(30);
    // Index 0 must be a different speed from the one shown, because a combo box reports no change
    // when it is set to the entry it already has.
    view.rate->setCurrentIndex(0);
    view.voice->setCurrentIndex(voice + 1);

    EXPECT_TRUE(option(OPTION_BOXES[1].label)->isChecked());
    EXPECT_EQ(view.goal->value(), 10);
    EXPECT_EQ(view.rate->currentText(), "A little slow");
    EXPECT_EQ(view.voice->currentIndex(), voice);
    // Four changes give exactly four errors. Putting a field back changes it once more, and if
    // that were treated as a new choice it would try another write and report a further error.
    EXPECT_EQ(answers.errors.size(), 4u);
    EXPECT_FALSE(stored("children_make_tests"));
    EXPECT_FALSE(stored("daily_goal"));
}

TEST_F(Settings, AVoiceIsStoredWithItsLanguageOrNotAtAll)
{
    computer_has_voices();
    const SettingsParts view = enter();
    // The language is written first, then the voice's write fails.
    ilvor::testing::settings_writes_fail(*db(), "tts_voice");
    const int voice = view.voice->currentIndex();
    const int anna = view.voice->findText(QStringLiteral(" - Anna"), Qt::MatchEndsWith);
    // If Anna were already chosen, selecting her would change nothing, no write would be tried and
    // the checks below would prove nothing.
    ASSERT_NE(anna, voice);
    view.voice->setCurrentIndex(anna);
    EXPECT_EQ(view.voice->currentIndex(), voice);
    // The locale had already been written when the voice failed, so it has to be undone as well.
    // Otherwise de_DE would be left without a voice that belongs to it.
    EXPECT_FALSE(stored("tts_locale"));
    EXPECT_FALSE(stored("tts_voice"));
    EXPECT_EQ(answers.errors.size(), 1u);
}

TEST_F(Settings, ChangePinAsksOnlyForTheNewPin)
{
    enter();
    const auto old_hash = settings::get(*db(), settings::PARENT_PIN_HASH);
    QString shown_title;
    answers.next_dialog([&](QDialog& dialog) {
        auto& reset = dynamic_cast<pin_gate::ResetPinDialog&>(dialog);
        // Whoever has come this far has already typed the PIN, so the dialog must not ask for the
        // recovery code here.
        EXPECT_EQ(reset.findChild<QLineEdit*>(QStringLiteral("RecoveryCode")), nullptr);
        return int(QDialog::Rejected);
    });
    ilvor::testing::click(*page, QStringLiteral("Change PIN"));
    // Closing the dialog without a new PIN leaves the stored hash as it was.
    EXPECT_EQ(settings::get(*db(), settings::PARENT_PIN_HASH), old_hash);

    answers.next_dialog([](QDialog& dialog) {
        auto& reset = dynamic_cast<pin_gate::ResetPinDialog&>(dialog);
        ilvor::testing::part<QLineEdit>(reset, QStringLiteral("NewPin"))->setText(QStringLiteral("1357"));
        ilvor::testing::part<QLineEdit>(reset, QStringLiteral("ConfirmPin"))->setText(QStringLiteral("1357"));
        // The OK button is clicked, rather than the dialog being accepted directly, so the
        // dialog's own handling of the two fields runs and stores the PIN.
        QTest::mouseClick(reset.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok), Qt::LeftButton);
        return reset.result();
    });
    ilvor::testing::click(*page, QStringLiteral("Change PIN"));
    EXPECT_TRUE(security::verify_secret(QStringLiteral("1357"), settings::get(*db(), settings::PARENT_PIN_HASH)));
    // The first title comes from enter_section(). The other two are the cancelled and the
    // completed change, with no further question for the old PIN between them.
    EXPECT_EQ(answers.dialogs, (std::vector<QString>{"Parent PIN", "Set a new PIN", "Set a new PIN"}));
}

TEST_F(Settings, PrivacyNoticeOpensReadOnly)
{
    // The notice is accepted beforehand, so there is a stored value that reopening it could
    // wrongly replace.
    accept_privacy();
    enter();
    const auto accepted = settings::get(*db(), settings::PRIVACY_ACCEPTED);
    // It starts as false and is set only inside the dialog's handler, so the test also fails if no
    // dialog opens.
    bool read_only = false;
    answers.next_dialog([&](QDialog& dialog) {
        read_only = dynamic_cast<privacy::PrivacyDialog&>(dialog).findChild<QCheckBox*>(QStringLiteral("Agree")) == nullptr;
        // The dialog is closed as accepted on purpose: even then, reading the notice again must
        // not store a new acceptance.
        return int(QDialog::Accepted);
    });
    ilvor::testing::click(*page, QStringLiteral("Read the privacy notice"));
    EXPECT_TRUE(read_only);
    EXPECT_EQ(settings::get(*db(), settings::PRIVACY_ACCEPTED), accepted);
}

// Mended: the voice hint named another system's settings on every system, and
// the backup hint a cloud folder.
TEST_F(Settings, HintsNameOnlyThisComputersOwnSettings)
{
    enter();
    QStringList texts;
    for (auto* label : static_cast<QWidget*>(page->findChild<ilvor::parent::SettingsView*>()->parent())->findChildren<QLabel*>())
        texts << label->text();
    // All label texts are joined, so a forbidden name is found in whichever hint it stands, and a
    // failure can print the whole text.
    const QString all = texts.join(QLatin1Char('\n'));
    EXPECT_TRUE(all.contains(QStringLiteral("More voices and accents can be added"))) << all.toStdString();
#if defined(Q_OS_LINUX)
    EXPECT_TRUE(all.contains(QStringLiteral("this computer's software manager")));
    EXPECT_FALSE(all.contains(QStringLiteral("Windows")));
#endif
    EXPECT_FALSE(all.contains(QStringLiteral("OneDrive")));
}

TEST_F(Settings, DataFolderIsShownAsPlainText)
{
    enter();
    bool found = false;
    for (auto* label : static_cast<QWidget*>(page->findChild<ilvor::parent::SettingsView*>()->parent())->findChildren<QLabel*>()) {
        if (label->text() == QStringLiteral("Data folder: ") + QDir::toNativeSeparators(data.path())) {
            found = true;
            // By default a QLabel guesses whether its text is rich text, so a folder name that
            // looks like markup could be displayed wrongly. Plain text shows the path as it is.
            EXPECT_EQ(label->textFormat(), Qt::PlainText);
        }
    }
    EXPECT_TRUE(found);
}

// --- backups ---------------------------------------------------------------

TEST(BackupName, UsesTheLocalDateOfSaving)
{
    // In these zone strings the sign is reversed: "IST-5:30" is five and a half hours ahead of
    // UTC. So 20:00 UTC on 3 February is 01:30 on 4 February there, and the file name carries the
    // 4th.
    const struct {
        const char* zone;
        QDateTime utc;
        const char* name;
    } cases[] = {
        {"UTC0", QDateTime(QDate(2026, 12, 12), QTime(10, 0), Qt::UTC), "Ilvor Prax-backup-2026-12-12.ilvorbackup"},
        {"IST-5:30", QDateTime(QDate(2026, 2, 3), QTime(20, 0), Qt::UTC), "Ilvor Prax-backup-2026-02-04.ilvorbackup"},
    };
    for (const auto& c : cases) {
        // The zone and the fixed clock both last for one round of the loop, so no case affects the
        // next.
        ilvor::testing::ScopedTimeZone zone(c.zone);
        clock::FixedClock at(c.utc);
        EXPECT_EQ(backup_file_name(), c.name);
    }
}

TEST_F(Settings, SavedBackupHoldsTheDatabase)
{
    db()->add_student(QStringLiteral("Ann"), 2);
    enter();
    // The target is a folder of its own because a backup inside the data folder is refused.
    QTemporaryDir usb;
    const QString path = usb.filePath(QStringLiteral("family.ilvorbackup"));

    // No file has been queued, so the chooser counts as cancelled; that must end quietly, with no
    // message.
    ilvor::testing::click(*page, QStringLiteral("Save a backup\u2026"));  // cancelled
    EXPECT_TRUE(answers.messages.empty());

    answers.next_file(path);
    ilvor::testing::click(*page, QStringLiteral("Save a backup\u2026"));
    // check_backup() gives the number of child profiles in the backup, here the one added above.
    EXPECT_EQ(storage::Database::check_backup(path), 1);
    EXPECT_EQ(answers.texts(), std::vector<QString>{"Backup saved:\n" + path});
}

// A backup saved under a name typed without its ending gets the ending, and
// the restore's chooser opens where it was saved: what is saved is found again.
TEST_F(Settings, ABackupSavedWithoutItsEndingIsFoundAgainByTheRestore)
{
    db()->add_student(QStringLiteral("Ann"), 2);
    enter();
    QTemporaryDir usb;
    // The ending is recognised in capitals too and is then left as typed. Another ending is not
    // replaced but extended, so "family.db" becomes "family.db.ilvorbackup".
    const struct {
        const char* typed;
        const char* saved;
    } cases[] = {{"family", "family.ilvorbackup"},
                 {"family.ILVORBACKUP", "family.ILVORBACKUP"},
                 {"family.db", "family.db.ilvorbackup"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        // The list is emptied each round so that entry 0 is the save chooser and entry 1 the
        // restore chooser.
        answers.files_asked.clear();
        answers.next_file(usb.filePath(QString::fromUtf8(c.typed)));
        ilvor::testing::click(*page, QStringLiteral("Save a backup\u2026"));
        const QString saved = usb.filePath(QString::fromUtf8(c.saved));
        EXPECT_EQ(answers.last().text, "Backup saved:\n" + saved);
        EXPECT_EQ(storage::Database::check_backup(saved), 1);

        ilvor::testing::click(*page, QStringLiteral("Restore from a backup\u2026"));  // cancelled
        ASSERT_EQ(answers.files_asked.size(), 2u);
        // The folders are compared as QDir objects, so a different spelling of the same path, such
        // as a slash at the end, does not matter.
        EXPECT_EQ(QDir(answers.files_asked[1].initial), QDir(usb.path()));
        EXPECT_EQ(answers.files_asked[1].filter, parent::BACKUP_FILTER);
    }
    // Three saves leave three files: nothing temporary and no copy under the name as typed remains
    // beside them.
    EXPECT_EQ(QDir(usb.path()).entryList(QDir::Files).size(), 3);
}

// A backup that is not saved is told with its reason and what to do, never as
// "saved" and never as an unexpected error; the family's files stay as they were.
TEST_F(Settings, BackupThatIsNotSavedIsToldWhy)
{
    db()->add_student(QStringLiteral("Ann"), 2);
    enter();
    QTemporaryDir usb;
    // The targets are the live database itself, another name inside the data folder, and a folder
    // that does not exist.
    const struct {
        QString target;
        QString words;
    } cases[] = {
        {db()->path(), QStringLiteral("A backup cannot be saved in the Ilvor Prax data folder")},
        {data.file(QStringLiteral("ilvor.lock")), QStringLiteral("A backup cannot be saved in the Ilvor Prax data folder")},
        {usb.filePath(QStringLiteral("gone/family.ilvorbackup")),
         QStringLiteral("The backup could not be saved: its folder no longer exists")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target.toStdString());
        answers.messages.clear();
        // The whole database file is read before each attempt and compared byte for byte
        // afterwards, so even a partial overwrite by a refused backup would be noticed.
        const QByteArray before = [&] {
            QFile file(db()->path());
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        }();
        answers.next_file(c.target);
        ilvor::testing::click(*page, QStringLiteral("Save a backup\u2026"));
        ASSERT_EQ(answers.messages.size(), 1u);
        EXPECT_EQ(answers.last().kind, interaction::Box::Warning);
        EXPECT_TRUE(answers.last().text.startsWith(c.words)) << answers.last().text.toStdString();
        EXPECT_TRUE(answers.last().text.contains(QStringLiteral("Nothing was saved.")));
        EXPECT_TRUE(answers.errors.empty());
        QFile file(db()->path());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), before);
    }
    // The second case aimed at this name, so its absence shows that the refusal came before any
    // file was created.
    EXPECT_FALSE(QFileInfo::exists(data.file(QStringLiteral("ilvor.lock"))));
    EXPECT_EQ(ilvor::testing::child_names(*db()), QStringList{"Ann"});
}

TEST_F(Settings, ChosenFileIsCheckedAndRestoredOnlyAfterYes)
{
    db()->add_student(QStringLiteral("Ann"), 2);
    enter();
    // The file has the right ending, so it can be refused only for its content.
    const QString text_file = data.file(QStringLiteral("notes.ilvorbackup"));
    {
        // The inner block closes the file at its end, which writes the buffered text to disk
        // before the restore reads it.
        QFile f(text_file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("just some notes");
    }
    answers.next_file(text_file);
    ilvor::testing::click(*page, QStringLiteral("Restore from a backup\u2026"));
    EXPECT_EQ(answers.texts(), std::vector<QString>{"This is not an Ilvor Prax backup file.\n\nThe file does not begin "
                                                    "as a backup does: it is another kind of file, or its beginning "
                                                    "was lost: " + text_file});
    EXPECT_EQ(answers.last().kind, interaction::Box::Warning);

    // An empty backup, and the parent presses Return: No, the default.
    QTemporaryDir other;
    const QString empty = other.filePath(QStringLiteral("empty.ilvorbackup"));
    // The database is a temporary object and is closed at the end of this statement. It has no
    // children, hence the 0 in the question below.
    storage::Database(other.filePath(QStringLiteral("data/x.db"))).backup_to(empty);
    answers.messages.clear();
    answers.next_file(empty);
    answers.next_key(Qt::Key_Return);
    ilvor::testing::click(*page, QStringLiteral("Restore from a backup\u2026"));
    ASSERT_EQ(answers.messages.size(), 1u);
    EXPECT_EQ(answers.last().kind, interaction::Box::Question);
    EXPECT_TRUE(answers.last().text.startsWith(QStringLiteral("This backup has 0 child profiles.\n\n")));
    // The same page is still open and Ann is still listed, so answering No neither restored
    // anything nor replaced the window's page.
    EXPECT_EQ(window->page(), page);
    ASSERT_EQ(db()->list_students().size(), 1u);
    EXPECT_TRUE(answers.errors.empty());
}

// Each file the restore door refuses is told with its reason in a warning,
// never as an unexpected error, and the family's records stay.
TEST_F(Settings, ARefusedBackupIsToldWhy)
{
    db()->add_student(QStringLiteral("Ann"), 2);
    enter();
    QTemporaryDir usb;
    const QString socket = usb.filePath(QStringLiteral("socket.ilvorbackup"));
    // The descriptor is kept open through the whole loop and closed after it; a negative value
    // means the socket could not be made.
    const int listening = ilvor::testing::socket_at(socket);
    ASSERT_GE(listening, 0);
    const QString backup = usb.filePath(QStringLiteral("family.ilvorbackup"));
    storage::Database(usb.filePath(QStringLiteral("data/x.db"))).backup_to(backup);
    // The first two choices are refused for what they are. The third is a good backup, so only the
    // failing copy can be the reason it is turned down.
    const struct {
        QString chosen;
        std::optional<std::errc> copy_fails;
        QString words;
    } cases[] = {
        {socket, {}, "This is not an Ilvor Prax backup file.\n\nThis is a socket (a channel between running programs), "
                     "not a file: " + socket},
        {usb.path(), {}, "This is not an Ilvor Prax backup file.\n\nThis is a folder, not a file: " + usb.path()},
        {backup, std::errc::no_space_on_device,
         QStringLiteral("The backup could not be checked: the disk of the temporary folder has not enough free space")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.chosen.toStdString());
        answers.messages.clear();
        // The fault is armed only for the case that names one, and it ends with the round, so it
        // cannot reach any later write.
        std::optional<write_fault::Failing> full;
        if (c.copy_fails) full.emplace("outside file: copy", *c.copy_fails);
        answers.next_file(c.chosen);
        ilvor::testing::click(*page, QStringLiteral("Restore from a backup\u2026"));
        ASSERT_EQ(answers.messages.size(), 1u);
        EXPECT_EQ(answers.last().kind, interaction::Box::Warning);
        EXPECT_TRUE(answers.last().text.startsWith(c.words)) << answers.last().text.toStdString();
        EXPECT_TRUE(answers.errors.empty());
    }
    ::close(listening);
    EXPECT_EQ(window->page(), page);
    EXPECT_EQ(ilvor::testing::child_names(*db()), QStringList{"Ann"});
}

}  // namespace
