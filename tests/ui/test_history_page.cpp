// The history page in a real main window: the note without finished tests,
// the rows in list order with their texts, and opening a row's result.
#include "ui/pages/history_page.h"

#include "ui/pages/attempt_pages.h"

#include "core/base/clock.h"
#include "support/database_peek.h"
#include "support/time_zone.h"
#include "support/ui/child_pages_fixture.h"
#include "ui/pages/papers_page.h"
#include "ui/pages/result_page.h"
#include "ui/controls/wrapped_text.h"

#include "core/library/library.h"

#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <QTest>
#include "support/qt_printers.h"

using namespace ilvor;
using namespace ilvor::testing;
using pages::HistoryPage;

namespace {

class HistoryPageTest : public ChildPages {
protected:
    HistoryPage* open(const storage::Student& child)
    {
        window->show_history(child);
        auto* shown = page<HistoryPage>();
        EXPECT_NE(shown, nullptr);
        return shown;
    }

    // An attempt started and submitted at 20:00 UTC on the given day of March 2024.
    storage::Attempt finish_on(int day, const QString& paper_id, const std::vector<Mark>& marks,
                               const QString& mode = storage::MODE_TEST)
    {
        clock::FixedClock fixed(QDateTime(QDate(2024, 3, day), QTime(20, 0), Qt::UTC));
        return finish_attempt(mia, paper_id, marks, mode);
    }

    static std::vector<Mark> scored(const std::vector<std::optional<double>>& scores)
    {
        std::vector<Mark> out;
        for (std::size_t i = 0; i < scores.size(); ++i)
            out.push_back({QStringLiteral("q%1").arg(i + 1), scores[i], 1,
                           scores[i] ? QStringLiteral("b") : QStringLiteral("Because")});
        return out;
    }

    static QString cell(QTableView* table, int r, int c) { return table->model()->index(r, c).data().toString(); }

    static QStringList row(QTableView* table, int r)
    {
        QStringList out;
        for (int c = 0; c < table->model()->columnCount(); ++c) out << cell(table, r, c);
        return out;
    }

    // Clicks go where the laid-out table shows the cell.
    static QPoint cell_centre(QTableView* table, int r, int c)
    {
        QCoreApplication::processEvents();
        table->scrollTo(table->model()->index(r, c));
        return table->visualRect(table->model()->index(r, c)).center();
    }

    // A double-click as the user makes one: the first click, then the second.
    static void double_click(QTableView* table, int r, int c)
    {
        const QPoint at = cell_centre(table, r, c);
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, at);
    }

    storage::Student mia = db->add_student(QStringLiteral("Mia"), 3);
};

TEST_F(HistoryPageTest, WithoutFinishedTestsOnlyTheNoteShows)
{
    add_paper({.id = "left", .title = "Left"});
    db->start_attempt(mia.id, library::open_paper(*db->get_paper("left", 1)).paper);
    HistoryPage* shown = open(mia);

    EXPECT_EQ(window->page_title_text(), QStringLiteral("Results for Mia"));
    EXPECT_EQ(shown_texts(shown),
              (QStringList{"Mia's results", "No tests finished yet. Results will appear here."}));
    EXPECT_EQ(shown->findChild<QLabel*>()->objectName(), QStringLiteral("Title"));
    EXPECT_EQ(shown->findChild<QTableView*>(), nullptr);
    EXPECT_TRUE(has_button(shown, "Back to tests"));
}

