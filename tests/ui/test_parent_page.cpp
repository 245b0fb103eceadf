// The parent page's frame and the parent section's widget makers.
#include "ui/parent/parent_page.h"

#include "core/storage/sqlite.h"
#include "support/ui/wait_until.h"
#include "support/database_peek.h"
#include "support/ui/parent_support.h"
#include "support/ui/parent_tab_fixture.h"
#include "ui/pages/home_page.h"
#include "ui/parent/blocks.h"
#include "ui/parent/children_view.h"
#include "ui/parent/papers_view.h"
#include "ui/parent/results_view.h"
#include "ui/parent/settings_view.h"
#include "ui/parent/question_bank.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QShortcut>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTableWidget>
#include "support/qt_printers.h"


using namespace ilvor;
using namespace ilvor::parent;

namespace {

class ParentFrame : public ilvor::testing::WindowTest {
protected:
    ParentPage* enter()
    {
        answers.next_dialog(ilvor::testing::type_pin());
        window->show_parent();
        return dynamic_cast<ParentPage*>(window->page());
    }
};

TEST_F(ParentFrame, PageHasItsTitleHeaderAndFiveTabsInOrder)
{
    set_pin();  // no child at all: the page still builds
    ParentPage* page = enter();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(window->page_title_text(), "Parent section");
    auto* title = page->findChild<QLabel*>(QStringLiteral("Title"));
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->text(), "Parent section");
    EXPECT_EQ(ilvor::testing::find_button(*page, QStringLiteral("Lock and exit"))->objectName(), "Primary");

    QTabWidget* tabs = page->findChild<QTabWidget*>();
    ASSERT_EQ(tabs->count(), 5);
    const QString labels[] = {"Results && progress", "Children", "Papers", "Question bank", "Settings"};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(tabs->tabText(i), labels[i]);
    EXPECT_EQ(tabs->currentIndex(), 0);

    // Each tab shown once, as a grown-up opens it, then back on the first.
    for (int i = 4; i >= 0; --i) tabs->setCurrentIndex(i);
    // The results and bank tabs scroll only up and down; the others are not in a scroll area.
    for (const auto& [index, inner] : {std::pair<int, QWidget*>{0, qobject_cast<QWidget*>(page->findChild<ResultsView*>()->parent())},
                                     {3, page->findChild<parent::QuestionBankTab*>()}}) {
        auto* area = qobject_cast<QScrollArea*>(tabs->widget(index));
        ASSERT_NE(area, nullptr);
        EXPECT_EQ(area->widget(), inner);
        EXPECT_EQ(area->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    }
    EXPECT_EQ(tabs->widget(1), page->findChild<ChildrenView*>()->parent());
    EXPECT_EQ(tabs->widget(2), page->findChild<PapersView*>()->parent());
    EXPECT_EQ(tabs->widget(4), page->findChild<SettingsView*>()->parent());
    EXPECT_TRUE(page->findChild<parent::ResultsView*>() && page->findChild<parent::ChildrenView*>() && page->findChild<parent::PapersView*>() && page->findChild<parent::SettingsView*>());
    EXPECT_TRUE(answers.errors.empty());
}

// Ctrl+Tab and Ctrl+Shift+Tab go to the next and the previous tab from
// wherever the keyboard is in the section, round the ends, and the keyboard
// stays in the section on a control that shows.
TEST_F(ParentFrame, CtrlTabAndCtrlShiftTabChangeTheTabFromAnywhereInTheSection)
{
    set_pin();
    db()->add_student(QStringLiteral("Ann"), 3);  // a row in the children's list
    ParentPage* page = enter();
    ASSERT_NE(page, nullptr);
    window->show();
    QApplication::setActiveWindow(window.get());
    ASSERT_TRUE(ilvor::testing::wait_until([&] { return window->isActiveWindow(); }, "the window active"));
    QTabWidget* tabs = page->findChild<QTabWidget*>();
    const auto keyboard_in_section = [&] {
        const QWidget* at = QApplication::focusWidget();
        return at && at->isVisible() && page->isAncestorOf(at);
    };
    const auto ctrl_tab = [] { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ControlModifier); };
    // A window system sends Ctrl+Shift+Tab as Backtab with both modifiers.
    const auto ctrl_shift_tab = [] {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
    };

