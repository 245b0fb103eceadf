#include "support/ui/when_shown.h"
#include "ui/controls/kept_layout.h"
#include "ui/controls/wrapped_text.h"

#include <QCoreApplication>
#include <QHeaderView>
#include <QIcon>
#include <QPixmap>
#include <QProxyStyle>
#include <QListWidget>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QTableWidget>
#include <QTest>
#include <gtest/gtest.h>

using ilvor::kept_layout::KeptLayout;
using ilvor::wrapped_text::WrappedItemDelegate;

// A 400-letter word in a cell breaks inside its column and the row grows to
// its lines, in a table and in a list, instead of being cut or scrolled.
TEST(WrappedCellsTest, AnUnbrokenWordGrowsItsRowInsteadOfBeingCut)
{
    const QString word(400, u'W');
    QTableWidget table(1, 2);
    table.setItemDelegate(new WrappedItemDelegate(&table));
    table.setWordWrap(true);
    table.setItem(0, 0, new QTableWidgetItem(word));
    table.setItem(0, 1, new QTableWidgetItem(QStringLiteral("short")));
    table.horizontalHeader()->resizeSection(0, 200);
    table.resize(500, 300);
    table.show();
    table.resizeRowsToContents();
    const int line = table.fontMetrics().height();
    const int lines_needed = table.fontMetrics().horizontalAdvance(word) / 200;
    EXPECT_GE(table.rowHeight(0), lines_needed * line);

    QListWidget list;
    list.setItemDelegate(new WrappedItemDelegate(&list));
    list.setWordWrap(true);
    list.setResizeMode(QListView::Adjust);
    list.addItem(word);
    list.addItem(QStringLiteral("short"));
    list.resize(300, 400);
    list.show();
    list.doItemsLayout();
    const QRect first = list.visualItemRect(list.item(0));
    EXPECT_LE(first.width(), list.viewport()->width());
    EXPECT_GE(first.height(), 3 * list.fontMetrics().height());
    EXPECT_LT(list.visualItemRect(list.item(1)).height(), 2 * list.fontMetrics().height());
    EXPECT_EQ(list.item(0)->text(), word);  // shown broken, kept as written
}

// A button with a picture before its words makes room for both: as tall as
// its picture at least, and as wide as the picture and the words together.
TEST(WrappedCellsTest, AButtonMakesRoomForItsPictureBesideItsWords)
{
    ilvor::wrapped_text::WrappedButton plain(QStringLiteral("Cat"));
    ilvor::wrapped_text::WrappedButton pictured(QStringLiteral("Cat"));
    QPixmap picture(56, 56);
    picture.fill(Qt::red);
    pictured.setIcon(QIcon(picture));
    pictured.setIconSize(QSize(56, 56));
    EXPECT_GE(pictured.sizeHint().width(), plain.sizeHint().width() + 56);
    EXPECT_GE(pictured.heightForWidth(pictured.sizeHint().width()), 56);
    // A long word breaks for the room the picture leaves it.
    ilvor::wrapped_text::WrappedButton long_pictured(QString(120, u'W'));
    long_pictured.setIcon(QIcon(picture));
    long_pictured.setIconSize(QSize(56, 56));
    ilvor::wrapped_text::WrappedButton long_plain(QString(120, u'W'));
    EXPECT_GE(long_pictured.heightForWidth(300), long_plain.heightForWidth(300 - 60));
}

