// The parent page's papers tab: what each row shows, hiding and showing a
// paper, adding a paper file (good, broken and cancelled), viewing the answer
// key and removing a paper.
#include "ui/parent/papers_view.h"
#include "core/library/library.h"
#include "core/base/places.h"
#include "core/papers/package.h"

#include "core/progress/finishing.h"
#include "core/making/generator.h"
#include "support/ui/wait_until.h"
#include "support/database_peek.h"
#include "support/package_builder.h"
#include "support/paper_file.h"
#include "support/ui/dialog_parts.h"
#include "support/ui/indicator_watch.h"
#include "support/ui/parent_tab_fixture.h"
#include "support/ui/removal_keys.h"
#include "support/ui/table_parts.h"

#include <QApplication>
#include <QDialog>
#include "support/ui/indicator_watch.h"

#include <QDialogButtonBox>
#include <QLineEdit>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include <optional>
#include "support/qt_printers.h"

using namespace ilvor;

namespace {

constexpr int PAPERS_TAB = 2;
const QString CHOOSE_FIRST = QStringLiteral("Click a paper in the list first.");
const QString HOSTILE_TITLE = QStringLiteral("<b>Quiz & fun</b>");

class PapersTab : public ilvor::testing::ParentTabTest {
protected:
    // The papers table, its tab chosen first as a parent does (the table is filled when the tab is shown).
    QTableView& table()
    {
        page->findChild<QTabWidget*>()->setCurrentIndex(PAPERS_TAB);
        return *ilvor::testing::named<QTableView>(*page, QStringLiteral("Papers"));
    }
    int row_count() { return table().model()->rowCount(); }
    QString cell(int r, int c) { return table().model()->index(r, c).data().toString(); }
    // Every installed paper, in the order the table lists them.
    std::vector<storage::PaperRecord> records() const { return db->list_papers(std::nullopt, /*active_only=*/false); }

    QStringList row(int r)
    {
        QStringList cells;
        for (int c = 1; c < table().model()->columnCount(); ++c) cells << cell(r, c);
        return cells;
    }
    bool ticked(int r) { return ilvor::testing::is_ticked(table(), r); }
    void click_tick(int r) { ilvor::testing::click_tick(table(), r); }
    void choose_row(int r) { table().setCurrentIndex(table().model()->index(r, 1)); }
    // The row whose title is that of the paper `paper_id`.
    int row_of(const QString& paper_id)
    {
        for (const auto& record : records())
            if (record.paper_id == paper_id)
                for (int r = 0; r < row_count(); ++r)
                    if (cell(r, 3) == record.title) return r;
        ADD_FAILURE() << "no row for " << paper_id.toStdString();
        return -1;
    }
    void click(const QString& text)
    {
        QTest::mouseClick(button<QPushButton>(table().parentWidget(), text), Qt::LeftButton);
    }
    bool shown_to_children(const QString& paper_id)
    {
        for (const auto& record : db->list_papers())
            if (record.paper_id == paper_id) return true;
        return false;
    }

    void refuse_paper_updates()
    {
        ASSERT_NO_THROW(ilvor::testing::DatabasePeek(*db).exec("CREATE TRIGGER refuse BEFORE UPDATE ON papers "
                                                      "BEGIN SELECT RAISE(ABORT, 'disk is full'); END"));
    }

