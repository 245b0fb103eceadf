// One child's progress on the results tab: subject cards, the insight
// paragraph, the chart and the table of tests, the printed report, the
// practice test on weak areas and the opening of one test.
#include "ui/parent/progress_view.h"

#include "core/base/places.h"
#include "core/progress/insights.h"
#include "support/database_peek.h"
#include "support/ui/answering.h"
#include "support/ui/buttons.h"
#include "support/ui/dialog_parts.h"
#include "support/ui/indicator_watch.h"
#include "support/ui/results_family.h"
#include "ui/painted/charts.h"
#include "ui/window/main_window.h"
#include "ui/pages/attempt_pages.h"
#include "ui/parent/marking_dialog.h"
#include "ui/parent/parent_page.h"
#include "ui/parent/results_view.h"
#include "ui/controls/wrapped_text.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QApplication>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>
#include "support/qt_printers.h"

using namespace ilvor;
using namespace ilvor::parent;
using ilvor::testing::labelled;
using ilvor::testing::mark_box;
using ilvor::testing::named;
using ilvor::testing::part;
using ilvor::testing::shown;
using ilvor::testing::written_answers;
using ilvor::testing::written_paper;
using json::Json;

namespace {

class Progress : public ::testing::Test {
protected:
    Progress() { ann = family.db->add_student("Ann", 3); }

    ProgressView& open()
    {
        window = std::make_unique<main_window::MainWindow>(family.db);
        window->show_page(new ParentPage(family.db, window->centralWidget()));
        window->show();
        page = static_cast<ParentPage*>(window->page());
        return *page->findChild<parent::ProgressView*>();
    }
    // The view's parts as the parent sees them on the results tab.
    QGridLayout* cards() const { return part<QGridLayout>(*page, QStringLiteral("Cards")); }
    QLabel* insight_label() const
    {
        return qobject_cast<QLabel*>(part<QHBoxLayout>(*page, QStringLiteral("Overview"))->itemAt(0)->widget());
    }
    charts::ProgressChart* chart() const
    {
        return part<charts::ProgressChart>(*page, QStringLiteral("ProgressChart"));
    }
    QTableView* tests_table() const { return named<QTableView>(*page, QStringLiteral("Tests taken")); }
    QPushButton* focus_button() const { return labelled(*page, QStringLiteral("Make a practice test on weak areas")); }
    QPushButton* report_button() const { return labelled(*page, QStringLiteral("Print progress report")); }
    // The headings of the cards, row by row, four to a row.
    std::vector<QStringList> card_headings() const
    {
        std::vector<QStringList> rows;
        for (int row = 0; row < cards()->rowCount(); ++row) {
            QStringList headings;
            for (int column = 0; column < 4; ++column)
                if (auto* item = cards()->itemAtPosition(row, column))
                    headings << shown(static_cast<QLabel*>(item->widget())).section('\n', 0, 0);
            if (!headings.isEmpty()) rows.push_back(headings);
        }
        return rows;
    }
    QStringList table_row(int row) const
    {
        QStringList cells;
        for (int column = 0; column < tests_table()->model()->columnCount(); ++column)
            cells << tests_table()->model()->index(row, column).data().toString();
        return cells;
    }
    qint64 take_scored(const paper::LoadedPaper& paper, std::optional<double> score, std::optional<double> max,
                       const QString& status = storage::GRADED, const QString& mode = storage::MODE_TEST)
    {
        const qint64 id = family.take(ann.id, paper, written_answers(), mode);
        family.sql("UPDATE attempts SET score = ?, max_score = ?, status = ? WHERE id = ?", score, max, status, id);
        return id;
    }

