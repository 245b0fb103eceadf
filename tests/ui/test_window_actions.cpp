// The window's actions on the family's data, on a real main window: the first
// start, the way into the parent section, paper files and restoring a backup.
#include "core/base/errors.h"
#include "core/base/places.h"
#include "core/storage/settings.h"
#include "core/storage/storage.h"
#include "support/package_builder.h"
#include "support/ui/dialog_parts.h"
#include "support/ui/indicator_watch.h"
#include "support/ui/parent_support.h"
#include "support/ui/parent_tabs.h"
#include "support/version_1_database.h"
#include "ui/pages/home_page.h"
#include "ui/parent/parent_page.h"
#include "ui/parent/settings_view.h"

#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPointer>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <QTableWidget>
#include <algorithm>
#include <functional>
#include "support/qt_printers.h"

using namespace ilvor;
using ilvor::testing::accept_notice;
using ilvor::testing::child_names;
using ilvor::testing::finish_wizard;
using ilvor::testing::labelled;
using ilvor::testing::part;
using ilvor::testing::type_pin;

namespace {

const QString NOTICE = QStringLiteral("Ilvor Prax - Privacy notice");
const QString WIZARD = QStringLiteral("Welcome to Ilvor Prax");
const QString GATE = QStringLiteral("Parent PIN");

bool on_home_page(const main_window::MainWindow& window)
{
    return dynamic_cast<pages::HomePage*>(window.page()) != nullptr;
}

class WindowActions : public ilvor::testing::WindowTest {};

// --- first start ---------------------------------------------------------------

TEST_F(WindowActions, DecliningThePrivacyNoticeClosesTheWindowWithoutTheWizard)
{
    window->show();
    EXPECT_FALSE(window->ensure_set_up());  // no answer: the notice is declined
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(answers.dialogs, std::vector<QString>{NOTICE});
    EXPECT_FALSE(privacy::is_accepted(*db()));
}

TEST_F(WindowActions, CancelledWizardStillEndsOnANewHomePageAndComesBack)
{
    const QWidget* first_home = window->page();
    answers.next_dialog(accept_notice());
    // The wizard gets no answer: cancelled.
    EXPECT_TRUE(window->ensure_set_up());
    EXPECT_EQ(answers.dialogs, (std::vector<QString>{NOTICE, WIZARD}));
    EXPECT_TRUE(on_home_page(*window));
    EXPECT_NE(window->page(), first_home);
    EXPECT_FALSE(pin_gate::is_set_up(*db()));

    // The next start: the notice is accepted already, the wizard comes again.
    restart();
    answers.dialogs.clear();
    answers.next_dialog(finish_wizard());
    EXPECT_TRUE(window->ensure_set_up());
    EXPECT_EQ(answers.dialogs, std::vector<QString>{WIZARD});
    EXPECT_TRUE(pin_gate::is_set_up(*db()));
    EXPECT_EQ(child_names(*db()), QStringList{"Mia"});

    restart();  // set up: nothing is asked any more
    answers.dialogs.clear();
    EXPECT_TRUE(window->ensure_set_up());
    EXPECT_TRUE(answers.dialogs.empty());
}

TEST_F(WindowActions, PaperFileAfterTheWizardAsksForTheNewPin)
{
    const QString file = ilvor::testing::PackageBuilder()
                             .add_paper(ilvor::testing::sample_paper(QStringLiteral("sky")))
                             .write(data.file(QStringLiteral("in/sky.ilvor")));
    answers.next_dialog(accept_notice());
    answers.next_dialog(finish_wizard(QStringLiteral("Mia"), QStringLiteral("97531")));
    answers.next_dialog(type_pin(QStringLiteral("97531")));
    ASSERT_TRUE(window->ensure_set_up());
    EXPECT_TRUE(window->add_paper_file(file));
    EXPECT_EQ(answers.dialogs, (std::vector<QString>{NOTICE, WIZARD, GATE}));
    EXPECT_TRUE(db()->get_paper(QStringLiteral("sky"), 1));
}

// --- the way into the parent section ---------------------------------------------------------------

TEST_F(WindowActions, WizardFinishedOpensTheParentSectionWithoutAskingThePin)
{
    answers.next_dialog(finish_wizard());
    window->show_parent();
    EXPECT_EQ(answers.dialogs, std::vector<QString>{WIZARD});
    EXPECT_NE(dynamic_cast<parent::ParentPage*>(window->page()), nullptr);
    EXPECT_EQ(window->page_title_text(), "Parent section");
}

TEST_F(WindowActions, ParentSectionOpensOnlyForTheRightPin)
{
    set_pin();
    const QWidget* home = window->page();
    window->show_parent();  // cancelled
    answers.next_dialog(type_pin(QStringLiteral("1111")));  // wrong: the gate stays open, then closes
    window->show_parent();
    EXPECT_EQ(window->page(), home);

    answers.next_dialog(type_pin());
    window->show_parent();
    EXPECT_EQ(answers.dialogs, (std::vector<QString>{GATE, GATE, GATE}));
    EXPECT_NE(dynamic_cast<parent::ParentPage*>(window->page()), nullptr);
    EXPECT_TRUE(answers.errors.empty());
}

// --- paper files ---------------------------------------------------------------

TEST_F(WindowActions, PaperFileIsSkippedSilentlyWithoutAPinOrWithACancelledPin)
{
    const QString file = ilvor::testing::PackageBuilder()
                             .add_paper(ilvor::testing::sample_paper(QStringLiteral("sky")))
                             .write(data.file(QStringLiteral("in/sky.ilvor")));
    EXPECT_FALSE(window->add_paper_file(file));
    EXPECT_TRUE(answers.dialogs.empty());  // not even the PIN is asked

    set_pin();
    EXPECT_FALSE(window->add_paper_file(file));
    EXPECT_EQ(answers.dialogs, std::vector<QString>{GATE});
    EXPECT_TRUE(answers.messages.empty());
    EXPECT_FALSE(db()->get_paper(QStringLiteral("sky"), 1));
    EXPECT_FALSE(QDir(places::papers_dir() + QStringLiteral("/sky")).exists());
}

TEST_F(WindowActions, GoodPaperFileIsAddedForEveryChildAndShowsTheHomePage)
{
    set_pin();
    const QString file = ilvor::testing::PackageBuilder()
                             .add_paper(ilvor::testing::sample_paper(QStringLiteral("sky")))
                             .write(data.file(QStringLiteral("in/sky.ilvor")));
    const QWidget* before = window->page();
    answers.next_dialog(type_pin());
    EXPECT_TRUE(window->add_paper_file(file));

    const auto record = db()->get_paper(QStringLiteral("sky"), 1);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->origin, storage::ORIGIN_PURCHASED);
    EXPECT_FALSE(record->created_for);
    EXPECT_TRUE(QFile::exists(record->package_path));
    ASSERT_EQ(answers.messages.size(), 1u);
    EXPECT_EQ(answers.last().kind, interaction::Box::Information);
    EXPECT_EQ(answers.last().title, places::APP_NAME);
    EXPECT_EQ(answers.last().text,
              "Added \"Sky questions\" (Grade 2 EVS). Your children can find it in their test list.");
    EXPECT_TRUE(on_home_page(*window));
    EXPECT_NE(window->page(), before);
}

