// The results tab: the family's marking queue (bar, "Mark now", the tab's
// label) and the child chooser, on a real parent page in a real main window.
#include "ui/parent/results_view.h"

#include "core/progress/finishing.h"
#include "core/base/places.h"
#include "core/storage/sqlite.h"
#include "support/database_peek.h"
#include "support/paper_file.h"
#include "support/ui/answering.h"
#include "support/ui/buttons.h"
#include "support/ui/dialog_parts.h"
#include "support/ui/indicator_watch.h"
#include "support/ui/results_family.h"
#include "ui/window/main_window.h"
#include "ui/parent/marking_dialog.h"
#include "ui/parent/parent_page.h"
#include "ui/parent/progress_view.h"
#include "ui/base/theme.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QApplication>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include "support/qt_printers.h"

using namespace ilvor;
using namespace ilvor::parent;
using ilvor::testing::labelled;
using ilvor::testing::mark_box;
using ilvor::testing::named;
using ilvor::testing::part;
using ilvor::testing::written_answers;
using ilvor::testing::written_paper;

namespace {

using ilvor::testing::find_button;

// Opens with the full stop that closes the count sentence, so expected bar texts are written as
// the counted part plus this tail.
const QString TAIL = QStringLiteral(". Scores and certificates are final only after you mark them.");

// Reads the entries in row order, so one comparison against a list checks the texts, their order
// and their number together.
QStringList items(const QComboBox* combo)
{
    QStringList out;
    for (int i = 0; i < combo->count(); ++i) out << combo->itemText(i);
    return out;
}

// The list of children and the list of every child's tests (no child named).
const std::string CHILDREN_READ = "FROM students ORDER BY";
// Both constants are fragments of SQL text looked for in logged statements, so they have to follow
// the wording of the real queries. If that wording changes, an expected count of 1 fails at once,
// but an expected count of 0 still holds and has to be rechecked by hand.
const std::string FAMILY_TESTS_READ = "FROM attempts WHERE 1 = 1 AND submitted_at";

// Fixture for the tab. A test first stores children and attempts through the family, then calls
// open(), and only after that uses the finders, because they all search under the page that open()
// sets. Finders look the widget up afresh on each call, so they keep working after a second
// open().
class ResultsTab : public ::testing::Test {
protected:
    // Builds the parent page now, as the main window does after the PIN.
    ResultsView& open()
    {
        // A second open() in one test builds the new window before the old one is destroyed, and
        // the old page goes with its window. A view reference kept from an earlier open() must not
        // be used afterwards.
        window = std::make_unique<main_window::MainWindow>(family.db);
        window->show_page(new ParentPage(family.db, window->centralWidget()));
        window->show();
        // The cast is unchecked and holds because the page shown on the line before is a
        // ParentPage.
        page = static_cast<ParentPage*>(window->page());
        return *page->findChild<parent::ResultsView*>();
    }
    // Relies on the results tab being the first one. Expected labels contain a doubled ampersand
    // because Qt takes a single one in a tab label as a shortcut mark.
    QString tab_label() const { return page->findChild<QTabWidget*>()->tabText(0); }
    // The tab's parts as the parent sees them.
    QComboBox* chooser() const { return part<QComboBox>(*page, QStringLiteral("Child")); }
    QFrame* bar() const { return part<QFrame>(*page, QStringLiteral("ToMark")); }
    QLabel* bar_text() const { return part<QLabel>(*page, QStringLiteral("ToMarkText")); }
    QPushButton* focus_button() const { return labelled(*page, QStringLiteral("Make a practice test on weak areas")); }
    QPushButton* report_button() const { return labelled(*page, QStringLiteral("Print progress report")); }
    QTableView* tests_table() const { return named<QTableView>(*page, QStringLiteral("Tests taken")); }
    // The paragraph of insights beside the chart.
    QLabel* insight_label() const
    {
        // Depends on the insights label being the first item of this row; if another widget is put
        // before it, the cast gives null.
        return qobject_cast<QLabel*>(part<QHBoxLayout>(*page, QStringLiteral("Overview"))->itemAt(0)->widget());
    }
    // The answers still queued in one attempt.
    int queued(qint64 attempt) const
    {
        // Counts from the stored responses rather than from the page, so a test can tell that
        // marks really reached the database, or that nothing was touched.
        int n = 0;
        for (const auto& [id, r] : family.db->get_responses(attempt))
            if (r.status == grading::QUEUED) ++n;
        return n;
    }