// A column made to show its texts whole lays each row's text out once as
// rows are added page by page (a history read as it is scrolled), and every
// row again only when the column's width changes; each row is as tall as its
// text needs either way.
TEST(WrappedCellsTest, RowsAlreadyFittedAreNotLaidOutAgainWhenMoreAreAdded)
{
    QStandardItemModel model(0, 1);
    QTableView table;
    table.setModel(&model);
    ilvor::wrapped_text::wrap_column(&table, 0);
    table.horizontalHeader()->resizeSection(0, 150);
    table.resize(300, 300);
    table.show();
    const auto add_page = [&](int page) {
        for (int i = 0; i < 100; ++i)
            model.appendRow(new QStandardItem(i % 10 ? QStringLiteral("Test %1").arg(page * 100 + i)
                                                     : QString(60, u'W')));
        QCoreApplication::processEvents();
    };
    // Each page's rows (90 texts of their own), and the few rows on the screen painted.
    add_page(0);
    // More rows than the layouts kept of lately laid out texts.
    for (int page = 1; page < 25; ++page) {
        const qint64 shaped = KeptLayout::shaped();
        const qint64 broken = KeptLayout::broken_into_lines();
        add_page(page);
        EXPECT_GE(KeptLayout::shaped() - shaped, 90) << "page " << page;
        EXPECT_LT(KeptLayout::shaped() - shaped, 150) << "page " << page;
        EXPECT_LT(KeptLayout::broken_into_lines() - broken, 150) << "page " << page;
    }
    const int usual = table.verticalHeader()->defaultSectionSize();
    EXPECT_GT(table.rowHeight(2390), usual);  // a long word grows its row
    EXPECT_EQ(table.rowHeight(2391), usual);

    // A narrower column: every row fitted again.
    table.horizontalHeader()->resizeSection(0, 40);
    QCoreApplication::processEvents();
    EXPECT_GT(table.rowHeight(2391), usual);
}

// A title of a hundred emoji is shaped away from the window's thread: its row
// takes one line until the title has come, then grows to the title's lines
// in a table fitted by its column (a history); the rows of short titles keep
// the usual height.
TEST(WrappedCellsTest, ARowWhoseTextIsShapedAwayGrowsWhenItHasCome)
{
    const QString family = QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467\u200D\U0001F466");
    QStandardItemModel model(0, 1);
    for (const QString& title : {QStringLiteral("Quiz"), family.repeated(100), QStringLiteral("Spelling")})
        model.appendRow(new QStandardItem(title));
    QTableView table;
    table.setModel(&model);
    ilvor::wrapped_text::wrap_column(&table, 0);
    table.horizontalHeader()->resizeSection(0, 200);
    table.resize(400, 600);
    table.show();
    const int usual = table.verticalHeader()->defaultSectionSize();
    ASSERT_TRUE(QTest::qWaitFor([&] { return table.rowHeight(1) > 4 * usual; }, ilvor::testing::WhenShown::BOUND_MS))
        << "the row of the title shaped away never grew: " << table.rowHeight(1);
    EXPECT_EQ(table.rowHeight(0), usual);
    EXPECT_EQ(table.rowHeight(2), usual);
}

namespace {

// The program's style, counting how often a cell's room for its text is asked
// for: once for each text laid out in a cell (and each cell painted).
class CountingStyle : public QProxyStyle {
public:
    QRect subElementRect(SubElement element, const QStyleOption* option, const QWidget* widget) const override
    {
        if (element == SE_ItemViewItemText) ++asked;
        return QProxyStyle::subElementRect(element, option, widget);
    }
    mutable int asked = 0;
};

}  // namespace

// A long history repeats a few titles. When its column narrows (a wider score
// came into the next column), every row is fitted again, but each title is
// laid out once at the new width and the other rows look it up: 600 rows cost
// what 150 do, the rows on the screen painted alike.
TEST(WrappedCellsTest, RowsFittedAgainLayEachTextOutOnceNotEachRow)
{
    const auto asked_on_narrowing = [](int rows) {
        QStandardItemModel model(0, 1);
        for (int i = 0; i < rows; ++i)
            model.appendRow(new QStandardItem(i % 3 == 0 ? QString(60, u'W') : QStringLiteral("Test %1").arg(i % 3)));
        QTableView table;
        auto* style = new CountingStyle;
        style->setParent(&table);
        table.setStyle(style);
        table.setModel(&model);
        ilvor::wrapped_text::wrap_column(&table, 0);
        table.horizontalHeader()->resizeSection(0, 300);
        table.resize(400, 300);
        table.show();
        QCoreApplication::processEvents();
        const int before = style->asked;
        table.horizontalHeader()->resizeSection(0, 120);
        QCoreApplication::processEvents();
        const int usual = table.verticalHeader()->defaultSectionSize();
        // Fitted again all the same: the long word's rows grew, the others did not.
        EXPECT_GT(table.rowHeight(rows - 3), usual);
        EXPECT_EQ(table.rowHeight(rows - 2), usual);
        return style->asked - before;
    };
    const int few = asked_on_narrowing(150);
    const int many = asked_on_narrowing(600);
    EXPECT_LT(few, 100);
    EXPECT_EQ(many, few);
}