TEST_F(WindowActions, UnusablePaperFilesAreRefusedAndNothingIsWritten)
{
    set_pin();
    json::Json no_title = ilvor::testing::sample_paper(QStringLiteral("untitled"));
    no_title.erase("title");
    const struct {
        const char* name;
        QString file;
        const char* reason;  // the start of the reason shown after the blank line
    } cases[] = {
        {"escaping paper id",
         ilvor::testing::PackageBuilder()
             .add_paper(ilvor::testing::sample_paper(QStringLiteral("../escaped")))
             .write(data.file(QStringLiteral("in/a.ilvor"))),
         "Unsafe paper id"},
        {"invalid paper",
         ilvor::testing::PackageBuilder().add_paper(no_title).write(data.file(QStringLiteral("in/b.ilvor"))),
         "Invalid question paper:"},
        {"not a zip file",
         [&] {
             QFile f(data.file(QStringLiteral("in/c.ilvor")));
             EXPECT_TRUE(f.open(QIODevice::WriteOnly));
             f.write("hello");
             return f.fileName();
         }(),
         "This is not a valid Ilvor Prax paper file."},
        {"encrypted paper member",
         [&] {
             ilvor::testing::ZipMember locked;
             locked.name = "paper.json";
             locked.data = json::dump_pretty(ilvor::testing::sample_paper(QStringLiteral("locked")));
             locked.encrypted = true;
             return ilvor::testing::PackageBuilder().add_member(locked).write(data.file(QStringLiteral("in/d.ilvor")));
         }(),
         ""},
    };
    const QWidget* page = window->page();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        answers.messages.clear();
        answers.next_dialog(type_pin());
        EXPECT_FALSE(window->add_paper_file(c.file));
        ASSERT_EQ(answers.messages.size(), 1u);
        EXPECT_EQ(answers.last().kind, interaction::Box::Warning);
        const QString prefix = QStringLiteral("This paper file could not be added.\n\n");
        EXPECT_TRUE(answers.last().text.startsWith(prefix + QString::fromUtf8(c.reason))) << answers.last().text.toStdString();
        EXPECT_EQ(window->page(), page);
    }
    EXPECT_TRUE(db()->list_papers(std::nullopt, false).empty());
    EXPECT_FALSE(QFileInfo::exists(data.file(QStringLiteral("escaped"))));
    EXPECT_TRUE(answers.errors.empty());
}