    // A package file of a small paper with a subject outside the known ones.
    QString package(const QString& paper_id, int version = 1)
    {
        json::Json doc = ilvor::testing::sample_paper(paper_id, version);
        doc["title"] = HOSTILE_TITLE.toStdString();
        doc["grade"] = 3;
        doc["subject"] = "social_studies";
        return ilvor::testing::PackageBuilder().add_paper(doc).write(data.file(paper_id + package::EXTENSION));
    }
};

TEST_F(PapersTab, RowsShowEveryPaperWithMadeTestsFirstAndStoreNothingWhenFilled)
{
    install_samples();
    const auto child = db->add_student(QStringLiteral("Asha"), 1);
    db->set_paper_active(QStringLiteral("sample-evs-grade-2"), false);
    const auto made = generator::make_random_test(*db, places::papers_dir(),
                                                  {.student_id = child.id, .grade = 1, .subjects = {"english"}, .count = 3});
    refuse_paper_updates();  // filling the table must not try to store anything
    open_page();

    ASSERT_EQ(row_count(), 10);
    EXPECT_EQ(records()[0].paper_id, made.paper_id);
    EXPECT_EQ(row(0), (QStringList{"Grade 1", "English", made.title, "Made in Ilvor Prax"}));
    EXPECT_EQ(row(1), (QStringList{"Grade 1", "English", "English: My First Words", "Free sample"}));
    const int hidden = row_of(QStringLiteral("sample-evs-grade-2"));
    EXPECT_EQ(row(hidden)[1], QStringLiteral("EVS"));
    EXPECT_FALSE(ticked(hidden));
    EXPECT_TRUE(ticked(1));
    EXPECT_TRUE(answers.errors.empty());
}

TEST_F(PapersTab, APaperIsHiddenAndShownAgain)
{
    install_samples();
    open_page();
    const QString id = QStringLiteral("sample-mathematics-grade-3");
    const int bank_before = generator::bank_counts(*db).total;

    click_tick(row_of(id));
    EXPECT_FALSE(shown_to_children(id));
    EXPECT_EQ(generator::bank_counts(*db).total, bank_before - 17);

    // A new visit shows it unticked; ticking it shows it to the children again.
    open_page();
    ASSERT_FALSE(ticked(row_of(id)));
    click_tick(row_of(id));
    EXPECT_TRUE(shown_to_children(id));
    EXPECT_EQ(generator::bank_counts(*db).total, bank_before);
    EXPECT_TRUE(answers.messages.empty());
    EXPECT_TRUE(answers.errors.empty());
}

// The count the question bank tab shows at its top; none before it has counted.
std::optional<int> bank_total(const QWidget& page)
{
    static const QRegularExpression count(QStringLiteral(">(\\d+)</span>&nbsp;&nbsp;questions in your question bank"));
    for (const QLabel* label : page.findChildren<QLabel*>()) {
        const auto match = count.match(label->text());
        if (match.hasMatch()) return match.captured(1).toInt();
    }
    return std::nullopt;
}

// The bank tab counts when it is shown: opening the section reads no paper for
// it, its first showing counts, and so does the next one after a change.
TEST_F(PapersTab, TheBankTabCountsWhenItIsShown)
{
    install_samples();
    open_page();
    auto* tabs = page->findChild<QTabWidget*>();
    EXPECT_EQ(bank_total(*page), std::nullopt);
    const QString id = QStringLiteral("sample-mathematics-grade-3");
    const int all = generator::bank_counts(*db).total;
    ASSERT_GT(all, 17);

    tabs->setCurrentIndex(2);
    click_tick(row_of(id));
    EXPECT_EQ(bank_total(*page), std::nullopt);
    tabs->setCurrentIndex(3);
    EXPECT_EQ(bank_total(*page), all - 17);

    tabs->setCurrentIndex(2);
    click_tick(row_of(id));
    tabs->setCurrentIndex(3);
    EXPECT_EQ(bank_total(*page), all);
    EXPECT_TRUE(answers.errors.empty());
}

// A list far longer than the table's height: every paper has its row in the
// order the papers are listed, and a tick far down the list stores that
// row's paper and no other, and reads aloud as it now is.
TEST_F(PapersTab, ALongListShowsEveryPaperInOrderAndATickFarDownHidesItsOwnPaper)
{
    constexpr int MADE = 300;
    const auto child = db->add_student(QStringLiteral("Asha"), 2);
    for (int i = 0; i < MADE; ++i) {
        paper::Paper made;
        made.paper_id = QStringLiteral("made-%1").arg(i);
        made.title = QStringLiteral("Test %1").arg(MADE - i, 3, 10, QLatin1Char('0'));  // listed by title, backwards
        made.grade = 1 + i % 3;
        made.subject = QStringLiteral("english");
        db->register_paper(made, QStringLiteral("made.json"), storage::ORIGIN_GENERATED, child.id);
    }
    install_samples();
    open_page();
    window->show();
    page->findChild<QTabWidget*>()->setCurrentIndex(2);
    QApplication::processEvents();

    const std::vector<storage::PaperRecord> listed = records();
    ASSERT_EQ(row_count(), MADE + 9);
    QStringList titles;
    for (const auto& record : listed) titles << record.title;
    EXPECT_EQ(ilvor::testing::column_texts(table(), 3), titles);
    EXPECT_EQ(row(0), (QStringList{"Grade 1", "English", "Test 003", "Made in Ilvor Prax"}));
    EXPECT_EQ(row(MADE), (QStringList{"Grade 1", "English", "English: My First Words", "Free sample"}));

    const int far = MADE - 20;
    click_tick(far);
    EXPECT_FALSE(ticked(far));
    EXPECT_EQ(table().model()->index(far, 0).data(Qt::AccessibleTextRole).toString(),
              QStringLiteral("Show to child: ") + listed[far].title + QStringLiteral(": not ticked"));
    for (std::size_t i = 0; i < listed.size(); ++i)
        EXPECT_EQ(db->get_paper(listed[i].paper_id, listed[i].version)->is_active, int(i) != far) << i;
    EXPECT_TRUE(answers.errors.empty());
}

// More papers than the table reads at once: showing the tab reads only the
// first of them; Ctrl+End, pressed until the list ends, brings in the rest in
// the order the papers are listed (made tests first, ties by paper id, a page
// ending inside a run of equal titles and between the made tests and the
// others), and a tick on a row read last stores that row's paper.
TEST_F(PapersTab, ManyPapersAreReadAsTheTableIsScrolledDown)
{
    constexpr int MADE = 1234, ADDED = 966;
    const auto child = db->add_student(QStringLiteral("Asha"), 2);
    ilvor::testing::DatabasePeek(*db).statement("BEGIN").run();
    for (int i = 0; i < MADE + ADDED; ++i) {
        paper::Paper paper;
        paper.paper_id = QStringLiteral("p-%1").arg(i, 4, 10, QLatin1Char('0'));
        paper.title = QStringLiteral("Test %1").arg(i % 50, 2, 10, QLatin1Char('0'));
        paper.grade = 1 + (i / 450) % 3;
        paper.subject = QStringLiteral("english");
        const bool made = i < MADE;
        db->register_paper(paper, QStringLiteral("x.json"), made ? storage::ORIGIN_GENERATED : storage::ORIGIN_PURCHASED,
                           made ? std::optional(child.id) : std::nullopt);
    }
    ilvor::testing::DatabasePeek(*db).statement("COMMIT").run();
    open_page();
    window->show();
    page->findChild<QTabWidget*>()->setCurrentIndex(PAPERS_TAB);
    QApplication::processEvents();
    EXPECT_LT(row_count(), MADE);

    for (int press = 0; press < 10 && row_count() < MADE + ADDED; ++press) {
        QTest::keyClick(&table(), Qt::Key_End, Qt::ControlModifier);
        QApplication::processEvents();
    }
    const std::vector<storage::PaperRecord> listed = records();
    ASSERT_EQ(row_count(), MADE + ADDED);
    QStringList titles, grades, types;
    for (const auto& record : listed) {
        titles << record.title;
        grades << QStringLiteral("Grade %1").arg(record.grade);
        types << parent::origin_text(record.origin);
    }
    EXPECT_EQ(ilvor::testing::column_texts(table(), 1), grades);
    EXPECT_EQ(ilvor::testing::column_texts(table(), 3), titles);
    EXPECT_EQ(ilvor::testing::column_texts(table(), 4), types);

    const int last = MADE + ADDED - 1;
    click_tick(last);
    EXPECT_FALSE(db->get_paper(listed[last].paper_id, 1)->is_active);
    EXPECT_TRUE(db->get_paper(listed[last - 1].paper_id, 1)->is_active);
    EXPECT_TRUE(answers.errors.empty());
}

// Opening the section reads no paper row for the papers table: it is filled
// when its tab is first shown, and shows what was added while it was hidden.
TEST_F(PapersTab, TheTableIsFilledWhenItsTabIsShown)
{
    install_samples();
    open_page();
    auto* tabs = page->findChild<QTabWidget*>();
    // No paper is listed: the tab's table, when made with the page, is empty.
    for (QTableView* unseen : page->findChildren<QTableView*>()) {
        if (unseen->accessibleName() == QStringLiteral("Papers")) {
            EXPECT_EQ(unseen->model()->rowCount(), 0);
        }
    }
    tabs->setCurrentIndex(PAPERS_TAB);
    auto* hidden_table = ilvor::testing::named<QTableView>(*page, QStringLiteral("Papers"));
    EXPECT_EQ(hidden_table->model()->rowCount(), 9);

    // A test made from the bank while the bank's tab is shown: listed once the
    // papers tab is shown again.
    db->add_student(QStringLiteral("Asha"), 1);
    tabs->setCurrentIndex(3);
    answers.next_dialog([](QDialog& maker) {
        QTest::keyClicks(ilvor::testing::part<QLineEdit>(maker, QStringLiteral("TestTitle")), QStringLiteral("Bank test"));
        for (QAbstractButton* button : maker.findChild<QDialogButtonBox*>()->buttons())
            if (maker.findChild<QDialogButtonBox*>()->buttonRole(button) == QDialogButtonBox::AcceptRole)
                QTest::mouseClick(button, Qt::LeftButton);
        return maker.result();
    });
    QTest::mouseClick(button<QPushButton>(page, QStringLiteral("Create a test from the bank\u2026")), Qt::LeftButton);
    ASSERT_TRUE(answers.last().text.startsWith(QStringLiteral("Created \"Bank test\""))) << answers.last().text.toStdString();
    EXPECT_EQ(hidden_table->model()->rowCount(), 9);
    tabs->setCurrentIndex(PAPERS_TAB);
    ASSERT_EQ(hidden_table->model()->rowCount(), 10);
    EXPECT_EQ(cell(0, 3), QStringLiteral("Bank test"));
    EXPECT_TRUE(answers.errors.empty());
}

TEST_F(PapersTab, ATickThatCannotBeStoredIsTakenBack)
{
    install_samples();
    open_page();
    refuse_paper_updates();
    click_tick(0);
    EXPECT_TRUE(ticked(0));
    ASSERT_EQ(answers.errors.size(), 1u);
    EXPECT_TRUE(answers.errors[0].contains(QStringLiteral("disk is full")));
    EXPECT_TRUE(shown_to_children(records()[0].paper_id));
}

// By keys alone: Tab stops on the table once (not on every tick) and shows
// its chosen row, Down chooses the next, Space ticks or unticks the chosen
// row's box and stores it, and Tab goes on to the buttons and out of the tab.
TEST_F(PapersTab, TheKeyboardAloneChoosesAPaperAndTicksOrUnticksIt)
{
    install_samples();
    open_page();
    window->show();
    QApplication::setActiveWindow(window.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get(), ilvor::testing::WhenShown::BOUND_MS))
        << "the window never took the keyboard";
    QApplication::processEvents();  // the page's first control takes the focus
    auto* tabs = page->findChild<QTabWidget*>();
    tabs->setCurrentIndex(2);
    tabs->tabBar()->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(ilvor::testing::wait_until([&] { return tabs->tabBar()->hasFocus(); }, "the keyboard on the tab bar"));
    const auto press = [](Qt::Key key) {
        QTest::keyClick(QApplication::focusWidget(), key);
        QApplication::processEvents();
    };