    // From the first control of the first tab, round every tab and back.
    page->first_control()->setFocus(Qt::TabFocusReason);
    for (int i = 1; i <= 5; ++i) {
        ctrl_tab();
        EXPECT_EQ(tabs->currentIndex(), i % 5) << "Ctrl+Tab " << i;
        EXPECT_TRUE(keyboard_in_section()) << "Ctrl+Tab " << i;
    }
    for (int i = 4; i >= 0; --i) {
        ctrl_shift_tab();
        EXPECT_EQ(tabs->currentIndex(), i) << "Ctrl+Shift+Tab to " << i;
        EXPECT_TRUE(keyboard_in_section()) << "Ctrl+Shift+Tab to " << i;
    }

    // From the children's list, the tab bar and the header's button.
    tabs->setCurrentIndex(1);
    QApplication::processEvents();
    auto* list = tabs->widget(1)->findChild<QAbstractItemView*>();
    ASSERT_NE(list, nullptr);
    for (QWidget* from : std::initializer_list<QWidget*>{list, tabs->tabBar(),
                                                         ilvor::testing::find_button(*page, QStringLiteral("Lock and exit"))}) {
        const std::string where = from->metaObject()->className();
        for (const auto& [press, to] : {std::pair{+ctrl_tab, 2}, std::pair{+ctrl_shift_tab, 0}}) {
            tabs->setCurrentIndex(1);
            QApplication::processEvents();
            from->setFocus(Qt::TabFocusReason);
            ASSERT_TRUE(from->hasFocus()) << where;
            press();
            EXPECT_EQ(tabs->currentIndex(), to) << where;
            EXPECT_TRUE(keyboard_in_section()) << where;
        }
    }
    EXPECT_TRUE(answers.errors.empty());
}

// X offers Ctrl+Shift+Tab as Backtab both with and without its Shift, so one
// press matches two of the section's keys and Qt hands it on as ambiguous:
// each key still steps one tab its own way, whichever way it is delivered.
TEST_F(ParentFrame, AKeyOfferedAsSeveralStillChangesTheTabOnceItsOwnWay)
{
    set_pin();
    ParentPage* page = enter();
    ASSERT_NE(page, nullptr);
    QTabWidget* tabs = page->findChild<QTabWidget*>();
    const QList<QShortcut*> keys = page->findChildren<QShortcut*>(Qt::FindDirectChildrenOnly);
    ASSERT_GE(keys.size(), 2);
    for (QShortcut* key : keys) {
        const bool forward = key->key() == QKeySequence(Qt::CTRL | Qt::Key_Tab);
        for (const bool ambiguous : {false, true}) {
            tabs->setCurrentIndex(2);
            QApplication::processEvents();
            QShortcutEvent press(key->key(), 0, ambiguous);
            QCoreApplication::sendEvent(key, &press);
            EXPECT_EQ(tabs->currentIndex(), forward ? 3 : 1)
                << key->key().toString().toStdString() << (ambiguous ? " offered as several" : "");
        }
    }
    EXPECT_TRUE(answers.errors.empty());
}

TEST_F(ParentFrame, LockAndExitLeavesAndTheNextVisitAsksThePinAgain)
{
    set_pin();
    ParentPage* page = enter();
    ASSERT_NE(page, nullptr);
    page->findChild<QTabWidget*>()->setCurrentIndex(4);
    ilvor::testing::click(*page, QStringLiteral("Lock and exit"));
    EXPECT_NE(dynamic_cast<pages::HomePage*>(window->page()), nullptr);

    answers.dialogs.clear();
    ParentPage* again = enter();
    EXPECT_EQ(answers.dialogs, std::vector<QString>{"Parent PIN"});
    ASSERT_NE(again, nullptr);
    EXPECT_NE(again, page);
    EXPECT_EQ(again->findChild<QTabWidget*>()->currentIndex(), 0);
}

// --- what the section reads, and when -----------------------------------------

using SectionReads = ilvor::testing::ParentTabTest;