    // Members are destroyed in reverse order, so the window, which works on this family's
    // database, is gone before the family is. Keep the window declared after it.
    ilvor::testing::ResultsFamily family;
    // Supplies the replies to dialogs and message boxes and records which ones appeared. Replies
    // are queued before the click that needs them, because a modal dialog does not return control
    // to the test until it closes.
    ilvor::testing::Answering answers;
    std::unique_ptr<main_window::MainWindow> window;
    // Not owned: the page belongs to the window. It is null until open() runs.
    ParentPage* page = nullptr;
};

// Expected sum: Zed has 2 written answers waiting, ann 1 and Bob 0, which makes 3 answers in 2
// tests. The chooser and the bar sort names by different rules, and the mix of capital and small
// first letters is what shows the difference.
TEST_F(ResultsTab, BarCountsQueuedAnswersOfEveryChildAndNamesThemInCodeOrder)
{
    const auto paper = family.add_paper(written_paper());
    const auto zed = family.db->add_student("Zed", 4);
    const auto ann = family.db->add_student("ann", 3);
    const auto bob = family.db->add_student("Bob", 2);
    // The full set holds two written answers, q3 and q4. Dropping q4 leaves one to mark.
    auto only_q3 = written_answers();
    only_q3.erase("q4");
    family.take(zed.id, paper, written_answers());                           // two to mark
    family.take(ann.id, paper, only_q3, storage::MODE_PRACTICE);             // one, in practice
    family.take(bob.id, paper, {{"q1", json::Json::array({"b"})}});          // nothing written: graded

    open();
    EXPECT_EQ(items(chooser()),
              QStringList({"ann (Grade 3)", "Bob (Grade 2)", "Zed (Grade 4)"}));  // letter case ignored
    EXPECT_EQ(chooser()->currentIndex(), 0);
    EXPECT_FALSE(bar()->isHidden());
    // Names by character code: capital Z before small a; Bob has nothing waiting.
    EXPECT_EQ(ilvor::testing::shown(bar_text()),
              QStringLiteral("\u270E 3 written answers to mark in 2 tests (Zed, ann)") + TAIL);
    EXPECT_EQ(tab_label(), QStringLiteral("Results && progress (3 to mark)"));
    EXPECT_TRUE(answers.errors.empty());
}

// Takes one attempt through three states: one answer waiting (both nouns singular), none waiting
// in a test still open (plural answers, singular test), and a graded test, where the bar
// disappears.
TEST_F(ResultsTab, BarWordingFollowsTheCounts)
{
    const auto paper = family.add_paper(written_paper());
    const auto ann = family.db->add_student("Ann", 3);
    auto only_q3 = written_answers();
    only_q3.erase("q4");
    const qint64 one = family.take(ann.id, paper, only_q3);

    ResultsView& view = open();
    EXPECT_EQ(ilvor::testing::shown(bar_text()),
              QStringLiteral("\u270E 1 written answer to mark in 1 test (Ann)") + TAIL);
    EXPECT_EQ(tab_label(), QStringLiteral("Results && progress (1 to mark)"));

    // A waiting test whose answers were all marked some other way still counts as a test.
    family.sql("UPDATE responses SET grading_status = 'auto', score = 0 WHERE attempt_id = ?", one);
    // The SQL goes straight to the database and not through the page, so the test asks for the new
    // reading itself.
    view.refresh();
    EXPECT_FALSE(bar()->isHidden());
    EXPECT_EQ(ilvor::testing::shown(bar_text()),
              QStringLiteral("\u270E 0 written answers to mark in 1 test (Ann)") + TAIL);
    EXPECT_EQ(tab_label(), QStringLiteral("Results && progress (0 to mark)"));

    // The attempt's own status is what keeps a test in the queue. Its answers were already settled
    // above, yet the bar stays until this status changes.
    family.sql("UPDATE attempts SET status = 'graded' WHERE id = ?", one);
    view.refresh();
    EXPECT_TRUE(bar()->isHidden());
    // With no test waiting the label loses its bracket altogether, instead of showing a zero as it
    // did one step earlier.
    EXPECT_EQ(tab_label(), QStringLiteral("Results && progress"));
}

TEST_F(ResultsTab, QueueFollowsChangesStoredByAnotherConnection)
{
    const auto paper = family.add_paper(written_paper());
    const auto ann = family.db->add_student("Ann", 3);
    const auto ben = family.db->add_student("Ben", 3);
    // Two children with two written answers each give the 4 in the first label. Grading Ann's test
    // elsewhere must leave Ben's 2.
    const qint64 waiting = family.take(ann.id, paper, written_answers());
    family.take(ben.id, paper, written_answers());

    open();
    EXPECT_EQ(tab_label(), QStringLiteral("Results && progress (4 to mark)"));

    // Stored by another program on the same file: seen at the next refresh.
    {
        // The inner block closes this second connection before the page reads again.
        storage::Database other(family.db->path());
        ilvor::testing::DatabasePeek(other).statement("UPDATE attempts SET status = 'graded' WHERE id = ?").bind_all(waiting).run();
    }
    // Ann sorts first, so index 1 is Ben. Switching child is the only thing done to the page here,
    // which shows that a switch rereads the whole family's queue and not just the chosen child's
    // tests.
    chooser()->setCurrentIndex(1);
    EXPECT_EQ(ilvor::testing::shown(bar_text()),
              QStringLiteral("\u270E 2 written answers to mark in 1 test (Ben)") + TAIL);
    EXPECT_EQ(tab_label(), QStringLiteral("Results && progress (2 to mark)"));
    EXPECT_TRUE(answers.errors.empty());
}

TEST_F(ResultsTab, AtTheSmallestWindowTheChooserRowIsWholeAndALongNameGivesWay)
{
    family.db->add_student("Alexandra Konstantinopoulou-Fernandes", 3);
    open();
    // Set before the resize, because padding makes the buttons wider and so decides how tight the
    // row becomes at the minimum size.
    window->setStyleSheet(theme::STYLESHEET());  // the program's look: padded buttons
    window->resize(window->minimumSize());
    // Lets the layouts settle; widget positions measured before this could still be those of the
    // old size.
    QApplication::processEvents();
    auto* area = qobject_cast<QScrollArea*>(page->findChild<QTabWidget*>()->widget(0));
    ASSERT_NE(area, nullptr);
    // The viewport's rectangle is what can be seen without scrolling. Each widget is mapped into
    // the same coordinates, so one that is pushed past an edge is not contained in it.
    const QRect visible = area->viewport()->rect();
    for (QWidget* widget : std::initializer_list<QWidget*>{chooser(), focus_button(),
                                                            report_button()}) {
        const QRect shown(widget->mapTo(area->viewport(), QPoint(0, 0)), widget->size());
        EXPECT_TRUE(visible.contains(shown)) << widget->metaObject()->className();
    }
    // Being inside the viewport is not enough for a button, as it could be squeezed until its text
    // is cut. The chooser is left out of this check because it is the part meant to shrink.
    for (QPushButton* button : {focus_button(), report_button()})
        EXPECT_GE(button->width(), button->sizeHint().width()) << button->text().toStdString();

    // With room to spare, the chooser shows the whole name again.
    window->resize(1400, 800);
    QApplication::processEvents();
    // Checked against the size hint, the width the chooser asks for, so it must grow back and not
    // stay at its squeezed width.
    EXPECT_GE(chooser()->width(), chooser()->sizeHint().width());
}

TEST_F(ResultsTab, AReloadOnTheNextDayShowsTheNewDayEvenWithNothingStored)
{
    const auto paper = family.add_paper(written_paper());
    const auto ann = family.db->add_student("Ann", 3);
    family.take(ann.id, paper, written_answers());

    ResultsView& view = open();
    EXPECT_TRUE(ilvor::testing::shown(insight_label()).contains("today 5 questions"))
        << ilvor::testing::shown(insight_label()).toStdString();
    // Only the clock moves; no row is written between the two readings. A reload that reused its
    // figures because the database had not changed would still say 5 questions for today.
    family.now = family.now.addDays(1);
    view.show_children(family.db->list_students());
    EXPECT_TRUE(ilvor::testing::shown(insight_label()).contains("today 0 questions"))
        << ilvor::testing::shown(insight_label()).toStdString();
}

// Two children share one name made of markup characters. The bar must show those characters
// literally and name the pair once, while still counting both tests: 2 + 2 answers in 2 tests.
TEST_F(ResultsTab, NamesAreEscapedAndSharedNamesShownOnce)
{
    const auto paper = family.add_paper(written_paper());
    const auto first = family.db->add_student("Tom & <b>Jo</b>", 3);
    const auto second = family.db->add_student("Tom & <b>Jo</b>", 5);
    family.take(first.id, paper, written_answers());
    family.take(second.id, paper, written_answers());

    open();
    EXPECT_EQ(ilvor::testing::shown(bar_text()),
              QStringLiteral("\u270E 4 written answers to mark in 2 tests (Tom & <b>Jo</b>)") + TAIL);
}

// The queue is summed behind the busy bar, on its own connection: opening the
// section reads as much on the window's for sixty waiting tests as for three.
TEST_F(ResultsTab, TheQueueIsSummedBehindTheBusyBarHoweverManyWait)
{
    const auto paper = family.add_paper(written_paper());
    const auto ann = family.db->add_student("Ann", 3);
    const auto bea = family.db->add_student("Bea", 2);
    family.take(ann.id, paper, {{"q1", json::Json::array({"b"})}});  // Ann, shown first, has nothing waiting
    // Running total of Bea's waiting tests, shared by both lambdas, so the expected wording
    // follows however many have been added so far.
    int waiting = 0;
    const auto wait_more = [&](int count) {
        for (; count > 0; --count, ++waiting) family.take(bea.id, paper, written_answers());
    };
    // Opens a fresh page and returns how many database steps that took on the window's own
    // connection. It also checks the busy text and the bar, so an equal step count cannot come
    // from a queue that was never read.
    const auto on_the_window = [&] {
        // Has to exist before open(), since the busy bar comes and goes while the page is being
        // built.
        ilvor::testing::IndicatorWatch busy;
        const long long steps = ilvor::testing::DatabasePeek(*family.db).steps_of([&] { open(); });
        EXPECT_EQ(busy.words, QStringList{QStringLiteral("Reading the results\u2026")});
        // Each of Bea's tests has two written answers: 3 tests give 6 to mark, and 60 tests give
        // 120.
        EXPECT_EQ(ilvor::testing::shown(bar_text()),
                  QStringLiteral("\u270E %1 written answers to mark in %2 tests (Bea)").arg(2 * waiting).arg(waiting)
                      + TAIL);
        return steps;
    };
    wait_more(3);
    const long long few = on_the_window();
    // Brings the total from 3 to 60 waiting tests.
    wait_more(57);
    // The counts must be exactly equal. Even one extra step per waiting test on the window's
    // connection would add 57. Ann is the child shown both times and her data does not change, so
    // nothing else should move the figure.
    EXPECT_EQ(on_the_window(), few);
    EXPECT_TRUE(answers.errors.empty());
}

// Starts are at 7:00, 8:00 and 8:30, submissions at 10:00, 9:00 and 9:00. The first started is
// submitted last, so sorting by start time would put it at the wrong end. The other two share a
// submission time, and there the 8:30 start goes before the 8:00 one.
TEST_F(ResultsTab, WaitingTestsComeOldestSubmissionFirstAndLaterStartsFirstWithinASecond)
{
    const auto paper = family.add_paper(written_paper());
    const auto ann = family.db->add_student("Ann", 3);
    // Moves the family's clock before storing, so that the attempt gets exactly this start time;
    // submit does the same for the finish.
    const auto start = [&](int hour, int minute) {
        family.now = QDateTime(QDate(2026, 3, 2), QTime(hour, minute), Qt::UTC);
        return family.db->start_attempt(ann.id, paper.paper);
    };
    const auto submit = [&](qint64 attempt, int hour) {
        family.now = QDateTime(QDate(2026, 3, 2), QTime(hour, 0), Qt::UTC);
        finishing::finish_attempt(*family.db, paper.paper, paper.key, {attempt, written_answers(), 60});
    };
    const qint64 late = start(7, 0);
    const qint64 b = start(8, 0);
    const qint64 c = start(8, 30);
    submit(late, 10);
    // Submitted before its 9:00 partner but expected after it, so the order in which the rows were
    // finished cannot be what settles the tie.
    submit(b, 9);
    submit(c, 9);

    open();
    // "Mark now" opens the first waiting test; deleting it lets the next come first.
    // The test each dialog showed is the one its delete button took away.
    std::vector<qint64> order;
    for (std::size_t i = 0; i < 3; ++i) {
        answers.next_dialog([&](QDialog& dialog) {
            // The reply to the delete confirmation is queued before the click that raises it.
            answers.next_button(QMessageBox::Yes);
            QTest::mouseClick(find_button(dialog, QStringLiteral("Delete this result")), Qt::LeftButton);
            return dialog.result();
        });
        QTest::mouseClick(find_button(*bar(), QStringLiteral("Mark now")), Qt::LeftButton);
        // Finds which attempt has just vanished from the database. Those recorded in earlier
        // rounds are gone as well, so they are skipped.
        for (qint64 id : {late, b, c})
            if (!family.db->get_attempt(id) && std::find(order.begin(), order.end(), id) == order.end())
                order.push_back(id);
        // Exactly one test must go in each round. Stopping here keeps a dialog that never opened,
        // or a double deletion, from blurring the final comparison.
        ASSERT_EQ(order.size(), i + 1);
    }
    EXPECT_EQ(order, (std::vector<qint64>{c, b, late}));
}

TEST_F(ResultsTab, MarkNowChoosesTheOldestTestsChildAndMarksItThere)
{
    const auto paper = family.add_paper(written_paper());
    const auto ann = family.db->add_student("Ann", 3);
    const auto ben = family.db->add_student("Ben", 3);
    // Taken first so that the oldest waiting test belongs to the child who is not shown when the
    // page opens. Ann comes first in the chooser, so marking has to switch to Ben.
    const qint64 bens = family.take(ben.id, paper, written_answers());  // the oldest
    family.take(ann.id, paper, written_answers());

    open();
    ASSERT_EQ(chooser()->currentText(), QStringLiteral("Ann (Grade 3)"));
    EXPECT_EQ(tab_label(), QStringLiteral("Results && progress (4 to mark)"));

    answers.next_dialog([&](QDialog& dialog) {
        // Unchecked cast: it relies on "Mark now" opening this type of dialog and no other.
        auto& marking = static_cast<AttemptDetailDialog&>(dialog);
        // Ben's one test, as the dialog's title names it.
        EXPECT_EQ(marking.windowTitle(), QStringLiteral("Ben - Written work"));
        // The chooser switched before the dialog opened.
        EXPECT_EQ(chooser()->currentText(), QStringLiteral("Ben (Grade 3)"));
        // It opens at Q3, the first answer waiting, ready to type its marks.
        EXPECT_EQ(marking.focusWidget(), mark_box(marking, 3));
        // The marks typed are 1.5 and 1, together 2.5. The expected score of 4.5 therefore
        // includes 2 marks from the answers that needed no marking by hand.
        mark_box(marking, 3)->setValue(1.5);
        mark_box(marking, 4)->setValue(1);
        QTest::mouseClick(find_button(dialog, QStringLiteral("Save marks")), Qt::LeftButton);
        return int(QDialog::Accepted);
    });
    QTest::mouseClick(find_button(*bar(), QStringLiteral("Mark now")), Qt::LeftButton);

    // A single entry also shows that saving ends there: Ann's waiting test is not opened straight
    // afterwards.
    EXPECT_EQ(answers.dialogs, std::vector<QString>({"Ben - Written work"}));
    EXPECT_EQ(queued(bens), 0);
    EXPECT_EQ(family.db->get_attempt(bens)->score, 4.5);
    EXPECT_EQ(family.db->get_attempt(bens)->status, storage::GRADED);
    // The tab stays on Ben, and the queue now holds only Ann's test.
    EXPECT_EQ(chooser()->currentText(), QStringLiteral("Ben (Grade 3)"));
    // The table of the child now shown must already carry the new score out of the full 6, without
    // a separate refresh from the test.
    EXPECT_EQ(tests_table()->model()->index(0, 3).data().toString(), QStringLiteral("4.5 / 6"));
    EXPECT_EQ(ilvor::testing::shown(bar_text()),
              QStringLiteral("\u270E 2 written answers to mark in 1 test (Ann)") + TAIL);
    EXPECT_EQ(tab_label(), QStringLiteral("Results && progress (2 to mark)"));
    EXPECT_TRUE(answers.errors.empty());
}

TEST_F(ResultsTab, MarkNowOnARemovedPaperWarnsAndTheTestKeepsWaiting)
{
    const auto paper = family.add_paper(written_paper());
    const auto ann = family.db->add_student("Ann", 3);
    const qint64 attempt = family.take(ann.id, paper, written_answers());
    // Removed only after the attempt was taken, so the result stays stored while its paper can no
    // longer be found.
    family.db->remove_paper("written");

    open();
    QTest::mouseClick(find_button(*bar(), QStringLiteral("Mark now")), Qt::LeftButton);
    EXPECT_EQ(answers.last().kind, interaction::Box::Warning);
    EXPECT_EQ(answers.last().title, places::APP_NAME);
    EXPECT_EQ(answers.last().text,
              QStringLiteral("The paper for this result has been removed, so details can't be shown."));
    EXPECT_TRUE(answers.dialogs.empty());
    // The failed opening must leave both written answers queued, so the test still counts in the
    // tab's label.
    EXPECT_EQ(queued(attempt), 2);
    EXPECT_EQ(tab_label(), QStringLiteral("Results && progress (2 to mark)"));
}

// A result whose paper is still registered but cannot be opened here (a backup
// from another computer, a file outside the papers folder) says so, and waits.
TEST_F(ResultsTab, MarkNowOnAPaperThatCannotBeOpenedWarnsAndTheTestKeepsWaiting)
{
    const auto paper = family.add_paper(written_paper());
    const auto ann = family.db->add_student("Ann", 3);
    const qint64 attempt = family.take(ann.id, paper, written_answers());
    // Lives until the end of the test, so the file still exists when "Mark now" is pressed. The
    // refusal then comes from where the file lies and not from its absence.
    const QTemporaryDir elsewhere;
    const QString outside = ilvor::testing::write_paper_file(elsewhere.path(), written_paper());
    // Registers the same paper again under a path outside the papers folder. The lookup succeeds
    // and opening fails, which leads to a different message from that of a removed paper.
    family.db->register_paper(paper.paper, outside, storage::ORIGIN_PURCHASED);

    open();
    QTest::mouseClick(find_button(*bar(), QStringLiteral("Mark now")), Qt::LeftButton);
    EXPECT_EQ(answers.last().kind, interaction::Box::Warning);
    // The message combines the paper's title, the reason and the full path, so the parent can tell
    // which file is meant.
    EXPECT_EQ(answers.last().text, paper.paper.title + QStringLiteral(" could not be opened, so details can't be "
                                                                      "shown: Not in the papers folder of Ilvor Prax: ")
                                       + outside);
    EXPECT_TRUE(answers.dialogs.empty());
    EXPECT_TRUE(answers.errors.empty());
    EXPECT_EQ(queued(attempt), 2);
}

TEST_F(ResultsTab, DoubleClickOnAnyCellOpensThatRowsTest)
{
    const auto paper = family.add_paper(written_paper());
    const auto ann = family.db->add_student("Ann", 3);
    const qint64 older = family.take(ann.id, paper, written_answers());
    // Taken second, so it is listed in row 0 and the older test in row 1.
    const qint64 newer = family.take(ann.id, paper, written_answers());

    open();
    QTableView* table = tests_table();
    ASSERT_EQ(table->model()->rowCount(), 2);
    // The test the dialog shows is the one its delete button takes away.
    int opened = 0;
    answers.next_dialog([&](QDialog& dialog) {
        ++opened;
        answers.next_button(QMessageBox::Yes);
        QTest::mouseClick(find_button(dialog, QStringLiteral("Delete this result")), Qt::LeftButton);
        return dialog.result();
    });
    // Takes a cell away from the first column and the first row, so a handler tied to one column
    // or to the top row would be caught. The rectangle is in viewport coordinates, which is why
    // the mouse events go to the viewport.
    const QRect cell = table->visualRect(table->model()->index(1, 4));
    // A double-click as the window system delivers it: a click, then the second press.
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, cell.center());
    QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, cell.center());
    // The single click that comes before the double-click must not open a dialog of its own.
    EXPECT_EQ(opened, 1);
    // The second row is the older test.
    EXPECT_FALSE(family.db->get_attempt(older).has_value());
    EXPECT_TRUE(family.db->get_attempt(newer).has_value());
}