TEST_F(HistoryPageTest, ListsFinishedAttemptsNewestFirstWithTheirTexts)
{
    ScopedTimeZone zone("IST-5:30");  // 20:00 UTC is the next morning there
    add_paper({.id = "eights", .title = "Eights", .marks = std::vector<double>(8, 1.0)});
    add_paper({.id = "thirds", .title = "Thirds", .marks = {1, 1, 1}});
    add_paper({.id = "halves", .title = "Halves", .subject = "evs", .marks = std::vector<double>(6, 1.0)});
    add_paper({.id = "written", .title = "Written", .subject = "english", .marks = {1, 1}, .written = 1});
    add_paper({.id = "science", .title = "Science", .subject = "science"});
    add_paper({.id = "gone", .title = "Gone"});
    add_paper({.id = "tie-a", .title = "Tie A"});
    add_paper({.id = "tie-b", .title = "Tie B"});

    finish_on(1, "eights", scored({1, 0, 0, 0, 0, 0, 0, 0}));
    finish_on(2, "eights", scored({1, 1, 1, 1, 1, 1, 1, 0}));
    finish_on(3, "thirds", scored({1, 1, 0}));
    finish_on(4, "halves", scored({1, 1, 1, 1, 0.5, 0}));
    finish_on(5, "written", scored({1, 0, std::nullopt}), storage::MODE_PRACTICE);
    finish_on(6, "science", {});
    finish_on(7, "gone", scored({1, 1}));
    db->remove_paper(QStringLiteral("gone"));
    finish_on(8, "tie-a", scored({1, 0}));
    finish_on(8, "tie-b", scored({0, 0}));
    db->start_attempt(mia.id, library::open_paper(*db->get_paper("thirds", 1)).paper);  // left unfinished

    HistoryPage* shown = open(mia);
    EXPECT_TRUE(shown_texts(shown).contains("Double-click a row, or choose it with the arrow keys and press Enter, to see the full result."));
    auto* table = shown->findChild<QTableView*>();
    ASSERT_NE(table, nullptr);
    QStringList headers;
    for (int c = 0; c < table->model()->columnCount(); ++c)
        headers << table->model()->headerData(c, Qt::Horizontal).toString();
    EXPECT_EQ(headers, (QStringList{"Date", "Test", "Subject", "Score", "%"}));
    EXPECT_FALSE(table->verticalHeader()->isVisible());
    EXPECT_EQ(table->horizontalHeader()->sectionResizeMode(1), QHeaderView::Stretch);

    const std::vector<QStringList> expected = {
        {"09 Mar 2024", "Tie B", "Mathematics", "0 / 2", "0%"},
        {"09 Mar 2024", "Tie A", "Mathematics", "1 / 2", "50%"},
        {"08 Mar 2024", "gone", "", "2 / 2", "100%"},
        {"07 Mar 2024", "Science", "science", "0 / 0", "-"},
        {"06 Mar 2024", "Written (practice)", "English", "1 / 3 (waiting for a grown-up to mark)", "33%"},
        {"05 Mar 2024", "Halves", "EVS", "4.5 / 6", "75%"},
        {"04 Mar 2024", "Thirds", "Mathematics", "2 / 3", "67%"},
        {"03 Mar 2024", "Eights", "Mathematics", "7 / 8", "88%"},
        {"02 Mar 2024", "Eights", "Mathematics", "1 / 8", "12%"},
    };
    ASSERT_EQ(table->model()->rowCount(), int(expected.size()));
    for (int r = 0; r < table->model()->rowCount(); ++r) EXPECT_EQ(row(table, r), expected[std::size_t(r)]) << r;

    // Nothing is cut off: every column but the stretched title fits its texts.
    for (int c : {0, 2, 3, 4})
        for (int r = 0; r < table->model()->rowCount(); ++r)
            EXPECT_GE(table->columnWidth(c), table->fontMetrics().horizontalAdvance(cell(table, r, c)))
                << r << ", " << c;
}

TEST_F(HistoryPageTest, ADoubleClickOnAnyCellOpensThatRowsResult)
{
    add_paper({.id = "first", .title = "First"});
    add_paper({.id = "second", .title = "Second"});
    add_paper({.id = "gone", .title = "Gone"});
    finish_on(1, "first", scored({1, 1}));
    finish_on(2, "second", scored({1, 0}));
    finish_on(3, "gone", scored({0, 0}));
    db->remove_paper(QStringLiteral("gone"));

    for (int column = 0; column < 5; ++column) {
        HistoryPage* shown = open(mia);
        auto* table = shown->findChild<QTableView*>();
        double_click(table, 1, column);
        ASSERT_NE(page<pages::ResultPage>(), nullptr) << column;
        EXPECT_TRUE(shown_texts(window->page()).contains("Second"));
    }

    // A row whose paper is gone cannot be opened; the page stays.
    HistoryPage* shown = open(mia);
    double_click(shown->findChild<QTableView*>(), 0, 2);
    EXPECT_EQ(page<HistoryPage>(), shown);
    EXPECT_EQ(answers.last().text, QStringLiteral("This result could not be found."));
    EXPECT_TRUE(answers.errors.empty());
}

