// The main window: its header bar, the page switch (reader stopped, old page
// detached and deleted later, never under its own handler or open box), the
// result lookup, a page that fails to build, and the close guard.
#include "ui/window/main_window.h"

#include "core/base/errors.h"
#include "core/library/library.h"
#include "core/base/places.h"
#include "core/secrets/passcode.h"
#include "core/storage/sqlite.h"
#include "support/database_peek.h"
#include "support/temp_data_dir.h"
#include "support/ui/answering.h"
#include "support/ui/when_shown.h"
#include "support/ui/fake_speech.h"
#include "ui/base/interaction.h"
#include "ui/pages/exam_page.h"
#include "ui/pages/home_page.h"
#include "ui/pages/papers_page.h"
#include "ui/pages/result_page.h"
#include "ui/pages/students_page.h"
#include "ui/base/speech.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QLayout>
#include <QMessageBox>
#include <QPointer>
#include <QTemporaryDir>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include "support/qt_printers.h"

using namespace ilvor;
using main_window::MainWindow;

namespace {

// A page of the window's tests: a title, maybe a reader, maybe playing an exam
// page that answers the close guard, and a button whose click runs `on_click`.
class TestPage : public QWidget, public pages::PageContract {
public:
    // The click calls `on_click` through the page, not a copy taken here, so a test may assign the
    // handler after the page is built. The click also goes through `interaction::guard`, like the
    // guarded calls the tests make themselves.
    explicit TestPage(QString title = {}, bool exam = false) : title_(std::move(title)), exam_(exam)
    {
        button = new QPushButton(QStringLiteral("Go"), this);
        QObject::connect(button, &QPushButton::clicked, this, interaction::guard([this] { on_click(); }));
    }
    QString title() const override { return title_; }
    speech::Reader* reader() override { return reader_.get(); }
    bool is_exam() const override { return exam_; }
    // Counts the question before answering it, so a test can tell a page that was never asked
    // (`asked` is 0) from one that was asked and agreed.
    bool confirm_leave() override
    {
        ++asked;
        return may_leave;
    }

    // Empty unless a test fills it, in which case `reader()` gives null: the page without a reader
    // that the window has to cope with.
    std::unique_ptr<speech::Reader> reader_;
    bool may_leave = true;
    int asked = 0;
    QPushButton* button = nullptr;
    // Starts as a handler that does nothing, because calling an empty `std::function` throws.
    std::function<void()> on_click = [] {};

private:
    QString title_;
    bool exam_;
};

// A test body runs outside any event loop, so a page given to `deleteLater()` stays alive until
// this is called. Only deferred deletions are delivered, for every object that has one pending;
// other posted events stay in the queue. Tests check that a page is still there before the call
// and gone after it.
void delete_later_now()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Looks inside the header bar first, so a button of the same name on a page can't be taken for it.
// A window without the header bar would crash here, as the first lookup isn't checked.
QPushButton* home_button(MainWindow& window)
{
    return window.findChild<QFrame*>(QStringLiteral("HeaderBar"))->findChild<QPushButton*>(QStringLiteral("HeaderButton"));
}

class MainWindowTest : public ::testing::Test {
protected:
    MainWindowTest() : db(std::make_shared<storage::Database>(library::open_database())) {}

    // A sample paper registered for the tests, with an attempt of `child` at it.
    qint64 attempt_at_sample(const storage::Student& child)
    {
        // An `ASSERT_` macro can't be used here, since it returns without a value and this method
        // returns an id. A failed installation is therefore recorded and the code goes on to
        // `front()`, which needs at least one listed paper.
        EXPECT_TRUE(library::install_sample_papers(*db).isEmpty());
        const storage::PaperRecord record = db->list_papers().front();
        const paper::LoadedPaper loaded = library::open_paper(record);
        return db->start_attempt(child.id, loaded.paper);
    }