TEST_F(ResultsTab, ChooserKeepsTheChosenChildAcrossReloadsWithoutExtraRefreshes)
{
    family.db->add_student("Bea", 2);
    family.db->add_student("Cal", 4);
    ResultsView& view = open();
    chooser()->setCurrentIndex(1);
    ASSERT_EQ(chooser()->currentText(), QStringLiteral("Cal (Grade 4)"));

    // Attached after Cal has been chosen, so it counts only the changes caused by the reload.
    QSignalSpy changes(chooser(), &QComboBox::currentIndexChanged);
    // Abe sorts to the front and moves Cal from index 1 to index 2. The choice has to follow the
    // child; keeping the index would land on Bea.
    family.db->add_student("Abe", 1);
    view.show_children(family.db->list_students());
    EXPECT_EQ(items(chooser()), QStringList({"Abe (Grade 1)", "Bea (Grade 2)", "Cal (Grade 4)"}));
    EXPECT_EQ(chooser()->currentText(), QStringLiteral("Cal (Grade 4)"));
    EXPECT_EQ(changes.count(), 0);  // refilled quietly; the view refreshes once, by the reload

    // Index 2 is Cal because the list comes in the chooser's order: Abe, Bea, Cal.
    const auto cal = family.db->list_students()[2];
    family.db->delete_student(cal.id);
    view.show_children(family.db->list_students());
    // When the chosen child no longer exists, the choice falls back to the first one in the list.
    EXPECT_EQ(chooser()->currentText(), QStringLiteral("Abe (Grade 1)"));
}