    press(Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), &table());
    EXPECT_EQ(table().selectionModel()->selectedRows().size(), 1);
    EXPECT_TRUE(table().selectionModel()->isRowSelected(0, {}));

    press(Qt::Key_Down);
    const QString id = records()[1].paper_id;
    ASSERT_TRUE(table().selectionModel()->isRowSelected(1, {}));
    press(Qt::Key_Space);
    EXPECT_FALSE(shown_to_children(id));
    EXPECT_FALSE(ticked(1));
    EXPECT_TRUE(ticked(0));
    EXPECT_TRUE(shown_to_children(records()[0].paper_id));
    press(Qt::Key_Space);
    EXPECT_TRUE(shown_to_children(id));
    EXPECT_TRUE(ticked(1));

    QStringList stops;
    for (int i = 0; i < 4; ++i) {
        press(Qt::Key_Tab);
        stops << QApplication::focusWidget()->metaObject()->className();
    }
    EXPECT_EQ(stops.mid(0, 3), (QStringList{"QPushButton", "QPushButton", "QPushButton"}));
    EXPECT_NE(stops[3], QStringLiteral("QCheckBox"));
    EXPECT_TRUE(answers.errors.empty());
}

TEST_F(PapersTab, WithoutPapersTheActionsOnAPaperAskForOneFirst)
{
    open_page();
    EXPECT_EQ(row_count(), 0);
    for (const QString& text : {QStringLiteral("View with answers"), QStringLiteral("Remove paper")}) {
        answers.messages.clear();
        click(text);
        ASSERT_EQ(answers.messages.size(), 1u) << text.toStdString();
        EXPECT_EQ(answers.last().text, CHOOSE_FIRST);
        EXPECT_EQ(answers.last().title, places::APP_NAME);
    }
    EXPECT_TRUE(answers.dialogs.empty());
}