    ilvor::testing::ResultsFamily family;
    ilvor::testing::Answering answers;
    storage::Student ann;
    std::unique_ptr<main_window::MainWindow> window;
    ParentPage* page = nullptr;
};

TEST_F(Progress, AChildWithoutTestsShowsTheEmptyView)
{
    open();
    EXPECT_EQ(cards()->count(), 0);
    EXPECT_EQ(tests_table()->model()->rowCount(), 0);
    EXPECT_TRUE(insight_label()->isHidden());
    EXPECT_FALSE(focus_button()->isEnabled());
    EXPECT_TRUE(report_button()->isEnabled());
    EXPECT_TRUE(chart()->series().empty());
    EXPECT_EQ(tests_table()->minimumHeight(), 260);
    EXPECT_EQ(tests_table()->horizontalHeader()->sectionResizeMode(1), QHeaderView::Stretch);
}

TEST_F(Progress, CardsGoFourToARowBySubjectCodeAndRowsShowEachTest)
{
    const auto english = family.add_paper(written_paper("eng", "english", "Words"));
    const auto maths = family.add_paper(written_paper("maths", "mathematics", "Sums"));
    const auto evs = family.add_paper(written_paper("evs", "evs", "Plants"));
    const auto hindi = family.add_paper(written_paper("hindi", "hindi", "Akshar"));
    const auto mixed = family.add_paper(written_paper("mix", "mixed", "Mixed bag"));
    const auto gone = family.add_paper(written_paper("gone", "english", "Old paper"));
    take_scored(gone, 3, 6);
    take_scored(english, 5, 10);
    take_scored(english, 7.5, 10, storage::GRADING_PENDING, storage::MODE_PRACTICE);
    take_scored(maths, 25, 200);
    take_scored(evs, 27, 200);
    take_scored(hindi, 4, 0);
    take_scored(mixed, std::nullopt, 4);
    family.db->remove_paper("gone");

    // Every test of the child is read and summed behind the busy bar.
    ilvor::testing::IndicatorWatch busy;
    open();
    EXPECT_EQ(busy.words, QStringList{QStringLiteral("Reading the results\u2026")});
    // Hindi's only test has no maximum, so it has no card; the removed paper's card comes first.
    EXPECT_EQ(card_headings(),
              (std::vector<QStringList>{{"", "English", "EVS", "Mathematics"}, {"mixed"}}));
    auto* english_card = static_cast<QLabel*>(cards()->itemAtPosition(0, 1)->widget());
    EXPECT_EQ(english_card->text(), QStringLiteral("<b style='font-size:16px'>English</b><br>2 tests · average "
                                                   "<b>62%</b><br>best 75% · latest 75%"));
    EXPECT_EQ(english_card->styleSheet(),
              QStringLiteral("background: white; border: 1px solid #E3E1EE; border-radius: 10px; padding: 10px;"));

    ASSERT_EQ(tests_table()->model()->rowCount(), 7);
    const std::vector<QStringList> rows = {
        {"02 Mar 2026", "Mixed bag", "mixed", "- / 4", "0%"},
        {"02 Mar 2026", "Akshar", "Hindi", "4 / 0", "-"},
        {"02 Mar 2026", "Plants", "EVS", "27 / 200", "14%"},
        {"02 Mar 2026", "Sums", "Mathematics", "25 / 200", "12%"},
        {"02 Mar 2026", "Words (practice)", "English", "7.5 / 10 - written answers to mark", "75%"},
        {"02 Mar 2026", "Words", "English", "5 / 10", "50%"},
        {"02 Mar 2026", "gone", "", "3 / 6", "50%"},
    };
    for (int row = 0; row < 7; ++row) EXPECT_EQ(table_row(row), rows[std::size_t(row)]) << row;
    // The narrow columns are wide enough for every cell: nothing is cut off.
    const QFontMetrics metrics(tests_table()->font());
    for (int column : {0, 2, 3, 4})
        for (int row = 0; row < 7; ++row)
            EXPECT_GT(tests_table()->columnWidth(column),
                      metrics.horizontalAdvance(tests_table()->model()->index(row, column).data().toString()))
                << row << ", " << column;
    EXPECT_EQ(chart()->series().size(), 5u);  // "", english, mathematics, evs, mixed
}

TEST_F(Progress, TestsWithoutAMaximumAreListedButNotSummed)
{
    const auto paper = family.add_paper(written_paper());
    take_scored(paper, 0, 0);
    take_scored(paper, 2, std::nullopt);
    open();
    EXPECT_EQ(tests_table()->model()->rowCount(), 2);
    EXPECT_EQ(tests_table()->model()->index(0, 4).data().toString(), QStringLiteral("-"));
    EXPECT_EQ(tests_table()->model()->index(1, 4).data().toString(), QStringLiteral("-"));
    EXPECT_EQ(cards()->count(), 0);
    EXPECT_TRUE(insight_label()->isHidden());
    EXPECT_FALSE(focus_button()->isEnabled());
}

TEST_F(Progress, InsightParagraphNamesStrengthsAndWeakAreasEscaped)
{
    Json document = written_paper();
    for (int q : {0, 4}) document["sections"][0]["questions"][q]["topic"] = "Sums & <b>Tens</b>";
    const auto paper = family.add_paper(document);
    // q1 and q2 right, q5 wrong, two written waiting: five answered, three of them marked.
    family.take(ann.id, paper, written_answers());

    ProgressView& view = open();
    ASSERT_FALSE(insight_label()->isHidden());
    EXPECT_EQ(insight_label()->objectName(), QStringLiteral("Muted"));
    EXPECT_EQ(shown(insight_label()),
              QStringLiteral("5 questions answered · 67% fully right · streak 1 day · today 5 questions\n"
                             "Strong at: not enough results yet\n"
                             "Needs practice: Sums & <b>Tens</b> (50%), Multiple choice (50%), English (67%)"));
    EXPECT_TRUE(focus_button()->isEnabled());

    // Everything right: a strength, nothing to practise.
    auto right = written_answers();
    right["q5"] = Json::array({"a"});
    for (int i = 0; i < 2; ++i) family.take(ann.id, paper, right);
    view.refresh(ann.id);
    EXPECT_TRUE(shown(insight_label())
                    .contains(QStringLiteral("Strong at: Counting (100%), Number answer (100%), English (89%), "
                                             "Sums & <b>Tens</b> (83%)\n")))
        << shown(insight_label()).toStdString();
    EXPECT_TRUE(shown(insight_label()).endsWith(QStringLiteral("Needs practice: nothing at the moment")));
    EXPECT_FALSE(focus_button()->isEnabled());
}

TEST_F(Progress, PracticeTestOnWeakAreasIsMadeForTheChild)
{
    const auto paper = family.add_paper(written_paper());
    family.take(ann.id, paper, written_answers());
    open();
    QSignalSpy made(page->findChild<parent::ResultsView*>(), &ResultsView::test_made);

    QTest::mouseClick(focus_button(), Qt::LeftButton);
    ASSERT_EQ(made.count(), 1);
    const auto papers = family.db->list_papers(3, true, ann.id);
    ASSERT_EQ(papers.front().origin, storage::ORIGIN_GENERATED);
    EXPECT_EQ(papers.front().created_for, ann.id);
    EXPECT_EQ(answers.last().kind, interaction::Box::Information);
    EXPECT_EQ(answers.last().title, places::APP_NAME);
    EXPECT_EQ(answers.last().text, QStringLiteral("Made \"") + papers.front().title
                                       + QStringLiteral("\" for Ann. It's at the top of their test list."));
    EXPECT_TRUE(papers.front().title.startsWith(QStringLiteral("Practise: Letters")));
    EXPECT_EQ(tests_table()->model()->rowCount(), 1);  // no results yet: the view is not refreshed

    // Nothing in the bank matches once the paper is hidden.
    family.db->set_paper_active("written", false);
    const auto before = family.db->list_papers(std::nullopt, false).size();
    QTest::mouseClick(focus_button(), Qt::LeftButton);
    EXPECT_EQ(answers.last().kind, interaction::Box::Information);
    EXPECT_EQ(answers.last().text, QStringLiteral("There are no questions on these yet."));
    EXPECT_EQ(family.db->list_papers(std::nullopt, false).size(), before);
    EXPECT_EQ(made.count(), 1);
    EXPECT_TRUE(answers.errors.empty());
}

TEST_F(Progress, PrintsTheProgressReportInAPreview)
{
    const auto paper = family.add_paper(written_paper());
    family.take(ann.id, paper, written_answers());
    open();
    QTest::mouseClick(report_button(), Qt::LeftButton);
    EXPECT_EQ(answers.dialogs, std::vector<QString>({"Print - Ann - progress report"}));
    EXPECT_TRUE(answers.errors.empty());
}

// The report reads the child's summary, one kept row a day, and their latest
// tests: that reading runs on a connection of its own behind the busy bar, so
// the window's connection reads as much for years of tests as for a few weeks.
TEST_F(Progress, TheProgressReportIsReadBehindTheBusyBarNotOnTheWindowsConnection)
{
    const auto paper = family.add_paper(written_paper());
    family.take(ann.id, paper, written_answers());
    int days = 0;
    const auto take_more = [&](int count) {
        family.sql("WITH RECURSIVE n(i) AS (SELECT ? UNION ALL SELECT i + 1 FROM n WHERE i + 1 < ?) "
                   "INSERT INTO attempts (student_id, paper_id, paper_version, started_at, submitted_at, status, "
                   "score, max_score, time_taken_s, mode) "
                   "SELECT ?, 'written', 1, strftime('%Y-%m-%dT08:00:00+00:00', '2025-01-01', '+' || i || ' days'), "
                   "strftime('%Y-%m-%dT08:30:00+00:00', '2025-01-01', '+' || i || ' days'), "
                   "'graded', i % 7, 6, 60, CASE WHEN i % 5 = 0 THEN 'practice' ELSE 'test' END FROM n",
                   days, days + count, ann.id);
        days += count;
    };
    take_more(20);
    open();
    const auto on_the_window = [&] {
        ilvor::testing::IndicatorWatch busy;
        answers.dialogs.clear();
        const long long steps = ilvor::testing::DatabasePeek(*family.db).steps_of(
            [&] { QTest::mouseClick(report_button(), Qt::LeftButton); });
        // The report is read behind its own bar; its pages may then be laid
        // out behind the preview's.
        EXPECT_EQ(busy.words.value(0), QStringLiteral("Preparing the progress report\u2026"));
        for (qsizetype i = 1; i < busy.words.size(); ++i)
            EXPECT_EQ(busy.words[i], QStringLiteral("Preparing the pages\u2026"));
        EXPECT_EQ(answers.dialogs, std::vector<QString>({"Print - Ann - progress report"}));
        return steps;
    };
    const long long weeks = on_the_window();
    take_more(400);
    EXPECT_EQ(on_the_window(), weeks);
    EXPECT_TRUE(answers.errors.empty());
}

TEST_F(Progress, ReturnOrSpaceOnTheChosenRowOpensTheTestAsADoubleClickDoes)
{
    family.take(ann.id, family.add_paper(written_paper()), written_answers());
    family.take(ann.id, family.add_paper(written_paper("maths", "mathematics", "Sums")), written_answers());
    open();
    const QString hint =
        QStringLiteral("Double-click a test, or choose it with the arrow keys and press Enter, to see answers and change marks.");
    bool hinted = false;
    for (const QLabel* label : page->findChildren<QLabel*>()) hinted = hinted || label->text() == hint;
    EXPECT_TRUE(hinted);
    QTableView* table = tests_table();
    table->setFocus();
    // Nothing chosen yet: Down chooses the first row rather than passing it by.
    QTest::keyClick(table, Qt::Key_Down);
    ASSERT_EQ(table->selectionModel()->selectedRows().size(), 1);
    EXPECT_EQ(table->selectionModel()->selectedRows().front().row(), 0);

    const std::vector<std::pair<Qt::Key, QString>> opened = {
        {Qt::Key_Return, "Ann - Sums"}, {Qt::Key_Space, "Ann - Sums"}, {Qt::Key_Enter, "Ann - Sums"}};
    for (const auto& [key, title] : opened) {
        answers.dialogs.clear();
        QTest::keyClick(table, key, key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
        EXPECT_EQ(answers.dialogs, std::vector<QString>({title})) << key;
    }
    // Down then Return: the older test.
    answers.dialogs.clear();
    table->setFocus();
    QTest::keyClick(table, Qt::Key_Down);
    QTest::keyClick(table, Qt::Key_Return);
    EXPECT_EQ(answers.dialogs, std::vector<QString>({"Ann - Written work"}));
    EXPECT_TRUE(answers.errors.empty());
}

TEST_F(Progress, ClosingTheDialogRefreshesTheViewAndADeletedResultDisappears)
{
    const auto english = family.add_paper(written_paper());
    const auto maths = family.add_paper(written_paper("maths", "mathematics", "Sums"));
    family.take(ann.id, english, written_answers());
    family.take(ann.id, maths, written_answers());
    open();
    ASSERT_EQ(tests_table()->model()->rowCount(), 2);
    ASSERT_EQ(card_headings().front(), QStringList({"English", "Mathematics"}));

    answers.next_dialog([&](QDialog& dialog) {
        answers.next_button(QMessageBox::Yes);
        if (QPushButton* remove = ilvor::testing::find_button(dialog, QStringLiteral("Delete this result")))
            QTest::mouseClick(remove, Qt::LeftButton);
        return dialog.result();
    });
    ilvor::testing::double_click_row(*tests_table(), 0);  // the maths test, the latest
    EXPECT_EQ(answers.last().text, QStringLiteral("Delete this result permanently?"));
    EXPECT_EQ(tests_table()->model()->rowCount(), 1);
    EXPECT_EQ(tests_table()->model()->index(0, 1).data().toString(), QStringLiteral("Written work"));
    EXPECT_EQ(card_headings().front(), QStringList({"English"}));
    EXPECT_EQ(chart()->series().size(), 1u);

    // Closed with Escape: the marks typed but not saved change nothing, and the view is read again.
    answers.next_dialog([](QDialog& dialog) {
        mark_box(dialog, 1)->setValue(0);
        QTest::keyClick(&dialog, Qt::Key_Escape);
        return dialog.result();
    });
    ilvor::testing::double_click_row(*tests_table(), 0);
    EXPECT_EQ(tests_table()->model()->index(0, 3).data().toString(), QStringLiteral("2 / 6 - written answers to mark"));
    EXPECT_TRUE(answers.errors.empty());
}

// Years of tests: the table reads them a page at a time as the parent scrolls
// or moves through it, in the order of the whole list, while the cards, the
// chart and the widths of the columns count every test from the first.
TEST_F(Progress, TestsBeyondTheFirstPageAreReachedAndCountedFromTheStart)
{
    // The oldest test waits for marks, with a score whose texts are the widest.
    const qint64 oldest = family.take(ann.id, family.add_paper(written_paper("old", "english", "Old work")),
                                      written_answers());
    family.sql("UPDATE attempts SET started_at = '2024-06-01T08:00:00+00:00', score = 1234.5 WHERE id = ?", oldest);
    // 350 more, two at each hour (ties go to the higher id), scored 0 to 349 of 400.
    family.add_paper(written_paper());
    family.sql("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 349) "
               "INSERT INTO attempts (student_id, paper_id, paper_version, started_at, submitted_at, status, score, "
               "max_score, time_taken_s, mode) "
               "SELECT ?, 'written', 1, strftime('%Y-%m-%dT%H:%M:%S+00:00', '2025-01-01', '+' || (i / 2) || ' hours'), "
               "'2026-03-01T09:00:00+00:00', 'graded', i, 400, 60, 'test' FROM n",
               ann.id);
    const std::vector<storage::Attempt> all = family.db->list_attempts(ann.id);
    ASSERT_EQ(all.size(), 351u);
    const auto score_text = [&](std::size_t row) {
        return QString::number(*all[row].score) + QStringLiteral(" / ") + QString::number(*all[row].max_score)
               + (row == 350 ? QStringLiteral(" - written answers to mark") : QString());
    };

    open();
    QApplication::processEvents();
    QTableView* table = tests_table();
    QAbstractItemModel* rows = table->model();
    ASSERT_LT(rows->rowCount(), 351);  // only what the table shows is read
    EXPECT_EQ(table_row(0)[3], score_text(0));
    EXPECT_TRUE(shown(static_cast<QLabel*>(cards()->itemAtPosition(0, 0)->widget())).contains("351 tests"));
    ASSERT_EQ(chart()->series().size(), 1u);
    EXPECT_EQ(chart()->series()[0].second.size(), 351u);
    EXPECT_DOUBLE_EQ(chart()->series()[0].second.front(), 1234.5 / 6 * 100);  // oldest first
    const QFontMetrics metrics(table->font());
    EXPECT_GT(table->columnWidth(3), metrics.horizontalAdvance(score_text(350)));
    EXPECT_GT(table->columnWidth(4), metrics.horizontalAdvance(QStringLiteral("20575%")));

    // Scrolled to the end of the rows read, the table reads on.
    const int first = rows->rowCount();
    table->verticalScrollBar()->setValue(table->verticalScrollBar()->maximum());
    QApplication::processEvents();
    EXPECT_GT(rows->rowCount(), first);

    // Page Down goes on past every page read; End goes to the oldest test.
    table->setFocus();
    QTest::keyClick(table, Qt::Key_Down);
    for (int press = 0; press < 200 && table->currentIndex().row() < 300; ++press) {
        QTest::keyClick(table, Qt::Key_PageDown);
        QApplication::processEvents();
    }
    EXPECT_GE(table->currentIndex().row(), 300);
    QTest::keyClick(table, Qt::Key_Home);
    QTest::keyClick(table, Qt::Key_End);
    ASSERT_EQ(rows->rowCount(), 351);
    EXPECT_EQ(table->currentIndex().row(), 350);
    for (int row = 0; row < 351; ++row) ASSERT_EQ(table_row(row)[3], score_text(std::size_t(row))) << row;
    QTest::keyClick(table, Qt::Key_Return);
    EXPECT_EQ(answers.dialogs, std::vector<QString>({"Ann - Old work"}));
    // Shown again (as after a mark is given), the list keeps the parent where
    // they were, far down it.
    page->findChild<parent::ProgressView*>()->refresh(ann.id);
    EXPECT_EQ(tests_table()->model()->rowCount(), 351);
    EXPECT_EQ(tests_table()->currentIndex().row(), 350);

    // "Mark now" opens the waiting test, though it is beyond the first page.
    open();
    answers.dialogs.clear();
    ASSERT_LT(tests_table()->model()->rowCount(), 351);
    QTest::mouseClick(labelled(*page, QStringLiteral("Mark now")), Qt::LeftButton);
    EXPECT_EQ(answers.dialogs, std::vector<QString>({"Ann - Old work"}));
    EXPECT_TRUE(answers.errors.empty());
}

// End and "Mark now" read as much on the window's connection for years of
// tests as for a few: End the oldest page alone, "Mark now" the waiting test by
// itself. Read again (as after a mark), the list keeps the parent on the
// oldest test, the oldest page read again alone.
TEST_F(Progress, EndAndMarkNowReadAsMuchForYearsOfTestsAsForAFew)
{
    const qint64 oldest = family.take(ann.id, family.add_paper(written_paper("old", "english", "Old work")),
                                      written_answers());
    family.sql("UPDATE attempts SET started_at = '2024-06-01T08:00:00+00:00' WHERE id = ?", oldest);
    family.add_paper(written_paper());
    int taken = 0;
    const auto take_more = [&](int count) {
        family.sql("WITH RECURSIVE n(i) AS (SELECT ? UNION ALL SELECT i + 1 FROM n WHERE i + 1 < ?) "
                   "INSERT INTO attempts (student_id, paper_id, paper_version, started_at, submitted_at, status, score, "
                   "max_score, time_taken_s, mode) "
                   "SELECT ?, 'written', 1, strftime('%Y-%m-%dT%H:%M:%S+00:00', '2025-01-01', '+' || i || ' hours'), "
                   "'2026-03-01T09:00:00+00:00', 'graded', i % 7, 6, 60, 'test' FROM n",
                   taken, taken + count, ann.id);
        taken += count;
        family.db->recount_progress();
    };
    const auto on_the_window = [&] {
        open();
        QApplication::processEvents();
        QTableView* table = tests_table();
        table->setFocus();
        answers.dialogs.clear();
        const ilvor::testing::DatabasePeek peek(*family.db);
        const long long mark =
            peek.steps_of([&] { QTest::mouseClick(labelled(*page, QStringLiteral("Mark now")), Qt::LeftButton); });
        EXPECT_EQ(answers.dialogs, std::vector<QString>({"Ann - Old work"}));
        const long long end = peek.steps_of([&] { QTest::keyClick(table, Qt::Key_End); });
        EXPECT_EQ(table->currentIndex().row(), table->model()->rowCount() - 1);
        EXPECT_EQ(table_row(table->currentIndex().row())[1], QStringLiteral("Old work"));
        return std::pair(end, mark);
    };
    take_more(150);
    const auto few = on_the_window();
    take_more(600);
    EXPECT_EQ(on_the_window(), few);

    page->findChild<ProgressView*>()->refresh(ann.id);
    ASSERT_EQ(tests_table()->model()->rowCount(), int(pages::PagedAttempts::PAGE_ROWS));
    EXPECT_EQ(table_row(tests_table()->currentIndex().row())[1], QStringLiteral("Old work"));
    EXPECT_TRUE(answers.errors.empty());
}

}  // namespace

// A test's long title is shown whole in the table: its row grows to its
// lines (a long word breaking inside the column); a short one keeps one line.
TEST_F(Progress, ALongTitleWrapsInItsRow)
{
    Json long_one = written_paper(QStringLiteral("long"));
    long_one["title"] = QString(150, u'W').toStdString();
    take_scored(family.add_paper(long_one), 1, 2);
    take_scored(family.add_paper(written_paper()), 1, 2);
    open();
    window->resize(1024, 560);
    QApplication::processEvents();
    QTableView* table = tests_table();
    ASSERT_EQ(table->model()->rowCount(), 2);
    const int line = table->fontMetrics().height();
    for (int row = 0; row < 2; ++row) {
        const QString title = table->model()->index(row, 1).data().toString();
        if (title.size() == 150)
            EXPECT_GE(table->rowHeight(row), wrapped_text::height_for(title, table->font(), table->columnWidth(1)));
        else
            EXPECT_LT(table->rowHeight(row), 2 * line) << title.toStdString();
    }
}