    // The order of these members matters: they are built from top to bottom, so the temporary data
    // folder is there before the constructor opens the database, and the fixture's hold on the
    // database is given up before the folder goes.
    ilvor::testing::TempDataDir data;
    ilvor::testing::Answering answers;
    std::shared_ptr<storage::Database> db;
};

TEST_F(MainWindowTest, StartsOnTheHomePageWithTheHeaderBar)
{
    MainWindow window(db);
    EXPECT_NE(dynamic_cast<pages::HomePage*>(window.page()), nullptr);
    EXPECT_EQ(window.page_title_text(), QString());
    EXPECT_TRUE(window.home_button_visible());
    EXPECT_FALSE(window.isVisible());  // start-up shows it
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Ilvor Prax - Smart exam practice for young learners"));
    EXPECT_EQ(window.size(), QSize(1100, 780));
    EXPECT_EQ(window.minimumSize(), QSize(900, 500));

    auto* header = window.findChild<QFrame*>(QStringLiteral("HeaderBar"));
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->layout()->contentsMargins(), QMargins(16, 8, 16, 8));
    EXPECT_EQ(home_button(window)->text(), QStringLiteral("Home"));
    bool has_name = false;
    // The label is recognised by its whole rich text, so a change of wording, size or spacing in
    // the header has to be made here too.
    for (auto* label : header->findChildren<QLabel*>())
        has_name |= label->text() == QStringLiteral("<b style='font-size:20px'>Ilvor Prax</b>&nbsp;&nbsp;<span "
                                                     "style='font-size:13px'>Smart exam practice for young "
                                                     "learners</span>");
    EXPECT_TRUE(has_name);

    // Its pages are built on the database it was given.
    db->add_student(QStringLiteral("Mia"), 3);
    // The child was added after the window was built, so finding her also shows that the page
    // reads the database when it is made.
    window.show_students();
    QStringList children;
    for (auto* button : window.page()->findChildren<QAbstractButton*>()) children << button->text();
    // `filter` matches part of a text, so the button may say more than the name; the count of 1
    // means that exactly one button mentions her.
    EXPECT_EQ(children.filter(QStringLiteral("Mia")).size(), 1);
    EXPECT_TRUE(answers.errors.empty());
}

TEST_F(MainWindowTest, ReplacedPageHasItsReaderStoppedAndIsDeletedOnTheNextTurn)
{
    const auto log = std::make_shared<ilvor::testing::SpeechLog>();
    // The fake goes in before the reader is made, so no real speech engine comes into play. The
    // factory is shared by the whole program, which is why the earlier one is kept and put back at
    // the end. The log is held by shared pointer, so it can be read however long an engine lives.
    auto previous =
        speech::set_engine_factory([log] { return std::make_unique<ilvor::testing::FakeSpeechEngine>(log); });
    MainWindow window(db);
    auto* first = new TestPage(QStringLiteral("First"));
    first->reader_ = std::make_unique<speech::Reader>();
    window.show_page(first);
    EXPECT_EQ(window.page_title_text(), QStringLiteral("First"));
    // Building and showing pages may already have stopped speech, so the test counts from here:
    // the switch must add exactly one stop, and the later switch from a page without a reader
    // none.
    const int stops_before = log->stops;

    QPointer<TestPage> old(first);
    window.show_page(new TestPage(QStringLiteral("Second")));
    EXPECT_EQ(log->stops, stops_before + 1);
    // An assertion that ends the test, because the next lines use the page through this pointer.
    ASSERT_TRUE(old);  // still there until the event loop turns
    EXPECT_EQ(old->parent(), nullptr);
    EXPECT_TRUE(old->isHidden());
    EXPECT_EQ(window.page_title_text(), QStringLiteral("Second"));
    delete_later_now();
    EXPECT_FALSE(old);

    // A page without a reader goes without any speech call.
    window.show_page(new TestPage);
    EXPECT_EQ(log->stops, stops_before + 1);
    speech::set_engine_factory(std::move(previous));
}

TEST_F(MainWindowTest, HomeButtonIsHiddenExactlyWhileAnExamPageIsCurrent)
{
    MainWindow window(db);
    // This page is an exam only by what `is_exam()` answers, so the window has to go by the page
    // contract and not by the class of the page.
    window.show_page(new TestPage(QStringLiteral("Sums"), true));
    EXPECT_FALSE(window.home_button_visible());
    EXPECT_EQ(window.page_title_text(), QStringLiteral("Sums"));
    window.show_page(new TestPage(QStringLiteral("Your result")));
    EXPECT_TRUE(window.home_button_visible());

    // The real exam page counts as one too.
    const storage::Student child = db->add_student(QStringLiteral("Mia"), 3);
    ASSERT_TRUE(library::install_sample_papers(*db).isEmpty());
    const paper::LoadedPaper loaded = library::open_paper(db->list_papers().front());
    window.show_exam(child, loaded.paper, loaded.key);
    EXPECT_NE(dynamic_cast<pages::ExamPage*>(window.page()), nullptr);
    EXPECT_FALSE(window.home_button_visible());
}

TEST_F(MainWindowTest, HomeButtonShowsANewHomePage)
{
    MainWindow window(db);
    window.show();
    window.show_students();
    EXPECT_EQ(window.page_title_text(), QStringLiteral("Who is taking a test?"));
    QTest::mouseClick(home_button(window), Qt::LeftButton);
    EXPECT_NE(dynamic_cast<pages::HomePage*>(window.page()), nullptr);
    EXPECT_EQ(window.page_title_text(), QString());
    EXPECT_TRUE(answers.errors.empty());
}