// Opening the section reads what its first tab shows, and no more: each other
// tab reads what it shows (the children's tests, the papers, the bank, the
// settings) when it is first shown.
TEST_F(SectionReads, EachTabReadsWhatItShowsWhenFirstShown)
{
    install_samples();
    db->add_student(QStringLiteral("Mia"), 2);
    using Log = ilvor::testing::DatabasePeek::StatementLog;
    const char* const children_tests = "FROM subject_counts";
    const char* const papers = "FROM papers p ";
    const char* const settings = "FROM settings";
    {
        const Log opening(*db);
        open_page();
        EXPECT_GE(opening.count("FROM students"), 1);  // the results tab's chooser
        for (const char* read : {children_tests, papers, settings}) EXPECT_EQ(opening.count(read), 0) << read;
    }
    QTabWidget* tabs = page->findChild<QTabWidget*>();
    const std::pair<int, const char*> shown[] = {{1, children_tests}, {2, papers}, {3, papers}, {4, settings}};
    for (const auto& [tab, read] : shown) {
        const Log first(*db);
        tabs->setCurrentIndex(tab);
        EXPECT_GE(first.count(read), 1) << tabs->tabText(tab).toStdString();
    }
    EXPECT_TRUE(answers.errors.empty());
}

// --- the smallest window -----------------------------------------------------------

// What on the shown tab `index` is cut: every label, button, tick box and
// chooser must lie inside the width the tab is shown in and be big enough for
// its text (a wrapping label as tall as its lines). Cells of tables scroll with
// their table and are left out.
QStringList cut_on_tab(QTabWidget& tabs, int index)
{
    QWidget* tab = tabs.widget(index);
    auto* scroll = qobject_cast<QScrollArea*>(tab);
    QWidget* shown = scroll ? scroll->viewport() : tab;
    QStringList cut;
    for (QWidget* w : tab->findChildren<QWidget*>()) {
        if (!w->isVisibleTo(tab)) continue;
        bool in_table = false;
        for (QWidget* up = w->parentWidget(); up && up != tab; up = up->parentWidget())
            in_table = in_table || qobject_cast<QAbstractItemView*>(up);
        if (in_table) continue;
        auto* label = qobject_cast<QLabel*>(w);
        auto* button = qobject_cast<QAbstractButton*>(w);
        auto* combo = qobject_cast<QComboBox*>(w);
        if (!label && !button && !combo) continue;
        if (label && label->text().isEmpty()) continue;
        const QString name = label ? label->text() : button ? button->text() : combo->currentText();
        const QSize needed = label && label->wordWrap() ? QSize(0, label->heightForWidth(label->width()))
                             : combo                   ? combo->minimumSizeHint()
                                                       : w->sizeHint();
        if (!ilvor::testing::whole_across(w, shown)) cut << QStringLiteral("across: ") + name;
        // A chooser may give way when it shows its whole entry as a tooltip.
        const bool gives_way = combo && combo->toolTip() == combo->currentText();
        if (!gives_way && (w->width() < needed.width() || w->height() < needed.height()))
            cut << QStringLiteral("%1x%2 < %3x%4: ").arg(w->width()).arg(w->height()).arg(needed.width()).arg(
                       needed.height())
                       + name;
    }
    return cut;
}

class SmallestWindow : public ilvor::testing::ParentTabTest {};

TEST_F(SmallestWindow, EveryTabIsShownWholeWithTheProgramsFonts)
{
    const ilvor::testing::ProgramLook look;
    install_samples();
    db->add_student(QStringLiteral("Mia"), 2);
    const qint64 alexandra = db->add_student(QStringLiteral("Alexandra Konstantinopoulou"), 5).id;
    // Tests in every subject, the newest waiting for a written answer: subject
    // cards, insights, the marking bar and a full table.
    const auto papers = db->list_papers(std::nullopt, false);
    auto attempt = ilvor::testing::DatabasePeek(*db).statement("INSERT INTO attempts (student_id, paper_id, paper_version, started_at, submitted_at, "
                              "status, score, max_score, time_taken_s, mode) VALUES (?, ?, 1, ?, ?, ?, ?, 25, 600, 'test')");
    for (int i = 0; i < 40; ++i) {
        const QString stamp = QStringLiteral("2026-01-%1T10:00:00+00:00").arg(1 + i % 28, 2, 10, QLatin1Char('0'));
        attempt.reset();
        attempt.bind_all(alexandra, papers[std::size_t(i) % papers.size()].paper_id, stamp, stamp,
                         i == 39 ? storage::GRADING_PENDING : storage::GRADED, double(12 + i % 13));
        attempt.run();
    }
    db->recount_progress();  // written past the operations
    open_smallest(0);
    for (int index = 0; index < page->findChild<QTabWidget*>()->count(); ++index) {
        page->findChild<QTabWidget*>()->setCurrentIndex(index);
        QApplication::processEvents();
        ilvor::testing::shot(window.get(), QStringLiteral("parent15-tab%1").arg(index));
        QWidget* tab = page->findChild<QTabWidget*>()->widget(index);
        auto* inner = qobject_cast<QScrollArea*>(tab) ? qobject_cast<QScrollArea*>(tab) : tab->findChild<QScrollArea*>();
        if (inner) ilvor::testing::shot(inner->widget(), QStringLiteral("parent15-tab%1-content").arg(index));
        EXPECT_EQ(cut_on_tab(*page->findChild<QTabWidget*>(), index), QStringList()) << page->findChild<QTabWidget*>()->tabText(index).toStdString();
    }
    // Grown-up sizes on this page (the child's screens have larger fields).
    auto* goal = static_cast<QWidget*>(page->findChild<ilvor::parent::SettingsView*>()->parent())->findChild<QAbstractSpinBox*>();
    ASSERT_NE(goal, nullptr);
    EXPECT_EQ(goal->font().pixelSize(), 15);
    // Every tab's name is shown whole in the tab bar.
    QTabBar* bar = page->findChild<QTabWidget*>()->tabBar();
    for (int index = 0; index < bar->count(); ++index)
        EXPECT_TRUE(bar->rect().contains(bar->tabRect(index))) << bar->tabText(index).toStdString();
    EXPECT_TRUE(answers.errors.empty());
}

