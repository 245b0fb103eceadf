// The page base and the builders every child page is made with.
#include "ui/pages/page.h"

#include "core/library/library.h"
#include "ui/window/main_window.h"
#include "support/temp_data_dir.h"
#include "support/ui/answering.h"

#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include "support/qt_printers.h"

using namespace ilvor;
using namespace ilvor::pages;

namespace {

// Runs the deletions that deleteLater() has posted, for every object, as the null receiver asks.
// Outside a running event loop they would otherwise stay pending, and processEvents() does not
// carry them out.
void delete_later_now()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST(PageBuilders, LabelTakesAGivenNameAndWrapsUnlessToldNot)
{
    struct Case {
        QString name;
        bool wrap;
        QString object_name;
    };
    const Case cases[] = {
        {{}, true, {}},
        {QStringLiteral(""), true, {}},
        {QStringLiteral("Title"), true, QStringLiteral("Title")},
        {QStringLiteral("Muted"), false, QStringLiteral("Muted")},
    };
    for (const Case& c : cases) {
        // The builder gives the label no parent, as checked below, so the test has to own it.
        std::unique_ptr<QLabel> label(pages::label(QStringLiteral("Hello"), c.name, c.wrap));
        EXPECT_EQ(label->text(), QStringLiteral("Hello"));
        EXPECT_EQ(label->objectName(), c.object_name);
        EXPECT_EQ(label->wordWrap(), c.wrap);
        EXPECT_EQ(label->parent(), nullptr);
    }
    std::unique_ptr<QLabel> plain(pages::label(QStringLiteral("Hello")));
    EXPECT_TRUE(plain->wordWrap());
}

TEST(PageBuilders, LabelShowsMarkupInATitleAsWritten)
{
    // Wrapping is off because a wrapping label may ask for less than the width of its whole text,
    // which would spoil the comparison below.
    std::unique_ptr<QLabel> label(pages::label(QStringLiteral("<b>&amp; Sums</b>"), {}, false));
    EXPECT_EQ(label->textFormat(), Qt::PlainText);
    label->resize(400, 40);
    label->show();
    // Drawn as plain text the tags take room; read as markup they would not.
    const int plain_width = label->fontMetrics().horizontalAdvance(QStringLiteral("<b>&amp; Sums</b>"));
    EXPECT_GE(label->sizeHint().width(), plain_width);
}

TEST(PageBuilders, ButtonCallsItsOperationOnceAPerClickWhateverItsToggleState)
{
    // Declared before the button, whose operation holds a reference to it.
    int calls = 0;
    std::unique_ptr<QPushButton> button(pages::button(QStringLiteral("Start"), [&] { ++calls; }, QStringLiteral("Primary")));
    EXPECT_EQ(button->objectName(), QStringLiteral("Primary"));
    EXPECT_EQ(button->cursor().shape(), Qt::PointingHandCursor);
    QTest::mouseClick(button.get(), Qt::LeftButton);
    EXPECT_EQ(calls, 1);

    button->setCheckable(true);  // clicks now carry true, then false
    QTest::mouseClick(button.get(), Qt::LeftButton);
    QTest::mouseClick(button.get(), Qt::LeftButton);
    // One click before the button was checkable and two after it: the operation runs for the
    // unchecking click too.
    EXPECT_EQ(calls, 3);

    std::unique_ptr<QPushButton> unnamed(pages::button(QStringLiteral("Go"), [] {}, QString()));
    EXPECT_EQ(unnamed->objectName(), QString());
}

TEST(PageBuilders, ButtonHandsAnErrorOfItsOperationToTheErrorReport)
{
    // Collects the reported errors, so it must exist before the click. The exception has to be
    // caught inside the button's handler, since Qt does not support exceptions passing through its
    // signal delivery.
    ilvor::testing::Answering answers;
    std::unique_ptr<QPushButton> button(
        pages::button(QStringLiteral("Start"), [] { throw std::runtime_error("disk full"); }));
    QTest::mouseClick(button.get(), Qt::LeftButton);
    ASSERT_EQ(answers.errors.size(), 1u);
    EXPECT_TRUE(answers.errors[0].contains(QStringLiteral("disk full")));
}

TEST(PageBuilders, CardIsAFrameNamedCardWithItsMargins)
{
    auto [frame, layout] = detail::card();
    // Owning the frame is enough: the layout is installed on it and is deleted with it.
    std::unique_ptr<QFrame> owner(frame);
    EXPECT_EQ(frame->objectName(), QStringLiteral("Card"));
    EXPECT_EQ(frame->layout(), layout);
    EXPECT_EQ(layout->contentsMargins(), QMargins(20, 16, 20, 16));
    // The spacing is compared with that of an untouched layout, not with a fixed number, because
    // the default comes from the style.
    QFrame plain;
    auto* default_layout = new QVBoxLayout(&plain);
    EXPECT_EQ(layout->spacing(), default_layout->spacing());
}

TEST(PageBuilders, ScrollAreaOwnsAndStretchesItsInnerWidget)
{
    auto* inner = new QWidget;
    std::unique_ptr<QScrollArea> area(detail::scroll(inner));
    EXPECT_TRUE(area->widgetResizable());
    EXPECT_EQ(area->widget(), inner);
    // The test never deletes the inner widget itself; the pointer turning null shows that the
    // scroll area did.
    QPointer<QWidget> watch(inner);
    area.reset();
    EXPECT_FALSE(watch);
}

TEST(PageBuilders, ClearLayoutDetachesEveryWidgetNestedOnesTooAndDeletesThemLater)
{
    QWidget holder;
    auto* layout = new QVBoxLayout(&holder);
    clear_layout(layout);  // empty: nothing happens
    EXPECT_EQ(layout->count(), 0);

    // QPointer turns null when its widget is deleted, so the same list can show first that the
    // widgets still live and later that they are gone.
    QList<QPointer<QWidget>> widgets;
    for (int i = 0; i < 3; ++i) {
        auto* label = new QLabel(QString::number(i));
        layout->addWidget(label);
        widgets << label;
    }
    // With the stretch and the nested row, the layout holds all three kinds of item: widgets, a
    // spacer and another layout.
    layout->addStretch();
    auto* row = new QHBoxLayout;
    auto* nested = new QCheckBox(QStringLiteral("nested"));
    row->addWidget(nested);
    layout->addLayout(row);
    widgets << nested;
    // Shown first, so that the widgets are visible and the check that they are hidden afterwards
    // means something.
    holder.show();

    clear_layout(layout);
    EXPECT_EQ(layout->count(), 0);
    EXPECT_EQ(holder.layout(), layout);  // still installed, ready to be filled again
    for (const auto& widget : widgets) {
        // Still alive at this point: a widget may be cleared away from within its own click
        // handler, so it is only detached and hidden until the event loop deletes it.
        ASSERT_TRUE(widget);
        EXPECT_EQ(widget->parent(), nullptr);
        EXPECT_FALSE(widget->isVisible());
    }
    delete_later_now();
    for (const auto& widget : widgets) EXPECT_FALSE(widget);

    layout->addWidget(new QLabel(QStringLiteral("again")));
    EXPECT_EQ(layout->count(), 1);
}

TEST(PageBuilders, FmtWritesMarksWhole)
{
    // No value gives a dash, and neither 1000000 nor 0.00001 may turn into exponent form. A third
    // keeps sixteen digits, yet 0.1 + 0.2, which a double holds as 0.30000000000000004, must come
    // out as 0.3.
    const std::pair<std::optional<double>, const char*> cases[] = {
        {std::nullopt, "-"},  {3.0, "3"},             {2.5, "2.5"},         {1.0 / 3.0, "0.3333333333333333"},
        {100000, "100000"},   {1000000, "1000000"},   {0, "0"},             {0.1 + 0.2, "0.3"},
        {0.0001, "0.0001"},   {0.00001, "0.00001"},   {1234567, "1234567"}, {2.0 / 3.0, "0.6666666666666666"},
        {12, "12"},           {12345.75, "12345.75"}, {1000000.5, "1000000.5"},
    };
    // NAN stands in for a missing value in the failure message, as an empty optional must not be
    // dereferenced.
    for (const auto& [n, text] : cases) EXPECT_EQ(fmt(n), QString::fromLatin1(text)) << (n ? *n : NAN);
}

// A page that sets no title of its own.
class Untitled : public Page {
public:
    using Page::Page;
    // Opens the base's db_ to the test, which could not reach it from outside the class.
    std::shared_ptr<storage::Database> database() const { return db_; }
};

TEST(PageBase, KeepsItsDatabaseAndHasNoTitleUnlessItSetsOne)
{
    // Made before the database is opened, and destroyed after the window and the database, as
    // locals go in reverse order.
    ilvor::testing::TempDataDir data;
    ilvor::testing::Answering answers;
    auto db = std::make_shared<storage::Database>(library::open_database());
    main_window::MainWindow window(db);
    // Has no owner until show_page() puts it under the central widget, which then deletes it, so
    // the test must not.
    auto* page = new Untitled(db);
    EXPECT_EQ(page->parent(), nullptr);
    EXPECT_EQ(page->database(), db);
    window.show_page(page);
    EXPECT_EQ(window.page_title_text(), QString());
    EXPECT_EQ(page->parent(), window.centralWidget());
}

}  // namespace