// --- restoring a backup ---------------------------------------------------------------

class Restore : public ilvor::testing::WindowTest {
protected:
    Restore()
    {
        accept_privacy();
        set_pin();
        db()->add_student(QStringLiteral("Ann"), 2);
        db()->backup_to(backup);
    }
    // The files of the data folder, without the papers folder.
    QStringList files() const
    {
        return QDir(data.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }

    QTemporaryDir usb;  // backups are saved outside the data folder
    QString backup = usb.filePath(QStringLiteral("saved.ilvorbackup"));
};

TEST_F(Restore, BackupReplacesEverythingAndTheWindowGoesOnWorking)
{
    const auto old_db = db();
    db()->add_student(QStringLiteral("Zed"), 4);
    settings::set(*db(), settings::PARENT_PIN_HASH, security::hash_secret(QStringLiteral("9999")));

    window->restore_database(backup);

    EXPECT_EQ(answers.texts(), std::vector<QString>{"Backup restored."});
    EXPECT_NE(db(), old_db);
    EXPECT_FALSE(old_db->is_open());
    EXPECT_EQ(child_names(*db()), QStringList{"Ann"});
    EXPECT_TRUE(on_home_page(*window));
    const auto papers = db()->list_papers();
    EXPECT_FALSE(papers.empty());  // the sample papers are registered again
    for (const auto& record : papers) EXPECT_EQ(record.origin, storage::ORIGIN_SAMPLE);
    EXPECT_FALSE(files().filter(QStringLiteral(".restore")).size());

    // The backup's PIN opens the parent section, on the restored data.
    answers.next_dialog(type_pin());
    window->show_parent();
    auto* page = dynamic_cast<parent::ParentPage*>(window->page());
    ASSERT_NE(page, nullptr);
    // Built on the restored data: its children's table lists the backup's child.
    ilvor::testing::show_tab(*page, QStringLiteral("Children"));
    QTableWidget* table = nullptr;
    for (auto* candidate : page->findChildren<QTableWidget*>())
        if (candidate->accessibleName() == QStringLiteral("Children")) table = candidate;
    ASSERT_NE(table, nullptr);
    ASSERT_EQ(table->rowCount(), 1);
    EXPECT_EQ(table->item(0, 0)->text(), "Ann");

    // The window writes on: a child added in its Children tab is stored in the
    // restored file and listed there.
    answers.next_dialog([](QDialog& dialog) {
        part<QLineEdit>(dialog, QStringLiteral("ChildName"))->setText(QStringLiteral("Bo"));
        dialog.accept();
        return dialog.result();
    });
    labelled(*page, QStringLiteral("Add a child"))->click();
    EXPECT_EQ(child_names(*db()), (QStringList{"Ann", "Bo"}));
    EXPECT_EQ(table->rowCount(), 2);
    EXPECT_TRUE(answers.errors.empty());
}

// The busy indicator of a restore shows how far it has come, for a backup of
// this version (its counts counted afresh) and for an older one (migrated), its
// bar moving forward only and ending full.
TEST_F(Restore, TheIndicatorShowsHowFarTheRestoreHasCome)
{
    const QString older = data.file(QStringLiteral("older.ilvorbackup"));
    ilvor::testing::write_version_1_database(
        older, "INSERT INTO students VALUES (1, 'Old', 3, '2020-01-01T00:00:00+00:00');");
    for (const QString& chosen : {backup, older}) {
        ilvor::testing::IndicatorWatch watch;
        answers.messages.clear();
        window->restore_database(chosen);
        EXPECT_EQ(answers.texts(), std::vector<QString>{"Backup restored."}) << chosen.toStdString();
        EXPECT_EQ(watch.words, QStringList{QStringLiteral("Restoring the backup\u2026")});
        EXPECT_GT(watch.maximum, 0);
        ASSERT_FALSE(watch.values.empty()) << chosen.toStdString();
        EXPECT_EQ(watch.values.back(), watch.maximum) << chosen.toStdString();
        EXPECT_TRUE(std::is_sorted(watch.values.begin(), watch.values.end())) << chosen.toStdString();
    }
    EXPECT_EQ(child_names(*db()), QStringList{"Old"});
    EXPECT_TRUE(answers.errors.empty());
}

// The copy is put in place (the earlier file removed, the copy opened) while
// the busy bar still stands: when it goes, the live file is the restored one.
TEST_F(Restore, TheCopyIsPutInPlaceBehindTheBusyBar)
{
    db()->add_student(QStringLiteral("Zed"), 4);
    QStringList left;
    QStringList children;
    {
        const ilvor::testing::AtIndicator bar_hidden(QEvent::Hide, [&] {
            left = files().filter(QStringLiteral(".restore"));
            children = child_names(storage::Database(data.file(QStringLiteral("ilvor.db"))));
        });
        window->restore_database(backup);
    }
    EXPECT_EQ(answers.texts(), std::vector<QString>{"Backup restored."});
    EXPECT_EQ(left, QStringList());
    EXPECT_EQ(children, QStringList{"Ann"});
    EXPECT_EQ(child_names(*db()), QStringList{"Ann"});
    EXPECT_TRUE(answers.errors.empty());
}

TEST_F(Restore, OlderBackupIsBroughtUpToDate)
{
    const QString older = data.file(QStringLiteral("older.ilvorbackup"));
    ilvor::testing::write_version_1_database(
        older, "INSERT INTO students VALUES (1, 'Old', 3, '2020-01-01T00:00:00+00:00');");
    window->restore_database(older);
    EXPECT_EQ(answers.texts(), std::vector<QString>{"Backup restored."});
    {
        // Read as the window left the file, before the test opens it itself.
        sqlite::Connection file(data.file(QStringLiteral("ilvor.db")), 0x00000001);  // read only
        sqlite::Statement version(file.handle(), "PRAGMA user_version");
        version.step();
        EXPECT_EQ(version.get_int(0), storage::SCHEMA_VERSION);
    }
    EXPECT_EQ(child_names(*db()), QStringList{"Old"});
    EXPECT_EQ(db()->get_student(1)->avatar, std::nullopt);  // a column the migrations added
}

// A written answer typed longer than its box now takes, before the box had a
// bound, is restored cut to the bound at the end of a whole letter, its marks
// as they were stored; every other answer is restored as it was.
TEST_F(Restore, AWrittenAnswerTypedLongerThanTheBoundIsCutAtAWholeLetter)
{
    const QString w4001(4001, u'w');
    // A letter and its two marks across the bound: the cut comes before the letter.
    const QString straddling = QString(3998, u'x') + QStringLiteral("e\u0301\u0301") + QString(50, u'y');
    const QString at_bound(4000, u'z');
    {
        sqlite::Connection file(backup, 0x00000002);  // read and write
        file.exec("INSERT INTO papers (paper_id, version, title, grade, subject, total_marks, origin, package_path, "
                  "installed_at) VALUES ('apples', 1, 'Apples', 2, 'maths', 3, 'sample', 'x', '2024-01-01T00:00:00+00:00');"
                  "INSERT INTO attempts (id, student_id, paper_id, paper_version, started_at, status) VALUES "
                  "(1, (SELECT MIN(id) FROM students), 'apples', 1, '2024-01-01T00:00:00+00:00', 'in_progress')");
        sqlite::Statement add(file.handle(), "INSERT INTO responses (attempt_id, question_id, response_json, score, "
                                             "max_score) VALUES (1, ?1, json_quote(?2), ?3, 1)");
        const std::vector<std::pair<QString, double>> answers_ = {{w4001, 1}, {straddling, 0.5}, {at_bound, 0}};
        int n = 0;
        for (const auto& [text, score] : answers_) {
            add.reset();
            add.bind(1, QStringLiteral("q%1").arg(++n));
            add.bind(2, text);
            add.bind(3, score);
            add.step();
        }
    }

    window->restore_database(backup);

    EXPECT_EQ(answers.texts(), std::vector<QString>{"Backup restored."});
    sqlite::Connection file(data.file(QStringLiteral("ilvor.db")), 0x00000001);  // read only
    sqlite::Statement stored(file.handle(), "SELECT json_extract(response_json, '$'), score FROM responses ORDER BY question_id");
    const std::vector<std::pair<QString, double>> expected = {
        {QString(4000, u'w'), 1}, {QString(3998, u'x'), 0.5}, {at_bound, 0}};
    for (const auto& [text, score] : expected) {
        ASSERT_TRUE(stored.step());
        EXPECT_EQ(stored.get_text(0), text);
        EXPECT_EQ(stored.get_double(1), score);
    }
    EXPECT_FALSE(stored.step());
    EXPECT_TRUE(answers.errors.empty());
}

// A file that passes the backup check but cannot be opened as this program's
// database: the restore stops before the live database is touched.
TEST_F(Restore, BrokenBackupIsRefusedAndNothingIsLost)
{
    const QString broken = data.file(QStringLiteral("broken.ilvorbackup"));
    {
        sqlite::Connection file(broken, 0x00000002 | 0x00000004);
        // Every table of version 1, but not as the program makes them: the next
        // migration could not add its column.
        file.exec("CREATE TABLE students (id INTEGER, birthday TEXT); CREATE TABLE papers (x);"
                  "CREATE TABLE attempts (x); CREATE TABLE responses (x); CREATE TABLE settings (x);"
                  "INSERT INTO students VALUES (1, NULL); PRAGMA user_version = 1;");
    }
    EXPECT_THROW(storage::Database::check_backup(broken), ValueError);
    db()->add_student(QStringLiteral("Zed"), 4);
    const auto live = db();
    const QWidget* page = window->page();

    // Restored without the settings' check first, the staged copy is checked itself.
    window->restore_database(broken);

    EXPECT_TRUE(live->is_open());
    EXPECT_EQ(child_names(*db()), (QStringList{"Ann", "Zed"}));
    EXPECT_EQ(window->page(), page);
    ASSERT_EQ(answers.messages.size(), 1u);  // never "Backup restored."
    EXPECT_EQ(answers.last().text, QStringLiteral("This is not an Ilvor Prax backup file.\n\nIt is a database, but not one "
                                                  "Ilvor Prax saves: it may belong to another program, or was changed "
                                                  "outside Ilvor Prax."));
    EXPECT_FALSE(files().filter(QStringLiteral(".restore")).size());
}

// A backup the data folder's disk has no room to copy: told in plain words
// with the reason, and the window goes on with the family's database.
TEST_F(Restore, NoRoomToStageTheCopyIsToldAndNothingIsLost)
{
    const QString huge = usb.filePath(QStringLiteral("huge.ilvorbackup"));
    ASSERT_TRUE(QFile::copy(backup, huge));
    ASSERT_EQ(storage::Database::check_backup(huge), 1);
    // Longer than the disk's free space, without taking any of it: the room is
    // looked at before anything else of the file.
    ASSERT_TRUE(QFile(huge).resize(QStorageInfo(data.path()).bytesAvailable() + (qint64(1) << 30)));
    db()->add_student(QStringLiteral("Zed"), 4);
    const auto live = db();
    const QWidget* page = window->page();

    window->restore_database(huge);

    ASSERT_EQ(answers.messages.size(), 1u);
    EXPECT_EQ(answers.last().kind, interaction::Box::Warning);
    EXPECT_TRUE(answers.last().text.startsWith(QStringLiteral(
        "The backup could not be restored: the disk that holds the Ilvor Prax data has not enough free space")))
        << answers.last().text.toStdString();
    EXPECT_TRUE(answers.last().text.contains(QStringLiteral("Nothing was changed.")));
    EXPECT_TRUE(answers.errors.empty());
    EXPECT_TRUE(live->is_open());
    EXPECT_EQ(db(), live);
    EXPECT_EQ(child_names(*db()), (QStringList{"Ann", "Zed"}));
    EXPECT_EQ(window->page(), page);
    EXPECT_FALSE(files().filter(QStringLiteral(".restore")).size());
}

TEST_F(Restore, TheLiveDatabaseItselfIsRefused)
{
    QFile::link(db()->path(), data.file(QStringLiteral("link.ilvorbackup")));
    const QString spellings[] = {
        db()->path(),
        data.path() + QStringLiteral("/./ilvor.db"),
        data.file(QStringLiteral("link.ilvorbackup")),
    };
    db()->add_student(QStringLiteral("Zed"), 4);
    const auto live = db();
    for (const QString& path : spellings) {
        SCOPED_TRACE(path.toStdString());
        answers.messages.clear();
        window->restore_database(path);
        ASSERT_EQ(answers.messages.size(), 1u);
        EXPECT_EQ(answers.last().kind, interaction::Box::Warning);
        EXPECT_EQ(answers.last().text,
                  "This is the database Ilvor Prax is using now, not a backup.\n\nChoose a backup file to restore.");
        EXPECT_TRUE(live->is_open());
        EXPECT_EQ(child_names(*live), (QStringList{"Ann", "Zed"}));
    }
}

// The settings tab asks for the restore from inside its own slot: its page and
// the old database are left alone afterwards, and the page goes with the next
// turn of the event loop.
TEST_F(Restore, ParentPageThatAskedIsReplacedAndNeverTouchedAgain)
{
    answers.next_dialog(type_pin());
    window->show_parent();
    QPointer<parent::ParentPage> page = dynamic_cast<parent::ParentPage*>(window->page());
    ASSERT_TRUE(page);
    const auto old_db = db();
    db()->add_student(QStringLiteral("Zed"), 4);

    ilvor::testing::show_tab(*page, QStringLiteral("Settings"));
    answers.next_file(backup);
    answers.next_button(QMessageBox::Yes);
    ilvor::testing::click(*page, QStringLiteral("Restore from a backup\u2026"));

    EXPECT_EQ(answers.texts(), (std::vector<QString>{
                                   "This backup has 1 child profile.\n\nRestoring REPLACES everything currently in "
                                   "Ilvor Prax (children, results, PIN and settings) with the backup. Continue?",
                                   "Backup restored."}));
    EXPECT_TRUE(on_home_page(*window));
    EXPECT_FALSE(old_db->is_open());
    EXPECT_EQ(child_names(*db()), QStringList{"Ann"});
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(page);
    EXPECT_TRUE(answers.errors.empty());
}

}  // namespace