TEST_F(HistoryPageTest, RowsAreSelectedWholeAndNeverEdited)
{
    add_paper({.id = "first", .title = "First"});
    finish_on(1, "first", scored({1, 1}));
    finish_on(2, "first", scored({1, 0}));
    HistoryPage* shown = open(mia);
    auto* table = shown->findChild<QTableView*>();
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, cell_centre(table, 1, 3));
    const QModelIndexList selected = table->selectionModel()->selectedIndexes();
    EXPECT_EQ(selected.size(), 5);
    for (const QModelIndex& index : selected) EXPECT_EQ(index.row(), 1);
    EXPECT_EQ(table->editTriggers(), QAbstractItemView::NoEditTriggers);
    QTest::keyClick(table, Qt::Key_F2);
    EXPECT_TRUE(table->viewport()->findChildren<QLineEdit*>().empty());
}

TEST_F(HistoryPageTest, BackToTestsAndNamesWithMarkup)
{
    const storage::Student odd = db->add_student(QStringLiteral("<b>&amp;"), 3);
    HistoryPage* shown = open(odd);
    EXPECT_TRUE(shown_texts(shown).contains("<b>&amp;'s results"));
    EXPECT_EQ(window->page_title_text(), QStringLiteral("Results for <b>&amp;"));
    QTest::mouseClick(button(shown, "Back to tests"), Qt::LeftButton);
    EXPECT_NE(page<pages::PapersPage>(), nullptr);
    EXPECT_EQ(window->page_title_text(), QStringLiteral("Tests for <b>&amp;"));
}

}  // namespace

// A long title is shown whole: it wraps in the title column (a long word
// breaking inside it) and its row grows to its lines; a short one keeps one line.
TEST_F(HistoryPageTest, ALongTitleWrapsInItsRowInsteadOfBeingCut)
{
    const QString word(150, u'W');
    const QString sentence = QStringLiteral("A very long paper title about the sums and the stories of the whole school year, every one");
    add_paper({.id = "word", .title = word});
    add_paper({.id = "sentence", .title = sentence});
    add_paper({.id = "short", .title = "Short"});
    finish_on(1, "word", scored({1, 1}));
    finish_on(2, "sentence", scored({1, 1}));
    finish_on(3, "short", scored({1, 1}));
    window->resize(1024, 560);
    HistoryPage* shown = open(mia);
    auto* table = shown->findChild<QTableView*>();
    ASSERT_NE(table, nullptr);
    QCoreApplication::processEvents();
    const int line = table->fontMetrics().height();
    const int column = table->columnWidth(1);
    for (int r = 0; r < 3; ++r) {
        const QString title = cell(table, r, 1);
        const bool fits = table->fontMetrics().horizontalAdvance(title) < column - 12;
        if (fits)
            EXPECT_LT(table->rowHeight(r), 2 * line) << title.toStdString();
        else
            EXPECT_GE(table->rowHeight(r), wrapped_text::height_for(title, table->font(), column)) << title.toStdString();
    }
    EXPECT_GT(table->rowHeight(2), 2 * line);  // the long word, oldest, is last
}

