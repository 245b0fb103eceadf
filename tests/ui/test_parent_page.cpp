// The parent page's frame and the parent section's widget makers.
#include "ui/parent/parent_page.h"

#include "parent_support.h"
#include "ui/pages/home_page.h"
#include "ui/parent/blocks.h"
#include "ui/question_bank.h"

#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QTabBar>
#include <QTabWidget>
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

    QTabWidget* tabs = page->tabs;
    ASSERT_EQ(tabs->count(), 5);
    const QString labels[] = {"Results && progress", "Children", "Papers", "Question bank", "Settings"};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(tabs->tabText(i), labels[i]);
    EXPECT_EQ(tabs->currentIndex(), 0);

    // The results and bank tabs scroll only up and down; the others are not in a scroll area.
    for (const auto& [index, inner] : {std::pair<int, QWidget*>{0, page->results_tab}, {3, page->bank_tab}}) {
        auto* area = qobject_cast<QScrollArea*>(tabs->widget(index));
        ASSERT_NE(area, nullptr);
        EXPECT_EQ(area->widget(), inner);
        EXPECT_EQ(area->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    }
    EXPECT_EQ(tabs->widget(1), page->children_tab);
    EXPECT_EQ(tabs->widget(2), page->papers_tab);
    EXPECT_EQ(tabs->widget(4), page->settings_tab);
    EXPECT_TRUE(page->results && page->children && page->papers && page->settings);
    EXPECT_TRUE(answers.errors.empty());
}

TEST_F(ParentFrame, LockAndExitLeavesAndTheNextVisitAsksThePinAgain)
{
    set_pin();
    ParentPage* page = enter();
    ASSERT_NE(page, nullptr);
    page->tabs->setCurrentIndex(4);
    ilvor::testing::click(*page, QStringLiteral("Lock and exit"));
    EXPECT_NE(dynamic_cast<pages::HomePage*>(window->page()), nullptr);

    answers.dialogs.clear();
    ParentPage* again = enter();
    EXPECT_EQ(answers.dialogs, std::vector<QString>{"Parent PIN"});
    ASSERT_NE(again, nullptr);
    EXPECT_NE(again, page);
    EXPECT_EQ(again->tabs->currentIndex(), 0);
}

// --- widget makers ---------------------------------------------------------------

TEST(ParentBlocks, FmtWritesSixSignificantDigits)
{
    const std::pair<std::optional<double>, const char*> cases[] = {
        {2.0, "2"},           {1.5, "1.5"},       {0.0, "0"},        {0.25, "0.25"},   {123456.7, "123457"},
        {1234567.0, "1.23457e+06"}, {0.00001, "1e-05"}, {std::nullopt, "-"}, {-0.5, "-0.5"}, {100.0, "100"},
    };
    for (const auto& [value, text] : cases) EXPECT_EQ(_fmt(value), text);
}

TEST(ParentBlocks, LabelNameOnlyWhenGiven)
{
    std::unique_ptr<QLabel> plain(_label(QStringLiteral("a"), QString()));
    std::unique_ptr<QLabel> muted(_label(QStringLiteral("<b>a</b>"), QStringLiteral("Muted")));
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
    std::unique_ptr<QPushButton> button(_button(QStringLiteral("Go"), [&] { ++clicks; }));
    QTest::mouseClick(button.get(), Qt::LeftButton);
    QTest::mouseClick(button.get(), Qt::LeftButton);
    EXPECT_EQ(clicks, 2);
    EXPECT_EQ(button->cursor().shape(), Qt::PointingHandCursor);
}

TEST(ParentBlocks, ReadOnlyTableNeverOpensAnEditor)
{
    std::unique_ptr<QTableWidget> empty(_readonly_table(0, {QStringLiteral("Name"), QStringLiteral("Grade")}));
    EXPECT_EQ(empty->rowCount(), 0);
    EXPECT_EQ(empty->horizontalHeaderItem(1)->text(), "Grade");
    EXPECT_FALSE(empty->verticalHeader()->isVisibleTo(empty.get()));

    std::unique_ptr<QTableWidget> table(_readonly_table(2, {QStringLiteral("Name")}));
    table->setItem(0, 0, new QTableWidgetItem(QStringLiteral("Ann")));
    table->show();
    const QRect cell = table->visualItemRect(table->item(0, 0));
    QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, cell.center());
    EXPECT_TRUE(table->findChildren<QLineEdit*>().isEmpty());
    EXPECT_EQ(table->item(0, 0)->text(), "Ann");
}

TEST(ParentBlocks, SafeFileNameKeepsANameInItsFolder)
{
    const std::pair<const char*, const char*> cases[] = {
        {"Mia - Maths test", "Mia - Maths test"},
        {"../../etc/passwd", "..-..-etc-passwd"},
        {"a\\b:c*d?e\"f<g>h|i", "a-b-c-d-e-f-g-h-i"},
        {"tab\there\nline\x7f", "tab-here-line-"},
        {"Zoë's ✓ test", "Zoë's ✓ test"},
    };
    for (const auto& [name, safe] : cases) EXPECT_EQ(_safe_file_name(QString::fromUtf8(name)), QString::fromUtf8(safe));
}

}  // namespace