namespace {

// The program's style, noting every text of more than a letter it is handed
// to lay out in a cell, to draw it, to size it or to find its room: laying a
// text out shapes it.
class TextsHanded : public QProxyStyle {
public:
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override
    {
        note(element == CE_ItemViewItem, option);
        QProxyStyle::drawControl(element, option, painter, widget);
    }
    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                           const QWidget* widget) const override
    {
        note(type == CT_ItemViewItem, option);
        return QProxyStyle::sizeFromContents(type, option, size, widget);
    }
    QRect subElementRect(SubElement element, const QStyleOption* option, const QWidget* widget) const override
    {
        note(element == SE_ItemViewItemText, option);
        return QProxyStyle::subElementRect(element, option, widget);
    }
    mutable QStringList texts;

private:
    void note(bool cell, const QStyleOption* option) const
    {
        if (const auto* item = qstyleoption_cast<const QStyleOptionViewItem*>(option); cell && item && item->text.size() > 1)
            texts << item->text;
    }
};

// The dark pixels of `image` in rows `top` to `bottom` inside `rect`.
int ink(const QImage& image, const QRect& rect, int top, int bottom)
{
    int count = 0;
    for (int y = std::max(top, rect.top()); y <= std::min(bottom, rect.bottom()); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x) count += qGray(image.pixel(x, y)) < 100;
    return count;
}

}  // namespace

// A long answer in a cell (a written answer as the marking dialog shows it)
// is shaped once: painting its cell again and asking its size again take its
// lines from the layout kept, and the style is never handed the text to lay
// out afresh (shaping a long run of colour emoji takes a good part of a
// second each time). The answer shows whole, its lines down to the last.
TEST(WrappedCellsTest, ACellsLongTextIsShapedOnceHoweverOftenItIsPaintedOrSized)
{
    QString answer;
    for (int i = 0; i < 90; ++i) answer += QStringLiteral("shaped%1 ").arg(i);
    answer += QStringLiteral("END");
    QTableWidget table(1, 2);
    TextsHanded style;  // outlives the table drawn in it
    table.setStyle(&style);
    table.setItemDelegate(new WrappedItemDelegate(&table));
    table.setWordWrap(true);
    table.setItem(0, 0, new QTableWidgetItem(answer));
    table.setItem(0, 1, new QTableWidgetItem(QStringLiteral("1")));
    table.horizontalHeader()->resizeSection(0, 300);
    table.resize(500, 600);
    table.show();
    QCoreApplication::processEvents();
    const qint64 before = KeptLayout::shaped();
    table.resizeRowsToContents();
    QImage painted = table.viewport()->grab().toImage();
    for (int again = 0; again < 3; ++again) {
        table.resizeRowsToContents();
        painted = table.viewport()->grab().toImage();
    }
    EXPECT_LE(KeptLayout::shaped() - before, 1);
    EXPECT_EQ(style.texts, QStringList());

    const QRect cell = table.visualItemRect(table.item(0, 0));
    const QFontMetrics metrics(table.font());
    const int lines_needed = metrics.horizontalAdvance(answer) / 300;
    ASSERT_GE(cell.height(), lines_needed * metrics.height());
    ASSERT_LT(cell.bottom(), painted.height());
    EXPECT_GT(ink(painted, cell, cell.top(), cell.top() + metrics.height()), 20);        // the first line
    EXPECT_GT(ink(painted, cell, cell.bottom() - 2 * metrics.height(), cell.bottom()), 20);  // the last
}