TEST_F(PapersTab, APaperFileIsAddedOrRefusedWithItsReason)
{
    open_page();
    // Cancelled: nothing happens.
    click(QStringLiteral("Add paper file\u2026"));
    EXPECT_TRUE(answers.messages.empty());

    // Not a package: the reason is shown and nothing is registered.
    QFile junk(data.file(QStringLiteral("junk.ilvor")));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("not a zip");
    junk.close();
    answers.next_file(junk.fileName());
    click(QStringLiteral("Add paper file\u2026"));
    EXPECT_EQ(answers.last().kind, interaction::Box::Warning);
    EXPECT_EQ(answers.last().text, QStringLiteral("This paper file could not be added.\n\n"
                                                  "This is not a valid Ilvor Prax paper file. It is not a zip archive, "
                                                  "as every paper file is: it is another kind of file."));
    EXPECT_EQ(row_count(), 0);
    EXPECT_TRUE(db->list_papers(std::nullopt, false).empty());

    // A package whose paper is a list: refused with its reason, as at start.
    answers.next_file(
        ilvor::testing::PackageBuilder().add(QStringLiteral("paper.json"), "[]").write(data.file("in/list.ilvor")));
    click(QStringLiteral("Add paper file\u2026"));
    EXPECT_EQ(answers.last().kind, interaction::Box::Warning);
    EXPECT_EQ(answers.last().text,
              QStringLiteral("This paper file could not be added.\n\nA question paper must be a JSON object"));
    EXPECT_TRUE(db->list_papers(std::nullopt, false).empty());

    // A good package: registered as added, shown, and named in title case.
    answers.next_file(package(QStringLiteral("club-quiz")));
    click(QStringLiteral("Add paper file\u2026"));
    EXPECT_EQ(answers.last().kind, interaction::Box::Information);
    EXPECT_EQ(answers.last().text, "Added \"" + HOSTILE_TITLE + "\" (Grade 3 Social_Studies).");
    ASSERT_EQ(row_count(), 1);
    EXPECT_EQ(row(0), (QStringList{"Grade 3", "social_studies", HOSTILE_TITLE, "Added"}));
    EXPECT_EQ(records()[0].origin, storage::ORIGIN_PURCHASED);
    EXPECT_TRUE(ticked(0));
    EXPECT_TRUE(answers.errors.empty());
}