TEST_F(ResultsTab, WithoutChildrenTheTabIsEmptyAndItsButtonsDoNothing)
{
    open();
    EXPECT_EQ(chooser()->count(), 0);
    // Qt's index for no current entry; code that takes the chosen child from the chooser has to
    // cope with it.
    EXPECT_EQ(chooser()->currentIndex(), -1);
    EXPECT_TRUE(bar()->isHidden());
    EXPECT_EQ(tab_label(), QStringLiteral("Results && progress"));
    EXPECT_EQ(page->findChild<QTabWidget*>()->currentIndex(), 0);
    EXPECT_FALSE(report_button()->isEnabled());
    EXPECT_FALSE(focus_button()->isEnabled());
    EXPECT_EQ(tests_table()->model()->rowCount(), 0);

    // "Mark now" pressed all the same, though its bar is hidden: nothing to open.
    labelled(*bar(), QStringLiteral("Mark now"))->click();
    // The press must pass in silence: no message box, no dialog and no recorded error.
    EXPECT_TRUE(answers.messages.empty());
    EXPECT_TRUE(answers.dialogs.empty());
    EXPECT_TRUE(answers.errors.empty());
}

TEST_F(ResultsTab, OpeningReadsTheChildrenOnceAndASwitchReadsNoListAgain)
{
    const auto paper = family.add_paper(written_paper());
    const auto ann = family.db->add_student("Ann", 3);
    const auto bea = family.db->add_student("Bea", 2);
    family.take(ann.id, paper, written_answers());
    family.take(bea.id, paper, written_answers());

    // Started after the children and their tests are stored, so only statements run by the page
    // are counted.
    ilvor::testing::DatabasePeek::StatementLog log(*family.db);
    open();
    // One read has to serve every part of the page that needs the children.
    EXPECT_EQ(log.count(CHILDREN_READ), 1);
    EXPECT_EQ(log.count(FAMILY_TESTS_READ), 0);  // the queue reads only the waiting tests
    EXPECT_EQ(tab_label(), QStringLiteral("Results && progress (4 to mark)"));

    // Emptied so that the counts below cover the switch alone.
    log.statements.clear();
    chooser()->setCurrentIndex(1);
    EXPECT_EQ(log.count(CHILDREN_READ), 0);
    EXPECT_EQ(log.count(FAMILY_TESTS_READ), 0);
    // Stops here if the list is not exactly one row, since the double-click below needs row 0 to
    // exist.
    ASSERT_EQ(tests_table()->model()->rowCount(), 1);
    // The one test listed is Bea's.
    ilvor::testing::double_click_row(*tests_table(), 0);
    // The dialog's title carries the child's name, which proves that the table was refilled for
    // Bea although no list was read again.
    EXPECT_EQ(answers.dialogs, std::vector<QString>({"Bea - Written work"}));
    EXPECT_TRUE(answers.errors.empty());
}

}  // namespace