TEST_F(MainWindowTest, PageAskingForItsOwnReplacementOutlivesItsHandler)
{
    MainWindow window(db);
    window.show();
    auto* page = new TestPage(QStringLiteral("Parent section"));
    window.show_page(page);
    bool alive_after_switch = false;
    // The handler is stored in the page it replaces. Were the page deleted inside `show_home()`,
    // this very lambda would be destroyed while running, so the page is watched through a
    // `QPointer` and its title is read only if it still exists.
    page->on_click = [&, page] {
        QPointer<TestPage> self(page);
        window.show_home();
        alive_after_switch = self && self->title() == QStringLiteral("Parent section");
    };
    QPointer<TestPage> old(page);
    QTest::mouseClick(page->button, Qt::LeftButton);
    EXPECT_TRUE(alive_after_switch);
    EXPECT_NE(dynamic_cast<pages::HomePage*>(window.page()), nullptr);
    // The click has returned, so the handler is finished and the page may now go.
    delete_later_now();
    EXPECT_FALSE(old);
    EXPECT_TRUE(answers.errors.empty());
}

// A timer replaces the page while the page's own message box is open (as the
// countdown does during the finish question): the page must outlive the box
// and the handler that waits on it, and go once the handler is done.
TEST_F(MainWindowTest, PageReplacedWhileItsOwnBoxIsOpenLivesUntilTheBoxReturns)
{
    MainWindow window(db);
    window.show();
    auto* page = new TestPage(QStringLiteral("Sums"), true);
    window.show_page(page);
    QPointer<TestPage> old(page);

    bool alive_after_box = false;
    bool box_open_when_replaced = false;
    page->on_click = [&, page] {
        // Has to be set up before the box opens: `message()` doesn't return until the box is
        // answered, so the replacement and the answer must both come from inside the box's own
        // event loop.
        const ilvor::testing::WhenShown countdown(QStringLiteral("the finish question"),
                                                  ilvor::testing::of_kind<QMessageBox>(), [&](QWidget& shown) {
                                                      // A plain `deleteLater()` called at this point could
                                                      // be carried out by the box's own loop, taking the
                                                      // page and its child, the box, away while
                                                      // `message()` is still running.
                                                      window.show_page(new TestPage(QStringLiteral("Your result")));
                                                      // Noted before No is clicked, since the click closes
                                                      // the box and the check would then say nothing about
                                                      // the moment of the switch.
                                                      box_open_when_replaced = shown.isVisible();
                                                      static_cast<QMessageBox&>(shown).button(QMessageBox::No)->click();
                                                  });
        // The box the program's boxes are: a real one, with the page as parent.
        interaction::DesktopInteraction desktop;
        desktop.message(page, interaction::Box::Question, QStringLiteral("Finish test"),
                        QStringLiteral("Finish the test now?"), QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
        // Runs after the box has returned but still inside the page's click handler, the last
        // moment at which the page is needed.
        alive_after_box = old && old->title() == QStringLiteral("Sums");
    };
    page->button->click();
    EXPECT_TRUE(box_open_when_replaced);
    EXPECT_TRUE(alive_after_box);
    EXPECT_EQ(window.page_title_text(), QStringLiteral("Your result"));
    EXPECT_TRUE(window.home_button_visible());
    delete_later_now();
    EXPECT_FALSE(old);
    EXPECT_TRUE(answers.errors.empty());
}

TEST_F(MainWindowTest, PageThatFailsToBuildLeavesTheCurrentPage)
{
    MainWindow window(db);
    window.show();
    window.show_page(new TestPage(QStringLiteral("Sums"), true));
    QWidget* before = window.page();
    db->close();  // the children page cannot read the children now
    // `guarded` catches what the failing page throws and reports it, so it arrives in
    // `answers.errors` instead of ending the test.
    interaction::guarded([&] { window.show_students(); });
    ASSERT_EQ(answers.errors.size(), 1u);
    EXPECT_EQ(window.page(), before);
    EXPECT_EQ(window.page_title_text(), QStringLiteral("Sums"));
    // The header must still fit the page that stayed: an exam page is current, so the Home button
    // remains hidden.
    EXPECT_FALSE(window.home_button_visible());
}

// The children can be read but not their passcodes: the page fails while it
// makes a child's button, and leaves no widget of its own behind.
TEST_F(MainWindowTest, PageThatFailsHalfwayLeavesTheCurrentPage)
{
    db->add_student(QStringLiteral("Asha"), 3);
    MainWindow window(db);
    window.show();
    QWidget* before = window.page();
    // A widget without a parent counts as a top-level one, so a half-built page left behind would
    // make this number grow even though the window never showed it.
    const qsizetype windows = QApplication::topLevelWidgets().size();
    ilvor::testing::DatabasePeek(*db).statement("DROP TABLE settings").run();
    interaction::guarded([&] { window.show_students(); });
    ASSERT_EQ(answers.errors.size(), 1u);
    EXPECT_EQ(window.page(), before);
    EXPECT_EQ(QApplication::topLevelWidgets().size(), windows);
}

TEST_F(MainWindowTest, PagesKeepTheDatabaseTheyWereBuiltWith)
{
    MainWindow window(db);
    window.show_students();
    // A weak pointer watches the database without keeping it open, so it expires only when the
    // last real owner lets go.
    std::weak_ptr<storage::Database> first = db;
    QPointer<QWidget> page = window.page();
    QTemporaryDir usb;
    const QString backup = usb.filePath(QStringLiteral("saved.ilvorbackup"));
    db->backup_to(backup);
    window.restore_database(backup);
    // The restore has moved the window to another database, and this drops the fixture's own
    // share. What still keeps the first database alive is the children page, so it must expire
    // once that page is really deleted, not merely replaced.
    db.reset();
    EXPECT_FALSE(first.expired());  // the children page still holds it
    window.show_home();
    delete_later_now();
    EXPECT_FALSE(page);
    EXPECT_TRUE(first.expired());
}

TEST_F(MainWindowTest, ShowResultOpensTheAttemptsPaperVersionForItsChild)
{
    MainWindow window(db);
    const storage::Student child = db->add_student(QStringLiteral("Mia"), 3);
    const qint64 attempt = attempt_at_sample(child);
    window.show_result(attempt);
    EXPECT_NE(dynamic_cast<pages::ResultPage*>(window.page()), nullptr);
    EXPECT_EQ(window.page_title_text(), QStringLiteral("Your result"));
    EXPECT_TRUE(answers.messages.empty());
}

TEST_F(MainWindowTest, ShowResultWarnsWhenTheAttemptItsPaperOrItsChildIsGone)
{
    struct Case {
        const char* name;
        // Gets the id of a real attempt, spoils one thing the lookup needs, and returns the id to
        // ask for. Only the first case returns a different id; the others keep the id and remove
        // what it leads to.
        std::function<qint64(storage::Database&, const storage::Student&, qint64 attempt)> prepare;
    };
    const Case cases[] = {
        {"no such attempt", [](auto&, auto&, qint64 attempt) { return attempt + 100; }},
        {"paper version removed",
         [](storage::Database& db, auto&, qint64 attempt) {
             db.remove_paper(db.get_attempt(attempt)->paper_id);
             return attempt;
         }},
        {"child deleted",
         [](storage::Database& db, const storage::Student& child, qint64 attempt) {
             db.delete_student(child.id);
             return attempt;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case has its own data folder and its own recorder of boxes, so the count of one
        // message below starts from nothing. The folder must come before the database is opened.
        ilvor::testing::TempDataDir fresh;
        ilvor::testing::Answering box;
        db = std::make_shared<storage::Database>(library::open_database());
        MainWindow window(db);
        const storage::Student child = db->add_student(QStringLiteral("Mia"), 3);
        const qint64 id = c.prepare(*db, child, attempt_at_sample(child));
        // A page with a title of its own, so that staying on it can't be confused with falling
        // back to the home page, whose title is empty.
        window.show_page(new TestPage(QStringLiteral("Results for Mia")));
        QWidget* before = window.page();

        window.show_result(id);
        EXPECT_EQ(window.page(), before);
        EXPECT_EQ(window.page_title_text(), QStringLiteral("Results for Mia"));
        ASSERT_EQ(box.messages.size(), 1u);
        EXPECT_EQ(box.last().kind, interaction::Box::Warning);
        EXPECT_EQ(box.last().title, QStringLiteral("Ilvor Prax"));
        EXPECT_EQ(box.last().text, QStringLiteral("This result could not be found."));
    }
}

TEST_F(MainWindowTest, ShowResultNamesAPaperFileThatCannotBeOpened)
{
    // A copy of a sample paper registered from the papers folder, then removed.
    ASSERT_TRUE(QDir().mkpath(places::papers_dir()));
    const QString path = QDir(places::papers_dir()).filePath(QStringLiteral("gone.json"));
    const storage::PaperRecord sample = [&] {
        EXPECT_TRUE(library::install_sample_papers(*db).isEmpty());
        return db->list_papers().front();
    }();
    ASSERT_TRUE(QFile::copy(sample.package_path, path));
    const paper::LoadedPaper loaded = paper::load_paper(path);
    // The sample's own registration is removed first, so that the paper is known only by the path
    // of the copy, the file that is about to disappear.
    db->remove_paper(sample.paper_id);
    db->register_paper(loaded.paper, path, storage::ORIGIN_PURCHASED);
    const storage::Student child = db->add_student(QStringLiteral("Mia"), 3);
    const qint64 attempt = db->start_attempt(child.id, loaded.paper);
    // Removed only after the attempt is stored: attempt, paper record and child can all still be
    // found, and opening the file is the one step that fails. That gives the message with the
    // title and path, not the general one that the result could not be found.
    ASSERT_TRUE(QFile::remove(path));

    MainWindow window(db);
    QWidget* before = window.page();
    window.show_result(attempt);
    EXPECT_EQ(window.page(), before);
    ASSERT_EQ(answers.messages.size(), 1u);
    EXPECT_EQ(answers.messages[0].text, loaded.paper.title
                                            + QStringLiteral(" could not be opened, so this result can't be shown: "
                                                             "No such file or directory: ")
                                            + path);
    // A lost file is an expected case, told in a message box, and must not also come up as a
    // program error.
    EXPECT_TRUE(answers.errors.empty());
}

TEST_F(MainWindowTest, OpenChildWithoutPasscodeGoesStraightToTheirPapers)
{
    MainWindow window(db);
    const storage::Student child = db->add_student(QStringLiteral("Mia"), 3);
    window.show_students();
    window.open_child(child);
    EXPECT_NE(dynamic_cast<pages::PapersPage*>(window.page()), nullptr);
    EXPECT_EQ(window.page_title_text(), QStringLiteral("Tests for Mia"));
    EXPECT_TRUE(answers.dialogs.empty());
}

TEST_F(MainWindowTest, OpenChildWithPasscodeAsksThePadOnTheWindowAndACancelKeepsThePicker)
{
    MainWindow window(db);
    const storage::Student child = db->add_student(QStringLiteral("Mia"), 3);
    passcode::set_passcode(*db, child.id, QStringLiteral("number"), QStringLiteral("1234"));
    window.show_students();
    QWidget* picker = window.page();

    QWidget* pad_parent = nullptr;
    // The test answers in place of the pad, so no code is typed; the rejection alone stands for a
    // cancel. The parent is noted here, while the pad exists.
    answers.next_dialog([&](QDialog& pad) {
        pad_parent = pad.parentWidget();
        return QDialog::Rejected;
    });
    window.open_child(child);
    EXPECT_EQ(answers.dialogs.size(), 1u);
    EXPECT_EQ(pad_parent, &window);
    EXPECT_EQ(window.page(), picker);
    EXPECT_EQ(window.page_title_text(), QStringLiteral("Who is taking a test?"));

    answers.next_dialog([](QDialog&) { return QDialog::Accepted; });
    window.open_child(child);
    EXPECT_NE(dynamic_cast<pages::PapersPage*>(window.page()), nullptr);
    EXPECT_TRUE(answers.errors.empty());
}

TEST_F(MainWindowTest, ClosingAsksOnlyARunningTestAndARefusalKeepsTheWindow)
{
    MainWindow window(db);
    window.show();
    // `close()` returns false when the window refuses to close. The window lives on the test's
    // stack and closing only hides it, so the same window can be shown again for the next part.
    EXPECT_TRUE(window.close());  // the home page: no question
    EXPECT_TRUE(answers.messages.empty());

    window.show();
    auto* exam = new TestPage(QStringLiteral("Sums"), true);
    exam->may_leave = false;
    window.show_page(exam);
    EXPECT_FALSE(window.close());
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(exam->asked, 1);
    EXPECT_EQ(window.page(), exam);

    exam->may_leave = true;
    EXPECT_TRUE(window.close());
    // The count goes from 1 to 2: each attempt to close asks afresh, and an earlier refusal isn't
    // remembered.
    EXPECT_EQ(exam->asked, 2);
    EXPECT_FALSE(window.isVisible());

    window.show();
    auto* result = new TestPage(QStringLiteral("Your result"));
    window.show_page(result);
    EXPECT_TRUE(window.close());
    // The ordinary page would have agreed to close if asked, so only this count shows that the
    // question is kept for exam pages.
    EXPECT_EQ(result->asked, 0);
}

}  // namespace