TEST_F(PapersTab, AddingANewerVersionOfAHiddenPaperShowsItAgain)
{
    open_page();
    answers.next_file(package(QStringLiteral("club-quiz"), 1));
    click(QStringLiteral("Add paper file\u2026"));
    click_tick(0);
    answers.next_file(package(QStringLiteral("club-quiz"), 2));
    click(QStringLiteral("Add paper file\u2026"));
    ASSERT_EQ(row_count(), 1);
    EXPECT_EQ(records()[0].version, 2);
    EXPECT_TRUE(ticked(0));
}

TEST_F(PapersTab, OnlyPapersThatAreNotSamplesAreRemovedAndResultsStay)
{
    install_samples();
    const auto child = db->add_student(QStringLiteral("Asha"), 3);
    open_page();
    answers.next_file(package(QStringLiteral("club-quiz")));
    click(QStringLiteral("Add paper file\u2026"));
    const int added = row_of(QStringLiteral("club-quiz"));
    const auto loaded = library::open_paper(records()[static_cast<std::size_t>(added)]);
    const qint64 attempt = db->start_attempt(child.id, loaded.paper);
    finishing::finish_attempt(*db, loaded.paper, loaded.key, {attempt, {}, 30});

    choose_row(row_of(QStringLiteral("sample-english-grade-1")));
    click(QStringLiteral("Remove paper"));
    EXPECT_EQ(answers.last().text,
              QStringLiteral("Free sample papers can't be removed, but you can untick them to hide them."));
    EXPECT_EQ(row_count(), 10);

    choose_row(added);
    answers.next_key(Qt::Key_Return);  // No, the default
    click(QStringLiteral("Remove paper"));
    EXPECT_EQ(answers.last().text, "Remove \"" + HOSTILE_TITLE + "\"? Past results are kept.");
    EXPECT_EQ(row_count(), 10);

    // The removal runs behind the busy bar.
    ilvor::testing::IndicatorWatch busy;
    answers.next_button(QMessageBox::Yes);
    click(QStringLiteral("Remove paper"));
    EXPECT_EQ(busy.words, QStringList{QStringLiteral("Removing the paper\u2026")});
    EXPECT_EQ(row_count(), 9);
    EXPECT_FALSE(db->get_paper(QStringLiteral("club-quiz"), 1));
    EXPECT_EQ(db->list_attempts(child.id).size(), 1u);

    // Added again later, it comes back ticked as an added paper.
    answers.next_file(package(QStringLiteral("club-quiz")));
    click(QStringLiteral("Add paper file\u2026"));
    EXPECT_EQ(row(row_of(QStringLiteral("club-quiz")))[3], QStringLiteral("Added"));
    EXPECT_TRUE(answers.errors.empty());
}