// Years of tests are read a page at a time: the page opens on the newest,
// reading as much for a long history as for a short one; scrolling to the end
// of the rows read reads on. End reads the oldest page alone, again as much for
// a long history as for a short one, and goes to the oldest test, which opens
// as any other; from there moving up reads the newer pages above it, and Home
// goes back to the newest.
TEST_F(HistoryPageTest, ALongHistoryIsReadAPageAtATimeFromEitherEnd)
{
    add_paper({.id = "oldest", .title = "Oldest work"});
    add_paper({.id = "later", .title = "Later work"});
    finish_on(1, "oldest", scored({1, 0}));
    int taken = 1;
    const auto take_more = [&](int count) {
        DatabasePeek(*db).exec(QStringLiteral(
            "WITH RECURSIVE n(i) AS (SELECT %1 UNION ALL SELECT i + 1 FROM n WHERE i + 1 < %2) "
            "INSERT INTO attempts (student_id, paper_id, paper_version, started_at, submitted_at, status, score, "
            "max_score, time_taken_s, mode) SELECT %3, 'later', 1, strftime('%Y-%m-%dT%H:%M:%S+00:00', '2025-01-01', "
            "'+' || i || ' hours'), strftime('%Y-%m-%dT%H:%M:%S+00:00', '2025-01-01', '+' || i || ' hours'), "
            "'graded', i % 3, 2, 60, 'test' FROM n")
                                   .arg(taken)
                                   .arg(taken + count)
                                   .arg(mia.id)
                                   .toUtf8()
                                   .constData());
        taken += count;
        db->recount_progress();
    };
    const auto table_of = [](HistoryPage* shown) { return shown->findChild<QTableView*>(); };
    const auto open_steps = [&] { return DatabasePeek(*db).steps_of([&] { open(mia); }); };
    const auto end_steps = [&] {
        QTableView* table = table_of(open(mia));
        table->setFocus();
        return DatabasePeek(*db).steps_of([&] { QTest::keyClick(table, Qt::Key_End); });
    };
    take_more(149);
    const long long some = open_steps();
    const long long some_end = end_steps();
    take_more(450);
    EXPECT_EQ(open_steps(), some);
    EXPECT_EQ(end_steps(), some_end);

    HistoryPage* shown = open(mia);
    QTableView* table = table_of(shown);
    QAbstractItemModel* rows = table->model();
    ASSERT_LT(rows->rowCount(), taken);
    EXPECT_EQ(cell(table, 0, 1), QStringLiteral("Later work"));
    const QString newest = cell(table, 0, 0);
    const int first = rows->rowCount();
    QCoreApplication::processEvents();
    table->verticalScrollBar()->setValue(table->verticalScrollBar()->maximum());
    QCoreApplication::processEvents();
    EXPECT_GT(rows->rowCount(), first);
    EXPECT_LT(rows->rowCount(), taken);

    table->setFocus();
    QTest::keyClick(table, Qt::Key_Down);
    QTest::keyClick(table, Qt::Key_End);
    const int last = rows->rowCount() - 1;
    ASSERT_EQ(rows->rowCount(), int(pages::PagedAttempts::PAGE_ROWS));
    EXPECT_EQ(table->currentIndex().row(), last);
    EXPECT_EQ(cell(table, last, 1), QStringLiteral("Oldest work"));
    EXPECT_EQ(cell(table, last, 0), QStringLiteral("01 Mar 2024"));
    // The columns widened for the rows read later, as for the first.
    for (int r : {0, last})
        for (int c : {0, 2, 3, 4})
            EXPECT_GE(table->columnWidth(c), table->fontMetrics().horizontalAdvance(cell(table, r, c))) << r << ", " << c;

    // Scrolled to the top of the oldest page, the newer page is read above it
    // and the view stays on the rows it showed.
    QCoreApplication::processEvents();
    table->verticalScrollBar()->setValue(table->verticalScrollBar()->minimum());
    QCoreApplication::processEvents();
    ASSERT_EQ(rows->rowCount(), 2 * int(pages::PagedAttempts::PAGE_ROWS));
    EXPECT_EQ(table->currentIndex().row(), 2 * last + 1);  // the oldest test is still the current one
    EXPECT_EQ(table->indexAt(QPoint(0, 0)).row(), int(pages::PagedAttempts::PAGE_ROWS));
    // The pages read from the old end meet without a gap or a test twice: the
    // tests were stored in the order they were started.
    const auto& read = static_cast<pages::PagedAttempts*>(rows)->attempts();
    for (std::size_t r = 1; r + 1 < read.size(); ++r) ASSERT_EQ(read[r].id, read[r - 1].id - 1) << r;
    // Page Up goes on past the rows read, page by page.
    for (int press = 0; press < 30; ++press) QTest::keyClick(table, Qt::Key_PageUp);
    EXPECT_GT(rows->rowCount(), 2 * int(pages::PagedAttempts::PAGE_ROWS));
    EXPECT_LT(table->currentIndex().row(), rows->rowCount() - 2 * int(pages::PagedAttempts::PAGE_ROWS));
    // Home goes back to the newest test, the first page read again alone.
    QTest::keyClick(table, Qt::Key_Home);
    EXPECT_EQ(rows->rowCount(), int(pages::PagedAttempts::PAGE_ROWS));
    EXPECT_EQ(table->currentIndex().row(), 0);
    EXPECT_EQ(cell(table, 0, 0), newest);
    QTest::keyClick(table, Qt::Key_End);
    ASSERT_EQ(table->currentIndex().row(), int(pages::PagedAttempts::PAGE_ROWS) - 1);
    QTest::keyClick(table, Qt::Key_Return);
    ASSERT_NE(page<pages::ResultPage>(), nullptr);
    EXPECT_TRUE(shown_texts(window->page()).contains("Oldest work"));
    EXPECT_TRUE(answers.errors.empty());
}