// --- widget makers ---------------------------------------------------------------

TEST(ParentBlocks, FmtWritesMarksWhole)
{
    const std::pair<std::optional<double>, const char*> cases[] = {
        {2.0, "2"},           {1.5, "1.5"},       {0.0, "0"},        {0.25, "0.25"},   {123456.7, "123456.7"},
        {1234567.0, "1234567"}, {0.00001, "0.00001"}, {std::nullopt, "-"}, {-0.5, "-0.5"}, {100.0, "100"},
    };
    for (const auto& [value, text] : cases) EXPECT_EQ(pages::fmt(value), text);
}

TEST(ParentBlocks, LabelNameOnlyWhenGiven)
{
    std::unique_ptr<QLabel> plain(detail::label(QStringLiteral("a"), QString()));
    std::unique_ptr<QLabel> muted(detail::label(QStringLiteral("<b>a</b>"), QStringLiteral("Muted")));
    EXPECT_TRUE(plain->objectName().isEmpty());
    EXPECT_TRUE(plain->wordWrap());
    EXPECT_EQ(muted->objectName(), "Muted");
    // The parent section's own tags show as formatting, not as text.
    EXPECT_EQ(muted->textFormat(), Qt::AutoText);
    QLabel as_text(QStringLiteral("<b>a</b>"));
    as_text.setTextFormat(Qt::PlainText);
    EXPECT_LT(muted->sizeHint().width(), as_text.sizeHint().width());
}

TEST(ParentBlocks, ButtonCallsItsActionOncePerClick)
{
    int clicks = 0;
    std::unique_ptr<QPushButton> button(pages::button(QStringLiteral("Go"), [&] { ++clicks; }));
    QTest::mouseClick(button.get(), Qt::LeftButton);
    QTest::mouseClick(button.get(), Qt::LeftButton);
    EXPECT_EQ(clicks, 2);
    EXPECT_EQ(button->cursor().shape(), Qt::PointingHandCursor);
}

TEST(ParentBlocks, ReadOnlyTableNeverOpensAnEditor)
{
    std::unique_ptr<QTableWidget> empty(detail::readonly_table(0, {QStringLiteral("Name"), QStringLiteral("Grade")}));
    EXPECT_EQ(empty->rowCount(), 0);
    EXPECT_EQ(empty->horizontalHeaderItem(1)->text(), "Grade");
    EXPECT_FALSE(empty->verticalHeader()->isVisibleTo(empty.get()));

    std::unique_ptr<QTableWidget> table(detail::readonly_table(2, {QStringLiteral("Name")}));
    table->setItem(0, 0, new QTableWidgetItem(QStringLiteral("Ann")));
    table->show();
    const QRect cell = table->visualItemRect(table->item(0, 0));
    QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, cell.center());
    EXPECT_TRUE(table->findChildren<QLineEdit*>().isEmpty());
    EXPECT_EQ(table->item(0, 0)->text(), "Ann");
}

}  // namespace