// Removing a paper by the keyboard keeps the focus in the list: on the row
// that took the removed one's place, the new last row, or "Add paper file..."
// once the list is empty.
TEST_F(PapersTab, RemovingAPaperByTheKeyboardLeavesTheFocusInTheList)
{
    const auto child = db->add_student(QStringLiteral("Asha"), 2);
    for (const char* title : {"Test A", "Test B", "Test C"}) {
        paper::Paper made;
        made.paper_id = QString::fromUtf8(title).toLower().replace(u' ', u'-');
        made.title = QString::fromUtf8(title);
        made.grade = 2;
        made.subject = QStringLiteral("english");
        db->register_paper(made, QStringLiteral("made.json"), storage::ORIGIN_GENERATED, child.id);
    }
    open_page();
    window->show();
    QApplication::setActiveWindow(window.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get(), ilvor::testing::WhenShown::BOUND_MS))
        << "the window never took the keyboard";
    struct Step {
        int row;       // the row removed
        QString next;  // the title then current; none: the list is empty
    };
    for (const Step& step : {Step{1, "Test C"}, Step{1, "Test A"}, Step{0, {}}}) {
        SCOPED_TRACE(step.row);
        ilvor::testing::remove_row_by_keys(table(), step.row, QStringLiteral("Remove paper"), answers);
        ASSERT_TRUE(answers.last().text.startsWith(QStringLiteral("Remove \"")));
        if (!step.next.isNull()) {
            ilvor::testing::expect_focus_on_row(table(), 3, step.next);
            continue;
        }
        EXPECT_EQ(row_count(), 0);
        ASSERT_NE(QApplication::focusWidget(), nullptr);
        EXPECT_EQ(QApplication::focusWidget()->property("text"), QStringLiteral("Add paper file\u2026"));
    }
    EXPECT_TRUE(answers.errors.empty());
}

TEST_F(PapersTab, ViewWithAnswersOfAPaperThatCannotBeOpenedSaysWhy)
{
    const QTemporaryDir elsewhere;  // not where the program keeps papers
    const QString outside = ilvor::testing::write_paper_file(elsewhere.path(), ilvor::testing::sample_paper("outside"));
    db->register_paper(paper::load_paper(outside).paper, outside, storage::ORIGIN_PURCHASED);
    open_page();
    choose_row(row_of(QStringLiteral("outside")));
    click(QStringLiteral("View with answers"));
    EXPECT_TRUE(answers.dialogs.empty());
    EXPECT_EQ(answers.last().kind, interaction::Box::Warning);
    EXPECT_EQ(answers.last().text, db->get_paper(QStringLiteral("outside"), 1)->title
                                       + QStringLiteral(" could not be opened: Not in the papers folder of Ilvor Prax: ")
                                       + outside);
    EXPECT_TRUE(answers.errors.empty());
}

TEST_F(PapersTab, ViewWithAnswersOpensTheAnswerKeyCopy)
{
    install_samples();
    open_page();
    choose_row(row_of(QStringLiteral("sample-mathematics-grade-1")));
    click(QStringLiteral("View with answers"));
    EXPECT_EQ(answers.dialogs, std::vector<QString>{"Print - Maths: Numbers up to 20 - answer key"});
    EXPECT_TRUE(answers.errors.empty());
}

}  // namespace
